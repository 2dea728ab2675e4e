// A value of the built-in car, KEY=VALUE, as a deck's vehicle statement, --set and each variant
// of batch --vary write it: one reader for all three, so that a setting the deck takes the
// command line takes too, and the same text is refused with the same reason.
//
// The key is one of vehicle::kParameterNames, in any case ("cg_height", "CG_Height"). A choice
// takes one of its two words, in any case ("model=Linear"), kept as the index of the word; any
// other value is a finite number with at most one sign ("+1.5", "-0.1", "1.5e3", not "+-0.1")
// within the key's range.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vehicle/vehicle.h>

namespace settings {

// One value: the parameter, and its value (a choice as the index of its word).
using Setting = std::pair<vehicle::Parameter, double>;

// Where a value of the car was given: its default, a vehicle statement of the deck (or of a car
// file the deck takes in, `file` then names that file), a car file of --car, or --set. The
// later wins, in that order: deck < car file < --set.
struct Origin {
  enum class From { fallback, deck, car, set };
  From from = From::fallback;
  std::string file;  // deck, car: the file of the statement that gave it
  int line = 0;
};

// "default", "examples/cars/tall.car:3", "--car examples/cars/tall.car:3", "--set".
std::string describe(const Origin& origin);

// A value given on the command line (--car FILE, --set KEY=VALUE).
struct Override {
  vehicle::Parameter parameter;
  double value = 0.0;
  Origin origin;
};

// Values given on the command line: they win over every vehicle statement of the deck.
using Overrides = std::vector<Override>;

// The parameter a key names, or nullptr with the reason ("unknown vehicle key "masss"; did you
// mean mass?"; the hint only `withHint`).
const vehicle::ParameterName* key(std::string_view key, std::string& reason, bool withHint = true);

// The value of the parameter written as `text`, or nothing with the reason.
std::optional<double> value(const vehicle::ParameterName& name, std::string_view text,
                            std::string& reason);

// KEY=VALUE, or nothing with the reason.
std::optional<Setting> read(std::string_view setting, std::string& reason);

// Applies the values to a car's parameters, in order.
void apply(vehicle::Parameters& p, const Overrides& o);

}  // namespace settings
