/*
 * Moves numbers in and out of a parameter set by key and decides whether the car they describe can
 * be simulated. One table, kParameterNames, drives the lookup, the defaults, the range tests and
 * the wording of the messages, so a key's entry there governs them all. Values travel as doubles
 * in both directions, choices included, as 0 or 1. Storing a value does not validate it:
 * outOfRange judges one value by itself, while check also judges the values against each other and
 * reports the first violation it meets.
 */
#include <vehicle/parameters.h>

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "model.h"

namespace vehicle {

namespace {

// NaN and the infinities fail whatever the limits are. With lowOpen the lower limit itself is
// refused, while the upper limit is accepted in both cases.
bool inRange(const ParameterName& n, double v) {
  return std::isfinite(v) && (n.lowOpen ? v > n.low : v >= n.low) && v <= n.high;
}

// The unit a value was likely typed in, when a factor brings it into range.
std::string slip(const ParameterName& n, double v) {
  struct Factor {
    std::string_view unit;   // the key's unit
    double factor;           // value / factor is in range
    std::string_view typed;  // what the value looks like
  };
  // The first row that fits wins, so order matters: 250 for a key in m is tried as 0.25 (mm)
  // before 2.5 (cm). For km/h, 30 divided by 1/3.6 gives 108, which is what 30 m/s amounts to.
  static constexpr Factor kFactors[] = {
      {"m", 1000.0, "mm"},         {"m", 100.0, "cm"},        {"m^2", 1e4, "cm^2"},
      {"km/h", 1.0 / 3.6, "m/s"},  {"kg", 1000.0, "g"},       {"kg", 0.001, "tonnes"},
      {"N/m", 0.001, "N/mm"},      {"N/rad", 1.0 / kRadiansPerDegree, "N/deg"},
      {"N m/rad", 1.0 / kRadiansPerDegree, "N m/deg"},       {"N m/rad", 0.001, "kN m/rad"},
      {"N/rad", 0.001, "kN/rad"},  {"N/m", 1000.0, "N/km"},   {"N s/m", 0.001, "N s/mm"},
      {"-", 100.0, "per cent"},
  };
  // Zero stays zero under every factor, so no unit could explain it.
  if (!(v != 0.0) || !std::isfinite(v)) return {};
  for (const Factor& f : kFactors) {
    if (f.unit == n.unit && inRange(n, v / f.factor)) {
      return ": it looks like " + std::string(f.typed);
    }
  }
  return {};
}

}  // namespace

std::string text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

const ParameterName* findParameter(std::string_view key) {
  for (const ParameterName& n : kParameterNames) {
    if (n.key == key) return &n;
  }
  return nullptr;
}

std::optional<std::string> outOfRange(const ParameterName& n, double value) {
  if (n.choice()) {
    // NaN equals neither number, so it gets the message too.
    if (value == 0.0 || value == 1.0) return std::nullopt;
    return std::string(n.key) + " must be " + std::string(n.words[0]) + " or " +
           std::string(n.words[1]);
  }
  if (inRange(n, value)) return std::nullopt;
  const std::string range = n.lowOpen ? "above " + text(n.low) + " and at most " + text(n.high)
                                      : "from " + text(n.low) + " to " + text(n.high);
  return std::string(n.key) + " must be " + range + " (" +
         std::string(n.unit) + "), not " + text(value) + slip(n, value);
}

Parameters::Parameters() {
  for (const ParameterName& n : kParameterNames) set(*this, n.parameter, n.fallback);
}

void set(Parameters& p, Parameter which, double value) {
  std::visit(
      [&](auto member) {
        using Value = std::remove_reference_t<decltype(p.*member)>;
        // A double does not convert implicitly to an enum, so the two kinds of member need
        // separate branches, chosen at compile time.
        if constexpr (std::is_enum_v<Value>) {
          p.*member = static_cast<Value>(value == 1.0 ? 1 : 0);  // a choice: the second word, or the first
        } else {
          p.*member = value;
        }
      },
      which);
}

double get(const Parameters& p, Parameter which) {
  // An enum member comes back as its number, the form that outOfRange tests for a choice.
  return std::visit([&](auto member) { return static_cast<double>(p.*member); }, which);
}

std::optional<Violation> check(const Parameters& p) {
  // Single ranges come first, so the comparisons and geometry below work on finite, in-range
  // values.
  for (const ParameterName& n : kParameterNames) {
    if (auto message = outOfRange(n, get(p, n.parameter))) return Violation{n.key, *message};
  }
  if (p.sprungMass > p.mass) {
    return Violation{"sprung_mass", "sprung_mass must be at most the mass (" + text(p.mass) +
                                        " kg), not " + text(p.sprungMass)};
  }
  // The remaining rules concern roll, wheel height and springs, and are not applied to the linear
  // model.
  if (p.model == Model::linear) return std::nullopt;
  for (auto [key, height] :
       {std::pair<std::string_view, double>{"front_roll_centre", p.frontRollCentre},
        {"rear_roll_centre", p.rearRollCentre}}) {
    // Equal heights are refused as well.
    if (!(height < p.cgHeight)) {
      return Violation{key, std::string(key) + " must be below the centre of gravity (cg_height " +
                                text(p.cgHeight) + " m), not " + text(height)};
    }
  }
  if (!(p.wheelRadius < p.cgHeight)) {
    return Violation{"wheel_radius", "wheel_radius must be below the centre of gravity (cg_height " +
                                         text(p.cgHeight) + " m), not " +
                                         text(p.wheelRadius)};
  }
  const Geometry g = geometry(p);
  // Leaning by a small angle phi, the body's weight tips it further with a moment of lowest * phi,
  // so the springs' combined roll stiffness must exceed this to bring it back.
  const double lowest = g.sprung * kGravity * g.arm;
  if (!(p.frontRollStiffness + p.rearRollStiffness > lowest)) {
    return Violation{"front_roll_stiffness",
                     "front_roll_stiffness + rear_roll_stiffness must be above " + text(lowest) +
                         " N m/rad (sprung_mass * g * the centre of gravity's height above the "
                         "roll axis), or the body falls over standing still"};
  }
  // The static deflection of the springs must leave travel to the stops.
  for (int a = 0; a < 2; ++a) {
    // Force over rate gives metres: 4000 N on 20000 N/m sags 0.2 m. At the 1 m limit the rate
    // equals the preload numerically, which is why the message prints the preload as N/m.
    const double sag = g.preload[a] / (a == 0 ? p.frontRideRate : p.rearRideRate);
    if (sag > 1.0) {
      const char* key = a == 0 ? "front_ride_rate" : "rear_ride_rate";
      return Violation{key, std::string(key) + " must be above " + text(g.preload[a]) +
                                " N/m: the springs would sag more than 1 m under the body"};
    }
  }
  return std::nullopt;
}

}  // namespace vehicle
