#ifndef QOR_BENCH_BENCH_UTIL_H_
#define QOR_BENCH_BENCH_UTIL_H_

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The p-th percentile (0..100) of `samples`, which it sorts.
double Percentile(std::vector<double>& samples, double p);

// Peak resident memory of this process so far, in MiB.
double PeakRssMib();

void PrintFigure(const std::string& name, double value, const std::string& unit);

double Median(std::vector<double> samples);

// A 95 % interval for the median of `samples`, from resampling them (a fixed
// seed, so one run's samples always give the same interval).
std::pair<double, double> MedianInterval(const std::vector<double>& samples);

// Runs `a` then `b` in even rounds and `b` then `a` in odd ones, so that
// neither always runs right after the other.
template <typename A, typename B>
void InAlternatingOrder(int round, A a, B b) {
  if (round % 2 == 0) {
    a();
    b();
  } else {
    b();
    a();
  }
}

}  // namespace bench

#endif  // QOR_BENCH_BENCH_UTIL_H_
