#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "folder_chooser_driver.h"

// The chooser is driven through the X server with xdotool, as a user's keys
// and clicks would reach it.
namespace chooser {
namespace {

std::mutex g_lock;
std::set<std::string> g_answered;
std::atomic<unsigned long> g_main_window_id{0};

std::string Run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

struct MainWindowStandIn::Impl {
  GtkWidget* window = nullptr;
};

MainWindowStandIn::MainWindowStandIn(const std::string& title) : impl_(new Impl) {
  g_setenv("GSETTINGS_BACKEND", "memory", FALSE);  // no session bus here
  gtk_init_check(nullptr, nullptr);
  impl_->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(impl_->window), title.c_str());
  gtk_widget_show(impl_->window);
  g_main_window_id = gdk_x11_window_get_xid(gtk_widget_get_window(impl_->window));
}

MainWindowStandIn::~MainWindowStandIn() {
  gtk_widget_destroy(impl_->window);
  g_main_window_id = 0;
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) Sleep(5);
  }
  return true;
}

Answered AnswerChooser(const std::string& folder, int timeout_ms) {
  Answered answered;
  std::string chooser;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (chooser.empty() && std::chrono::steady_clock::now() < end) {
    std::istringstream windows(Run("xdotool search --onlyvisible --name '^从下面选文件夹目录:$' 2>/dev/null"));
    std::lock_guard<std::mutex> hold(g_lock);
    for (std::string id; windows >> id;) {
      if (g_answered.insert(id).second) {
        chooser = id;
        break;
      }
    }
    if (chooser.empty()) Sleep(100);
  }
  if (chooser.empty()) return answered;
  answered.found = true;
  unsigned long owner = 0;
  std::sscanf(Run("xprop -id " + chooser + " WM_TRANSIENT_FOR").c_str(), "WM_TRANSIENT_FOR(WINDOW): window id # %lx",
              &owner);
  answered.owned = owner != 0 && owner == g_main_window_id;
  Sleep(500);  // as a user would look first
  std::string focus = "xdotool windowfocus --sync " + chooser + " && sleep 0.2 && xdotool ";
  if (folder.empty()) {
    Run(focus + "key Escape");
  } else {
    // The location field takes a typed path (slowly: characters outside the
    // keyboard map are mapped one at a time); Delete drops the field's
    // completion of the only subfolder; Enter chooses the folder.
    Run(focus + "key ctrl+l && sleep 0.3 && xdotool type --delay 120 " + Quoted(folder) +
        " && sleep 0.6 && xdotool key Delete && sleep 0.2 && xdotool key Return");
  }
  return answered;
}

}  // namespace chooser
