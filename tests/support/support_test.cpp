// The portable process helpers behave alike on Linux and under Windows.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "host/host.h"
#include "support/library.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The value as the operating system's environment holds it, or "<unset>".
std::string osValue(const char* name) {
#if defined(_WIN32)
  char buf[64];
  // An empty variable also gives the length 0, so only the last error tells it from a missing one.
  // It is cleared first, or a stale ERROR_ENVVAR_NOT_FOUND could turn an empty value into
  // "<unset>".
  SetLastError(0);
  const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return "<unset>";
  return std::string(buf, n);
#else
  const char* v = std::getenv(name);
  return v ? v : "<unset>";
#endif
}

// Returns the whole 8-character field without looking for a terminator, so the blank padding is
// compared too: "abc" comes back followed by five blanks.
std::string hostValue(const char* name) {
  char value[8];
  KLV_GETENV(name, std::strlen(name), value, sizeof value);
  return std::string(value, sizeof value);
}

TEST(Environment, SetEmptyAndUnsetAreSeenByTheProcessAndTheHost) {
  zt::setEnv("ZELTO_SUPPORT_VAR", "abc");
  EXPECT_EQ(osValue("ZELTO_SUPPORT_VAR"), "abc");
  ASSERT_NE(std::getenv("ZELTO_SUPPORT_VAR"), nullptr);
  EXPECT_STREQ(std::getenv("ZELTO_SUPPORT_VAR"), "abc");
  EXPECT_EQ(hostValue("ZELTO_SUPPORT_VAR"), "abc     ");

  zt::setEnv("ZELTO_SUPPORT_VAR", "");
  EXPECT_EQ(osValue("ZELTO_SUPPORT_VAR"), "");
  EXPECT_EQ(hostValue("ZELTO_SUPPORT_VAR"), "        ");

  zt::unsetEnv("ZELTO_SUPPORT_VAR");
  EXPECT_EQ(osValue("ZELTO_SUPPORT_VAR"), "<unset>");
  EXPECT_EQ(std::getenv("ZELTO_SUPPORT_VAR"), nullptr);
}

TEST(CaptureStdout, TakesStdioStreamsAndShellCommandsInOrder) {
  zt::freshWorkdir();
  const std::string out = zt::captureStdout([] {
    std::printf("one\n");
    std::cout << "two" << std::endl;
    // The shell's child writes straight to the descriptor, so text still buffered here would land
    // after "three". The last printf needs no flush, as captureStdout flushes after the body.
    std::fflush(stdout);
    std::system("echo three");
    std::printf("four");
  });
#if defined(_WIN32)
  // The capture file is in binary mode, which leaves the program's own "\n" alone; the CR comes
  // from the Windows shell's echo.
  EXPECT_EQ(out, "one\ntwo\nthree\r\nfour");
#else
  EXPECT_EQ(out, "one\ntwo\nthree\nfour");
#endif
  // Standard output is back where it was.
  EXPECT_EQ(zt::captureStdout([] {}), "");
}

}  // namespace
