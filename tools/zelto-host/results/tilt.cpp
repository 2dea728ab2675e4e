/*
 * Runs the tilt-table test through the vehicle library and formats its outcome. run gathers the
 * measured tilt result, the static stability factor and two computed lift thresholds into one
 * Test; lines turns that into sentences for the run's display, and json into an array with one
 * object per test. Both formatters rest on which optional angles are set, since a missing angle is
 * an outcome in itself: the platform reached its highest tilt, or the car rolled over first.
 */
#include "results/tilt.h"

#include <cmath>
#include <numbers>

#include "sys/text.h"

namespace tilt {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;

std::string wheelName(int wheel) {
  return std::string(vehicle::kWheelNames[static_cast<std::size_t>(wheel)]);
}

// An angle the test never reached is written as null, so the object has the same keys whatever the
// outcome.
std::string jsonObject(const Test& t) {
  const auto& angle = t.result.angle;
  std::string json = "{\"line\": " + std::to_string(t.line);
  json += ", \"rate_deg_s\": " + text::number(t.rate);
  json += ", \"lift_angle_deg\": " + (angle ? text::fixed(*angle, 3) : "null");
  json += ", \"tan_lift_angle\": " + (angle ? text::fixed(std::tan(*angle * kRad), 4) : "null");
  json += ", \"static_stability_factor\": " + text::fixed(t.stabilityFactor, 4);
  const auto& rolled = t.result.rolledOverAngle;
  json += ", \"rolled_over_angle_deg\": " + (rolled ? text::fixed(*rolled, 3) : "null");
  json += ", \"lift_threshold_angle_deg\": " + text::fixed(t.threshold.value, 3);
  json += ", \"linear_lift_threshold_angle_deg\": " + text::fixed(t.linearThresholdAngle, 3);
  // True in two cases: the car tipped when held at its lift angle, or it rolled over during the
  // tilt with an uphill wheel still loaded.
  json += std::string(", \"rolled_over\": ") +
          (t.result.tipped || rolled ? "true" : "false");
  const auto& first = t.result.firstLift;
  json += ", \"first_lift_angle_deg\": " + (first ? text::fixed(*first, 3) : "null");
  json += ", \"first_lift_wheel\": " +
          (t.result.firstWheel ? "\"" + wheelName(*t.result.firstWheel) + "\"" : "null");
  json += std::string(", \"lift_threshold\": ") +
          (t.threshold.kind == vehicle::ThresholdKind::bothInnerWheels ? "\"both uphill wheels\""
                                                                       : "\"no equilibrium\"");
  return json + "}";
  return json;
}

}  // namespace

Test run(const vehicle::Parameters& p, double rate, int line) {
  // The values fill Test by position, so their order must follow its fields: line goes first here
  // although it is the last parameter.
  return {line, rate, vehicle::tiltTable(p, rate), vehicle::staticStabilityFactor(p),
          vehicle::tiltThreshold(p), vehicle::linearTiltThresholdAngle(p)};
}

std::vector<std::string> lines(const Test& t) {
  const std::string ssf = text::fixed(t.stabilityFactor, 3);
  const vehicle::Threshold& th = t.threshold;
  // Only a threshold without equilibrium names a wheel; the other kind is about both uphill
  // wheels.
  const std::string what =
      th.kind == vehicle::ThresholdKind::bothInnerWheels
          ? "both uphill wheels off"
          : "the " + wheelName(th.firstWheel) + " wheel off, past which it has no equilibrium";
  const std::string thresholds = "lift threshold (static equilibrium) " +
                                 text::fixed(th.value, 2) + " deg, " + what +
                                 " (linear closed form " +
                                 text::fixed(t.linearThresholdAngle, 2) + " deg)";
  const vehicle::TiltResult& r = t.result;
  // firstWheel is read on the strength of firstLift alone, so the two must be set together.
  const std::string first = r.firstLift ? "the " + wheelName(*r.firstWheel) +
                                              " wheel off the platform at " +
                                              text::fixed(*r.firstLift, 2) + " deg"
                                        : std::string();
  // The three outcomes are told apart in order: a rollover before both uphill wheels lifted, then
  // no lift at all, then the lift of both. uphillLoad is a fraction, so 0.034 shows as 3.4 %.
  if (!r.angle && r.rolledOverAngle) {
    return {"  " + (first.empty() ? std::string() : first + "; then ") + "the car rolled over at " +
            text::fixed(*r.rolledOverAngle, 2) + " deg, an uphill wheel still carrying " +
            text::fixed(100.0 * r.uphillLoad, 1) + " % of its static load; static stability "
            "factor " + ssf + ", " + thresholds};
  }
  if (!r.angle) {
    return {"  the uphill wheels stayed on the platform up to its highest tilt; static stability "
            "factor " + ssf};
  }
  const double angle = *r.angle;
  // For a rigid car the tangent of the tipping angle equals the stability factor, so the
  // arctangent gives an angle to compare with the measured one: a factor of 1.0 gives 45.00 deg.
  return {"  both uphill wheels off the platform at " + text::fixed(angle, 2) + " deg (tan = " +
              text::fixed(std::tan(angle * kRad), 3) + ")" +
              (r.firstLift ? ", the " + wheelName(*r.firstWheel) + " first at " +
                                 text::fixed(*r.firstLift, 2) + " deg"
                           : std::string()) +
              "; static stability factor " + ssf +
              " (" + text::fixed(std::atan(t.stabilityFactor) / kRad, 2) + " deg rigid), " +
              thresholds,
          r.tipped ? "  held at that tilt the car rolled over"
                   : "  held at that tilt the car stayed on its downhill wheels"};
}

std::string json(const std::vector<Test>& tests) {
  if (tests.empty()) return "";
  std::string out = "[";
  for (std::size_t i = 0; i < tests.size(); ++i) {
    out += (i ? ",\n  " : "\n  ") + jsonObject(tests[i]);
  }
  return out + "]";
}

}  // namespace tilt
