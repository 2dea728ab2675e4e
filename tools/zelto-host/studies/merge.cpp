/*
 * Turns run folders into the rows of one study and the rows into a summary. read() fills a row
 * from a folder's summary.json and falls back to the closing line of stdout.txt where the summary
 * records no ending. show() sorts the rows, prints them, writes the CSV and, for the usual file
 * name, the study page. command() finds the run folders below the paths it is given, reads each
 * and hands the rows to show(); batch::run reads its variants' folders through read() as they end
 * and finishes with the same show().
 */
#include "studies/merge.h"

#include <algorithm>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <charconv>
#include <sstream>
#include <string_view>

#include "results/page_report.h"
#include "results/summary_reader.h"
#include "run/ending.h"
#include "sys/inputfile.h"
#include "sys/interrupt.h"
#include "sys/output.h"
#include "sys/text.h"

namespace merge {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;
using study::Variant;

namespace {

// Files only a run folder holds.
bool isRunFolder(const fs::path& folder) {
  // The error code overload keeps a folder that cannot be examined from throwing: its files count
  // as absent.
  std::error_code ec;
  for (const char* f : {"summary.json", "summary.csv", "stdout.txt"}) {
    if (fs::is_regular_file(folder / f, ec)) return true;
  }
  return false;
}

// A JSON value's text: nothing for null or an absent key.
std::optional<std::string> textOf(const pt::ptree& node, const char* key) {
  const auto child = node.get_child_optional(key);
  // The tree holds a scalar as text, so a null arrives as the word "null". A node with children is
  // an object or array and has no text of its own.
  if (!child || !child->empty() || child->data() == "null") return std::nullopt;
  return child->data();
}

// The whole text must be one number within a double's range: "12" gives 12, "12 km" gives nothing.
std::optional<double> numberOf(const pt::ptree& node, const char* key) {
  const auto t = textOf(node, key);
  if (!t) return std::nullopt;
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(t->data(), t->data() + t->size(), v);
  if (ec != std::errc() || ptr != t->data() + t->size()) return std::nullopt;
  return v;
}

bool yes(const pt::ptree& node, const char* key) {
  return textOf(node, key) == "true";
}

// How the run ended, from the closing line of its log (run/ending.h), for a folder whose
// summary.json records nothing: the state, the exit status and, for a run that did not finish,
// the log's last error as the reason.
void fromLog(const fs::path& log, Variant& v) {
  std::string why;
  const std::optional<std::string> text = inputfile::read(log, why);
  // Failed is the starting assumption; only a closing line of another kind, found below, replaces
  // it.
  v.state = "failed";
  if (!text) {
    v.problem = error::doing("cannot read", log.string(), why);
    v.reason = "cannot read " + log.filename().string() + ": " + why;
    return;
  }
  // A last line without its line end was cut short by a kill while it was written (the system
  // may stop a write part way then): it is left out, and said so.
  std::vector<std::string> lines;
  int number = 0;
  for (std::size_t start = 0; start < text->size(); ++number) {
    const std::size_t end = text->find('\n', start);
    if (end == std::string::npos) {
      output::show(error::at(log.string(), number + 1,
                             "the last line is cut short (the run was killed while writing it): "
                             "left out",
                             true));
      break;
    }
    std::string line = text->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are dropped so that lines.back() below has something to show as the log's end.
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  // Searched from the end, so that the last closing line decides if the log holds several.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::optional<ending::Kind> kind = ending::of(*it);
    if (!kind) continue;
    switch (*kind) {
      case ending::Kind::completed:
        v.state = "done";
        v.exit = 0;
        return;
      case ending::Kind::stopped:
        v.state = "stopped";
        v.exit = 1;
        break;
      case ending::Kind::interrupted:
        v.state = "interrupted";
        // The signal is known only by its name in the line. If none of the three is found, the
        // state is still interrupted and v.exit stays as it was.
        for (int s : {2, 15, 1}) {
          if (it->find(" by " + interrupt::name(s) + " ") != std::string::npos) {
            v.exit = interrupt::exitStatus(s);
          }
        }
        break;
      case ending::Kind::failed:
        v.exit = 2;
        break;
    }
    // Cuts the first four characters, the "run " that a closing line is taken to begin with.
    // substr throws on a shorter line, so ending::of must not accept one.
    v.reason = it->substr(std::string_view("run ").size());
    return;
  }
  v.reason = lines.empty() ? "its log is empty: the run did not end by itself"
                           : "the run did not end by itself; its log ends: " + lines.back();
}

// A protocol cell's answer: no, tip-up, rollover, spin-out (joined by "+"), incomplete, not run;
// "" where the deck ran none.
std::string answer(const pt::ptree& speed, const char* key) {
  const auto cell = speed.get_child_optional(key);
  if (!cell || (cell->empty() && cell->data() == "null")) return "";
  // A missing count is read as 0, so it too gives "not run".
  if (numberOf(*cell, "runs").value_or(0) == 0) return "not run";
  const std::optional<std::string> tipUp = textOf(*cell, "tip_up");
  if (!tipUp) return "incomplete";
  // A rollover hides the tip-up, while a spin-out is added to either: tip_up and spun_out true
  // give "tip-up+spin-out", spun_out alone "spin-out".
  std::string out = yes(*cell, "rolled_over") ? "rollover" : *tipUp == "true" ? "tip-up" : "";
  if (yes(*cell, "spun_out")) out += out.empty() ? "spin-out" : "+spin-out";
  return out.empty() ? "no" : out;
}

// What summary.json holds; false, with the problem, when it cannot be read as one. Its
// simulations are read one at a time: a run of millions of them is read in little memory.
bool fromSummary(const fs::path& file, Variant& v) {
  std::string why;
  std::FILE* in = inputfile::open(file, why);
  if (in == nullptr) {
    v.problem = error::doing("cannot read", file.string(), why);
    v.reason = "cannot read summary.json: " + why;
    return false;
  }
  bool cut = false;
  // Called for each simulation as the reader meets it, so only running totals and maxima are kept.
  // A missing peak counts as 0 and cannot raise a maximum.
  auto each = [&v, &cut](const pages::SimulationObject& s) {
    ++v.simulations;
    v.peakLateral = std::max(v.peakLateral, s.number("peak_lateral_acceleration_g").value_or(0));
    v.peakRoll = std::max(v.peakRoll, s.number("peak_roll_deg").value_or(0));
    if (const auto* lifts = s.find("max_lift_mm"); lifts && lifts->array) {
      for (const std::string& l : lifts->items) {
        double h = 0.0;
        // Text that is not a number leaves h at 0, so such an item does not change the maximum.
        std::from_chars(l.data(), l.data() + l.size(), h);
        v.maxLift = std::max(v.maxLift, h);
      }
    }
    v.rollovers += s.yes("rolled_over");
    v.spinOuts += s.yes("spun_out");
    if (s.text("steer") == "hands-off") {
      // Assigned, not compared: with several hands-off simulations the last one's drift stands,
      // even if it has none.
      v.drift = s.number("drift_end_m");
      v.drift100m = s.number("drift_100m_m");
    }
    cut = cut || s.text("state").value_or("completed") != "completed";
  };
  pt::ptree tree;
  const std::optional<std::string> wrong = pages::readSummaryJson(in, file.string(), each, tree);
  std::fclose(in);
  if (wrong) {
    // The reader names the file: "FILE:LINE: not JSON: ...".
    const std::string detail =
        wrong->starts_with(file.string() + ":") ? wrong->substr(file.string().size() + 1) : *wrong;
    v.problem = error::at(file.string(), 0, "not a summary (line " + detail + ")");
    v.reason = "summary.json is not a summary";
    return false;
  }
  // A state at the top level is the run's own record of its ending. Setting recorded makes read()
  // pass over both the log and the keys in the folder's name.
  if (const auto state = textOf(tree, "state")) {
    v.recorded = true;
    v.state = *state == "completed" ? "done" : *state;
    if (const auto exit = numberOf(tree, "exit_status")) v.exit = static_cast<int>(*exit);
    v.reason = textOf(tree, "reason").value_or("");
    if (v.state == "done") v.reason.clear();
    if (const auto car = tree.get_child_optional("car")) {
      for (const auto& [_, c] : *car) {
        const auto key = textOf(c, "key"), value = textOf(c, "value");
        if (key && value) v.car[*key] = *value;
      }
    }
    if (const auto sets = tree.get_child_optional("set")) {
      // Keeps the key alone: "mu=0.8" gives "mu", and an entry without "=" is kept whole.
      for (const auto& [_, s] : *sets) v.setKeys.push_back(s.data().substr(0, s.data().find('=')));
    }
    // A car file given on the command line is a key of the study: the file's name.
    if (const auto carFile = textOf(tree, "car_file")) {
      v.car[study::kCarFileKey] = fs::path(*carFile).stem().string();
      v.setKeys.emplace_back(study::kCarFileKey);
    }
  }
  // This lasts only in a folder without stdout.txt: otherwise read() goes on to fromLog(), which
  // sets the state anew.
  if (!v.recorded && cut && v.state == "done") v.state = "interrupted";
  if (const auto verdict = tree.get_child_optional("protocol_verdict");
      verdict && !(verdict->empty() && verdict->data() == "null")) {
    v.lowest = numberOf(*verdict, "lowest_tip_up_speed_km_h");
    v.lowestLeft = numberOf(*verdict, "lowest_tip_up_left_first_km_h");
    v.lowestRight = numberOf(*verdict, "lowest_tip_up_right_first_km_h");
    bool incomplete = textOf(*verdict, "state") == "incomplete";
    if (const auto runs = verdict->get_child_optional("runs")) {
      for (const auto& [_, s] : *runs) {
        const auto speed = numberOf(s, "speed_km_h");
        if (!speed) continue;
        auto& cell = v.cells[*speed];
        cell = {answer(s, "left_first"), answer(s, "right_first")};
        for (const std::string& a : {cell.first, cell.second}) {
          // One unfinished side at one speed makes the whole verdict incomplete, which show() and
          // batch::run count as not completed. An empty answer, a side the deck did not run, does
          // not.
          incomplete = incomplete || a == "incomplete" || a == "not run";
        }
      }
    }
    v.verdict = incomplete ? "incomplete" : "complete";
  }
  return true;
}

}  // namespace

// A folder with none of the three files keeps the state a new Variant starts with; batch's ended()
// looks for "not started" there.
Variant read(const fs::path& folder) {
  Variant v;
  v.folder = folder;
  v.name = folder.filename().string();
  std::error_code ec;
  const bool summary = fs::exists(folder / "summary.json", ec);
  const bool log = fs::exists(folder / "stdout.txt", ec);
  if (summary) {
    // A summary without a record (an older zelto-host) is done unless its log says otherwise.
    v.state = "done";
    if (!fromSummary(folder / "summary.json", v)) v.state = "failed";
  }
  // After an unreadable summary the log is not asked, so the summary's problem remains the reason
  // given.
  if (!v.recorded && log && v.state != "failed") fromLog(folder / "stdout.txt", v);
  if (!summary && !log && fs::exists(folder / "summary.csv", ec)) {
    v.state = "failed";
    v.reason = "summary.csv without summary.json: the run did not end by itself";
  }
  // Without a record the varied keys can come only from the folder's name, so v.name must still be
  // that name here.
  if (!v.recorded) v.car = study::fromName(v.name);
  return v;
}

std::vector<fs::path> runFolders(const fs::path& folder) {
  std::error_code ec;
  // A path that is missing or is itself a run folder comes back alone, so it still gets a row.
  if (isRunFolder(folder) || !fs::is_directory(folder, ec)) return {folder};
  std::vector<fs::path> out;
  constexpr int kDeepest = 8;
  // An error while walking ends the search but keeps the folders found so far.
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e;
    if (!it->is_directory(e) || it->is_symlink(e)) {
      // is_directory() follows links, so a linked folder has to be excluded by name of its type;
      // this keeps a link from adding a run twice or leading in a circle.
      if (it->is_symlink(e)) it.disable_recursion_pending();
      continue;
    }
    if (isRunFolder(it->path())) {
      out.push_back(it->path());
      it.disable_recursion_pending();
    } else if (it.depth() >= kDeepest) {
      // Direct children have depth 0, so folders at depth 8 are still tested but not entered.
      it.disable_recursion_pending();
    }
  }
  if (out.empty()) return {folder};
  // Directory order is unspecified; sorting gives the same list each time.
  std::sort(out.begin(), out.end());
  return out;
}

