// The fishhook page: time histories of every fishhook run of a deck (steering-wheel angle, roll
// angle and lateral acceleration against time from the start of each run), drawn by gnuplot.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plot.h"
#include "summary.h"

namespace plot {

// Writes fishhooks.dat and fishhooks.gp into `folder` and runs gnuplot there.
Outcome fishhooks(const std::vector<summary::Trace>& runs, const std::filesystem::path& folder,
                  const std::string& format);

}  // namespace plot
