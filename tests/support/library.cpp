/*
 * Loads the solver library at run time and calls its exported entries by name, converting C++
 * vectors and arrays to the pointer arguments the handlers take. The call helpers go through
 * entryAs and entry to one shared handle, so the first lookup triggers the load, and load or
 * lookup failures surface as exceptions. The rest gives tests a working directory of their own,
 * removed at exit, and file and text helpers that keep line ends exact.
 */
#include "support/library.h"

#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zt {

namespace {

// The function-local static runs the lambda once and keeps the handle for the life of the process.
// If the load throws, the static stays uninitialised and the next call tries again.
void* handle() {
  static void* h = [] {
    // The library's host services bind to hostsim's when the library is loaded: make sure every
    // test program keeps hostsim among its libraries, even one that calls nothing of it itself.
    (void)hostsim::events();
#if defined(_WIN32)
    // WyUtility.dll and nelFDM.dll, which the library imports from, lie beside the program.
    void* p = reinterpret_cast<void*>(LoadLibraryA(ZELTO_SOLVER_PATH));
    if (p == nullptr) {
      throw std::runtime_error("cannot load " ZELTO_SOLVER_PATH ": error " +
                               std::to_string(GetLastError()));
    }
#else
    // RTLD_NOW resolves undefined functions here, so a missing host service fails the load rather
    // than a later call. RTLD_LOCAL keeps the library's symbols out of the global scope, hence the
    // lookup through this handle.
    void* p = dlopen(ZELTO_SOLVER_PATH, RTLD_NOW | RTLD_LOCAL);
    if (p == nullptr) throw std::runtime_error(std::string("cannot load ") + dlerror());
#endif
    return p;
  }();
  return h;
}

}  // namespace

void* entry(const char* name) {
#if defined(_WIN32)
  void* p = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle()), name));
#else
  void* p = dlsym(handle(), name);
#endif
  if (p == nullptr) throw std::runtime_error(std::string("no exported entry ") + name);
  return p;
}

using Control = void(const double*);
using Request = void(const int*, const double*, const double*, const int*, const int*, double*);
using Variable = void(const int*, const double*, const double*, const int*, const int*, const int*,
                      double*);

// The entry receives no length, so par must hold as many values as the handler reads.
void controlNamed(const char* name, std::vector<double> par) {
  entryAs<Control>(name)(par.data());
}

// Scalars go by address. `initial` is this function's own copy, which the handler overwrites in
// place; it has room for eight doubles.
Result requestNamed(const char* name, std::vector<double> par, Result initial) {
  const int id = 1;
  const double time = 0.0;
  const int npar = static_cast<int>(par.size());
  const int flag = 0;
  entryAs<Request>(name)(&id, &time, par.data(), &npar, &flag, initial.data());
  return initial;
}

void control(std::vector<double> par) {
  controlNamed("CONSUB", std::move(par));
}

Result request(std::vector<double> par, Result initial) {
  return requestNamed("REQSUB", std::move(par), initial);
}

double variable(std::vector<double> par, double initial) {
  const int id = 1;
  const double time = 0.0;
  const int npar = static_cast<int>(par.size());
  const int flag = 0;
  entryAs<Variable>("VARSUB")(&id, &time, par.data(), &npar, &flag, &flag, &initial);
  return initial;
}

// A file that cannot be opened gives an empty list, not an error.
std::vector<std::string> expectedExports() {
  std::ifstream in(ZELTO_EXPORTS_FILE);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

namespace {

// The working directories this test process made. They go when the process ends, unless a test
// failed (what it left is then there to look at) or ZELTO_KEEP_TEST_DIRS is set: one process
// per test case and thousands of cases a run would otherwise fill the temporary folder.
std::vector<std::filesystem::path>& workdirs() {
  static std::vector<std::filesystem::path> dirs;
  return dirs;
}

void removeWorkdirs() {
  const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
  if (unit->Failed() || std::getenv("ZELTO_KEEP_TEST_DIRS") != nullptr) return;
  std::error_code ec;
  // Step out first, since Windows cannot remove a process's current directory. The error_code
  // overloads keep file system errors from throwing during exit.
  std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
  for (const auto& dir : workdirs()) std::filesystem::remove_all(dir, ec);
}

}  // namespace

std::filesystem::path freshWorkdir() {
  // Calling workdirs() before atexit matters: exit work runs in reverse order, so the list is
  // still alive when removeWorkdirs reads it.
  if (workdirs().empty()) std::atexit(removeWorkdirs);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char& c : name) {
    // Parameterised test names contain slashes, which would otherwise create nested directories:
    // "Cases/A.B/x" becomes "Cases_A.B_x".
    if (c == '/') c = '_';
  }
  std::random_device rd;
  auto dir =
      std::filesystem::temp_directory_path() / ("zelto-" + name + "-" + std::to_string(rd()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  workdirs().push_back(dir);
  std::filesystem::current_path(dir);
  return dir;
}

std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps CR LF intact on Windows, which readLines depends on.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
  const std::string content = readFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << path << ": last line does not end in CR LF";
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// "a,,b," gives "a", "" and "b": after "b" start equals the size, 5, and the loop ends. Empty text
// gives no pieces.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string padded(std::string text, std::size_t n) {
  // Taking the larger size means longer text is never cut.
  text.resize(std::max(n, text.size()), ' ');
  return text;
}

}  // namespace zt
