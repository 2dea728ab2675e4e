// Random valid decks for the built-in vehicle, run: the bytes choose a deck's statements (vehicle
// keys with values from a millionth to a million times their defaults or at the ends of their
// ranges, steering profiles and the hands off the wheel, settle, the tilt table, simulations,
// fishhook, swept-steer, accelerometer and hands-off requests, controls that write the test data
// table or the hands-off correction) and every deck that zelto-host's check lets through runs through its runner and the
// library, in a scratch folder, as `zelto-host run` runs it.
//
// Checked: every run ends, and in its bounds: each deck asks for at most a few thousand output
// steps, so scripts/fuzz.sh gives every input 5 s and a run past it is a finding (a car the
// integrator cannot carry on in bounded time), as is a crash, a sanitizer report or an exit
// status other than completed, stopped by the library or failed with a message.
//
// ZELTO_FUZZ_SHOW_DECK=1 shows each input's deck on standard error. Decks are made, not taken
// as text, so that their file names are plain names in the scratch
// folder and no statement runs a command or copies a file from elsewhere.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "deck/check.h"
#include "common.h"
#include "deck/deck.h"
#include "sys/library.h"
#include "deck/settings.h"
#include "run/runner.h"
#include <vehicle/vehicle.h>

extern "C" {
void CONSUB(const double* par);
void REQSUB(const int* id, const double* time, const double* par, const int* npar,
            const int* iflag, double* result);
void VARSUB(const int* id, const double* time, const double* par, const int* npar,
            const int* dflag, const int* iflag, double* value);
void zelto_solver_initialize();
void zelto_solver_terminate();
}

namespace {

namespace fs = std::filesystem;

// The input, one byte at a time; zeros once it is used up.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  unsigned next() { return at < size ? data[at++] : 0u; }
  template <typename T, std::size_t N>
  const T& pick(const T (&choices)[N]) {
    return choices[next() % N];
  }
  bool used() const { return at >= size; }
};

std::string text(double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

constexpr double kFactors[] = {1e-6, 1e-3, 0.01, 0.1, 0.5, 0.9, 1.0, 1.1, 2.0, 10.0, 1e3, 1e6};
constexpr double kSpans[] = {0.05, 0.2, 0.5, 1.0, 2.0, 4.0, 8.0};          // s
constexpr double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1};  // s
constexpr double kAngles[] = {-540, -90, -10, 0, 5, 25, 90, 300, 720};     // deg
constexpr double kRates[] = {-720, -54, -13.5, 0.5, 13.5, 54, 720, 5000};  // deg/s
constexpr double kArrayValues[] = {-30, 0, 1e-9, 3.5, 25, 1e300};
constexpr double kSpeeds[] = {1, 56, 64, 80, 120};  // km/h

std::string vehicleStatement(Bytes& b) {
  const vehicle::ParameterName& key = b.pick(vehicle::kParameterNames);
  if (key.choice()) {
    return "vehicle " + std::string(key.key) + "=" + std::string(key.words[b.next() % 2]);
  }
  // Most keys' defaults are scaled; those that are zero by default (the drift sources) and the
  // ends of every range are reached through the range.
  const double range[] = {key.low, key.high, 0.5 * (key.low + key.high),
                          key.low + 1e-3 * (key.high - key.low)};
  const double value = b.next() % 4 == 0
                           ? b.pick(range)
                           : vehicle::get(vehicle::Parameters{}, key.parameter) * b.pick(kFactors);
  return "vehicle " + std::string(key.key) + "=" + text(value);
}

std::string steerStatement(Bytes& b) {
  switch (b.next() % 6) {
    case 0:
      return "steer none";
    case 5:
      return "steer hands-off";
    case 1:
      return "steer ramp rate=" + text(b.pick(kRates)) +
             (b.next() % 2 ? " angle=" + text(b.pick(kAngles)) : std::string());
    case 2:
      return "steer step angle=" + text(b.pick(kAngles)) + " delay=" + text(b.pick(kSpans));
    case 3:
      return "steer fishhook array=777 scale=" + text(b.pick(kFactors)) +
             (b.next() % 2 ? " dwell=roll-rate" : "");
    default: {
      const unsigned dwell = b.next() % 3;
      return "steer fishhook amplitude=" + text(std::fabs(b.pick(kAngles))) + " rate=" +
             text(std::fabs(b.pick(kRates))) +
             (dwell == 0   ? " dwell=roll-rate threshold=" + text(b.pick(kFactors))
              : dwell == 1 ? " dwell=" + text(b.pick(kSpans))
                           : std::string()) +
             (b.next() % 2 ? " direction=right" : " direction=left");
    }
  }
}

