// The fishhook protocol's verdict over a deck's runs: for each entry speed and direction of the
// first steer, whether the car tipped up (both wheels of one side vehicle::kTipUpLift mm or more off
// the road at once), the lowest speed with a tip-up and the steering-wheel amplitudes used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/row.h"

namespace verdict {

struct Cell {
  int runs = 0;  // fishhooks of that speed and direction (one in a protocol)
  bool tippedUp = false;
  bool rolledOver = false;
  bool spunOut = false;
  bool cutShort = false;  // a run ended before its end time other than by a rollover
};

struct Entry {
  double speed = 0.0;  // km/h, the entry speed
  std::optional<Cell> left, right;
};

struct Verdict {
  std::vector<Entry> entries;  // by increasing speed
  struct Lowest {
    double speed = 0.0;
    std::string direction;  // "left", "right" or "left and right"
  };
  std::optional<Lowest> lowestTipUp;
  std::vector<double> amplitudes;  // deg, each amplitude used once, in the order of the runs
};

// The verdict over the fishhook rows; nullopt when there is none.
std::optional<Verdict> judge(const std::vector<summary::Row>& rows);

// The verdict as stdout shows it.
std::vector<std::string> lines(const Verdict& v);

// The verdict as a JSON object, for summary.json.
std::string json(const Verdict& v);

}  // namespace verdict
