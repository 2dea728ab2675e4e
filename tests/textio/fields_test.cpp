// The field kinds on their own: the corner cases of each kind (checked against GNU Fortran's
// runtime by fields_gfortran_test where gfortran exists, and here everywhere), the line's fixed
// buffer, model commands, and input that is not what a number should be.
#include "textio/fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/names.h"

// How many allocations the program has made so far (allocations.cpp counts them).
std::size_t allocationCount();

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string fixedOf(double value, int width, int decimals) {
  textio::Line line;
  textio::fixed(line, value, width, decimals);
  return std::string(line.view());
}

std::string integerOf(long long value, int width) {
  textio::Line line;
  textio::integer(line, value, width);
  return std::string(line.view());
}

// ---- Output ---------------------------------------------------------------------------------

struct FixedCase {
  double value;
  int width;
  int decimals;
  const char* expected;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
  *os << "F" << c.width << "." << c.decimals << " of " << c.value;
}

class FixedField : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedField, WritesAsFortranF) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(fixedOf(c.value, c.width, c.decimals), c.expected);
  if (c.width > 0) {
    std::string field(static_cast<std::size_t>(c.width), '?');
    textio::formatFixed(field, c.value, c.decimals);
    EXPECT_EQ(field, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corners, FixedField,
    ::testing::Values(
        FixedCase{1.0, 8, 2, "    1.00"}, FixedCase{123456.0, 8, 2, "********"},
        FixedCase{41.5, 12, 5, "    41.50000"}, FixedCase{-0.5, 9, 4, "  -0.5000"},
        FixedCase{0.25, 10, 7, " 0.2500000"}, FixedCase{-0.5, 10, 7, "-0.5000000"},
        // The largest values that fit, and the first that round past the width.
        FixedCase{99999.994, 8, 2, "99999.99"}, FixedCase{99999.996, 8, 2, "********"},
        FixedCase{-9999.994, 8, 2, "-9999.99"}, FixedCase{-9999.996, 8, 2, "********"},
        FixedCase{9999.99995, 9, 4, "9999.9999"}, FixedCase{1e300, 12, 2, "************"},
        // Exact binary ties round to even; a negative value rounding to zero keeps its sign.
        FixedCase{0.125, 5, 2, " 0.12"}, FixedCase{0.375, 5, 2, " 0.38"},
        FixedCase{2.5, 3, 0, " 2."}, FixedCase{3.5, 3, 0, " 4."}, FixedCase{0.0625, 6, 3, " 0.062"},
        FixedCase{-0.004, 5, 2, "-0.00"}, FixedCase{-0.0, 5, 2, "-0.00"},
        FixedCase{0.0, 5, 2, " 0.00"},
        // The zero before the point only where there is room; at least one digit.
        FixedCase{0.5, 3, 2, ".50"}, FixedCase{-0.5, 4, 2, "-.50"}, FixedCase{-0.5, 3, 2, "***"},
        FixedCase{0.5, 2, 1, ".5"}, FixedCase{0.3, 2, 0, "0."}, FixedCase{0.3, 1, 0, "*"},
        FixedCase{-0.3, 2, 0, "**"}, FixedCase{-0.3, 3, 0, "-0."}, FixedCase{5.0, 1, 0, "*"},
        // NaN and infinities as far as the width allows.
        FixedCase{kNaN, 2, 2, "**"}, FixedCase{kNaN, 5, 2, "  NaN"}, FixedCase{-kNaN, 3, 0, "NaN"},
        FixedCase{kInf, 3, 2, "Inf"}, FixedCase{kInf, 7, 2, "    Inf"},
        FixedCase{kInf, 8, 2, "Infinity"}, FixedCase{-kInf, 3, 2, "***"},
        FixedCase{-kInf, 8, 2, "    -Inf"}, FixedCase{-kInf, 9, 2, "-Infinity"},
        // Width 0: the shortest form.
        FixedCase{0.5, 0, 2, ".50"}, FixedCase{-0.5, 0, 2, "-.50"}, FixedCase{0.5, 0, 0, "0."},
        FixedCase{-123.456, 0, 1, "-123.5"}, FixedCase{-kInf, 0, 2, "-Inf"},
        // No room for the fraction; a negative count of decimals counts as none.
        FixedCase{0.5, 3, 3, "***"}, FixedCase{1.5, 6, -2, "    2."}),
    zt::PrintedName());

// The smallest subnormal has 1074 decimals, the last a 5; decimals past them are zeros.
TEST(FixedFieldLong, DecimalsPastTheExactExpansionAreZeros) {
  std::string field(1084, '?');
  textio::formatFixed(field, std::numeric_limits<double>::denorm_min(), 1080);
  EXPECT_EQ(field.substr(0, 2 + 2 + 323 + 3), "  0." + std::string(323, '0') + "494");
  EXPECT_EQ(field.substr(2 + 2 + 1073), "5000000");
}

TEST(IntegerField, WritesAsFortranI) {
  EXPECT_EQ(integerOf(1153, 8), "    1153");
  EXPECT_EQ(integerOf(-1153, 4), "****");
  EXPECT_EQ(integerOf(9999, 4), "9999");
  EXPECT_EQ(integerOf(-999, 4), "-999");
  EXPECT_EQ(integerOf(0, 1), "0");
  EXPECT_EQ(integerOf(-9223372036854775807LL - 1, 20), "-9223372036854775808");
  EXPECT_EQ(integerOf(-9223372036854775807LL - 1, 19), "*******************");
  EXPECT_EQ(integerOf(-42, 0), "-42");
  EXPECT_EQ(integerOf(42, -3), "");
  std::array<char, 4> field;
  textio::formatInteger(field, -7);
  EXPECT_EQ(std::string_view(field.data(), field.size()), "  -7");
}

TEST(Line, LaysFieldsSideBySide) {
  textio::Line line;
  textio::text(line, "ARRAY/777,NUM=");
  textio::fixed(line, 12.3456, 10, 3);
  textio::blanks(line, 2);
  textio::integer(line, 1155, 6);
  textio::text(line, "end  ");
  EXPECT_EQ(line.view(), "ARRAY/777,NUM=    12.346    1155end  ");
}

// Whatever is appended, nothing is written past the buffer, and a field cut off by the end of
// the buffer leaves its leading characters (the line is what an unlimited line would start with).
TEST(Line, AppendingPastTheCapacityDropsTheExcess) {
  struct Guarded {
    textio::Line line;
    std::array<char, 64> after;
  } guarded;
  guarded.after.fill('Z');
  textio::Line& line = guarded.line;
  const std::string long_text(300, 'x');
  textio::text(line, std::string_view(long_text).substr(0, 250));
  textio::fixed(line, 41.5, 12, 5);
  EXPECT_EQ(line.size, textio::kLineCapacity);
  EXPECT_EQ(line.view().substr(250), "    41");
  textio::text(line, long_text);
  textio::blanks(line, 1000);
  textio::fixed(line, 1e300, 0, 2);
  textio::fixed(line, 1.0, 2000000000, 2);
  textio::integer(line, -5, 2000000000);
  EXPECT_EQ(line.size, textio::kLineCapacity);
  EXPECT_EQ(line.view().substr(250), "    41");

  textio::Line other;
  textio::blanks(other, 254);
  textio::integer(other, 123456, 8);
  EXPECT_EQ(other.view().substr(254), "  ");
  textio::Line shortest;
  textio::text(shortest, long_text.substr(0, 200));
  textio::fixed(shortest, 1e300, 0, 2);
  EXPECT_EQ(shortest.view().substr(200),
            "10000000000000000525047602552044202487044685811081591549");
  EXPECT_EQ(std::string_view(guarded.after.data(), guarded.after.size()), std::string(64, 'Z'));
}

// A field is the same wherever it falls in the line: with room to spare, where the common cases
// are laid with stores of a fixed size that reach past the field, and near the end of the line,
// where its leading characters are kept. The same field again right after it starts where the
// first one ends.
TEST(Line, AFieldIsTheSameWhereverItFalls) {
  const std::vector<std::function<void(textio::Line&)>> fields = {
      [](textio::Line& l) { textio::fixed(l, 41.5, 12, 5); },
      [](textio::Line& l) { textio::fixed(l, -81.0, 32, 6); },
      [](textio::Line& l) { textio::fixed(l, 9999.99995, 9, 4); },
      [](textio::Line& l) { textio::fixed(l, 123456.0, 8, 2); },
      [](textio::Line& l) { textio::fixed(l, -0.5, 4, 2); },
      [](textio::Line& l) { textio::fixed(l, kNaN, 5, 2); },
      [](textio::Line& l) { textio::fixed(l, 1.5, 6, 0); },
      [](textio::Line& l) { textio::fixed(l, 2.0, 33, 1); },
      [](textio::Line& l) { textio::integer(l, 1, 8); },
      [](textio::Line& l) { textio::integer(l, -9223372036854775807LL - 1, 32); },
      [](textio::Line& l) { textio::integer(l, 123456, 4); },
      [](textio::Line& l) { textio::integer(l, 7, 40); },
      [](textio::Line& l) { textio::blanks(l, 3); },
      [](textio::Line& l) { textio::blanks(l, 16); },
      [](textio::Line& l) { textio::blanks(l, 17); },
      [](textio::Line& l) { textio::text(l, "velocity and dir are "); },
  };
  for (std::size_t f = 0; f < fields.size(); ++f) {
    textio::Line alone;
    fields[f](alone);
    fields[f](alone);
    const std::string twice(alone.view());
    for (std::size_t start = 0; start <= textio::kLineCapacity; ++start) {
      textio::Line line;
      textio::text(line, std::string(start, 'x'));
      fields[f](line);
      fields[f](line);
      const std::size_t kept = std::min(twice.size(), textio::kLineCapacity - start);
      EXPECT_EQ(line.view().substr(start), std::string_view(twice).substr(0, kept))
          << "field " << f << " after " << start << " characters";
    }
  }
}

TEST(Command, IsTheLineBlankFilledTo200) {
  textio::Line line;
  textio::text(line, "MARKER/5141,QP=");
  textio::fixed(line, -1.5, 12, 5);
  const std::array<char, 200> command = textio::command(line);
  const std::string_view text(command.data(), command.size());
  EXPECT_EQ(text.substr(0, 27), "MARKER/5141,QP=    -1.50000");
  EXPECT_EQ(text.substr(27), std::string(173, ' '));

  textio::Line full;
  for (int i = 0; i < 30; ++i) textio::text(full, "0123456789");
  const std::array<char, 200> cut = textio::command(full);
  EXPECT_EQ(std::string_view(cut.data(), cut.size()).substr(190), "0123456789");

  const std::array<char, 200> empty = textio::command(textio::Line{});
  EXPECT_EQ(std::string_view(empty.data(), empty.size()), std::string(200, ' '));
}

// ---- Fixed input fields ---------------------------------------------------------------------

struct ReadCase {
  std::string_view field;
  int decimals;
  double expected;
  bool ok;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << "[" << c.field << "] d=" << c.decimals;
}

class ReadFixed : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFixed, ReadsAsFortranF) {
  const ReadCase& c = GetParam();
  bool ok = !c.ok;
  const double value = textio::readFixed(c.field, c.decimals, &ok);
  EXPECT_EQ(ok, c.ok);
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(value)) << value;
  } else {
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ReadFixed,
    ::testing::Values(ReadCase{"45", 5, 0.00045, true}, ReadCase{"4150", 5, 0.0415, true},
                      ReadCase{"  1500              ", 6, 0.0015, true},
                      ReadCase{"  1500.             ", 6, 1500.0, true},
                      ReadCase{"                    ", 6, 0.0, true}, ReadCase{"", 6, 0.0, true},
                      ReadCase{" - 1 2.5 ", 0, -12.5, true},
                      // Exponents, the implied decimals applying to the digits before them.
                      ReadCase{"1.5E2", 5, 150.0, true}, ReadCase{"1.5e+2", 5, 150.0, true},
                      ReadCase{"1.5D2", 5, 150.0, true}, ReadCase{"1.5+2", 5, 150.0, true},
                      ReadCase{"15E2", 5, 0.015, true}, ReadCase{"1.5E+ ", 2, 1.5, true},
                      // What is no number: 0 and not ok.
                      ReadCase{"1..5", 2, 0.0, false}, ReadCase{"1.5E", 2, 0.0, false},
                      ReadCase{"abc", 2, 0.0, false}, ReadCase{"\t1.5", 2, 0.0, false},
                      ReadCase{"1.5e10000", 2, 0.0, false},
                      // A comma ends the number.
                      ReadCase{"1,5", 2, 0.01, true},
                      // Infinities and NaN; text after them is not taken (GNU Fortran ignores text
                      // after "INF " or "NAN(...)").
                      ReadCase{" -Infinity ", 2, -kInf, true}, ReadCase{"nan(7)", 2, kNaN, true},
                      ReadCase{"inf 1", 2, 0.0, false}, ReadCase{"NaN(1)x", 2, 0.0, false},
                      // A negative count of decimals counts as none.
                      ReadCase{"15", -3, 15.0, true}),
    zt::PrintedName());

