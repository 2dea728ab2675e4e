// The car a deck builds, value by value, and where each value came from: its default, a vehicle
// statement of the deck or of a car file the deck takes in, a car file of --car, or --set. The
// command line's values win over the deck's, --set over --car: deck < car file < --set.
//
// carValues() is what a run's record of its car is made from: each key, its value and its
// origin, as the car stands at a point of the deck.
#pragma once

#include <vehicle/vehicle.h>

#include <cstddef>
#include <limits>
#include <vector>

#include "deck/deck.h"
#include "deck/settings.h"

namespace deck {

// The car as the statements read so far build it.
struct BuiltCar {
  vehicle::Parameters parameters;
  // Per entry of vehicle::kParameterNames: where its value came from, and when it was last given
  // by the deck (the count of vehicle statements read then; 0 for a default or the command
  // line's).
  std::vector<settings::Origin> origins;
  std::vector<int> given;
  int statements = 0;
};

// The car before the deck's first statement: the defaults, with the command line's values.
BuiltCar startCar(const settings::Overrides& o);

// The car after the statement, when it is a vehicle statement (nothing else changes it); the
// command line's values stay in force.
void apply(BuiltCar& car, const Deck& d, const Statement& st, const settings::Overrides& o);

// The index of a key in vehicle::kParameterNames, and so in BuiltCar's vectors.
std::size_t indexOf(std::string_view key);

// One value of the car and where it came from.
struct CarValue {
  const vehicle::ParameterName* name = nullptr;  // its entry in vehicle::kParameterNames
  double value = 0.0;                            // a choice as the index of its word
  settings::Origin origin;                       // the file's name as messages give it
};

// Every value of the car, in the order of vehicle::kParameterNames, as the deck's first
// `before` statements leave it (all of them by default) with the command line's values in
// force. `deckName` names the deck's own statements' file.
std::vector<CarValue> carValues(const Deck& d, std::string_view deckName,
                                const settings::Overrides& o,
                                std::size_t before = std::numeric_limits<std::size_t>::max());

}  // namespace deck
