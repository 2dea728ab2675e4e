// The model's answers to the host functions the library evaluates ("AZ", "TACC", "RDISP", "DX",
// "DZ" at markers): what the deck's answer statements give, a constant, a table in time or the
// built-in car; zeros, noted once, for one the deck does not answer.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "run/session.h"

namespace runner {

// The values of host function `name` at the markers `ids` at `time`; nothing: zeros.
std::optional<std::vector<double>> answer(Session& s, std::string_view name,
                                          std::span<const int> ids, double time);

}  // namespace runner