TEST(ReadFixedField, WithoutFlagGivesZeroForNoNumber) {
  EXPECT_EQ(textio::readFixed("12x", 2), 0.0);
  EXPECT_EQ(textio::readFixed("12", 2), 0.12);
}

TEST(ReadFixedField, ReadsOnlyTheGivenCharacters) {
  const char buffer[] = "1234567";
  EXPECT_EQ(textio::readFixed(std::string_view(buffer, 3), 0), 123.0);
  const std::string digits(2000000, '9');
  EXPECT_EQ(textio::readFixed(digits, 0), kInf);
  EXPECT_EQ(textio::readFixed("." + digits, 0), 1.0);
  EXPECT_EQ(textio::readFixed(std::string(1000000, ' ') + "5", 0), 5.0);
}

// ---- Free-format input ----------------------------------------------------------------------

struct FreeCase {
  std::string_view text;
  std::size_t count;
  std::array<double, 4> expected;  // the elements start as -1
};

void PrintTo(const FreeCase& c, std::ostream* os) {
  *os << "[" << c.text << "]";
}

class ReadFree : public ::testing::TestWithParam<FreeCase> {};

TEST_P(ReadFree, ReadsAsListDirectedInput) {
  const FreeCase& c = GetParam();
  std::array<double, 4> values = {-1, -1, -1, -1};
  EXPECT_EQ(textio::readFree(c.text, values), c.count);
  EXPECT_EQ(values, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadFree,
    ::testing::Values(
        FreeCase{"900.0,450.5 449.5 xyz", 3, {900.0, 450.5, 449.5, -1}},
        FreeCase{"  1   2\t3\r\n", 3, {1, 2, 3, -1}}, FreeCase{"1 2 3 4 5 6", 4, {1, 2, 3, 4}},
        FreeCase{"12345678901234567 -0.5e-1 +7.D2 1q1", 4, {12345678901234568.0, -0.05, 700, 10}},
        // Nulls keep their element and count as passed; a slash ends the reading.
        FreeCase{"1,,3", 3, {1, -1, 3, -1}}, FreeCase{" , 2", 2, {-1, 2, -1, -1}},
        FreeCase{"1 , , 3 , 4", 4, {1, -1, 3, 4}}, FreeCase{"1,2,", 2, {1, 2, -1, -1}},
        FreeCase{"1/2", 1, {1, -1, -1, -1}}, FreeCase{"/", 0, {-1, -1, -1, -1}},
        // Repeat counts.
        FreeCase{"2*5 7", 3, {5, 5, 7, -1}}, FreeCase{"2* 7", 3, {-1, -1, 7, -1}},
        FreeCase{"9*1", 4, {1, 1, 1, 1}}, FreeCase{"0*5", 0, {-1, -1, -1, -1}},
        // Stops at what is no number: a semicolon is no separator here, "." and "E5" no numbers.
        FreeCase{"1;2", 0, {-1, -1, -1, -1}}, FreeCase{"1 . 2", 1, {1, -1, -1, -1}},
        FreeCase{"1 E5", 1, {1, -1, -1, -1}}, FreeCase{"1 2x 3", 1, {1, -1, -1, -1}},
        FreeCase{"", 0, {-1, -1, -1, -1}}),
    zt::PrintedName());

TEST(ReadFreeText, InfinityAndNaN) {
  std::array<double, 3> values{};
  EXPECT_EQ(textio::readFree("-inf Infinity NaN()", values), 3u);
  EXPECT_EQ(values[0], -kInf);
  EXPECT_EQ(values[1], kInf);
  EXPECT_TRUE(std::isnan(values[2]));
}

TEST(ReadFreeText, SurvivesAnyBytes) {
  std::array<double, 4> values = {-1, -1, -1, -1};
  const std::string nul("1 \0 2", 5);
  EXPECT_EQ(textio::readFree(nul, values), 1u);
  EXPECT_EQ(textio::readFree("7 \xC3\xA9 2", values), 1u);
  EXPECT_EQ(values[0], 7.0);
  std::string bytes(256, ' ');
  for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    textio::readFree(std::string_view(bytes).substr(i), values);
    textio::readFixed(std::string_view(bytes).substr(i, 9), 2);
  }
  EXPECT_EQ(textio::readFree("1 2", std::span<double>()), 0u);
  EXPECT_EQ(textio::readFree("", std::span<double>()), 0u);
}

