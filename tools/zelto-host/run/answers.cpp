/*
 * Looks up the deck's source for a host function at given markers and evaluates it at the asked
 * time. A constant is returned as it stands, a table is interpolated, and any other source is read
 * from the built-in car, which is first moved on to that time. The session holds both the car and
 * the set of notes already given, so a call can change it.
 */
#include "run/answers.h"

#include <hostsim/hostsim.h>

#include <cmath>
#include <string>

#include "sys/output.h"
#include "sys/text.h"

namespace runner {

namespace {

// Linear between the table's points, its end values held outside them.
std::vector<double> interpolate(const deck::Table& t, double time) {
  // The two end checks also keep the search in range: past them, times[i - 1] < time <= times[i],
  // so the divisor is above zero. Between 20 at 1 s and 40 at 3 s, time 2 gives w = 0.5 and 30.
  // The table needs at least one point.
  if (time <= t.times.front()) return t.values.front();
  if (time >= t.times.back()) return t.values.back();
  std::size_t i = 1;
  while (t.times[i] < time) ++i;
  const double w = (time - t.times[i - 1]) / (t.times[i] - t.times[i - 1]);
  std::vector<double> out(t.values[i].size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = t.values[i - 1][k] + w * (t.values[i][k] - t.values[i - 1][k]);
  }
  return out;
}

}  // namespace

std::optional<std::vector<double>> answer(Session& s, std::string_view name,
                                          std::span<const int> ids, double time) {
  // The markers are part of the key, so one function at two sets of markers has separate answers
  // and separate notes.
  const Key key{std::string(name), std::vector<int>(ids.begin(), ids.end())};
  auto it = s.answers.find(key);
  if (it == s.answers.end()) {
    // DX or DZ at a single marker that hostsim knows gets no note, though it too returns nothing.
    const bool position =
        (name == "DX" || name == "DZ") && ids.size() == 1 && hostsim::marker(ids[0]).has_value();
    if (!position && s.noted.insert(key).second) {
      std::string markers;
      for (int id : ids) markers.append(" ").append(std::to_string(id));
      output::say("  note: the deck gives no answer for " + text::printable(name) + markers +
                  "; the model answers zeros");
    }
    return std::nullopt;
  }
  const deck::Source& source = it->second;
  if (const auto* c = std::get_if<deck::Constant>(&source)) return c->values;
  if (const auto* t = std::get_if<deck::Table>(&source)) return interpolate(*t, time);
  vehicle::advance(s.car, time);
  const vehicle::Outputs o = vehicle::outputs(s.car);
  if (name == "AZ") return std::vector<double>{o.steeringWheel};
  // The centre of gravity's lateral acceleration resolved in the rolled body's axes.
  if (name == "TACC") {
    // With 5000 mm/s^2 and a roll of 0.1 rad this gives about 4975 along the body's lateral axis
    // and -499 along its vertical one.
    const double ay = o.lateralAcceleration * vehicle::kMillimetresPerMetre;  // mm/s^2
    return std::vector<double>{0.0, ay * std::cos(o.roll), -ay * std::sin(o.roll)};
  }
  return std::vector<double>{o.yawAngle, o.roll, 0.0};
}

}  // namespace runner
