// The car the deck builds, checked where it runs: at each simulate statement, as the vehicle
// statements before it (and the command line's values) left it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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

// Where a finding about `keys` goes: the line that gave the latest of their values, else
// `fallback` (the last vehicle statement), else the deck as a whole.
Finding at(const deck::BuiltCar& car, const std::vector<std::string_view>& keys,
           const Finding& fallback) {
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
  for (std::string_view k : keys) consider(k);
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

// The finding about the key a rule of vehicle::check names: at the latest of the values tied
// to it.
Finding at(const deck::BuiltCar& car, std::string_view key, const Finding& fallback) {
  std::vector<std::string_view> keys = tied(key);
  keys.insert(keys.begin(), key);
  return at(car, keys, fallback);
}

// A car far in size from the passenger car whose travel and stops the defaults are, that keeps
// some of them: its stops may set its verdict (docs/zelto-host.md shows how far the tall
// example's moves with them). Far: mass beyond 0.8 to 1.25 times, centre of gravity or mean
// track more than 0.1 m off. The message, and the keys that are far.
std::optional<std::pair<std::string, std::vector<std::string_view>>> defaultStops(
    const vehicle::Parameters& p) {
  const vehicle::Parameters d;
  std::string kept, far, theirs;
  std::vector<std::string_view> farKeys;
  auto list = [](std::string& to, const std::string& item) {
    to += (to.empty() ? "" : ", ") + item;
  };
  for (const auto& [value, fallback, key, unit] :
       {std::tuple{p.bumpTravel, d.bumpTravel, "bump_travel", "m"},
        std::tuple{p.reboundTravel, d.reboundTravel, "rebound_travel", "m"},
        std::tuple{p.stopStiffness, d.stopStiffness, "stop_stiffness", "N/m"}}) {
    if (value == fallback) list(kept, std::string(key) + " " + text::number(value) + " " + unit);
  }
  const double track = 0.5 * (p.frontTrack + p.rearTrack);
  const double defaultTrack = 0.5 * (d.frontTrack + d.rearTrack);
  if (p.mass < 0.8 * d.mass || p.mass > 1.25 * d.mass) {
    list(far, "mass " + text::number(p.mass) + " kg");
    list(theirs, text::number(d.mass) + " kg");
    farKeys = {"mass"};
  }
  if (std::fabs(p.cgHeight - d.cgHeight) > 0.1) {
    list(far, "cg_height " + text::number(p.cgHeight) + " m");
    list(theirs, text::number(d.cgHeight) + " m");
    farKeys.push_back("cg_height");
  }
  if (std::fabs(track - defaultTrack) > 0.1) {
    list(far, "mean track " + text::number(track) + " m");
    list(theirs, text::number(defaultTrack) + " m");
    farKeys.insert(farKeys.end(), {"front_track", "rear_track"});
  }
  if (kept.empty() || far.empty()) return std::nullopt;
  const bool several = far.find(',') != std::string::npos;
  return std::pair{"the car keeps the passenger car's " + kept + " while its " + far +
                       (several ? " are" : " is") + " far from that car's (" + theirs +
                       "): its stops may set its verdict; give it travel and stops of its own",
                   farKeys};
}

}  // namespace

Findings car(const deck::Deck& d, const settings::Overrides& o) {
  Findings out;
  if (!deck::usesVehicle(d)) return out;
  deck::BuiltCar built = deck::startCar(o);
  const vehicle::Parameters& p = built.parameters;
  bool handsOff = false;  // the last steer statement lets go of the wheel
  const deck::Statement* handsOffAt = nullptr;
  const deck::Statement* last = nullptr;  // the last vehicle statement
  bool stopsNoted = false;                // the far car on default stops, said once
  bool failed = false;
  // In the order of the deck's simulations, which is that of its lines.
  auto add = [&](const Finding& f) {
    std::size_t& count = f.warning ? out.warningCount : out.errorCount;
    if (count++ < deck::kErrorsKept) out.kept.push_back(f);
    failed = failed || !f.warning;
  };
  auto look = [&] {
    Finding here{last ? last->line : 0, "", false,
                 last ? std::string(deck::fileOf(d, *last, "")) : std::string()};
    if (auto bad = vehicle::check(p)) {
      Finding f = at(built, bad->key, here);
      f.message = bad->message;
      add(f);
      return;
    }
    if (auto stops = defaultStops(p); stops && !stopsNoted) {
      // At the line that made the car far in size.
      Finding f = at(built, stops->second, here);
      f.message = stops->first;
      f.warning = true;
      add(f);
      stopsNoted = true;
    }
    if (handsOff) {
      if (auto bad = vehicle::checkHandsOff(p)) {
        Finding f = at(built, bad->key, here);
        // The steer statement that lets go, when it comes after the values.
        if (handsOffAt && f.file.empty() && handsOffAt->line > f.line) f.line = handsOffAt->line;
        f.message = bad->message;
        add(f);
        return;
      }
    }
    if (p.model != vehicle::Model::linear) return;
    if (auto critical = vehicle::criticalSpeed(p); critical && p.speed > *critical) {
      Finding f = at(built, "speed", here);
      f.message = "the linear vehicle's critical speed is " + text::number(*critical, 6) +
                  " km/h; at " + text::number(p.speed, 6) + " km/h its motion grows without bound";
      f.warning = true;
      add(f);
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
      if (failed) break;
    }
  }
  return out;
}

}  // namespace check
