// hostsim: a substitute for the solver host. It implements every host service the library calls
// over a small model state (STRING and ARRAY statements, markers, scripted function answers,
// simulation time, gravity), records every call in order, and applies the model commands the
// library sends, so that later calls see the change as they would in the real host.
//
// The services themselves are exported under the host's names (src/services_utility.cpp and
// src/services_vehicle.cpp); this header is the C++ side that tests and zelto-host use to set the
// model up and read what happened.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#if defined(HOSTSIM_BUILDING)
#define HOSTSIM_API __declspec(dllexport)
#else
#define HOSTSIM_API __declspec(dllimport)
#endif
#else
#define HOSTSIM_API __attribute__((visibility("default")))
#endif

namespace hostsim {

// ---- Model state -------------------------------------------------------------------------

HOSTSIM_API void setString(int id, std::string_view text);
HOSTSIM_API void removeString(int id);
// A STRING whose fetch fails: GTSTRG returns a nonzero error flag for it.
HOSTSIM_API void setStringUnreadable(int id);

HOSTSIM_API void setArray(int id, std::vector<double> values);
HOSTSIM_API void removeArray(int id);
HOSTSIM_API std::optional<std::vector<double>> array(int id);

HOSTSIM_API void setTime(double time);
HOSTSIM_API double time();
HOSTSIM_API void setGravity(double x, double y, double z);

struct Marker {
  std::array<double, 3> position{};     // QP
  std::array<double, 3> orientation{};  // REU, radians
};
HOSTSIM_API void setMarker(int id, const Marker& marker);
HOSTSIM_API std::optional<Marker> marker(int id);

// Scripted answers of SYSFNC ("AZ", "DX", "DZ") and SYSARY ("TACC", "RDISP"), per function name
// and exact id list. A SYSFNC answer uses the first value.
HOSTSIM_API void setFunction(std::string_view name, std::vector<int> ids,
                             std::vector<double> values);
// Answers for any function and id list that has no scripted answer; it gets the simulation
// time. Without one (or when it returns nothing), "DX" and "DZ" of a marker with a position give
// that position and everything else gives zeros.
using FunctionSource = std::function<std::optional<std::vector<double>>(
    std::string_view name, std::span<const int> ids, double time)>;
HOSTSIM_API void setFunctionSource(FunctionSource source);

// ---- What the library did ----------------------------------------------------------------

struct ErrorReport {
  int flag = 0;
  std::string message;  // exactly message_len characters
  int id = 0;
  std::string endFlag;  // exactly end_flag_len characters
};

struct Command {
  std::string text;  // exactly command_len characters
  bool applied = false;
};

struct FunctionCall {
  std::string name;  // exactly name_len characters
  std::vector<int> ids;
  std::vector<double> values;  // what was answered
};

struct ForwardCall {
  std::string wrapper;  // "TQ_RELSUB_WRAPPER" or "TQ_SAVSUB_WRAPPER"
  std::array<std::int64_t, 8> args{};
};

// One entry per service call, in order: the service name and a short rendering of its arguments
// (for example "GTSTRG 12", "SYSFNC AZ 1 2", "MODIFY ARRAY/777,NUM=...").
struct Event {
  std::string service;
  std::string detail;
};

HOSTSIM_API const std::vector<Event>& events();
HOSTSIM_API const std::vector<ErrorReport>& errors();
HOSTSIM_API const std::vector<Command>& commands();
HOSTSIM_API const std::vector<std::string>& messages();  // tq_msg_to_all
HOSTSIM_API const std::vector<FunctionCall>& functionCalls();
HOSTSIM_API const std::vector<ForwardCall>& forwards();
HOSTSIM_API void clearRecords();

// Quiet mode, for measuring the library's own cost: while it is on, the services keep no record
// of routine calls (events, function calls, commands, messages, forwards; an error report is still
// kept, with its event) and answer without allocating memory. The model behaves as usual: answers,
// ARRAY and STRING statements are served and commands are applied (a command that creates an ARRAY
// or MARKER allocates its storage; setting an existing one again does not).
HOSTSIM_API void setQuiet(bool quiet);

// Observers, called as the events happen (zelto-host shows them as the solver would).
using EventObserver = std::function<void(const Event&)>;
HOSTSIM_API void setEventObserver(EventObserver observer);

// The value the forwarding wrappers return: a fixed mix of their arguments, so that a caller can
// check that arguments and result passed through untouched.
HOSTSIM_API std::int64_t forwardResult(std::string_view wrapper,
                                       const std::array<std::int64_t, 8>& args);

// Applies a model command as the host would. Understands "ARRAY/id,NUM=v[,v...]" (blanks around
// the comma, NUM and the equals sign allowed) and "MARKER/id,QP=x,y,z,REU=a,b,c" (angles in
// radians, or degrees with a D suffix). Returns false, changing nothing, for anything else.
HOSTSIM_API bool applyCommand(std::string_view command);

}  // namespace hostsim
