/*
 * Turns rows into the text a run shows and keeps: a sentence per simulation, a table, and the CSV
 * and JSON summaries. The columns drive the files, so the CSV header, its cells and the JSON
 * members follow one order. The files come about in two ways from the same helpers: write builds
 * them from all the rows at once, while Files appends each row to part files, which finish then
 * assembles and renames. Files is used in the order open, add for each row, finish; an error in
 * open or add stops the later adds and comes back from finish.
 */
#include "results/summary.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "results/columns.h"
#include "sys/output.h"
#include "sys/text.h"

namespace summary {

namespace {

// The kind of a column is asked of a default Row, so a wheels' column has to give its four values
// even when nothing has been set; the CSV header and the empty cells both rest on this answer.
bool wheels(const Column& c) {
  return std::holds_alternative<std::array<double, 4>>(c.value(Row{}));
}

// A value of the row as a run shows it.
std::string show(std::string_view name, const Row& r) {
  return shown(column(name), r);
}

// The deepest a wheel went into a stop: "4.5 mm (rear-left rebound)".
std::string deepest(const Row& r) {
  double depth = 0.0;
  std::string where;
  for (std::size_t w = 0; w < 4; ++w) {
    for (const auto& [d, stop] : {std::pair{r.bumpDepth[w], "bump"},
                                  std::pair{r.reboundDepth[w], "rebound"}}) {
      // With a start at 0 and a strict comparison, only a depth above 0 names a wheel, and of two
      // equal depths the first stays, in wheel order and bump before rebound.
      if (d <= depth) continue;
      depth = d;
      where = std::string(vehicle::kWheelNames[w]) + " " + stop;
    }
  }
  return text::fixed(depth, 1) + " mm (" + where + ")";
}

// What happened beyond the peaks, in words: "" when nothing did.
std::string happenings(const Row& r) {
  std::string out;
  auto add = [&out](const std::string& text) { out += (out.empty() ? "" : "; ") + text; };
  // endedBefore needs ended to be set, since its time is read here without a test.
  if (r.endedBefore) {
    add("nothing simulated: the car " + state(r) + " at t = " + text::fixed(r.ended->time, 3) +
        " s, before (settle puts it back on its wheels)");
  }
  if (r.stop) {
    add("reached the " + show("stop_wheel", r) + " " + show("stop", r) + " stop at t = " +
        show("stop_time", r) + " s, at most " + deepest(r) + " into a stop");
  }
  if (r.twoWheelLift) {
    add("two-wheel lift " + show("two_wheel_lift_side", r) + " at t = " +
        show("two_wheel_lift_time", r) + " s");
  }
  if (r.rolledOver) add("rolled over at t = " + show("rolled_over_time", r) + " s");
  if (r.spunOut) add("spun out at t = " + show("spun_out_time", r) + " s");
  if (r.backwards) add("went backwards at t = " + show("backwards_time", r) + " s");
  if (!r.endedBefore && r.ended && r.ended->why == vehicle::Ending::cameToRest) {
    add("came to rest at t = " + show("came_to_rest_time", r) + " s");
  }
  if (r.interruptedAt) add("interrupted at t = " + show("interrupted_at", r) + " s");
  if (r.cutShort) add("cut short: " + *r.cutShort);
  return out;
}

// ---- The table -------------------------------------------------------------------------------

// A column of the table: the column of the rows it shows, the blanks before it and its width
// (the text right-aligned in it; negative: left-aligned). A few cells say more than their value.
struct Shown {
  std::string_view column;
  int gap;
  int width;
  bool handsOff = false;                     // only in decks that let go of the wheel
  std::string (*cell)(const Row&) = nullptr;  // nullptr: the value as shown()
};

// The order of the entries is the order across the page, for the heading and the rows alike. The
// last column has width 0, which pads nothing, so its words can run to any length without moving
// another column.
constexpr Shown kTable[] = {
    {"simulation", 0, 4},
    {"speed", 1, 7},
    {"steer", 2, -18},
    {"direction", 1, -5},
    {"peak_lateral_acceleration", 1, 8},
    {"peak_roll", 1, 8},
    {"peak_yaw_rate", 1, 9},
    {"peak_sideslip", 1, 8},
    {"max_lift", 1, 23},
    {"start_speed", 1, 13, false,
     [](const Row& r) { return show("start_speed", r) + "-" + show("end_speed", r); }},
    {"settled_wheel", 1, 11, true,
     [](const Row& r) {
       return !r.handsOff ? std::string("-") : r.settledAngle ? show("settled_wheel", r)
                                                              : std::string("not settled");
     }},
    {"settle_time", 1, 9, true},
    {"drift_100m", 1, 12, true},
    {"drift_end", 1, 11, true},
    {"wheel_lift", 2, 0, false,
     [](const Row& r) {
       std::string lift =
           r.lift ? "yes, " + show("lift_wheel", r) + " at t = " + show("lift_time", r) + " s"
                  : "no";
       const std::string more = happenings(r);
       return more.empty() ? lift : lift + "; " + more;
     }},
};

std::string heading(const Column& c) {
  std::string out(c.heading);
  // A unit of "-" stands for none, and a column without heading text shows its unit alone, with no
  // blank before it.
  if (c.unit != "-") out.append(out.empty() ? "" : " ").append(c.unit);
  if (wheels(c)) out += " fl/fr/rl/rr";
  return out;
}

// Text as long as the width or longer comes back uncut and pushes the rest of its line to the
// right. Otherwise 12.5 at width 7 gets three blanks before it, and ramp at width -18 gets
// fourteen after it.
std::string padded(const std::string& text, int width) {
  const std::size_t w = static_cast<std::size_t>(std::abs(width));
  if (text.size() >= w) return text;
  const std::string blanks(w - text.size(), ' ');
  return width < 0 ? text + blanks : blanks + text;
}

// ---- The files -------------------------------------------------------------------------------

// A CSV cell: in double quotes, its quotes doubled, when it holds a comma, a quote or a line end.
std::string csvText(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  // For example, a "b", c becomes "a ""b"", c".
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + '"';
}

// The cells of one value in summary.csv (four for a wheels' value), or its JSON value.
std::vector<std::string> csvCells(const Column& c, const Value& v) {
  if (const auto* x = std::get_if<double>(&v)) return {text::fixed(*x, c.decimals)};
  if (const auto* x = std::get_if<int>(&v)) return {std::to_string(*x)};
  if (const auto* x = std::get_if<bool>(&v)) return {*x ? "yes" : "no"};
  if (const auto* x = std::get_if<std::string>(&v)) return {csvText(*x)};
  if (const auto* x = std::get_if<std::array<double, 4>>(&v)) {
    std::vector<std::string> out;
    for (double w : *x) out.push_back(text::fixed(w, c.decimals));
    return out;
  }
  // A missing value still takes its place in the line: this builds a vector of four empty strings
  // or of one, not a list of two items, so that the cells after it stay under their headings.
  return {wheels(c) ? 4u : 1u, std::string()};
}

std::string jsonValue(const Column& c, const Value& v) {
  if (const auto* x = std::get_if<double>(&v)) return text::fixed(*x, c.decimals);
  if (const auto* x = std::get_if<int>(&v)) return std::to_string(*x);
  if (const auto* x = std::get_if<bool>(&v)) return *x ? "true" : "false";
  if (const auto* x = std::get_if<std::string>(&v)) return record::jsonText(*x);
  if (const auto* x = std::get_if<std::array<double, 4>>(&v)) {
    std::string out = "[";
    for (double w : *x) out.append(out.size() > 1 ? "," : "").append(text::fixed(w, c.decimals));
    return out + "]";
  }
  return "null";
}

}  // namespace

std::string sentence(const Row& r) {
  std::string out = show("speed", r) + " km/h, " + r.profile;
  if (r.direction != "-") out += " " + r.direction;
  out += ", peak " + show("peak_lateral_acceleration", r) + " g, roll " + show("peak_roll", r) +
         " deg, yaw rate " + show("peak_yaw_rate", r) + " deg/s, sideslip " +
         show("peak_sideslip", r) + " deg, ";
  out += r.lift ? "wheel lift: " + show("lift_wheel", r) + " at t = " + show("lift_time", r) + " s"
                : "no wheel lift";
  const bool lifted =
      std::any_of(r.maxLift.begin(), r.maxLift.end(), [](double h) { return h > 0.0; });
  if (lifted) out += ", largest lift " + show("max_lift", r) + " mm";
  const std::string more = happenings(r);
  if (!more.empty()) {
    out += ", " + more;
  } else if (r.lift || lifted) {
    out += ", no two-wheel lift";
  }
  if (r.handsOff) {
    out += r.settledAngle ? ", wheel settled at " + show("settled_wheel", r) + " deg " +
                                show("settle_time", r) + " s after the release"
                          : ", wheel not settled";
  }
  if (r.showDrift) {
    out += ", drift " +
           (r.driftAt100m ? show("drift_100m", r) + " m after 100 m, " : std::string()) +
           show("drift_end", r) + " m at the end";
  }
  return out + ", speed " + show("start_speed", r) + " to " + show("end_speed", r) + " km/h";
}

std::vector<std::string> table(const std::vector<Row>& rows) {
  // One row with showDrift turns the hands-off columns on for the whole table, so that the heading
  // and the rows keep the same columns.
  const bool drift = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.showDrift; });
  auto line = [drift](auto text) {
    std::string out;
    for (const Shown& s : kTable) {
      if (s.handsOff && !drift) continue;
      out.append(static_cast<std::size_t>(s.gap), ' ').append(padded(text(s), s.width));
    }
    return out;
  };
  std::vector<std::string> out;
  out.push_back(line([](const Shown& s) { return heading(column(s.column)); }));
  for (const Row& r : rows) {
    out.push_back(line([&r](const Shown& s) {
      return s.cell ? s.cell(r) : shown(column(s.column), r);
    }));
  }
  return out;
}

