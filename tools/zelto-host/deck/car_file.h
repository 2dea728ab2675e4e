// Car files: the built-in car apart from the tests run on it. A car file holds vehicle
// statements and comments, nothing else, and of the car's values only the car's own: how a test
// drives it (speed, drive, after_spin) and the road and weather it meets (crown, side_wind) are
// the deck's. A deck takes one with `vehicle file=NAME.car` (NAME relative to the file the
// statement is in), and so may a car file, to build on another car; `--car FILE` gives one to
// a whole run.
//
// takeCarFiles() puts each car file's statements where the deck names it, every statement
// keeping its own file and line for messages. An error names the line it is on, in the file it
// is in: a car file that cannot be read, at the statement that names it; a car file that takes
// itself in again, at the statement that closes the loop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deck/deck.h"
#include "deck/settings.h"

namespace deck {

// Car files taken in within one another deeper than this are refused (a loop the file system
// hides, such as hard links, ends here too).
inline constexpr int kMaxCarFileDepth = 16;

// Replaces every `vehicle file=NAME` statement of the deck read from `path` (as the user named
// it) by the statements of its car file, then the statement's own values, which so win over
// the file's. A car file is named in messages as the deck's folder and NAME make it
// ("examples/cars/tall.car"). The errors are added to the parsed deck's, kept and counted as
// parse() keeps them; a statement whose car file has errors is left out.
void takeCarFiles(Parsed& parsed, const std::filesystem::path& path);

// The car file at `path` (as the user named it) on its own, as `--car` gives it: its statements
// and those of the car files it takes in, every one a line of a file of the result's carFiles;
// or its errors, each naming its file (the first deck::kErrorsKept, all counted). Nothing, with
// the system's reason in `why`, when the file itself cannot be read.
std::optional<Parsed> readCarFile(const std::filesystem::path& path, std::string& why);

// The values of a car file read by readCarFile, in order, as the command line gives them: each
// from --car, at its file and line.
settings::Overrides carOverrides(const Deck& car);

}  // namespace deck
