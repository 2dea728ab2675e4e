// A run page's tables (the run, the car, the summary, the tilt table) and its notes on the
// folder's files: their problems, links to them, and what a run too large to draw shows instead.
#include <algorithm>
#include <functional>
#include <set>

#include "page_html.h"
#include "page_sections.h"

namespace pages {

// Empty when there are no problems, so the result can be added to a page as it is.
std::string problems(const RunFolder& run) {
  std::string out;
  for (const std::string& p : run.problems) {
    out += "<p class=\"note\">&#9888; " + escape(p) + "</p>\n";
  }
  return out;
}

// The link goes through the run's linkPath while the text shows the bare name: "../a" and
// "summary.csv" link to "../a/summary.csv". href() works on the path first, and escape() then fits
// the result into the attribute.
std::string fileLink(const RunFolder& run, const std::string& name) {
  const std::string path = run.linkPath.empty() ? name : run.linkPath + "/" + name;
  return "<a href=\"" + escape(href(path)) + "\">" + escape(name) + "</a>";
}

std::string tooLargeNote(const RunFolder& run) {
  if (!run.tooLarge) return "";
  std::string files;
  for (const char* f : {"summary.csv", "summary.json", "vehicle.csv"}) {
    // With an error code, a failed look-up counts as a missing file instead of throwing, and the
    // note just leaves that link out.
    std::error_code ec;
    if (!fs::exists(run.folder / f, ec)) continue;
    files += (files.empty() ? "" : ", ") + fileLink(run, f);
  }
  const std::size_t n = run.simulations();
  // When more simulations exist than were counted and the count is within the limit, the bare
  // number would contradict the sentence around it, so "more than" goes in front.
  return "<p class=\"note\">This run is too large to draw here: it has " +
         (run.traces.more && n <= kPageSimulations ? "more than " + std::to_string(n)
                                                   : std::to_string(n)) +
         " simulations, and a page draws at most " + std::to_string(kPageSimulations) +
         ". Its files hold them all" + (files.empty() ? "" : ": " + files) + ".</p>\n";
}

// Fields the summary lacks still get a row saying "not recorded", so a gap is visible. Only --car
// is left out when absent.
std::string runTable(const RunFolder& run, const std::string& id) {
  const Summary& s = run.summary;
  auto rec = [](const std::optional<std::string>& v) { return v ? *v : "not recorded"; };
  Table t{id, "The run", {"item", "value"}, {}, {}};
  t.rows.push_back({"folder", run.name});
  t.rows.push_back({"deck", rec(s.deck)});
  t.rows.push_back({"--set", rec(s.set)});
  if (s.carFile) t.rows.push_back({"--car", *s.carFile});
  t.rows.push_back({"library", rec(s.library)});
  t.rows.push_back({"zelto-host version", rec(s.hostVersion)});
  t.rows.push_back({"wall time", s.wallTime ? fixed(*s.wallTime, 2) + " s" : "not recorded"});
  // The summary's own state comes first, then the ending held for the run, and "not recorded" only
  // when both are lacking.
  t.rows.push_back({"state", s.state              ? *s.state
                             : run.ending.empty() ? "not recorded"
                                                  : run.ending});
  return table(t);
}

// The last list in the table marks which columns are numeric, one entry per header, so a new
// column needs an entry in both and a cell in each row.
std::string carTable(const RunFolder& run, const std::string& id) {
  const Summary& s = run.summary;
  Table t{id,
          "The car",
          {"key", "value", "unit", "default", "from"},
          {},
          {false, true, false, false, false}};
  // Tells a car that was never recorded from one recorded with no values: readSummary() sets
  // carRecorded for an empty list too, and that gives a table with only its header.
  if (!s.carRecorded) {
    t.rows.push_back({"not recorded", "", "", "", ""});
    return table(t) +
           "<p class=\"note\">This run's summary.json does not record the car's values; the "
           "deck and its --set values give them.</p>\n";
  }
  for (const CarValue& c : s.car) {
    // isDefault has three states: readSummary() leaves it unset when the value has no "default"
    // entry, and that must not read as "set".
    t.rows.push_back({c.key, c.value, c.unit,
                      c.isDefault ? (*c.isDefault ? "default" : "set") : "not recorded",
                      c.source.empty() ? "not recorded" : c.source});
  }
  return table(t);
}

namespace {

// Indexed by the same k as the list of lift columns in summaryTable(), so the two must keep the
// same order.
const char* const kWheelNames[] = {"front-left", "front-right", "rear-left", "rear-right"};

// The summary's columns that read better joined or named; any other column is shown as it is.
struct Shown {
  std::string header;
  // Works out the text from the table and row on each call. It is also called for columns the file
  // lacks, so it must cope with what column() gives for those.
  std::function<std::string(const Csv&, std::size_t)> cell;
  bool numeric;
  // Serves twice: a column is shown only if the file has at least one of these, and headers named
  // here are not added again at the end as unknown ones.
  std::vector<std::string> uses;  // the columns it stands for
};

// Joins an event's columns into one text. An empty flag stays empty and anything but "yes" is
// passed on, such as "no". A "yes" becomes the side or wheel, or stays "yes" when `what` is null,
// followed by the time: "front-left at 3.2 s".
std::string yesAt(const Csv& c, std::size_t r, const char* flag, const char* what,
                  const char* time) {
  const std::string& f = c.cell(r, c.column(flag));
  if (f.empty()) return "";
  if (f != "yes") return f;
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
  // A file without rows gets a message of its own, so that a deck that ran nothing is not taken
  // for a missing file.
  if (c.rows.empty()) {
    return "<p class=\"note\">summary.csv holds no simulation: the deck ran none.</p>\n";
  }
  // A column shown as it is, under a header of its own.
  auto plain = [](const char* header, const char* name, bool numeric) {
    // The lambda keeps the pointer, not a copy of the text, so the name must outlive it; the
    // string literals passed below do. The same holds for event().
    return Shown{header, [name](const Csv& t, std::size_t r) { return t.cell(r, t.column(name)); },
                 numeric, {name}};
  };
  // An event: "yes" with its time (and side or wheel), or "no".
  auto event = [](const char* header, const char* flag, const char* what, const char* time) {
    std::vector<std::string> uses{flag};
    // Rollover and spin-out pass null here, and a string must not be built from a null pointer.
    if (what) uses.emplace_back(what);
    uses.emplace_back(time);
    return Shown{header,
                 [=](const Csv& t, std::size_t r) { return yesAt(t, r, flag, what, time); }, false,
                 uses};
  };
  // The order here is the order on the page. The first five entries are kept even when empty, so
  // putting one in among them changes which columns that covers.
  std::vector<Shown> shown = {
      plain("sim", "simulation", true),
      plain("speed km/h", "speed_km_h", true),
      plain("steer", "steer", false),
      plain("direction", "direction", false),
      plain("state", "state", false),
      plain("interrupted at s", "interrupted_at_s", true),
      plain("cut short", "cut_short", false),
      plain("peak lateral acc. g", "peak_lateral_acceleration_g", true),
      plain("peak roll deg", "peak_roll_deg", true),
      plain("peak yaw rate deg/s", "peak_yaw_rate_deg_s", true),
      plain("peak sideslip deg", "peak_sideslip_deg", true),
      {"largest lift mm",
       [](const Csv& t, std::size_t r) {
         // Starting at -1 tells "no lift" from "no data": four zeros give "0", and four cells
         // without a number give an empty text. Lifts of 0, 12.34, 3 and 0 give "12.3
         // front-right". On a tie the earlier wheel stays.
         double best = -1;
         int which = -1;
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
      event("first wheel lift", "wheel_lift", "lift_wheel", "lift_time_s"),
      event("two-wheel lift", "two_wheel_lift", "two_wheel_lift_side", "two_wheel_lift_time_s"),
      event("rollover", "rolled_over", nullptr, "rolled_over_time_s"),
      event("spin-out", "spun_out", nullptr, "spun_out_time_s"),
      plain("start speed km/h", "start_speed_km_h", true),
      plain("end speed km/h", "end_speed_km_h", true),
      plain("settled wheel deg", "settled_wheel_deg", true),
      plain("settle time s", "settle_time_s", true),
      plain("drift at 100 m m", "drift_100m_m", true),
      plain("drift at end m", "drift_end_m", true),
  };
  // Headers no entry above accounts for are added at the end under their own names, so a column
  // new to the file shows without a change here. They are all treated as numeric.
  std::set<std::string> known;
  for (const Shown& s : shown) known.insert(s.uses.begin(), s.uses.end());
  for (const std::string& h : c.header) {
    if (!known.count(h)) {
      shown.push_back(
          {h, [h](const Csv& t, std::size_t r) { return t.cell(r, t.column(h)); }, true, {h}});
    }
  }
  Table t{id, "Summary (summary.csv): one row per simulation; times are the deck's", {}, {}, {}};
  std::vector<std::size_t> keep;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    // A joined column counts as present when the file has just one of its sources.
    const bool inFile = std::any_of(shown[k].uses.begin(), shown[k].uses.end(),
                                    [&](const std::string& u) { return c.column(u) >= 0; });
    bool any = false;
    for (std::size_t r = 0; r < c.rows.size() && !any; ++r) any = !shown[k].cell(c, r).empty();
    // An empty column is left out unless it is one of the first five (a table of no rows keeps
    // its header).
    if (inFile && (any || k < 5)) keep.push_back(k);
  }
  // Header, numeric flags and row cells are all filled by walking `keep` in the same order, which
  // is what keeps them lined up.
  for (std::size_t k : keep) {
    t.header.push_back(shown[k].header);
    t.numeric.push_back(shown[k].numeric);
  }
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    std::vector<std::string> row;
    for (std::size_t k : keep) row.push_back(shown[k].cell(c, r));
    t.rows.push_back(std::move(row));
  }
  // The table may hold fewer rows than the file: with 1200 counted and 500 held, the note says
  // "The first 500 of 1200" and links to the file.
  if (c.count <= c.rows.size()) return table(t);
  return table(t) + "<p class=\"note\">The first " + std::to_string(c.rows.size()) + " of " +
         std::to_string(c.count) + " simulations; " + fileLink(run, "summary.csv") +
         " holds them all.</p>\n";
}

// Empty when the run has no tilt table, so the page gets no heading without rows.
std::string tiltTable(const RunFolder& run, const std::string& id) {
  if (run.summary.tiltTables.empty()) return "";
  Table t{id,
          "Tilt table",
          {"deck line", "rate deg/s", "lift angle deg", "static stability factor",
           "lift threshold angle deg", "rolled over"},
          {},
          {true, true, true, true, true, false}};
  for (const TiltTable& x : run.summary.tiltTables) {
    // readSummary() puts NAN where an angle or the factor is absent, so fixed() can be handed it
    // here. An absent rate or line is 0 instead, and looks the same as a recorded 0.
    t.rows.push_back({std::to_string(x.line), shortNumber(x.rate), fixed(x.liftAngle, 3),
                      fixed(x.ssf, 4), fixed(x.threshold, 3), x.rolledOver ? "yes" : "no"});
  }
  return table(t);
}

}  // namespace pages
