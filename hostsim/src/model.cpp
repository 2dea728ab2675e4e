/*
 * Holds the simulated model and the records of what was asked of it, behind plain setters and
 * getters that all work on the one object state() returns. The service functions read that object
 * too, so a value set here is what a later service call answers with. Function values come from
 * answer(), which tries the scripted answers, then the source function, then marker positions.
 * Model commands go through applyCommand(), whose parser reads a whole command before it stores
 * anything, so a refused command leaves the model as it was.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "state.h"

namespace hostsim {
namespace detail {

// The object is built on the first call and lives until the program ends, so references to it stay
// valid between calls.
State& state() {
  static State s;
  return s;
}

void record(std::string service, std::string detail) {
  State& s = state();
  s.events.push_back({std::move(service), std::move(detail)});
  // The observer gets a reference into the events vector, which holds only until the next event is
  // added or the records are cleared.
  if (s.observer) s.observer(s.events.back());
}

void answer(std::string_view name, std::span<const int> ids, std::span<double> out) {
  // Zeros go in first because put() copies only as many values as the answer has: an answer of {5}
  // into three places gives 5, 0, 0.
  std::ranges::fill(out, 0.0);
  auto put = [out](std::span<const double> values) {
    std::copy_n(values.begin(), std::min(values.size(), out.size()), out.begin());
  };
  State& s = state();
  // A plain search: the scripted answers are few, and it builds no key.
  for (const auto& [key, values] : s.answers) {
    // Ids must match in number and order, so an answer scripted for {1, 2} does not serve {2, 1}.
    // An empty scripted answer still ends the search and leaves zeros.
    if (key.first == name && std::ranges::equal(key.second, ids)) return put(values);
  }
  if (s.source) {
    if (auto values = s.source(name, ids, s.time)) return put(*values);
  }
  if ((name == "DX" || name == "DZ") && ids.size() == 1 && !out.empty()) {
    auto m = s.markers.find(ids[0]);
    // Position index 0 is x and 2 is z: a marker at (1, 2, 3) answers DX with 1 and DZ with 3.
    if (m != s.markers.end()) out[0] = m->second.position[name == "DX" ? 0 : 2];
  }
}

}  // namespace detail

using detail::state;

void setString(int id, std::string_view text) {
  state().strings[id] = {std::string(text), true};
}
void removeString(int id) {
  state().strings.erase(id);
}
void setStringUnreadable(int id) {
  state().strings[id] = {"", false};
}

void setArray(int id, std::vector<double> values) {
  state().arrays[id].assign(values.begin(), values.end());
}
void removeArray(int id) {
  state().arrays.erase(id);
}
std::optional<std::vector<double>> array(int id) {
  auto it = state().arrays.find(id);
  if (it == state().arrays.end()) return std::nullopt;
  return it->second;
}

void setTime(double time) {
  state().time = time;
}
double time() {
  return state().time;
}
void setGravity(double x, double y, double z) {
  state().gravity = {x, y, z};
}

void setMarker(int id, const Marker& marker) {
  state().markers[id] = marker;
}
std::optional<Marker> marker(int id) {
  auto it = state().markers.find(id);
  if (it == state().markers.end()) return std::nullopt;
  return it->second;
}

void setFunction(std::string_view name, std::vector<int> ids, std::vector<double> values) {
  state().answers[{std::string(name), std::move(ids)}] = std::move(values);
}
void setFunctionSource(FunctionSource source) {
  state().source = std::move(source);
}

const std::vector<Event>& events() {
  return state().events;
}
const std::vector<ErrorReport>& errors() {
  return state().errors;
}
const std::vector<Command>& commands() {
  return state().commands;
}
const std::vector<std::string>& messages() {
  return state().messages;
}
const std::vector<FunctionCall>& functionCalls() {
  return state().functionCalls;
}
const std::vector<ForwardCall>& forwards() {
  return state().forwards;
}
// Empties the records only; the model, the scripted answers, the observer and quiet mode stay as
// set.
void clearRecords() {
  auto& s = state();
  s.events.clear();
  s.errors.clear();
  s.commands.clear();
  s.messages.clear();
  s.functionCalls.clear();
  s.forwards.clear();
}
void setQuiet(bool quiet) {
  state().quiet = quiet;
}
void setEventObserver(EventObserver observer) {
  state().observer = std::move(observer);
}

std::int64_t forwardResult(std::string_view wrapper, const std::array<std::int64_t, 8>& args) {
  // Unsigned arithmetic: the mix wraps around instead of overflowing.
  std::uint64_t mix = wrapper == "TQ_RELSUB_WRAPPER" ? 0x52454c : 0x534156;
  // Multiplying before each addition makes the result depend on the order of the arguments, not
  // just on their values.
  for (std::int64_t a : args) mix = mix * 1000003 + static_cast<std::uint64_t>(a);
  return static_cast<std::int64_t>(mix);
}

// ---- Model commands ----------------------------------------------------------------------

namespace {

// A view of the command text that shrinks from the front as pieces are accepted. The view does not
// own the text, which must outlive it. After a false result the callers give up, except for the
// choice of keyword in applyCommand().
struct Cursor {
  std::string_view rest;

  void skipBlanks() {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  bool literal(std::string_view word) {
    skipBlanks();
    // substr() stops at the end of the text, so a remainder shorter than the word compares unequal
    // instead of reading past it.
    if (rest.substr(0, word.size()) != word) return false;
    rest.remove_prefix(word.size());
    return true;
  }
  bool integer(int& value) {
    skipBlanks();
    // Parsing stops at the first character that is not part of the number: "777,NUM=1" gives 777
    // and leaves ",NUM=1". A number too large for int is refused.
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc()) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return true;
  }
  // A number, optionally followed by D (degrees), which converts it to radians when allowed.
  bool number(double& value, bool degrees_allowed = false) {
    skipBlanks();
    const char* begin = rest.data();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (!rest.empty() && rest.front() == '+') ++begin;
    auto [end, ec] = std::from_chars(begin, rest.data() + rest.size(), value);
    // from_chars also reads the words "inf" and "nan"; the finite test keeps them out of the
    // model.
    if (ec != std::errc() || !std::isfinite(value)) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    // With degrees allowed, "90D" becomes about 1.5708. Otherwise the D stays in the text, and the
    // caller's next literal() or atEnd() fails on it.
    if (degrees_allowed && !rest.empty() && (rest.front() == 'D' || rest.front() == 'd')) {
      value *= std::numbers::pi / 180.0;
      rest.remove_prefix(1);
    }
    return true;
  }
  bool atEnd() {
    skipBlanks();
    return rest.empty();
  }
};

bool applyArray(Cursor c) {
  int id = 0;
  if (!c.integer(id) || !c.literal(",") || !c.literal("NUM") || !c.literal("=")) return false;
  // Parsed into storage kept from one command to the next, then copied into the ARRAY's own: a
  // command that sets an ARRAY the model already has allocates nothing.
  static std::vector<double> values;
  // A refused command can leave values behind in this static storage, so it is emptied before each
  // use.
  values.clear();
  do {
    double v = 0.0;
    if (!c.number(v)) return false;
    values.push_back(v);
  } while (c.literal(","));
  // Checked before the store, so trailing text such as "1,2 X" refuses the command and leaves the
  // ARRAY unchanged.
  if (!c.atEnd()) return false;
  state().arrays[id].assign(values.begin(), values.end());
  return true;
}

// Fills a local Marker and stores it only at the end. "MARKER/5,QP=1,2,3,REU=90D,0,0" gives marker
// 5 the position (1, 2, 3) and a first angle of pi/2.
bool applyMarker(Cursor c) {
  int id = 0;
  Marker m;
  if (!c.integer(id) || !c.literal(",") || !c.literal("QP") || !c.literal("=")) return false;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && !c.literal(",")) return false;
    if (!c.number(m.position[static_cast<std::size_t>(i)])) return false;
  }
  if (!c.literal(",") || !c.literal("REU") || !c.literal("=")) return false;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && !c.literal(",")) return false;
    if (!c.number(m.orientation[static_cast<std::size_t>(i)], true)) return false;
  }
  if (!c.atEnd()) return false;
  state().markers[id] = m;
  return true;
}

}  // namespace

bool applyCommand(std::string_view command) {
  Cursor c{command};
  if (c.literal("ARRAY/")) return applyArray(c);
  // A failed literal() has consumed nothing but leading blanks, so this second keyword is tried at
  // the same place.
  if (c.literal("MARKER/")) return applyMarker(c);
  return false;
}

}  // namespace hostsim
