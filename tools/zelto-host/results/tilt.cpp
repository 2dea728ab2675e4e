#include "results/tilt.h"

#include <cmath>
#include <numbers>

#include "sys/text.h"

namespace tilt {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;

std::string jsonObject(const Test& t) {
  const auto& angle = t.result.angle;
  std::string json = "{\"line\": " + std::to_string(t.line);
  json += ", \"rate_deg_s\": " + text::number(t.rate);
  json += ", \"lift_angle_deg\": " + (angle ? text::fixed(*angle, 3) : "null");
  json += ", \"tan_lift_angle\": " + (angle ? text::fixed(std::tan(*angle * kRad), 4) : "null");
  json += ", \"static_stability_factor\": " + text::fixed(t.stabilityFactor, 4);
  const auto& rolled = t.result.rolledOverAngle;
  json += ", \"rolled_over_angle_deg\": " + (rolled ? text::fixed(*rolled, 3) : "null");
  json += ", \"lift_threshold_angle_deg\": " + text::fixed(t.thresholdAngle, 3);
  json += ", \"linear_lift_threshold_angle_deg\": " + text::fixed(t.linearThresholdAngle, 3);
  json += std::string(", \"rolled_over\": ") +
          (t.result.tipped || rolled ? "true" : "false") + "}";
  return json;
}

}  // namespace

Test run(const vehicle::Parameters& p, double rate, int line) {
  return {line, rate, vehicle::tiltTable(p, rate), vehicle::staticStabilityFactor(p),
          vehicle::tiltThresholdAngle(p), vehicle::linearTiltThresholdAngle(p)};
}

std::vector<std::string> lines(const Test& t) {
  const std::string ssf = text::fixed(t.stabilityFactor, 3);
  const std::string thresholds = "lift threshold (static equilibrium) " +
                                 text::fixed(t.thresholdAngle, 2) + " deg (linear closed form " +
                                 text::fixed(t.linearThresholdAngle, 2) + " deg)";
  if (!t.result.angle && t.result.rolledOverAngle) {
    return {"  the car rolled over at " + text::fixed(*t.result.rolledOverAngle, 2) +
            " deg, an uphill wheel still carrying " + text::fixed(100.0 * t.result.uphillLoad, 1) +
            " % of its static load; static stability factor " + ssf + ", " + thresholds};
  }
  if (!t.result.angle) {
    return {"  the uphill wheels stayed on the platform up to its highest tilt; static stability "
            "factor " + ssf};
  }
  const double angle = *t.result.angle;
  return {"  both uphill wheels off the platform at " + text::fixed(angle, 2) + " deg (tan = " +
              text::fixed(std::tan(angle * kRad), 3) + "); static stability factor " + ssf + " (" +
              text::fixed(std::atan(t.stabilityFactor) / kRad, 2) +
              " deg rigid), " + thresholds,
          t.result.tipped ? "  held at that tilt the car rolled over"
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
