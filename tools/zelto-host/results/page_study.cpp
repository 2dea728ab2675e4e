/*
 * Reads a study folder's batch-summary.csv, where each row is one variant, and builds an HTML page
 * with a verdict banner, a chart or colour grid, and a sorted table. readStudy fills a Study whose
 * cells and folders run parallel to the CSV rows, while its order holds row indices sorted by key
 * values. studyPageText calls readStudy first, takes the colour range and the counts from the
 * cells, and then appends the page from top to bottom. Drawing code walks the order and uses each
 * index to look up both the CSV row and its cell, so these lists must stay the same length. One
 * numeric key gives a line chart, one or two keys otherwise give one grid, and more keys give a
 * grid per combination of the rest.
 */
#include "page_study.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "page_html.h"
#include "page_svg.h"

namespace pages {

namespace fs = std::filesystem;

namespace {

// A variant counts as done when cutState does not recognise its state as a cut one; readStudy uses
// this to tell a missing verdict from a run that never finished.
bool isDone(const std::string& state) {
  return !cutState(state);
}

// A key's value for sorting: numbers by value, before any text.
bool keyLess(const std::string& a, const std::string& b) {
  // Both sorts and the group map need a strict ordering, so two numbers compare by value, a number
  // precedes text and two texts compare as strings. Thus 9 comes before 10, which a plain string
  // comparison would reverse. Two spellings that read as the same number are equal here.
  const auto x = number(a), y = number(b);
  if (x && y) return *x < *y;
  if (x || y) return x.has_value();
  return a < b;
}

// Serves both flag columns and speed columns: anything but an empty cell or one of these four
// words counts as yes, so a speed of 72 means that it happened. The match is case-sensitive.
bool yes(const std::string& v) {
  return !v.empty() && v != "no" && v != "none" && v != "0" && v != "false";
}

}  // namespace

// Returns the error text when the CSV cannot be read, otherwise nullopt. Keys, folders and cells
// are appended to s, so the caller must pass a fresh Study. A variant without a readable
// summary.json is not an error; it only changes that cell's kind.
std::optional<std::string> readStudy(const fs::path& folder, Study& s) {
  if (auto e = readCsv(folder / "batch-summary.csv", s.csv)) return e;
  const Csv& c = s.csv;
  const int state = c.column("state");
  // Every column left of the state column is a candidate key: with a header of mass, height,
  // state, the state is at 2 and the first two are keys. Without a state column only the first
  // column is tried, and an empty header gives no key at all.
  const int last = state >= 0 ? state : std::min<int>(1, static_cast<int>(c.header.size()));
  // The keys lead the row; a key column is never one of the summary's own.
  for (int i = 0; i < last; ++i) {
    const std::string& h = c.header[i];
    // Stopping here, rather than skipping the column, keeps the keys an unbroken run from column
    // 0. Later code relies on that by using the key's index k as its CSV column.
    if (h == "run_folder" || h == "exit_status" || h == "simulations") break;
    s.keys.push_back(h);
  }
  const int lowest = c.column("lowest_tip_up_speed_km_h");
  const int runFolder = c.column("run_folder");
  // Records which source the verdicts came from, so that the page's detail line and footer can
  // name it.
  s.fromColumn = lowest >= 0;
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    StudyCell cell;
    cell.state = c.cell(r, state);
    std::string name = c.cell(r, runFolder);
    // A row that names no folder falls back to first key=value, such as mass=1500. Only the first
    // key goes into the name.
    if (name.empty() && !s.keys.empty()) name = s.keys[0] + "=" + c.cell(r, 0);
    // Pushed for every row, even when the name is empty, so that folders[r] stays in step with
    // rows[r].
    s.folders.push_back(name);
    // Either column may tell of a rollover, one as a flag and the other as a speed, so the two are
    // combined with or. The spin-out columns below work the same way.
    for (const char* col : {"rolled_over", "lowest_rollover_speed_km_h"}) {
      cell.rolledOver = cell.rolledOver || yes(c.cell(r, c.column(col)));
    }
    for (const char* col : {"spun_out", "lowest_spin_out_speed_km_h"}) {
      cell.spunOut = cell.spunOut || yes(c.cell(r, c.column(col)));
    }
    const bool done = isDone(cell.state);
    if (lowest >= 0) {
      cell.speed = number(c.cell(r, lowest));
      // A kind of tipUp is given only when a speed is present, here and in the summary.json
      // branch. The colour, word and chart code dereference the speed of a tipUp cell without
      // checking, so any new way to set the kind must keep this rule.
      cell.kind = cell.speed ? StudyCell::tipUp : StudyCell::none;
      // The state overrides the verdict, but a speed already read stays in the cell, so the page
      // can still show it as a provisional figure.
      if (cell.state == "incomplete" || cell.state == "interrupted")
        cell.kind = StudyCell::incomplete;
      else if (!done)
        cell.kind = StudyCell::notRun;
    } else {
      // Today's summaries hold no verdict: each variant's summary.json gives it.
      TipUp t;
      const fs::path json = folder / name / "summary.json";
      // With an error code, exists reports a failure through ec instead of throwing, so an
      // unreadable folder is treated as having no summary.
      std::error_code ec;
      // readTipUp returns an error as its sibling readers do, so the negation means that it
      // succeeded; t.found must hold as well before its verdict is used.
      if (!name.empty() && fs::exists(json, ec) && !readTipUp(json, t) && t.found) {
        cell.speed = t.lowest;
        // These two assignments replace what the CSV columns gave, as the variant's own summary
        // takes precedence once it has a verdict.
        cell.rolledOver = t.rolledOver;
        cell.spunOut = t.spunOut;
        // A cut run is incomplete even if its summary gives a lowest speed, since slower runs may
        // not have been made. Only a finished, complete protocol can yield tipUp or none.
        cell.kind = t.incomplete || !done ? StudyCell::incomplete
                    : t.lowest            ? StudyCell::tipUp
                                          : StudyCell::none;
      } else {
        // No verdict was found: a finished variant simply ran without a protocol, whereas a cut
        // one is shown as not run.
        cell.kind = done ? StudyCell::noProtocol : StudyCell::notRun;
      }
    }
    s.cells.push_back(cell);
  }
  // The rows stay where they are and only their indices are sorted, so cells and folders need no
  // reordering.
  s.order.resize(c.rows.size());
  for (std::size_t i = 0; i < s.order.size(); ++i) s.order[i] = i;
  // Compares key by key, moving to the next only when neither value is less. A stable sort leaves
  // rows with equal keys in the CSV's order.
  std::stable_sort(s.order.begin(), s.order.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < s.keys.size(); ++k) {
      const std::string &x = c.cell(a, static_cast<int>(k)), &y = c.cell(b, static_cast<int>(k));
      if (keyLess(x, y)) return true;
      if (keyLess(y, x)) return false;
    }
    return false;
  });
  return std::nullopt;
}