// GCC 12 at -O2 and above reports -Wrestrict inside libstdc++ for the text joined with
// operator+ in this test: a false positive of its inlined std::string code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST(ReadFreeText, ReadsOnlyTheGivenCharactersOfLongText) {
  std::array<double, 4> values = {-1, -1, -1, -1};
  const char buffer[] = "1.5 25";
  EXPECT_EQ(textio::readFree(std::string_view(buffer, 5), values), 2u);
  EXPECT_EQ(values[1], 2.0);
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "3.25, ";
  EXPECT_EQ(textio::readFree(many, values), 4u);
  EXPECT_EQ(values[3], 3.25);
  const std::string huge = "1" + std::string(1000000, '0') + " 2";
  EXPECT_EQ(textio::readFree(huge, values), 2u);
  EXPECT_EQ(values[0], kInf);
  EXPECT_EQ(textio::readFree("0." + std::string(1000000, '0') + "1e999999", values), 1u);
  EXPECT_EQ(values[0], 0.01);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// ---- No allocation --------------------------------------------------------------------------

TEST(Fields, NeverAllocate) {
  const std::string long_field = "0." + std::string(5000, '3') + "e-2";
  std::array<double, 8> values{};
  std::array<char, 16> field;
  const std::size_t before = allocationCount();
  textio::Line line;
  textio::text(line, "ARRAY/1531, NUM =");
  textio::fixed(line, -1.0 / 3, 12, 6);
  textio::fixed(line, 1e300, 0, 2);
  textio::fixed(line, kNaN, 9, 4);
  textio::integer(line, -1163, 8);
  textio::formatFixed(field, 0.1, 1074);
  textio::formatInteger(field, 42);
  const std::array<char, 200> command = textio::command(line);
  bool ok = false;
  const double fixed = textio::readFixed(long_field, 5, &ok);
  const std::size_t read = textio::readFree("1,,3 2*4 5e3 inf /", values);
  const std::size_t after = allocationCount();
  EXPECT_EQ(after, before);
  EXPECT_EQ(command[0], 'A');
  EXPECT_TRUE(ok);
  EXPECT_DOUBLE_EQ(fixed, 0.01 / 3);
  EXPECT_EQ(read, 7u);
}

}  // namespace
