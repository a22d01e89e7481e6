/*
 * Formats the benchmarks' figures as short text and prints them as aligned tables on standard
 * output. A section prints a heading first, then rows whose cells come from the formatters here,
 * then notes; the column widths are shared by headings and rows.
 */
#include "measure.h"

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvex::bench {
namespace {

constexpr int kFirstColumn = 52;
constexpr int kColumn = 13;

std::string Format(double value, int decimals, const char* unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
  return text;
}

}  // namespace

void UseFreshPages() {
#if defined(__GLIBC__)
  // Setting the threshold by hand also stops glibc from raising it when a large mapped block is
  // freed, after which later blocks of that size would come from the heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  malloc_trim(0);
#endif
}

// The unit is the largest that gives at least 1, so 0.0005 s prints as "500.0 us"; zero and
// negative differences fall through to nanoseconds.
std::string Time(double seconds) {
  if (seconds >= 1.0) return Format(seconds, 2, " s");
  if (seconds >= 1e-3) return Format(seconds * 1e3, 2, " ms");
  if (seconds >= 1e-6) return Format(seconds * 1e6, 1, " us");
  return Format(seconds * 1e9, 2, " ns");
}

std::string Ratio(double ratio) { return Format(ratio, ratio >= 100 ? 0 : 2, "x"); }

std::string Percent(double share) { return Format(share * 100, 1, " %"); }

std::string MiB(double bytes) { return Format(bytes / (1024.0 * 1024.0), 1, " MiB"); }

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

void PrintHeading(const std::string& title, const std::vector<std::string>& columns) {
  std::printf("\n%-*s", kFirstColumn, title.c_str());
  for (const std::string& c : columns) std::printf(" %-*s", kColumn, c.c_str());
  std::printf("\n");
}

void PrintRow(const std::string& what, const std::vector<std::string>& cells) {
  // The two spaces of indent are taken off the width, so the cells line up with the heading's.
  std::printf("  %-*s", kFirstColumn - 2, what.c_str());
  for (const std::string& c : cells) std::printf(" %-*s", kColumn, c.c_str());
  std::printf("\n");
  // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
  std::fflush(stdout);
}

void PrintNote(const std::string& note) { std::printf("  %s\n", note.c_str()); }

}  // namespace morvex::bench
