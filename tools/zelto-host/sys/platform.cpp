#include "sys/platform.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstdio>
#else
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace platform {

namespace {

char context[256] = "zelto_solver_initialize";

}  // namespace

void crashContext(const std::string& what) {
  const std::size_t n = what.size() < sizeof context - 1 ? what.size() : sizeof context - 1;
  what.copy(context, n);
  context[n] = '\0';
}

#if defined(_WIN32)

bool isTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}

void binaryOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string libraryFileName() {
  return "zelto_solver.dll";
}

namespace {

LONG WINAPI crashed(EXCEPTION_POINTERS* e) {
  char line[400];
  std::snprintf(line, sizeof line, "zelto-host: the library crashed (exception 0x%08lx) in %s\n",
                static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode), context);
  std::fputs(line, stderr);
  std::fflush(stderr);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void reportCrashes() {
  SetUnhandledExceptionFilter(crashed);
}

void* openLibrary(const std::string& path, std::string& reason) {
  HMODULE h = LoadLibraryA(path.c_str());
  if (h == nullptr) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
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
  if (n == 0 || n >= MAX_PATH) return {};
  return std::filesystem::path(path).parent_path();
}

int runProgram(const std::vector<std::string>& args) {
  // The child gets one command line, the arguments joined by blanks: one with blanks in it
  // keeps them only inside quotes.
  std::vector<std::string> quoted;
  for (const std::string& a : args) {
    quoted.push_back(a.find_first_of(" \t") == std::string::npos ? a : '"' + a + '"');
  }
  std::vector<const char*> argv;
  for (const std::string& a : quoted) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const intptr_t status = _spawnvp(_P_WAIT, args[0].c_str(), argv.data());
  return status < 0 ? -1 : static_cast<int>(status);
}

long processId() {
  return static_cast<long>(GetCurrentProcessId());
}

bool processRuns(long pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

namespace {

// Every child is in one job that ends when this process ends.
HANDLE childJob() {
  static HANDLE job = [] {
    HANDLE j = CreateJobObjectA(nullptr, nullptr);
    if (j != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return j;
  }();
  return job;
}

}  // namespace

Child start(const std::vector<std::string>& args, const std::filesystem::path& errorFile) {
  Child c;
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    line += a.find_first_of(" \t") == std::string::npos ? a : '"' + a + '"';
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE err = CreateFileA(errorFile.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (err == INVALID_HANDLE_VALUE) return c;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  if (CreateProcessA(args[0].c_str(), text.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                     nullptr, nullptr, &si, &pi)) {
    if (HANDLE job = childJob()) AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    c.pid = static_cast<long>(pi.dwProcessId);
    c.handle = pi.hProcess;
  }
  CloseHandle(err);
  return c;
}

int finish(Child& c) {
  if (c.handle == nullptr) return -1;
  WaitForSingleObject(c.handle, INFINITE);
  DWORD code = 0;
  const bool ok = GetExitCodeProcess(c.handle, &code);
  CloseHandle(c.handle);
  c.handle = nullptr;
  return ok ? static_cast<int>(code) : -1;
}

void signal(const Child& c, int signal) {
  if (c.handle != nullptr) TerminateProcess(c.handle, static_cast<UINT>(128 + signal));
}

#else

bool isTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

void binaryOutput() {}

std::string libraryFileName() {
  return "libzelto_solver.so";
}

namespace {

// Only async-signal-safe calls here: write() and raise().
void crashed(int signal) {
  const char* name = signal == SIGSEGV  ? "segmentation fault"
                     : signal == SIGBUS ? "bus error"
                     : signal == SIGFPE ? "arithmetic exception"
                     : signal == SIGILL ? "illegal instruction"
                                        : "abort";
  auto put = [](const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    while (n > 0) {
      const ssize_t w = write(2, text, n);
      if (w <= 0) return;
      text += w;
      n -= static_cast<std::size_t>(w);
    }
  };
  put("zelto-host: the library crashed (");
  put(name);
  put(") in ");
  put(context);
  put("\n");
  raise(signal);  // the handler was reset: the process ends as it would have
}

}  // namespace

void reportCrashes() {
  static char stack[64 * 1024];  // so that a stack overflow can still be reported
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_handler = crashed;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

void* openLibrary(const std::string& path, std::string& reason) {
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
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) {
    // posix_spawnp may report a program that is not found only through the child's exit.
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  }
  return -1;
}

long processId() {
  return static_cast<long>(getpid());
}

bool processRuns(long pid) {
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

Child start(const std::vector<std::string>& args, const std::filesystem::path& errorFile) {
  Child c;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err < 0) return c;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the parent died before the line above
    dup2(err, 2);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(err);
  if (pid > 0) c.pid = pid;
  return c;
}

int finish(Child& c) {
  if (c.pid <= 0) return -1;
  int status = 0;
  while (waitpid(static_cast<pid_t>(c.pid), &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  c.pid = 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void signal(const Child& c, int signal) {
  if (c.pid > 0) kill(static_cast<pid_t>(c.pid), signal);
}

#endif

}  // namespace platform
