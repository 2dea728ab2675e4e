#include "program.h"

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "support/library.h"

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <sys/wait.h>
#endif

namespace zh {

namespace {

std::string quote(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

Run host(const std::vector<std::string>& args) {
  std::random_device rd;
  const auto dir =
      std::filesystem::temp_directory_path() / ("zelto-host-run-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  std::string command = quote(ZELTO_HOST_PATH);
  for (const std::string& a : args) command += " " + quote(a);
  command += " > " + quote(out.string()) + " 2> " + quote(err.string());
#if defined(_WIN32)
  command = quote(command);  // cmd /c drops the outer pair of quotes
#endif
  const int raw = std::system(command.c_str());
  Run r;
#if defined(_WIN32)
  r.status = raw;
#else
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  r.out = zt::readFile(out);
  r.err = zt::readFile(err);
  // Every run ends with its wall time, which differs from run to run.
  const std::string head = "zelto-host: wall time ";
  const std::size_t last = r.err.rfind(head);
  if (last != std::string::npos && (last == 0 || r.err[last - 1] == '\n') &&
      r.err.ends_with(" s\n") && r.err.find('\n', last) == r.err.size() - 1) {
    r.err.erase(last);
    r.wallTime = true;
  }
  std::filesystem::remove_all(dir);
  return r;
}

std::filesystem::path examples() {
  return ZELTO_EXAMPLES_DIR;
}

std::string hostsimLibrary() {
  return ZELTO_HOSTSIM_PATH;
}

std::string crashingLibrary() {
#if defined(ZELTO_CRASHING_LIBRARY)
  return ZELTO_CRASHING_LIBRARY;
#else
  return "";
#endif
}

bool libraryHas(const char* entry) {
  try {
    return zt::entry(entry) != nullptr;
  } catch (const std::runtime_error&) {
    return false;
  }
}

void plainEnvironment() {
  for (const char* name : {"KLV_ZEDRA_NAME", "PQX_ZEDRA_SP_NATT", "PQX_ZEDRA_SP_DPIC",
                           "PQX_ZEDRA_SP_DISC", "PQX_ZEDRA_SP_ITFC", "KLV_C2C"}) {
    zt::unsetEnv(name);
  }
}

}  // namespace zh
