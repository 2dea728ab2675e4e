// The few operating-system calls zelto-host makes that differ between POSIX and Windows.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Standard output and error write their bytes as given: lines end as the program writes them,
// with a line feed, on every platform (Windows' text mode would add carriage returns).
void binaryOutput();

// Whether the stream is a terminal (a console on Windows) rather than a file or a pipe.
bool isTerminal(std::FILE* stream);

// The library's file name as the build makes it ("libzelto_solver.so", "zelto_solver.dll").
std::string libraryFileName();

// Loads a shared library by path; returns nullptr and a readable reason when it cannot.
void* openLibrary(const std::string& path, std::string& reason);
// An exported entry of a loaded library, or nullptr.
void* findEntry(void* library, const char* name);

// The folder of the running program, or an empty path when the system does not tell.
std::filesystem::path programFolder();

// A crash inside the library (a fault, an abort) ends zelto-host as it would anyway, but first
// says on standard error where the run was: "zelto-host: the library crashed (...) in CONTEXT".
void reportCrashes();
// What the run is doing now, for that report; cut to 255 characters.
void crashContext(const std::string& what);

// Runs a program found through PATH with the given arguments and waits for it. Returns its exit
// status, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& args);

// This process's id, and whether a process of that id runs.
long processId();
bool processRuns(long pid);

// A program started by start(), to be waited for by finish().
struct Child {
  long pid = 0;  // 0 when it could not be started
#if defined(_WIN32)
  void* handle = nullptr;
#endif
};

// Starts the program (the path as given) with its standard error into `errorFile` (created or
// emptied). The child ends with this process: on Linux it gets SIGTERM when the thread that
// started it ends (the parent killed, even by SIGKILL); on Windows, through a job object.
Child start(const std::vector<std::string>& args, const std::filesystem::path& errorFile);
// Waits for the child: its exit status, 128 + N when signal N ended it, or -1.
int finish(Child& child);
// Sends the signal (SIGINT, SIGTERM, SIGHUP) to the child; on Windows, ends it.
void signal(const Child& child, int signal);

}  // namespace platform
