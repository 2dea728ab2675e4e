// PAR elements that are no ordinary numbers: NaN, plus and minus infinity, plus and minus 1e300,
// put in turn into every element each handler reads (the function id included), through the
// entries the host calls. Every call returns with defined results: reports, commands and file
// lines are plain text of the right length, and the sanitizer build finds nothing.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "faults/faults.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

enum class Entry { Control, Request, Variable };

struct Handler {
  const char* name;
  Entry entry;
  std::vector<double> par;  // a call that takes the handler's main path
};

// Files: STRING 1 the table, 2 the swept-steer summary, 3 the fishhook log, 4 the angle file,
// 12 the conversion control file; STRING 6 a command. Markers 21 to 42, ARRAYs 77778 to 77781.
const Handler kHandlers[] = {
    {"Control102", Entry::Control, {102, 1, 1.5}},
    {"Control1162", Entry::Control, {1162, 1, 1.5}},
    {"Control1159", Entry::Control, {1159, 1, 1, 100, 0.5, 10, 2, 2}},
    {"Control1155", Entry::Control, {1155, 21, 22, 31, 32, 33, 1}},
    {"Control1153", Entry::Control, {1153, 2, 1, 2, 4}},
    {"Control1167", Entry::Control, {1167, 1}},
    {"Control207", Entry::Control, {207, 1}},
    {"Control1163", Entry::Control, {1163, 1}},
    {"Control206", Entry::Control, {206, 41}},
    {"Control1154", Entry::Control, {1154, 6}},
    {"Control1161", Entry::Control, {1161, 6}},
    {"Control1151", Entry::Control, {1151, 12, 1}},
    {"Control122", Entry::Control, {122, 12, 1}},
    {"Request1155", Entry::Request, {1155, 21, 22, 31, 32, 33, 2}},
    {"Request1154", Entry::Request, {1154, 60, 1, 3, 5, 50, 1, 90, 1.5, 0, 777, 12}},
    {"Request1163", Entry::Request, {1163, 21, 22}},
    {"Request203", Entry::Request, {203, 21, 22}},
    {"Request1164", Entry::Request, {1164, 31, 32, 0.5}},
    {"Request204", Entry::Request, {204, 31, 32, 0.5}},
    {"Variable1101", Entry::Variable, {1101, 31, 32, 0.5, 1}},
};

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Special {
  const char* name;
  double value;
};

const Special kSpecials[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
    {"PlusInfinity", kInf},
    {"MinusInfinity", -kInf},
    {"Plus1e300", 1e300},
    {"Minus1e300", -1e300},
};

void model() {
  faults::prepare();
  hostsim::setString(1, "table.txt");
  hostsim::setString(2, "summary.txt");
  hostsim::setString(3, "fish.txt");
  hostsim::setString(4, "angle.txt");
  hostsim::setString(6, "exit 0");
  zt::writeFile("angle.txt", "  41.5\n");
  hostsim::setTime(3.0);
  hostsim::setArray(77778, {1});
  hostsim::setArray(77779, {1});
  hostsim::setArray(77780, {41});
  hostsim::setArray(77781, {42});
  hostsim::setMarker(41, {{100.0, 0.0, 7.0}, {}});
  hostsim::setMarker(42, {{180.0, 0.0, 8.0}, {}});
  hostsim::setFunction("AZ", {21, 22}, {0.1});
  hostsim::setFunction("TACC", {31, 32, 33}, {0.0, 0.4 * 9806.65, 0.0});
  hostsim::setFunction("TACC", {31, 32}, {100.0, 2000.0, -9807.0});
  hostsim::setFunction("RDISP", {31, 32}, {0.01, -0.02, 0.5});
}

void call(const Handler& h, std::vector<double> par) {
  switch (h.entry) {
    case Entry::Control:
      zt::control(std::move(par));
      break;
    case Entry::Request: {
      const zt::Result result = zt::request(std::move(par));
      static_cast<void>(result);
      break;
    }
    case Entry::Variable:
      static_cast<void>(zt::variable(std::move(par)));
      break;
  }
}

bool plainText(const std::string& text) {
  for (const char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// What the calls left is well formed.
void expectDefined() {
  for (const auto& e : hostsim::errors()) {
    EXPECT_EQ(e.flag, -1);
    EXPECT_FALSE(e.message.empty());
    EXPECT_TRUE(plainText(e.message)) << e.message;
    EXPECT_TRUE(e.endFlag == "STOP" || e.endFlag == "stop") << e.endFlag;
  }
  for (const auto& c : hostsim::commands()) {
    EXPECT_EQ(c.text.size(), 200u);
    EXPECT_TRUE(plainText(c.text)) << c.text;
  }
  for (const auto& entry : fs::directory_iterator(fs::current_path())) {
    const std::string name = entry.path().filename().string();
    if (name == "angle.txt" || name == "control.txt" || name == "report.txt") continue;
    for (const std::string& line : zt::readLines(entry.path())) {
      EXPECT_TRUE(plainText(line)) << name << ": " << line;
    }
  }
}

using Case = std::tuple<Handler, Special>;

class SpecialPar : public ::testing::TestWithParam<Case> {};

TEST_P(SpecialPar, InEveryElementGivesDefinedResults) {
  const auto& [handler, special] = GetParam();
  zt::freshWorkdir();
  model();
  // The elements the handler reads, and one past them (a request reads it as 0).
  for (std::size_t k = 0; k <= handler.par.size(); ++k) {
    std::vector<double> par = handler.par;
    if (k == handler.par.size()) par.push_back(0.0);
    par[k] = special.value;
    call(handler, par);
    SCOPED_TRACE("PAR(" + std::to_string(k + 1) + ")");
    expectDefined();
    hostsim::clearRecords();
  }
}

void PrintTo(const Handler& h, std::ostream* os) {
  *os << h.name;
}
void PrintTo(const Special& s, std::ostream* os) {
  *os << s.name;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Faults, SpecialPar,
                         ::testing::Combine(::testing::ValuesIn(kHandlers),
                                            ::testing::ValuesIn(kSpecials)),
                         caseName);

}  // namespace
