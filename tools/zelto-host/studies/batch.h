// zelto-host batch: one deck run once per variant of the car, each variant in a process of its
// own (the library's state lives as long as its process, as in the host), N at a time, each in
// its own run folder; then one summary across the variants (studies/study.h).
//
// --vary may be given once per key, and --car once per car file: the variants are every
// combination of the keys' values (the grid), each folder named KEY=VALUE for each key, joined by
// ",", the car file first, then in the order of the car's table
// (cg_height=0.8,front_roll_stiffness=40000; car=tall,mu=0.8).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "studies/study.h"
#include "sys/error.h"

namespace batch {

// The key of the car files' axis: its values are the files' names, each variant's folder
// car=NAME (with the keys of --vary after it, car=tall,cg_height=0.8).
inline constexpr const char* kCarKey = study::kCarFileKey;

// One varied key and its values, as written (each checked).
struct Axis {
  std::string key;
  std::vector<std::string> values;
};

struct Options {
  std::string deck;        // as the user wrote it
  std::vector<Axis> axes;  // kCarKey's first, when there is one
  // --car FILE, absolute: with a kCarKey axis one per value, each variant's own; otherwise at
  // most one, given to every variant.
  std::vector<std::string> cars;
  int jobs = 1;
  std::optional<std::string> lib;
  std::filesystem::path directory;      // the batch folder; one folder per variant inside
  std::vector<std::string> sets;        // --set KEY=VALUE, passed on to every variant
  std::optional<std::string> maxSteps;  // --max-steps, passed on to every variant
};

// The most variants one batch runs.
inline constexpr std::size_t kMostVariants = 1000000;

// Reads "KEY=V1,V2,..." or "KEY=START:STOP:STEP" (START, START + STEP, ... up to STOP) into a new
// axis of the options; a usage error, or nothing.
std::optional<error::Error> parseVary(const std::string& text, Options& o);

// Runs the variants and writes batch-summary.csv: first with every variant waiting, then as
// they end (at most once a second: those running then "running", those not started yet
// "waiting"), and at the end, each time whole. The exit status: 0
// when every variant completed, else the worst of the variants' statuses.
int run(const Options& o);

}  // namespace batch
