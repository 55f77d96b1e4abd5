// Packs and unpacks one folder of about 200 MiB (text, incompressible data,
// thousands of small files) with QuickSfs and with Info-ZIP (zip -6, unzip)
// in the same run; figures are our median time over theirs.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "quicksfs.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Parent folders are created first, so any nested path can be written directly.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Words from the 20-entry list, each followed by a newline about one time in 12 and otherwise a
// space, then cut to exactly `size` bytes; it compresses the way prose does.
std::string Text(std::mt19937& random, size_t size) {
  static const char* const kWords[] = {"package", "folder", "shell", "window", "module", "answer", "request",
                                       "page",    "the",    "of",    "and",    "to",     "a",      "in",
                                       "file",    "data",   "time",  "value",  "error",  "log"};
  std::string text;
  while (text.size() < size) {
    text += kWords[random() % 20];
    text += random() % 12 == 0 ? '\n' : ' ';
  }
  text.resize(size);
  return text;
}

std::string Noise(std::mt19937& random, size_t size) {
  std::string bytes(size, '\0');
  // Each byte is the low 8 bits of a generator output, giving data that deflate cannot shrink.
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

void MakeFolder(const fs::path& root) {
  // The fixed seed makes the folder identical from run to run and machine to machine.
  std::mt19937 random(42);
  // Six 10 MiB text files (60 MiB) and, below, three 20 MiB noise files (60 MiB).
  for (int i = 0; i < 6; ++i) Write(root / "text" / ("book" + std::to_string(i) + ".txt"), Text(random, 10 << 20));
  for (int i = 0; i < 3; ++i) Write(root / "media" / ("clip" + std::to_string(i) + ".mp4"), Noise(random, 20 << 20));
  size_t small = 0;
  // Small files are added until they total 80 MiB; with sizes from 1024 to 41983 bytes (about 21
  // KiB on average) that is roughly 3900 files over 40 subfolders, every third one (i % 3 == 0)
  // noise.
  for (int i = 0; small < (80u << 20); ++i) {
    size_t size = 1024 + random() % (40 * 1024);
    fs::path path = root / "small" / std::to_string(i % 40) / ("f" + std::to_string(i) + (i % 3 ? ".txt" : ".bin"));
    Write(path, i % 3 ? Text(random, size) : Noise(random, size));
    small += size;
  }
}

double Seconds(bench::Clock::time_point start) { return bench::MicrosSince(start) / 1e6; }

// The clock starts with no dirty pages left by the step before: whatever
// the disk still had to write would otherwise be charged to the next
// program, ours or Info-ZIP's, depending on the machine's memory.
bench::Clock::time_point Start() {
  sync();
  return bench::Clock::now();
}

double Median(std::vector<double> samples) { return bench::Percentile(samples, 50); }

int Pack(const fs::path& package, const fs::path& folder) {
  QSFS_HANDLE handle = QSFS_Open(package.c_str(), QSFS_MODE_CREATE);
  if (!handle) return -1;
  int added = QSFS_AddAllFiles(handle, folder.c_str());
  int closed = QSFS_Close(handle);
  // A failure while adding wins over the close result, but the handle is closed either way.
  return added ? added : closed;
}

int Unpack(const fs::path& package, const fs::path& folder) {
  QSFS_HANDLE handle = QSFS_Open(package.c_str(), QSFS_MODE_READ);
  if (!handle) return -1;
  int extracted = QSFS_ExtractAllFiles(handle, folder.c_str());
  // Only the extraction result decides success; the close result is not checked.
  QSFS_Close(handle);
  return extracted;
}

// The raw status from std::system: zero when the command ran and exited with 0.
int Shell(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

int main() {
  // The process id in the name keeps concurrent runs from sharing a folder.
  fs::path root = fs::temp_directory_path() / ("quicksfs-bench-" + std::to_string(getpid()));
  fs::path source = root / "source";
  MakeFolder(source);
  std::vector<double> ours_pack, theirs_pack, ours_unpack, theirs_unpack;
  // With 4 runs, 3 samples per figure remain and the median is the middle one.
  const int kRuns = 4;  // the first of each is a warm-up
  for (int run = 0; run < kRuns; ++run) {
    // Every run starts with no archives or output folders, so zip builds a new archive instead of
    // updating the old one and unzip never meets existing files.
    fs::remove(root / "ours.zip");
    fs::remove(root / "theirs.zip");
    fs::remove_all(root / "ours-out");
    fs::remove_all(root / "theirs-out");
    auto start = Start();
    if (Pack(root / "ours.zip", source) != 0) return 1;
    double ours = Seconds(start);
    start = Start();
    // Running from inside `source` stores paths relative to it, like the paths QuickSfs is given.
    if (Shell("cd '" + source.string() + "' && zip -q -r -6 '" + (root / "theirs.zip").string() + "' .") != 0) return 1;
    double theirs = Seconds(start);
    start = Start();
    if (Unpack(root / "ours.zip", root / "ours-out") != 0) return 1;
    double ours_out = Seconds(start);
    start = Start();
    if (Shell("unzip -q '" + (root / "theirs.zip").string() + "' -d '" + (root / "theirs-out").string() + "'") != 0)
      return 1;
    double theirs_out = Seconds(start);
    if (run == 0) continue;
    ours_pack.push_back(ours);
    theirs_pack.push_back(theirs);
    ours_unpack.push_back(ours_out);
    theirs_unpack.push_back(theirs_out);
  }
  bench::PrintFigure("quicksfs.pack_seconds", Median(ours_pack), "s");
  bench::PrintFigure("quicksfs.infozip_pack_seconds", Median(theirs_pack), "s");
  bench::PrintFigure("quicksfs.unpack_seconds", Median(ours_unpack), "s");
  bench::PrintFigure("quicksfs.infozip_unpack_seconds", Median(theirs_unpack), "s");
  // Sizes are those of the archives left by the final run.
  bench::PrintFigure("quicksfs.package_mib", fs::file_size(root / "ours.zip") / 1048576.0, "MiB");
  bench::PrintFigure("quicksfs.infozip_package_mib", fs::file_size(root / "theirs.zip") / 1048576.0, "MiB");
  // Below 1 means QuickSfs was faster: 2.0 s against Info-ZIP's 4.0 s prints 0.5x.
  bench::PrintFigure("quicksfs.pack_ratio", Median(ours_pack) / Median(theirs_pack), "x");
  bench::PrintFigure("quicksfs.unpack_ratio", Median(ours_unpack) / Median(theirs_unpack), "x");
  fs::remove_all(root);
  return 0;
}
