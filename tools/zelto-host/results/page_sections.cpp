/*
 * Turns loaded runs into the HTML pieces of a page: the verdict in words, the tables, the charts
 * and a rear view that can be played. The chart sections choose their simulations through drawn(),
 * which pairs each with its time history and settles its colour, dash and label. The Drawn entries
 * only point into the cars and their runs, which must outlive the call. A chart section with
 * nothing to show returns an empty string, and callers join it in regardless. The rear view is
 * built twice over, as a still picture here and frame by frame in kRearViewScript, so the two sets
 * of formulas must change together.
 */
#include "page_sections.h"

#include <vehicle/parameters.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "page_html.h"
#include "page_svg.h"

namespace pages {

namespace {

// Stands for "no value": a panel without a threshold line holds it, and so does a reading asked of
// an empty history. Test for it with isfinite, as NaN compares unequal even to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Indexed by wheel number, the order used throughout: 0 and 2 are the left wheels, 1 and 3 the
// right ones, and 2 and 3 the rear axle.
const char* const kWheelNames[] = {"front-left", "front-right", "rear-left", "rear-right"};

// Rounds to a tenth before formatting, so 64.37 is shown as 64.4 and a converted speed does not
// trail digits.
std::string speedText(double v) {
  return shortNumber(std::round(v * 10) / 10) + " km/h";
}

// Changes only a plain a to z, so text that starts with a digit, a capital or a non-ASCII byte
// comes back as it was.
std::string firstUpper(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// With the default, three parts read "a, b and c"; one part stands alone and an empty list gives
// an empty string.
std::string joinWords(const std::vector<std::string>& parts, const std::string& last = " and ") {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? last : ", ";
    out += parts[i];
  }
  return out;
}

// ---- The verdict ----

// "56 km/h left first and 64 km/h right first": the cells of the protocol where `has` holds.
std::vector<std::string> cellsWhere(const Verdict& v, bool (*has)(const VerdictCell&)) {
  // A direction counts only when the protocol has a run for it, whatever its flags say. Both
  // directions at one speed make one entry. `has` is a plain function pointer, so the lambdas
  // passed in cannot capture anything.
  std::vector<std::string> out;
  for (const VerdictSpeed& s : v.speeds) {
    const bool l = s.left.present && has(s.left), r = s.right.present && has(s.right);
    if (l && r)
      out.push_back(speedText(s.speed) + " (left and right first)");
    else if (l)
      out.push_back(speedText(s.speed) + " (left first)");
    else if (r)
      out.push_back(speedText(s.speed) + " (right first)");
  }
  return out;
}

// Any wording other than the three known ones is passed through unchanged.
std::string directionWords(const std::string& d) {
  if (d == "left and right") return "left first and right first";
  if (d == "left" || d == "right") return d + " first";
  return d;
}

// Each simulation is named for its gravest event only: a rollover hides a spin-out, and a spin-out
// hides a two-wheel lift. Simulations with none of these are left out.
std::string eventsOfRuns(const std::vector<Simulation>& sims) {
  std::vector<std::string> parts;
  for (const Simulation& s : sims) {
    const std::string who = "simulation " + std::to_string(s.number);
    if (s.rolledOver) {
      parts.push_back(who + " rolled over" +
                      (s.rolledOverTime ? " at t = " + fixed(*s.rolledOverTime, 2) + " s" : ""));
    } else if (s.spunOut) {
      parts.push_back(who + " spun out" +
                      (s.spunOutTime ? " at t = " + fixed(*s.spunOutTime, 2) + " s" : ""));
    } else if (s.twoWheelLiftTime) {
      parts.push_back(who + " lifted both " + s.twoWheelSide +
                      " wheels at t = " + fixed(*s.twoWheelLiftTime, 2) + " s");
    }
  }
  // Six events are listed in full. From seven on, five stay and the rest are counted: nine give
  // five and "4 more". The count is taken before resize, which would lose it.
  if (parts.size() > 6) {
    const std::size_t more = parts.size() - 5;
    parts.resize(5);
    parts.push_back(std::to_string(more) + " more (see the summary table)");
  }
  return parts.empty() ? std::string() : firstUpper(joinWords(parts, "; ")) + ".";
}

}  // namespace

// Decides in order of authority: nothing readable, then the protocol's verdict, then the recorded
// state, then the log's closing line, then any simulation cut short, and last a plain count. The
// kind it sets becomes a CSS class in verdictBlock, so its words must match the style sheet.
VerdictText verdictText(const RunFolder& run) {
  const Summary& s = run.summary;
  VerdictText out;
  if (!run.hasSummary && run.ending.empty()) {
    out.kind = "failed";
    out.head = run.problems.empty() ? "No result: this folder holds no summary and no run log"
                                    : "No result: the run's summary cannot be read";
    out.detail = run.problems.empty() ? "" : run.problems.front();
    return out;
  }
  // Gathers the simulations that ended early, for both the protocol and the plain branch below. A
  // cut state is preferred to the cutShort flag, so a simulation with both is named once.
  std::vector<std::string> cut;
  for (const Simulation& sim : s.simulations) {
    if (cutState(sim.state)) {
      cut.push_back("simulation " + std::to_string(sim.number) + " " + sim.state +
                    (sim.interruptedAt ? " at t = " + fixed(*sim.interruptedAt, 2) + " s" : ""));
    } else if (sim.cutShort) {
      cut.push_back("simulation " + std::to_string(sim.number) + " cut short" +
                    (sim.cutShortWhy.empty() ? "" : ": " + sim.cutShortWhy));
    }
  }
  if (s.verdict) {
    const Verdict& v = *s.verdict;
    const auto cutCells = cellsWhere(v, [](const VerdictCell& c) { return c.cutShort; });
    const auto rolled = cellsWhere(v, [](const VerdictCell& c) { return c.rolledOver; });
    const auto spun = cellsWhere(v, [](const VerdictCell& c) { return c.spunOut; });
    // What the protocol records as missing makes it incomplete; a direction the deck has no
    // runs for is said, not counted as cut.
    const std::vector<std::string>& gaps = v.missing;
    // Speeds at which one direction has no run. These end up in the detail only and do not make
    // the protocol incomplete.
    std::vector<std::string> absent;
    bool anyLeft = false, anyRight = false;
    for (const VerdictSpeed& sp : v.speeds) {
      anyLeft = anyLeft || sp.left.present;
      anyRight = anyRight || sp.right.present;
      if (!sp.left.present) absent.push_back(speedText(sp.speed) + " left first");
      if (!sp.right.present) absent.push_back(speedText(sp.speed) + " right first");
    }
    const std::string directions = anyLeft && anyRight ? "left first and right first"
                                   : anyLeft           ? "left first only"
                                                       : "right first only";
    // Any one of five signs is enough: the protocol's own state, a missing run, a cut cell, a cut
    // simulation or a cut state of the whole run. This is tested before lowestTipUp because a gap
    // could hide a tip-up at a lower speed, so the head then speaks only of the runs made.
    const bool incomplete = v.state == "incomplete" || !gaps.empty() || !cutCells.empty() ||
                            !cut.empty() || (s.state && cutState(*s.state));
    std::vector<std::string> detail;
    if (incomplete) {
      out.kind = "incomplete";
      out.head = v.lowestTipUp ? "Incomplete protocol: tips up from " + speedText(*v.lowestTipUp) +
                                     " among the runs made"
                               : "Incomplete protocol: no verdict";
      if (!cutCells.empty()) detail.push_back("cut short: " + joinWords(cutCells));
      if (!gaps.empty()) detail.push_back("not run: " + joinWords(gaps));
      if (!cut.empty()) detail.push_back(joinWords(cut));
      if (s.state && cutState(*s.state)) detail.push_back("the run " + *s.state);
    } else if (v.lowestTipUp) {
      out.kind = "tip";
      out.head = "Tips up from " + speedText(*v.lowestTipUp) +
                 (v.lowestDirection.empty() ? "" : " (" + directionWords(v.lowestDirection) + ")");
    } else {
      out.kind = "ok";
      // The starting values lie beyond any real speed, so the first one replaces both. With no
      // speeds they would remain, which is why the range is added only after the empty check.
      // Speeds 56 and 80 give "56–80 km/h", and a single speed is shown once.
      double lo = 1e300, hi = -1e300;
      for (const VerdictSpeed& sp : v.speeds)
        lo = std::min(lo, sp.speed), hi = std::max(hi, sp.speed);
      out.head = "No tip-up at any speed tested";
      if (!v.speeds.empty()) {
        detail.push_back((lo == hi ? speedText(lo) : shortNumber(lo) + "\u2013" + speedText(hi)) +
                         ", " + directions);
      }
    }
    // Rollovers and spin-outs are added whatever the outcome, so even a protocol without a tip-up
    // mentions them.
    if (!rolled.empty()) detail.push_back("rolls over at " + joinWords(rolled));
    if (!spun.empty()) detail.push_back("spins out at " + joinWords(spun));
    // Single gaps are listed only when both directions occur somewhere. If one direction is absent
    // throughout, the other branch says so once and does not repeat it for each speed.
    if (!absent.empty() && (anyLeft && anyRight)) {
      detail.push_back("no runs in the deck for " + joinWords(absent));
    } else if (!anyRight || !anyLeft) {
      detail.push_back(std::string("the deck has no ") + (anyLeft ? "right" : "left") +
                       "-first runs");
    }
    // This part is always added, so the detail is never empty and the closing full stop always has
    // a sentence before it.
    detail.push_back("tip-up: both wheels of one side " + shortNumber(v.tipUpLift) +
                     " mm or more off the road at once");
    for (std::size_t i = 0; i < detail.size(); ++i) {
      out.detail += (i ? "; " : "") + (i ? detail[i] : firstUpper(detail[i]));
    }
    out.detail += ".";
    return out;
  }
  // No protocol: how the run ended.
  if (s.state) {
    out.head = "Run " + *s.state + (s.endedAt ? " at t = " + *s.endedAt : std::string());
    // A state that is not a cut is plain; among the cut ones "interrupted" counts as incomplete
    // and every other as failed.
    out.kind = !cutState(*s.state) ? "plain" : *s.state == "interrupted" ? "incomplete" : "failed";
  } else if (!run.ending.empty()) {
    out.head = firstUpper(run.ending);
    // Only the opening words of the line are matched, since it may go on with times or counts.
    // Wording that fits neither is taken as a failure.
    out.kind = run.ending.starts_with("run completed")     ? "plain"
               : run.ending.starts_with("run interrupted") ? "incomplete"
                                                           : "failed";
  } else if (!cut.empty()) {
    out.head = "Run cut short";
    out.kind = "incomplete";
  } else {
    out.head = "Run completed: " + std::to_string(s.count) + " simulation" +
               (s.count == 1 ? "" : "s") + " in the summary";
    out.kind = "plain";
  }
  // A run that calls itself completed is still marked incomplete when one of its simulations was
  // cut.
  if (out.kind == "plain" && !cut.empty()) out.kind = "incomplete";
  std::string detail = eventsOfRuns(s.simulations);
  // Each step puts its text in front of what is there, so the detail reads: the reason, the cut
  // simulations, the events. Swapping these two lines would swap the first two.
  if (!cut.empty()) detail = firstUpper(joinWords(cut, "; ")) + ". " + detail;
  if (s.reason && s.state && cutState(*s.state)) detail = firstUpper(*s.reason) + ". " + detail;
  // Tilt tables are described only for runs without a protocol, because the protocol branch has
  // already returned.
  for (const TiltTable& t : s.tiltTables) {
    detail += (detail.empty() ? "" : " ") + std::string("Tilt table (line ") +
              std::to_string(t.line) + "): lifts at " + fixed(t.liftAngle, 2) +
              "\u00b0, static stability factor " + fixed(t.ssf, 3) +
              (t.rolledOver ? ", rolled over." : ".");
  }
  out.detail = detail;
  return out;
}

// The text is escaped here, so VerdictText must hold plain text; markup put into it would show up
// as written.
std::string verdictBlock(const VerdictText& v, const std::string& id) {
  std::string out = "<div class=\"verdict " + escape(v.kind) + "\" id=\"" + escape(id) +
                    "\"><div class=\"head\">" + escape(v.head) + "</div>";
  if (!v.detail.empty()) out += "<div class=\"detail\">" + escape(v.detail) + "</div>";
  return out + "</div>\n";
}

std::string problems(const RunFolder& run) {
  std::string out;
  for (const std::string& p : run.problems) {
    out += "<p class=\"note\">&#9888; " + escape(p) + "</p>\n";
  }
  return out;
}

std::string fileLink(const RunFolder& run, const std::string& name) {
  // An empty linkPath means the file is named relative to the page itself; otherwise the path
  // leads from the page to the run's folder.
  const std::string path = run.linkPath.empty() ? name : run.linkPath + "/" + name;
  // The address goes through href and then escape, being a link inside an attribute, while the
  // visible name needs only escape.
  return "<a href=\"" + escape(href(path)) + "\">" + escape(name) + "</a>";
}

// Returns an empty string for a run that can be drawn, so callers may add the note without testing
// first.
std::string tooLargeNote(const RunFolder& run) {
  if (!run.tooLarge) return "";
  std::string files;
  for (const char* f : {"summary.csv", "summary.json", "vehicle.csv"}) {
    std::error_code ec;
    // Only files present in the folder are linked. A path that cannot be checked counts as absent,
    // because the error goes into ec and is not thrown.
    if (!fs::exists(run.folder / f, ec)) continue;
    files += (files.empty() ? "" : ", ") + fileLink(run, f);
  }
  const std::size_t n = run.simulations();
  // If more simulations follow than were counted and the count is still within the limit, it is
  // given as "more than N". A bare number there would contradict the claim that the run is too
  // large.
  return "<p class=\"note\">This run is too large to draw here: it has " +
         (run.traces.more && n <= kPageSimulations ? "more than " + std::to_string(n)
                                                   : std::to_string(n)) +
         " simulations, and a page draws at most " + std::to_string(kPageSimulations) +
         ". Its files hold them all" + (files.empty() ? "" : ": " + files) + ".</p>\n";
}

// ---- Tables ----

std::string runTable(const RunFolder& run, const std::string& id) {
  const Summary& s = run.summary;
  // Absent fields are shown as "not recorded" and not left out, so the table keeps the same rows
  // for every run; only --car is dropped when it was not used.
  auto rec = [](const std::optional<std::string>& v) { return v ? *v : "not recorded"; };
  Table t{id, "The run", {"item", "value"}, {}, {}};
  t.rows.push_back({"folder", run.name});
  t.rows.push_back({"deck", rec(s.deck)});
  t.rows.push_back({"--set", rec(s.set)});
  if (s.carFile) t.rows.push_back({"--car", *s.carFile});
  t.rows.push_back({"library", rec(s.library)});
  t.rows.push_back({"zelto-host version", rec(s.hostVersion)});
  t.rows.push_back({"wall time", s.wallTime ? fixed(*s.wallTime, 2) + " s" : "not recorded"});
  // Falls back to the closing line of the log when summary.json gives no state.
  t.rows.push_back({"state", s.state              ? *s.state
                             : run.ending.empty() ? "not recorded"
                                                  : run.ending});
  return table(t);
}

std::string carTable(const RunFolder& run, const std::string& id) {
  const Summary& s = run.summary;
  Table t{id,
          "The car",
          {"key", "value", "unit", "default", "from"},
          {},
          {false, true, false, false, false}};
  // carRecorded, not an empty list, decides this branch. The placeholder row has five cells to
  // match the five columns.
  if (!s.carRecorded) {
    t.rows.push_back({"not recorded", "", "", "", ""});
    return table(t) +
           "<p class=\"note\">This run's summary.json does not record the car's values; the "
           "deck and its --set values give them.</p>\n";
  }
  for (const CarValue& c : s.car) {
    // isDefault has three readings: true gives "default", false gives "set", and no value means
    // the summary did not say.
    t.rows.push_back({c.key, c.value, c.unit,
                      c.isDefault ? (*c.isDefault ? "default" : "set") : "not recorded",
                      c.source.empty() ? "not recorded" : c.source});
  }
  return table(t);
}

namespace {

// The summary's columns that read better joined or named; any other column is shown as it is.
struct Shown {
  std::string header;
  // Takes the table and row as arguments. An empty result means there is nothing to show for that
  // row, and summaryTable uses this to drop columns that are empty throughout.
  std::function<std::string(const Csv&, std::size_t)> cell;
  bool numeric;
  std::vector<std::string> uses;  // the columns it stands for
};

// Folds up to three columns into one cell. With wheel_lift "yes", lift_wheel "rear-left" and
// lift_time_s "3.2" it gives "rear-left at 3.2 s". An empty flag gives an empty cell, and any
// other word, such as "no", is shown as it stands.
std::string yesAt(const Csv& c, std::size_t r, const char* flag, const char* what,
                  const char* time) {
  const std::string& f = c.cell(r, c.column(flag));
  if (f.empty()) return "";
  if (f != "yes") return f;
  // A null `what` means the event has no wheel or side to name, as with a rollover, so the cell
  // starts with "yes".
  std::string out = what ? c.cell(r, c.column(what)) : std::string("yes");
  const std::string& t = c.cell(r, c.column(time));
  if (!t.empty()) out += " at " + t + " s";
  return out;
}

}  // namespace

std::string summaryTable(const RunFolder& run, const std::string& id) {
  if (!run.hasTable) {
    return "<p class=\"note\">No summary.csv in this folder.</p>\n";
  }
  const Csv& c = run.table;
  if (c.rows.empty()) {
    return "<p class=\"note\">summary.csv holds no simulation: the deck ran none.</p>\n";
  }
  // Makes a cell function that looks its column up by name on every call, so the order of columns
  // in the file does not matter. It keeps only the pointer, so the name must be a string literal
  // or something else that lasts as long.
  auto plain = [](const char* name) {
    return [name](const Csv& t, std::size_t r) { return t.cell(r, t.column(name)); };
  };
  // The order here is the order of the columns on the page. The first five are kept even when
  // empty, by position, so inserting an entry among them changes which ones get that treatment.
  std::vector<Shown> shown = {
      {"sim", plain("simulation"), true, {"simulation"}},
      {"speed km/h", plain("speed_km_h"), true, {"speed_km_h"}},
      {"steer", plain("steer"), false, {"steer"}},
      {"direction", plain("direction"), false, {"direction"}},
      {"state", plain("state"), false, {"state"}},
      {"interrupted at s", plain("interrupted_at_s"), true, {"interrupted_at_s"}},
      {"cut short", plain("cut_short"), false, {"cut_short"}},
      {"peak lateral acc. g",
       plain("peak_lateral_acceleration_g"),
       true,
       {"peak_lateral_acceleration_g"}},
      {"peak roll deg", plain("peak_roll_deg"), true, {"peak_roll_deg"}},
      {"peak yaw rate deg/s", plain("peak_yaw_rate_deg_s"), true, {"peak_yaw_rate_deg_s"}},
      {"peak sideslip deg", plain("peak_sideslip_deg"), true, {"peak_sideslip_deg"}},
      {"largest lift mm",
       [](const Csv& t, std::size_t r) {
         // Starting below zero lets a lift of exactly 0 count as found and show "0", while a row
         // with no readable lift gives an empty cell. Lifts of 0, 12.3, 0 and 48.7 give "48.7
         // rear-right". On a tie the first wheel is kept.
         double best = -1;
         int which = -1;
         // These must stay in the order of kWheelNames, because the index found here picks the
         // name.
         const char* cols[] = {"max_lift_front_left_mm", "max_lift_front_right_mm",
                               "max_lift_rear_left_mm", "max_lift_rear_right_mm"};
         for (int k = 0; k < 4; ++k) {
           if (auto v = number(t.cell(r, t.column(cols[k]))); v && *v > best) best = *v, which = k;
         }
         if (which < 0) return std::string();
         return best > 0 ? fixed(best, 1) + " " + kWheelNames[which] : std::string("0");
       },
       true,
       {"max_lift_front_left_mm", "max_lift_front_right_mm", "max_lift_rear_left_mm",
        "max_lift_rear_right_mm"}},
      {"first wheel lift",
       [](const Csv& t, std::size_t r) {
         return yesAt(t, r, "wheel_lift", "lift_wheel", "lift_time_s");
       },
       false,
       {"wheel_lift", "lift_wheel", "lift_time_s"}},
      {"two-wheel lift",
       [](const Csv& t, std::size_t r) {
         return yesAt(t, r, "two_wheel_lift", "two_wheel_lift_side", "two_wheel_lift_time_s");
       },
       false,
       {"two_wheel_lift", "two_wheel_lift_side", "two_wheel_lift_time_s"}},
      {"rollover",
       [](const Csv& t, std::size_t r) {
         return yesAt(t, r, "rolled_over", nullptr, "rolled_over_time_s");
       },
       false,
       {"rolled_over", "rolled_over_time_s"}},
      {"spin-out",
       [](const Csv& t, std::size_t r) {
         return yesAt(t, r, "spun_out", nullptr, "spun_out_time_s");
       },
       false,
       {"spun_out", "spun_out_time_s"}},
      {"start speed km/h", plain("start_speed_km_h"), true, {"start_speed_km_h"}},
      {"end speed km/h", plain("end_speed_km_h"), true, {"end_speed_km_h"}},
      {"settled wheel deg", plain("settled_wheel_deg"), true, {"settled_wheel_deg"}},
      {"settle time s", plain("settle_time_s"), true, {"settle_time_s"}},
      {"drift at 100 m m", plain("drift_100m_m"), true, {"drift_100m_m"}},
      {"drift at end m", plain("drift_end_m"), true, {"drift_end_m"}},
  };
  // Collects every file column already covered, including those folded into a joined cell, so that
  // the loop below adds only the unknown ones.
  std::set<std::string> known;
  for (const Shown& s : shown) known.insert(s.uses.begin(), s.uses.end());
  for (const std::string& h : c.header) {
    if (!known.count(h)) {
      // The header is captured by value, so the cell function owns the name it looks up. Unknown
      // columns come last, in file order, and are laid out as numbers.
      shown.push_back(
          {h, [h](const Csv& t, std::size_t r) { return t.cell(r, t.column(h)); }, true, {h}});
    }
  }
  Table t{id, "Summary (summary.csv): one row per simulation; times are the deck's", {}, {}, {}};
  std::vector<std::size_t> keep;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    // A joined column counts as in the file when at least one of its source columns is there.
    const bool inFile = std::any_of(shown[k].uses.begin(), shown[k].uses.end(),
                                    [&](const std::string& u) { return c.column(u) >= 0; });
    bool any = false;
    // Stops at the first filled cell. This also runs for columns the file lacks, so Csv::cell has
    // to accept the negative index that column() gives for them.
    for (std::size_t r = 0; r < c.rows.size() && !any; ++r) any = !shown[k].cell(c, r).empty();
    // An empty column is left out unless it is one of the first five (a table of no rows keeps
    // its header).
    if (inFile && (any || k < 5)) keep.push_back(k);
  }
  for (std::size_t k : keep) {
    t.header.push_back(shown[k].header);
    t.numeric.push_back(shown[k].numeric);
  }
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    std::vector<std::string> row;
    for (std::size_t k : keep) row.push_back(shown[k].cell(c, r));
    t.rows.push_back(std::move(row));
  }
  // count can exceed the rows held in memory; the note then says how many are shown and links to
  // the full file.
  if (c.count <= c.rows.size()) return table(t);
  return table(t) + "<p class=\"note\">The first " + std::to_string(c.rows.size()) + " of " +
         std::to_string(c.count) + " simulations; " + fileLink(run, "summary.csv") +
         " holds them all.</p>\n";
}

