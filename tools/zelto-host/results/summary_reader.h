// summary.json read back in bounded memory, however many simulations it holds: zelto-host writes
// each simulation's object on a line of its own (results/summary.h), so the reader hands them on
// one at a time and parses only the rest of the file (the run's record, the protocol verdict,
// the tilt tables, the car) as a tree. A file laid out otherwise (by hand, by another tool) is
// read whole, within kMaxWhole, and its simulations handed on the same way. The report pages and
// merge read summary.json through it.
#pragma once

#include <boost/property_tree/ptree_fwd.hpp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pages {

// The most of summary.json beside its simulations that is read as a tree, and the most a file
// laid out otherwise may hold: 64 MB.
inline constexpr std::uintmax_t kMaxWhole = 64u * 1024u * 1024u;

// One simulation: its members in the file's order, each value as text: a string's contents
// (escapes undone), a number, true, false or null as written, an array's elements each.
struct SimulationObject {
  struct Member {
    std::string key;
    std::string value;               // empty for an array
    std::vector<std::string> items;  // an array's elements
    bool array = false;
  };
  std::vector<Member> members;

  const Member* find(std::string_view key) const;
  std::optional<std::string> text(std::string_view key) const;  // nullopt when absent or null
  std::optional<double> number(std::string_view key) const;     // nullopt unless a number
  bool yes(std::string_view key) const;                          // the value is true
};

// A simulation of a tree (a file read whole), as one of a line.
SimulationObject simulationOf(const boost::property_tree::ptree& node);

// A simulation's object as summary.json writes it, one flat object of strings, numbers, true,
// false, null and arrays of those; false when `text` is no such object.
bool readObject(std::string_view text, SimulationObject& out);

// Reads summary.json from `in` (named `name` in messages): each simulation of "simulations", in
// order, to `each`, and the rest into `rest` (whose "simulations" is left empty). nullopt, or what
// is wrong: "NAME:LINE: not JSON: ...", "cannot read NAME: ...", or what is too large.
std::optional<std::string> readSummaryJson(
    std::FILE* in, const std::string& name,
    const std::function<void(const SimulationObject&)>& each, boost::property_tree::ptree& rest);

// The same without the tree: the text of the file but the simulations handed to `each` (each
// line of one left empty); a file laid out otherwise is all in it, its simulations too, and
// `each` is not called.
std::optional<std::string> readSummaryText(
    std::FILE* in, const std::string& name,
    const std::function<void(const SimulationObject&)>& each, std::string& text);

}  // namespace pages
