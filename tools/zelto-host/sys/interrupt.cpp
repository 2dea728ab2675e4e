#include "sys/interrupt.h"

#include <csignal>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace interrupt {

namespace {

volatile std::sig_atomic_t caught = 0;

// Async-signal-safe: one store. The first signal is the one reported.
extern "C" void onSignal(int signal) {
  if (caught == 0) caught = signal;
}

}  // namespace

void install() {
#if defined(_WIN32)
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
#else
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = 0;  // no SA_RESTART: a wait for a child returns to look
  // Each blocks the others while it runs: two signals that come together (both pending when the
  // process next runs) would otherwise both be delivered at once, the later one's handler
  // running first and taking the report.
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A hang-up that zelto-host was started with ignored (by nohup, say) stays ignored: the run
  // is meant to outlive its terminal.
  struct sigaction inherited {};
  if (sigaction(SIGHUP, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_IGN) {
    sigaction(SIGHUP, &action, nullptr);
  }
#endif
}

int received() {
  return caught;
}

int exitStatus(int signal) {
  return 128 + signal;
}

std::string name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#if !defined(_WIN32)
    case SIGHUP:
      return "SIGHUP";
#endif
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace interrupt
