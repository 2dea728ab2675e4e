// What a run records of itself in summary.json, beside its rows: how it was made (the deck, the
// --set values, the library, zelto-host's version, the wall time), how it ended, and its car.
//
//   "state"               completed, stopped (by the library), interrupted (by a signal) or failed
//   "exit_status"         the run's exit status
//   "signal"              the signal that cut it short, or null
//   "ended_at_s"          the simulation time it ended at
//   "reason"              why it stopped or failed, in words, or null
//   "deck", "set"         the deck as given, the --set values as given
//   "car_file"            the --car file as given, or null
//   "library", "library_path"   the library's banner and release, and the file loaded
//   "zelto_host_version", "wall_time_s"
//   "car"                 every key of the built-in car as the run left it: its value (a number,
//                         or the word of a choice), unit, whether it is the built-in default and
//                         where the value came from (deck::carValues): "default", "FILE:LINE"
//                         (the vehicle statement of the deck or of a car file it takes in that
//                         gave it last), "--car FILE:LINE", "--set"; null when the deck does not
//                         use the car
//
// merge reads these fields to tell how a run ended and what car it ran.
#pragma once

#include <vehicle/vehicle.h>

#include <optional>
#include <string>
#include <vector>

namespace record {

struct CarValue {
  std::string key;
  std::string value;  // as a deck writes it: a number's shortest text, a choice's word
  bool number = true;
  std::string unit;
  bool isDefault = false;
  std::string source;
};

// The car's values, each with where it came from: `sources` holds one text per entry of
// vehicle::kParameterNames, in its order.
std::vector<CarValue> car(const vehicle::Parameters& p, const std::vector<std::string>& sources);

struct Run {
  std::string state = "completed";
  int exitStatus = 0;
  std::optional<std::string> signal;
  double endedAt = 0.0;
  std::optional<std::string> reason;
  std::string deck;
  std::vector<std::string> sets;
  std::optional<std::string> carFile;
  std::string library;
  std::string libraryPath;
  std::string hostVersion;
  double wallTime = 0.0;
  std::optional<std::vector<CarValue>> car;
};

// The run's fields, each as "name": value, joined by ",\n" (no braces): summary.json puts the
// car last and the rest first.
std::string jsonHead(const Run& r);
std::string jsonCar(const Run& r);

// A JSON string with its quotes.
std::string jsonText(const std::string& text);

}  // namespace record
