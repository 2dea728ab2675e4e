// A deck checked before it runs, in three parts:
//   deck()      against the library's handlers (handlers.h): every control, request and variable
//               statement must name an id its entry routes and give at least the values the
//               handler always reads; and the work each simulate asks for (check.cpp);
//   car()       the car the deck builds, with the command line's values (check_car.cpp);
//   sequence()  the test sequence's slips: a swept steer that turns the wrong way or stops
//               short of what the library needs, an answer a handler needs that the deck does
//               not give, a fishhook amplitude from an ARRAY that nothing sets, fishhooks that
//               do not coast (check_sequence.cpp).
// Warnings note what runs but is likely not meant; errors what must not run. Each names the line
// that set what is wrong, in the file it is a line of, and what to do.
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
  int line = 0;  // 0: the deck as a whole (the car the command line builds)
  std::string message;
  bool warning = false;
  std::string file;  // the car file the line is in; empty: the deck itself
};

// What car() or sequence() finds, as deck() keeps its errors: the first deck::kErrorsKept errors
// and as many warnings, in the order of the lines (the deck's, then its car files'), and how many
// there are of each.
struct Findings {
  std::vector<Finding> kept;
  std::size_t errorCount = 0;
  std::size_t warningCount = 0;
};

// The car as the deck leaves it after each vehicle statement, with the command line's values in
// force: an error for a car the models do not take (the key and its allowed range), a warning
// for the linear model above its critical speed and for a car far in size from the passenger
// car that keeps its travel or stops (once). Nothing for a deck that does not use the car.
// An error names the line that last gave one of the values a broken rule ties together.
Findings car(const deck::Deck& d, const settings::Overrides& o);

// The swept steer's target: the library fits the angle at 0.3 g from samples up to this lateral
// acceleration, g, and needs one above it on each side.
inline constexpr double kSweptSteerTarget = 0.375;

// The slips of the test sequence, with the car the deck and the command line build.
Findings sequence(const deck::Deck& d, const settings::Overrides& o);

}  // namespace check
