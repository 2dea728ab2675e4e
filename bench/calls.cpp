// Runs one case of the catalogue a given number of times, through its entry or its floor: the
// steady-state tests and scripts/bench.sh run it twice, with N and with 10 N calls, under strace
// (system calls) or callgrind (instructions), so that what a single call costs is the difference.
//
// Usage: zelto_calls CASE COUNT [floor]
//        zelto_calls --list        (the case names, one per line)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "cases.h"
#include "model.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const cases::Case& c : cases::all()) {
      std::printf("%.*s\n", static_cast<int>(c.name.size()), c.name.data());
    }
    return 0;
  }
  if (argc < 3 || (argc == 4 && std::string_view(argv[3]) != "floor") || argc > 4) {
    std::fprintf(stderr, "usage: %s CASE COUNT [floor]\n", argv[0]);
    return 2;
  }
  const cases::Case* c = cases::find(argv[1]);
  if (c == nullptr) {
    std::fprintf(stderr, "no case %s; the cases are:\n", argv[1]);
    for (const cases::Case& known : cases::all()) {
      std::fprintf(stderr, "  %.*s\n", static_cast<int>(known.name.size()), known.name.data());
    }
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  void (*fn)() = argc == 4 ? c->floor : c->call;

  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path scratch = cases::enterScratchDirectory();
  bool ok = cases::prepare(*c, fn);
  if (ok) {
    model::quiet(true);
    for (long i = 0; i < count; ++i) fn();
    model::quiet(false);
    ok = model::firstError().empty();
  }
  if (const std::string error = model::firstError(); !error.empty()) {
    std::fprintf(stderr, "error report: %s\n", error.c_str());
  }
  cases::leaveScratchDirectory(scratch, previous);
  return ok ? 0 : 1;
}
