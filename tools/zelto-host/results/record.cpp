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

std::vector<CarValue> car(const vehicle::Parameters& p, const Sources& sources) {
  std::vector<CarValue> out;
  for (const vehicle::ParameterName& n : vehicle::kParameterNames) {
    const double v = vehicle::get(p, n.parameter);
    CarValue c;
    c.key = n.key;
    c.unit = n.unit;
    c.number = !n.choice();
    c.value = n.choice() ? std::string(n.words[v == 0.0 ? 0 : 1]) : text::shortest(v);
    c.isDefault = v == n.fallback;
    const std::string key(n.key);
    if (std::find(sources.set.begin(), sources.set.end(), key) != sources.set.end()) {
      c.source = "--set";
    } else if (auto it = sources.lines.find(key);
               it != sources.lines.end() && !it->second.empty()) {
      const std::vector<int>& lines = it->second;
      c.source = lines.size() == 1 ? "deck line " : "deck lines ";
      for (std::size_t i = 0; i < lines.size(); ++i) {
        c.source += (i ? ", " : "") + std::to_string(lines[i]);
      }
      if (lines.size() > 1) c.source += " (the last one's value)";
    } else {
      c.source = "default";
    }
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
         ", \"set\": " + sets + ",\n\"library\": " + jsonText(r.library) +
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
    out += "{\"key\": " + jsonText(c.key) +
           ", \"value\": " + (c.number ? c.value : jsonText(c.value)) +
           ", \"unit\": " + jsonText(c.unit) +
           ", \"default\": " + (c.isDefault ? "true" : "false") +
           ", \"source\": " + jsonText(c.source) + "}";
  }
  return out + "\n]";
}

}  // namespace record
