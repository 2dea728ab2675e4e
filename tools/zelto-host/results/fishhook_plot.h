// The fishhook page: time histories of every fishhook run of a deck against the time from the
// start of each run, drawn by gnuplot. Beside the steering-wheel angle, roll angle and lateral
// acceleration on the left stand the lift height, with the tip-up line, and the yaw rate on the
// right. Each run has a colour of its own; left-first runs are solid, right-first ones dashed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "results/plot.h"
#include "results/row.h"

namespace plot {

// Writes fishhooks.dat and fishhooks.gp into `folder` and runs gnuplot there. `title` names the
// deck and the car.
Outcome fishhooks(const std::vector<summary::Trace>& runs, const std::filesystem::path& folder,
                  const std::string& format, const std::string& title);

}  // namespace plot