std::string tiltTable(const RunFolder& run, const std::string& id) {
  // Most of a page's callers join this in without a test, so a run without tilt tables adds
  // nothing, not even a heading.
  if (run.summary.tiltTables.empty()) return "";
  Table t{id,
          "Tilt table",
          {"deck line", "rate deg/s", "lift angle deg", "static stability factor",
           "lift threshold angle deg", "rolled over"},
          {},
          {true, true, true, true, true, false}};
  for (const TiltTable& x : run.summary.tiltTables) {
    t.rows.push_back({std::to_string(x.line), shortNumber(x.rate), fixed(x.liftAngle, 3),
                      fixed(x.ssf, 4), fixed(x.threshold, 3), x.rolledOver ? "yes" : "no"});
  }
  return table(t);
}

// ---- Charts ----

namespace {

// One run as a chart draws it.
struct Drawn {
  // The three pointers are borrowed from the cars passed to drawn() and are never null in its
  // result.
  const Car* car = nullptr;
  const Simulation* sim = nullptr;
  const Trace* trace = nullptr;
  // The label is the full wording for the single-car legend; the dash pattern marks the steering
  // direction.
  std::string colour, dash, label;
  std::string tag;  // short, for hover texts: "sim 5"
};

// Only right-first runs are dashed; left-first runs and runs without a direction are solid. The
// legend's swatch repeats this pattern, so change both.
std::string dashOf(const std::string& direction) {
  return direction == "right" ? "7 4" : "";
}

// The runs of every car that `wanted` picks and that have time histories, with their styles.
std::vector<Drawn> drawn(const std::vector<Car>& cars,
                         const std::function<bool(const Simulation&)>& wanted) {
  std::vector<Drawn> out;
  for (const Car& car : cars) {
    for (const Simulation& s : car.run->summary.simulations) {
      if (!wanted(s)) continue;
      // Histories are matched by simulation number, not by position, as the summary and
      // vehicle.csv need not hold the same simulations.
      const Trace* t = car.run->traces.find(s.number);
      if (!t || t->t.empty()) continue;
      out.push_back({&car, &s, t, car.colour, dashOf(s.direction), "", ""});
    }
  }
  const bool several = cars.size() > 1;
  // One car: a colour per speed where each speed has at most one run each way, else per run.
  std::set<std::pair<double, std::string>> seen;
  // Colour per speed works only if colour and dash together still tell the runs apart. A run
  // without a left or right direction, or a second run with the same speed and direction, ends it
  // for the whole chart.
  bool perSpeed = !several;
  for (const Drawn& d : out) {
    if ((d.sim->direction != "left" && d.sim->direction != "right") ||
        !seen.insert({d.sim->speed, d.sim->direction}).second) {
      perSpeed = false;
    }
  }
  std::map<double, std::size_t> speeds;
  // Numbers the speeds in the order first met; emplace leaves a known speed alone. Runs at 56
  // left, 56 right and 64 left get colours 0, 0 and 1, while a second 56 left would make the
  // colours 0, 1, 2 and 3.
  for (const Drawn& d : out) speeds.emplace(d.sim->speed, speeds.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    Drawn& d = out[i];
    // With several cars the colour already stands for the car and is left alone.
    if (!several) d.colour = svg::colour(perSpeed ? speeds[d.sim->speed] : i);
    std::string dir = d.sim->direction == "left" || d.sim->direction == "right"
                          ? ", " + d.sim->direction + " first"
                          : "";
    d.label = (several ? d.car->label + ": " : std::string()) + "simulation " +
              std::to_string(d.sim->number) + ", " + speedText(d.sim->speed) + ", " + d.sim->steer +
              dir;
    d.tag =
        (several ? d.car->label + ", " : std::string()) + "sim " + std::to_string(d.sim->number);
  }
  return out;
}

std::string legend(const std::vector<Car>& cars, const std::vector<Drawn>& runs) {
  std::string out = "<div class=\"legend\">";
  // For several cars the legend explains the code once, colour for the car and dash for the
  // direction, since a line per run would grow too long. For one car each run has its own entry.
  if (cars.size() > 1) {
    for (const Car& c : cars) {
      out += "<span>" + svg::boxSwatch(c.colour) + escape(c.label) + "</span>";
    }
    out += "<span>" + svg::lineSwatch("#444", "") + "left first</span><span>" +
           svg::lineSwatch("#444", "7 4") + "right first</span>";
  } else {
    for (const Drawn& d : runs) {
      out += "<span>" + svg::lineSwatch(d.colour, d.dash) + escape(d.label) + "</span>";
    }
  }
  return out + "</div>\n";
}

// Histories carry deck time, so runs later in the deck start late; taking off each run's start
// lets them be laid over each other.
std::vector<double> since(const Trace& t) {
  std::vector<double> x(t.t.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = t.t[i] - t.start;
  return x;
}

// The value of `y` at deck time `time`, between the rows around it.
double at(const Trace& tr, const std::vector<double>& y, double time) {
  // Linear interpolation that holds the end values outside the recorded span. With rows at 1.0 s
  // and 1.2 s holding 10 and 20, time 1.05 gives f = 0.25 and 12.5. Times must ascend for
  // lower_bound, and `y` needs one value per time.
  if (y.empty() || tr.t.empty()) return kNaN;
  const auto it = std::lower_bound(tr.t.begin(), tr.t.end(), time);
  if (it == tr.t.begin()) return y.front();
  if (it == tr.t.end()) return y.back();
  const std::size_t i = static_cast<std::size_t>(it - tr.t.begin());
  // lower_bound puts the row before strictly below `time` and this one at or above it, so the
  // divisor is greater than zero.
  const double f = (time - tr.t[i - 1]) / (tr.t[i] - tr.t[i - 1]);
  return y[i - 1] + f * (y[i] - y[i - 1]);
}

struct Event {
  svg::Shape shape;
  const char* name;
  // A pointer to the member that holds the event's deck time, so one loop can place all four kinds
  // of marker; an unset time means the event did not happen.
  std::optional<double> Simulation::*time;
};
const Event kEvents[] = {{svg::Shape::circle, "first wheel lift", &Simulation::liftTime},
                         {svg::Shape::triangle, "two-wheel lift", &Simulation::twoWheelLiftTime},
                         {svg::Shape::cross, "rollover", &Simulation::rolledOverTime},
                         {svg::Shape::diamond, "spin-out", &Simulation::spunOutTime}};

std::string eventLegend() {
  std::string out = "<div class=\"legend\">";
  for (const Event& e : kEvents) {
    out += "<span><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\" aria-hidden=\"true\">" +
           svg::shape(e.shape, 7, 7, "#333", 4.5) + "</svg>" + e.name + "</span>";
  }
  return out + "</div>\n";
}

// The height a tip-up is judged on: the lower wheel of the higher side.
std::vector<double> sideLift(const Trace& t) {
  std::vector<double> out;
  // Without all four wheels the height cannot be judged, so the result is empty and the lift panel
  // skips the run.
  if (t.lift[0].empty() || t.lift[1].empty() || t.lift[2].empty() || t.lift[3].empty()) return out;
  for (std::size_t i = 0; i < t.lift[0].size(); ++i) {
    // The lower wheel of a side tells how far both are up. Left wheels at 60 and 40 mm with right
    // wheels at 0 and 5 mm give max(40, 0) = 40.
    out.push_back(
        std::max(std::min(t.lift[0][i], t.lift[2][i]), std::min(t.lift[1][i], t.lift[3][i])));
  }
  return out;
}
std::vector<double> highestLift(const Trace& t) {
  std::vector<double> out;
  // Uses the same all-or-nothing rule as sideLift, so the two curves appear together or not at
  // all.
  for (int k = 0; k < 4; ++k) {
    if (t.lift[k].empty()) return {};
  }
  for (std::size_t i = 0; i < t.lift[0].size(); ++i) {
    out.push_back(std::max({t.lift[0][i], t.lift[1][i], t.lift[2][i], t.lift[3][i]}));
  }
  return out;
}

// With several cars a chart is shared and appears once, so its id needs no prefix; with one car
// the prefix keeps it apart from that of another car on the same page.
std::string idOf(const std::vector<Car>& cars, const std::string& name) {
  return (cars.size() == 1 ? cars.front().idPrefix : std::string()) + name;
}

}  // namespace

std::string sweptSteerSection(const std::vector<Car>& cars) {
  // Only simulations with steer "ramp" belong here; a deck without any gives no section.
  const auto runs = drawn(cars, [](const Simulation& s) { return s.steer == "ramp"; });
  if (runs.empty()) return "";
  svg::Chart c;
  c.id = idOf(cars, "swept-steer");
  c.title = "Lateral acceleration against steering-wheel angle";
  c.xLabel = "Steering-wheel angle (deg, either way)";
  c.yLabel = "Lateral acceleration (g, either way)";
  c.width = 720;
  c.height = 330;
  c.zeroInRange = true;
  for (const Drawn& d : runs) {
    // Both columns are needed to draw a curve; a file may lack either one.
    if (d.trace->steer.empty() || d.trace->ay.empty()) continue;
    svg::Series s{{}, {}, d.colour, d.dash, 1.8, d.label};
    for (std::size_t i = 0; i < d.trace->steer.size(); ++i) {
      // Absolute values fold left and right ramps onto the same quadrant, where a difference
      // between the two directions shows as a gap between the curves.
      s.x.push_back(std::fabs(d.trace->steer[i]));
      s.y.push_back(std::fabs(d.trace->ay[i]));
    }
    c.series.push_back(std::move(s));
  }
  return "<section id=\"" + escape(idOf(cars, "swept-steer-section")) +
         "\"><h2>Swept steer</h2>\n" + legend(cars, runs) + "<figure>" + svg::chart(c) +
         "<figcaption>Each ramp steer's lateral acceleration as the steering wheel turns, "
         "from vehicle.csv; left and right ramps drawn on one side.</figcaption></figure>"
         "</section>\n";
}

// `verdict` is used only as heading text and is escaped here. The single-run page passes one
// verdict and the comparison passes all of them joined.
std::string fishhookSection(const std::vector<Car>& cars, const std::string& verdict) {
  const auto runs = drawn(cars, [](const Simulation& s) { return s.fishhook(); });
  if (runs.empty()) return "";
  struct Panel {
    const char* id;
    const char* title;
    const char* unit;
    // Takes a history and returns one value per row, or an empty vector when the file lacks the
    // column, which leaves the run out of that panel.
    std::function<std::vector<double>(const Trace&)> y;
    // A finite value draws a horizontal threshold line; the default NaN draws none.
    double rule = kNaN;
    bool zero = true;  // the range takes in 0
  };
  // All cars share one lift panel, so there is one threshold: that of the first car with a
  // protocol verdict, or 50.8 mm when none has one.
  const double tipUp = [&] {
    for (const Car& c : cars) {
      if (c.run->summary.verdict) return c.run->summary.verdict->tipUpLift;
    }
    return 50.8;
  }();
  const std::vector<Panel> panels = {
      {"steer", "Steering-wheel angle", "deg", [](const Trace& t) { return t.steer; }},
      {"roll", "Roll angle", "deg", [](const Trace& t) { return t.roll; }},
      {"ay", "Lateral acceleration", "g", [](const Trace& t) { return t.ay; }},
      {"yaw", "Yaw rate", "deg/s", [](const Trace& t) { return t.yawRate; }},
      {"lift", "Wheel lift: both wheels of the higher side", "mm", sideLift, tipUp},
      {"sideslip", "Sideslip angle", "deg", [](const Trace& t) { return t.sideslip; }},
      {"speed", "Forward speed", "km/h", [](const Trace& t) { return t.speed; }, kNaN, false},
  };
  std::string out = "<section id=\"" + escape(idOf(cars, "fishhook-section")) +
                    "\"><h2>Fishhooks: " + escape(verdict) + "</h2>\n" + legend(cars, runs) +
                    eventLegend() + "<div class=\"panels\">";
  for (const Panel& p : panels) {
    svg::Chart c;
    c.id = idOf(cars, std::string("fishhook-") + p.id);
    c.title = p.title;
    c.xLabel = "Time from the start of the run (s)";
    // The lift panel's title is too long for an axis, so a short word replaces it. The match is on
    // the full title, so rewording it in the list above means rewording it here.
    c.yLabel = std::string(p.title == std::string("Wheel lift: both wheels of the higher side")
                               ? "Lift"
                               : p.title) +
               " (" + p.unit + ")";
    c.zeroInRange = p.zero;
    if (std::isfinite(p.rule)) {
      c.rules.push_back({p.rule, false, "tip-up " + shortNumber(p.rule) + " mm", "#b3261e"});
    }
    for (const Drawn& d : runs) {
      const std::vector<double> y = p.y(*d.trace);
      // Skips the event markers too, as there is no curve to set them on.
      if (y.empty()) continue;
      const std::vector<double> x = since(*d.trace);
      c.series.push_back({x, y, d.colour, d.dash, 1.6, d.tag});
      if (std::string(p.id) == "lift") {
        // The highest wheel, thin, behind the side's lift.
        c.series.push_back(
            {x, highestLift(*d.trace), d.colour, d.dash, 0.7, d.tag + ": highest wheel"});
      }
      for (const Event& e : kEvents) {
        const auto& when = d.sim->*e.time;
        if (!when) continue;
        // The marker sits on the curve: its height is looked up in deck time, while its position
        // along the axis is taken from the run's start, as the curve's is.
        c.markers.push_back({*when - d.trace->start, at(*d.trace, y, *when), d.colour, e.shape,
                             d.tag + ": " + e.name + " at t = " + fixed(*when, 2) + " s"});
      }
    }
    out += "<figure>" + svg::chart(c) + "</figure>";
  }
  out +=
      "</div><p class=\"note\">From vehicle.csv, against the time from each run's start. The "
      "lift panel draws, per run, the lower wheel of the higher side (the height a tip-up is "
      "judged on) and, thin, the highest wheel.</p></section>\n";
  return out;
}

std::string handsOffSection(const std::vector<Car>& cars) {
  // Runs with steer "none" may occur in decks that have nothing to do with hands-off driving, so
  // the section opens only when at least one hands-off run exists.
  bool any = false;
  for (const Car& c : cars) {
    for (const Simulation& s : c.run->summary.simulations) any = any || s.steer == "hands-off";
  }
  if (!any) return "";
  // The hands-off runs and the runs beside them with the wheel held (the trimmed ones).
  const auto runs =
      drawn(cars, [](const Simulation& s) { return s.steer == "hands-off" || s.steer == "none"; });
  if (runs.empty()) return "";
  std::string out = "<section id=\"" + escape(idOf(cars, "hands-off-section")) +
                    "\"><h2>Hands off</h2>\n" + legend(cars, runs) + "<div class=\"panels\">";
  struct Panel {
    const char* id;
    const char* title;
    const char* yLabel;
    // A pointer to the history to plot, which lets one loop serve both panels; an empty history
    // skips the run.
    std::vector<double> Trace::*y;
  };
  for (const Panel& p : {Panel{"handsoff-steer", "Steering-wheel angle",
                               "Steering-wheel angle (deg)", &Trace::steer},
                         Panel{"handsoff-drift", "Drift from the start line",
                               "Drift, left positive (m)", &Trace::drift}}) {
    svg::Chart c;
    c.id = idOf(cars, p.id);
    c.title = p.title;
    c.xLabel = "Time from the start of the run (s)";
    c.yLabel = p.yLabel;
    c.zeroInRange = true;
    for (const Drawn& d : runs) {
      const auto& y = (*d.trace).*p.y;
      if (!y.empty()) c.series.push_back({since(*d.trace), y, d.colour, d.dash, 1.8, d.tag});
    }
    out += "<figure>" + svg::chart(c) + "</figure>";
  }
  out +=
      "</div><p class=\"note\">Runs with steer hands-off (the wheel free: untrimmed) and with "
      "steer none (the wheel held, with any offset the library set: trimmed).</p></section>\n";
  return out;
}

std::string pathSection(const std::vector<Car>& cars) {
  // Takes every kind of steer: any run with a history may have a path.
  const auto runs = drawn(cars, [](const Simulation&) { return true; });
  bool fromFile = false, integrated = false;
  svg::Chart c;
  c.id = idOf(cars, "path");
  c.title = "Path on the ground, seen from above";
  c.xLabel = "Forward from the run's start (m)";
  c.yLabel = "To the left (m)";
  c.width = 1000;
  c.height = 340;
  // One scale for both axes keeps the shape of the path true, so a turn's radius can be judged by
  // eye.
  c.equalScale = true;
  for (const Drawn& d : runs) {
    if (d.trace->x.empty()) continue;
    // The flags gather over all cars drawn, because a comparison can mix files with a ground
    // position and files without. The caption then uses its third wording.
    fromFile = fromFile || d.car->run->traces.groundFromFile;
    integrated = integrated || d.car->run->traces.pathIntegrated;
    c.series.push_back({d.trace->x, d.trace->y, d.colour, d.dash, 1.6, d.tag});
    for (const Event& e : kEvents) {
      const auto& when = d.sim->*e.time;
      if (!when) continue;
      // Both coordinates are interpolated at the same deck time, which puts the marker on the path
      // between two rows.
      c.markers.push_back({at(*d.trace, d.trace->x, *when), at(*d.trace, d.trace->y, *when),
                           d.colour, e.shape, d.tag + ": " + e.name});
    }
  }
  if (c.series.empty()) return "";
  std::string how = fromFile && !integrated
                        ? "from vehicle.csv's ground position (ground_x_m, ground_y_m)"
                    : integrated && !fromFile
                        ? "worked out from vehicle.csv's speed, yaw angle and lateral velocity "
                          "(the file has no ground position); each run starts at the origin, "
                          "heading along the x axis"
                        : "from the ground position where the file has one, else worked out from "
                          "speed, yaw angle and lateral velocity";
  return "<section id=\"" + escape(idOf(cars, "path-section")) +
         "\"><h2>Top view of the path</h2>\n" + legend(cars, runs) + eventLegend() + "<figure>" +
         svg::chart(c) + "<figcaption>Equal scales across and along; the path " + escape(how) +
         ".</figcaption></figure></section>\n";
}

// ---- The rear view ----

namespace {

// How bad a run went, for the choice of the run each speed shows.
std::tuple<int, int, int, double, double> badness(const Simulation& s) {
  // Tuples compare from the left, so a later entry matters only when all earlier ones are equal. A
  // spin-out with 10 mm of lift outranks a two-wheel lift of 80 mm, and the peak roll only settles
  // ties. The section's note spells out this order, so keep them in step.
  const double lift = *std::max_element(s.maxLift.begin(), s.maxLift.end());
  return {s.rolledOver, s.spunOut, s.twoWheelLiftTime.has_value(), lift, std::fabs(s.peakRoll)};
}

struct Geometry {
  // All four are in metres; rearView scales them to pixels.
  double track, cgHeight, wheelRadius, rollCentre;
  bool recorded;
};

Geometry geometryOf(const RunFolder& run) {
  const vehicle::Parameters defaults;
  const Summary& s = run.summary;
  // Each value falls back by itself, so a car that records only some keys is drawn with its own
  // values where it has them.
  Geometry g{s.carNumber("rear_track").value_or(defaults.rearTrack),
             s.carNumber("cg_height").value_or(defaults.cgHeight),
             s.carNumber("wheel_radius").value_or(defaults.wheelRadius),
             s.carNumber("rear_roll_centre").value_or(defaults.rearRollCentre),
             s.carNumber("rear_track") && s.carNumber("cg_height")};
  return g;
}

// One decimal is fine enough for pixels and keeps the page small. The script's f1 rounds the same
// way.
std::string n1(double v) {
  return fixed(v, 1);
}

std::string rearView(const Car& car, const Trace& tr, const std::string& id,
                     const std::string& heading) {
  const Geometry g = geometryOf(*car.run);
  // The frames: at most about 400 of the thinned rows.
  std::vector<std::size_t> frames;
  const std::size_t n = tr.t.size();
  // Rounds up so that the steps do not give more than 400 frames: 400 rows give step 1, and 401
  // rows give step 2. With 2000 rows the step is 5 and the last frame taken is row 1995.
  const std::size_t step = std::max<std::size_t>(1, (n + 399) / 400);
  for (std::size_t i = 0; i < n; i += step) frames.push_back(i);
  // Adds the final row when the steps miss it, so playing ends where the run ends. This can bring
  // the number of frames to 401.
  if (!frames.empty() && frames.back() != n - 1) frames.push_back(n - 1);
  // A value missing from a row (an empty or unreadable cell) is drawn as 0, so that the picture
  // and its data stay numbers.
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  // A column the file lacks is drawn as a wheel on the road, in the same way as a single missing
  // cell.
  auto liftAt = [&](int k, std::size_t i) {
    return tr.lift[k].empty() ? 0.0 : finite(tr.lift[k][i]);
  };
  auto rollAt = [&](std::size_t i) { return tr.roll.empty() ? 0.0 : finite(tr.roll[i]); };
  auto timeAt = [&](std::size_t i) { return finite(tr.t[i] - tr.start); };
  // The still picture shows the moment of the largest roll.
  std::size_t shown = 0;
  // `shown` is an index into frames, not into the rows, because the slider counts frames. The
  // strict comparison keeps the earliest of equal rolls.
  for (std::size_t f = 0; f < frames.size(); ++f) {
    if (std::fabs(rollAt(frames[f])) > std::fabs(rollAt(frames[shown]))) shown = f;
  }
  // The body's height is not a recorded value, so it is derived from the centre of gravity: 0.8 m
  // gives a roof at 2.08 m. The limits keep an odd value drawable: 0.4 m would give 1.04 and is
  // raised to 1.2.
  const double roof = std::clamp(2.6 * g.cgHeight, 1.2, 3.4);
  const double W = 380, H = 320, ground = 262;
  // Takes the tighter of the width and the height limit. A track of 1.5 m allows 230 / 1.85 = 124
  // px per m and a roof of 2.08 m allows 190 / 2.08 = 91, so 91 is used.
  const double s = std::min(230.0 / (g.track + 0.35), 190.0 / roof);  // px per m
  const double k = s / 1000.0;                                        // px per mm
  // SVG's y axis points down, so heights above the road are subtracted from `ground`.
  const double cx = W / 2, cy = ground - g.rollCentre * s;
  const double half = g.track / 2 * s, tyreW = 0.21 * s, r = g.wheelRadius * s;
  // Draws a wheel at rest, with its lowest edge on the road; lifts come only from the transforms
  // of the groups around it. Front wheels are bare outlines, so the rear ones stay readable where
  // they overlap.
  auto wheel = [&](int which, double x, bool front) {
    std::string out = "<g class=\"wheel\" data-wheel=\"" + std::to_string(which) + "\"><rect x=\"" +
                      n1(x - tyreW / 2) + "\" y=\"" + n1(ground - 2 * r) + "\" width=\"" +
                      n1(tyreW) + "\" height=\"" + n1(2 * r) + "\" rx=\"" + n1(tyreW * 0.25) + "\"";
    out += front ? " fill=\"none\" stroke=\"#8a94a1\" stroke-dasharray=\"3 2\"/>"
                 : " fill=\"#2b2f36\"/><rect x=\"" + n1(x - tyreW * 0.3) + "\" y=\"" +
                       n1(ground - r - r * 0.45) + "\" width=\"" + n1(tyreW * 0.6) +
                       "\" height=\"" + n1(r * 0.9) + "\" fill=\"#9aa3ad\"/>";
    return out + "</g>";
  };
  // Like the wheels, the body is drawn upright at rest, symmetric about cx, and only bodyTransform
  // turns it.
  const double bodyHalf = half + tyreW * 0.62, bottom = ground - g.wheelRadius * 1.05 * s,
               shoulder = ground - roof * 0.6 * s, top = ground - roof * s;
  std::string body =
      "<path d=\"M" + n1(cx - bodyHalf) + " " + n1(bottom) + "L" + n1(cx + bodyHalf) + " " +
      n1(bottom) + "L" + n1(cx + bodyHalf) + " " + n1(shoulder) + "L" + n1(cx + bodyHalf * 0.78) +
      " " + n1(shoulder - 4) + "L" + n1(cx + bodyHalf * 0.62) + " " + n1(top) + "L" +
      n1(cx - bodyHalf * 0.62) + " " + n1(top) + "L" + n1(cx - bodyHalf * 0.78) + " " +
      n1(shoulder - 4) + "L" + n1(cx - bodyHalf) + " " + n1(shoulder) +
      "Z\" fill=\"#c9d6e6\" fill-opacity=\"0.88\" stroke=\"#24598f\" stroke-width=\"1.5\"/>" +
      "<path d=\"M" + n1(cx - bodyHalf * 0.7) + " " + n1(shoulder - 8) + "L" +
      n1(cx - bodyHalf * 0.57) + " " + n1(top + 7) + "L" + n1(cx + bodyHalf * 0.57) + " " +
      n1(top + 7) + "L" + n1(cx + bodyHalf * 0.7) + " " + n1(shoulder - 8) +
      "Z\" fill=\"#eef3f9\" stroke=\"#24598f\" stroke-width=\"0.8\"/>" +
      // Lamps, so that the side that rises is plain to see.
      "<rect x=\"" + n1(cx - bodyHalf + 4) + "\" y=\"" + n1(shoulder + 6) +
      "\" width=\"16\" height=\"8\" fill=\"#d1495b\"/>" + "<rect x=\"" + n1(cx + bodyHalf - 20) +
      "\" y=\"" + n1(shoulder + 6) + "\" width=\"16\" height=\"8\" fill=\"#d1495b\"/>" +
      // The centre of gravity.
      "<circle cx=\"" + n1(cx) + "\" cy=\"" + n1(ground - g.cgHeight * s) +
      "\" r=\"5.5\" fill=\"#fff\" stroke=\"#1d2430\" stroke-width=\"1.2\"/><path d=\"M" + n1(cx) +
      " " + n1(ground - g.cgHeight * s - 5.5) + "A5.5 5.5 0 0 1 " + n1(cx + 5.5) + " " +
      n1(ground - g.cgHeight * s) + "L" + n1(cx) + " " + n1(ground - g.cgHeight * s) + "Z M" +
      n1(cx) + " " + n1(ground - g.cgHeight * s + 5.5) + "A5.5 5.5 0 0 1 " + n1(cx - 5.5) + " " +
      n1(ground - g.cgHeight * s) + "L" + n1(cx) + " " + n1(ground - g.cgHeight * s) +
      "Z\" fill=\"#1d2430\"/>";
  // The state at one frame, as the script sets it too.
  const std::size_t i0 = frames.empty() ? 0 : frames[shown];
  // The rear axle pivots about the lower wheel's contact point by the tilt its two lifts give
  // it and rises by the lower lift; the body rolls on it, about the roll centre, by what is left
  // of its roll angle to the road.
  auto tilt = [&](std::size_t i) {
    // Left lift minus right lift over the track, with mm turned into m. Rear lifts of 300 and 0 mm
    // on a 1.5 m track give atan(0.2) = 11.31 degrees. SVG turns clockwise for a positive angle,
    // which raises the left side as wanted.
    return std::atan2((liftAt(2, i) - liftAt(3, i)) / 1000.0, g.track) * 180.0 / 3.14159265358979;
  };
  auto axleTransform = [&](std::size_t i) {
    const double l = liftAt(2, i), rr = liftAt(3, i);
    // The pivot is the contact point on the lower side: the right one when the left is higher or
    // both are equal. With lifts of 100 and 60 mm the axle rises by 60 and the tilt supplies the
    // rest.
    return "translate(0 " + n1(-std::min(l, rr) * k) + ") rotate(" + fixed(tilt(i), 2) + " " +
           n1(l >= rr ? cx + half : cx - half) + " " + n1(ground) + ")";
  };
  auto bodyTransform = [&](std::size_t i) {
    // The body sits inside the axle's group and inherits its tilt, so only the difference is
    // applied. A roll of 15 degrees with a tilt of 11.31 turns the body by 3.69; using the full
    // roll would count the tilt twice.
    return "rotate(" + fixed(rollAt(i) - tilt(i), 2) + " " + n1(cx) + " " + n1(cy) + ")";
  };
  // Front wheels just move up, each by its own lift, as no front axle is drawn.
  auto lifted = [&](int which, std::size_t i) {
    return "translate(0 " + n1(-liftAt(which, i) * k) + ")";
  };
  // The script reads these keys by name. The first six are fixed sizes: px per mm, the roll
  // centre's x and y, half the track in px, the ground line and the track in metres. The arrays
  // that follow hold one entry per frame.
  std::string data = "{\"k\":" + fixed(k, 5) + ",\"cx\":" + n1(cx) + ",\"cy\":" + n1(cy) +
                     ",\"hx\":" + n1(half) + ",\"gy\":" + n1(ground) +
                     ",\"tr\":" + fixed(g.track, 4) + ",\"t\":[";
  for (std::size_t f = 0; f < frames.size(); ++f)
    data += (f ? "," : "") + fixed(timeAt(frames[f]), 3);
  data += "],\"roll\":[";
  // Appended: GCC 12 at -O3 reports a false -Wrestrict for a literal joined to a std::string.
  for (std::size_t f = 0; f < frames.size(); ++f)
    data.append(f ? "," : "").append(fixed(rollAt(frames[f]), 2));
  data += "],\"lift\":[";
  // lift is indexed by wheel first and frame second. Each of the four lists must be as long as t,
  // because the script uses one index for all.
  for (int w = 0; w < 4; ++w) {
    if (w) data += ',';
    data += '[';
    for (std::size_t f = 0; f < frames.size(); ++f)
      data.append(f ? "," : "").append(fixed(liftAt(w, frames[f]), 1));
    data += "]";
  }
  data += "]}";
  auto status = [&](std::size_t i) {
    // Here a side's lift is its higher wheel, unlike the tip-up measure in sideLift, which takes
    // the lower one. The script writes the same line for each frame, so the wording must match to
    // avoid a jump when playing starts.
    return "t = " + fixed(timeAt(i), 2) + " s \u00b7 roll " + fixed(rollAt(i), 1) +
           "\u00b0 \u00b7 lift left " + fixed(std::max(liftAt(0, i), liftAt(2, i)), 0) +
           " mm, right " + fixed(std::max(liftAt(1, i), liftAt(3, i)), 0) + " mm";
  };
  std::string out = "<div class=\"rear\" id=\"" + escape(id) + "\"><h3>" + escape(heading) +
                    "</h3><svg viewBox=\"0 0 " + n1(W) + " " + n1(H) + "\" width=\"" + n1(W) +
                    "\" height=\"" + n1(H) + "\" role=\"img\" aria-label=\"rear view\">";
  out += "<rect x=\"0\" y=\"" + n1(ground) + "\" width=\"" + n1(W) + "\" height=\"" +
         n1(H - ground) + "\" fill=\"#eceff3\"/><line x1=\"0\" y1=\"" + n1(ground) + "\" x2=\"" +
         n1(W) + "\" y2=\"" + n1(ground) + "\" stroke=\"#5b6573\" stroke-width=\"1.5\"/>";
  out += "<text class=\"tk\" x=\"8\" y=\"16\">left</text><text class=\"tk\" x=\"" + n1(W - 8) +
         "\" y=\"16\" text-anchor=\"end\">right</text>";
  // Front wheels (behind, dashed), then the rear axle and its wheels, then the body.
  out += "<g transform=\"" + lifted(0, i0) + "\" class=\"lift0\">" + wheel(0, cx - half, true) +
         "</g>";
  out += "<g transform=\"" + lifted(1, i0) + "\" class=\"lift1\">" + wheel(1, cx + half, true) +
         "</g>";
  // Nesting matters: the body group lies inside the axle group, so its transform works in the
  // tilted axle's coordinates. The script finds the groups by the classes axle, body, lift0 and
  // lift1.
  out += "<g class=\"axle\" transform=\"" + axleTransform(i0) + "\"><line x1=\"" + n1(cx - half) +
         "\" y1=\"" + n1(ground - r) + "\" x2=\"" + n1(cx + half) + "\" y2=\"" + n1(ground - r) +
         "\" stroke=\"#5b6573\" stroke-width=\"4\" stroke-linecap=\"round\"/>" +
         wheel(2, cx - half, false) + wheel(3, cx + half, false) +
         "<g class=\"body\" transform=\"" + bodyTransform(i0) + "\">" + body + "</g></g>";
  // Dimensions, at the car's rest.
  const double dim = ground + 24;
  // The dimension lines stand outside the moving groups and so keep showing the car at rest.
  out += "<path d=\"M" + n1(cx - half) + " " + n1(dim - 5) + "v10M" + n1(cx + half) + " " +
         n1(dim - 5) + "v10M" + n1(cx - half) + " " + n1(dim) + "H" + n1(cx + half) +
         "\" stroke=\"#5b6573\" fill=\"none\"/><text class=\"tk\" x=\"" + n1(cx) + "\" y=\"" +
         n1(dim + 15) + "\" text-anchor=\"middle\">track " + fixed(g.track, 2) + " m</text>";
  const double cgx = 12, cgy = ground - g.cgHeight * s;
  out += "<path d=\"M" + n1(cgx - 4) + " " + n1(ground) + "h8M" + n1(cgx - 4) + " " + n1(cgy) +
         "h8M" + n1(cgx) + " " + n1(ground) + "V" + n1(cgy) +
         "\" stroke=\"#5b6573\" fill=\"none\"/><text class=\"tk\" x=\"" + n1(cgx - 4) + "\" y=\"" +
         n1(dim + 15) + "\">CG height " + fixed(g.cgHeight, 2) + " m</text>";
  // The controls start disabled and the script enables them, so a reader without scripts sees the
  // still picture and no dead buttons. The slider runs over frame indexes and starts at the frame
  // drawn.
  out +=
      "</svg><div class=\"ctl\"><button type=\"button\" class=\"play\" disabled>Play</button>"
      "<input type=\"range\" min=\"0\" max=\"" +
      std::to_string(frames.empty() ? 0 : frames.size() - 1) + "\" value=\"" +
      std::to_string(shown) +
      "\" step=\"1\" disabled aria-label=\"time\"></div>"
      "<div class=\"note status\">" +
      escape(status(i0)) +
      "</div>"
      "<script type=\"application/json\">" +
      data + "</script></div>";
  return out;
}

}  // namespace

std::string rearViewSection(const std::vector<Car>& cars, bool onePerCar) {
  std::string views;
  // Counts across all cars, so every view's id has its own number even where cars share an empty
  // prefix.
  int count = 0;
  bool defaults = false;
  for (const Car& car : cars) {
    // The worst run of each speed (or of the whole car).
    std::map<double, const Simulation*> worst;
    for (const Simulation& s : car.run->summary.simulations) {
      const Trace* t = car.run->traces.find(s.number);
      if (!t || t->t.empty()) continue;
      // Using one key for all simulations leaves a single worst run per car; otherwise the map
      // also sorts the views by rising speed.
      const double key = onePerCar ? 0.0 : s.speed;
      auto& w = worst[key];
      // The entry is null when a key is first met. A tie keeps the earlier simulation.
      if (!w || badness(s) > badness(*w)) w = &s;
    }
    // The note about default sizes appears only if a car that is really drawn lacks its recorded
    // values.
    if (!geometryOf(*car.run).recorded) defaults = defaults || !worst.empty();
    for (const auto& [speed, sim] : worst) {
      // This lookup cannot fail, because a simulation enters `worst` only after its history was
      // found above.
      const Trace& t = *car.run->traces.find(sim->number);
      std::string heading =
          (cars.size() > 1 ? car.label + ": " : std::string()) + speedText(sim->speed) +
          ", simulation " + std::to_string(sim->number) + " (" + sim->steer +
          (sim->direction == "left" || sim->direction == "right" ? ", " + sim->direction + " first"
                                                                 : std::string()) +
          ")";
      views += rearView(car, t, car.idPrefix + "rear-" + std::to_string(count++), heading);
    }
  }
  // The page code also takes the empty result as the sign to leave the script out.
  if (views.empty()) return "";
  return "<section id=\"" +
         escape(cars.size() == 1 ? cars.front().idPrefix + "rear-section" : "rear-section") +
         "\"><h2>Rear view</h2>\n<p class=\"note\">" +
         std::string(onePerCar ? "The worst run of each car" : "The worst run of each speed") +
         " (a rollover before a spin-out, before a two-wheel lift, before the largest lift), seen "
         "from behind and drawn to scale: the rear axle tilted by its wheels' lifts, the body "
         "on it at its roll angle to the road, turning about the rear roll centre; the rear "
         "wheels solid, the front ones dashed behind. "
         "The picture shows the moment of the largest roll; the slider and Play step through the "
         "run. " +
         (defaults ? "The car's values are not recorded: the track, centre of gravity height, "
                     "wheel radius and roll centre are the built-in car's defaults."
                   : std::string()) +
         "</p>" + views + "</section>\n";
}

// Runs for each .rear block by itself. show(i) repeats the formulas of tilt, axleTransform,
// bodyTransform and lifted on the JSON data. Playing follows the clock: t0 is set so that the
// current frame is due now, and every 40 ms the index moves past all frames already due, so uneven
// frame spacing or a slow browser does not change the speed. Moving the slider stops playing, and
// Play at the last frame starts again from the first.
const char* const kRearViewScript = R"js(
(function () {
  'use strict';
  function f1(v) { return (Math.round(v * 10) / 10).toFixed(1); }
  document.querySelectorAll('.rear').forEach(function (view) {
    var data = JSON.parse(view.querySelector('script[type="application/json"]').textContent);
    var slider = view.querySelector('input[type=range]');
    var play = view.querySelector('button.play');
    var status = view.querySelector('.status');
    var body = view.querySelector('g.body');
    var axle = view.querySelector('g.axle');
    var lifts = [0, 1].map(function (w) { return view.querySelector('g.lift' + w); });
    var timer = null;
    function show(i) {
      var L = data.lift, k = data.k, left = L[2][i], right = L[3][i];
      var tilt = Math.atan2((left - right) / 1000, data.tr) * 180 / Math.PI;
      var pivot = left >= right ? data.cx + data.hx : data.cx - data.hx;
      axle.setAttribute('transform', 'translate(0 ' + f1(-Math.min(left, right) * k) + ') rotate(' +
        tilt.toFixed(2) + ' ' + f1(pivot) + ' ' + data.gy + ')');
      body.setAttribute('transform', 'rotate(' + (data.roll[i] - tilt).toFixed(2) + ' ' + data.cx +
        ' ' + data.cy + ')');
      for (var w = 0; w < 2; w++) lifts[w].setAttribute('transform', 'translate(0 ' + f1(-L[w][i] * k) + ')');
      status.textContent = 't = ' + data.t[i].toFixed(2) + ' s \u00b7 roll ' + data.roll[i].toFixed(1) +
        '\u00b0 \u00b7 lift left ' + Math.max(L[0][i], L[2][i]).toFixed(0) + ' mm, right ' +
        Math.max(L[1][i], L[3][i]).toFixed(0) + ' mm';
    }
    function stop() { if (timer) { clearInterval(timer); timer = null; play.textContent = 'Play'; } }
    slider.disabled = false;
    play.disabled = false;
    slider.addEventListener('input', function () { stop(); show(+slider.value); });
    play.addEventListener('click', function () {
      if (timer) { stop(); return; }
      var last = data.t.length - 1;
      if (+slider.value >= last) slider.value = 0;
      var t0 = performance.now() - data.t[+slider.value] * 1000;
      play.textContent = 'Pause';
      timer = setInterval(function () {
        var now = (performance.now() - t0) / 1000, i = +slider.value;
        while (i < last && data.t[i + 1] <= now) i++;
        slider.value = i;
        show(i);
        if (i >= last) stop();
      }, 40);
    });
  });
})();
)js";

}  // namespace pages
