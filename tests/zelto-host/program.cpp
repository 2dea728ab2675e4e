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

// GCC 12 at -O2 and above reports -Wrestrict inside libstdc++ for the command joined with
// operator+ here: a false positive of its inlined std::string code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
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
  std::filesystem::remove_all(dir);
  return r;
}
#pragma GCC diagnostic pop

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
