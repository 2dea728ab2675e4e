// hostsim's model state and records, shared by its service files.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/hostsim.h"

namespace hostsim::detail {

struct StringStatement {
  std::string text;
  bool readable = true;
};

struct State {
  std::map<int, StringStatement> strings;
  std::map<int, std::vector<double>> arrays;
  std::map<int, Marker> markers;
  std::map<std::pair<std::string, std::vector<int>>, std::vector<double>> answers;
  FunctionSource source;
  double time = 0.0;
  std::array<double, 3> gravity{0.0, 0.0, -9806.65};

  std::vector<Event> events;
  std::vector<ErrorReport> errors;
  std::vector<Command> commands;
  std::vector<std::string> messages;
  std::vector<FunctionCall> functionCalls;
  std::vector<ForwardCall> forwards;
  EventObserver observer;
  bool quiet = false;
};

// Exported for the vehicle services, which on Windows live in a DLL of their own.
HOSTSIM_API State& state();
HOSTSIM_API void record(std::string service, std::string detail);
// Whether routine calls are recorded (not in quiet mode).
inline bool recording() {
  return !state().quiet;
}
// Writes the answer for function name at ids into out; values the answer lacks are zeros.
void answer(std::string_view name, std::span<const int> ids, std::span<double> out);

}  // namespace hostsim::detail
