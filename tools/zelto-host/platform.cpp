/*
 * Gives the rest of the program one interface for loading a shared library, finding its entries,
 * locating the program's own folder and running another program. The same five functions are
 * written twice, for Windows and for systems with dlopen and /proc, and the preprocessor picks one
 * set, so a change in behaviour belongs in both. Failure is reported by value: a null pointer, an
 * empty path or -1.
 */
#include "platform.h"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace platform {

#if defined(_WIN32)

std::string libraryFileName() {
  return "zelto_solver.dll";
}

void* openLibrary(const std::string& path, std::string& reason) {
  HMODULE h = LoadLibraryA(path.c_str());
  if (h == nullptr) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
    // The system's message ends in a line break, which is stripped so that the reason fits within
    // a line.
    reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  }
  return reinterpret_cast<void*>(h);
}

void* findEntry(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::filesystem::path programFolder() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result that fills the buffer means the path was cut off, so it is treated as unknown, like a
  // failure.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::filesystem::path(path).parent_path();
}

int runProgram(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // Waits for the program to end and gives its exit code; argv[0] is looked up on the PATH. args
  // must hold at least the program's name.
  const intptr_t status = _spawnvp(_P_WAIT, argv[0], argv.data());
  return status < 0 ? -1 : static_cast<int>(status);
}

#else

std::string libraryFileName() {
  return "libzelto_solver.so";
}

void* openLibrary(const std::string& path, std::string& reason) {
  // RTLD_NOW resolves functions at once, so an unresolved one is reported here and not in the
  // middle of a run. RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    const char* e = dlerror();
    reason = e ? e : "unknown reason";
  }
  return h;
}

void* findEntry(void* library, const char* name) {
  return dlsym(library, name);
}

std::filesystem::path programFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the call to posix_spawnp.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait while the child still runs; only then is it tried again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) {
    // posix_spawnp may report a program that is not found only through the child's exit.
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  }
  // A child ended by a signal has no exit code and counts as a failure.
  return -1;
}

#endif

}  // namespace platform
