/*
 * Turns KEY=VALUE text into a vehicle parameter and its number, and words where a value came from.
 * read() splits the text, has key() find the parameter, then has value() check the rest against
 * that parameter's kind and range. Each of them writes `reason` only when it fails, so a caller
 * should look at it only after an empty result.
 */
#include "deck/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "deck/words.h"
#include "sys/text.h"

namespace settings {

const vehicle::ParameterName* key(std::string_view key, std::string& reason, bool withHint) {
  if (const vehicle::ParameterName* name = vehicle::findParameter(deck::lowered(key))) return name;
  reason = "unknown vehicle key " + deck::quoted(key);
  if (!withHint) return nullptr;
  std::vector<std::string> names;
  for (const auto& n : vehicle::kParameterNames) names.emplace_back(n.key);
  if (auto hint = deck::closest(deck::lowered(key), names)) {
    reason += "; did you mean " + *hint + "?";
  } else {
    // The whole list would make the message too long to read: a few, and where all are.
    reason += " (model, mass, cg_height, mu, speed, ...; docs/zelto-host.md lists them)";
  }
  return nullptr;
}

std::optional<double> value(const vehicle::ParameterName& name, std::string_view text,
                            std::string& reason) {
  // A choice returns from this branch in either case, so its 0 or 1 never reaches the number
  // parsing or the range check.
  if (name.choice()) {
    const std::string word = deck::lowered(text);
    if (word == name.words[0]) return 0.0;
    if (word == name.words[1]) return 1.0;
    reason = std::string(name.key) + " must be " + std::string(name.words[0]) + " or " +
             std::string(name.words[1]) + ", not " + deck::quoted(text);
    if (auto hint = deck::closest(word, {std::string(name.words[0]), std::string(name.words[1])})) {
      reason += "; did you mean " + *hint + "?";
    }
    return std::nullopt;
  }
  // from_chars takes a '-' of its own, not a '+'.
  std::string_view digits = text;
  const bool plus = digits.starts_with('+');
  if (plus) digits.remove_prefix(1);
  double v = 0.0;
  const char* end = digits.data() + digits.size();
  auto [stop, ec] = std::from_chars(digits.data(), end, v);
  // "+-0.1" has lost its plus by now and from_chars would accept the rest, hence the test on
  // `plus`. The end check refuses "1.5x", and the finite check refuses "inf" and "nan".
  if (digits.empty() || digits.starts_with('+') || (plus && digits.starts_with('-')) ||
      ec != std::errc() || stop != end || !std::isfinite(v)) {
    reason = "expected a number for " + std::string(name.key) + " (" + std::string(name.unit) +
             "), found " + deck::quoted(text);
    return std::nullopt;
  }
  if (auto message = vehicle::outOfRange(name, v)) {
    reason = *message;
    return std::nullopt;
  }
  return v;
}

std::optional<Setting> read(std::string_view setting, std::string& reason) {
  // The split is at the first '=', so a second one stays in the value, where a number is then
  // refused. Blanks aren't trimmed: from_chars skips none, so "mass= 1500" fails.
  const std::size_t eq = setting.find('=');
  if (eq == std::string_view::npos) {
    reason = "expected KEY=VALUE, found " + deck::quoted(setting);
    return std::nullopt;
  }
  const vehicle::ParameterName* name = key(setting.substr(0, eq), reason);
  if (!name) return std::nullopt;
  const std::optional<double> v = value(*name, setting.substr(eq + 1), reason);
  if (!v) return std::nullopt;
  return Setting{name->parameter, *v};
}

void apply(vehicle::Parameters& p, const Overrides& o) {
  // When a parameter occurs twice, the later entry wins.
  for (const Override& v : o) vehicle::set(p, v.parameter, v.value);
}

std::string describe(const Origin& origin) {
  // Only the deck and car cases use the file and line; the others return fixed text.
  const std::string at = origin.file + ":" + std::to_string(origin.line);
  switch (origin.from) {
    case Origin::From::deck:
      return at;
    case Origin::From::car:
      return "--car " + at;
    case Origin::From::set:
      return "--set";
    case Origin::From::fallback:
      break;
  }
  return "default";
}

}  // namespace settings
