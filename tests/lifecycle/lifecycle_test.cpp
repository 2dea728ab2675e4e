// The start-up announcement through the host's message service, and the build identification.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/library.h"

namespace {

using Entry = void();
using Text = const char*();

// Looks up the library's entry points by name and checks two outputs: the lines sent to the host's
// message service at start-up, and the build texts printed to standard output. The announcement
// tests prepare the environment, then initialize, then compare the messages. Only the first
// initialize in a process sends something, so each of these tests has to begin with a library that
// has not announced itself yet. The version tests capture the output, cut it into nine texts, and
// compare them with the build's definitions and with the bytes of the library file.
void initialize() {
  zt::entryAs<Entry>("zelto_solver_initialize")();
}
void terminate() {
  zt::entryAs<Entry>("zelto_solver_terminate")();
}

// A variable used by a case has to be listed here as well, or a value from outside would add lines
// to cases that leave it unset.
constexpr const char* kVariables[] = {"KLV_ZEDRA_NAME", "PQX_ZEDRA_SP_NATT", "PQX_ZEDRA_SP_DPIC",
                                      "PQX_ZEDRA_SP_DISC", "PQX_ZEDRA_SP_ITFC"};

using Environment = std::vector<std::pair<const char*, std::string>>;

// Only the variables of the case, whatever the environment the test was started in holds.
void useEnvironment(const Environment& env) {
  // Clearing comes first; the other way round it would erase the values the case has just set.
  for (const char* name : kVariables) zt::unsetEnv(name);
  for (const auto& [name, value] : env) zt::setEnv(name, value.c_str());
}

// The text around the value takes 67 characters with any of the four 17-character variable names,
// so a value cut to 12 gives a line of 79.
std::string caution(const std::string& variable, const std::string& value) {
  return "  ***** CAUTION: Custom " + variable + " setting detected (" + value + ") *****";
}

// A long value whose every position is recognisable: "0123456789" over and over.
std::string digits(std::size_t n) {
  std::string s;
  // The last digit shows where a cut fell: digits(12) ends in 1 and digits(13) in 2, so an error
  // of one character is visible.
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

// 16 characters with the closing blank, which is sent even when no name follows.
const std::string kBanner = "Zedra Car-ZeLto ";
// Sent before and after the banner, and once more after the caution lines if there are any.
const std::string kSep = "   ";

struct AnnouncementCase {
  // Also becomes the test's name through the lambda that ends the instantiation, so it must be
  // unique and made of characters GoogleTest accepts in a name.
  const char* name;
  Environment env;
  std::vector<std::string> messages;
};

void PrintTo(const AnnouncementCase& c, std::ostream* os) {
  *os << c.name;
}

class Announcement : public ::testing::TestWithParam<AnnouncementCase> {};

TEST_P(Announcement, SendsBannerAndCautionLines) {
  useEnvironment(GetParam().env);
  initialize();
  EXPECT_EQ(hostsim::messages(), GetParam().messages);
}

// Without a caution there are three messages; with n cautions there are 4 + n, so OnlyDisc expects
// five and AllFour eight. KLV_ZEDRA_NAME changes the banner and never adds a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Announcement,
    ::testing::Values(
        AnnouncementCase{"NoVariable", {}, {kSep, kBanner, kSep}},
        AnnouncementCase{"Name",
                         {{"KLV_ZEDRA_NAME", "2020.1 Build 7"}},
                         {kSep, kBanner + "2020.1 Build 7", kSep}},
        AnnouncementCase{"EmptyName", {{"KLV_ZEDRA_NAME", ""}}, {kSep, kBanner, kSep}},
        AnnouncementCase{"OnlyDisc",
                         {{"PQX_ZEDRA_SP_DISC", "1"}},
                         {kSep, kBanner, kSep, caution("PQX_ZEDRA_SP_DISC", "1"), kSep}},
        // Set in reverse order, shown in the fixed order; an empty value exists.
        AnnouncementCase{"AllFour",
                         {{"PQX_ZEDRA_SP_ITFC", "4"},
                          {"PQX_ZEDRA_SP_DISC", "3"},
                          {"PQX_ZEDRA_SP_DPIC", ""},
                          {"PQX_ZEDRA_SP_NATT", "1.5"},
                          {"KLV_ZEDRA_NAME", "x"}},
                         {kSep, kBanner + "x", kSep, caution("PQX_ZEDRA_SP_NATT", "1.5"),
                          caution("PQX_ZEDRA_SP_DPIC", ""), caution("PQX_ZEDRA_SP_DISC", "3"),
                          caution("PQX_ZEDRA_SP_ITFC", "4"), kSep}},
        // The banner holds 43 characters of the name and the caution line 12 of a value (their
        // buffers are 60 and 80 characters with the zero byte); longer values are cut there.
        AnnouncementCase{
            "NameThatFits", {{"KLV_ZEDRA_NAME", digits(43)}}, {kSep, kBanner + digits(43), kSep}},
        AnnouncementCase{
            "LongName", {{"KLV_ZEDRA_NAME", digits(400)}}, {kSep, kBanner + digits(43), kSep}},
        AnnouncementCase{"ValuesThatFitAndLongValues",
                         {{"PQX_ZEDRA_SP_NATT", digits(12)},
                          {"PQX_ZEDRA_SP_DPIC", digits(13)},
                          {"PQX_ZEDRA_SP_ITFC", digits(500)}},
                         {kSep, kBanner, kSep, caution("PQX_ZEDRA_SP_NATT", digits(12)),
                          caution("PQX_ZEDRA_SP_DPIC", digits(12)),
                          caution("PQX_ZEDRA_SP_ITFC", digits(12)), kSep}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Announcement, LongValuesKeepTheirLinesWithinTheBuffers) {
  useEnvironment(
      {{"KLV_ZEDRA_NAME", std::string(300, 'N')}, {"PQX_ZEDRA_SP_DISC", std::string(300, 'D')}});
  initialize();
  const auto& m = hostsim::messages();
  ASSERT_EQ(m.size(), 5u);
  // 16 characters of banner and 43 of the name.
  EXPECT_EQ(m[1].size(), 59u);
  EXPECT_EQ(m[1].rfind(kBanner + "NNN", 0), 0u);
  EXPECT_EQ(m[3].size(), 79u);
  EXPECT_EQ(m[3].rfind("  ***** CAUTION: Custom PQX_ZEDRA_SP_DISC setting detected (DDD", 0), 0u);
  // The value is cut, not the finished line, so the closing bracket and stars survive a value of
  // 300 characters.
  EXPECT_EQ(m[3].substr(m[3].size() - 7), ") *****");
}

TEST(Announcement, OnlyTheFirstCallOfTheProcessSpeaks) {
  useEnvironment({{"PQX_ZEDRA_SP_NATT", "2"}});
  terminate();  // does nothing, not even mark the library as announced
  EXPECT_TRUE(hostsim::events().empty());
  initialize();
  EXPECT_EQ(hostsim::messages().size(), 5u);

  // Empties the host's records but not the library's memory of having spoken, so events seen after
  // this would come from a repeated announcement.
  hostsim::clearRecords();
  initialize();
  terminate();
  // Neither a terminate nor a changed variable makes the library speak again.
  zt::setEnv("KLV_ZEDRA_NAME", "later");
  initialize();
  EXPECT_TRUE(hostsim::events().empty());
}

// ---- Build identification -------------------------------------------------------------------

std::string printVersion(const char** result) {
  // The capture surrounds this one call, so the returned string holds nothing but what the library
  // printed.
  testing::internal::CaptureStdout();
  *result = zt::entryAs<Text>("zelto_solver_version")();
  return testing::internal::GetCapturedStdout();
}

// The nine printed texts, checking the layout around them: a line break, then a line break before
// each text, and a line break after the last.
std::vector<std::string> printedTexts() {
  const char* result = nullptr;
  const std::string out = printVersion(&result);
  std::vector<std::string> texts;
  std::string expected = "\n";
  // The length test keeps size() - 3 below from wrapping around and ensures there is something
  // left to cut.
  if (out.size() > 3 && out.back() == '\n') {
    // Drops the two leading line breaks and the final one, three characters in all; what remains
    // is the texts with one break between each pair.
    const std::string body = out.substr(2, out.size() - 3);
    std::size_t start = 0;
    for (std::size_t end; (end = body.find('\n', start)) != std::string::npos; start = end + 1) {
      texts.push_back(body.substr(start, end - start));
    }
    // No line break follows the last text inside body, so the loop ends before adding it.
    texts.push_back(body.substr(start));
  }
  // Rebuilds the whole output from the pieces, which also checks the characters that were dropped
  // above without being looked at.
  for (const std::string& text : texts) expected += "\n" + text;
  EXPECT_EQ(out, expected + "\n");
  EXPECT_EQ(texts.size(), 9u) << out;
  // The checks above do not end the test when they fail, so the size is forced to nine and callers
  // can index 0 to 8 in either case.
  texts.resize(9);
  return texts;
}

TEST(Version, PrintsNineLabelledTextsOfTheBuild) {
  const std::vector<std::string> texts = printedTexts();
  // Each label is filled to 12 characters. With "KLV " in front, the colon stands at index 16 and
  // the value starts at 18, the position used for the cut below.
  const char* labels[] = {"C++     opts", "C       opts", "Link    opts", "Utility  lib",
                          "Compile   os", "Compile date", "Compile  ver", "Release  ver"};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(texts[i].substr(0, 18), std::string("KLV ") + labels[i] + ": ") << texts[i];
    EXPECT_EQ(texts[i].find(':'), 16u) << texts[i];  // column 17
  }
  std::vector<std::string> values;
  for (std::size_t i = 0; i < 8; ++i) values.push_back(texts[i].substr(18));

  // The options of each tool chain, in parentheses after the tool chain's name.
  const std::regex options(R"([A-Za-z]+ [0-9][0-9.]* \(.*\))");
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(std::regex_match(values[i], options)) << values[i];
  EXPECT_NE(values[0].find("-Wall"), std::string::npos);
  EXPECT_NE(values[0].find("-std=c++20"), std::string::npos);
  EXPECT_NE(values[1].find("-Wall"), std::string::npos);
  // -Werror is named exactly when the build makes warnings errors.
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(values[i].find("-Werror") != std::string::npos, bool(EXPECTED_WARNINGS_AS_ERRORS))
        << values[i];
  EXPECT_NE(values[2].find("-static-libgcc"), std::string::npos);

  EXPECT_EQ(values[3], "zelto_solver");
#if defined(__linux__)
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(values[4].rfind("Linux ", 0), 0u) << values[4];
#endif
  EXPECT_GT(values[4].size(), 1u);

  std::smatch date;
  // Must end the test on failure, because the groups in date are used next. They point into
  // values[5], so values must not change before then.
  ASSERT_TRUE(
      std::regex_match(values[5], date, std::regex(R"((\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):\d\d)")))
      << values[5];
  // The version is the compile date without separators, a point, then hours and minutes; the
  // seconds are left out.
  EXPECT_EQ(values[6], date.str(1) + date.str(2) + date.str(3) + "." + date.str(4) + date.str(5));

  EXPECT_EQ(values[7], EXPECTED_RELEASE);
  // The ninth text has no label, so it is checked by its content.
  EXPECT_NE(texts[8].find("Copyright (c) " EXPECTED_YEAR " "), std::string::npos) << texts[8];
  EXPECT_NE(texts[8].find("All rights reserved."), std::string::npos) << texts[8];
}

TEST(Version, EveryCallPrintsTheSameAndGivesTheSameText) {
  const char* first = nullptr;
  const char* second = nullptr;
  const std::string out1 = printVersion(&first);
  const std::string out2 = printVersion(&second);
  EXPECT_EQ(out1, out2);
  // Compares addresses, not characters: each call hands out the same stored text.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, EXPECTED_RELEASE);

  testing::internal::CaptureStdout();
  const char* build = zt::entryAs<Text>("zelto_solver_build_version")();
  const char* year = zt::entryAs<Text>("zelto_solver_copyright_year")();
  // Unlike zelto_solver_version, these two return their text without printing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_STREQ(build, first);
  // The stored year ends in a blank, which the adjacent literal adds to the expected text.
  EXPECT_STREQ(year, EXPECTED_YEAR " ");
}

// Identification tools find the texts in the library file by their prefix.
TEST(Version, TextsAreStoredWithTheirPrefix) {
  const std::string library = zt::readFile(ZELTO_SOLVER_PATH);
  for (const std::string& text : printedTexts()) {
    // The zero byte in the search makes the stored text end exactly where the printed one does, so
    // a longer text with the same beginning does not count. It is added as a one-character string
    // because a plain literal would stop at the zero.
    EXPECT_NE(library.find("@(#)" + text + std::string(1, '\0')), std::string::npos) << text;
  }
}

}  // namespace
