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
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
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
