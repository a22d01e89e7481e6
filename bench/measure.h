#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace morvex::bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Large blocks always come from fresh pages, as the one table of a run does;
// otherwise the allocator would hand back the pages of the previous run. And
// the freed heap goes back to the system: a forked child's peak resident set
// starts from this process's.
void UseFreshPages();

// Median wall time of `runs` calls of `work`, in seconds; `setUp` runs untimed
// before each.
template <typename SetUp, typename Work>
double Median(int runs, SetUp setUp, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    setUp();
    const auto start = Clock::now();
    work();
    times.push_back(SecondsSince(start));
  }
  return MedianOf(times);
}

template <typename Work>
double Median(int runs, Work work) {
  return Median(
      runs, [] {}, work);
}

// A figure and its reference, timed in turns so that both see the same load of
// a shared machine; which of the two goes first alternates from round to round,
// so that neither always starts warm or cold.
struct Pair {
  double reference = 0;
  double measured = 0;
};

template <typename SetUp, typename Reference, typename Work>
Pair MedianPair(int runs, SetUp setUp, Reference reference, Work work) {
  std::vector<double> references, measured;
  const auto timeReference = [&] {
    const auto start = Clock::now();
    reference();
    references.push_back(SecondsSince(start));
  };
  const auto timeWork = [&] {
    setUp();
    const auto start = Clock::now();
    work();
    measured.push_back(SecondsSince(start));
  };
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      timeReference();
      timeWork();
    } else {
      timeWork();
      timeReference();
    }
  }
  return {MedianOf(references), MedianOf(measured)};
}

std::string Time(double seconds);
std::string Ratio(double ratio);
std::string Percent(double share);
std::string MiB(double bytes);
// "met" or "MISSED", for a target column.
const char* Verdict(bool met);

// Columns of one section's table: the first is left-aligned and wide, the rest
// follow at `width` characters each.
void PrintHeading(const std::string& title, const std::vector<std::string>& columns);
void PrintRow(const std::string& what, const std::vector<std::string>& cells);
void PrintNote(const std::string& note);

}  // namespace morvex::bench