namespace {

// The grid's colours: the lowest tip-up speeds from dark red (lowest: worst) to light orange,
// green for none, amber for an incomplete verdict, greys for the rest.
struct Scale {
  // The speeds that get the two end colours. studyPageText sets them from the whole study, so one
  // colour means the same speed in every map.
  double lo = 0, hi = 1;
  std::string colour(const StudyCell& c) const {
    switch (c.kind) {
      case StudyCell::none:
        return "#5aa469";
      case StudyCell::incomplete:
        return "#f0c05a";
      case StudyCell::noProtocol:
        return "#e3e7ec";
      case StudyCell::notRun:
        return "#b9c0c8";
      case StudyCell::tipUp:
        break;
    }
    // The position of the speed between the ends, 0 at the lowest; when all speeds are equal the
    // middle colour is used, which avoids dividing by zero. With lo 60, hi 100 and a speed of 70,
    // f is 0.25 and the channels 168, 61 and 43 give #a83d2b.
    const double f = hi > lo ? std::clamp((*c.speed - lo) / (hi - lo), 0.0, 1.0) : 0.5;
    // From #8e1b1b to #f6a45c.
    const int r = static_cast<int>(std::lround(0x8e + f * (0xf6 - 0x8e)));
    const int g = static_cast<int>(std::lround(0x1b + f * (0xa4 - 0x1b)));
    const int b = static_cast<int>(std::lround(0x1b + f * (0x5c - 0x1b)));
    // Room for the hash, six hex digits and the terminator. The clamp above keeps each channel
    // within two digits, so the text fits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
    return buf;
  }
};

// The full wording, used in hover titles and in the table's verdict column. Rollover and spin-out
// are added whatever the kind, so an incomplete variant can also say that it rolls over.
std::string cellWords(const StudyCell& c) {
  std::string out;
  switch (c.kind) {
    case StudyCell::tipUp:
      out = "tips up from " + shortNumber(*c.speed) + " km/h";
      break;
    case StudyCell::none:
      out = "no tip-up";
      break;
    case StudyCell::incomplete:
      // A speed from an unfinished protocol is only the lowest among the runs made, and the words
      // say so to keep it from being read as the final verdict.
      out = "incomplete" +
            (c.speed ? ": tips up from " + shortNumber(*c.speed) + " km/h among the runs made"
                     : std::string());
      break;
    case StudyCell::noProtocol:
      out = "no protocol verdict";
      break;
    case StudyCell::notRun:
      out = c.state.empty() ? "did not run" : c.state;
      break;
  }
  if (c.rolledOver) out += ", rolls over";
  if (c.spunOut) out += ", spins out";
  return out;
}

// The same cases as cellWords, cut down to fit inside a grid square. A question mark after a speed
// marks it as provisional, so 72? R means incomplete, tips up from 72 so far, and rolls over.
std::string shortWords(const StudyCell& c) {
  std::string out;
  switch (c.kind) {
    case StudyCell::tipUp:
      out = shortNumber(*c.speed);
      break;
    case StudyCell::none:
      out = "none";
      break;
    case StudyCell::incomplete:
      out = c.speed ? shortNumber(*c.speed) + "?" : "?";
      break;
    case StudyCell::noProtocol:
      out = "\u2013";
      break;
    case StudyCell::notRun:
      out = "\u00d7";
      break;
  }
  if (c.rolledOver) out += " R";
  if (c.spunOut) out += " S";
  return out;
}

// A key's values in the order the grid shows them.
std::vector<std::string> valuesOf(const Study& s, std::size_t key,
                                  const std::vector<std::size_t>& rows) {
  std::vector<std::string> out;
  // Duplicates are removed by text, not by value, so two spellings of one number keep separate
  // places on the axis. The map looks positions up by that same text, so both must treat spellings
  // alike.
  std::set<std::string> seen;
  for (std::size_t r : rows) {
    const std::string& v = s.csv.cell(r, static_cast<int>(key));
    if (seen.insert(v).second) out.push_back(v);
  }
  std::stable_sort(out.begin(), out.end(), keyLess);
  return out;
}

std::string n1(double v) {
  return fixed(v, 1);
}

// One map: the first key across, the second up (or one row for a single key).
std::string map(const Study& s, const std::vector<std::size_t>& rows, const Scale& scale,
                const std::string& title, int maxWidth) {
  // With a single key the second axis shrinks to one unnamed row, and the s.keys[1] lookups below
  // are all guarded by this flag.
  const bool two = s.keys.size() >= 2;
  const auto xs = valuesOf(s, 0, rows);
  const auto ys = two ? valuesOf(s, 1, rows) : std::vector<std::string>{""};
  // Position of each value along its axis. Every row drawn also supplied its values to these
  // lists, so the lookups below find an existing entry.
  std::map<std::string, std::size_t> xi, yi;
  for (std::size_t i = 0; i < xs.size(); ++i) xi[xs[i]] = i;
  for (std::size_t i = 0; i < ys.size(); ++i) yi[ys[i]] = i;
  const double left = two ? 78 : 18, top = 30, bottom = 44;
  // Squares share the width left after the margins, within 4 to 70 units. With two keys, a
  // maxWidth of 1100 and 20 values, (1100 - 78 - 12) / 20 gives 50.5, and the height becomes 0.62
  // of that, about 31.3. At the lower limit the map grows past maxWidth instead of shrinking
  // further, from 253 values on in this case.
  const double cell =
      std::clamp((maxWidth - left - 12) / static_cast<double>(xs.size()), 4.0, 70.0);
  const double ch = two ? std::clamp(cell * 0.62, 4.0, 40.0) : 40.0;
  const double W = left + cell * xs.size() + 12, H = top + ch * ys.size() + bottom;
  std::string out = "<svg class=\"map\" viewBox=\"0 0 " + n1(W) + " " + n1(H) + "\" width=\"" +
                    n1(W) + "\" height=\"" + n1(H) + "\" role=\"img\" aria-label=\"" +
                    escape(title) + "\"><text class=\"tt\" x=\"" + n1(left) + "\" y=\"18\">" +
                    escape(title) + "</text>";
  // Words are drawn only in squares large enough to hold them; in smaller ones the hover title
  // still gives the full verdict.
  const bool labelled = cell >= 30 && ch >= 16;
  for (std::size_t r : rows) {
    const double x = left + cell * xi[s.csv.cell(r, 0)];
    // SVG's y runs downwards, so the index is flipped to put the lowest value of the second key at
    // the bottom. The row labels further down use the same flip and must change with it.
    const double y = top + ch * (ys.size() - 1 - (two ? yi[s.csv.cell(r, 1)] : 0));
    const StudyCell& c = s.cells[r];
    out += "<g><rect x=\"" + n1(x) + "\" y=\"" + n1(y) + "\" width=\"" + n1(cell) + "\" height=\"" +
           n1(ch) + "\" fill=\"" + scale.colour(c) + "\" stroke=\"#fff\" stroke-width=\"" +
           (cell > 8 ? "1" : "0.3") + "\"><title>" +
           escape(s.keys[0] + " = " + s.csv.cell(r, 0) +
                  (two ? ", " + s.keys[1] + " = " + s.csv.cell(r, 1) : std::string()) + ": " +
                  cellWords(c)) +
           "</title></rect>";
    if (labelled) {
      // White text for the tip-up colours and the green, dark text on the amber and the greys.
      const bool dark = c.kind == StudyCell::tipUp || c.kind == StudyCell::none;
      out +=
          "<text x=\"" + n1(x + cell / 2) + "\" y=\"" + n1(y + ch / 2 + 4) +
          "\" text-anchor=\"middle\" font-size=\"11\" style=\"fill:" + (dark ? "#fff" : "#1d2430") +
          "\">" + escape(shortWords(c)) + "</text>";
    }
    out += "</g>";
  }
  // Axis labels: every value while they fit, else about ten of them.
  const std::size_t everyX =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(40.0 / cell)));
  for (std::size_t i = 0; i < xs.size(); i += everyX) {
    out += "<text class=\"tk\" x=\"" + n1(left + cell * (i + 0.5)) + "\" y=\"" +
           n1(top + ch * ys.size() + 14) + "\" text-anchor=\"middle\">" + escape(xs[i]) + "</text>";
  }
  out += "<text class=\"lb\" x=\"" + n1(left + cell * xs.size() / 2) + "\" y=\"" + n1(H - 8) +
         "\" text-anchor=\"middle\">" + escape(s.keys[0]) + "</text>";
  if (two) {
    // The same thinning for rows, with 14 units as the least distance: rows 4 high are named every
    // fourth, 16 units apart.
    const std::size_t everyY =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(14.0 / ch)));
    for (std::size_t i = 0; i < ys.size(); i += everyY) {
      out += "<text class=\"tk\" x=\"" + n1(left - 6) + "\" y=\"" +
             n1(top + ch * (ys.size() - 1 - i) + ch / 2 + 4) + "\" text-anchor=\"end\">" +
             escape(ys[i]) + "</text>";
    }
    out += "<text class=\"lb\" transform=\"translate(14 " + n1(top + ch * ys.size() / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + escape(s.keys[1]) + "</text>";
  }
  return out + "</svg>";
}

