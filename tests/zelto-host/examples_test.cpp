// Every folder of examples/ holds one deck, the files it names as inputs and, in golden/, what
// running it gives: stdout.txt, with the library's path written as <LIB>, the run directory as
// <OUT> and the release as <VERSION>, and every file the run writes besides the inputs. Set
// ZELTO_UPDATE_GOLDEN=1 to rewrite golden/ from a run (then review the difference before committing
// it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> deckIn(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file() && e.path().extension() == ".deck") return e.path();
  }
  return std::nullopt;
}

// The examples the build found (one folder each), so that a new one makes the test list anew.
std::vector<std::string> exampleNames() {
  std::vector<std::string> names;
  const std::string list = ZELTO_EXAMPLE_NAMES;
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::set<std::string> filesUnder(const fs::path& folder) {
  std::set<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), folder).generic_string());
  }
  return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t p = text.find(from); !from.empty() && p != std::string::npos;
       p = text.find(from, p + to.size())) {
    text.replace(p, from.size(), to);
  }
}

// Replaces the text between `head` and `tail` at the first place `head` occurs.
void replaceBetween(std::string& text, const std::string& head, const std::string& tail,
                    const std::string& by) {
  const std::size_t at = text.find(head);
  if (at == std::string::npos) return;
  const std::size_t begin = at + head.size();
  const std::size_t end = text.find(tail, begin);
  if (end != std::string::npos) text.replace(begin, end - begin, by);
}

// The parts of what zelto-host shows that depend on the machine and the build.
std::string normalised(std::string out, const fs::path& runDir) {
  replaceBetween(out, "zelto-host ", "\n", "<VERSION>");
  replaceBetween(out, "library:   ", " (release ", "<LIB>");
  replaceBetween(out, " (release ", ")\n", "<VERSION>");
  replaceAll(out, runDir.string(), "<OUT>");
  return out;
}

// CSV files hold numbers that a platform's maths library may give differently in the last
// digits, and a vehicle's motion after a wheel lift carries such differences on: between glibc
// and MinGW up to 35 units of the last written decimal were seen (0.035 mm/s of lateral
// velocity). Cells match when they are the same text, or the same number to 1e-4 relative plus
// 50 units of the golden's last decimal.
bool sameCsv(const std::string& got, const std::string& want) {
  if (got == want) return true;
  auto cells = [](const std::string& text) {
    std::vector<std::string> out;
    std::string cell;
    for (char c : text) {
      if (c == ',' || c == '\n') {
        out.push_back(cell + (c == '\n' ? "\n" : ""));
        cell.clear();
      } else {
        cell += c;
      }
    }
    out.push_back(cell);
    return out;
  };
  const auto a = cells(got), b = cells(want);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a[i].c_str(), &endA);
    const double y = std::strtod(b[i].c_str(), &endB);
    if (endA == a[i].c_str() || endB == b[i].c_str()) return false;
    const std::string& text = b[i];
    const std::size_t point = text.find('.');
    int decimals = 0;
    if (point != std::string::npos && text.find_first_of("eE") == std::string::npos) {
      decimals =
          static_cast<int>(text.find_first_not_of("0123456789", point + 1) == std::string::npos
                               ? text.size() - point - 1
                               : text.find_first_not_of("0123456789", point + 1) - point - 1);
    }
    const double unit = decimals > 0 ? std::pow(10.0, -decimals) : 0.0;
    if (std::fabs(x - y) > 1e-4 * std::max(std::fabs(x), std::fabs(y)) + 50.0 * unit) return false;
  }
  return true;
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, MatchesItsGoldenOutputs) {
  const fs::path folder = zh::examples() / GetParam();
  const fs::path deck = *deckIn(folder);
  const fs::path work = zt::freshWorkdir();
  const fs::path runDir = work / "out";
  zh::plainEnvironment();
  fs::current_path(folder);
  const zh::Run r = zh::host({"run", deck.filename().string(), "--out", runDir.string()});
  fs::current_path(work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.wallTime);

  std::set<std::string> inputs;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file()) inputs.insert(e.path().filename().string());
  }
  std::set<std::string> produced;
  for (const std::string& f : filesUnder(runDir)) {
    if (!inputs.contains(f)) produced.insert(f);
  }
  const std::string out = normalised(r.out, runDir);
  const fs::path golden = folder / "golden";

  if (const char* update = std::getenv("ZELTO_UPDATE_GOLDEN"); update && *update == '1') {
    fs::remove_all(golden);
    fs::create_directories(golden);
    zt::writeFile(golden / "stdout.txt", out);
    for (const std::string& f : produced) {
      fs::create_directories((golden / f).parent_path());
      fs::copy_file(runDir / f, golden / f);
    }
    GTEST_SKIP() << "golden outputs of " << GetParam() << " rewritten";
  }

  ASSERT_TRUE(fs::exists(golden / "stdout.txt"))
      << "no golden outputs yet: run with ZELTO_UPDATE_GOLDEN=1 and review them";
  EXPECT_EQ(out, zt::readFile(golden / "stdout.txt"));
  std::set<std::string> expected = filesUnder(golden);
  expected.erase("stdout.txt");
  EXPECT_EQ(produced, expected);
  for (const std::string& f : expected) {
    if (produced.contains(f)) {
      const std::string got = zt::readFile(runDir / f), want = zt::readFile(golden / f);
      if (fs::path(f).extension() == ".csv") {
        EXPECT_TRUE(sameCsv(got, want)) << f << " differs from its golden";
      } else {
        EXPECT_EQ(got, want) << f;
      }
    }
  }
}

TEST_P(Example, PassesTheCheck) {
  const fs::path folder = zh::examples() / GetParam();
  zt::freshWorkdir();
  fs::current_path(folder);
  const zh::Run r = zh::host({"check", deckIn(folder)->filename().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "no errors and no warnings";
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Example);
INSTANTIATE_TEST_SUITE_P(Decks, Example, ::testing::ValuesIn(exampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
