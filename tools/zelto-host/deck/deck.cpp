#include "deck/deck.h"

#include <set>

#include "deck/reader.h"
#include "deck/settings.h"
#include "sys/text.h"

namespace deck {

namespace {

using namespace reading;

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
    constexpr std::string_view kNames[] = {"AZ", "TACC", "RDISP", "DX", "DZ"};
    r.failAmong("a function name (AZ, TACC, RDISP, DX or DZ)", kNames);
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
    constexpr std::string_view kSources[] = {"constant", "table", "vehicle"};
    r.failAmong("constant, table or vehicle", kSources);
    return {};
  }
  return s;
}

// The car's values, each read as --set reads it (deck/settings.h): the value is the token after
// "=" as written, quotes and all, or nothing at the end of the line. file=NAME names a car file.
std::optional<Body> vehicleStatement(Reader& r) {
  VehicleStatement s;
  const vehicle::ParameterName* name = nullptr;
  auto known = [&](const Token& key, const std::string& k) {
    if (!key.quoted && k == "file") {
      name = nullptr;
      return true;
    }
    std::string reason;
    name = settings::key(key.quoted ? r.line.substr(key.begin, key.end - key.begin) : key.text,
                         reason, r.hints);
    return name != nullptr || r.failWith(reason);
  };
  const Given given = keyedSettings(r, known, [&](const std::string&) {
    if (!name) {
      const Token* t = r.peek();
      if (!t || t->text.empty()) return r.fail("the name of a car file after file=");
      s.file = std::string(t->text);
      ++r.next;
      return true;
    }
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
    constexpr std::string_view kKinds[] = {"request", "variable"};
    r.failAmong("request or variable", kKinds);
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
constexpr std::string_view kKeywords[] = {
    "string", "array",   "gravity",  "marker",   "answer",     "vehicle", "steer",    "settle",
    "tilt",   "request", "variable", "activate", "deactivate", "control", "simulate", "input"};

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
  r.failAmong(kStatements, kKeywords);
  return {};
}

}  // namespace

Parsed parse(std::string_view text) {
  Parsed result;
  // A byte-order mark that some editors put at the start of UTF-8 text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Context context;
  Reader r;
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

    // One reader for every line, so that its tokens take no memory anew.
    r.line = line;
    r.tokens.clear();
    r.next = 1;
    r.error.reset();
    r.hints = r.shown = result.errors.size() < kErrorsKept;
    auto error = [&](std::string message) {
      if (result.errors.size() < kErrorsKept)
        result.errors.push_back({number, std::move(message), {}});
      ++result.errorCount;
    };
    if (!tokenize(line, r.tokens)) {
      error("expected a closing double quote");
      continue;
    }
    if (r.tokens.empty()) continue;
    std::optional<Body> body = statement(r, context);
    if (body && r.error) body.reset();
    if (!body) {
      error(r.error.value_or("cannot read this statement"));
      continue;
    }
    result.deck.statements.push_back({number, std::move(*body), 0});
  }
  return result;
}

std::string_view fileOf(const Deck& deck, const Statement& statement, std::string_view deckName) {
  const std::size_t k = static_cast<std::size_t>(statement.source);
  return k >= 1 && k <= deck.carFiles.size() ? std::string_view(deck.carFiles[k - 1]) : deckName;
}

Error errorAt(const Deck& deck, const Statement& statement, std::string message) {
  return {statement.line, std::move(message), std::string(fileOf(deck, statement, ""))};
}

bool usesVehicle(const Deck& deck) {
  for (const Statement& st : deck.statements) {
    const auto* a = std::get_if<AnswerStatement>(&st.body);
    if (a && std::holds_alternative<FromVehicle>(a->source)) return true;
  }
  return false;
}

}  // namespace deck
