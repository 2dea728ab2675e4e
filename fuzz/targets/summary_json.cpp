// summary.json as the report pages and merge read it back, a simulation at a time
// (results/summary_reader.h), over any text.
//
// Checked besides running clean: where Boost's JSON reader takes the whole text, and the reader
// takes it too, both give the same simulations, member by member; a text the reader refuses is
// refused with a message that names it; every object of the one-a-line form that readObject takes
// reads back the same once written again.
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "results/summary_reader.h"

namespace {

namespace pt = boost::property_tree;
using pages::SimulationObject;

bool same(const SimulationObject& a, const SimulationObject& b) {
  if (a.members.size() != b.members.size()) return false;
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    const SimulationObject::Member &x = a.members[i], &y = b.members[i];
    if (x.key != y.key || x.value != y.value || x.items != y.items) return false;
    // An empty array and an empty string are one to the tree.
    if (x.array != y.array && !(x.items.empty() && x.value.empty() && y.value.empty())) {
      return false;
    }
  }
  return true;
}

// A string as JSON writes it, every byte below 0x20, the quote and the backslash escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
      out += hex;
      continue;
    }
    out += c;
  }
  return out + '"';
}

// Whether readObject took the value as a word (true, false, null, a number) rather than a string:
// written bare, it reads back the same.
bool word(const std::string& v) {
  if (v == "true" || v == "false" || v == "null") return true;
  SimulationObject o;
  return pages::readObject("{\"x\": " + v + "}", o) && o.members.size() == 1 &&
         !o.members[0].array && o.members[0].value == v;
}

std::string written(const SimulationObject& o) {
  std::string out = "{";
  for (const SimulationObject::Member& m : o.members) {
    if (out.size() > 1) out += ", ";
    out += quoted(m.key) + ": ";
    if (!m.array) {
      out += word(m.value) ? m.value : quoted(m.value);
      continue;
    }
    out += "[";
    for (std::size_t i = 0; i < m.items.size(); ++i) {
      out += (i ? "," : "") + (word(m.items[i]) ? m.items[i] : quoted(m.items[i]));
    }
    out += "]";
  }
  return out + "}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::text(data, size));
  const std::string& path = fuzz::scratchPath("summary.json");
  fuzz::writeFile(path, text);

  std::vector<SimulationObject> sims;
  pt::ptree rest;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  FUZZ_CHECK(in != nullptr);
  const auto e = pages::readSummaryJson(
      in, "s.json", [&sims](const SimulationObject& s) { sims.push_back(s); }, rest);
  std::fclose(in);
  if (e) FUZZ_CHECK(e->starts_with("s.json:") || e->starts_with("cannot read s.json"));

  pt::ptree whole;
  bool parsed = true;
  try {
    std::istringstream s(text);
    pt::read_json(s, whole);
  } catch (const pt::ptree_error&) {
    parsed = false;
  }
  if (parsed && !e) {
    std::vector<SimulationObject> expected;
    if (const auto s = whole.get_child_optional("simulations")) {
      for (const auto& [_, child] : *s) expected.push_back(pages::simulationOf(child));
    }
    FUZZ_CHECK(sims.size() == expected.size());
    for (std::size_t i = 0; i < sims.size(); ++i) FUZZ_CHECK(same(sims[i], expected[i]));
  }

  // Each line as one object: what readObject takes reads back the same, written again.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    SimulationObject o, again;
    if (pages::readObject(std::string_view(text).substr(start, end - start), o)) {
      FUZZ_CHECK(pages::readObject(written(o), again));
      FUZZ_CHECK(same(o, again) && o.members.size() == again.members.size());
    }
    start = end + 1;
  }
  return 0;
}
