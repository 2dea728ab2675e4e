#include "results/columns.h"

#include <cstdlib>

#include "sys/text.h"

namespace summary {

namespace {

Value optional(const std::optional<double>& v) {
  if (v) return *v;
  return {};
}

Value optionalText(bool applies, std::string text) {
  if (applies) return text;
  return {};
}

std::string sideName(vehicle::Side side) {
  return side == vehicle::Side::left ? "left" : "right";
}

// In the order of summary.csv and summary.json.
constexpr Column kColumns[] = {
    {"simulation", "-", 0, 0, "sim", [](const Row& r) -> Value { return r.simulation; }},
    {"speed", "km/h", 3, 1, "", [](const Row& r) -> Value { return r.speed; }},
    {"steer", "-", 0, 0, "steer", [](const Row& r) -> Value { return r.profile; }},
    {"direction", "-", 0, 0, "dir", [](const Row& r) -> Value { return r.direction; }},
    {"peak_lateral_acceleration", "g", 4, 3, "ay",
     [](const Row& r) -> Value { return r.peakLateral; }},
    {"peak_roll", "deg", 3, 2, "roll", [](const Row& r) -> Value { return r.peakRoll; }},
    {"peak_yaw_rate", "deg/s", 3, 2, "yaw", [](const Row& r) -> Value { return r.peakYawRate; }},
    {"wheel_lift", "-", 0, 0, "wheel lift",
     [](const Row& r) -> Value { return r.lift.has_value(); }},
    {"lift_wheel", "-", 0, 0, "",
     [](const Row& r) -> Value {
       return optionalText(r.lift.has_value(),
                           r.lift ? std::string(vehicle::kWheelNames[r.lift->wheel]) : "");
     }},
    {"lift_time", "s", 4, 3, "",
     [](const Row& r) -> Value { return r.lift ? Value(r.lift->time) : Value(); }},
    {"state", "-", 0, 0, "", [](const Row& r) -> Value { return state(r); }},
    {"interrupted_at", "s", 4, 4, "", [](const Row& r) -> Value { return optional(r.interruptedAt); }},
    {"max_lift", "mm", 2, 1, "lift", [](const Row& r) -> Value { return r.maxLift; }},
    {"two_wheel_lift", "-", 0, 0, "",
     [](const Row& r) -> Value { return r.twoWheelLift.has_value(); }},
    {"two_wheel_lift_side", "-", 0, 0, "",
     [](const Row& r) -> Value {
       return optionalText(r.twoWheelLift.has_value(),
                           r.twoWheelLift ? sideName(r.twoWheelLift->side) : "");
     }},
    {"two_wheel_lift_time", "s", 4, 3, "",
     [](const Row& r) -> Value { return r.twoWheelLift ? Value(r.twoWheelLift->time) : Value(); }},
    {"rolled_over", "-", 0, 0, "", [](const Row& r) -> Value { return r.rolledOver.has_value(); }},
    {"rolled_over_time", "s", 4, 3, "", [](const Row& r) -> Value { return optional(r.rolledOver); }},
    {"spun_out", "-", 0, 0, "", [](const Row& r) -> Value { return r.spunOut.has_value(); }},
    {"spun_out_time", "s", 4, 3, "", [](const Row& r) -> Value { return optional(r.spunOut); }},
    {"peak_sideslip", "deg", 3, 2, "slip", [](const Row& r) -> Value { return r.peakSideslip; }},
    {"start_speed", "km/h", 3, 1, "speed", [](const Row& r) -> Value { return r.startSpeed; }},
    {"end_speed", "km/h", 3, 1, "", [](const Row& r) -> Value { return r.endSpeed; }},
    {"fishhook_amplitude", "deg", 4, 3, "", [](const Row& r) -> Value { return optional(r.amplitude); }},
    {"cut_short", "-", 0, 0, "",
     [](const Row& r) -> Value { return optionalText(r.cutShort.has_value(), r.cutShort.value_or("")); }},
    {"settled_wheel", "deg", 3, 2, "settled",
     [](const Row& r) -> Value { return optional(r.settledAngle); }},
    {"settle_time", "s", 3, 2, "settle", [](const Row& r) -> Value { return optional(r.settleTime); }},
    {"drift_100m", "m", 4, 3, "drift@100m",
     [](const Row& r) -> Value { return optional(r.driftAt100m); }},
    {"drift_end", "m", 4, 3, "drift end", [](const Row& r) -> Value { return r.driftAtEnd; }},
};

}  // namespace

std::span<const Column> columns() {
  return kColumns;
}

const Column& column(std::string_view name) {
  for (const Column& c : kColumns) {
    if (c.name == name) return c;
  }
  std::abort();  // a name the code writes, not one read from outside
}

std::string fileName(const Column& c, std::optional<std::size_t> wheel) {
  std::string out(c.name);
  if (wheel) {
    out += '_';
    for (char ch : vehicle::kWheelNames[*wheel]) out += ch == '-' ? '_' : ch;
  }
  const std::string unit = text::unitSuffix(c.unit);
  if (!unit.empty()) out += "_" + unit;
  return out;
}

std::string shown(const Column& c, const Row& row) {
  const Value v = c.value(row);
  if (const auto* x = std::get_if<double>(&v)) return text::fixed(*x, c.shownDecimals);
  if (const auto* x = std::get_if<int>(&v)) return std::to_string(*x);
  if (const auto* x = std::get_if<bool>(&v)) return *x ? "yes" : "no";
  if (const auto* x = std::get_if<std::string>(&v)) return *x;
  if (const auto* x = std::get_if<std::array<double, 4>>(&v)) {
    std::string out;
    for (double w : *x) out += (out.empty() ? "" : "/") + text::fixed(w, c.shownDecimals);
    return out;
  }
  return "-";
}

}  // namespace summary