namespace {

std::string csvHeader() {
  std::string out;
  for (const Column& c : columns()) {
    if (!wheels(c)) {
      out.append(out.empty() ? "" : ",").append(fileName(c));
      continue;
    }
    for (std::size_t w = 0; w < 4; ++w) out.append(out.empty() ? "" : ",").append(fileName(c, w));
  }
  return out + '\n';
}

std::string csvLine(const Row& r) {
  std::string line;
  for (const Column& c : columns()) {
    for (const std::string& cell : csvCells(c, c.value(r))) {
      // Only the very first cell goes without a comma. Testing for an empty line alone would lose
      // the comma after an empty first cell, so the column's address is compared too, which needs
      // columns() to give the same storage at each call.
      line.append(line.empty() && &c == columns().data() ? "" : ",").append(cell);
    }
  }
  return line + '\n';
}

// One simulation's object, on a line of its own, without what follows it (a comma between two).
std::string jsonObject(const Row& r) {
  // The object has to stay on one line: finish finds the last simulation by its line ends, and
  // readSummaryText takes the simulations one a line.
  std::string out = "  {";
  for (const Column& c : columns()) {
    if (&c != columns().data()) out += ", ";
    out.append("\"").append(fileName(c)).append("\": ").append(jsonValue(c, c.value(r)));
  }
  return out + "}";
}

// What comes before the simulations, and after them.
std::string jsonHead(const Extras& extras) {
  std::string out = "{\n";
  if (extras.run) out += record::jsonHead(*extras.run) + ",\n";
  // readSummaryText looks for exactly this text on a line of its own, and for the bracket that
  // opens jsonTail as the end of the list. With another layout here it would keep the whole file
  // in memory instead of passing the simulations on one by one.
  return out + "\"simulations\": [\n";
}

std::string jsonTail(const Extras& extras) {
  std::string out =
      "],\n\"protocol_verdict\": " + (extras.verdict.empty() ? "null" : extras.verdict);
  out += ",\n\"tilt_tables\": " + (extras.tiltTables.empty() ? "[]" : extras.tiltTables);
  if (extras.run) out += ",\n" + record::jsonCar(*extras.run);
  return out + "\n}\n";
}

}  // namespace

