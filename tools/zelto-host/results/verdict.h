// The fishhook protocol's verdict over a deck's runs: for each entry speed and direction of the
// first steer, whether the car tipped up (both wheels of one side vehicle::kTipUpLift mm or more
// off the road at once), the lowest speed with a tip-up and the steering-wheel amplitudes used.
//
// A verdict is whole only when every fishhook the deck means to run (its plan) ran to its end,
// or tipped up before it was cut: a run cut short (by a signal, the library, a file that could
// not be written) that had not tipped up answers nothing, and a fishhook that never ran answers
// nothing either. Such a verdict is "incomplete" and names what is missing; it never says "no".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/row.h"

namespace verdict {

// A fishhook the deck means to run: its entry speed (km/h) and the direction of its first steer.
struct Planned {
  double speed = 0.0;
  std::string direction;
};

struct Cell {
  int planned = 0;  // fishhooks of that speed and direction the deck means to run
  int runs = 0;     // those that started (one in a protocol)
  int whole = 0;    // those that ran to their end (a rollover or spin-out ends one whole)
  bool tippedUp = false;
  bool rolledOver = false;
  bool spunOut = false;
  bool cutShort = false;     // a run ended before its end time other than by a rollover or spin
  bool interrupted = false;  // a signal ended it
  // Whether the cell answers: a tip-up in any run, or every planned run whole.
  bool answered() const { return tippedUp || whole >= std::max(planned, runs); }
};

struct Entry {
  double speed = 0.0;  // km/h, the entry speed
  std::optional<Cell> left, right;
};

struct Missing {
  double speed = 0.0;
  std::string direction;
  std::string why;  // "not run", "interrupted" or "cut short"
};

struct Verdict {
  std::vector<Entry> entries;  // by increasing speed
  struct Lowest {
    double speed = 0.0;
    std::string direction;  // "left", "right" or "left and right"
  };
  std::optional<Lowest> lowestTipUp;                        // among the runs that ran
  std::optional<double> lowestLeftFirst, lowestRightFirst;  // km/h, each direction on its own
  std::vector<double> amplitudes;  // deg, each amplitude used once, in the order of the runs
  std::vector<Missing> missing;    // the cells that do not answer, by speed, left first first
  bool complete() const { return missing.empty(); }
};

// The verdict over the fishhook rows and the fishhooks the deck means to run; nullopt when there
// is neither.
std::optional<Verdict> judge(const std::vector<summary::Row>& rows,
                             const std::vector<Planned>& plan = {});

// What is missing, in words: "64.0 km/h right first: interrupted".
std::string words(const Missing& m);

// The verdict as stdout shows it.
std::vector<std::string> lines(const Verdict& v);

// The verdict as a JSON object, for summary.json.
std::string json(const Verdict& v);

}  // namespace verdict
