// An error of zelto-host as a value: the file it is about, the line of that file, and why. It is
// made where the error happens, handed back to the caller, and shown in one place
// (output::show), in one of four forms:
//
//   FILE:LINE: error: REASON              a line of a deck (or of a file a run left)
//   zelto-host: DOING FILE: REASON        a file zelto-host could not read, write or make
//   FILE: error: REASON                   a deck as a whole (the car the command line builds)
//   zelto-host: REASON                    anything else
//
// A warning takes the first or third form with "warning" for "error": the deck still runs.
#pragma once

#include <string>

namespace error {

struct Error {
  std::string file;     // the file, as the user named it; empty for none
  int line = 0;         // its line, counted from 1; 0 for the file as a whole
  std::string reason;   // what is wrong, or the system's reason
  std::string doing;    // what zelto-host did with the file: "cannot read the deck"
  bool warning = false;
};

// The four kinds, as above: at a line of a file (line 0: the file as a whole), a file zelto-host
// could not do something with, anything else.
Error at(std::string file, int line, std::string reason, bool warning = false);
Error doing(std::string doing, std::string file, std::string reason);
Error plain(std::string reason);

// The error as a line of standard error.
std::string text(const Error& e);

// The same without the program's name in front, for a sentence that quotes it ("run ended at
// t = 2: cannot write out/x/results.csv: No space left on device").
std::string message(const Error& e);

}  // namespace error
