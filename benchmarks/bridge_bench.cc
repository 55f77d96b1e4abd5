// The bridge end to end: the real program answering its page through the
// core and a trivial module, against the floor of a minimal WebKitGTK
// program doing the same user-message round trip with no dispatch.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts of each program on the whole bench page; the figures are their
// medians. Start-up alone swings more from one start to the next than the
// programs differ, so it is measured on more starts, which end at the first
// answer. A program against itself gives a median ratio anywhere from 0.95
// to 1.03 over thirty pairs, and from 0.96 to 1.02 over a hundred.
constexpr int kRuns = 5;
constexpr int kStartOnlyRuns = 95;

std::string ReadFile(const fs::path& path) {
  std::ifstream stream(path);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

long long NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

pid_t Spawn(const std::vector<std::string>& command, const std::vector<std::string>& extra_environment) {
  std::vector<std::string> environment(extra_environment);
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::vector<std::string> args(command);
  for (std::string& arg : args) argv.push_back(arg.data());
  for (std::string& entry : environment) envp.push_back(entry.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  // A process group of its own, which its browser processes join.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// What /proc/<pid>/stat tells of every process.
struct Process {
  pid_t id;
  std::string name;
  char state;
  pid_t group;
};
std::vector<Process> Processes() {
  std::vector<Process> processes;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string file = entry.path().filename();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile(entry.path() / "stat");
    size_t open = stat.find('('), close = stat.rfind(')');
    char state = 0;
    int parent = 0, group = 0;
    if (open == std::string::npos || close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &group) != 3) {
      continue;
    }
    processes.push_back({std::stoi(file), stat.substr(open + 1, close - open - 1), state, group});
  }
  return processes;
}

// Whether a process of group `group` is still running (not yet a zombie).
bool GroupRuns(pid_t group) {
  for (const Process& process : Processes()) {
    if (process.group == group && process.state != 'Z') return true;
  }
  return false;
}

// Ends the program and its browser processes, and lets the system finish
// tearing them down, so that the next start does not share the machine
// with this one's exit.
void KillAll(pid_t pid) {
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  for (int i = 0; i < 500 && GroupRuns(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

double NumberAfter(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::stod(json.substr(at + key.size() + 3));
}

// The payload sizes of the bench page, with Electron's published round trip
// for 4 MB (about 14 ms) as the peer's figure.
constexpr long kPayloadSizes[] = {65536, 1048576, 4194304, 16777216};
constexpr double kElectron4MbMs = 14.0;

struct Run {
  double p50_us = -1, p99_us = -1, start_ms = -1, bytes_ms = -1;
  std::map<long, double> payload_ms;
};

// One start of `command` on the bench page: the time from process start to
// the first answer in the page and, unless `start_only`, its round-trip
// figures.
Run Measure(const std::vector<std::string>& command, const fs::path& scratch, bool start_only) {
  fs::remove(scratch / "out.json");
  fs::remove(scratch / "mark");
  long long started = NowNanos();
  pid_t pid = Spawn(command, {"QOR_BENCH_OUT=" + (scratch / "out.json").string(),
                              "QOR_BENCH_MARK=" + (scratch / "mark").string()});
  Run run;
  const fs::path awaited = scratch / (start_only ? "mark" : "out.json");
  for (int i = 0; i < 1200 && !fs::exists(awaited); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string out = ReadFile(scratch / "out.json");
  std::string mark = ReadFile(scratch / "mark");
  KillAll(pid);
  if (mark.empty()) return run;
  run.start_ms = std::stod(mark) - static_cast<double>(started) / 1e6;
  if (start_only || out.empty()) return run;
  if (out.find("p50_us") == std::string::npos) std::fprintf(stderr, "bridge bench: the page said %s\n", out.c_str());
  run.p50_us = NumberAfter(out, "p50_us");
  run.p99_us = NumberAfter(out, "p99_us");
  for (long size : kPayloadSizes) run.payload_ms[size] = NumberAfter(out, "payload_" + std::to_string(size) + "_ms");
  run.bytes_ms = NumberAfter(out, "bytes_16777216_ms");
  return run;
}

// Resident memory (MiB) of `pid` and of the processes of its group (which
// Spawn made for it) named `child_name`.
double ResidentMib(pid_t pid, const std::string& child_name) {
  auto rss_kib = [](pid_t id) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(id) + "/status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    }
    return 0.0;
  };
  double total = rss_kib(pid);
  for (const Process& process : Processes()) {
    if (process.group == pid && process.id != pid && process.name.find(child_name) != std::string::npos) {
      total += rss_kib(process.id);
    }
  }
  return total / 1024.0;
}

// The peak resident memory (MiB) of every process of `pid`'s group: the
// program and its browser processes, each at its own high-water mark.
double PeakMib(pid_t pid) {
  double total = 0;
  for (const Process& process : Processes()) {
    if (process.group != pid) continue;
    std::istringstream status(ReadFile("/proc/" + std::to_string(process.id) + "/status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) total += std::stod(line.substr(6)) / 1024.0;
    }
  }
  return total;
}

// One start of `command` on a page that moves only 16 MiB of one kind, and
// the peak memory it took; -1 when the page gave no figures.
double MeasurePeak(const std::vector<std::string>& command, const fs::path& scratch) {
  fs::remove(scratch / "out.json");
  pid_t pid = Spawn(command, {"QOR_BENCH_OUT=" + (scratch / "out.json").string(),
                              "QOR_BENCH_MARK=" + (scratch / "mark").string()});
  for (int i = 0; i < 1200 && !fs::exists(scratch / "out.json"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string out = ReadFile(scratch / "out.json");
  double peak = out.find("_ms") == std::string::npos ? -1 : PeakMib(pid);
  if (peak < 0) std::fprintf(stderr, "bridge bench: the memory page said %s\n", out.c_str());
  KillAll(pid);
  return peak;
}

}  // namespace

int main() {
  fs::path bench_dir = fs::path(BENCH_BINARY_DIR);
  fs::path scratch = fs::temp_directory_path() / ("qor-bridge-bench-" + std::to_string(getpid()));
  fs::path program = scratch / "program";
  fs::create_directories(scratch);
  fs::copy(QOR_PROGRAM_DIR, program, fs::copy_options::recursive);
  fs::copy_file(bench_dir / "plugins/echo.pln", program / "plugins/echo.pln");
  fs::copy_file(bench_dir / "plugins/benchsink.pln", program / "plugins/benchsink.pln");
  fs::create_directories(program / "packages/bench");
  for (const char* page : {"index.html", "peak-strings.html", "peak-bytes.html"}) {
    fs::copy_file(BENCH_PAGE, program / "packages/bench" / page);
  }
  auto home = [&](const std::string& page) {
    std::ofstream(program / "shell.ini") << "[HomeUrl]\r\nURL=\\packages\\bench\\" << page
                                         << "\r\n[ShellConfig]\r\nWindowMaximize=0\r\nMultiApp=0\r\n";
  };
  home("index.html");

  std::vector<double> p50, p99, start, floor_p50, start_ratio;
  std::map<long, std::vector<double>> payload, floor_payload;
  std::vector<double> bytes, floor_bytes;
  const std::vector<std::string> shell_command = {(program / "shell").string()};
  const std::vector<std::string> floor_command = {(bench_dir / "bridge_floor").string(),
                                                  (program / "packages/bench/index.html").string(),
                                                  (bench_dir / "floor-extensions").string()};
  for (int i = 0; i < kRuns + kStartOnlyRuns; ++i) {
    const bool start_only = i >= kRuns;
    Run shell, floor;
    bench::InAlternatingOrder(
        i, [&] { shell = Measure(shell_command, scratch, start_only); },
        [&] { floor = Measure(floor_command, scratch, start_only); });
    if (shell.start_ms < 0 || floor.start_ms < 0 ||
        (!start_only && (shell.p50_us < 0 || floor.p50_us < 0 || shell.bytes_ms < 0 || floor.bytes_ms < 0))) {
      std::fprintf(stderr, "bridge bench: a run gave no figures\n");
      return 1;
    }
    start.push_back(shell.start_ms);
    start_ratio.push_back(shell.start_ms / floor.start_ms);
    if (start_only) continue;
    p50.push_back(shell.p50_us);
    p99.push_back(shell.p99_us);
    floor_p50.push_back(floor.p50_us);
    bytes.push_back(shell.bytes_ms);
    floor_bytes.push_back(floor.bytes_ms);
    for (long size : kPayloadSizes) {
      payload[size].push_back(shell.payload_ms[size]);
      floor_payload[size].push_back(floor.payload_ms[size]);
    }
  }
  bench::PrintFigure("bridge.rtt_p50_us", bench::Median(p50), "us");
  bench::PrintFigure("bridge.rtt_p99_us", bench::Median(p99), "us");
  bench::PrintFigure("bridge.floor_p50_us", bench::Median(floor_p50), "us");
  bench::PrintFigure("bridge.rtt_ratio", bench::Median(p50) / bench::Median(floor_p50), "x");
  bench::PrintFigure("bridge.start_ms", bench::Median(start), "ms");
  // The median of each pair's own ratio: the two programs of a pair start
  // one after the other, so the machine's slower and faster spells cancel.
  // Its 95 % interval and how many pairs the shell won say whether one
  // run's figure tells the programs apart at all.
  bench::PrintFigure("bridge.start_ratio", bench::Median(start_ratio), "x");
  const auto [low, high] = bench::MedianInterval(start_ratio);
  bench::PrintFigure("bridge.start_ratio_low", low, "x");
  bench::PrintFigure("bridge.start_ratio_high", high, "x");
  bench::PrintFigure("bridge.start_pairs_won",
                     static_cast<double>(std::count_if(start_ratio.begin(), start_ratio.end(),
                                                       [](double ratio) { return ratio < 1.0; })),
                     "pairs");
  // A round trip moves the payload twice, arguments up and the answer down;
  // 16 MiB goes up only (a module answers at most 8 Mi UTF-16 units).
  for (long size : kPayloadSizes) {
    std::string name = "bridge.payload_" + (size < 1048576 ? std::to_string(size / 1024) + "kib"
                                                            : std::to_string(size / 1048576) + "mib") +
                       (size == 16777216 ? "_up" : "");
    double ms = bench::Median(payload[size]), floor_ms = bench::Median(floor_payload[size]);
    double moved_mib = (size == 16777216 ? 1.0 : 2.0) * static_cast<double>(size) / 1048576.0;
    bench::PrintFigure(name + "_ms", ms, "ms");
    bench::PrintFigure(name + "_mib_per_s", moved_mib / (ms / 1000), "MiB/s");
    bench::PrintFigure(name + "_floor_ms", floor_ms, "ms");
    bench::PrintFigure(name + "_ratio", ms / floor_ms, "x");
    if (size == 4194304) {
      bench::PrintFigure("bridge.payload_4mib_electron_mib_per_s", 2.0 * 4e6 / 1048576.0 / (kElectron4MbMs / 1000),
                         "MiB/s");
    }
  }

  // The byte channel: 16 MiB up and back, against the floor's own custom
  // scheme serving the same bytes; its throughput beside the string path's.
  const double bytes_ms = bench::Median(bytes), floor_bytes_ms = bench::Median(floor_bytes);
  bench::PrintFigure("bridge.bytes_16mib_ms", bytes_ms, "ms");
  bench::PrintFigure("bridge.bytes_16mib_mib_per_s", 2.0 * 16 / (bytes_ms / 1000), "MiB/s");
  bench::PrintFigure("bridge.bytes_16mib_floor_ms", floor_bytes_ms, "ms");
  bench::PrintFigure("bridge.bytes_16mib_ratio", bytes_ms / floor_bytes_ms, "x");

  // Memory at its peak, every process of the program together, for a page
  // that sends 16 MiB of text up (nine times) or 16 MiB of bytes up and
  // back (nine times), and for the floor doing the same.
  for (const char* kind : {"strings", "bytes"}) {
    const std::string page = std::string("peak-") + kind + ".html";
    home(page);
    double shell_peak = MeasurePeak(shell_command, scratch);
    double floor_peak = MeasurePeak(
        {(bench_dir / "bridge_floor").string(), (program / "packages/bench" / page).string(),
         (bench_dir / "floor-extensions").string()},
        scratch);
    bench::PrintFigure(std::string("bridge.peak_") + kind + "_16mib_mib", shell_peak, "MiB");
    bench::PrintFigure(std::string("bridge.peak_") + kind + "_16mib_floor_mib", floor_peak, "MiB");
  }

  // The demo as shipped: the shell and its web process once the page has answered.
  fs::path demo = scratch / "demo";
  fs::copy(QOR_PROGRAM_DIR, demo, fs::copy_options::recursive);
  fs::create_directories(demo / "logs");
  pid_t pid = Spawn({(demo / "shell").string()}, {});
  for (int i = 0; i < 300; ++i) {
    bool loaded = false;
    for (const auto& entry : fs::directory_iterator(demo / "logs")) {
      loaded = loaded || ReadFile(entry.path()).find("PlnOnProcessMessage】getwh.") != std::string::npos;
    }
    if (loaded) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  bench::PrintFigure("bridge.rss_mib", ResidentMib(pid, "WebKitWebProces"), "MiB");
  KillAll(pid);
  fs::remove_all(scratch);
  return 0;
}
