#include "deck/car_file.h"

#include <algorithm>
#include <system_error>
#include <variant>

#include "sys/inputfile.h"

namespace deck {

namespace {

namespace fs = std::filesystem;

// How a test drives the car and what it meets on the road: the deck's, not a car's.
constexpr std::string_view kTestKeys[] = {"speed", "drive", "after_spin", "crown", "side_wind"};

const vehicle::ParameterName* nameOf(vehicle::Parameter p) {
  for (const vehicle::ParameterName& n : vehicle::kParameterNames) {
    if (n.parameter == p) return &n;
  }
  return nullptr;
}

// The statement's name for messages: "statement", or its keyword.
std::string kind(const Body& body) {
  constexpr const char* kNames[] = {"string",   "array",    "gravity", "marker",   "answer",
                                    "vehicle",  "steer",    "settle",  "tilt",     "request",
                                    "variable", "activate", "control", "simulate", "input"};
  std::size_t i = body.index();
  if (const auto* a = std::get_if<ActivationStatement>(&body); a && !a->active) return "deactivate";
  if (i >= std::size(kNames)) return "this statement";
  return kNames[i];
}

struct Reading {
  Parsed& parsed;  // its deck, and the errors as parse() keeps them: the first few, all counted
  std::vector<fs::path> open;  // the car files being read, outermost first (canonical)

  void error(Error e) {
    if (parsed.errors.size() < kErrorsKept) parsed.errors.push_back(std::move(e));
    ++parsed.errorCount;
  }
};

int sourceOf(Deck& deck, const std::string& shown) {
  auto it = std::find(deck.carFiles.begin(), deck.carFiles.end(), shown);
  if (it == deck.carFiles.end()) {
    deck.carFiles.push_back(shown);
    return static_cast<int>(deck.carFiles.size());
  }
  return static_cast<int>(it - deck.carFiles.begin()) + 1;
}

// The name of a car file that a statement of `from` names: relative to from's folder.
fs::path beside(const fs::path& from, const std::string& name) {
  const fs::path n(name);
  if (n.is_absolute()) return n;
  return (from.parent_path() / n).lexically_normal();
}

std::vector<Statement> expand(Reading& r, std::vector<Statement> statements, const fs::path& from,
                              const std::string& fromShown, bool carFile);

// The errors of a car file's own text, `shown`, among the reading's.
void taken(Reading& r, Parsed& parsed, const std::string& shown) {
  for (Error& e : parsed.errors) {
    e.file = shown;
    if (r.parsed.errors.size() < kErrorsKept) r.parsed.errors.push_back(std::move(e));
  }
  r.parsed.errorCount += parsed.errorCount;
  parsed.errors.clear();
}

// The statements of the car file `name` names, that statement `at` of `from` takes in; nothing
// after an error at that statement.
std::vector<Statement> carStatements(Reading& r, const Statement& at, const std::string& atFile,
                                     const fs::path& from, const std::string& name) {
  const fs::path path = beside(from, name);
  const std::string shown = path.generic_string();
  auto fail = [&](std::string message) {
    r.error({at.line, std::move(message), atFile});
    return std::vector<Statement>{};
  };
  std::string why;
  const std::optional<std::string> text = inputfile::read(path, why);
  if (!text) return fail("cannot read the car file " + shown + ": " + why);
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  if (ec) canonical = path;
  if (std::find(r.open.begin(), r.open.end(), canonical) != r.open.end()) {
    return fail("the car file " + shown + " takes itself in (a loop of vehicle file=...)");
  }
  if (static_cast<int>(r.open.size()) >= kMaxCarFileDepth) {
    return fail("car files taken in more than " + std::to_string(kMaxCarFileDepth) + " deep at " +
                shown);
  }
  Parsed parsed = parse(*text);
  const std::size_t before = r.parsed.errorCount;
  taken(r, parsed, shown);
  const int source = sourceOf(r.parsed.deck, shown);
  for (Statement& st : parsed.deck.statements) st.source = source;
  r.open.push_back(canonical);
  std::vector<Statement> out = expand(r, std::move(parsed.deck.statements), path, shown, true);
  r.open.pop_back();
  if (r.parsed.errorCount != before) return {};
  return out;
}

// The statements with every vehicle file=NAME replaced; in a car file, anything but a vehicle
// statement, and a value a test sets, is an error.
std::vector<Statement> expand(Reading& r, std::vector<Statement> statements, const fs::path& from,
                              const std::string& fromShown, bool carFile) {
  const std::string file = carFile ? fromShown : std::string();
  std::vector<Statement> out;
  out.reserve(statements.size());
  for (Statement& st : statements) {
    auto* v = std::get_if<VehicleStatement>(&st.body);
    if (carFile && !v) {
      r.error({st.line,
               "a car file holds vehicle statements and comments only: " + kind(st.body) +
                   " belongs in the deck",
               file});
      continue;
    }
    if (!v) {
      out.push_back(std::move(st));
      continue;
    }
    if (carFile) {
      for (const auto& [parameter, value] : v->settings) {
        const vehicle::ParameterName* n = nameOf(parameter);
        if (!n ||
            std::find(std::begin(kTestKeys), std::end(kTestKeys), n->key) == std::end(kTestKeys)) {
          continue;
        }
        r.error({st.line,
                 std::string(n->key) +
                     " is how a test drives the car or what it meets, not the car: "
                     "give it in the deck (a car file holds the car alone)",
                 file});
      }
    }
    if (v->file.empty()) {
      out.push_back(std::move(st));
      continue;
    }
    for (Statement& c : carStatements(r, st, file, from, v->file)) out.push_back(std::move(c));
    // The statement's own values, after the file's.
    v->file.clear();
    if (!v->settings.empty()) out.push_back(std::move(st));
  }
  return out;
}

}  // namespace

void takeCarFiles(Parsed& parsed, const fs::path& path) {
  Reading r{parsed, {}};
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  r.open.push_back(ec ? path : canonical);
  parsed.deck.statements =
      expand(r, std::move(parsed.deck.statements), path, path.generic_string(), false);
}

std::optional<Parsed> readCarFile(const fs::path& path, std::string& why) {
  const std::optional<std::string> text = inputfile::read(path, why);
  if (!text) return std::nullopt;
  Parsed result;
  Parsed parsed = parse(*text);
  const std::string shown = path.generic_string();
  Reading r{result, {}};
  taken(r, parsed, shown);
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  r.open.push_back(ec ? path : canonical);
  const int source = sourceOf(result.deck, shown);
  for (Statement& st : parsed.deck.statements) st.source = source;
  result.deck.statements = expand(r, std::move(parsed.deck.statements), path, shown, true);
  return result;
}

settings::Overrides carOverrides(const Deck& car) {
  settings::Overrides out;
  for (const Statement& st : car.statements) {
    const auto* v = std::get_if<VehicleStatement>(&st.body);
    if (!v) continue;
    const settings::Origin origin{settings::Origin::From::car, std::string(fileOf(car, st, "")),
                                  st.line};
    for (const auto& [parameter, value] : v->settings) out.push_back({parameter, value, origin});
  }
  return out;
}

}  // namespace deck