// Reorders the caller's vector. batch::run matches rows to its variants by index, so it works out
// its exit status before calling this.
int show(const std::vector<std::string>& keys, std::vector<Variant>& variants,
         const fs::path& file) {
  study::sort(variants, keys);
  for (const Variant& v : variants) {
    if (v.problem) output::show(*v.problem);
  }
  for (const std::string& line : study::table(keys, variants)) output::say(line);
  if (auto e = study::writeWhole(file, study::csv(keys, variants))) {
    output::show(*e);
    return 2;
  }
  output::say("batch summary: " + file.string());
  // The study's page beside its summary (it reads batch-summary.csv by that name).
  if (file.filename() == "batch-summary.csv") {
    const fs::path page = file.parent_path() / "report.html";
    if (auto why =
            pages::writeStudyPage(file.parent_path().empty() ? "." : file.parent_path(), page)) {
      output::show(error::plain(*why));
      return 2;
    }
    output::say("study page: " + page.string());
  }
  const bool allDone = std::all_of(variants.begin(), variants.end(), [](const Variant& v) {
    return v.state == "done" && v.verdict != "incomplete";
  });
  if (!allDone) output::say("some variants did not complete: see stdout.txt in their folders");
  return allDone ? 0 : 2;
}

int command(const std::vector<std::string>& folders, const std::optional<std::string>& out) {
  std::vector<fs::path> paths;
  std::optional<fs::path> parent;
  bool common = true;
  for (const std::string& f : folders) {
    fs::path p = fs::path(f).lexically_normal();
    if (p.has_filename() == false) p = p.parent_path();  // "dir/" names dir
    // A folder that does not exist is a variant whose run never started.
    std::error_code ec;
    if (fs::exists(p, ec) && !fs::is_directory(p, ec)) {
      output::show(error::plain(f + " is not a run folder"));
      return 2;
    }
    const fs::path up = fs::absolute(p, ec).parent_path();
    // One differing parent is enough: "a/r1" with "b/r2" leaves no common folder, and --out is
    // then required.
    if (parent && *parent != up) common = false;
    parent = up;
    paths.push_back(p);
  }
  std::vector<fs::path> runs;
  for (const fs::path& p : paths) {
    for (const fs::path& r : runFolders(p)) runs.push_back(r);
  }
  // One folder of run folders takes the summary itself.
  const bool study = paths.size() == 1 && (runs.size() != 1 || runs.front() != paths.front());
  if (!out && !common) {
    output::show(
        error::plain("the folders are not side by side in one folder: name the summary "
                     "file with --out FILE"));
    return 2;
  }
  std::error_code ec;
  // A folder of runs, "sweep", gets sweep/batch-summary.csv; a single run "sweep/r1" gets the same
  // file, beside it. Without --out, folders must not be empty, since parent is read here.
  const fs::path file = out     ? fs::path(*out)
                        : study ? paths.front() / "batch-summary.csv"
                                : *parent / "batch-summary.csv";
  const fs::path base = fs::absolute(file, ec).parent_path();
  std::vector<Variant> variants;
  for (const fs::path& r : runs) {
    Variant v = read(r);
    const fs::path relative = fs::absolute(r, ec).lexically_normal().lexically_relative(base);
    // Replaces the name only after read() has taken the keys from it. With the summary in
    // /w/sweep, /w/sweep/a/r1 is named "a/r1"; where no relative path exists, as across drives,
    // the path itself is used.
    v.name = relative.empty() ? r.generic_string() : relative.generic_string();
    variants.push_back(std::move(v));
  }
  return show(study::variedKeys(variants), variants, file);
}

}  // namespace merge