std::string csv(const std::vector<Row>& rows) {
  std::string out = csvHeader();
  for (const Row& r : rows) out += csvLine(r);
  return out;
}

std::string json(const std::vector<Row>& rows, const Extras& extras) {
  std::string out = jsonHead(extras);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += jsonObject(rows[i]) + (i + 1 < rows.size() ? ",\n" : "\n");
  }
  return out + jsonTail(extras);
}

// ---- Written as the run goes ----------------------------------------------------------------

namespace fs = std::filesystem;

Files::~Files() {
  discard();
}

fs::path Files::rowsPart() const {
  return output::partName(folder_ / "summary.json", "simulations");
}

bool Files::open(const fs::path& folder) {
  // Set first, because rowsPart builds on it; an empty folder_ is also how add, finish and discard
  // know that nothing was opened.
  folder_ = folder;
  std::error_code ec;
  fs::remove(rowsPart(), ec);
  if (!csv_.open(output::partName(folder / "summary.csv")) || !csv_.write(csvHeader())) {
    return fail(csv_, folder / "summary.csv");
  }
  if (!json_.open(rowsPart())) return fail(json_, folder / "summary.json");
  return true;
}

// Keeps only the first error and names the finished file in it, not the part that was being
// written. It returns false so that open and add can hand its result straight on.
bool Files::fail(const output::File& f, const fs::path& file) {
  if (!error_) {
    error_ = f.error();
    error_->file = file.string();
  }
  return false;
}

bool Files::add(const Row& row) {
  // After an error nothing more is written and the answer stays false; without a folder there is
  // nothing to write and the answer is true.
  if (error_ || folder_.empty()) return !error_;
  ++rows_;
  // Each object ends with the comma that parts it from the next; the last one's is left out
  // when summary.json is put together.
  if (!csv_.write(csvLine(row))) return fail(csv_, folder_ / "summary.csv");
  if (!json_.write(jsonObject(row) + ",\n")) return fail(json_, folder_ / "summary.json");
  return true;
}

