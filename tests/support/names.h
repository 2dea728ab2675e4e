// Names of parameterised cases in the test list that say what each case holds, made from how
// the case prints (its PrintTo, or GoogleTest's printing of a number or a text):
//
//   INSTANTIATE_TEST_SUITE_P(Lines, DeckError, ::testing::Values(...), zt::PrintedName());
//
// lists "Lines/DeckError.NamesTheLineAndWhatWasExpected/simulate_end_1_step_0" rather than a
// number or the bytes of the case.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace zt {

// Letters and digits kept; a minus sign before a number as "Minus", a decimal point as "p", the
// plus of an exponent dropped; every other run of characters one underscore ("-5.6e+3 mm -> x"
// gives "Minus5p6e3_mm_x"), at most 60 characters.
inline std::string caseName(std::string_view text) {
  auto isWord = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < text.size() && out.size() < 60; ++i) {
    const char c = text[i];
    const char before = i > 0 ? text[i - 1] : ' ';
    const char after = i + 1 < text.size() ? text[i + 1] : ' ';
    std::string piece;
    if (isWord(c)) {
      piece = std::string(1, c);
    } else if (c == '-' && (isWord(after) || after == '.')) {
      piece = "Minus";
    } else if (c == '.' && isDigit(before) && isDigit(after)) {
      piece = "p";
    } else if (c == '+' && (before == 'e' || before == 'E') && isDigit(after)) {
      continue;
    } else {
      gap = true;
      continue;
    }
    if (gap && !out.empty() && piece != "p") out += '_';
    gap = false;
    out += piece;
  }
  return out.empty() ? "Empty" : out;
}

// GoogleTest names the cases of one instantiation in order, from index 0; a name met before in
// it (two cases that print alike, or long ones cut to the same start) gets the case's number.
struct PrintedName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    static std::set<std::string> seen;
    if (info.index == 0) seen.clear();
    std::string name = caseName(::testing::PrintToString(info.param));
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for "_" + std::string.
    if (!seen.insert(name).second) name.append("_").append(std::to_string(info.index));
    seen.insert(name);
    return name;
  }
};

}  // namespace zt
