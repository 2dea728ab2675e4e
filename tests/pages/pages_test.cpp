// The report pages' parts: what they read from a folder, what they say, and that no text from a
// file can make markup. The pages as a browser shows them are checked by check_page.py.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <string>

#include "page_data.h"
#include "page_html.h"
#include "page_report.h"
#include "page_sections.h"
#include "page_study.h"
#include "summary_reader.h"

namespace fs = std::filesystem;

namespace {

// The folders the tests made, removed when they end.
class Scratch : public ::testing::Environment {
 public:
  // The name is chosen once, on the first call, and kept for the whole process; the random number
  // keeps two test runs on one machine apart. The folder itself is made later, by scratch().
  static fs::path root() {
    static const fs::path r = [] {
      const fs::path p = fs::temp_directory_path() /
                         ("zelto-pages-test-" + std::to_string(std::random_device{}()));
      fs::remove_all(p);
      return p;
    }();
    return r;
  }
  // Takes the error code so that a file that cannot be removed does not throw out of the teardown.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root(), ec);
  }
};
// GoogleTest takes ownership of the environment, so it must not be deleted here. Keeping the
// result in a variable makes the registration run during static initialization, before the tests
// start.
const auto* const kScratch = ::testing::AddGlobalTestEnvironment(new Scratch);

// A fresh folder of its own per test.
fs::path scratch(const std::string& name) {
  // One counter serves all names, so a test that asks for the same name in a loop still gets a
  // new, empty folder for each case.
  static std::atomic<int> n{0};
  const fs::path dir = Scratch::root() / (name + "-" + std::to_string(n++));
  fs::create_directories(dir);
  return dir;
}

// Makes the parent folders first, so tests can write straight into nested paths. Binary mode keeps
// line ends as given, and the temporary stream is closed before the function returns, so the text
// can be read back at once.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so a test looking for text in it fails at
// its own check.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Moves on by one character after a hit, so overlapping occurrences count too.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One simulation of summary.json, as zelto-host writes it, with the fields a case changes.
std::string simulation(int n, double speed, const std::string& steer, const std::string& direction,
                       const std::string& state = "completed", const std::string& extra = "") {
  // Builds the object without line breaks, the one-a-line layout the summary reader expects. The
  // state "interrupted" also sets the time 2.5, which the page shows as "t = 2.50 s". The extra
  // text goes in before the closing brace and must start with a comma.
  std::ostringstream s;
  s << "{\"simulation\": " << n << ", \"speed_km_h\": " << speed << ", \"steer\": \"" << steer
    << "\", \"direction\": \"" << direction << "\", \"peak_lateral_acceleration_g\": 0.8, "
    << "\"peak_roll_deg\": 9.0, \"peak_yaw_rate_deg_s\": 25.0, \"wheel_lift\": false, "
    << "\"state\": \"" << state
    << "\", \"interrupted_at_s\": " << (state == "interrupted" ? "2.5" : "null")
    << ", \"max_lift_mm\": [0.00,0.00,0.00,0.00], "
    << "\"rolled_over\": false, \"spun_out\": false, \"cut_short\": null" << extra << "}";
  return s.str();
}

// The answer for one speed and one first steering direction. Its text goes into speedRuns(), where
// "null" can take its place for a direction that was not run.
std::string verdictCell(bool tipUp, bool cut = false, bool rolled = false) {
  return std::string("{\"tip_up\": ") + (tipUp ? "true" : "false") +
         ", \"rolled_over\": " + (rolled ? "true" : "false") +
         ", \"spun_out\": false, \"cut_short\": " + (cut ? "true" : "false") + ", \"runs\": 1}";
}

std::string summaryJson(const std::vector<std::string>& sims, const std::string& verdict,
                        const std::string& more = "") {
  // Puts one simulation on each line, with the comma at the end of the line before. The text in
  // more follows the last member and must bring its own leading comma.
  std::string out = "{\n\"simulations\": [\n";
  for (std::size_t i = 0; i < sims.size(); ++i) out += (i ? ",\n  " : "  ") + sims[i];
  return out + "\n],\n\"protocol_verdict\": " + verdict + ",\n\"tilt_tables\": []" + more + "\n}\n";
}

// The lowest speed comes as JSON text, and "null" makes the direction null as well. Otherwise the
// direction is "left and right" whatever the runs hold, which is why the expected headlines name
// both directions even where one has no run.
std::string verdict(const std::string& runs, const std::string& lowest,
                    const std::string& extra = "") {
  return "{\"tip_up_lift_mm\": 50.8, \"runs\": [" + runs +
         "], \"lowest_tip_up_speed_km_h\": " + lowest + ", \"lowest_tip_up_direction\": " +
         (lowest == "null" ? std::string("null") : std::string("\"left and right\"")) + extra + "}";
}

std::string speedRuns(double speed, const std::string& left, const std::string& right) {
  std::ostringstream s;
  s << "{\"speed_km_h\": " << speed << ", \"left_first\": " << left
    << ", \"right_first\": " << right << "}";
  return s.str();
}

}  // namespace

// Markup characters and both kinds of quote become entities, so a text can stand in an attribute
// as well as between tags. Control characters, which have no place in HTML, are dropped and not
// shown.
TEST(PageText, NoTextFromAFileMakesMarkup) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a\" onload=\"x", "a&quot; onload=&quot;x"},
      {"it's & done", "it&#39;s &amp; done"},
      {"bell\a and nul\x01 gone", "bell and nul gone"},
      {"plain 0.55 m", "plain 0.55 m"},
  };
  for (const auto& c : cases) EXPECT_EQ(pages::escape(c.text), c.shown) << c.text;
}

