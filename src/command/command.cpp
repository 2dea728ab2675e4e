#include "command/command.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "abi/par.h"
#include "host/host.h"
#include "host/services.h"

namespace {

// A STRING run as a command is fetched into 100 characters; text beyond them never runs.
constexpr std::size_t kCommandSize = 100;

// Counts back from the end over blanks (character 32 only), stopping at the first character.
std::size_t trimmedLength(std::string_view text) {
  std::size_t n = text.size();
  while (n > 1 && text[n - 1] == ' ') --n;
  return n;
}

// Hands one command line to the platform's shell (/bin/sh -c, or cmd.exe /c on Windows) and
// waits until it has finished. The shell takes a zero-terminated line, so a zero byte inside the
// text ends the command there.
void runShell(std::string_view command) {
  command = command.substr(0, command.find('\0'));
#if defined(_WIN32)
  // cmd /c strips the first and the last quote of a line that starts with a quote; a pair of
  // quotes around the whole line is what it strips, and the command reaches it as written.
  std::array<char, kCommandSize + 3> line{};
  line[0] = '"';
  char* end = std::copy(command.begin(), command.end(), line.data() + 1);
  *end = '"';
#else
  std::array<char, kCommandSize + 1> line{};
  std::copy(command.begin(), command.end(), line.data());
#endif
  // What is already waiting on standard output comes out before the command's own output.
  std::fflush(stdout);
  const int status = std::system(line.data());
  static_cast<void>(status);  // a failing command is the model's business; the run goes on
}

void runStringCommand(const double* par) {
  const int id = par::nearest(par::at(par, 2));
  std::array<char, kCommandSize> text;
  text.fill(' ');
  int count = 0;
  int error = 0;
  GTSTRG(&id, text.data(), text.size(), &count, &error);
  if (error != 0) {
    host::stop("COULD NOT READ (STRING).", id);
    return;
  }
  const std::string_view all(text.data(), text.size());
  runShell(all.substr(0, trimmedLength(all)));
}

int lengthWithoutTrailingBlanks(const char* text, std::size_t text_len) {
  const std::size_t n = trimmedLength(std::string_view(text, text_len));
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace

ZELTO_EXPORT void CON1154(const double* par) {
  runStringCommand(par);
}
ZELTO_EXPORT void CON1161(const double* par) {
  runStringCommand(par);
}

ZELTO_EXPORT int LENACT(const char* text, std::size_t text_len) {
  return lengthWithoutTrailingBlanks(text, text_len);
}
ZELTO_EXPORT int LENACT2(const char* text, std::size_t text_len) {
  return lengthWithoutTrailingBlanks(text, text_len);
}