// One key with numbers for values: the lowest tip-up speed against it.
std::string line(const Study& s, const Scale& scale) {
  svg::Chart c;
  c.id = "study-line";
  c.title = "Lowest tip-up speed against " + s.keys[0];
  c.xLabel = s.keys[0];
  c.yLabel = "Lowest tip-up speed (km/h)";
  c.width = 760;
  c.height = 300;
  svg::Series tip{{}, {}, "#8e1b1b", "", 1.8, "lowest tip-up speed"};
  // Finds the highest speed in the study, which decides where variants without a speed are placed;
  // 80 stands in when there is none.
  double top = -1e300;
  for (const StudyCell& cell : s.cells) {
    if (cell.speed) top = std::max(top, *cell.speed);
  }
  if (top < -1e299) top = 80;
  bool anyAbove = false;
  // Goes through the sorted order, not the CSV's, so the line's points run from left to right.
  for (std::size_t r : s.order) {
    const auto x = number(s.csv.cell(r, 0));
    const StudyCell& cell = s.cells[r];
    if (!x) continue;
    if (cell.kind == StudyCell::tipUp) {
      tip.x.push_back(*x);
      tip.y.push_back(*cell.speed);
    } else {
      // The x is kept with NaN for its y, which keeps both lists the same length and avoids giving
      // the line a speed that the variant does not have.
      tip.x.push_back(*x);
      tip.y.push_back(std::nan(""));
    }
    // Variants without a speed sit above every real one, with the rule halfway to them: if the
    // highest speed is 96, the rule is at 100 and the markers at 104.
    const double y = cell.speed ? *cell.speed : top + 8;
    if (cell.kind != StudyCell::tipUp) anyAbove = true;
    // In a study of more than 300 variants the tip-up markers are left out, and with them their
    // shapes and hover words; the other kinds keep theirs.
    if (s.order.size() > 300 && cell.kind == StudyCell::tipUp) continue;  // the line shows them
    c.markers.push_back({*x, y, scale.colour(cell),
                         cell.kind != StudyCell::tipUp ? svg::Shape::square
                         : cell.rolledOver             ? svg::Shape::cross
                         : cell.spunOut                ? svg::Shape::diamond
                                                       : svg::Shape::circle,
                         s.keys[0] + " = " + s.csv.cell(r, 0) + ": " + cellWords(cell)});
  }
  c.series.push_back(tip);
  if (anyAbove) c.rules.push_back({top + 4, false, "above: no tip-up at any speed run", "#5aa469"});
  return svg::chart(c);
}

