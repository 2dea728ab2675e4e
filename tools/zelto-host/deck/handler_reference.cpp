// docs/handlers.md, made from the handler table (deck/handlers.cpp): a test compares the two.
#include "deck/handlers.h"

#include <span>
#include <string>
#include <string_view>

namespace handlers {

namespace {

std::string_view integerText(Integer i) {
  constexpr std::string_view kTexts[] = {"used as a number",
                                         "nearest integer, halves away from zero",
                                         "fraction dropped"};  // Integer's order
  return kTexts[static_cast<std::size_t>(i)];
}

std::string idText(std::span<const int> ids, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += i + 1 == ids.size() ? std::string(last) : ", ";
    out += std::to_string(ids[i]);
  }
  return out;
}

std::string anchor(const Handler& h) {
  return std::string(entryName(h.entry)) + "-" + idText(h.ids, "-");
}

}  // namespace

std::string reference() {
  std::string md =
      "# Handler reference\n"
      "\n"
      "Every function id the library routes, by entry: the PAR elements its handler reads, the\n"
      "result slots it writes, what it reads and writes besides, its error reports and a minimal\n"
      "deck line. zelto-host checks every `control`, `request` and `variable` statement of a deck\n"
      "against this table before a run (and with `zelto-host check DECK`): the id must be routed\n"
      "by that entry and the statement must give at least the values its handler always reads\n"
      "(PAR(1), the id, counted). Elements marked optional are read only in the uses their\n"
      "meaning names; a request or variable handler that reads past the values given reads 0.\n"
      "\n"
      "PAR(1) becomes the function id by dropping its fraction. The other elements are taken as\n"
      "the table says: *nearest* is the nearest integer, halves away from zero (2.5 gives 3,\n"
      "-2.5 gives -3); *fraction dropped* truncates toward zero (12.9 gives 12).\n"
      "\n"
      "In `results.csv` a REQUEST `ID` has a column for each result slot its handler writes,\n"
      "named `rID_`, the slot's name and its unit (`r40_velocity_km_h`,\n"
      "`r60_y_acceleration_mm_s2`), or its number for a slot written without a name (`r60_6`);\n"
      "a handler that writes no slot gives its request no columns, and a request whose id is\n"
      "defined with different functions has all eight, by number. The column of VARIABLE `ID`\n"
      "is `vID_` and the value's name and unit, with the component it holds where the handler\n"
      "reads one (`v70_y_acceleration_mm_s2`). Time is `time_s`.\n"
      "\n"
      "This file is made from `tools/zelto-host/deck/handlers.cpp`; a test compares the two\n"
      "(`ZELTO_UPDATE_GOLDEN=1` rewrites it).\n"
      "\n"
      "| entry | id | handler |\n"
      "|---|---|---|\n";
  for (const Handler& h : all()) {
    for (int id : h.ids) {
      md += "| `" + std::string(entryName(h.entry)) + "` | " + std::to_string(id) + " | [" +
            std::string(h.title) + "](#" + anchor(h) + ") |\n";
    }
  }
  for (const Handler& h : all()) {
    const std::string entry(entryName(h.entry));
    md += "\n<a id=\"" + anchor(h) + "\"></a>\n";
    md += "## " + entry + " " + idText(h.ids, ", ") + ": " + std::string(h.title) + "\n\n";
    md += "```\n" + std::string(h.example) + "\n```\n\n";
    const int n = needed(h);
    md += "Needs " + std::to_string(n) + (n == 1 ? " value" : " values") + " (PAR(1)" +
          (n > 1 ? " to PAR(" + std::to_string(n) + ")" : std::string()) + ").\n\n";
    md += "| PAR | name | unit | taken as | meaning |\n|---|---|---|---|---|\n";
    md += "| 1 | function id | - | fraction dropped | " + idText(h.ids, " or ") + " |\n";
    for (const Parameter& p : h.parameters) {
      md += "| " + std::to_string(p.index) + " | `" + std::string(p.name) + "` | " +
            std::string(p.unit) + " | " + std::string(integerText(p.integer)) + " | " +
            (p.optional ? "optional: " : "") + std::string(p.meaning) + " |\n";
    }
    md += "\n";
    if (h.entry == Entry::request) {
      if (h.results.empty()) {
        md +=
            "Result slots: none written; its columns `rID_1` to `rID_8` hold what the host "
            "passed (0).\n\n";
      } else {
        md += "| result | CSV column | unit | value |\n|---|---|---|---|\n";
        for (const Slot& s : h.results) {
          const std::string name = s.name.empty() ? std::to_string(s.slot) : std::string(s.name);
          md += "| " + std::to_string(s.slot) + " | `rID_" + name + "` | " + std::string(s.unit) +
                " | " + std::string(s.meaning) + " |\n";
        }
        md += "\nThe other slots are left as the host passed them (0).\n\n";
      }
    } else if (h.entry == Entry::variable) {
      for (const Slot& s : h.results) {
        md += "Value (CSV column `vID_" + std::string(s.name) + "`, " + std::string(s.unit) +
              "): " + std::string(s.meaning) + ".\n\n";
      }
    }
    md += "- Reads: " + std::string(h.reads) + ".\n";
    md += "- Writes: " + std::string(h.writes) + ".\n";
    md += "- Error reports: " + std::string(h.errors) + ".\n";
    if (!h.twins.empty()) md += "- Twins: " + std::string(h.twins) + ".\n";
  }
  return md;
}

}  // namespace handlers
