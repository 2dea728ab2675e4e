#include "deck/deck.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <system_error>

#include "deck/settings.h"
#include "deck/words.h"
#include "sys/text.h"

namespace deck {

namespace {

// ---- Tokens ------------------------------------------------------------------------------
// Blanks, tabs and commas separate tokens; "=" and ";" are tokens of their own; "!" or "#"
// outside quotes starts a comment; a token in double quotes keeps its blanks.

struct Token {
  std::string_view text;  // without the quotes of a quoted token
  bool quoted = false;
  std::size_t begin = 0;  // position in the line, quotes included
  std::size_t end = 0;
};

bool separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\v' || c == '\f';
}
bool special(char c) {
  return c == '=' || c == ';' || c == '"' || c == '!' || c == '#';
}

// Splits a line; returns false, with the tokens read so far, at an unclosed quote.
bool tokenize(std::string_view line, std::vector<Token>& tokens) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (separator(c)) {
      ++i;
    } else if (c == '!' || c == '#') {
      break;
    } else if (c == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      tokens.push_back({line.substr(i + 1, close - i - 1), true, i, close + 1});
      i = close + 1;
    } else if (c == '=' || c == ';') {
      tokens.push_back({line.substr(i, 1), false, i, i + 1});
      ++i;
    } else {
      const std::size_t start = i;
      while (i < line.size() && !separator(line[i]) && !special(line[i])) ++i;
      tokens.push_back({line.substr(start, i - start), false, start, i});
    }
  }
  return true;
}

// A number token: an optional sign, then what std::from_chars reads, to the token's end.
bool signOnce(std::string_view& text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  return !text.empty();
}