// Samples the scale at five even steps, such as 60, 70, 80, 90 and 100 km/h for a range of 60 to
// 100. The flags leave out the kinds that do not occur in the study, while the swatch for no
// tip-up is always shown.
std::string legend(const Scale& scale, bool anyIncomplete, bool anyNoProtocol, bool anyNotRun) {
  std::string out = "<div class=\"legend\"><span>lowest tip-up speed:</span>";
  // One cell is reused for all swatches; going through Scale::colour keeps the legend's colours
  // tied to the grid's.
  StudyCell c;
  c.kind = StudyCell::tipUp;
  for (int i = 0; i < 5; ++i) {
    const double v = scale.lo + (scale.hi - scale.lo) * i / 4.0;
    c.speed = v;
    out += "<span>" + svg::boxSwatch(scale.colour(c)) + shortNumber(std::round(v * 10) / 10) +
           " km/h</span>";
    // When all speeds are equal the five steps would coincide, so one swatch is enough.
    if (scale.hi <= scale.lo) break;
  }
  c.kind = StudyCell::none;
  out += "<span>" + svg::boxSwatch(scale.colour(c)) + "no tip-up (none)</span>";
  if (anyIncomplete) {
    c.kind = StudyCell::incomplete;
    out += "<span>" + svg::boxSwatch(scale.colour(c)) + "incomplete (?)</span>";
  }
  if (anyNoProtocol) {
    c.kind = StudyCell::noProtocol;
    out += "<span>" + svg::boxSwatch(scale.colour(c)) + "no protocol verdict (\u2013)</span>";
  }
  if (anyNotRun) {
    c.kind = StudyCell::notRun;
    out += "<span>" + svg::boxSwatch(scale.colour(c)) + "failed or not run (\u00d7)</span>";
  }
  return out + "<span>R, &#215; rolls over; S, &#9670; spins out</span></div>\n";
}

}  // namespace

