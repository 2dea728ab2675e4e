// Long runs and malformed input files: a swept-steer run of 10,000 samples per side; conversion
// control files and characteristics reports with 1 MB lines, NUL bytes, no final line break, CR
// LF or only CR line breaks; angle input files of the same kinds.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "faults/faults.h"
#include "support/library.h"

namespace {

using zt::padded;

// ---- A swept-steer run of 10,000 samples per side ----------------------------------------------

constexpr int kSamples = 10000;

// Side 1 (right) steers 40 degrees at 0.3 g, side 2 (left) -43 degrees, in proportion to the
// lateral acceleration, which the host gives as the simulation time in g.
void sweepModel(const int& side) {
  hostsim::setFunctionSource([&side](std::string_view name, std::span<const int>,
                                     double t) -> std::optional<std::vector<double>> {
    const double degreesAt03 = side == 1 ? 40.0 : -43.0;
    if (name == "AZ") return std::vector<double>{-(degreesAt03 / 0.3 * t) / 57.29600143432617};
    if (name == "TACC") return std::vector<double>{0.0, t * 9806.65, 0.0};
    return std::nullopt;
  });
}

TEST(LongRun, SweptSteerOf10000SamplesPerSideFitsFromTheStoredSamples) {
  zt::freshWorkdir();
  hostsim::setString(2, "sweptsteer.txt");
  int side = 1;
  sweepModel(side);
  for (side = 1; side <= 2; ++side) {
    // 10,000 samples inside the band from 0.1 g to 0.375 g, then the crossing.
    for (int i = 0; i < kSamples; ++i) {
      hostsim::setTime(0.11 + 0.26 * i / kSamples);
      zt::request({1155, 11, 12, 13, 14, 15, static_cast<double>(side)});
    }
    hostsim::setTime(0.4);
    zt::request({1155, 11, 12, 13, 14, 15, static_cast<double>(side)});
    zt::control({1155, 11, 12, 13, 14, 15, static_cast<double>(side)});
  }
  zt::control({1155, 11, 12, 13, 14, 15, 0});
  zt::control({1153, 2, 1, 1});

  EXPECT_TRUE(hostsim::errors().empty());
  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, padded("ARRAY/777,NUM=  41.5000", 200));
  const std::vector<std::string> summary = zt::readLines("sweptsteer.txt");
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[0], "both sweptsteer ran");
}

// ---- Malformed conversion inputs ---------------------------------------------------------------

using Edit = std::function<std::string(std::string)>;

std::string same(std::string text) {
  return text;
}

std::string withLongLine(std::string text) {
  const std::size_t second = text.find('\n') + 1;
  return text.insert(second, "*" + std::string(1 << 20, 'x') + "\n");
}

std::string withNulLines(std::string text) {
  const std::size_t second = text.find('\n') + 1;
  return text.insert(second, std::string("*\0\0 NUL\0\n\0\n", 11));
}

std::string withoutFinalLineBreak(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string withCrLf(std::string text) {
  return replaced(std::move(text), "\n", "\r\n");
}

std::string withCrOnly(std::string text) {
  return replaced(std::move(text), "\n", "\r");
}

// The control file ends at its "endfile" line.
std::string endingAtEndfile(std::string text) {
  return text.substr(0, text.find("endfile") + 8);
}

enum class Outcome {
  Golden,        // the fixture's form and total weight, as from the unchanged files
  NoConversion,  // the control file has no "endfile" line: nothing written, sent or reported
  NoValues,      // the report gives no values: a form of zeros and a report of the zero weight
};

struct InputCase {
  const char* name;
  Edit control;
  Edit report;
  Outcome outcome;
};

void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.name;
}

class MalformedInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(MalformedInput, GivesADefinedConversion) {
  const InputCase& c = GetParam();
  zt::freshWorkdir();
  faults::prepare();
  // The edits start from the fixtures with LF line breaks.
  const auto lf = [](const std::string& name) {
    return replaced(faults::vehicleData(name), "\r\n", "\n");
  };
  zt::writeFile("control.txt", c.control(lf("control.txt")));
  zt::writeFile("report.txt", c.report(lf("report_kg.txt")));

