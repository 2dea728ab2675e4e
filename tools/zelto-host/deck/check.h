// A deck checked against the library's handlers (handlers.h) before it runs: every control,
// request and variable statement must name an id its entry routes and give at least the values
// the handler always reads. Warnings note what runs but is likely not meant, such as a fishhook
// request whose velocity is not the speed the built-in vehicle runs at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "deck/deck.h"
#include "deck/settings.h"

namespace check {

// The first deck::kErrorsKept of each, and how many there are.
struct Report {
  std::vector<deck::Error> errors;    // the deck must not run
  std::vector<deck::Error> warnings;  // it runs, perhaps not as meant
  std::size_t errorCount = 0;
  std::size_t warningCount = 0;
};

// Difference between a fishhook request's velocity and the vehicle's speed (km/h) above which
// the check warns.
inline constexpr double kVelocityTolerance = 0.1;

// The most work one simulate statement may ask for, in steps (--max-steps): its output steps,
// and, when the deck uses the built-in vehicle, the integrator's steps over its span, counted
// at the integrator's largest step. A deck past it is refused before anything runs, so that no
// run goes on for days unasked.
inline constexpr double kDefaultMaxSteps = 1e8;

struct Limits {
  double maxSteps = kDefaultMaxSteps;
};

Report deck(const deck::Deck& d, const Limits& limits = {});

struct Finding {
  int line = 0;  // 0: before the first vehicle statement
  std::string message;
  bool warning = false;
};

// The car as the deck leaves it after each vehicle statement, with the command line's values in
// force: an error for a car the models do not take (the key and its allowed range), a warning
// for the linear model above its critical speed and for a car far in size from the passenger
// car that keeps its travel or stops (once). Nothing for a deck that does not use the car.
std::vector<Finding> car(const deck::Deck& d, const settings::Overrides& o);

}  // namespace check
