// The cost of the handlers the host calls at every output step or solver iteration, each beside
// its floor: the same host calls and arithmetic inline (bench/cases.cpp). Every case is
// registered twice, as CASE/entry and CASE/floor; scripts/bench.sh turns the results into the
// ratio entry / floor.
#include <benchmark/benchmark.h>
#include <hostsim/hostsim.h>

#include <filesystem>
#include <string>

#include "cases.h"

namespace {

void run(benchmark::State& state, const cases::Case* c, bool floor) {
  void (*fn)() = floor ? c->floor : c->call;
  if (!cases::prepare(*c, fn)) {
    state.SkipWithError(
        ("the host got an error report: " + hostsim::errors().front().message).c_str());
    return;
  }
  hostsim::setQuiet(true);
  for (auto _ : state) fn();
  hostsim::setQuiet(false);
  if (!hostsim::errors().empty()) {
    state.SkipWithError(
        ("the host got an error report: " + hostsim::errors().front().message).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const cases::Case& c : cases::all()) {
    const std::string name(c.name);
    benchmark::RegisterBenchmark((name + "/entry").c_str(), run, &c, false);
    benchmark::RegisterBenchmark((name + "/floor").c_str(), run, &c, true);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path scratch = cases::enterScratchDirectory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  cases::leaveScratchDirectory(scratch, previous);
  return 0;
}
