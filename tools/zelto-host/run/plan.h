// What a deck means to run, known before it runs: the fishhooks of its protocol, each with the
// speed and direction its summary row will have, so that a verdict over a run that was cut, or
// stopped before its fishhooks, can say which of them are missing.
#pragma once

#include <vector>

#include "deck/deck.h"
#include "deck/settings.h"
#include "results/verdict.h"

namespace runner {

// One entry per simulate statement that runs the built-in car under a fishhook steer, in the
// deck's order; none when the deck does not use the car.
std::vector<verdict::Planned> plannedFishhooks(const deck::Deck& deck,
                                               const settings::Overrides& overrides);

}  // namespace runner