bool parseInt(std::string_view text, int& value) {
  if (!signOnce(text)) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parseDouble(std::string_view text, double& value) {
  if (!signOnce(text)) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// ---- One line ----------------------------------------------------------------------------

// Reading one statement: the tokens of its line and the first error met. Every read after an
// error fails, so a statement stops at its first error.
struct Reader {
  std::string_view line;
  std::vector<Token> tokens;
  std::size_t next = 1;  // the keyword is token 0
  std::optional<std::string> error;

  bool atEnd() const { return next >= tokens.size(); }
  const Token* peek() const { return atEnd() ? nullptr : &tokens[next]; }

  bool fail(std::string_view expected) {
    if (error) return false;
    if (atEnd()) {
      error = "expected " + std::string(expected) + " at the end of the line";
    } else {
      error = "expected " + std::string(expected) + ", found " + quoted(tokens[next].text);
      // A word of a list, misspelt: name the one meant.
      if (expected.starts_with("one of ")) {
        std::vector<std::string> names;
        std::string_view list = expected.substr(7);
        while (!list.empty()) {
          const std::size_t comma = list.find(", ");
          names.emplace_back(list.substr(0, comma));
          list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
        }
        const std::string_view text = tokens[next].text;
        if (auto hint = closest(text.substr(0, text.find('=')), names)) {
          *error += "; did you mean " + *hint + "?";
        }
      }
    }
    return false;
  }
  bool failWith(std::string message) {
    if (!error) error = std::move(message);
    return false;
  }

  bool integer(std::string_view what, int& value) {
    if (error) return false;
    if (atEnd() || tokens[next].quoted || !parseInt(tokens[next].text, value)) return fail(what);
    ++next;
    return true;
  }
  // A finite number.
  bool number(std::string_view what, double& value) {
    if (error) return false;
    if (atEnd() || tokens[next].quoted || !parseDouble(tokens[next].text, value) ||
        !std::isfinite(value)) {
      return fail(what);
    }
    ++next;
    return true;
  }
  // As many finite numbers as `values` holds.
  bool numbers(std::string_view what, std::span<double> values) {
    for (double& v : values) {
      if (!number(what, v)) return false;
    }
    return true;
  }
  // A PAR value: any number, "nan" and "inf" included.
  bool par(std::string_view what, double& value) {
    if (error) return false;
    if (atEnd() || tokens[next].quoted || !parseDouble(tokens[next].text, value)) {
      return fail(what);
    }
    ++next;
    return true;
  }
  bool word(std::string_view w) {
    if (error || atEnd() || tokens[next].quoted || !sameWord(tokens[next].text, w)) return false;
    ++next;
    return true;
  }
  bool end() {
    if (error) return false;
    if (!atEnd()) return fail("the end of the statement");
    return true;
  }
  // The rest of the line as one text: a single quoted token as it is inside its quotes,
  // otherwise the line from the first remaining token to the last, inner blanks kept.
  bool rest(std::string_view what, std::string& text) {
    if (error) return false;
    if (atEnd()) return fail(what);
    if (next + 1 == tokens.size() && tokens[next].quoted) {
      text = std::string(tokens[next].text);
    } else {
      const std::size_t begin = tokens[next].begin;
      text = std::string(line.substr(begin, tokens.back().end - begin));
    }
    next = tokens.size();
    return true;
  }
};

// The keys a statement's key=value settings gave (in lower case), or nothing after an error.
using Given = std::optional<std::set<std::string>>;

// key=value settings. `known` takes a key (in lower case) or fails the reader with the reason;
// `read` reads the value of a known one and returns false on an error it has reported.
template <typename Known, typename Read>
Given keyedSettings(Reader& r, Known known, Read read) {
  std::set<std::string> seen;
  while (!r.error && !r.atEnd()) {
    const Token& key = r.tokens[r.next];
    const std::string k = lowered(key.text);
    if (!known(key, k)) return std::nullopt;
    if (!seen.insert(k).second) {
      r.failWith(k + " is given twice");
      return std::nullopt;
    }
    ++r.next;
    if (!r.word("=")) {
      r.fail("\"=\" after " + k);
      return std::nullopt;
    }
    if (!read(k)) return std::nullopt;
  }
  if (r.error) return std::nullopt;
  return seen;
}

// key=value settings whose keys `keys` lists, separated by blanks.
template <typename Read>
Given settings(Reader& r, std::string_view keys, Read read) {
  auto known = [&r, keys](const Token& key, const std::string& k) {
    for (std::size_t start = 0; start <= keys.size();) {
      std::size_t stop = keys.find(' ', start);
      if (stop == std::string_view::npos) stop = keys.size();
      if (!key.quoted && keys.substr(start, stop - start) == k) return true;
      start = stop + 1;
    }
    std::string list(keys);
    for (std::size_t p = list.find(' '); p != std::string::npos; p = list.find(' ', p + 2)) {
      list.replace(p, 1, ", ");
    }
    return r.fail("one of " + list);
  };
  return keyedSettings(r, known, read);
}

struct Context {
  double time = 0.0;        // simulation time after the statements read so far
  std::set<int> requests;   // REQUEST ids defined so far
  std::set<int> variables;  // VARIABLE ids defined so far
};

std::optional<Body> stringStatement(Reader& r) {
  StringStatement s;
  if (!r.integer("the STRING id", s.id) || !r.rest("the STRING's text", s.text)) return {};
  return s;
}

std::optional<Body> arrayStatement(Reader& r) {
  ArrayStatement s;
  if (!r.integer("the ARRAY id", s.id)) return {};
  do {
    double v = 0.0;
    if (!r.number("a value", v)) return {};
    s.values.push_back(v);
  } while (!r.atEnd());
  return s;
}

std::optional<Body> gravityStatement(Reader& r) {
  GravityStatement s;
  if (!r.numbers("three gravity components", s.vector) || !r.end()) return {};
  return s;
}

std::optional<Body> markerStatement(Reader& r) {
  MarkerStatement s;
  if (!r.integer("the marker id", s.id) || !r.numbers("the marker's x, y and z", s.position)) {
    return {};
  }
  const bool angles = !r.atEnd();
  if (angles && !r.numbers("the marker's three orientation angles (radians)", s.orientation)) {
    return {};
  }
  if (!r.end()) return {};
  return s;
}

std::optional<Body> answerStatement(Reader& r) {
  AnswerStatement s;
  const FunctionShape* shape = nullptr;
  if (const Token* t = r.peek(); t && !t->quoted) {
    for (const FunctionShape& f : kFunctions) {
      if (sameWord(t->text, f.name)) shape = &f;
    }
  }
  if (!shape) {
    r.fail("a function name (AZ, TACC, RDISP, DX or DZ)");
    return {};
  }
  ++r.next;
  s.function = std::string(shape->name);
  const std::string ids =
      std::to_string(shape->ids) + (shape->ids == 1 ? " marker id" : " marker ids");
  for (int i = 0; i < shape->ids; ++i) {
    int id = 0;
    if (!r.integer(ids + " for " + s.function, id)) return {};
    s.ids.push_back(id);
  }
  const std::string values =
      shape->values == 1 ? "one value" : std::to_string(shape->values) + " values";
  if (r.word("constant")) {
    Constant c;
    c.values.resize(static_cast<std::size_t>(shape->values));
    if (!r.numbers(values + " for " + s.function, c.values) || !r.end()) return {};
    s.source = std::move(c);
  } else if (r.word("table")) {
    Table t;
    do {
      double time = 0.0;
      if (!r.number("a time", time)) return {};
      if (!t.times.empty() && !(time > t.times.back())) {
        r.failWith("table times must increase: " + quoted(r.tokens[r.next - 1].text) +
                   " does not come after the time before it");
        return {};
      }
      std::vector<double> point(static_cast<std::size_t>(shape->values));
      if (!r.numbers(values + " after the time", point)) return {};
      t.times.push_back(time);
      t.values.push_back(std::move(point));
      if (r.atEnd()) break;
      if (!r.word(";")) {
        r.fail("\";\" before the next table point");
        return {};
      }
    } while (true);
    s.source = std::move(t);
  } else if (r.word("vehicle")) {
    if (shape->name != "AZ" && shape->name != "TACC" && shape->name != "RDISP") {
      r.failWith("the built-in vehicle answers AZ, TACC and RDISP only, not " + s.function);
      return {};
    }
    if (!r.end()) return {};
    s.source = FromVehicle{};
  } else {
    r.fail("constant, table or vehicle");
    return {};
  }
  return s;
}

// The car's values, each read as --set reads it (deck/settings.h): the value is the token after
// "=" as written, quotes and all, or nothing at the end of the line.
std::optional<Body> vehicleStatement(Reader& r) {
  VehicleStatement s;
  const vehicle::ParameterName* name = nullptr;
  auto known = [&](const Token& key, const std::string&) {
    std::string reason;
    name = settings::key(key.quoted ? r.line.substr(key.begin, key.end - key.begin) : key.text,
                         reason);
    return name != nullptr || r.failWith(reason);
  };
  const Given given = keyedSettings(r, known, [&](const std::string&) {
    std::string_view text;
    if (const Token* t = r.peek()) {
      text = t->quoted ? r.line.substr(t->begin, t->end - t->begin) : t->text;
      ++r.next;
    }
    std::string reason;
    const std::optional<double> v = settings::value(*name, text, reason);
    if (!v) return r.failWith(reason);
    s.settings.emplace_back(name->parameter, *v);
    return true;
  });
  if (!given) return {};
  return s;
}

// A steering-wheel angle no steering wheel turns to is a slip.
bool wheelAngle(Reader& r, const std::string& key, double degrees) {
  if (std::fabs(degrees) <= vehicle::kMaxSteeringWheel) return true;
  return r.failWith(key + " must be from -" + text::shortest(vehicle::kMaxSteeringWheel) + " to " +
                    text::shortest(vehicle::kMaxSteeringWheel) +
                    " (degrees of steering wheel, three turns either way), not " +
                    text::shortest(degrees));
}

// A non-negative duration or a positive rate.
bool bounded(Reader& r, const std::string& key, double& v, bool positive) {
  if (!r.number("a value for " + key, v)) return false;
  if (positive ? !(v > 0.0) : v < 0.0) {
    return r.failWith(key + (positive ? " must be positive" : " must not be negative"));
  }
  return true;
}

// steer fishhook ...: its amplitude as given or from an ARRAY, its countersteer after a dwell or
// once the roll rate falls below a threshold.
std::optional<Body> fishhookSteer(Reader& r, SteerStatement& s) {
  vehicle::Fishhook f;
  bool rollRate = false;  // dwell=roll-rate
  auto read = [&](const std::string& key) {
    if (key == "amplitude")
      return bounded(r, key, f.amplitude, false) && wheelAngle(r, key, f.amplitude);
    if (key == "array") return r.integer("an ARRAY id", s.amplitudeArray.emplace());
    if (key == "scale") return r.number("a value for scale", s.scale);
    if (key == "rate") return bounded(r, key, f.rate, true);
    if (key == "dwell") {
      rollRate = r.word("roll-rate");
      return rollRate || bounded(r, key, f.dwell, false);
    }
    if (key == "threshold") return bounded(r, key, f.rollRateThreshold.emplace(), true);
    if (key == "hold") return bounded(r, key, f.hold, false);
    if (key == "delay") return bounded(r, key, f.delay, false);
    if (r.word("left")) {
      f.direction = 1.0;
    } else if (r.word("right")) {
      f.direction = -1.0;
    } else {
      return r.fail("left or right");
    }
    return true;
  };
  const Given given =
      settings(r, "amplitude array scale rate dwell threshold hold direction delay", read);
  if (!given) return {};
  if (given->contains("amplitude") == given->contains("array")) {
    r.failWith("a fishhook takes either amplitude=DEG or array=ID (with scale=FACTOR)");
    return {};
  }
  if (given->contains("threshold") && !rollRate) {
    r.failWith("threshold=DEG_PER_S goes with dwell=roll-rate");
    return {};
  }
  if (rollRate) {
    f.dwell = std::numeric_limits<double>::infinity();
    if (!f.rollRateThreshold) f.rollRateThreshold = kRollRateThreshold;
  }
  s.steer = f;
  return s;
}

// A key the statement must have: false, with the error, when it was not given.
bool required(Reader& r, bool given, std::string_view expected) {
  return given || r.fail(expected);
}

std::optional<Body> steerStatement(Reader& r) {
  SteerStatement s;
  if (r.word("none")) {
    if (!r.end()) return {};
    s.steer = vehicle::Straight{};
    return s;
  }
  if (r.word("hands-off")) {
    if (!r.end()) return {};
    s.steer = vehicle::HandsOff{};
    return s;
  }
  if (r.word("ramp")) {
    vehicle::Ramp ramp;
    const Given given = settings(r, "rate angle delay", [&](const std::string& key) {
      if (key == "rate")
        return r.number("the rate in degrees of steering wheel per second", ramp.rate);
      if (key == "delay") return bounded(r, key, ramp.delay, false);
      const bool read =
          r.number("the steering-wheel angle to hold, in degrees", ramp.target.emplace());
      return read && wheelAngle(r, key, *ramp.target);
    });
    if (!given ||
        !required(r, given->contains("rate"), "rate=DEG_PER_S (positive counter-clockwise)")) {
      return {};
    }
    if (ramp.target && ramp.rate == 0.0) {
      r.failWith("a ramp to an angle needs a rate other than zero");
      return {};
    }
    s.steer = ramp;
    return s;
  }
  if (r.word("step")) {
    vehicle::Step step;
    auto read = [&](const std::string& key) {
      if (key == "delay") return bounded(r, key, step.delay, false);
      return r.number("the steering-wheel angle in degrees", step.angle) &&
             wheelAngle(r, key, step.angle);
    };
    const Given given = settings(r, "angle delay", read);
    if (!given ||
        !required(r, given->contains("angle"), "angle=DEG (positive counter-clockwise)")) {
      return {};
    }
    s.steer = step;
    return s;
  }
  if (r.word("fishhook")) return fishhookSteer(r, s);
  r.fail("none, ramp, step, fishhook or hands-off");
  return {};
}

bool parList(Reader& r, std::vector<double>& par) {
  double id = 0.0;
  if (!r.par("the function id", id)) return false;
  par.push_back(id);
  while (!r.atEnd()) {
    double v = 0.0;
    if (!r.par("a PAR value", v)) return false;
    par.push_back(v);
  }
  return true;
}

std::optional<Body> requestStatement(Reader& r, Context& c) {
  RequestStatement s;
  if (!r.integer("the REQUEST id", s.id) || !parList(r, s.par)) return {};
  c.requests.insert(s.id);
  return s;
}

std::optional<Body> variableStatement(Reader& r, Context& c) {
  VariableStatement s;
  if (!r.integer("the VARIABLE id", s.id) || !parList(r, s.par)) return {};
  c.variables.insert(s.id);
  return s;
}

std::optional<Body> activationStatement(Reader& r, Context& c, bool active) {
  ActivationStatement s;
  s.active = active;
  if (r.word("request")) {
    s.request = true;
  } else if (r.word("variable")) {
    s.request = false;
  } else {
    r.fail("request or variable");
    return {};
  }
  if (!r.integer(s.request ? "the REQUEST id" : "the VARIABLE id", s.id) || !r.end()) return {};
  const auto& defined = s.request ? c.requests : c.variables;
  if (!defined.contains(s.id)) {
    r.failWith(std::string("no ") + (s.request ? "REQUEST/" : "VARIABLE/") + std::to_string(s.id) +
               " is defined before this line");
    return {};
  }
  return s;
}

std::optional<Body> controlStatement(Reader& r) {
  ControlStatement s;
  if (!parList(r, s.par)) return {};
  return s;
}

std::optional<Body> simulateStatement(Reader& r, Context& c) {
  SimulateStatement s;
  const Given given = settings(r, "end step", [&](const std::string& key) {
    if (key == "end") return r.number("the end time in seconds", s.end);
    if (!r.number("the output step in seconds", s.step)) return false;
    return s.step > 0.0 || r.failWith("the output step must be positive");
  });
  if (!given) return {};
  if (!given->contains("end") || !given->contains("step")) {
    r.fail(given->contains("end") ? "step=SECONDS" : "end=SECONDS");
    return {};
  }
  if (!(s.end > c.time)) {
    r.failWith("the end time must lie after the current time " + text::shortest(c.time) +
               " (end times count from the start of the run)");
    return {};
  }
  c.time = s.end;
  return s;
}

std::optional<Body> tiltStatement(Reader& r) {
  TiltStatement s;
  const Given given = settings(r, "rate", [&](const std::string&) {
    if (!r.number("the platform's tilt rate in deg/s", s.rate)) return false;
    if (!(s.rate >= kMinTiltRate && s.rate <= kMaxTiltRate)) {
      return r.failWith("the tilt rate must lie between " + text::shortest(kMinTiltRate) + " and " +
                        text::shortest(kMaxTiltRate) + " deg/s (a slowly rising platform), not " +
                        text::shortest(s.rate));
    }
    return true;
  });
  if (!given) return {};
  return s;
}

std::optional<Body> inputStatement(Reader& r) {
  InputStatement s;
  if (!r.rest("the path of a file to copy into the run directory", s.path)) return {};
  const char last = s.path.empty() ? '/' : s.path.back();
  if (last == '/' || last == '\\') {
    r.failWith("input names a file, not a folder: " + quoted(s.path));
    return {};
  }
  return s;
}

constexpr std::string_view kStatements =
    "a statement (string, array, gravity, marker, answer, vehicle, steer, settle, tilt, "
    "request, variable, activate, deactivate, control, simulate or input)";

std::optional<Body> statement(Reader& r, Context& c) {
  const Token& keyword = r.tokens[0];
  auto is = [&keyword](std::string_view w) { return !keyword.quoted && sameWord(keyword.text, w); };
  if (is("string")) return stringStatement(r);
  if (is("array")) return arrayStatement(r);
  if (is("gravity")) return gravityStatement(r);
  if (is("marker")) return markerStatement(r);
  if (is("answer")) return answerStatement(r);
  if (is("vehicle")) return vehicleStatement(r);
  if (is("steer")) return steerStatement(r);
  if (is("settle")) {
    if (!r.end()) return {};
    return SettleStatement{};
  }
  if (is("tilt")) return tiltStatement(r);
  if (is("request")) return requestStatement(r, c);
  if (is("variable")) return variableStatement(r, c);
  if (is("activate")) return activationStatement(r, c, true);
  if (is("deactivate")) return activationStatement(r, c, false);
  if (is("control")) return controlStatement(r);
  if (is("simulate")) return simulateStatement(r, c);
  if (is("input")) return inputStatement(r);
  r.next = 0;
  r.fail(kStatements);
  return {};
}

}  // namespace

Parsed parse(std::string_view text) {
  Parsed result;
  // A byte-order mark that some editors put at the start of UTF-8 text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Context context;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // A line ends in LF, CR LF, or a CR alone (as some old editors save).
    std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view line = text.substr(start, stop - start);
    start = stop + 1;
    if (stop < text.size() && text[stop] == '\r' && start < text.size() && text[start] == '\n') {
      ++start;
    }
    ++number;

    Reader r;
    r.line = line;
    if (!tokenize(line, r.tokens)) {
      result.errors.push_back({number, "expected a closing double quote"});
      continue;
    }
    if (r.tokens.empty()) continue;
    std::optional<Body> body = statement(r, context);
    if (body && r.error) body.reset();
    if (!body) {
      result.errors.push_back({number, r.error.value_or("cannot read this statement")});
      continue;
    }
    result.deck.statements.push_back({number, std::move(*body)});
  }
  return result;
}

bool usesVehicle(const Deck& deck) {
  for (const Statement& st : deck.statements) {
    const auto* a = std::get_if<AnswerStatement>(&st.body);
    if (a && std::holds_alternative<FromVehicle>(a->source)) return true;
  }
  return false;
}

}  // namespace deck
