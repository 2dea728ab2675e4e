// Vehicle values given on the command line (--set KEY=VALUE, and each variant of batch --vary),
// and the check of the car a deck builds, statement by statement, with them in force.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deck/deck.h"
#include <vehicle/vehicle.h>

namespace overrides {

// Values that win over every vehicle statement of the deck.
using Overrides = std::vector<std::pair<vehicle::Parameter, double>>;

// One value as a vehicle statement writes it, "KEY=VALUE" ("model=linear" included); on a
// failure `error` says what is wrong.
std::optional<std::pair<vehicle::Parameter, double>> parse(std::string_view setting,
                                                           std::string& error);
// The value of one key as the deck writes it, or the error for it.
std::optional<double> parseValue(const vehicle::ParameterName& name, std::string_view text,
                                 std::string& error);

// Applies the values to a car.
void apply(vehicle::Parameters& p, const Overrides& o);

struct Finding {
  int line = 0;  // 0: before the first vehicle statement
  std::string message;
  bool warning = false;
};

// The car as the deck leaves it after each vehicle statement, with the overrides in force:
// an error for a car the models do not take (the key and its allowed range), a warning for the
// linear model above its critical speed.
std::vector<Finding> checkVehicle(const deck::Deck& deck, const Overrides& o);

}  // namespace overrides
