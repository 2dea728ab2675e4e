#include "run/runner.h"

#include <hostsim/hostsim.h>

#include <chrono>
#include <cstdio>
#include <span>

#include "deck/settings.h"
#include "results/fishhook_plot.h"
#include "results/summary.h"
#include "results/verdict.h"
#include "run/answers.h"
#include "run/calls.h"
#include "run/ending.h"
#include "run/events.h"
#include "run/folder.h"
#include "run/loop.h"
#include "run/recorder.h"
#include "run/session.h"
#include "sys/interrupt.h"
#include "sys/output.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace runner {

namespace {

namespace fs = std::filesystem;

// With --plot: the swept-steer plot and the fishhook page, each a note when it is not drawn.
void drawPlots(Session& s, const fs::path& folder) {
  if (s.sweepGain && !s.sweepGainMixed) {
    s.sweep.steadyStateSlope = kDegreesPerRadian * (kOneG / 1000.0) / *s.sweepGain;
  }
  const plot::Outcome p = plot::sweptSteer(s.sweep, folder, *s.options.plot);
  if (p.error) s.writeError = p.error;
  if (!p.note.empty()) output::say(p.note);
  if (s.fishhooks.empty()) return;
  const plot::Outcome f =
      plot::fishhooks(s.fishhooks, folder, *s.options.plot,
                      fs::path(s.options.deckName).filename().string() + ": " + s.fishhookCar);
  if (f.error && !s.writeError) s.writeError = f.error;
  if (!f.note.empty()) output::say(f.note);
}

}  // namespace

Outcome run(const deck::Deck& deck, const library::Library& lib, const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome;
  auto failure = [&outcome](const error::Error& e) {
    output::show(e);
    outcome.exit = failed;
    return outcome;
  };
  fs::path folder;
  if (auto e = enterFolder(options.directory, folder)) return failure(*e);
  if (auto e = copyInputs(deck, options, folder)) return failure(*e);
  if (options.results) {
    const std::vector<error::Error> problems = output::clearRunFiles(folder);
    for (const error::Error& e : problems) output::show(e);
    if (!problems.empty()) return failure(problems.front());
  }
  const Snapshot before = snapshot(folder);

  Session s(lib, options);
  s.vehicleUsed = deck::usesVehicle(deck);
  for (const deck::Statement& st : deck.statements) {
    if (const auto* x = std::get_if<deck::SteerStatement>(&st.body)) {
      s.handsOffDeck = s.handsOffDeck || std::holds_alternative<vehicle::HandsOff>(x->steer);
    }
  }
  settings::apply(s.car.parameters, options.overrides);
  // The car runs at its speed from the start, also when no vehicle statement sets one.
  vehicle::changed(s.car);
  if (options.results) openOutputs(s, deck, folder);
  if (s.writeError) return failure(*s.writeError);
  hostsim::setEventObserver([&s](const hostsim::Event& e) { observe(s, e); });
  hostsim::setFunctionSource([&s](std::string_view name, std::span<const int> ids, double time) {
    return answer(s, name, ids, time);
  });

  enter(s, "zelto_solver_initialize");
  if (options.reportCrashes) platform::reportCrashes();
  lib.initialize();
  std::optional<error::Error> error;
  int stopLine = 0;
  if (!s.stop) {
    for (const deck::Statement& st : deck.statements) {
      if (interrupt::requested()) {
        if (!s.interruptedAt) s.interruptedAt = hostsim::time();
        break;
      }
      error = execute(s, st);
      if (error || s.writeError || output::logError() || s.interruptedAt) break;
      if (s.stop) {
        stopLine = st.line;
        break;
      }
    }
  }
  outcome.time = hostsim::time();
  const bool stoppedByLibrary = s.stop;
  enter(s, "zelto_solver_terminate");
  lib.terminate();
  hostsim::setEventObserver(nullptr);
  hostsim::setFunctionSource(nullptr);

  if (error) output::show(*error);
  for (output::File* f : {&s.results, &s.vehicleCsv}) {
    if (!f->close() && !s.writeError) s.writeError = f->error();
  }
  if (options.plot && !s.writeError && !output::logError() && !s.interruptedAt) {
    drawPlots(s, folder);
  }
  std::optional<error::Error> summaryError;
  const std::optional<verdict::Verdict> protocol = verdict::judge(s.summary);
  if (options.results && (!s.summary.empty() || !s.tilts.empty())) {
    summaryError = summary::write(folder, s.summary,
                                  {protocol ? verdict::json(*protocol) : "", tilt::json(s.tilts)});
  }

  const std::vector<std::string> written = writtenSince(before, folder);
  for (const std::string& n : written) outcome.written.emplace_back(n);
  showWritten(written, deck, options.directory);
  if (!s.summary.empty()) {
    output::say("summary:");
    for (const std::string& line : summary::table(s.summary)) output::say("  " + line);
  }
  if (protocol) {
    for (const std::string& line : verdict::lines(*protocol)) output::say(line);
  }
  if (summaryError && !s.writeError) s.writeError = summaryError;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (s.writeError || output::logError()) {
    // A log that cannot be written is shown by main, once, and takes no closing line.
    if (s.writeError) output::show(*s.writeError);
    const error::Error& e = s.writeError ? *s.writeError : *output::logError();
    output::say(std::string(ending::words(ending::Kind::failed)) + "at t = " +
                text::number(outcome.time) + ": " + error::message(e));
    outcome.exit = failed;
  } else if (error) {
    output::say(std::string(ending::words(ending::Kind::failed)) + "by a deck error at t = " +
                text::number(outcome.time));
    outcome.exit = failed;
  } else if (s.interruptedAt) {
    outcome.signal = interrupt::received();
    const std::string line = std::string(ending::words(ending::Kind::interrupted)) +
                             text::number(*s.interruptedAt) + " by " +
                             interrupt::name(outcome.signal) + " after " +
                             text::number(wall.count(), 3) + " s of wall time";
    output::say(line);
    output::note("zelto-host: " + line);
    outcome.exit = failed;
  } else if (stoppedByLibrary) {
    const std::string where = stopLine > 0 ? " (line " + std::to_string(stopLine) + ")" : "";
    output::say(std::string(ending::words(ending::Kind::stopped)) + text::number(outcome.time) +
                where);
    outcome.exit = stopped;
  } else {
    output::say(std::string(ending::words(ending::Kind::completed)) + text::number(outcome.time));
    outcome.exit = completed;
  }
  output::note("zelto-host: wall time " + text::number(wall.count(), 3) + " s");
  return outcome;
}

}  // namespace runner
