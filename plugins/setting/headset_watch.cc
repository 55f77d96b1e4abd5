/*
 * Watches for the headset on a detached thread and reports changes to the page through
 * g_exec_callback_. GlobalCheck starts or stops the thread under g_watch_lock, and KeepWatching
 * lets the thread end under the same lock. A start racing an ending thread therefore either keeps
 * that thread or starts a new one. FindHeadset updates g_headset_found; ReportState sends it and
 * remembers it in g_last_headset_state. The thread polls every 500 ms and reports only on change.
 * The uid sent with each state is kept under g_uid_lock.
 */
#include "headset_watch.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "base2/text_convert.h"
#include "common/plugin_identity.h"
#include "common/qor_core_plugin.h"
#include "machine.h"
#include "platform/logging.h"
#include "platform/system_text.h"

namespace setting {
namespace {

// Guards g_callback_uid, which SetCallbackUid writes from the page's thread while the watch thread
// reads it.
std::mutex g_uid_lock;
std::string g_callback_uid;  // CallbackUid

// Shared without a lock: GlobalCheck sets the wish to watch, the thread reads it. The thread
// counter lets a stop wait for the thread to end.
std::atomic<int> g_is_check{0};               // isCheck
std::atomic<int> g_detect_thread_count{0};    // DetectThreadCount
std::atomic<int> g_headset_found{0};          // HeadsetFound
std::atomic<int> g_last_headset_state{0};     // LastHeadsetState

// Starting and ending the watch thread are decided under this lock, so that a
// start never meets a thread that is about to end without seeing it.
std::mutex g_watch_lock;
// Read and written only under g_watch_lock, unlike the atomics above.
bool g_watch_running = false;

std::string ThreadLabel() { return "[ID:" + std::to_string(CurrentThreadNumber()) + "]"; }

void OnCheckConnect(const std::u16string& state) {
  LOG(INFO) << qor_plugin::kVersionTag << "【setting::OnCheckConnect】" << base2::Utf16ToUtf8(state) << "\n";
  std::string uid;
  {
    std::lock_guard<std::mutex> hold(g_uid_lock);
    // The uid is copied, so the callback runs without the lock held.
    uid = g_callback_uid;
  }
  // With no uid from "init", or no host callback, the state is not sent.
  if (!uid.empty() && g_exec_callback_) g_exec_callback_(uid.c_str(), state.c_str());
}

void ReportState() {
  // Remembers the sent state so the loop reports only changes.
  g_last_headset_state = g_headset_found.load();
  OnCheckConnect(g_last_headset_state ? u"1" : u"0");
}

// True while the page wants the watch; when it does not, the thread counts
// itself out under the lock, so a start that comes later starts a new one.
bool KeepWatching() {
  // Lock-free fast path while watching goes on.
  if (g_is_check) return true;
  std::lock_guard<std::mutex> hold(g_watch_lock);
  // Checked again under the lock: a start may have set g_is_check between the two reads. In that
  // case this thread keeps running and no second one is made.
  if (g_is_check) return true;
  g_watch_running = false;
  --g_detect_thread_count;
  return false;
}

void DetectHeadphones() {
  LOG(INFO) << qor_plugin::kVersionTag << "【setting::DetectHeadphones】" << ThreadLabel()
            << " 非com  监听开始 start 当前耳机检测线程数量：" << g_detect_thread_count;
  // The first state is sent whatever it is, so the page learns it at once.
  FindHeadset();
  ReportState();
  while (KeepWatching()) {
    FindHeadset();
    if (g_headset_found != g_last_headset_state) {
      LOG(INFO) << qor_plugin::kVersionTag << "【setting::DetectHeadphones】" << ThreadLabel() << "change 耳机状态改变";
      ReportState();
    }
    // Polls every 500 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  LOG(INFO) << qor_plugin::kVersionTag << "【setting::DetectHeadphones】" << ThreadLabel()
            << " 非com  监听结束 stop 当前耳机检测线程数量：" << g_detect_thread_count;
}

}  // namespace

void SetCallbackUid(const std::string& uid) {
  // An oversized uid leaves the one before in place.
  if (uid.size() > kMaxCallbackUidBytes) {
    LOG(WARNING) << qor_plugin::kVersionTag << "【setting::init】a uid of " << uid.size() << " bytes refused (at most "
                 << kMaxCallbackUidBytes << ")";
    return;
  }
  std::lock_guard<std::mutex> hold(g_uid_lock);
  g_callback_uid = uid;
}

std::string FindHeadset() {
  HeadsetSearch search = FindHeadsetDevice();
  // When the devices cannot be listed, g_headset_found is left unchanged, so no change is
  // reported.
  if (!search.listed) return "";
  if (!search.headset) {
    g_headset_found = 0;
    return platform::Utf8ToSystem("未找到耳麦设备");
  }
  const HeadsetDevice& headset = *search.headset;
  std::string report = "Class:" + headset.device_class + "--Desc:" + headset.description + "\r\n";
  if (headset.manufacturer) report += platform::Utf8ToSystem(" 制造商:") + *headset.manufacturer;
  report += platform::Utf8ToSystem(headset.driver_available ? " \n驱动：可用" : " \n驱动：未找到");
  // Found but without a driver counts as absent, state 0.
  g_headset_found = headset.driver_available ? 1 : 0;
  return report;
}

std::u16string GlobalCheck(const std::string& flag) {
  LOG(INFO) << qor_plugin::kVersionTag << "【setting::PlnOnProcessMessage】globlecheck flag:" << platform::SystemToUtf8(flag)
            << "isCheck:" << g_is_check;
  if (flag == "1") {
    LOG(INFO) << qor_plugin::kVersionTag << "【setting::PlnOnProcessMessage】globlecheck 开启全局耳机检测  耳机检测线程数量:"
              << g_detect_thread_count;
    // Deciding a start under the lock pairs with KeepWatching. A thread still running simply sees
    // g_is_check at 1 and continues.
    std::lock_guard<std::mutex> hold(g_watch_lock);
    g_is_check = 1;
    if (!g_watch_running) {
      g_watch_running = true;
      ++g_detect_thread_count;
      std::thread(&DetectHeadphones).detach();
      LOG(INFO) << qor_plugin::kVersionTag << "【setting::PlnOnProcessMessage】globlecheck 开启线程成功 耳机检测线程数量:"
                << g_detect_thread_count;
    }
    return u"1";
  }
  LOG(INFO) << qor_plugin::kVersionTag << "【setting::PlnOnProcessMessage】globlecheck 关闭全局耳机检测 耳机检测线程数量:"
            << g_detect_thread_count;
  // Not under the lock: the thread sees the 0 at its next check, at most 500 ms later.
  g_is_check = 0;
  // Waits at most 20 × 500 ms = 10 s for the counter to reach 0, and answers "0" either way.
  for (int i = 0; i < 20 && g_detect_thread_count >= 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  LOG(INFO) << qor_plugin::kVersionTag << "【setting::PlnOnProcessMessage】globlecheck 等待线程关闭后 耳机检测线程数量:"
            << g_detect_thread_count;
  return u"0";
}

}  // namespace setting
