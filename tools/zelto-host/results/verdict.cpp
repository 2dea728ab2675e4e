/*
 * Condenses fishhook runs into a verdict per entry speed and first-steer direction. judge first
 * lays out a cell for each planned fishhook, then adds the runs to the cells, sorts the entries by
 * speed and walks them once for the lowest tip-ups and the cells without an answer. lines and json
 * only format the finished Verdict, so both report the same conclusions. An absent cell (neither
 * planned nor run) is kept apart from one that was planned but has no runs.
 */
#include "results/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sys/text.h"

namespace verdict {

namespace {

// Entry speeds within this of each other are one speed of the protocol, km/h.
constexpr double kSameSpeed = 0.05;

// Finds the entry for a speed or appends one. The first speed seen stands for the entry: after
// 64.00, a run at 64.04 joins it, while 64.08 opens another. The reference points into the vector,
// so it holds only until the next entry is appended.
Entry& entryAt(std::vector<Entry>& entries, double speed) {
  auto it = std::find_if(entries.begin(), entries.end(), [speed](const Entry& e) {
    return std::fabs(e.speed - speed) < kSameSpeed;
  });
  if (it != entries.end()) return *it;
  entries.push_back({speed, {}, {}});
  return entries.back();
}

// Creates the cell on first use, which is what marks the direction as planned or run. Whatever is
// not "right" counts as left.
Cell& cellOf(Entry& e, const std::string& direction) {
  std::optional<Cell>& cell = direction == "right" ? e.right : e.left;
  if (!cell) cell = Cell{};
  return *cell;
}

void add(Cell& cell, const summary::Row& r) {
  ++cell.runs;
  // A run is whole when it ran to its end or its motion ended as a result (a rollover, a spin,
  // the car at rest); one cut short by a signal, a failure or the library is not.
  if (!r.interruptedAt && !r.cutShort) ++cell.whole;
  // The flags only ever turn on, so one tip-up among several runs settles the cell whatever the
  // other runs did.
  cell.tippedUp = cell.tippedUp || summary::tippedUp(r);
  cell.rolledOver = cell.rolledOver || r.rolledOver.has_value();
  cell.spunOut = cell.spunOut || r.spunOut.has_value();
  cell.cutShort = cell.cutShort || r.cutShort.has_value() || r.interruptedAt.has_value();
  cell.interrupted = cell.interrupted || r.interruptedAt.has_value();
}

// Meant for a cell that does not answer. With runs but none cut short, the only thing lacking is a
// planned run, hence "not run" there too.
std::string why(const Cell& c) {
  if (c.runs == 0 || !c.cutShort) return "not run";
  return c.interrupted ? "interrupted" : "cut short";
}

std::string words(const std::optional<Cell>& c) {
  if (!c) return "-";
  if (c->runs == 0) return "not run";
  // A tip-up is tested first because it stands even if the run was later cut. With 2 planned and 1
  // whole run without a tip-up, answered() compares 1 with 2 and the cell reads "incomplete (1 not
  // run)".
  std::string out = c->tippedUp ? "yes" : c->answered() ? "no" : "incomplete";
  std::string notes;
  auto note = [&notes](const std::string& text) { notes += (notes.empty() ? "" : ", ") + text; };
  if (c->rolledOver) note("rolled over");
  if (c->spunOut) note("spun out");
  if (c->interrupted) note("interrupted");
  // An interrupted run sets cutShort as well, so the general note is left out when the more exact
  // one is given.
  if (c->cutShort && !c->interrupted) note("cut short");
  if (c->runs < c->planned) note(std::to_string(c->planned - c->runs) + " not run");
  if (c->runs > 1) note(std::to_string(c->runs) + " runs");
  return notes.empty() ? out : out + " (" + notes + ")";
}

// null for the whole cell means the direction was neither planned nor run; null for tip_up alone
// means it was, but gave no answer.
std::string jsonCell(const std::optional<Cell>& c) {
  if (!c) return "null";
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  // A cell that does not answer has no tip-up value: neither yes nor no is known.
  const std::string tipUp = c->tippedUp ? "true" : c->answered() ? "false" : "null";
  return "{\"tip_up\": " + tipUp + ", \"rolled_over\": " + b(c->rolledOver) +
         ", \"spun_out\": " + b(c->spunOut) + ", \"cut_short\": " + b(c->cutShort) +
         ", \"runs\": " + std::to_string(c->runs) + "}";
}

std::string speedText(const std::optional<double>& v) {
  return v ? text::fixed(*v, 3) : std::string("null");
}

}  // namespace

std::optional<Verdict> judge(const std::vector<summary::Row>& rows,
                             const std::vector<Planned>& plan) {
  Verdict v;
  // The plan goes in before the runs, so a fishhook that never started still has a cell, with runs
  // at 0, and shows up as missing.
  for (const Planned& p : plan) ++cellOf(entryAt(v.entries, p.speed), p.direction).planned;
  for (const summary::Row& r : rows) {
    if (!summary::fishhook(r)) continue;
    add(cellOf(entryAt(v.entries, r.speed), r.direction), r);
    // Amplitudes are compared exactly, without a tolerance like that of the speeds, so values that
    // differ slightly are both listed.
    if (r.amplitude &&
        std::find(v.amplitudes.begin(), v.amplitudes.end(), *r.amplitude) == v.amplitudes.end()) {
      v.amplitudes.push_back(*r.amplitude);
    }
  }
  if (v.entries.empty()) return std::nullopt;
  // The loop below takes the first tip-up it meets as the lowest, which holds only with the
  // entries in increasing speed.
  std::stable_sort(v.entries.begin(), v.entries.end(),
                   [](const Entry& a, const Entry& b) { return a.speed < b.speed; });
  for (const Entry& e : v.entries) {
    const bool left = e.left && e.left->tippedUp;
    const bool right = e.right && e.right->tippedUp;
    if (left && !v.lowestLeftFirst) v.lowestLeftFirst = e.speed;
    if (right && !v.lowestRightFirst) v.lowestRightFirst = e.speed;
    // If left tips up at 64 and 72 km/h and right only at 72, this keeps 64 with "left", while
    // lowestRightFirst becomes 72. "left and right" needs both at the same lowest speed.
    if ((left || right) && !v.lowestTipUp) {
      v.lowestTipUp = Verdict::Lowest{e.speed, left && right ? "left and right"
                                               : left        ? "left"
                                                             : "right"};
    }
    // A direction without a cell was never asked for and so is not missing.
    if (e.left && !e.left->answered()) v.missing.push_back({e.speed, "left", why(*e.left)});
    if (e.right && !e.right->answered()) v.missing.push_back({e.speed, "right", why(*e.right)});
  }
  return v;
}

std::string words(const Missing& m) {
  return text::fixed(m.speed, 1) + " km/h " + m.direction + " first: " + m.why;
}

std::vector<std::string> lines(const Verdict& v) {
  std::vector<std::string> out;
  out.push_back("protocol verdict (tip-up: both wheels of one side " +
                text::fixed(vehicle::kTipUpLift * vehicle::kMillimetresPerMetre, 1) +
                " mm or more off the road at once):");
  char buf[256];
  std::snprintf(buf, sizeof buf, "  %7s  %-28s %s", "km/h", "left first", "right first");
  out.emplace_back(buf);
  for (const Entry& e : v.entries) {
    // Text beyond the buffer is cut by snprintf, and a left cell longer than 28 characters pushes
    // the right column along instead of being cut.
    std::snprintf(buf, sizeof buf, "  %7s  %-28s %s", text::fixed(e.speed, 1).c_str(),
                  words(e.left).c_str(), words(e.right).c_str());
    out.emplace_back(buf);
  }
  if (!v.complete()) {
    std::string missing;
    for (const Missing& m : v.missing) missing += (missing.empty() ? "" : "; ") + words(m);
    out.push_back("  incomplete: " + missing);
  }
  // With cells missing, a lower tip-up speed may exist that was not run to its end, so the
  // sentence limits its claim to the runs that ran.
  const std::string among = v.complete() ? "" : " among the runs that ran";
  out.push_back(v.lowestTipUp ? "  lowest speed with a tip-up" + among + ": " +
                                    text::fixed(v.lowestTipUp->speed, 1) + " km/h, " +
                                    v.lowestTipUp->direction + " first"
                : v.complete() ? std::string("  no tip-up at any speed")
                               : std::string("  no tip-up in the runs that ran"));
  std::string amplitudes;
  for (double a : v.amplitudes) {
    amplitudes += (amplitudes.empty() ? "" : ", ") + text::fixed(a, 3);
  }
  out.push_back("  steering-wheel amplitude: " +
                (amplitudes.empty() ? std::string("-") : amplitudes + " deg"));
  return out;
}

std::string json(const Verdict& v) {
  std::string out =
      "{\"tip_up_lift_mm\": " + text::fixed(vehicle::kTipUpLift * vehicle::kMillimetresPerMetre, 1);
  // Each element is one entry speed with both directions; the number of simulations behind a cell
  // is that cell's own "runs".
  out += ", \"runs\": [";
  for (std::size_t i = 0; i < v.entries.size(); ++i) {
    const Entry& e = v.entries[i];
    out += i ? ",\n    " : "\n    ";
    out += "{\"speed_km_h\": " + text::fixed(e.speed, 3);
    out += ", \"left_first\": " + jsonCell(e.left);
    out += ", \"right_first\": " + jsonCell(e.right) + "}";
  }
  out += "],\n  \"lowest_tip_up_speed_km_h\": ";
  out += v.lowestTipUp ? text::fixed(v.lowestTipUp->speed, 3) : "null";
  out += ", \"lowest_tip_up_direction\": ";
  out += v.lowestTipUp ? '"' + v.lowestTipUp->direction + '"' : std::string("null");
  out += ", \"amplitude_deg\": [";
  for (std::size_t i = 0; i < v.amplitudes.size(); ++i) {
    out += (i ? ", " : "") + text::fixed(v.amplitudes[i], 4);
  }
  // The state follows from the missing list alone, so "complete" goes with an empty "missing"
  // array.
  out += "],\n  \"state\": \"" + std::string(v.complete() ? "complete" : "incomplete") +
         "\", \"missing\": [";
  for (std::size_t i = 0; i < v.missing.size(); ++i) {
    out += (i ? ", " : "") + ('"' + words(v.missing[i]) + '"');
  }
  out += "], \"lowest_tip_up_left_first_km_h\": " + speedText(v.lowestLeftFirst);
  out += ", \"lowest_tip_up_right_first_km_h\": " + speedText(v.lowestRightFirst);
  return out + "}";
}

}  // namespace verdict
