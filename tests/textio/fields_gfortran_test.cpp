// The field kinds against GNU Fortran's runtime: fields_reference.f90 writes and reads the same
// cases with Fw.d, Iw, (BN,Fw.d) and list-directed input, and every answer must match to the
// byte (output) or to the bit (input).
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/library.h"
#include "textio/fields.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string hex(std::uint64_t bits) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIX64, bits);
  return text;
}

std::string hexOf(double value) {
  return hex(std::bit_cast<std::uint64_t>(value));
}

std::string describe(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
  return text;
}

// Collects mismatches and reports the first few of them.
struct Mismatches {
  std::size_t count = 0;
  std::string shown;
  void add(const std::string& what) {
    if (++count <= 25) shown += what + "\n";
  }
};

class Gfortran : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string gfortran = ZELTO_GFORTRAN;
    if (gfortran.empty() || !std::filesystem::exists(gfortran)) {
      GTEST_SKIP() << "no gfortran this test can run (none found when the build was configured, "
                      "or a cross build: \""
                   << gfortran
                   << "\"); the comparison with GNU Fortran's runtime needs it to compile "
                      "fields_reference.f90";
    }
    zt::freshWorkdir();
    const std::string compile =
        "\"" + gfortran + "\" -o fields_reference \"" + ZELTO_FIELDS_REFERENCE + "\"";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  }

  // Runs the reference program on the cases and returns its answers, one per line.
  std::vector<std::string> answers(const char* mode, const std::string& cases) {
    zt::writeFile("cases.txt", cases);
    const std::string run =
        std::string("./fields_reference ") + mode + " < cases.txt > answers.txt";
    EXPECT_EQ(std::system(run.c_str()), 0) << run;
    std::vector<std::string> lines;
    std::istringstream in(zt::readFile("answers.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// ---- Output ---------------------------------------------------------------------------------

struct OutputCase {
  bool integer;
  int width;
  int decimals;
  double value;
  long long number;
};

std::string outputRecord(const OutputCase& c) {
  char text[64];
  std::snprintf(
      text, sizeof text, "%c %4d %4d %s\n", c.integer ? 'I' : 'F', c.width, c.decimals,
      c.integer ? hex(static_cast<std::uint64_t>(c.number)).c_str() : hexOf(c.value).c_str());
  return text;
}

// What the library writes for the case; "" for formatFixed and fixed() disagreeing.
std::string ours(const OutputCase& c) {
  textio::Line line;
  if (c.integer) {
    textio::integer(line, c.number, c.width);
  } else {
    textio::fixed(line, c.value, c.width, c.decimals);
  }
  std::string text(line.view());
  if (c.width > 0) {
    std::string field(static_cast<std::size_t>(c.width), '?');
    if (c.integer) {
      textio::formatInteger(field, c.number);
    } else {
      textio::formatFixed(field, c.value, c.decimals);
    }
    if (field != text)
      return "formatFixed/formatInteger gave [" + field + "], the line [" + text + "]";
  }
  return "[" + text + "]";
}

// Values worth writing in Fw.d: exact ties, near ties, the edges where the field overflows or
// loses its leading zero, and random values over the magnitudes the field can show.
std::vector<double> valuesFor(int w, int d, std::mt19937_64& random) {
  std::vector<double> values;
  const double unit = std::pow(10.0, -d);
  // The largest magnitudes that still fit (positive and negative), rounding up to one more digit.
  const double top = std::pow(10.0, w - d - 1) - unit / 2;
  const double bottom = std::pow(10.0, w - d - 2) - unit / 2;
  for (const double edge : {top, bottom, unit / 2, 1.0 - unit / 2}) {
    for (const double v : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, kInf)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  // Exact binary ties at d decimals: odd multiples of 2^-(d+1).
  std::uniform_int_distribution<long long> odd(0, 5000);
  for (int i = 0; i < 6; ++i) {
    const double tie = std::ldexp(static_cast<double>(2 * odd(random) + 1), -(d + 1));
    values.push_back(i % 2 ? -tie : tie);
  }
  // Near ties: (n + 1/2) * 10^-d as the nearest double, and its neighbours.
  std::uniform_int_distribution<long long> n(0, 99999);
  for (int i = 0; i < 4; ++i) {
    const double near = (static_cast<double>(n(random)) + 0.5) * unit;
    for (const double v : {near, std::nextafter(near, 0.0), std::nextafter(near, kInf)}) {
      values.push_back(i % 2 ? -v : v);
    }
  }
  // Random magnitudes from below the last decimal to past the field's width.
  std::uniform_real_distribution<double> exponent(-d - 2.0, w - d + 1.0);
  std::uniform_int_distribution<int> sign(0, 1);
  for (int i = 0; i < 16; ++i) {
    const double v = std::pow(10.0, exponent(random));
    values.push_back(sign(random) ? -v : v);
  }
  return values;
}

// GCC 12 at -O2 and above reports -Wrestrict inside libstdc++ for the text joined with
// operator+ in this test: a false positive of its inlined std::string code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(Gfortran, OutputFieldsMatchByteForByte) {
  const std::vector<double> corners = {0.0,
                                       -0.0,
                                       0.125,
                                       -0.125,
                                       2.5,
                                       -2.5,
                                       0.0625,
                                       -0.0625,
                                       0.5,
                                       -0.5,
                                       1.5,
                                       0.25,
                                       0.375,
                                       -0.004,
                                       0.004,
                                       0.005,
                                       -0.005,
                                       0.015,
                                       0.045,
                                       9999.99995,
                                       -9999.99995,
                                       99999.995,
                                       1.0,
                                       41.5,
                                       123456.0,
                                       1e300,
                                       -1e300,
                                       1e22,
                                       9007199254740993.0,
                                       std::numeric_limits<double>::max(),
                                       -std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::min(),
                                       std::numeric_limits<double>::denorm_min(),
                                       -std::numeric_limits<double>::denorm_min(),
                                       1.0 / 3,
                                       -2.0 / 3,
                                       0.1,
                                       0.3,
                                       1e-7,
                                       kNaN,
                                       -kNaN,
                                       kInf,
                                       -kInf};
  // The formats the library writes, then narrow ones where the leading zero and the sign compete
  // for room, d = 0, and the shortest form (w = 0).
  const std::vector<std::pair<int, int>> formats = {
      {8, 2}, {12, 5}, {12, 6}, {9, 1}, {9, 4}, {10, 7}, {12, 2}, {12, 1}, {5, 2}, {7, 4},
      {7, 3}, {3, 2},  {4, 2},  {2, 1}, {1, 0}, {2, 0},  {3, 0},  {6, 0},  {0, 2}, {0, 0}};
  std::mt19937_64 random(20201);
  std::vector<OutputCase> cases;
  for (const auto& [w, d] : formats) {
    for (const double v : corners) cases.push_back({false, w, d, v, 0});
    for (const double v : valuesFor(w, d, random)) cases.push_back({false, w, d, v, 0});
  }
  // NaN and the infinities in every narrow width.
  for (int w = 0; w <= 10; ++w) {
    for (const double v : {kNaN, kInf, -kInf}) cases.push_back({false, w, 2, v, 0});
  }
  // Iw: the widths the library writes, the shortest form, and the edges of each.
  const std::vector<long long> numbers = {
      0,          1,       -1,      7,         -7,        999,           -999,
      1000,       9999,    -9999,   10000,     99999999,  -9999999,      -10000000,
      100000000,  INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN, LLONG_MIN + 1, 123456789,
      -123456789, 1153,    -1163};
  for (const int w : {8, 4, 1, 0, 20}) {
    for (const long long n : numbers) cases.push_back({true, w, 0, 0.0, n});
  }
  std::uniform_int_distribution<long long> any(-99999999, 99999999);
  for (int i = 0; i < 40; ++i)
    cases.push_back({true, i % 2 ? 8 : 4, 0, 0.0, any(random) >> (i % 9 * 3)});

  std::string records;
  for (const OutputCase& c : cases) records += outputRecord(c);
  const std::vector<std::string> theirs = answers("write", records);
  ASSERT_EQ(theirs.size(), cases.size());
  Mismatches mismatches;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const OutputCase& c = cases[i];
    const std::string mine = ours(c);
    std::string expected = theirs[i];
    if (c.width == 0 && expected.size() > textio::kLineCapacity + 2) {
      expected = "[" + expected.substr(1, textio::kLineCapacity) + "]";  // the line is full
    }
    if (mine == expected) continue;
    std::ostringstream what;
    if (c.integer) {
      what << "I" << c.width << " of " << c.number;
    } else {
      what << "F" << c.width << "." << c.decimals << " of " << describe(c.value);
    }
    what << ": gfortran " << theirs[i] << ", ours " << mine;
    mismatches.add(what.str());
  }
  EXPECT_EQ(mismatches.count, 0u) << "of " << cases.size() << " cases:\n" << mismatches.shown;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// ---- Fixed input fields ---------------------------------------------------------------------

// The exact decimal expansion of a double.
std::string exactDecimal(double value) {
  std::string text(2000, ' ');
  const auto end =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1074);
  text.resize(static_cast<std::size_t>(end.ptr - text.data()));
  return text;
}

// A decimal number divided by two, exactly (one more digit).
std::string halve(std::string number) {
  number += '0';
  int carry = 0;
  for (char& c : number) {
    if (c == '.') continue;
    const int digit = carry * 10 + (c - '0');
    c = static_cast<char>('0' + digit / 2);
    carry = digit % 2;
  }
  return number;
}

struct FixedCase {
  std::string field;
  int decimals;
};

// Fields GNU Fortran's (BN,Fw.d) input reads the way readFixed does. Where the two part on
// purpose (trailing text after INF or NAN(...)), the cases are in fields_test.cpp instead.
std::vector<FixedCase> fixedCases() {
  std::vector<FixedCase> cases = {
      {"45", 5},
      {"4150", 5},
      {"  1500      ", 6},
      {"  1500.     ", 6},
      {"  1500              ", 6},
      {"1.5E2", 5},
      {"1.5e+2", 5},
      {"1.5D2", 5},
      {"1.5d-2", 5},
      {"1.5Q2", 5},
      {"1.5q-2", 5},
      {"1.5+2", 5},
      {"1.5-2", 5},
      {"15E2", 5},
      {"15E-2", 5},
      {"15+2", 5},
      {"1 5 0 0", 2},
      {"- 1 5", 1},
      {"+15", 1},
      {"    ", 3},
      {".", 2},
      {"-", 2},
      {"+", 2},
      {"-.", 2},
      {"-0", 0},
      {"-0.0", 0},
      {"1.5E", 2},
      {"1.5E+", 2},
      {"1.5E 2", 2},
      {"1.5 E 2", 2},
      {"1.5E +2", 2},
      {"1.5E- 2", 2},
      {"1.5E2.", 2},
      {"1..5", 2},
      {"1.5.", 2},
      {"abc", 2},
      {"E2", 2},
      {".E2", 2},
      {"E", 2},
      {"e5", 2},
      {"+e5", 2},
      {"-q1", 2},
      {"1E2E3", 2},
      {"1+", 2},
      {"1.5d", 2},
      {"0x1p3", 2},
      {"++1", 2},
      {"+-1", 2},
      {"--1", 2},
      {"1-", 2},
      {"-1-1", 2},
      {"1.5E+-2", 2},
      {"1+2+3", 0},
      {"1e2+3", 0},
      {"1.5x", 2},
      {"1.5 x", 2},
      {"x", 2},
      {"*", 2},
      {"1*2", 2},
      {"1.5/", 2},
      {"1.5;", 2},
      {"1.5:", 2},
      // An exponent sign followed by blanks only: exponent 0 (without the blank: unreadable).
      {"1.5E+ ", 2},
      {"1.5+ ", 2},
      {"1.5E-   ", 2},
      {"1+ ", 0},
      {"15 +  ", 2},
      {"E+ ", 0},
      {"1 e - ", 0},
      {"1e+", 0},
      // A comma ends the number.
      {"1,5", 2},
      {"1.5,", 2},
      {"1.5 ,x", 2},
      {",1", 2},
      {"1+ ,", 0},
      {"1+,", 0},
      {"inf,x", 0},
      // Characters that are neither digits nor blanks.
      {"\t1.5", 2},
      {std::string("1\0"
                   "5",
                   3),
       0},
      {"1\xC3\xA9"
       "5",
       0},
      {"\xA0"
       "1",
       0},
      // Infinities and NaNs.
      {"INF", 2},
      {"inf", 2},
      {"Infinity", 2},
      {"+Inf", 2},
      {"-INF", 2},
      {" -  inf", 2},
      {"-inf   ", 2},
      {"NaN", 2},
      {"-NaN", 2},
      {"+nan", 2},
      {"NaN()", 2},
      {"NaN(1)", 2},
      {"nan(abc)", 2},
      {"  NaN  ", 2},
      {"NaN(", 2},
      {"NaN(1", 2},
      {"NaN)", 2},
      {"nan( )", 2},
      {"nan(-)", 2},
      {"nan(a_b)", 2},
      {"nanx", 2},
      {"infx", 2},
      {"Infin", 2},
      {"INFINITYX", 2},
      {"  In f ", 2},
      {"i n f", 0},
      {"N a N", 0},
      {"i", 0},
      {"na", 0},
      // Range: the exponent, implied decimals included, lies within +-9999.
      {"1E400", 2},
      {"-1E400", 2},
      {"1E-400", 2},
      {"1e-310", 2},
      {"1.5e999", 2},
      {"1.5e9999", 2},
      {"1.5e-9999", 2},
      {"1.5e10000", 2},
      {"1.5e-10000", 2},
      {"1.5e0009999", 2},
      {"1.5e00010000", 2},
      {"1e-9990", 9},
      {"1e-9991", 9},
      {"1e10005", 9},
      {"1.e10000", 9},
      {"0e99999", 0},
      {"1.5e1000000000000", 2},
      {"00000000000001e-10000", 0},
      {".0000001e-9999", 0},
      {"1E2147483647", 0},
      {"1", 10000},
      {"1.", 10000},
      // Correct rounding of long digit strings.
      {"12345678901234567890123", 0},
      {"9007199254740993", 0},
      {"9007199254740993.000001", 0},
      {"1e0000000000000000000001", 0},
      {"0.30000000000000004", 0},
      {"179769313486231580793", 0},
      {"1.7976931348623158e308", 0},
      {"1.7976931348623159e308", 0},
      {"2.4703282292062328e-324", 0},
      {"2.4703282292062327e-324", 0},
      {"4.9406564584124654e-324", 0},
      {"1.5 E 2 ", 2}};
  // Exact halfway points: between 1 and the next double, and between 0 and the smallest
  // subnormal (751 digits); as written they round to even, a nonzero digit far behind rounds up.
  const std::string one = "1.00000000000000011102230246251565404236316680908203125";
  const std::string tiny = halve(exactDecimal(std::numeric_limits<double>::denorm_min()));
  for (const std::string& tie : {one, tiny}) {
    cases.push_back({tie, 0});
    cases.push_back({tie + std::string(900, '0') + "1", 0});
    cases.push_back({tie + std::string(900, '0'), 0});
  }
  cases.push_back({std::string(1200, '0') + "1.5", 0});
  cases.push_back({"1." + std::string(1200, '0') + "1", 0});
  cases.push_back({std::string(900, '9'), 0});
  cases.push_back({"1" + std::string(300, '0') + "e8", 0});

  // Random fields from the characters a number is made of, blanks and signs in odd places.
  std::mt19937_64 random(7);
  const std::string alphabet = "0123456789 .+-eEdD";
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(1, 9);
  std::uniform_int_distribution<int> decimals(0, 6);
  for (int i = 0; i < 400; ++i) {
    std::string field(length(random), ' ');
    for (char& c : field) c = alphabet[letter(random)];
    cases.push_back({field, decimals(random)});
  }
  // Random numbers written the ways a report writes them.
  std::uniform_real_distribution<double> exponent(-8.0, 8.0);
  for (int i = 0; i < 100; ++i) {
    char text[64];
    const double v = std::pow(10.0, exponent(random)) * (i % 3 ? 1 : -1);
    const char* const forms[] = {"%.6f", "%.9e", "%12.4f", "%.17g", "%.0f"};
    std::snprintf(text, sizeof text, forms[i % 5], v);
    cases.push_back({text, i % 7});
  }
  return cases;
}

// GCC 12 at -O2 and above reports -Wrestrict inside libstdc++ for the text joined with
// operator+ in this test: a false positive of its inlined std::string code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(Gfortran, FixedInputFieldsMatchBitForBit) {
  const std::vector<FixedCase> cases = fixedCases();
  std::string records;
  for (const FixedCase& c : cases) {
    records += std::to_string(c.field.size()) + " " + std::to_string(c.decimals) + "\n";
    records += c.field + "\n";
  }
  const std::vector<std::string> theirs = answers("fixed", records);
  ASSERT_EQ(theirs.size(), cases.size());
  Mismatches mismatches;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    bool ok = false;
    const double value = textio::readFixed(cases[i].field, cases[i].decimals, &ok);
    const std::string mine = ok ? "0 " + hexOf(value) : "error";
    const bool readable = theirs[i].starts_with("0 ");
    if (readable ? mine == theirs[i] : !ok && value == 0.0) continue;
    mismatches.add("[" + cases[i].field.substr(0, 60) + "] d=" + std::to_string(cases[i].decimals) +
                   ": gfortran " + (readable ? theirs[i] : "error " + theirs[i].substr(0, 4)) +
                   ", ours " + mine);
  }
  EXPECT_EQ(mismatches.count, 0u) << "of " << cases.size() << " cases:\n" << mismatches.shown;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// ---- Free-format input ----------------------------------------------------------------------

// GCC 12 at -O2 and above reports -Wrestrict inside libstdc++ for the text joined with
// operator+ in this test: a false positive of its inlined std::string code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(Gfortran, FreeInputLeavesTheSameValues) {
  // Six elements read list-directed from each line; what gfortran leaves in them (it stops at a
  // bad item with an error, at the end of the line with end of file) is what readFree leaves.
  std::vector<std::string> lines = {"900.0,450.5 449.5 xyz",
                                    "1 2 3 4 5 6 7",
                                    "1,,3",
                                    ",2",
                                    "1, ,3",
                                    "1 , , 3",
                                    "1,2,",
                                    "2*5 7",
                                    "2* 7",
                                    "3*",
                                    "0*5",
                                    "*5",
                                    "1/ 2",
                                    "1 2/",
                                    "1/2",
                                    "1,2 ,, 3",
                                    "  ,  , 5",
                                    "1.5e2 1.5d2 1.5q2 1.5+2 15 1.5-2",
                                    "inf -Infinity nan NaN(x) 1",
                                    "-inf +nan nan() 2",
                                    "infinityx 2",
                                    "1.5x 2",
                                    "1 2 x 4",
                                    "- 2",
                                    "+ 2",
                                    "1e 2",
                                    "1.5E+ 2",
                                    "1\t2\t3",
                                    "\"a\" 2",
                                    "e5 1",
                                    "+.5 5. -.5 1+5 1d5 1q5",
                                    "1.5( 2",
                                    "1e400 1e-400 1e10000 -1e99999",
                                    "2*1.5,3",
                                    "2*,3",
                                    "1,2 3*4",
                                    "10*1",
                                    "1\t,\t2",
                                    "1.0d0 2.0D-1 3.E1",
                                    "5*",
                                    "0.5*3",
                                    "2.*3",
                                    "-2*3",
                                    "1*-2",
                                    "1*",
                                    "1 * 2",
                                    "T 1",
                                    "1.5.2",
                                    "00000000000000000001.25e1",
                                    "123456789012345678901234567890 9007199254740993",
                                    "1.7976931348623159e308 4.9e-324",
                                    "   ",
                                    "",
                                    "1 2 3 4 5 6 / 7",
                                    "1, 2, 3, 4, 5, 6, 7"};
  std::string records;
  for (const std::string& line : lines) records += line + "\n";
  const std::vector<std::string> theirs = answers("free", records);
  ASSERT_EQ(theirs.size(), lines.size());
  Mismatches mismatches;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::array<double, 6> values;
    values.fill(-777.0);
    textio::readFree(lines[i], values);
    std::string mine;
    for (const double v : values) mine += " " + hexOf(v);
    const std::string gfortran = theirs[i].substr(theirs[i].find(' '));
    if (mine != gfortran)
      mismatches.add("[" + lines[i] + "]: gfortran" + gfortran + ", ours" + mine);
  }
  EXPECT_EQ(mismatches.count, 0u) << "of " << lines.size() << " lines:\n" << mismatches.shown;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