std::string requestStatement(Bytes& b) {
  switch (b.next() % 5) {
    case 4:
      return "request 50 1163 1 2";
    case 0:
      return "request 40 1154 " + text(b.pick(kSpeeds)) + " 1 12 8 56 1 72 6.5 2";
    case 1:
      return "request 30 1155 1 2 3 4 3 " + std::string(b.next() % 2 ? "1" : "2");
    case 2:
      return "request 60 1164 3 4 1";
    default:
      return std::string(b.next() % 2 ? "deactivate" : "activate") + " request 40";
  }
}

std::string controlStatement(Bytes& b) {
  switch (b.next() % 4) {
    case 3:
      return "control 1167";
    case 0:
      return "control 1162 12 1";
    case 1:
      return "control 1155 1 2 3 4 3 " + std::string(b.next() % 2 ? "1" : "2");
    default:
      return "control 1153 12 1 1";
  }
}

std::string makeDeck(Bytes& b) {
  std::string deck =
      "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\nanswer RDISP 3 4 vehicle\n"
      "string 12 t.tdt\nrequest 40 1154 80 1 12 8 56 1 72 6.5 2\n";
  double now = 0.0;
  bool tilted = false;
  const unsigned statements = 1 + b.next() % 16;
  for (unsigned i = 0; i < statements && !b.used(); ++i) {
    std::string line;
    switch (b.next() % 10) {
      case 0:
      case 1:
        line = vehicleStatement(b);
        break;
      case 2:
        line = steerStatement(b);
        break;
      case 3:
      case 4:
        now += b.pick(kSpans);
        line = "simulate end=" + text(now) + " step=" + text(b.pick(kSteps));
        break;
      case 5:
        line = requestStatement(b);
        break;
      case 6:
        line = controlStatement(b);
        break;
      case 7:
        line = "array 777 " + text(b.pick(kArrayValues));
        break;
      case 8:
        line = "settle";
        break;
      default:
        // A quick tilt table, in about one deck of ten and one a deck: the platform at
        // 5 deg/s takes a car to its angle in some 0.6 s under the sanitizers, ten times a
        // deck's other work, within the input's time.
        if (!tilted && b.next() % 4 == 0) {
          line = "tilt rate=5";
          tilted = true;
        } else {
          line = "settle";
        }
        break;
    }
    deck += line + "\n";
  }
  return deck + "simulate end=" + text(now + 0.5) + " step=0.01\n";
}

// The deck passes everything zelto-host checks before a run.
bool checks(const deck::Parsed& parsed) {
  if (parsed.errorCount != 0) return false;
  if (check::deck(parsed.deck).errorCount != 0) return false;
  if (check::car(parsed.deck, {}).errorCount != 0) return false;
  return check::sequence(parsed.deck, {}).errorCount == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path home = fs::current_path();
  static const fs::path folder = fuzz::scratchPath("deck_run") + ".d";
  static const library::Library lib{"linked in",          CONSUB, REQSUB, VARSUB,
                                    zelto_solver_initialize, zelto_solver_terminate, nullptr};
  Bytes bytes{data, size};
  const std::string text = makeDeck(bytes);
  // ZELTO_FUZZ_SHOW_DECK=1 shows the deck an input makes, to run it with zelto-host.
  static const bool show = std::getenv("ZELTO_FUZZ_SHOW_DECK") != nullptr;
  if (show) std::fprintf(stderr, "---- deck\n%s----\n", text.c_str());
  // A value past the range of its key is the parser's to refuse, as it does.
  const deck::Parsed parsed = deck::parse(text);
  if (!checks(parsed)) return 0;

  runner::Options o;
  o.deckName = "fuzz.deck";
  o.deckFolder = folder;
  o.directory = folder;
  o.reportCrashes = false;  // crashes are the fuzzer's to report
  const runner::Outcome outcome = runner::run(parsed.deck, lib, o);
  FUZZ_CHECK(outcome.exit == runner::completed || outcome.exit == runner::stopped ||
             outcome.exit == runner::failed);
  std::fflush(stdout);
  std::error_code ec;
  fs::current_path(home, ec);
  fs::remove_all(folder, ec);
  return 0;
}
