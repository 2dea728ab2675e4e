// Test access to the library as a host has it: loaded by file name, every entry looked up by its
// exported name. hostsim, linked into every test program, provides the host services.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zt {

// The library, loaded once per process (its state never resets while loaded).
void* entry(const char* name);

template <typename F>
F* entryAs(const char* name) {
  return reinterpret_cast<F*>(entry(name));
}

using Result = std::array<double, 8>;

// CONSUB with PAR.
void control(std::vector<double> par);
// REQSUB with PAR; the result array starts as `initial` and is returned as the handler left it.
Result request(std::vector<double> par, Result initial = {});
// VARSUB with PAR; the value starts as `initial`.
double variable(std::vector<double> par, double initial = 0.0);

// Calls a handler through its own exported name instead of the dispatching entry.
void controlNamed(const char* name, std::vector<double> par);
Result requestNamed(const char* name, std::vector<double> par, Result initial = {});

// The exported names the build expects, one per line (the export lists of src/).
std::vector<std::string> expectedExports();

// Moves the process into a fresh, empty working directory for the test and returns it; files
// the library writes land there.
std::filesystem::path freshWorkdir();

// The whole content of a file, and its lines split at CR LF (the line ends are checked: a line
// that does not end in CR LF makes the test fail).
std::string readFile(const std::filesystem::path& path);
std::vector<std::string> readLines(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

// The pieces of text between the separators; a separator at the very end ends the last piece.
std::vector<std::string> split(const std::string& text, char separator);

// A text padded with blanks to n characters.
std::string padded(std::string text, std::size_t n);

// ---- The process, the same way on Linux and Windows --------------------------------------

// Sets an environment variable of the process, seen by getenv and, on Windows, also by
// GetEnvironmentVariableA (which a later change reaches, unlike the C runtime's copy). An empty
// value makes a variable that exists and is empty; on Windows only GetEnvironmentVariableA sees
// it, as the C runtime cannot hold an empty variable.
void setEnv(const char* name, const char* value);
// Removes an environment variable of the process.
void unsetEnv(const char* name);

// Runs `body` and returns everything written to the process's standard output meanwhile: C
// stdio, iostreams, direct writes to the standard output handle and the output of commands run
// through the shell. Nothing of it reaches the real standard output.
std::string captureStdout(const std::function<void()>& body);

}  // namespace zt
