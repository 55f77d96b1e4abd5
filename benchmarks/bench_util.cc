/*
 * Shared statistics and reporting helpers for the benchmarks. Percentile sorts the caller's vector
 * in place, while Median takes a copy, so the caller's order is kept. MedianInterval resamples
 * with a fixed seed, so the same samples always give the same bounds. Figures go to stdout as
 * "figure: name value unit" lines and are flushed at once.
 */
#include "bench_util.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace bench {

double Percentile(std::vector<double>& samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Nearest rank: for five samples and p = 50, 0.5 * 4 + 0.5 = 2.5 truncates to index 2, the
  // middle sample.
  size_t index = static_cast<size_t>(p / 100.0 * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(index, samples.size() - 1)];
}

double Median(std::vector<double> samples) { return Percentile(samples, 50); }

std::pair<double, double> MedianInterval(const std::vector<double>& samples) {
  if (samples.empty()) return {0, 0};
  constexpr int kResamples = 2000;
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> pick(0, samples.size() - 1);
  std::vector<double> medians, drawn(samples.size());
  for (int i = 0; i < kResamples; ++i) {
    for (double& sample : drawn) sample = samples[pick(random)];
    medians.push_back(Percentile(drawn, 50));  // drawn is refilled anyway: sorting it in place is fine
  }
  return {Percentile(medians, 2.5), Percentile(medians, 97.5)};
}

double PeakRssMib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void PrintFigure(const std::string& name, double value, const std::string& unit) {
  // Two decimals, or three significant digits for small values.
  const char* format = value != 0 && value < 1 && value > -1 ? "figure: %s %.3g %s\n" : "figure: %s %.2f %s\n";
  std::printf(format, name.c_str(), value, unit.c_str());
  std::fflush(stdout);
}

}  // namespace bench