  zt::control({1151, 12, 1});

  switch (c.outcome) {
    case Outcome::Golden:
      EXPECT_TRUE(hostsim::errors().empty());
      EXPECT_EQ(zt::readFile("form.txt"), faults::vehicleData("form_kg.golden"));
      ASSERT_EQ(hostsim::commands().size(), 1u);
      EXPECT_EQ(hostsim::commands()[0].text, padded("ARRAY/779, NUM =1500.0025", 200));
      break;
    case Outcome::NoConversion:
      EXPECT_TRUE(hostsim::errors().empty());
      EXPECT_FALSE(std::filesystem::exists("form.txt"));
      EXPECT_TRUE(hostsim::commands().empty());
      break;
    case Outcome::NoValues:
      EXPECT_EQ(zt::readLines("form.txt").size(), 272u);
      ASSERT_EQ(hostsim::errors().size(), 1u);
      EXPECT_EQ(hostsim::errors()[0].message, "TOTAL WEIGHT IS ZERO. ARRAY/779 NOT SET.");
      EXPECT_TRUE(hostsim::commands().empty());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedInput,
    ::testing::Values(
        InputCase{"MegabyteLines", withLongLine, withLongLine, Outcome::Golden},
        InputCase{"NulBytes", withNulLines, withNulLines, Outcome::Golden},
        InputCase{"NoFinalLineBreak",
                  [](std::string t) { return withoutFinalLineBreak(endingAtEndfile(t)); },
                  withoutFinalLineBreak, Outcome::Golden},
        InputCase{"LfLineBreaks", same, same, Outcome::Golden},
        InputCase{"CrLfLineBreaks", withCrLf, withCrLf, Outcome::Golden},
        InputCase{"ControlWithOnlyCrLineBreaks", withCrOnly, same, Outcome::NoConversion},
        InputCase{"ReportWithOnlyCrLineBreaks", same, withCrOnly, Outcome::NoValues}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Malformed angle input files -----------------------------------------------------------

struct AngleCase {
  const char* name;
  std::string content;
  const char* field;   // the angle in the command, %9.4f
  const char* report;  // nullptr: none
};

void PrintTo(const AngleCase& c, std::ostream* os) {
  *os << c.name;
}

class MalformedAngleFile : public ::testing::TestWithParam<AngleCase> {};

TEST_P(MalformedAngleFile, GivesADefinedAngle) {
  const AngleCase& c = GetParam();
  zt::freshWorkdir();
  hostsim::setString(4, "angle.txt");
  zt::writeFile("angle.txt", c.content);
  zt::control({1153, 0, 0, 2, 4});
  ASSERT_EQ(hostsim::commands().size(), 2u);
  EXPECT_EQ(hostsim::commands()[1].text, padded(std::string("ARRAY/777,NUM=") + c.field, 200));
  if (c.report == nullptr) {
    EXPECT_TRUE(hostsim::errors().empty());
  } else {
    ASSERT_EQ(hostsim::errors().size(), 1u);
    EXPECT_EQ(hostsim::errors()[0].message, c.report);
  }
}

const char* const kNoAngle = "NO ANGLE IN COLUMNS 1-12 OF ANGLE FILE: angle.txt";

INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedAngleFile,
    ::testing::Values(
        AngleCase{"MegabyteFirstLine", "  41.5" + std::string(1 << 20, ' ') + "x\n", "  41.5000",
                  nullptr},
        AngleCase{"NulInTheField", std::string("  41\0.5\n", 8), "   0.0000", kNoAngle},
        AngleCase{"NulAfterTheField", std::string("  41.5      \0\n", 14), "  41.5000", nullptr},
        AngleCase{"NoFinalLineBreak", "  41.5", "  41.5000", nullptr},
        AngleCase{"OnlyCrLineBreaks", "  41.5\r7\r", "   0.0000", kNoAngle},
        AngleCase{"OnlyCrAfterTheField", "  41.5      \r7\r", "  41.5000", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
