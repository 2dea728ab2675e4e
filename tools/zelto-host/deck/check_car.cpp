// The car the deck builds, checked where it runs: at each simulate statement, as the vehicle
// statements before it (and the command line's values) left it.
#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

#include "deck/check.h"
#include "deck/sources.h"
#include "sys/text.h"

namespace check {

namespace {

// The values a rule of vehicle::check ties to the key it names: whichever of them was given last
// broke it.
std::vector<std::string_view> tied(std::string_view key) {
  if (key == "sprung_mass") return {"mass"};
  if (key == "front_roll_centre" || key == "rear_roll_centre" || key == "wheel_radius") {
    return {"cg_height"};
  }
  if (key == "front_roll_stiffness") {
    return {"rear_roll_stiffness", "sprung_mass",      "mass",       "cg_height",
            "front_roll_centre",   "rear_roll_centre", "front_axle", "rear_axle"};
  }
  if (key == "front_ride_rate" || key == "rear_ride_rate") {
    return {"sprung_mass", "mass", "front_axle", "rear_axle"};
  }
  return {};
}

// Where the finding about `key` goes: the line that gave the latest of the values tied to it,
// else `fallback` (the last vehicle statement), else the deck as a whole.
Finding at(const deck::BuiltCar& car, std::string_view key, const Finding& fallback) {
  const settings::Origin* latest = nullptr;
  int when = -1;
  auto consider = [&](std::string_view k) {
    const std::size_t i = deck::indexOf(k);
    if (i >= car.origins.size()) return;
    const settings::Origin& o = car.origins[i];
    if (o.from == settings::Origin::From::fallback) return;
    // The command line's values win over the deck's: they are given last.
    const int w = o.from == settings::Origin::From::deck ? car.given[i] : INT_MAX;
    if (w > when) {
      when = w;
      latest = &o;
    }
  };
  consider(key);
  for (std::string_view k : tied(key)) consider(k);
  Finding f = fallback;
  if (!latest) return f;
  if (latest->from == settings::Origin::From::set) {
    f.line = 0;
    f.file.clear();
    return f;
  }
  f.line = latest->line;
  f.file = latest->file;
  return f;
}

}  // namespace

std::vector<Finding> car(const deck::Deck& d, const settings::Overrides& o) {
  std::vector<Finding> out;
  if (!deck::usesVehicle(d)) return out;
  deck::BuiltCar built = deck::startCar(o);
  const vehicle::Parameters& p = built.parameters;
  bool handsOff = false;  // the last steer statement lets go of the wheel
  const deck::Statement* handsOffAt = nullptr;
  const deck::Statement* last = nullptr;  // the last vehicle statement
  auto look = [&] {
    Finding here{last ? last->line : 0, "", false,
                 last ? std::string(deck::fileOf(d, *last, "")) : std::string()};
    if (auto bad = vehicle::check(p)) {
      Finding f = at(built, bad->key, here);
      f.message = bad->message;
      out.push_back(f);
      return;
    }
    if (handsOff) {
      if (auto bad = vehicle::checkHandsOff(p)) {
        Finding f = at(built, bad->key, here);
        // The steer statement that lets go, when it comes after the values.
        if (handsOffAt && f.file.empty() && handsOffAt->line > f.line) f.line = handsOffAt->line;
        f.message = bad->message;
        out.push_back(f);
        return;
      }
    }
    if (p.model != vehicle::Model::linear) return;
    if (auto critical = vehicle::criticalSpeed(p); critical && p.speed > *critical) {
      Finding f = at(built, "speed", here);
      f.message = "the linear vehicle's critical speed is " + text::number(*critical, 6) +
                  " km/h; at " + text::number(p.speed, 6) + " km/h its motion grows without bound";
      f.warning = true;
      out.push_back(f);
    }
  };
  // The car is looked at where it runs: at each simulate statement, as the vehicle statements
  // before it left it (several statements may build one car).
  bool pending = true;
  for (const deck::Statement& st : d.statements) {
    if (const auto* steer = std::get_if<deck::SteerStatement>(&st.body)) {
      const bool off = std::holds_alternative<vehicle::HandsOff>(steer->steer);
      pending = pending || (off && !handsOff);
      if (off && !handsOff) handsOffAt = &st;
      handsOff = off;
    } else if (std::holds_alternative<deck::VehicleStatement>(st.body)) {
      deck::apply(built, d, st, o);
      last = &st;
      pending = true;
    } else if (std::holds_alternative<deck::SimulateStatement>(st.body) && pending) {
      look();
      pending = false;
      if (!out.empty() && !out.back().warning) break;
    }
  }
  return out;
}

}  // namespace check
