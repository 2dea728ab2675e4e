// summary.csv and summary.json are written from one table of columns: each holds every column,
// and both give a row the same values; written a row at a time as a run goes, they are the same
// files byte for byte.
#include "results/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "results/columns.h"
#include "support/library.h"

namespace {

// A row where everything happened (a cut whose reason holds a comma and a quote), and one where
// nothing did.
std::vector<summary::Row> rows() {
  summary::Row full;
  full.simulation = 1;
  full.speed = 64.0;
  full.profile = "fishhook-roll-rate";
  full.direction = "left";
  full.peakLateral = 0.81234;
  full.lift = vehicle::Lift{2, 20.40312};
  full.maxLift = {23.2, 60.04, 1.5, 36.4};
  full.twoWheelLift = vehicle::TwoWheelLift{vehicle::Side::right, 27.5678};
  full.rolledOver = 28.1;
  full.spunOut = 28.2;
  full.amplitude = 208.9477;
  full.interruptedAt = 28.25;
  full.cutShort = "a file could not be written, \"x.csv\", at t = 28.3";
  full.handsOff = true;
  full.settledAngle = -1.25;
  full.settleTime = 3.5;
  full.driftAt100m = 0.125;
  full.driftAtEnd = -0.5;
  summary::Row empty;
  empty.simulation = 2;
  empty.profile = "none";
  empty.direction.assign(1, '-');  // not = "-": GCC 12 at -O3 reports a false -Wrestrict
  return {full, empty};
}

// The cells of a CSV line, quoted cells read as RFC 4180 has them.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      out.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// The value of "name" in one JSON object of summary.json, as its text: a string without its
// quotes (escapes undone), anything else as written.
std::optional<std::string> field(const std::string& object, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const std::size_t at = object.find(key);
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + key.size();
  std::string out;
  if (object[i] == '"') {
    for (++i; object[i] != '"'; ++i) {
      if (object[i] == '\\') ++i;
      out += object[i];
    }
    return out;
  }
  const std::size_t end =
      object[i] == '[' ? object.find(']', i) + 1 : object.find_first_of(",}", i);
  return object.substr(i, end - i);
}

// A JSON value as summary.csv writes it.
std::vector<std::string> asCsv(const std::string& json) {
  if (json == "null") return {""};
  if (json == "true") return {"yes"};
  if (json == "false") return {"no"};
  if (json.front() == '[') return cells(json.substr(1, json.size() - 2));
  return {json};
}

TEST(Summary, CsvAndJsonHoldEveryColumnWithTheSameValues) {
  const std::vector<summary::Row> r = rows();
  const std::string csv = summary::csv(r);
  const std::string json = summary::json(r);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = csv.find('\n', start);
    lines.push_back(csv.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), r.size() + 1);
  const std::vector<std::string> header = cells(lines[0]);
  std::vector<std::string> objects;
  for (std::size_t at = json.find("  {"); at != std::string::npos; at = json.find("  {", at + 1)) {
    objects.push_back(json.substr(at, json.find('\n', at) - at));
  }
  ASSERT_EQ(objects.size(), r.size()) << json;

  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::vector<std::string> row = cells(lines[i + 1]);
    ASSERT_EQ(row.size(), header.size()) << lines[i + 1];
    std::size_t k = 0;  // the CSV column
    for (const summary::Column& c : summary::columns()) {
      const std::string name = summary::fileName(c);
      const std::optional<std::string> value = field(objects[i], name);
      ASSERT_TRUE(value) << name << " is not in summary.json: " << objects[i];
      for (const std::string& cell : asCsv(*value)) {
        ASSERT_LT(k, header.size()) << name;
        EXPECT_TRUE(header[k].starts_with(std::string(c.name))) << header[k] << " for " << name;
        EXPECT_EQ(row[k], cell) << header[k] << " of row " << i + 1;
        ++k;
      }
    }
    EXPECT_EQ(k, header.size()) << "summary.csv has columns the table does not";
  }
  // The columns it lacked, and a text cell with a comma, quoted.
  EXPECT_TRUE(lines[0].find(",fishhook_amplitude_deg,cut_short,") != std::string::npos) << lines[0];
  EXPECT_TRUE(
      lines[1].find(",208.9477,\"a file could not be written, \"\"x.csv\"\", at t = 28.3\",") !=
      std::string::npos)
      << lines[1];
}

// A run writes the summaries a row at a time (summary::Files) and puts summary.json together at
// its end: the files are those written whole, for no rows, a few, and enough to pass the
// simulations' part through more than one read (about 1 KB a row, read 1 MB at a time); a second
// finish (a record that changed after the page) rewrites summary.json; nothing else is left.
TEST(Summary, WrittenRowByRowTheFilesAreThoseWrittenWhole) {
  namespace fs = std::filesystem;
  const fs::path dir = zt::freshWorkdir();
  record::Run run;
  run.state = "interrupted";
  run.reason = "a reason with \"quotes\" and a\nline end";
  run.deck = "d.deck";
  const summary::Extras extras{"{\"tip_up_lift_mm\": 50.8}", "[{\"line\": 3}]", run};
  struct Case {
    std::size_t rows;
    bool tilts;
  };
  for (const Case c : {Case{0, false}, Case{0, true}, Case{2, false}, Case{2500, true}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows" + (c.tilts ? ", tilt tables" : ""));
    std::vector<summary::Row> r;
    for (std::size_t i = 0; i < c.rows; ++i) {
      r.push_back(rows()[i % 2]);
      r.back().simulation = static_cast<int>(i + 1);
    }
    const fs::path whole = dir / "whole", streamed = dir / "streamed";
    fs::remove_all(whole);
    fs::remove_all(streamed);
    fs::create_directories(whole);
    fs::create_directories(streamed);
    ASSERT_FALSE(summary::write(whole, r, extras, c.tilts));
    {
      summary::Files files;
      ASSERT_TRUE(files.open(streamed));
      for (const summary::Row& row : r) ASSERT_TRUE(files.add(row));
      summary::Extras before = extras;
      before.run->state = "completed";
      ASSERT_FALSE(files.finish(before, c.tilts));
      ASSERT_FALSE(files.finish(extras, c.tilts));
      files.discard();
    }
    std::vector<std::string> left, expected;
    for (const auto& e : fs::directory_iterator(streamed)) {
      left.push_back(e.path().filename().string());
    }
    for (const auto& e : fs::directory_iterator(whole)) {
      expected.push_back(e.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    for (const std::string& name : expected) {
      EXPECT_TRUE(zt::readFile(streamed / name) == zt::readFile(whole / name))
          << name << " differs";
    }
  }
}

}  // namespace
