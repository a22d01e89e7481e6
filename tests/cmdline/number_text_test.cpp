/*
 * Checks the conversions between text and numbers: reading a leading number, writing one back, and
 * rounding to a 32-bit integer. Tables of cases fix the grammar, the notation and the treatment of
 * halves and huge values. One test switches the process to a locale with a decimal comma, making
 * one if it has to, since neither direction may depend on it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "cmdline/number_text.h"
#include "support/temp_dir.h"

namespace morvex {
namespace {

// Reading stops at the first character that does not fit: "1e+" gives 1, and "&B102" reads binary
// 10 and gives 2. Leading spaces are skipped but a tab is not. A bare "&" means octal, so "&17" is
// 1 * 8 + 7 = 15. C spellings such as "0x200", "inf" and "nan" give 0 or stop early.
TEST(TextToNumber, ReadsOnlyTheLeadingNumberOfItsGrammar) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},        {"  12", 12},    {"12abc", 12},     {"abc", 0},    {"1d2", 100},  {"1D2", 100}, {"-3.5", -3.5},
      {"+7", 7},      {"1e5", 100000}, {"-0.25E1", -2.5}, {".5", 0.5},   {"5.", 5},     {".", 0},     {"-", 0},
      {"1e", 1},      {"1e+", 1},      {"2.5e-1x", 0.25}, {"12 34", 12}, {"\t5", 0},    {"0x200", 0}, {"inf", 0},
      {"-inf", 0},    {"nan", 0},      {"infinity", 0},   {"&H1F", 31},  {"&hff", 255}, {"&b101", 5}, {"&B102", 2},
      {"&O17", 15},   {"&o8", 0},      {"&17", 15},       {"&18", 1},    {"&Hz", 0},    {"&H", 0},    {"&", 0},
      {"  &H10", 16}, {"& 5", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(TextToNumber(c.text), c.value);
  }
}

TEST(TextToNumber, GivesInfinityBeyondTheLargestNumber) {
  // A huge value must stay huge, or a range check would let it through as 0.
  EXPECT_EQ(TextToNumber("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(TextToNumber("-1d999"), -std::numeric_limits<double>::infinity());
  // The other direction is harmless: a number too small to hold becomes 0.
  EXPECT_EQ(TextToNumber("1e-999"), 0);
}

// Up to sixteen digits are written out in full. 12345678901234567 has seventeen, so it is rounded
// and takes an exponent. Small numbers change over between 0.0001 and 1e-05.
TEST(NumberToText, WritesGeneralNotationWithSixteenDigits) {
  struct Case {
    double number;
    const char* text;
  } cases[] = {
      {64, "64"},
      {0, "0"},
      {0.5, "0.5"},
      {-3.5, "-3.5"},
      {100000, "100000"},
      {1.0 / 3, "0.3333333333333333"},
      {1234567890123456.0, "1234567890123456"},
      {12345678901234567.0, "1.234567890123457e+16"},
      {1e20, "1e+20"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberToText(c.number), c.text);
  }
}

TEST(NumberToText, KindTextsOfSwitchesComeBackUnchanged) {
  for (const char* kind : {"0", "1", "2", "4", "16", "64"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(NumberToText(TextToNumber(kind)), kind);
  }
  // Texts that are not the plain form of a number change on the way: "01" comes back as "1", "1e2"
  // as "100", and "VAL:Threshold" reads as 0 and comes back as "0".
  for (const char* kind : {"VAL:Threshold", "01", "1.0", "+1", "1e2"}) {
    SCOPED_TRACE(kind);
    EXPECT_NE(NumberToText(TextToNumber(kind)), kind);
  }
}

// Selects a locale whose decimal point is a comma, compiling one into `folder`
// with the system's locale sources when none is installed.
bool SelectCommaLocale(const testing::TempDir& folder) {
  for (const char* name :
       {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR", "German_Germany.1252", "French_France.1252"}) {
    // A null result means the locale is not installed and leaves the current one in place, so the
    // next name can be tried.
    if (std::setlocale(LC_NUMERIC, name) != nullptr) return true;
  }
#if defined(_WIN32)
  static_cast<void>(folder);
  return false;
#else
  // The name is joined on without a separator, so folder.path() has to end in one.
  const std::string compile = "localedef -i de_DE -f UTF-8 '" + folder.path() + "de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0) return false;
  ::setenv("LOCPATH", folder.path().c_str(), 1);
  // LOCPATH is needed just for this call, which loads the locale; it is removed again so that
  // later lookups use the system's own.
  const bool selected = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  ::unsetenv("LOCPATH");
  return selected;
#endif
}

TEST(NumberText, IgnoresTheLocaleDecimalComma) {
  // Copied into a string because a later setlocale call may overwrite the text it returned.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const testing::TempDir folder;
  if (!SelectCommaLocale(folder)) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // Both conversions run under the comma locale, and the old one is restored before the results
  // are compared. Code that followed the locale would read 2 here and write "0,5".
  const double read = TextToNumber("2.5");
  const std::string written = NumberToText(0.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(read, 2.5);
  EXPECT_EQ(written, "0.5");
}

// A half goes to the even side: 128.5 gives 128, 255.5 gives 256. Numbers beyond the 32-bit range,
// infinity included, stop at its nearest limit, where a plain cast would be undefined.
TEST(RoundToInt32, TakesHalvesToTheEvenNeighbour) {
  struct Case {
    double number;
    std::int32_t rounded;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-0.5, 0},
      {-1.5, -2},
      {0.49, 0},
      {0.51, 1},
      {128.5, 128},
      {255.5, 256},
      {256, 256},
      {64, 64},
      {1e20, std::numeric_limits<std::int32_t>::max()},
      {-1e20, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(RoundToInt32(c.number), c.rounded);
  }
}

}  // namespace
}  // namespace morvex
