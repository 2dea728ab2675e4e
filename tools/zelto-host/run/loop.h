// The run loop: each statement of the deck in turn, as the solver would carry out the model and
// its test sequence. Every statement kind has its own overload of the loop's visitor, so that a
// statement kind the deck gains is a compile error here until it is carried out.
#pragma once

#include <optional>

#include "deck/deck.h"
#include "run/session.h"
#include "sys/error.h"

namespace runner {

// Carries out one statement; an error at its line for one that cannot go on at run time (the
// run ends).
std::optional<error::Error> execute(Session& s, const deck::Statement& statement);

}  // namespace runner
