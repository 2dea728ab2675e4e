// A host whose services cost next to nothing: each copies constants set beforehand and does
// nothing else. It stands in for the host in the benchmarks so that what a call costs is the
// library's own work; the library binds to it exactly as it binds to hostsim or to the real host
// (its services stay undefined in the library and are resolved at load from the process).
//
// Every service answers every name and id alike: "AZ" and any other SYSFNC function give the one
// function value, "TACC", "RDISP" and any other SYSARY function the one triple, every STRING the
// one text, every ARRAY the one first value.
#pragma once

#include <array>
#include <string_view>

#define NULLHOST_API __attribute__((visibility("default")))

namespace nullhost {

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
