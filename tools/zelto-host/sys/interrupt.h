// Stopping a run from outside: SIGINT (Ctrl+C), SIGTERM (what a scheduler sends at its time
// limit) and SIGHUP (the terminal closed) only set a flag, which the run reads between output
// rows. It then finishes the row it is writing, flushes its files, writes the summary rows of
// the simulations that ended and marks the one that was cut. A signal that comes again (a
// scheduler and a batch both passing it on) changes nothing; SIGKILL still ends the process at
// once, and every file then still ends on a whole row. A SIGHUP that zelto-host was started
// with ignored (`nohup zelto-host run ...`) stays ignored.
#pragma once

#include <string>

namespace interrupt {

// Sets the handlers; call once, early in main.
void install();

// The signal received so far, or 0.
int received();
inline bool requested() {
  return received() != 0;
}

// The exit status for a run ended by the signal: 128 + its number (130, 143, 129).
int exitStatus(int signal);

// "SIGINT", "SIGTERM", "SIGHUP" or "signal N".
std::string name(int signal);

}  // namespace interrupt
