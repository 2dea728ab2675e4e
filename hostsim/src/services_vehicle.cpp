// The host vehicle library's services (nelFDM), over hostsim's state.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "state.h"

#if defined(_WIN32)
#include <windows.h>
#define HOSTSIM_SERVICE extern "C" __declspec(dllexport)
#else
#define HOSTSIM_SERVICE extern "C" __attribute__((visibility("default")))
#endif

using hostsim::detail::record;
using hostsim::detail::recording;
using hostsim::detail::state;

// Reads the process environment; an unset variable gives all blanks, and so does a name of 256
// characters or more.
HOSTSIM_SERVICE void KLV_GETENV(const char* name, std::size_t name_len, char* value,
                                std::size_t value_len) {
  if (recording()) record("KLV_GETENV", std::string(name, name_len));
  std::memset(value, ' ', value_len);
  std::array<char, 256> n{};
  if (name_len >= n.size()) return;
  std::memcpy(n.data(), name, name_len);
  if (const char* v = std::getenv(n.data())) {
    const std::size_t len = std::strlen(v);
    std::memcpy(value, v, len < value_len ? len : value_len);
  }
}

HOSTSIM_SERVICE void tq_msg_to_all(const char* text) {
  if (!recording()) return;
  state().messages.emplace_back(text);
  record("tq_msg_to_all", text);
}

namespace {
std::int64_t forward(const char* wrapper, const std::array<std::int64_t, 8>& args) {
  if (recording()) {
    state().forwards.push_back({wrapper, args});
    record(wrapper, "");
  }
  return hostsim::forwardResult(wrapper, args);
}
}  // namespace

// The library hands RELSUB and SAVSUB calls over to these unchanged; hostsim takes eight
// integer-sized arguments (six in registers and two on the stack on x86-64 System V, four and
// four on Win64) so that a test can see every one of them arrive.
HOSTSIM_SERVICE std::int64_t TQ_RELSUB_WRAPPER(std::int64_t a1, std::int64_t a2, std::int64_t a3,
                                               std::int64_t a4, std::int64_t a5, std::int64_t a6,
                                               std::int64_t a7, std::int64_t a8) {
  return forward("TQ_RELSUB_WRAPPER", {a1, a2, a3, a4, a5, a6, a7, a8});
}

HOSTSIM_SERVICE std::int64_t TQ_SAVSUB_WRAPPER(std::int64_t a1, std::int64_t a2, std::int64_t a3,
                                               std::int64_t a4, std::int64_t a5, std::int64_t a6,
                                               std::int64_t a7, std::int64_t a8) {
  return forward("TQ_SAVSUB_WRAPPER", {a1, a2, a3, a4, a5, a6, a7, a8});
}
