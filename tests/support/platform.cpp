// The portable process helpers of library.h: environment and standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>

#include "support/library.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zt {

#if defined(_WIN32)

void setEnv(const char* name, const char* value) {
  // _putenv_s keeps the C runtime's copy in step; it deletes the variable for an empty value,
  // so the operating system's environment is set after it.
  _putenv_s(name, value);
  ASSERT_TRUE(SetEnvironmentVariableA(name, value)) << name;
}

void unsetEnv(const char* name) {
  _putenv_s(name, "");
  SetEnvironmentVariableA(name, nullptr);
}

#else

void setEnv(const char* name, const char* value) {
  ASSERT_EQ(::setenv(name, value, 1), 0) << name;
}

void unsetEnv(const char* name) {
  ::unsetenv(name);
}

#endif

std::string captureStdout(const std::function<void()>& body) {
  std::random_device rd;
  const auto path = std::filesystem::temp_directory_path() /
                    ("zelto-stdout-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::cout.flush();
  std::fflush(stdout);
#if defined(_WIN32)
  const int file = _open(path.string().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                         _S_IREAD | _S_IWRITE);
  const int saved = _dup(1);
  const HANDLE savedHandle = GetStdHandle(STD_OUTPUT_HANDLE);
  _dup2(file, 1);
  // Commands started through the shell inherit the operating system's standard output handle.
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
  _close(file);
#else
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int saved = ::dup(1);
  ::dup2(file, 1);
  ::close(file);
#endif
  body();
  std::cout.flush();
  std::fflush(stdout);
#if defined(_WIN32)
  _dup2(saved, 1);
  SetStdHandle(STD_OUTPUT_HANDLE, savedHandle);
  _close(saved);
#else
  ::dup2(saved, 1);
  ::close(saved);
#endif
  std::string out = readFile(path);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return out;
}

}  // namespace zt
