/*
 * Maps a run's Row to named, formatted values. One table ties each column's name, unit and
 * decimals to a small function that reads its value from the row, and the lookups and formatters
 * below work from that table. A value that does not apply travels as an empty Value and is turned
 * into text only at the end. A new column needs a reading function and a line in the table, whose
 * place there sets its place in the output.
 */
#include "results/columns.h"

#include <cstdlib>

#include "sys/text.h"

namespace summary {

namespace {

// Keeps a measured 0 apart from no measurement: 0 stays a number, while an unset optional becomes
// the empty Value.
Value optional(const std::optional<double>& v) {
  return v ? Value(*v) : Value();
}

// Anything other than bump is named rebound, so a further kind of stop would need a case here.
std::string stopName(vehicle::Stop stop) {
  return stop == vehicle::Stop::bump ? "bump" : "rebound";
}

std::string sideName(vehicle::Side side) {
  return side == vehicle::Side::left ? "left" : "right";
}

// Each value of a row, as the columns below take it, one a line.
// clang-format off
Value simulation(const Row& r) { return r.simulation; }
Value speed(const Row& r) { return r.speed; }
// The column called steer takes the row's profile, not an angle.
Value steer(const Row& r) { return r.profile; }
Value direction(const Row& r) { return r.direction; }
Value peakLateral(const Row& r) { return r.peakLateral; }
Value peakRoll(const Row& r) { return r.peakRoll; }
Value peakYawRate(const Row& r) { return r.peakYawRate; }
// Yes or no for every run, so a run without wheel lift shows "no" here, while the lift's wheel and
// time do not apply. The two-wheel lift and stop columns follow the same pattern.
Value lifted(const Row& r) { return r.lift.has_value(); }
// The wheel is an index into kWheelNames, and is read only when there was a lift. The explicit
// std::string selects the text alternative of Value.
Value liftWheel(const Row& r) {
  return r.lift ? Value(std::string(vehicle::kWheelNames[r.lift->wheel])) : Value();
}
Value liftTime(const Row& r) { return r.lift ? Value(r.lift->time) : Value(); }
// Worked out from the whole row by state(), not stored as a field of its own.
Value simulationState(const Row& r) { return state(r); }
Value interruptedAt(const Row& r) { return optional(r.interruptedAt); }
Value maxLift(const Row& r) { return r.maxLift; }
Value twoWheelLift(const Row& r) { return r.twoWheelLift.has_value(); }
Value twoWheelSide(const Row& r) {
  return r.twoWheelLift ? Value(sideName(r.twoWheelLift->side)) : Value();
}
Value twoWheelTime(const Row& r) { return r.twoWheelLift ? Value(r.twoWheelLift->time) : Value(); }
Value rolledOver(const Row& r) { return r.rolledOver.has_value(); }
// The same optional answers two columns: whether it is set gives the yes or no above, its content
// gives the time.
Value rolledOverTime(const Row& r) { return optional(r.rolledOver); }
Value spunOut(const Row& r) { return r.spunOut.has_value(); }
Value spunOutTime(const Row& r) { return optional(r.spunOut); }
Value peakSideslip(const Row& r) { return r.peakSideslip; }
Value startSpeed(const Row& r) { return r.startSpeed; }
Value endSpeed(const Row& r) { return r.endSpeed; }
Value amplitude(const Row& r) { return optional(r.amplitude); }
Value cutShort(const Row& r) { return r.cutShort ? Value(*r.cutShort) : Value(); }
Value settledWheel(const Row& r) { return optional(r.settledAngle); }
Value settleTime(const Row& r) { return optional(r.settleTime); }
Value drift100m(const Row& r) { return optional(r.driftAt100m); }
Value driftEnd(const Row& r) { return r.driftAtEnd; }
Value stopReached(const Row& r) { return r.stop.has_value(); }
Value stopWheel(const Row& r) {
  return r.stop ? Value(std::string(vehicle::kWheelNames[r.stop->wheel])) : Value();
}
Value stopKind(const Row& r) { return r.stop ? Value(stopName(r.stop->stop)) : Value(); }
Value stopTime(const Row& r) { return r.stop ? Value(r.stop->time) : Value(); }
Value bumpDepth(const Row& r) { return r.bumpDepth; }
Value reboundDepth(const Row& r) { return r.reboundDepth; }
// A run can end for other reasons, so the time is given only when the reason is that the car came
// to rest.
Value cameToRestTime(const Row& r) {
  return r.ended && r.ended->why == vehicle::Ending::cameToRest ? Value(r.ended->time) : Value();
}
Value backwardsTime(const Row& r) { return optional(r.backwards); }
// tipUp gives an empty text where the question does not apply; that becomes the empty Value so
// that it shows as "-" and not as a blank.
Value tipUpAnswer(const Row& r) {
  const std::string answer = summary::tipUp(r);
  return answer.empty() ? Value() : Value(answer);
}
// clang-format on

// In the order of summary.csv and summary.json: name, unit, decimals in the files and where a run
// shows it, the table's heading, the value.
constexpr Column kColumns[] = {
    {"simulation", "-", 0, 0, "sim", simulation},
    {"speed", "km/h", 3, 1, "", speed},
    {"steer", "-", 0, 0, "steer", steer},
    {"direction", "-", 0, 0, "dir", direction},
    {"peak_lateral_acceleration", "g", 4, 3, "ay", peakLateral},
    {"peak_roll", "deg", 3, 2, "roll", peakRoll},
    {"peak_yaw_rate", "deg/s", 3, 2, "yaw", peakYawRate},
    {"wheel_lift", "-", 0, 0, "wheel lift", lifted},
    {"lift_wheel", "-", 0, 0, "", liftWheel},
    {"lift_time", "s", 4, 3, "", liftTime},
    {"state", "-", 0, 0, "", simulationState},
    {"interrupted_at", "s", 4, 4, "", interruptedAt},
    {"max_lift", "mm", 2, 1, "lift", maxLift},
    {"two_wheel_lift", "-", 0, 0, "", twoWheelLift},
    {"two_wheel_lift_side", "-", 0, 0, "", twoWheelSide},
    {"two_wheel_lift_time", "s", 4, 3, "", twoWheelTime},
    {"rolled_over", "-", 0, 0, "", rolledOver},
    {"rolled_over_time", "s", 4, 3, "", rolledOverTime},
    {"spun_out", "-", 0, 0, "", spunOut},
    {"spun_out_time", "s", 4, 3, "", spunOutTime},
    {"peak_sideslip", "deg", 3, 2, "slip", peakSideslip},
    {"start_speed", "km/h", 3, 1, "speed", startSpeed},
    {"end_speed", "km/h", 3, 1, "", endSpeed},
    {"fishhook_amplitude", "deg", 4, 3, "", amplitude},
    {"cut_short", "-", 0, 0, "", cutShort},
    {"settled_wheel", "deg", 3, 2, "settled", settledWheel},
    {"settle_time", "s", 3, 2, "settle", settleTime},
    {"drift_100m", "m", 4, 3, "drift@100m", drift100m},
    {"drift_end", "m", 4, 3, "drift end", driftEnd},
    {"stop_reached", "-", 0, 0, "", stopReached},
    {"stop_wheel", "-", 0, 0, "", stopWheel},
    {"stop", "-", 0, 0, "", stopKind},
    {"stop_time", "s", 4, 3, "", stopTime},
    {"bump_stop_depth", "mm", 2, 1, "", bumpDepth},
    {"rebound_stop_depth", "mm", 2, 1, "", reboundDepth},
    {"came_to_rest_time", "s", 4, 3, "", cameToRestTime},
    {"backwards_time", "s", 4, 3, "", backwardsTime},
    {"tip_up", "-", 0, 0, "tip-up", tipUpAnswer},
};

}  // namespace

// The span refers to a constant table, so it and the references column() returns stay valid for
// the whole program.
std::span<const Column> columns() {
  return kColumns;
}

// The name must match exactly, case included and without the unit: "peak_roll", not
// "peak_roll_deg". An unknown name ends the program.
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
    // Wheel names carry hyphens, which become underscores to match the rest of the name:
    // "max_lift" with the wheel "front-left" gives "max_lift_front_left" before the unit is added.
    for (char ch : vehicle::kWheelNames[*wheel]) out += ch == '-' ? '_' : ch;
  }
  const std::string unit = text::unitSuffix(c.unit);
  // A column without a unit suffix gets no trailing underscore.
  if (!unit.empty()) out += "_" + unit;
  return out;
}

// Tries the alternatives of Value in turn; exactly one can match. An alternative added to Value
// needs a branch here, or it would show as "-".
std::string shown(const Column& c, const Row& row) {
  const Value v = c.value(row);
  if (const auto* x = std::get_if<double>(&v)) return text::fixed(*x, c.shownDecimals);
  if (const auto* x = std::get_if<int>(&v)) return std::to_string(*x);
  if (const auto* x = std::get_if<bool>(&v)) return *x ? "yes" : "no";
  if (const auto* x = std::get_if<std::string>(&v)) return *x;
  if (const auto* x = std::get_if<std::array<double, 4>>(&v)) {
    std::string out;
    // The empty text marks the first wheel, which gets no slash: 1.5, 0, 0 and 3.5 with one
    // decimal give "1.5/0.0/0.0/3.5".
    for (double w : *x) out.append(out.empty() ? "" : "/").append(text::fixed(w, c.shownDecimals));
    return out;
  }
  return "-";
}

}  // namespace summary