// The leading "./" keeps a name such as "javascript:" from being read as a scheme, and characters
// with a meaning in a URL are percent-encoded. Slashes, dots, "=" and "," stay, so "../study"
// still leads up a folder.
TEST(PageText, FolderNamesBecomeLinksThatStayRelative) {
  const struct {
    const char* path;
    const char* link;
  } cases[] = {
      {"cg_height=0.8/report.html", "./cg_height=0.8/report.html"},
      {"cg_height=0.6,front_roll_stiffness=40000/report.html",
       "./cg_height=0.6,front_roll_stiffness=40000/report.html"},
      // A name that would read as a scheme, or end the attribute, or start a query.
      {"javascript:alert(1)/report.html", "./javascript%3Aalert%281%29/report.html"},
      {"a b#c?d/report.html", "./a%20b%23c%3Fd/report.html"},
      {"\"><x>/report.html", "./%22%3E%3Cx%3E/report.html"},
      {"../study/x/report.html", "./../study/x/report.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(pages::href(c.path), c.link) << c.path;
}

// Rounding -0.00001 to three places would naturally give "-0.000"; the page drops that sign. A NaN
// shows as an en dash, and shortNumber adds neither trailing zeros nor an exponent.
TEST(PageText, NumbersReadTheSameEverywhere) {
  EXPECT_EQ(pages::fixed(-0.00001, 3), "0.000");
  EXPECT_EQ(pages::fixed(72.0, 1), "72.0");
  EXPECT_EQ(pages::fixed(std::nan(""), 2), "\u2013");
  EXPECT_EQ(pages::shortNumber(0.55), "0.55");
  EXPECT_EQ(pages::shortNumber(60000), "60000");
}

TEST(RunPage, EscapesEveryTextTakenFromTheFolder) {
  // The folder's own name is one of the texts under test, beside those in summary.json,
  // summary.csv and the log.
  const fs::path dir = scratch("escape") / "a&b'c";
  write(dir / "summary.json",
        summaryJson(
            {simulation(1, 56, "fishhook</table>", "left")}, "null",
            ",\n\"deck\": \"<script>alert(1)</script>.deck\",\n\"car\": [{\"key\": "
            "\"cg_height\", \"value\": \"<b>0.8</b>\", \"unit\": \"m\", \"default\": false}]"));
  write(dir / "summary.csv", "simulation,speed_km_h,steer\n1,56.000,<i>x</i>\n");
  write(dir / "stdout.txt", "run completed at t = <1>\n");
  const std::string page = pages::runPage(dir);
  // Each fragment comes from a different place: the deck, a car value, a table cell, the steer
  // name, the folder and the log.
  for (const char* raw : {"<script>alert", "<b>0.8", "<i>x", "fishhook</table>", "a&b'c", "<1>"}) {
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  }
  // The escaped forms must be there too; otherwise a page that simply dropped the texts would
  // pass.
  for (const char* shown : {"&lt;script&gt;alert(1)&lt;/script&gt;.deck", "&lt;b&gt;0.8&lt;/b&gt;",
                            "&lt;i&gt;x&lt;/i&gt;", "a&amp;b&#39;c", "t = &lt;1&gt;"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  }
}

TEST(RunPage, FetchesNothingAndSaysWhatIsNotRecorded) {
  const fs::path dir = scratch("offline");
  write(dir / "summary.json", summaryJson({simulation(1, 80, "ramp", "left")}, "null"));
  const std::string page = pages::runPage(dir);
  // This content policy makes the browser refuse whatever the page does not itself allow. The
  // counts below check that nothing in the page asks for an outside file in the first place.
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(count(page, " src="), 0u);
  EXPECT_EQ(count(page, "<link"), 0u);
  EXPECT_EQ(count(page, "@import"), 0u);
  EXPECT_EQ(count(page, "url(http"), 0u);
  EXPECT_NE(page.find("@media print"), std::string::npos);
  // Today's summary.json has no car, deck, --set, library, version or wall time.
  EXPECT_GE(count(page, "not recorded"), 6u);
}

// A cell that cannot be read is a gap in a line, and 0 in the rear view's data, which the script
// reads as JSON: never a dash that would stop it.
TEST(RunPage, AnUnreadableCellLeavesTheRearViewsDataNumbers) {
  const fs::path dir = scratch("cells");
  write(dir / "summary.json", summaryJson({simulation(1, 64, "fishhook-roll-rate", "left")}, "null"));
  // The second row carries three kinds of unreadable cell: a word, an empty cell and "nan".
  write(dir / "vehicle.csv",
        "simulation,time_s,roll_deg,lift_front_left_mm,lift_front_right_mm,lift_rear_left_mm,"
        "lift_rear_right_mm\n1,0,0,0,0,0,0\n1,0.1,x,,0,nan,0\n1,0.2,3,10,0,12,0\n");
  const std::string page = pages::runPage(dir);
  const std::size_t at = page.find("<script type=\"application/json\">");
  ASSERT_NE(at, std::string::npos);
  // Cuts out just the data block, since a dash is a proper sign for a missing value elsewhere on
  // the page.
  const std::string data = page.substr(at, page.find("</script>", at) - at);
  EXPECT_EQ(data.find("\u2013"), std::string::npos) << data;
  // The "x" in the middle became 0.00 and kept its place, so the angles still line up with their
  // times.
  EXPECT_NE(data.find("\"roll\":[0.00,0.00,3.00]"), std::string::npos) << data;
}

TEST(RunPage, TheCarTableShowsEachKeyItsUnitAndWhetherItIsTheDefault) {
  const fs::path dir = scratch("car");
  // One value is a number and the other a string; both must land in the same kind of cell.
  // "default": false is shown as "set".
  write(dir / "summary.json",
        summaryJson({}, "null",
                    ",\n\"car\": [{\"key\": \"cg_height\", \"value\": 0.8, \"unit\": \"m\", "
                    "\"default\": false}, {\"key\": \"model\", \"value\": \"nonlinear\", \"unit\": "
                    "\"nonlinear or linear\", \"default\": true}],\n\"set\": [\"cg_height=0.8\"],\n"
                    "\"wall_time_s\": 0.25, \"state\": \"completed\""));
  // Reads the folder once and asks for the single tables, so a failure prints one table and not a
  // whole page.
  pages::RunFolder run = pages::readRun(dir);
  ASSERT_TRUE(run.hasSummary) << (run.problems.empty() ? "" : run.problems[0]);
  const std::string car = pages::carTable(run, "car");
  EXPECT_NE(car.find("<td>cg_height</td><td class=\"n\">0.8</td><td>m</td><td>set</td>"),
            std::string::npos)
      << car;
  EXPECT_NE(car.find("<td>model</td><td class=\"n\">nonlinear</td><td>nonlinear or "
                     "linear</td><td>default</td>"),
            std::string::npos);
  const std::string table = pages::runTable(run, "run");
  EXPECT_NE(table.find("<td>cg_height=0.8</td>"), std::string::npos) << table;
  EXPECT_NE(table.find("0.25 s"), std::string::npos);
}

// The verdict, as the banner says it, from what the folder holds.
TEST(Verdict, SaysTheProtocolsVerdictOrHowTheRunEnded) {
  const std::string fishhooks = simulation(1, 56, "fishhook-roll-rate", "left") + "|" +
                                simulation(2, 56, "fishhook-roll-rate", "right");
  // Splits the joined simulations at the bars, which works because simulation() puts no bar into
  // its text. The piece after the last bar is added once the loop has ended.
  auto sims = [](const std::string& joined) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The condition both finds the next bar and tests it, so the step may use its position.
    for (std::size_t bar; (bar = joined.find('|', start)) != std::string::npos; start = bar + 1) {
      out.push_back(joined.substr(start, bar - start));
    }
    out.push_back(joined.substr(start));
    return out;
  };
  const struct {
    const char* name;
    std::string json;  // summary.json; empty for none
    std::string log;   // stdout.txt's last line
    const char* kind;
    const char* head;
    const char* detail;  // a part of the detail
  } cases[] = {
      {"tip-up",
       summaryJson(sims(fishhooks),
                   verdict(speedRuns(56, verdictCell(true), verdictCell(true)), "56.000")),
       "", "tip", "Tips up from 56 km/h (left first and right first)", "50.8 mm"},
      {"none",
       summaryJson(sims(fishhooks),
                   verdict(speedRuns(56, verdictCell(false), verdictCell(false)), "null")),
       "", "ok", "No tip-up at any speed tested", "56 km/h, left first and right first"},
      {"rollover",
       summaryJson(
           sims(fishhooks),
           verdict(speedRuns(64, verdictCell(true, false, true), verdictCell(true)), "64.000")),
       "", "tip", "Tips up from 64 km/h (left first and right first)",
       "Rolls over at 64 km/h (left first)"},
      // A run that a signal cut is never a clean "no", whatever the verdict's fields say.
      {"interrupted run",
       summaryJson({simulation(1, 56, "fishhook-roll-rate", "left", "interrupted")},
                   verdict(speedRuns(56, verdictCell(false), "null"), "null")),
       "", "incomplete", "Incomplete protocol: no verdict",
       "Simulation 1 interrupted at t = 2.50 s"},
      // A rollover ends a run as the model requires: that is no cut.
      {"rolled over",
       summaryJson({simulation(1, 64, "fishhook-roll-rate", "left", "rolled over")},
                   verdict(speedRuns(64, verdictCell(true, false, true), "null"), "64.000")),
       "", "tip", "Tips up from 64 km/h (left first and right first)",
       "Rolls over at 64 km/h (left first)"},
      {"cut cell",
       summaryJson(sims(fishhooks),
                   verdict(speedRuns(64, verdictCell(false, true), verdictCell(false)), "null")),
       "", "incomplete", "Incomplete protocol: no verdict", "Cut short: 64 km/h (left first)"},
      {"missing runs",
       summaryJson(sims(fishhooks),
                   verdict(speedRuns(56, verdictCell(true), verdictCell(false)), "56.000",
                           ", \"state\": \"incomplete\", \"missing\": [\"64 km/h left first\"]")),
       "", "incomplete", "Incomplete protocol: tips up from 56 km/h among the runs made",
       "Without an answer: 64 km/h left first"},
      {"no protocol", summaryJson({simulation(1, 80, "ramp", "left")}, "null"),
       "run completed at t = 4", "plain", "Run completed at t = 4", ""},
      {"signal, no protocol",
       summaryJson({simulation(1, 80, "ramp", "left", "interrupted")}, "null"),
       "run interrupted at t = 2.5 by SIGTERM", "incomplete",
       "Run interrupted at t = 2.5 by SIGTERM", "Simulation 1 interrupted"},
      {"nothing", "", "", "failed", "No result: this folder holds no summary and no run log", ""},
      {"unreadable", "{\"simulations\": [", "", "failed",
       "No result: the run's summary cannot be read", "summary.json"},
  };
  for (const auto& c : cases) {
    const fs::path dir = scratch("verdict");
    // No file at all and a file that cannot be read are different cases with different headlines,
    // so an empty text must not be written out as an empty file.
    if (!c.json.empty()) write(dir / "summary.json", c.json);
    // The closing line comes last, after an opening line that the verdict must not take for it.
    if (!c.log.empty()) write(dir / "stdout.txt", "zelto-host\n" + c.log + "\n");
    // The order of precedence shows in the cases: a cut or missing run makes the verdict
    // incomplete even where a tip-up speed is given, and the log's closing line serves as headline
    // where there is no protocol.
    const pages::VerdictText v = pages::verdictText(pages::readRun(dir));
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.head, c.head) << c.name;
    // An empty expected detail is found in whatever text there is, so those cases leave the detail
    // open.
    EXPECT_NE(v.detail.find(c.detail), std::string::npos) << c.name << ": " << v.detail;
  }
}

// A run of more simulations than a page draws: the page says so and links to its files, its
// table shows the first ones, its verdict still names a simulation cut after them, and the
// readers keep no more than that (vehicle.csv is not read at all).
TEST(RunPage, ARunTooLargeToDrawShowsItsFirstSimulationsAndLinksToItsFiles) {
  // Three past the limit. The texts expected below spell out 1003 and 1000, so they hold only
  // while the limit is 1000 and must change with it.
  const std::size_t n = pages::kPageSimulations + 3;
  const fs::path dir = scratch("large") / "run";
  std::vector<std::string> sims;
  std::string csv = "simulation,speed_km_h,steer,direction,state\n";
  for (std::size_t i = 1; i <= n; ++i) {
    // The interrupted simulation is the last one, beyond those the page shows, so it is lost if
    // the reader simply stops at the limit.
    const std::string state = i == n ? "interrupted" : "completed";
    sims.push_back(simulation(static_cast<int>(i), 80, "ramp", "left", state));
    csv += std::to_string(i) + ",80.000,ramp,left," + state + "\n";
  }
  write(dir / "summary.json", summaryJson(sims, "null"));
  write(dir / "summary.csv", csv);
  // A small, well-formed file: that it gives no traces below must come from the run's size and not
  // from its content.
  write(dir / "vehicle.csv", "simulation,time_s,roll_deg\n1,0,0\n1,1,2\n");
  const pages::RunFolder run = pages::readRun(dir);
  EXPECT_TRUE(run.tooLarge);
  EXPECT_EQ(run.summary.count, n);
  // The first 1000 and the interrupted one are kept, 1001 in all, while count still tells how many
  // the file has.
  ASSERT_EQ(run.summary.simulations.size(), pages::kPageSimulations + 1);
  EXPECT_EQ(run.summary.simulations.back().number, static_cast<int>(n));
  EXPECT_EQ(run.table.rows.size(), pages::kPageSimulations);
  EXPECT_EQ(run.table.count, n);
  EXPECT_FALSE(run.hasTraces);
  // Being too large is a state of its own and not reported as a problem with the folder.
  EXPECT_TRUE(run.problems.empty());
  EXPECT_NE(pages::verdictText(run).detail.find("Simulation 1003 interrupted at t = 2.50 s"),
            std::string::npos)
      << pages::verdictText(run).detail;

  const std::string html = pages::runPage(dir);
  EXPECT_NE(html.find("This run is too large to draw here: it has 1003 simulations, and a page "
                      "draws at most 1000. Its files hold them all: <a href=\"./summary.csv\">"),
            std::string::npos);
  EXPECT_NE(html.find("The first 1000 of 1003 simulations; <a href=\"./summary.csv\">"),
            std::string::npos);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
  // Written elsewhere, the page's links reach the folder from where it is.
  EXPECT_NE(pages::runPage(dir, dir.parent_path()).find("<a href=\"./run/summary.json\">"),
            std::string::npos);
}

// A run killed outright may leave the last line of a CSV file or of its log cut part way (the
// system may stop a write there): the page leaves the cut row out and says so, and a cut log
// line is no closing line.
TEST(RunPage, ACutLastRowIsLeftOutAndSaidSo) {
  const std::string header = "simulation,speed_km_h,steer,direction,state\n";
  const std::string row = "1,80.000,ramp,left,completed\n";
  const struct {
    const char* name;
    const char* file;
    std::string text;
    std::size_t rows;     // whole rows read
    const char* problem;  // what the page says
  } cases[] = {
      {"a summary row cut", "summary.csv", header + row + "2,80.0", 1,
       "summary.csv:3: the last row is cut short (the run was killed while writing it): left out"},
      {"cut inside a quoted cell", "summary.csv", header + row + "2,80.000,\"a\nb", 1,
       "summary.csv:3: the last row is cut short"},
      {"whole", "summary.csv", header + row + row, 2, nullptr},
      {"a vehicle row cut", "vehicle.csv",
       "simulation,time_s,roll_deg\n1,0,0\n1,0.5,1\n1,1,2\n1,1.5,", 3,
       "vehicle.csv:5: the last row is cut short (the run was killed while writing it): left out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = scratch("cut");
    write(dir / c.file, c.text);
    // The log is cut in every case, the whole summary.csv included, so its last line must not be
    // taken as the run's ending.
    write(dir / "stdout.txt", "line 3: simulate to t = 4\nrun completed at t");
    const pages::RunFolder run = pages::readRun(dir);
    // The rows of the two files end up in different places: vehicle.csv in the traces, summary.csv
    // in the table. One side is made a std::string because comparing two char pointers would
    // compare addresses.
    const std::size_t rows = c.file == std::string("vehicle.csv")
                                 ? (run.traces.runs.empty() ? 0 : run.traces.runs[0].t.size())
                                 : run.table.rows.size();
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(run.ending, "");
    const std::string html = pages::runPage(dir);
    if (c.problem == nullptr) {
      // The message is evaluated only when the check fails, so front() is not called on an empty
      // list.
      EXPECT_TRUE(run.problems.empty()) << run.problems.front();
      continue;
    }
    ASSERT_EQ(run.problems.size(), 1u);
    // Joining the folder and the expected text gives the start of the message, path first.
    // Position 0 means "starts with", so the quoted-cell case can give just the first part.
    EXPECT_EQ(run.problems[0].find((dir / c.problem).string()), 0u) << run.problems[0];
    EXPECT_NE(html.find(pages::escape((dir / c.problem).string())), std::string::npos);
  }
}

// summary.json's simulations, one flat object a line as zelto-host writes them: strings with
// their escapes, numbers, true, false, null and arrays; anything else is no such object.
TEST(SummaryReader, ReadsTheFlatObjectsOfTheSimulations) {
  pages::SimulationObject o;
  ASSERT_TRUE(pages::readObject(
      "{\"a\": \"x \\\"q\\\" \\\\ \\n \\u00e9 \\ud83d\\ude00\", \"b\": -1.5e-3, \"c\": true, "
      "\"d\": null, \"e\": [1.0,2,\"w\"], \"f\": []}",
      o));
  EXPECT_EQ(o.text("a"), "x \"q\" \\ \n \u00e9 \U0001F600");
  EXPECT_EQ(o.number("b"), -1.5e-3);
  EXPECT_TRUE(o.yes("c"));
  // A null has no text, the same answer as for a key that is not there.
  EXPECT_FALSE(o.text("d"));
  ASSERT_TRUE(o.find("e"));
  // Items keep their spelling, so 1.0 does not become 1, and a string item loses its quotes.
  EXPECT_EQ(o.find("e")->items, (std::vector<std::string>{"1.0", "2", "w"}));
  // An empty array has no items, so the flag is what still tells that it was an array.
  EXPECT_TRUE(o.find("f")->array);
  EXPECT_FALSE(o.text("absent"));
  EXPECT_TRUE(pages::readObject("{}", o));
  // Refused, in order: an object and an array inside a value, text after the end, an open string,
  // a raw control character, a malformed number, a missing colon, a trailing comma, empty text, an
  // array at the top, and an unknown escape.
  for (const char* no : {"{\"a\": {\"b\": 1}}", "{\"a\": [[1]]}", "{\"a\": 1} x", "{\"a\": \"x}",
                         "{\"a\": \"\x01\"}", "{\"a\": 1.2.3}", "{\"a\" 1}", "{\"a\": 1,}", "",
                         "[1]", "{\"a\": \"\\q\"}"}) {
    EXPECT_FALSE(pages::readObject(no, o)) << no;
  }
}

// The simulations are the same whether the file has one a line or is laid out otherwise (read
// whole then); a line of the one-a-line layout that is no simulation is named.
TEST(SummaryReader, SimulationsOneALineOrLaidOutOtherwise) {
  const fs::path dir = scratch("reader");
  const std::string one = summaryJson(
      {simulation(1, 80, "ramp", "left"), simulation(2, 64, "none", "-", "interrupted")}, "null");
  std::string spread = one;
  // Breaks the line at each comma before a quote, so one simulation spreads over several lines
  // with its content unchanged. Two characters, the comma and the space, are replaced, and the
  // quote stays.
  for (std::size_t at = 0; (at = spread.find(", \"", at)) != std::string::npos; at += 3) {
    spread.replace(at, 2, ",\n    ");
  }
  write(dir / "one.json", one);
  write(dir / "spread.json", spread);
  write(dir / "bad.json", "{\n\"state\": \"completed\",\n\"simulations\": [\n  " +
                              simulation(1, 80, "ramp", "left") + ",\n  {\"simulation\": 2,\n],\n}\n");
  // Collects the states through the callback, one call for each simulation, and leaves the other
  // members in rest. The default "absent" tells a missing tilt_tables from an empty one, which
  // reads as an empty string.
  auto read = [&](const char* name, std::vector<std::string>& states, std::string& record) {
    std::FILE* in = std::fopen((dir / name).string().c_str(), "rb");
    boost::property_tree::ptree rest;
    auto e = pages::readSummaryJson(
        in, name, [&](const pages::SimulationObject& s) { states.push_back(*s.text("state")); },
        rest);
    std::fclose(in);
    record = rest.get("tilt_tables", std::string("absent"));
    return e;
  };
  std::vector<std::string> a, b, c;
  std::string ra, rb, rc;
  // An empty result means success; otherwise it holds the message. The other readers and writers
  // tested here answer the same way.
  EXPECT_FALSE(read("one.json", a, ra));
  EXPECT_FALSE(read("spread.json", b, rb));
  EXPECT_EQ(a, (std::vector<std::string>{"completed", "interrupted"}));
  EXPECT_EQ(a, b);
  EXPECT_EQ(ra, "");  // an empty array
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(read("bad.json", c, rc),
            "bad.json:5: not JSON: a simulation that is not one object on its line");
}

TEST(Traces, ColumnsAreFoundByTheirHeaderNames) {
  const fs::path dir = scratch("columns");
  write(dir / "a.csv",
        "simulation,time_s,roll_deg,speed_km_h,lift_front_left_mm\n1,0,0.5,80,0\n1,0.1,1.5,79,3\n");
  // The same two rows as in a.csv with the columns in another order and one unknown column, which
  // must be passed over.
  write(dir / "b.csv",
        "lift_front_left_mm,speed_km_h,extra,time_s,simulation,roll_deg\n0,80,x,0,1,0.5\n3,79,y,0."
        "1,1,1.5\n");
  pages::Traces a, b;
  ASSERT_FALSE(pages::readTraces(dir / "a.csv", 2000, a));
  ASSERT_FALSE(pages::readTraces(dir / "b.csv", 2000, b));
  ASSERT_EQ(a.runs.size(), 1u);
  ASSERT_EQ(b.runs.size(), 1u);
  EXPECT_EQ(a.runs[0].roll, b.runs[0].roll);
  EXPECT_EQ(a.runs[0].speed, b.runs[0].speed);
  EXPECT_EQ(a.runs[0].lift[0], b.runs[0].lift[0]);
  EXPECT_EQ(b.runs[0].roll, (std::vector<double>{0.5, 1.5}));
  EXPECT_TRUE(b.runs[0].steer.empty());  // no such column
  pages::Traces none;
  // A file that is not there is an error and not an empty set of runs.
  EXPECT_TRUE(pages::readTraces(dir / "missing.csv", 2000, none).has_value());
}

TEST(Traces, ALongRunIsThinnedToAboutTwoThousandPointsWithItsLastRow) {
  const fs::path dir = scratch("thin");
  std::string csv = "simulation,time_s,roll_deg\n";
  // 10001 rows from 0 to 10 s. The roll angle is the row's index, so the last value kept shows
  // which row it came from.
  for (int i = 0; i <= 10000; ++i)
    csv += "1," + std::to_string(i * 0.001) + "," + std::to_string(i) + "\n";
  for (int i = 1; i <= 7; ++i) csv += "2," + std::to_string(10 + i * 0.5) + ",0\n";
  write(dir / "vehicle.csv", csv);
  pages::Traces t;
  ASSERT_FALSE(pages::readTraces(dir / "vehicle.csv", 2000, t));
  ASSERT_EQ(t.runs.size(), 2u);
  // At most 2000 points and the last row. The lower bound below catches thinning that throws away
  // too much.
  EXPECT_LE(t.runs[0].t.size(), 2001u);
  EXPECT_GE(t.runs[0].t.size(), 1500u);
  EXPECT_EQ(t.runs[0].roll.back(), 10000.0);  // the last row is kept
  EXPECT_EQ(t.runs[1].t.size(), 7u);          // a short run keeps every row
  // The first row of the second run is at 10.5 s, yet its start is 10.0, the last time of the
  // first run.
  EXPECT_DOUBLE_EQ(t.runs[1].start, 10.0);    // it starts where the one before ended
  // Counts the rows read, 10001 + 7, and not the points kept.
  EXPECT_EQ(t.rows, 10008u);
}

// The top view's path from speed, yaw angle and lateral velocity. With the velocity constant over
// the run the trapezoid rule is exact, so the end point is the closed form x = u t cos psi -
// v t sin psi, y = u t sin psi + v t cos psi to rounding (1e-9 m).
TEST(Traces, ThePathIsWorkedOutFromSpeedYawAngleAndLateralVelocity) {
  const struct {
    double speed, yaw, lateral;  // km/h, deg, mm/s
  } cases[] = {{36, 0, 0}, {36, 90, 0}, {72, 30, 0}, {36, 0, 500}, {54, -45, -800}};
  for (const auto& c : cases) {
    const fs::path dir = scratch("path");
    std::string csv = "simulation,time_s,speed_km_h,yaw_angle_deg,lateral_velocity_mm_s\n";
    // 101 rows, 0.1 s apart, make 10 s. At 36 km/h, which is 10 m/s, and yaw 0 the path ends at x
    // = 100 m; the fourth case adds 0.5 m/s sideways and so ends at y = 5 m.
    for (int i = 0; i <= 100; ++i) {
      csv += "1," + std::to_string(i * 0.1) + "," + std::to_string(c.speed) + "," +
             std::to_string(c.yaw) + "," + std::to_string(c.lateral) + "\n";
    }
    write(dir / "vehicle.csv", csv);
    pages::Traces t;
    ASSERT_FALSE(pages::readTraces(dir / "vehicle.csv", 2000, t));
    ASSERT_TRUE(t.pathIntegrated);
    // Brings the file's units to radians and metres per second before the closed form is worked
    // out.
    const double psi = c.yaw * std::numbers::pi / 180, u = c.speed / 3.6, v = c.lateral / 1000,
                 time = 10.0;
    EXPECT_NEAR(t.runs[0].x.back(), (u * std::cos(psi) - v * std::sin(psi)) * time, 1e-9);
    EXPECT_NEAR(t.runs[0].y.back(), (u * std::sin(psi) + v * std::cos(psi)) * time, 1e-9);
  }
}

TEST(Traces, TheGroundPositionIsTakenWhereTheFileHasIt) {
  const fs::path dir = scratch("ground");
  // Speed and yaw are there too and would allow a path to be worked out, but with yaw 0 and no
  // lateral velocity it would not move in y. The step from 7 to 8 can come only from the ground
  // columns.
  write(dir / "vehicle.csv",
        "simulation,time_s,speed_km_h,yaw_angle_deg,lateral_velocity_mm_s,ground_x_m,ground_y_m\n"
        "1,0,36,0,0,5,7\n1,1,36,0,0,15,8\n");
  pages::Traces t;
  ASSERT_FALSE(pages::readTraces(dir / "vehicle.csv", 2000, t));
  EXPECT_TRUE(t.groundFromFile);
  EXPECT_FALSE(t.pathIntegrated);
  EXPECT_EQ(t.runs[0].x, (std::vector<double>{5, 15}));
  EXPECT_EQ(t.runs[0].y, (std::vector<double>{7, 8}));
}

TEST(Study, RowsSortByTheKeysValuesAsNumbersAndTheGridComesFromTheTipUpColumn) {
  const fs::path dir = scratch("study-rich");
  // The first folder name holds a comma, doubled quotes and a line break inside one quoted cell,
  // so the rows cannot be split by line or by comma alone.
  write(dir / "batch-summary.csv",
        "cg_height,front_roll_stiffness,state,lowest_tip_up_speed_km_h,run_folder\n"
        "0.9,110000,done,56.0,\"a,\"\"quoted\"\"\nline\"\n"
        "0.9,50000,done,,b\n"
        "0.75,110000,interrupted,64.0,c\n"
        "0.75,50000,failed,,d\n");
  pages::Study s;
  ASSERT_FALSE(pages::readStudy(dir, s));
  // The keys are the columns ahead of "state", in the file's order, which is also the order they
  // sort by.
  EXPECT_EQ(s.keys, (std::vector<std::string>{"cg_height", "front_roll_stiffness"}));
  EXPECT_TRUE(s.fromColumn);
  std::vector<std::string> folders;
  // order holds row numbers, while folders and cells stay in the file's order; go through order to
  // get the sorted view.
  for (std::size_t r : s.order) folders.push_back(s.folders[r]);
  EXPECT_EQ(folders,
            (std::vector<std::string>{"d", "c", "b", "a,\"quoted\"\nline"}));  // 50000 before 110000
  // A finished variant with a speed tips up, and one with an empty cell does not. The state comes
  // before the speed: the interrupted row stays incomplete although it gives 64, and the failed
  // one counts as not run.
  EXPECT_EQ(s.cells[0].kind, pages::StudyCell::tipUp);
  EXPECT_EQ(*s.cells[0].speed, 56.0);
  EXPECT_EQ(s.cells[1].kind, pages::StudyCell::none);
  EXPECT_EQ(s.cells[2].kind, pages::StudyCell::incomplete);
  EXPECT_EQ(s.cells[3].kind, pages::StudyCell::notRun);
}

TEST(Study, TodaysSummaryTakesTheVerdictFromEachVariantsFolder) {
  const fs::path dir = scratch("study-today");
  // There is no tip-up column here. The column nearest to it tells the lowest speed at which a
  // wheel lifted, which is a different question.
  write(dir / "batch-summary.csv",
        "cg_height,state,exit_status,simulations,peak_lateral_acceleration_g,peak_roll_deg,"
        "wheel_lift,lowest_speed_with_lift_km_h,lift_wheel,run_folder\n"
        "0.9,done,0,2,0.7,7.0,yes,56.0,front-left,cg_height=0.9\n"
        "0.8,done,0,2,0.7,6.0,yes,56.0,front-left,cg_height=0.8\n"
        "0.7,interrupted,143,1,0.7,5.0,no,,,cg_height=0.7\n"
        "0.6,done,0,1,0.7,4.0,no,,,cg_height=0.6\n");
  const std::string fh = "fishhook-roll-rate";
  // The table gives 56 as the speed with lift, but the verdict has its first tip-up at 64, and 64
  // is what the cell must show.
  write(dir / "cg_height=0.9/summary.json",
        summaryJson({simulation(1, 56, fh, "left"), simulation(2, 64, fh, "left")},
                    verdict(speedRuns(56, verdictCell(false), "null") + "," +
                                speedRuns(64, verdictCell(true, false, true), "null"),
                            "64.000")));
  // A wheel lifted at 56 km/h, but no tip-up: the old column's "56" is not the verdict.
  write(dir / "cg_height=0.8/summary.json",
        summaryJson({simulation(1, 56, fh, "left")},
                    verdict(speedRuns(56, verdictCell(false), "null"), "null")));
  write(dir / "cg_height=0.7/summary.json",
        summaryJson({simulation(1, 56, fh, "left", "interrupted")},
                    verdict(speedRuns(56, verdictCell(false), "null"), "null")));
  // Finished, but with a null verdict: no protocol was run, which must stay apart from a protocol
  // that found no tip-up.
  write(dir / "cg_height=0.6/summary.json",
        summaryJson({simulation(1, 80, "ramp", "left")}, "null"));
  pages::Study s;
  ASSERT_FALSE(pages::readStudy(dir, s));
  EXPECT_EQ(s.keys, (std::vector<std::string>{"cg_height"}));
  EXPECT_FALSE(s.fromColumn);
  EXPECT_EQ(s.cells[0].kind, pages::StudyCell::tipUp);
  EXPECT_EQ(*s.cells[0].speed, 64.0);
  EXPECT_TRUE(s.cells[0].rolledOver);
  EXPECT_EQ(s.cells[1].kind, pages::StudyCell::none);
  EXPECT_EQ(s.cells[2].kind, pages::StudyCell::incomplete);
  EXPECT_EQ(s.cells[3].kind, pages::StudyCell::noProtocol);
  // The smallest value sorts first although it stands last in the file.
  EXPECT_EQ(s.folders[s.order.front()], "cg_height=0.6");
}

TEST(StudyPage, LinksToEachVariantsPageOrSaysHowToMakeIt) {
  const fs::path dir = scratch("study-links");
  write(dir / "study/batch-summary.csv",
        "cg_height,state,run_folder\n0.6,done,cg_height=0.6\n0.7,done,cg_height=0.7\n");
  // Having a report.html is what earns a variant its link; the other variant gets its folder but
  // no page.
  write(dir / "study/cg_height=0.6/report.html", "<!DOCTYPE html>");
  fs::create_directories(dir / "study/cg_height=0.7");
  std::string beside, elsewhere;
  // The second path is the folder the page is meant for, and the links are worked out from there.
  // The later call names a folder beside the study, so its links must first go up one level.
  ASSERT_FALSE(pages::studyPageText(dir / "study", dir / "study", beside));
  EXPECT_NE(beside.find("<a href=\"./cg_height=0.6/report.html\">"), std::string::npos);
  // Without a page the link leads to the instructions on the same page, and its title holds the
  // command for this variant. The path is written with forward slashes on all platforms.
  EXPECT_NE(beside.find("<a class=\"note\" href=\"#make-pages\" title=\"zelto-host report " +
                        (dir / "study" / "cg_height=0.7").generic_string() + "\">none yet</a>"),
            std::string::npos);
  EXPECT_NE(beside.find("id=\"make-pages\""), std::string::npos);
  ASSERT_FALSE(pages::studyPageText(dir / "study", dir / "pages", elsewhere));
  EXPECT_NE(elsewhere.find("<a href=\"./../study/cg_height=0.6/report.html\">"), std::string::npos);
}

TEST(StudyPage, OneKeyIsALineTwoAMapMoreSmallMultiples) {
  const struct {
    std::string header;
    std::vector<std::string> rows;
    // How many maps the page must draw, and whether it draws the line chart instead.
    std::size_t maps;
    bool line;
  } cases[] = {
      {"cg_height,state,lowest_tip_up_speed_km_h", {"0.6,done,", "0.8,done,64"}, 0, true},
      {"cg_height,mu,state,lowest_tip_up_speed_km_h",
       {"0.6,0.9,done,", "0.8,0.9,done,64", "0.8,1.1,done,56"},
       1,
       false},
      {"cg_height,mu,rear_track,state,lowest_tip_up_speed_km_h",
       {"0.6,0.9,1.5,done,", "0.8,0.9,1.5,done,64", "0.8,0.9,1.6,done,72", "0.6,1.1,1.7,done,56"},
       3,
       false},
  };
  // In the last case rear_track takes three values, 1.5, 1.6 and 1.7, and there is one map for
  // each. Not every combination of keys has a row, so the maps must cope with gaps.
  for (const auto& c : cases) {
    const fs::path dir = scratch("study-shape");
    std::string csv = c.header + "\n";
    for (const std::string& r : c.rows) csv += r + "\n";
    write(dir / "batch-summary.csv", csv);
    std::string page;
    ASSERT_FALSE(pages::studyPageText(dir, dir, page));
    EXPECT_EQ(count(page, "<svg class=\"map\""), c.maps) << c.header;
    EXPECT_EQ(page.find("id=\"study-line\"") != std::string::npos, c.line) << c.header;
    EXPECT_EQ(count(page, "<tr>") - 1, c.rows.size())
        << c.header;  // the header row, then each variant
  }
}

TEST(WritePage, AFailureNamesTheFileAndTheReasonAndLeavesNothingBehind) {
  const fs::path dir = scratch("write");
  write(dir / "run/summary.json", summaryJson({simulation(1, 80, "ramp", "left")}, "null"));
  // The missing folder is the page's parent. The write has to fail without creating it, which the
  // last check on this path makes sure of.
  const fs::path file = dir / "no-such-folder" / "report.html";
  const auto e = pages::writeRunPage(dir / "run", file);
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->find((dir / "no-such-folder").string()), std::string::npos) << *e;
  // The colon and space part the path from the reason that follows it.
  EXPECT_NE(e->find(": "), std::string::npos) << *e;
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
  // Written again over an old page, nothing but the page is left.
  write(dir / "run/report.html", "old");
  ASSERT_FALSE(pages::writeRunPage(dir / "run", dir / "run/report.html"));
  EXPECT_NE(read(dir / "run/report.html").find("<!DOCTYPE html>"), std::string::npos);
  // The partly written file's name; it must be gone once the page is in place.
  EXPECT_FALSE(fs::exists(dir / "run/report.html.part"));
  // A run folder that does not exist is refused as well, even though the page itself could be
  // written.
  EXPECT_TRUE(pages::writeRunPage(dir / "not-here", dir / "x.html").has_value());
}

TEST(Commands, RefuseWhatIsNotARunOrStudyFolder) {
  const fs::path dir = scratch("commands");
  fs::create_directories(dir / "empty");
  // A summary without simulations is enough to make a folder count as a run.
  write(dir / "run/summary.json", summaryJson({}, "null"));
  // Exit status 2 means the arguments were refused and 0 that the page was written.
  EXPECT_EQ(pages::reportCommand({(dir / "empty").string()}, std::nullopt), 2);
  EXPECT_EQ(pages::reportCommand({(dir / "nowhere").string()}, std::nullopt), 2);
  // Two folders cannot share one output file, even when both are the same run.
  EXPECT_EQ(pages::reportCommand({(dir / "run").string(), (dir / "run").string()},
                                 (dir / "x.html").string()),
            2);
  // A comparison needs at least two runs.
  EXPECT_EQ(pages::compareCommand({(dir / "run").string()}, std::nullopt), 2);
  // With no output path the page goes into the run's own folder, as report.html.
  EXPECT_EQ(pages::reportCommand({(dir / "run").string()}, std::nullopt), 0);
  EXPECT_TRUE(fs::exists(dir / "run/report.html"));
  // Naming the same run twice is accepted, so two folders need not differ to be compared.
  EXPECT_EQ(pages::compareCommand({(dir / "run").string(), (dir / "run").string()},
                                  (dir / "c.html").string()),
            0);
  EXPECT_TRUE(fs::exists(dir / "c.html"));
}
