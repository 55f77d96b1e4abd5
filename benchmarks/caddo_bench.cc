// caddo through the real core: "output" copying 1 GiB against cp of the same
// file in the same run, and the round trip of "getsize".
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base2/text_convert.h"
#include "bench_util.h"
#include "core/qor_core.h"

namespace {

std::mutex g_lock;
std::condition_variable g_answered;
std::optional<std::u16string> g_answer;

int OnResponse(const char*, const PlnChar* answer) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_answer = answer;
  g_answered.notify_all();
  return 0;
}

std::u16string Ask(const char* action, const std::string& args) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_answer.reset();
  }
  std::u16string wide = base2::Utf8ToUtf16(args);
  Qor::Core::HandleRequest("bench", "caddo", action, wide.c_str());
  std::unique_lock<std::mutex> hold(g_lock);
  g_answered.wait(hold, [] { return g_answer.has_value(); });
  return *g_answer;
}

// "ext4", "tmpfs", or "other": the file system the figures were taken on.
std::string FileSystemOf(const std::string& folder) {
  struct statfs facts {};
  if (statfs(folder.c_str(), &facts) != 0) return "other";
  if (facts.f_type == EXT4_SUPER_MAGIC) return "ext4";
  if (facts.f_type == TMPFS_MAGIC) return "tmpfs";
  return "other";
}

// "output" of 1 GiB against cp, and against cp followed by a sync of the one
// file (what "output" does: its copy reaches the disk before it replaces
// the target), in a folder below `parent`.
bool CopyFigures(const std::string& parent) {
  std::string folder_template = parent + "/caddo-bench-XXXXXX";
  if (!mkdtemp(folder_template.data())) return false;
  std::string folder = folder_template;
  std::string source = folder + "/source.bin";
  {
    std::ofstream out(source, std::ios::binary);
    std::mt19937_64 random(7);
    std::vector<uint64_t> block(1 << 17);  // 1 MiB
    for (int i = 0; i < 1024; ++i) {
      for (uint64_t& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
  }
  std::string ours = folder + "/ours.bin";
  std::string theirs = folder + "/theirs.bin";
  // Each copy starts with no dirty pages left by the one before; the order
  // turns so that none always runs first.
  auto timed = [](auto copy, const std::string& target) {
    sync();
    auto start = bench::Clock::now();
    bool ok = copy();
    double us = bench::MicrosSince(start);
    std::remove(target.c_str());
    return ok ? us : -1.0;
  };
  auto cp = [&] { return std::system(("cp " + source + " " + theirs).c_str()) == 0; };
  auto cp_sync = [&] { return std::system(("cp " + source + " " + theirs + " && sync " + theirs).c_str()) == 0; };
  auto output = [&] { return Ask("output", "{\"res\":\"" + source + "\",\"dis\":\"" + ours + "\"}") == u"1"; };
  // Each of the three takes each place in the order twice: on this machine
  // a copy made right after another one of 1 GiB can take three times as
  // long, whichever program makes it. Each one's best time counts.
  std::vector<double> cp_us, sync_us, ours_us;
  for (int round = 0; round < 6; ++round) {
    for (int place = 0; place < 3; ++place) {
      switch ((round + place) % 3) {
        case 0: cp_us.push_back(timed(cp, theirs)); break;
        case 1: ours_us.push_back(timed(output, ours)); break;
        default: sync_us.push_back(timed(cp_sync, theirs)); break;
      }
    }
  }
  auto best = [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); };
  if (best(cp_us) < 0 || best(ours_us) < 0 || best(sync_us) < 0) return false;
  std::string kind = FileSystemOf(folder);
  std::string suffix = kind == "ext4" ? "" : "_" + kind;
  bench::PrintFigure(("caddo.copy_ratio" + suffix).c_str(), best(ours_us) / best(cp_us), "x");
  bench::PrintFigure(("caddo.copy_sync_ratio" + suffix).c_str(), best(ours_us) / best(sync_us), "x");
  std::remove(source.c_str());
  rmdir(folder.c_str());
  return true;
}

}  // namespace

int main() {
  Qor::Core::StartCore();
  Qor::Core::SetResponseHook(&OnResponse);

  // The figures on the disk's file system and in memory (QOR_BENCH_FOLDERS,
  // separated by spaces, to take others).
  const char* listed = std::getenv("QOR_BENCH_FOLDERS");
  std::istringstream folders(listed ? listed : "/dev/shm /tmp");
  for (std::string parent; folders >> parent;) {
    if (access(parent.c_str(), W_OK) == 0 && !CopyFigures(parent)) return 1;
  }

  char folder_template[] = "/tmp/caddo-bench-XXXXXX";
  std::string folder = mkdtemp(folder_template);
  std::string source = folder + "/source.bin";
  {
    std::ofstream out(source, std::ios::binary);
    std::vector<char> bytes(1048576, 'x');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<double> latencies;
  std::string getsize = "{\"res\":\"" + source + "\"}";
  for (int i = 0; i < 3000; ++i) {
    auto start = bench::Clock::now();
    if (Ask("getsize", getsize) != u"1024") return 1;  // KiB
    if (i >= 500) latencies.push_back(bench::MicrosSince(start));
  }
  bench::PrintFigure("caddo.getsize_p50_us", bench::Median(latencies), "us");
  std::remove(source.c_str());
  rmdir(folder.c_str());
  return 0;
}