// Renames a finished part over its file.
std::optional<error::Error> Files::rename(const fs::path& file) {
  std::error_code ec;
  fs::rename(output::partName(file), file, ec);
  if (!ec) return std::nullopt;
  fs::remove(output::partName(file), ec);
  // A folder standing where the file goes, say.
  return error::doing("cannot create", file.string(),
                      fs::is_directory(file, ec) ? output::reason(EISDIR) : ec.message());
}

std::optional<error::Error> Files::finish(const Extras& extras, bool tilts) {
  if (folder_.empty() || error_) return error_;
  const fs::path csvFile = folder_ / "summary.csv", jsonFile = folder_ / "summary.json";
  std::error_code ec;
  if (csv_.isOpen()) {
    if (!csv_.close()) {
      fail(csv_, csvFile);
      return error_;
    }
    // The header was written in open, so the part exists even for a run without rows; with no tilt
    // tables either, it is deleted and no summary.csv appears.
    if (rows_ > 0 || tilts) {
      if ((error_ = rename(csvFile))) return error_;
    } else {
      fs::remove(output::partName(csvFile), ec);
    }
  }
  // Closed before it is read back below, so that no simulation is still waiting in a buffer.
  if (json_.isOpen() && !json_.close()) {
    fail(json_, jsonFile);
    return error_;
  }
  // summary.json's part: the record, the simulations as they were written (the last one without
  // its comma), then the verdict, the tilt tables and the car; renamed over it once whole.
  output::File out;
  const fs::path part = output::partName(jsonFile);
  // Ends a failed assembly: it returns the given error, or else that of out under the name of
  // summary.json, and deletes the part. A summary.csv renamed above stays in place.
  auto failed = [&](std::optional<error::Error> e = std::nullopt) {
    if (!e) {
      e = out.error();
      e->file = jsonFile.string();
    }
    out.close();
    fs::remove(part, ec);
    return e;
  };
  if (!out.open(part) || !out.write(jsonHead(extras))) return failed();
  std::FILE* in = std::fopen(rowsPart().string().c_str(), "rb");
  if (in == nullptr) {
    return failed(error::doing("cannot read", rowsPart().string(), output::reason(errno)));
  }
  // Handed on in whole lines, all but the last line read so far: only the end of the file shows
  // which line is the last one.
  std::string buffer(std::size_t{1} << 20, '\0'), held;
  bool written = true;
  for (std::size_t got; written && (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
    held.append(buffer.data(), got);
    const std::size_t last = held.rfind('\n');
    // A line end at index 0 has no line before it, and last - 1 would wrap round to npos and find
    // the same line end again.
    if (last == std::string::npos || last == 0) continue;
    // Say held has the two whole lines "A," and "B,". The line end before the last one is A's, so
    // A's line is written and B's is kept back, as B may prove to be the last simulation.
    const std::size_t before = held.rfind('\n', last - 1);
    if (before == std::string::npos) continue;
    written = out.write(std::string_view(held).substr(0, before + 1));
    held.erase(0, before + 1);
  }
  // Read before fclose, which ends the use of the stream and may change errno.
  const int readError = std::ferror(in) ? (errno ? errno : EIO) : 0;
  std::fclose(in);
  if (!written) return failed();
  if (readError != 0) {
    return failed(error::doing("cannot read", rowsPart().string(), output::reason(readError)));
  }
  // Size minus 2 is the comma just before the line end, so only the comma goes and the line end
  // stays. Without rows held is empty and the list is written empty.
  if (held.ends_with(",\n")) held.erase(held.size() - 2, 1);
  // Closing counts as a step that can fail, as buffered bytes may be written only then; the part
  // takes the name summary.json after that, not before.
  if (!out.write(held) || !out.write(jsonTail(extras)) || !out.close()) return failed();
  return rename(jsonFile);
}

// Runs after a good finish too, through the destructor, and then deletes the simulations part,
// which finish leaves in the folder. A summary.csv part still open is the mark of a run that did
// not finish.
void Files::discard() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove(rowsPart(), ec);
  // A run that never finished its summaries leaves no part of summary.csv either.
  if (csv_.isOpen()) {
    csv_.close();
    fs::remove(output::partName(folder_ / "summary.csv"), ec);
  }
}

std::optional<error::Error> write(const fs::path& folder, const std::vector<Row>& rows,
                                 const Extras& extras, bool tilts) {
  if (!rows.empty() || tilts) {
    if (auto e = output::writeFile(folder / "summary.csv", csv(rows))) return e;
  }
  return output::writeFile(folder / "summary.json", json(rows, extras));
}

}  // namespace summary
