// caddo through the real core: "output" copying 1 GiB against cp of the same
// file in the same run, and the round trip of "getsize".
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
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


}  // namespace

int main() {
  Qor::Core::StartCore();
  Qor::Core::SetResponseHook(&OnResponse);

  char folder_template[] = "/tmp/caddo-bench-XXXXXX";
  std::string folder = mkdtemp(folder_template);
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
  std::vector<double> ratios;
  // Each copy starts with no dirty pages left by the one before; the order
  // alternates so that neither always runs second.
  auto timed = [](auto copy, const std::string& target) {
    sync();
    auto start = bench::Clock::now();
    bool ok = copy();
    double us = bench::MicrosSince(start);
    std::remove(target.c_str());
    return ok ? us : -1.0;
  };
  auto cp = [&] { return std::system(("cp " + source + " " + theirs).c_str()) == 0; };
  auto output = [&] { return Ask("output", "{\"res\":\"" + source + "\",\"dis\":\"" + ours + "\"}") == u"1"; };
  for (int round = 0; round < 6; ++round) {
    double cp_us = 0, ours_us = 0;
    bench::InAlternatingOrder(
        round, [&] { cp_us = timed(cp, theirs); }, [&] { ours_us = timed(output, ours); });
    if (cp_us < 0 || ours_us < 0) return 1;
    ratios.push_back(ours_us / cp_us);
  }
  bench::PrintFigure("caddo.copy_ratio", bench::Median(ratios), "x");

  std::vector<double> latencies;
  std::string getsize = "{\"res\":\"" + source + "\"}";
  for (int i = 0; i < 3000; ++i) {
    auto start = bench::Clock::now();
    if (Ask("getsize", getsize) != u"1048576") return 1;
    if (i >= 500) latencies.push_back(bench::MicrosSince(start));
  }
  bench::PrintFigure("caddo.getsize_p50_us", bench::Median(latencies), "us");
  std::remove(source.c_str());
  rmdir(folder.c_str());
  return 0;
}
