/*
 * Puts the record of a run into JSON text. car lists the vehicle's parameters with their units and
 * origin, and jsonCar prints that list; jsonHead prints the facts of the run itself. Both return
 * members without the enclosing braces, so the caller has to join them with a comma inside an
 * object.
 */
#include "results/record.h"

#include <algorithm>
#include <cstdio>

#include "sys/text.h"

namespace record {

std::string jsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 32) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
      out += hex;
      continue;
    }
    out += c;
  }
  return out + '"';
}

// `sources` is matched by position, so it must follow the order of kParameterNames. Parameters
// beyond its end get the source "default".
std::vector<CarValue> car(const vehicle::Parameters& p, const std::vector<std::string>& sources) {
  std::vector<CarValue> out;
  std::size_t i = 0;
  for (const vehicle::ParameterName& n : vehicle::kParameterNames) {
    const double v = vehicle::get(p, n.parameter);
    CarValue c;
    c.key = n.key;
    c.unit = n.unit;
    c.number = !n.choice();
    // A choice is stored as a number: 0 selects the first word, any other value the second.
    c.value = n.choice() ? std::string(n.words[v == 0.0 ? 0 : 1]) : text::shortest(v);
    c.isDefault = v == n.fallback;
    c.source = i < sources.size() ? sources[i] : std::string("default");
    ++i;
    out.push_back(std::move(c));
  }
  return out;
}

namespace {

std::string optionalText(const std::optional<std::string>& t) {
  return t ? jsonText(*t) : std::string("null");
}

}  // namespace

std::string jsonHead(const Run& r) {
  std::string sets = "[";
  for (std::size_t i = 0; i < r.sets.size(); ++i) sets += (i ? ", " : "") + jsonText(r.sets[i]);
  sets += "]";
  return "\"state\": " + jsonText(r.state) + ", \"exit_status\": " + std::to_string(r.exitStatus) +
         ", \"signal\": " + optionalText(r.signal) +
         ", \"ended_at_s\": " + text::number(r.endedAt) +
         ",\n\"reason\": " + optionalText(r.reason) + ",\n\"deck\": " + jsonText(r.deck) +
         ", \"set\": " + sets + ", \"car_file\": " + optionalText(r.carFile) +
         ",\n\"library\": " + jsonText(r.library) +
         ", \"library_path\": " + jsonText(r.libraryPath) +
         ",\n\"zelto_host_version\": " + jsonText(r.hostVersion) +
         ", \"wall_time_s\": " + text::fixed(r.wallTime, 3);
}

std::string jsonCar(const Run& r) {
  if (!r.car) return "\"car\": null";
  std::string out = "\"car\": [";
  for (std::size_t i = 0; i < r.car->size(); ++i) {
    const CarValue& c = (*r.car)[i];
    out += i ? ",\n  " : "\n  ";
    // A number's text goes in without quotes, so CarValue::value must then be a valid JSON number.
    out += "{\"key\": " + jsonText(c.key) +
           ", \"value\": " + (c.number ? c.value : jsonText(c.value)) +
           ", \"unit\": " + jsonText(c.unit) +
           ", \"default\": " + (c.isDefault ? "true" : "false") +
           ", \"source\": " + jsonText(c.source) + "}";
  }
  return out + "\n]";
}

}  // namespace record
