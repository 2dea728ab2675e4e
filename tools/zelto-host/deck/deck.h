// A zelto-host deck: the model and the test sequence that zelto-host runs the library through,
// one statement per line (the format is described in docs/zelto-host.md).
//
// parse() turns a deck's text into statements, or into the errors of the lines it could not
// read; it keeps no state between calls and accepts any input.
#pragma once

#include <vehicle/vehicle.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "deck/words.h"

namespace deck {

// The host functions a deck can answer: how many marker ids each is called with and how many
// values it returns.
struct FunctionShape {
  std::string_view name;
  int ids;
  int values;
};
inline constexpr FunctionShape kFunctions[] = {
    {"AZ", 2, 1}, {"TACC", 3, 3}, {"RDISP", 2, 3}, {"DX", 1, 1}, {"DZ", 1, 1},
};

// ---- Statements --------------------------------------------------------------------------

struct StringStatement {
  int id = 0;
  std::string text;
};

struct ArrayStatement {
  int id = 0;
  std::vector<double> values;
};

struct GravityStatement {
  std::array<double, 3> vector{};
};

struct MarkerStatement {
  int id = 0;
  std::array<double, 3> position{};
  std::array<double, 3> orientation{};  // radians
};

struct Constant {
  std::vector<double> values;
};
// Points at strictly increasing times; linear between them, the end values held outside.
struct Table {
  std::vector<double> times;
  std::vector<std::vector<double>> values;
};
struct FromVehicle {};
using Source = std::variant<Constant, Table, FromVehicle>;

struct AnswerStatement {
  std::string function;  // one of kFunctions, upper case
  std::vector<int> ids;
  Source source;
};

// Values of the built-in car. `vehicle file=NAME` takes a car file's values first (NAME as
// written, relative to the file the statement is in); deck::takeCarFiles (car_file.h) puts the
// car file's statements in its place.
struct VehicleStatement {
  std::vector<std::pair<vehicle::Parameter, double>> settings;
  std::string file;
};

// A steering profile for the built-in vehicle. A fishhook takes its amplitude either as given
// or from the first value of an ARRAY, read when the statement runs, times `scale`.
struct SteerStatement {
  vehicle::Steer steer;
  std::optional<int> amplitudeArray;
  double scale = 1.0;
};

// The built-in car back to straight running at its present speed, at rest in roll, yaw and
// lateral motion, its wheels on the road, in zero time (after a rollover too).
struct SettleStatement {};

// The tilt-table test of the built-in car as it stands now: the car at rest on a platform whose
// tilt, left side up, rises at `rate` deg/s until both uphill wheels are off it. It takes no
// time of the run and leaves the car where it was.
struct TiltStatement {
  double rate = 0.5;
};
// The slowest and fastest tilt rates a tilt statement takes, deg/s: slower takes long to
// simulate, faster is no longer quasi-static.
inline constexpr double kMinTiltRate = 0.05;
inline constexpr double kMaxTiltRate = 5.0;

struct RequestStatement {
  int id = 0;
  std::vector<double> par;
};

struct VariableStatement {
  int id = 0;
  std::vector<double> par;
};

struct ActivationStatement {
  bool request = true;  // false: a VARIABLE
  int id = 0;
  bool active = true;
};

struct ControlStatement {
  std::vector<double> par;
};

struct SimulateStatement {
  double end = 0.0;
  double step = 0.0;
};

struct InputStatement {
  std::string path;
};

using Body = std::variant<StringStatement, ArrayStatement, GravityStatement, MarkerStatement,
                          AnswerStatement, VehicleStatement, SteerStatement, SettleStatement,
                          TiltStatement, RequestStatement, VariableStatement, ActivationStatement,
                          ControlStatement, SimulateStatement, InputStatement>;

struct Statement {
  int line = 0;
  Body body;
  int source = 0;  // the file it is a line of: 0 the deck, k its car file carFiles[k - 1]
};

struct Deck {
  std::vector<Statement> statements;
  std::vector<std::string> carFiles;  // the car files it took in, as messages name them
};

struct Error {
  int line = 0;
  std::string message;  // what was expected, and what was found
  std::string file;     // the car file it is a line of; empty: the deck itself
};

// The file a statement is a line of, as messages name it: `deckName` for the deck's own.
std::string_view fileOf(const Deck& deck, const Statement& statement, std::string_view deckName);

// An error at a statement's line, in the file it is a line of.
Error errorAt(const Deck& deck, const Statement& statement, std::string message);

// The errors a deck's check keeps and shows; the rest are counted. So a deck of millions of bad
// lines is checked in memory and time in proportion to its statements, not to its errors' text,
// and "did you mean" is worked out for the errors shown alone.
inline constexpr std::size_t kErrorsKept = 20;

struct Parsed {
  Deck deck;
  std::vector<Error> errors;   // the first kErrorsKept; empty when the whole deck was read
  std::size_t errorCount = 0;  // all of them
};

// The roll rate, deg/s, at which a fishhook with dwell=roll-rate starts its countersteer unless
// the statement gives its own threshold.
inline constexpr double kRollRateThreshold = 1.5;

Parsed parse(std::string_view text);

// Whether the deck answers a host function from the built-in vehicle: only then does the car run,
// is it checked, and does a run write vehicle.csv and the summary of its simulations.
bool usesVehicle(const Deck& deck);

}  // namespace deck
