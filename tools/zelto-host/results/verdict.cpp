#include "results/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sys/text.h"

namespace verdict {

namespace {

// Entry speeds within this of each other are one speed of the protocol, km/h.
constexpr double kSameSpeed = 0.05;

void add(std::optional<Cell>& cell, const summary::Row& r) {
  if (!cell) cell = Cell{};
  ++cell->runs;
  cell->tippedUp = cell->tippedUp || summary::tippedUp(r);
  cell->rolledOver = cell->rolledOver || r.rolledOver.has_value();
  cell->spunOut = cell->spunOut || r.spunOut.has_value();
  cell->cutShort = cell->cutShort || r.cutShort.has_value();
}

std::string words(const std::optional<Cell>& c) {
  if (!c) return "-";
  std::string out = c->tippedUp ? "yes" : "no";
  std::string notes;
  auto note = [&notes](const char* text) { notes += (notes.empty() ? "" : ", ") + std::string(text); };
  if (c->rolledOver) note("rolled over");
  if (c->spunOut) note("spun out");
  if (c->cutShort) note("cut short");
  if (c->runs > 1) note((std::to_string(c->runs) + " runs").c_str());
  return notes.empty() ? out : out + " (" + notes + ")";
}

std::string jsonCell(const std::optional<Cell>& c) {
  if (!c) return "null";
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  return "{\"tip_up\": " + b(c->tippedUp) + ", \"rolled_over\": " + b(c->rolledOver) +
         ", \"spun_out\": " + b(c->spunOut) + ", \"cut_short\": " + b(c->cutShort) +
         ", \"runs\": " + std::to_string(c->runs) + "}";
}

}  // namespace

std::optional<Verdict> judge(const std::vector<summary::Row>& rows) {
  Verdict v;
  for (const summary::Row& r : rows) {
    if (r.profile.rfind("fishhook", 0) != 0) continue;
    auto it = std::find_if(v.entries.begin(), v.entries.end(), [&r](const Entry& e) {
      return std::fabs(e.speed - r.speed) < kSameSpeed;
    });
    if (it == v.entries.end()) {
      v.entries.push_back({r.speed, {}, {}});
      it = v.entries.end() - 1;
    }
    add(r.direction == "right" ? it->right : it->left, r);
    if (r.amplitude && std::find(v.amplitudes.begin(), v.amplitudes.end(), *r.amplitude) ==
                           v.amplitudes.end()) {
      v.amplitudes.push_back(*r.amplitude);
    }
  }
  if (v.entries.empty()) return std::nullopt;
  std::stable_sort(v.entries.begin(), v.entries.end(),
                   [](const Entry& a, const Entry& b) { return a.speed < b.speed; });
  for (const Entry& e : v.entries) {
    const bool left = e.left && e.left->tippedUp;
    const bool right = e.right && e.right->tippedUp;
    if (!left && !right) continue;
    v.lowestTipUp = Verdict::Lowest{e.speed, left && right ? "left and right" : left ? "left" : "right"};
    break;
  }
  return v;
}

std::vector<std::string> lines(const Verdict& v) {
  std::vector<std::string> out;
  out.push_back("protocol verdict (tip-up: both wheels of one side " +
                text::fixed(vehicle::kTipUpLift * vehicle::kMillimetresPerMetre, 1) + " mm or more off the road at once):");
  char buf[256];
  std::snprintf(buf, sizeof buf, "  %7s  %-28s %s", "km/h", "left first", "right first");
  out.emplace_back(buf);
  for (const Entry& e : v.entries) {
    std::snprintf(buf, sizeof buf, "  %7s  %-28s %s", text::fixed(e.speed, 1).c_str(),
                  words(e.left).c_str(), words(e.right).c_str());
    out.emplace_back(buf);
  }
  out.push_back(v.lowestTipUp ? "  lowest speed with a tip-up: " +
                                    text::fixed(v.lowestTipUp->speed, 1) + " km/h, " +
                                    v.lowestTipUp->direction + " first"
                              : std::string("  no tip-up at any speed"));
  std::string amplitudes;
  for (double a : v.amplitudes) {
    amplitudes += (amplitudes.empty() ? "" : ", ") + text::fixed(a, 3);
  }
  out.push_back("  steering-wheel amplitude: " +
                (amplitudes.empty() ? std::string("-") : amplitudes + " deg"));
  return out;
}

std::string json(const Verdict& v) {
  std::string out = "{\"tip_up_lift_mm\": " + text::fixed(vehicle::kTipUpLift * vehicle::kMillimetresPerMetre, 1);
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
  return out + "]}";
}

}  // namespace verdict
