// zelto-host batch: one deck run once per value of a vehicle key, each variant in a process of
// its own (the library's state lives as long as its process, as in the host), N at a time, each
// in its own run folder; then one summary across the variants.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "deck/settings.h"
#include "sys/error.h"

namespace batch {

// The key of a batch over car files: each variant's folder is car=NAME.
inline constexpr const char* kCarKey = "car";

struct Options {
  std::string deck;                 // as the user wrote it
  std::string key;                  // the varied vehicle key, or kCarKey
  std::vector<std::string> values;  // as written, each checked; kCarKey: the car files' names
  // --car FILE: with kCarKey one per value, each variant's own; otherwise at most one, given to
  // every variant.
  std::vector<std::string> cars;
  int jobs = 1;
  std::optional<std::string> lib;
  std::filesystem::path directory;  // the batch folder; one folder per variant inside
  std::vector<std::string> sets;    // --set KEY=VALUE, passed on to every variant
  std::optional<std::string> maxSteps;  // --max-steps, passed on to every variant
};

// Reads "KEY=v1,v2,..." into the options; a usage error, or nothing.
std::optional<error::Error> parseVary(const std::string& text, Options& o);

// Runs the variants and writes batch-summary.csv; the exit status: 0 when every variant
// completed, else the worst of the variants' statuses.
int run(const Options& o);

}  // namespace batch
