// The library's plain entries: the start-up announcement in the host's message stream, the end of
// use, and the identification of the build.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "abi/export.h"
#include "host/host.h"
#include "lifecycle/build_identification.h"

namespace {

// Set at the end of the first announcement and never cleared: the host may initialise the
// library again for every run in the same process, and only the first call speaks.
unsigned char initialised = 0;

constexpr const char* kSeparator = "   ";

// "Zedra Car-ZeLto " followed by the value of KLV_ZEDRA_NAME, in a buffer of 60 characters with
// its zero byte: a value longer than 43 characters is cut to its first 43.
constexpr std::string_view kBanner = "Zedra Car-ZeLto ";
constexpr std::size_t kBannerSize = 60;

// A caution line has 67 characters of its own and the value of its variable, in a buffer of 80
// characters with its zero byte: a value longer than 12 characters is cut to its first 12, so that
// the line keeps its closing stars.
constexpr std::array<const char*, 4> kCautionVariables = {"PQX_ZEDRA_SP_NATT", "PQX_ZEDRA_SP_DPIC",
                                                          "PQX_ZEDRA_SP_DISC", "PQX_ZEDRA_SP_ITFC"};
constexpr std::size_t kCautionSize = 80;
constexpr std::size_t kCautionValueSize = 12 + 1;
using CautionValue = std::array<char, kCautionValueSize>;

// Reads a variable of the process environment into `value`, cut to one character less than its
// size and zero-terminated. Returns false, leaving `value` alone, when the environment does not
// hold the variable; a variable with an empty value exists.
bool readVariable(const char* name, std::span<char> value) {
#if defined(_WIN32)
  // The C runtime's getenv reads a copy of the environment taken when the runtime started, and
  // the host may set variables later. GetEnvironmentVariableA sees them, but answers 0 both for
  // an empty and for a missing variable; only the last error tells the two apart. The buffer
  // holds the longest value Windows allows, so that a long value can be cut like any other.
  static char whole[32767];
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetEnvironmentVariableA(name, whole, sizeof whole);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
  const std::string_view text(whole, length < sizeof whole ? length : 0);
#else
  const char* found = std::getenv(name);
  if (found == nullptr) return false;
  const std::string_view text(found);
#endif
  const std::size_t kept = std::min(text.size(), value.size() - 1);
  std::memcpy(value.data(), text.data(), kept);
  value[kept] = '\0';
  return true;
}

// The nine identification texts, each stored with the prefix "@(#)" by which identification
// tools find them in the library file; the version print leaves the prefix out. The labels are
// 12 characters wide, so that the colons line up.
constexpr std::size_t kPrefixLength = 4;
const char* const kIdentification[] = {
    "@(#)KLV C++     opts: " ZELTO_BUILD_CXX_OPTIONS,
    "@(#)KLV C       opts: " ZELTO_BUILD_C_OPTIONS,
    "@(#)KLV Link    opts: " ZELTO_BUILD_LINK_OPTIONS,
    "@(#)KLV Utility  lib: zelto_solver",
    "@(#)KLV Compile   os: " ZELTO_BUILD_OS,
    "@(#)KLV Compile date: " ZELTO_BUILD_DATE,
    "@(#)KLV Compile  ver: " ZELTO_BUILD_STAMP,
    "@(#)KLV Release  ver: " ZELTO_RELEASE_VERSION,
    "@(#)Copyright (c) " ZELTO_COPYRIGHT_YEAR " The zelto_solver authors. All rights reserved.",
};

// Constant texts handed to callers by address.
constexpr char kRelease[] = ZELTO_RELEASE_VERSION;
constexpr char kYear[] = ZELTO_COPYRIGHT_YEAR " ";

}  // namespace

ZELTO_EXPORT void zelto_solver_initialize() {
  if (initialised == 1) return;

  tq_msg_to_all(kSeparator);
  std::array<char, kBannerSize> banner{};
  std::copy(kBanner.begin(), kBanner.end(), banner.begin());
  readVariable("KLV_ZEDRA_NAME", std::span(banner).subspan(kBanner.size()));
  tq_msg_to_all(banner.data());
  tq_msg_to_all(kSeparator);

  // All four settings are read before any caution line is sent.
  std::array<CautionValue, kCautionVariables.size()> values{};
  std::array<bool, kCautionVariables.size()> present{};
  for (std::size_t i = 0; i < kCautionVariables.size(); ++i) {
    present[i] = readVariable(kCautionVariables[i], values[i]);
  }
  if (std::find(present.begin(), present.end(), true) != present.end()) {
    std::array<char, kCautionSize> caution{};
    for (std::size_t i = 0; i < kCautionVariables.size(); ++i) {
      if (!present[i]) continue;
      std::snprintf(caution.data(), caution.size(),
                    "  ***** CAUTION: Custom %s setting detected (%s) *****", kCautionVariables[i],
                    values[i].data());
      tq_msg_to_all(caution.data());
    }
    tq_msg_to_all(kSeparator);
  }

  initialised = 1;
}

ZELTO_EXPORT void zelto_solver_terminate() {}

ZELTO_EXPORT const char* zelto_solver_version() {
  std::printf("\n");
  for (const char* text : kIdentification) std::printf("\n%s", text + kPrefixLength);
  std::printf("\n");
  // The library's standard output may be buffered apart from the host's: the identification must
  // not wait for the end of the process.
  std::fflush(stdout);
  return kRelease;
}

ZELTO_EXPORT const char* zelto_solver_build_version() {
  return kRelease;
}

ZELTO_EXPORT const char* zelto_solver_copyright_year() {
  return kYear;
}
