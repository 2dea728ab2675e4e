// How a run ended, as the closing line of what it shows (and so of its log, --log FILE) says:
// the line's first words name the ending, written by the runner and read back by merge from
// these words alone.
//
//   run completed at t = 74
//   run stopped by the library at t = 11 (line 49)
//   run interrupted at t = 3.25 by SIGTERM after 0.412 s of wall time
//   run ended at t = 2: cannot write out/x/results.csv: No space left on device
//   run ended by a deck error at t = 2
#pragma once

#include <optional>
#include <string_view>

namespace ending {

enum class Kind { completed, stopped, interrupted, failed };

// The first words of the closing line of a run that ended so.
std::string_view words(Kind kind);

// The ending a closing line names; nothing for any other line.
std::optional<Kind> of(std::string_view line);

}  // namespace ending
