// A host whose services cost next to nothing: each copies constants set beforehand and does
// nothing else. It stands in for the host in the benchmarks so that what a call costs is the
// library's own work; the library binds to it exactly as it binds to hostsim or to the real host
// (its services stay undefined in the library and are resolved at load from the process).
//
// Every service answers every name and id alike: "AZ" and any other SYSFNC function give the one
// function value, "TACC", "RDISP" and any other SYSARY function the one triple, every STRING the
// one text, every ARRAY the one first value.
//
// The host writes a service's answer in one of two ways, chosen for the run by the environment
// variable ZELTO_NULLHOST_ANSWERS when the host is loaded, or by setAnswers:
//   - "block" (the default): the values are copied as one block, as a host written in C copies a
//     stored answer (SYSARY's triple is one 16-byte store and one 8-byte store);
//   - "values": each value is its own 8-byte store, one after the other, as a Fortran loop over
//     the output array writes them.
// A handler that reads a value back in a wider load than the host wrote it waits for the stores
// to reach the cache instead of taking the value from the store buffer, so the two ways can
// differ in time though they execute the same instructions.
#pragma once

#include <array>
#include <string_view>

#define NULLHOST_API __attribute__((visibility("default")))

namespace nullhost {

enum class Answers { Block, ValueByValue };

// The way named by text ("block" or "values"); false for any other text.
NULLHOST_API bool answersNamed(std::string_view text, Answers& answers);
NULLHOST_API void setAnswers(Answers answers);
NULLHOST_API Answers answers();

NULLHOST_API void setFunction(double value);
NULLHOST_API void setArrayFunction(const std::array<double, 3>& values);
NULLHOST_API void setString(std::string_view text);
NULLHOST_API void setArray(double first);
NULLHOST_API void setTime(double time);

// Error reports (ERRMES) since the last clearErrors, and the first one's message.
NULLHOST_API int errorCount();
NULLHOST_API std::string_view firstError();
NULLHOST_API void clearErrors();

}  // namespace nullhost
