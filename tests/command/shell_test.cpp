// Control 1154 and 1161: a STRING run as a command of the shell. The test program stands between
// the library and the C runtime's system(): it records every command line the library hands over,
// byte for byte, and then runs it for real.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/library.h"

namespace {

std::vector<std::string>& shellLines() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

// Exported from the test program (ENABLE_EXPORTS, default visibility), so that the library's call
// binds here.
extern "C" __attribute__((visibility("default"))) int system(const char* line) {
  shellLines().emplace_back(line);
  using System = int(const char*);
  static System* real = reinterpret_cast<System*>(dlsym(RTLD_NEXT, "system"));
  return real(line);
}

namespace {

struct TextCase {
  const char* name;
  std::string text;  // the STRING statement; the host fills the rest of the 100 with blanks
  std::string line;  // what the shell gets
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CommandText, ShellGetsTheTextWithoutTrailingBlanks) {
  zt::freshWorkdir();
  hostsim::setString(5, GetParam().text);
  zt::control({1154, 5});
  EXPECT_EQ(shellLines(), std::vector<std::string>{GetParam().line});
  EXPECT_TRUE(hostsim::errors().empty());
}

// A command of exactly 100 characters.
const std::string kHundred = "printf ok >full; : " + std::string(100 - 19, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandText,
    ::testing::Values(
        TextCase{"SixteenCharacters", zt::padded("printf ok >out16", 40), "printf ok >out16"},
        TextCase{"BlanksOnly", "     ", " "}, TextCase{"Empty", "", " "},
        TextCase{"TrailingTabStays", "printf ok >tab\t   ", "printf ok >tab\t"},
        TextCase{"LeadingBlanksStay", "   printf ok >lead  ", "   printf ok >lead"},
        // The text goes to the shell as written: quotes, blanks and redirections.
        TextCase{"AsWritten", R"(printf '%s|' "a  b" 'c' >q)", R"(printf '%s|' "a  b" 'c' >q)"},
        TextCase{"FailingCommand", "exit 7", "exit 7"},
        // Only the 100 characters of the buffer run.
        TextCase{"BeyondTheBuffer", kHundred + "; printf no >beyond", kHundred}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Command, RunsTheCommandAndWaitsForIt) {
  const auto dir = zt::freshWorkdir();
  hostsim::setString(5, R"(sleep 0.2; printf '%s|' "a  b" 'c' >q)");
  zt::control({1161, 5});
  EXPECT_EQ(zt::readFile(dir / "q"), "a  b|c|");

  hostsim::setString(6, kHundred + "; printf no >beyond");
  zt::control({1161, 6});
  EXPECT_EQ(zt::readFile(dir / "full"), "ok");
  EXPECT_FALSE(std::filesystem::exists(dir / "beyond"));
}

TEST(Command, StringIdIsTheNearestIntegerOfPar2) {
  const std::pair<double, int> cases[] = {{6.5, 7}, {-2.5, -3}, {6.49, 6}};
  for (const auto& [value, id] : cases) {
    hostsim::setString(id, "exit " + std::to_string(id + 10));
  }
  for (const auto& [value, id] : cases) {
    hostsim::clearRecords();
    shellLines().clear();
    zt::control({1154, value});
    ASSERT_EQ(hostsim::events().size(), 1u);
    EXPECT_EQ(hostsim::events()[0].detail, std::to_string(id)) << value;
    EXPECT_EQ(shellLines(), std::vector<std::string>{"exit " + std::to_string(id + 10)});
  }
}

TEST(Command, UnreadableStringStopsWithoutRunningAnything) {
  hostsim::setStringUnreadable(4);
  zt::control({1154, 4});
  zt::control({1161, 9});  // no such STRING
  EXPECT_TRUE(shellLines().empty());
  ASSERT_EQ(hostsim::errors().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& e = hostsim::errors()[i];
    EXPECT_EQ(e.flag, -1);
    EXPECT_EQ(e.message, "COULD NOT READ (STRING).");
    EXPECT_EQ(e.id, i == 0 ? 4 : 9);
    EXPECT_EQ(e.endFlag, "STOP");
  }
}

TEST(Command, BothIdsAndBothNamesRunTheSameCommand) {
  zt::freshWorkdir();
  hostsim::setString(3, "  true\t  ");
  zt::control({1154, 3});
  zt::control({1161, 3});
  zt::controlNamed("CON1154", {1154, 3});
  zt::controlNamed("CON1161", {1161, 3});
  EXPECT_EQ(shellLines(), std::vector<std::string>(4, "  true\t"));
}

TEST(Command, OutputWaitingOnStandardOutputComesFirst) {
  hostsim::setString(1, "echo after");
  testing::internal::CaptureStdout();
  std::printf("before ");
  zt::control({1154, 1});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "before after\n");
}

// The shell takes a zero-terminated line: a zero byte in the text ends the command.
TEST(Command, ZeroByteEndsTheCommand) {
  const auto dir = zt::freshWorkdir();
  hostsim::setString(2, std::string("printf a >n1\0; printf b >n2", 27));
  zt::control({1154, 2});
  EXPECT_EQ(shellLines(), std::vector<std::string>{"printf a >n1"});
  EXPECT_EQ(zt::readFile(dir / "n1"), "a");
  EXPECT_FALSE(std::filesystem::exists(dir / "n2"));
}

}  // namespace