// Returns readStudy's error and leaves html untouched in that case; on success html is replaced,
// not appended to. pageFolder is where the page will be kept, and serves only to make the links to
// the variant pages relative.
std::optional<std::string> studyPageText(const fs::path& folder, const fs::path& pageFolder,
                                         std::string& html) {
  Study s;
  if (auto e = readStudy(folder, s)) return e;
  const std::string name = fs::absolute(folder).lexically_normal().filename().string();
  // Starts with the ends reversed so that the first speed sets both. If they are still reversed
  // after the loop, no cell had a speed.
  Scale scale{1e300, -1e300};
  bool anyIncomplete = false, anyNoProtocol = false, anyNotRun = false;
  std::map<StudyCell::Kind, int> counts;
  for (const StudyCell& c : s.cells) {
    // Speeds of incomplete variants widen the range too, although those cells are drawn in amber.
    if (c.speed) scale.lo = std::min(scale.lo, *c.speed), scale.hi = std::max(scale.hi, *c.speed);
    anyIncomplete = anyIncomplete || c.kind == StudyCell::incomplete;
    anyNoProtocol = anyNoProtocol || c.kind == StudyCell::noProtocol;
    anyNotRun = anyNotRun || c.kind == StudyCell::notRun;
    ++counts[c.kind];
  }
  if (scale.lo > scale.hi) scale = {0, 1};

  html = pageHead(name + ": study report");
  html += "<header><h1>Study report: " + escape(name) + "</h1><p class=\"sub\">" +
          std::to_string(s.csv.rows.size()) + " variants of " +
          escape(s.keys.empty() ? std::string("(no key)") : [&] {
            std::string k;
            for (std::size_t i = 0; i < s.keys.size(); ++i) k += (i ? " \u00d7 " : "") + s.keys[i];
            return k;
          }()) +
          " \u00b7 folder " + escape(folder.generic_string()) + "</p></header>\n";
  // The verdict across the study: the worst variant first.
  std::optional<double> lowest;
  std::size_t worst = 0;
  for (std::size_t r : s.order) {
    // Only finished verdicts compete here, so a low speed from an incomplete variant does not
    // become the headline. The strict comparison keeps the first variant in sorted order when
    // several share the lowest speed.
    if (s.cells[r].kind == StudyCell::tipUp && (!lowest || *s.cells[r].speed < *lowest)) {
      lowest = s.cells[r].speed;
      worst = r;
    }
  }
  // Looking up a kind that never occurred adds it with a count of 0, so the counts can be read
  // without testing for presence first.
  std::string kind = lowest ? "tip" : counts[StudyCell::none] ? "ok" : "plain";
  std::string head;
  if (lowest) {
    std::string who;
    for (std::size_t k = 0; k < s.keys.size(); ++k) {
      who += (k ? ", " : "") + s.keys[k] + " = " + s.csv.cell(worst, static_cast<int>(k));
    }
    head = std::to_string(counts[StudyCell::tipUp]) + " of " + std::to_string(s.cells.size()) +
           " variants tip up; the lowest tip-up speed is " + shortNumber(*lowest) + " km/h (" +
           who + ")";
  } else if (counts[StudyCell::none]) {
    head = "No variant tips up at any speed run";
  } else {
    head = "No protocol verdict in this study";
  }
  std::string detail = std::to_string(counts[StudyCell::none]) + " without a tip-up";
  if (counts[StudyCell::incomplete]) {
    detail += ", " + std::to_string(counts[StudyCell::incomplete]) + " incomplete";
    // Incomplete variants downgrade only an all-clear banner, because one of them might still tip
    // up; a tip-up already found stays the verdict.
    kind = kind == "ok" ? "incomplete" : kind;
  }
  if (counts[StudyCell::notRun])
    detail += ", " + std::to_string(counts[StudyCell::notRun]) + " failed or not run";
  if (counts[StudyCell::noProtocol])
    detail += ", " + std::to_string(counts[StudyCell::noProtocol]) + " without a protocol";
  detail += s.fromColumn
                ? ". From batch-summary.csv's lowest_tip_up_speed_km_h."
                : ". From each variant's summary.json (batch-summary.csv holds no verdict).";
  html += "<div class=\"verdict " + kind + "\" id=\"verdict\"><div class=\"head\">" + escape(head) +
          "</div><div class=\"detail\">" + escape(detail) + "</div></div>\n";

  // The grid.
  html += "<section id=\"grid-section\"><h2>Lowest tip-up speed</h2>\n" +
          legend(scale, anyIncomplete, anyNoProtocol, anyNotRun);
  // A single value that is not a number sends a one-key study to the coloured row, as the line
  // chart can place only numbers. A study without rows passes this test.
  const bool numericKey =
      !s.keys.empty() && std::all_of(s.order.begin(), s.order.end(), [&](std::size_t r) {
        return number(s.csv.cell(r, 0)).has_value();
      });
  if (s.keys.size() == 1 && numericKey) {
    html += "<figure id=\"grid\">" + line(s, scale) + "</figure>";
  } else if (s.keys.size() <= 2 && !s.keys.empty()) {
    html += "<figure id=\"grid\">" +
            map(s, s.order, scale,
                s.keys.size() == 2 ? s.keys[1] + " against " + s.keys[0] : s.keys[0], 1100) +
            "</figure>";
  } else if (!s.keys.empty()) {
    // Small multiples: one map of the first two keys per combination of the others.
    std::map<std::vector<std::string>, std::vector<std::size_t>,
             bool (*)(const std::vector<std::string>&, const std::vector<std::string>&)>
        groups([](const std::vector<std::string>& a, const std::vector<std::string>& b) {
          // Combinations are compared value by value with keyLess, so the maps appear in numeric
          // order and combinations with equal numbers share one map even if spelled differently.
          return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), keyLess);
        });
    for (std::size_t r : s.order) {
      std::vector<std::string> rest;
      for (std::size_t k = 2; k < s.keys.size(); ++k)
        rest.push_back(s.csv.cell(r, static_cast<int>(k)));
      // Rows arrive in sorted order and are appended, so each group keeps that order.
      groups[rest].push_back(r);
    }
    html += "<div id=\"grid\" class=\"cols\">";
    std::size_t shown = 0;
    for (const auto& [rest, rows] : groups) {
      // Counts before testing, so the 36th map is drawn and the 37th ends the loop. This bounds
      // the page's size, and the note below tells the reader.
      if (++shown > 36) break;
      std::string title;
      for (std::size_t k = 2; k < s.keys.size(); ++k)
        title += (k > 2 ? ", " : "") + s.keys[k] + " = " + rest[k - 2];
      html += "<figure>" + map(s, rows, scale, title, 360) + "</figure>";
    }
    html += "</div>";
    if (groups.size() > 36) {
      html += "<p class=\"note\">The first 36 of " + std::to_string(groups.size()) +
              " combinations are drawn; the table holds every variant.</p>";
    }
  }
  html += "</section>\n";

  // The table, sorted by the keys' values.
  std::string sortedBy;
  for (std::size_t k = 0; k < s.keys.size(); ++k) sortedBy += (k ? ", then " : "") + s.keys[k];
  Table t{
      "variants",
      "Variants (batch-summary.csv), sorted by " + (s.keys.empty() ? std::string("row") : sortedBy),
      {},
      {},
      {}};
  // The keys, the verdict and the page first, then the rest of batch-summary.csv's columns.
  const std::size_t nKeys = s.keys.size();
  // Decides by column name, not by content: a new text column in the summary must be listed here
  // or it is treated as numeric.
  auto numericColumn = [](const std::string& h) {
    return h != "state" && h != "run_folder" && h != "lift_wheel" && h != "wheel_lift";
  };
  for (std::size_t i = 0; i < nKeys; ++i) {
    t.header.push_back(s.csv.header[i]);
    t.numeric.push_back(true);
  }
  // Header and numeric flags grow together, and each row below must be put together in the same
  // order: keys, verdict, page, then the remaining columns.
  t.header.insert(t.header.end(), {"verdict", "page"});
  t.numeric.insert(t.numeric.end(), {false, false});
  for (std::size_t i = nKeys; i < s.csv.header.size(); ++i) {
    t.header.push_back(s.csv.header[i]);
    t.numeric.push_back(numericColumn(s.csv.header[i]));
  }
  std::error_code ec;
  // Both paths are made absolute because lexically_relative gives an empty path when only one of
  // the two is absolute.
  const fs::path absStudy = fs::absolute(folder, ec).lexically_normal();
  const fs::path absPage = fs::absolute(pageFolder, ec).lexically_normal();
  for (std::size_t r : s.order) {
    std::vector<std::string> cells = s.csv.rows[r];
    // A row shorter than the header is padded with empty cells and a longer one is cut, so the key
    // range taken next stays within bounds and every row has the header's width.
    cells.resize(s.csv.header.size());
    std::vector<std::string> row(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(nKeys));
    row.push_back(cellWords(s.cells[r]));
    const std::string& f = s.folders[r];
    const fs::path page = absStudy / f / "report.html";
    // An empty name is ruled out first, as it would otherwise point to a report.html in the study
    // folder itself.
    if (!f.empty() && fs::exists(page, ec)) {
      const std::string rel = page.lexically_relative(absPage).generic_string();
      row.push_back(rawCell("<a href=\"" + escape(href(rel)) + "\">report</a>"));
    } else {
      // Until the variant has a page, the cell links to the instructions at the end of this one,
      // and its hover title gives the command for that very folder.
      row.push_back(rawCell("<a class=\"note\" href=\"#make-pages\" title=\"zelto-host report " +
                            escape((folder / f).generic_string()) + "\">none yet</a>"));
    }
    row.insert(row.end(), cells.begin() + static_cast<std::ptrdiff_t>(nKeys), cells.end());
    t.rows.push_back(std::move(row));
  }
  html += "<section id=\"table-section\"><h2>Variants</h2>\n" + table(t) + "</section>\n";
  html +=
      "<section id=\"make-pages\"><h2>Variant pages</h2><p>A variant's page is its folder's "
      "report.html, made by <code>zelto-host report " +
      escape((folder / "VARIANT").generic_string()) +
      "</code> (VARIANT its run_folder above); "
      "<code>zelto-host report " +
      escape((folder / "*/").generic_string()) +
      "</code> makes them all. Made again, this page links to them.</p></section>\n";
  html += "<footer>Read: batch-summary.csv (" + std::to_string(s.csv.rows.size()) + " rows)" +
          (s.fromColumn ? std::string() : " and each variant's summary.json") +
          ". Made by zelto-host; this page holds everything it shows and opens offline.</footer>\n";
  html += pageEnd();
  return std::nullopt;
}

}  // namespace pages
