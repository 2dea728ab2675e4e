// Small conveniences over the host services, shared by every handler.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "host/host.h"

namespace host {

// GTARAY writes every value of an ARRAY into the caller's storage; this is the size the library
// always hands over.
inline constexpr std::size_t kArrayCapacity = 1024;
using ArrayBuffer = std::array<double, kArrayCapacity>;

// Model commands are 200 characters, blank-filled.
inline constexpr std::size_t kCommandLength = 200;

// Reports a message that ends the run: error flag true, the message with its length, the id and
// the end flag ("STOP", or "stop" where a handler writes it so).
inline void stop(std::string_view message, int id, std::string_view end_flag = "STOP") {
  const int flag = -1;
  ERRMES(&flag, message.data(), message.size(), &id, end_flag.data(), end_flag.size());
}

// Evaluates a host function that yields one value ("AZ", "DX", "DZ").
inline double function(std::string_view name, const int* ids, int nids) {
  double value = 0.0;
  int error = 0;
  SYSFNC(name.data(), name.size(), ids, &nids, &value, &error);
  return value;
}

// Evaluates a host array function that yields three values ("TACC", "RDISP") into the caller's
// storage: a triple returned by value would be copied through memory on the way back (and read
// back before the copy has landed) at every call. The host writes all three values, whatever it
// makes of the name and the ids.
inline void arrayFunction(std::string_view name, const int* ids, int nids, double (&values)[3]) {
  int count = 3;
  int error = 0;
  SYSARY(name.data(), name.size(), ids, &nids, values, &count, &error);
}

inline double time() {
  double t = 0.0;
  TIMGET(&t);
  return t;
}

// Sends a blank-filled 200-character model command; the host's answer is not examined.
inline void modify(const std::array<char, kCommandLength>& command) {
  int error = 0;
  MODIFY(command.data(), command.size(), &error);
}

}  // namespace host
