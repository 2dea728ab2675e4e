/*
 * Turns a list of variants into the two forms of a study's summary, CSV text and an aligned table,
 * and writes a finished text to disk by way of a temporary file. variedKeys picks the keys, sort
 * orders the rows by them, and csv and table then take the rows as they stand, so sort has to run
 * before either for ordered output. A key that a variant lacks reads as an empty string, and the
 * search for varied keys, the sorting and the cells all rely on that. Nothing is kept between
 * calls.
 */
#include "studies/study.h"

#include <vehicle/vehicle.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <set>

#include "sys/output.h"
#include "sys/text.h"

namespace study {

namespace fs = std::filesystem;

namespace {

// Only text that is a number from its first to its last character counts: "0.6" gives 0.6, while
// "0.6m", " 0.6" and an empty string give nothing, and sort treats them as words or blanks.
std::optional<double> numberOf(const std::string& text) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

// A key's place: the car file first, then the car's table; keys it does not hold come after, by
// name.
std::size_t rank(const std::string& key) {
  if (key == kCarFileKey) return 0;
  std::size_t i = 1;
  for (const vehicle::ParameterName& n : vehicle::kParameterNames) {
    if (n.key == key) return i;
    ++i;
  }
  // A key outside the table gets one more than the last entry's rank, so such keys tie with one
  // another and keyBefore falls back to their names.
  return i;
}

std::string optionalFixed(const std::optional<double>& v, int decimals) {
  return v ? text::fixed(*v, decimals) : std::string();
}

// An absent key and one recorded with an empty value look the same to callers.
std::string value(const Variant& v, const std::string& key) {
  auto it = v.car.find(key);
  return it == v.car.end() ? std::string() : it->second;
}

// The columns every study has, in order, each with its cell.
struct Column {
  const char* name;
  // A plain function pointer, so the lambdas in the two tables below must capture nothing.
  std::string (*cell)(const Variant&);
};

// clang-format off
const Column kHead[] = {
    {"state", [](const Variant& v) { return v.state; }},
    {"exit_status", [](const Variant& v) { return v.exit ? std::to_string(*v.exit) : std::string(); }},
    {"verdict", [](const Variant& v) { return v.verdict; }},
    {"lowest_tip_up_speed_km_h", [](const Variant& v) { return optionalFixed(v.lowest, 1); }},
    {"lowest_tip_up_left_first_km_h", [](const Variant& v) { return optionalFixed(v.lowestLeft, 1); }},
    {"lowest_tip_up_right_first_km_h", [](const Variant& v) { return optionalFixed(v.lowestRight, 1); }},
    {"rollovers", [](const Variant& v) { return std::to_string(v.rollovers); }},
    {"spin_outs", [](const Variant& v) { return std::to_string(v.spinOuts); }},
    {"simulations", [](const Variant& v) { return std::to_string(v.simulations); }},
    {"peak_lateral_acceleration_g", [](const Variant& v) { return text::fixed(v.peakLateral, 4); }},
    {"peak_roll_deg", [](const Variant& v) { return text::fixed(v.peakRoll, 3); }},
    {"max_lift_mm", [](const Variant& v) { return text::fixed(v.maxLift, 2); }},
    {"hands_off_drift_m", [](const Variant& v) { return optionalFixed(v.drift, 4); }},
    {"hands_off_drift_100m_m", [](const Variant& v) { return optionalFixed(v.drift100m, 4); }},
};
// Kept apart from kHead because csv puts the columns for each speed between the two.
const Column kTail[] = {
    {"reason", [](const Variant& v) { return v.reason; }},
    {"run_folder", [](const Variant& v) { return v.name; }},
};
// clang-format on

// Every speed any variant ran a fishhook at, as its columns name it (to a tenth).
std::vector<double> speeds(const std::vector<Variant>& variants) {
  // Rounding before inserting merges speeds that would share a heading: 60.02 and 60.04 both
  // become 60.0 and give one pair of columns. The set also leaves them in ascending order.
  std::set<double> out;
  for (const Variant& v : variants) {
    for (const auto& [speed, cell] : v.cells) out.insert(std::stod(text::fixed(speed, 1)));
  }
  return {out.begin(), out.end()};
}

// Matches to the same tenth as speeds(), so a run at 60.04 is found under 60.0. If one variant has
// two such speeds, the lower is taken, as the map runs upward. The pointer leads into the variant
// and lasts only as long as its cells do.
const std::pair<std::string, std::string>* cellAt(const Variant& v, double speed) {
  for (const auto& [s, cell] : v.cells) {
    if (text::fixed(s, 1) == text::fixed(speed, 1)) return &cell;
  }
  return nullptr;
}

}  // namespace

bool keyBefore(const std::string& a, const std::string& b) {
  const std::size_t ra = rank(a), rb = rank(b);
  return ra != rb ? ra < rb : a < b;
}

// With cg_height set to 0.5 and 0.6 and a second key set to 1.5 in all runs, varied holds
// cg_height, set holds both, and the result is cg_height alone.
std::vector<std::string> variedKeys(const std::vector<Variant>& variants) {
  std::set<std::string> all, varied, set;
  for (const Variant& v : variants) {
    for (const auto& [key, _] : v.car) all.insert(key);
    set.insert(v.setKeys.begin(), v.setKeys.end());
  }
  for (const std::string& key : all) {
    std::optional<std::string> first;
    for (const Variant& v : variants) {
      const std::string x = value(v, key);
      if (x.empty() && v.car.empty()) continue;  // a variant that recorded nothing says nothing
      if (!first) first = x;
      // Comparing with the first value is enough: if two variants differ, at least one of them
      // differs from the first. A variant that recorded other keys but not this one takes part
      // with an empty value, which counts as different from a filled one.
      if (*first != x) varied.insert(key);
    }
  }
  // The keys a study varies are those its runs were --set with; a key the deck sets differently
  // in one run (one stopped before it got there) is not one of them.
  std::vector<std::string> out;
  // set_intersection needs both ranges sorted the same way, which std::set's order by name
  // provides.
  std::set_intersection(varied.begin(), varied.end(), set.begin(), set.end(),
                        std::back_inserter(out));
  // If no key was set and none differs, the list stays empty, and csv and table show a "variant"
  // column instead.
  if (out.empty())
    out.assign(set.empty() ? varied.begin() : set.begin(), set.empty() ? varied.end() : set.end());
  // The sets hand the keys over by name, so the order of the car's table is restored here.
  std::sort(out.begin(), out.end(), keyBefore);
  return out;
}

// The first key that tells two rows apart decides. Numbers compare by value, so 9 comes before 10,
// which plain text order would reverse.
void sort(std::vector<Variant>& variants, const std::vector<std::string>& keys) {
  std::stable_sort(variants.begin(), variants.end(), [&keys](const Variant& a, const Variant& b) {
    for (const std::string& k : keys) {
      const std::string x = value(a, k), y = value(b, k);
      const auto nx = numberOf(x), ny = numberOf(y);
      if (nx && ny) {
        // Equal numbers written differently, such as 0.5 and 0.50, decide nothing and leave it to
        // the next key.
        if (*nx != *ny) return *nx < *ny;
      } else if (nx || ny) {
        return nx.has_value();  // numbers first, then words, then nothing
      } else if (x != y) {
        // Neither value is a number here. The tests for empty text put blanks after words and keep
        // the ordering strict, as stable_sort requires.
        return y.empty() || (!x.empty() && x < y);
      }
    }
    return a.name < b.name;
  });
}

std::string csvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  // For example, a"b,c becomes "a""b,c".
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + '"';
}

// The header and the rows are built by separate loops, which must visit keys, kHead, speeds and
// kTail in the same order, or cells end up under the wrong headings.
std::string csv(const std::vector<std::string>& keys, const std::vector<Variant>& variants) {
  const std::vector<double> at = speeds(variants);
  std::vector<std::string> header;
  for (const std::string& k : keys) header.push_back(k);
  if (keys.empty()) header.emplace_back("variant");
  for (const Column& c : kHead) header.emplace_back(c.name);
  for (double s : at) {
    for (const char* side : {"left_first_", "right_first_"}) {
      header.push_back(side + text::shortest(s) + "_km_h");
    }
  }
  for (const Column& c : kTail) header.emplace_back(c.name);
  auto line = [](const std::vector<std::string>& cells) {
    std::string out;
    // Appended: GCC 12 at -O3 reports a false -Wrestrict for a literal joined to a std::string.
    for (std::size_t i = 0; i < cells.size(); ++i)
      out.append(i ? "," : "").append(csvCell(cells[i]));
    return out + "\n";
  };
  std::string out = line(header);
  for (const Variant& v : variants) {
    std::vector<std::string> cells;
    for (const std::string& k : keys) cells.push_back(value(v, k));
    if (keys.empty()) cells.push_back(v.name);
    for (const Column& c : kHead) cells.push_back(c.cell(v));
    for (double s : at) {
      // A variant that did not run this speed still gets two blank cells, so that its later
      // columns stay in line.
      const auto* cell = cellAt(v, s);
      cells.push_back(cell ? cell->first : "");
      cells.push_back(cell ? cell->second : "");
    }
    for (const Column& c : kTail) cells.push_back(c.cell(v));
    out += line(cells);
  }
  return out;
}

std::vector<std::string> table(const std::vector<std::string>& keys,
                               const std::vector<Variant>& variants) {
  // Each column: its heading and its cells, then padded to the widest.
  std::vector<std::vector<std::string>> columns;
  auto add = [&](const std::string& heading, auto cell) {
    std::vector<std::string> c = {heading};
    // The text goes through printable before it is measured, so the padding fits what is shown.
    for (const Variant& v : variants) c.push_back(text::printable(cell(v)));
    columns.push_back(std::move(c));
  };
  for (const std::string& k : keys) add(k, [&k](const Variant& v) { return value(v, k); });
  if (keys.empty()) add("variant", [](const Variant& v) { return v.name; });
  add("state", [](const Variant& v) { return v.state; });
  add("verdict", [](const Variant& v) { return v.verdict.empty() ? "-" : v.verdict; });
  // "none" means that the verdict is complete and there is no such speed; "-" means that there is
  // no complete verdict to say so.
  auto speed = [](const std::optional<double>& s, const Variant& v) {
    return s                         ? text::fixed(*s, 1)
           : v.verdict == "complete" ? std::string("none")
                                     : std::string("-");
  };
  add("tip-up km/h", [&](const Variant& v) { return speed(v.lowest, v); });
  add("left", [&](const Variant& v) { return speed(v.lowestLeft, v); });
  add("right", [&](const Variant& v) { return speed(v.lowestRight, v); });
  add("rollovers", [](const Variant& v) { return std::to_string(v.rollovers); });
  add("spin-outs", [](const Variant& v) { return std::to_string(v.spinOuts); });
  add("ay g", [](const Variant& v) { return text::fixed(v.peakLateral, 3); });
  add("roll deg", [](const Variant& v) { return text::fixed(v.peakRoll, 2); });
  add("lift mm", [](const Variant& v) { return text::fixed(v.maxLift, 1); });
  const bool drift = std::any_of(variants.begin(), variants.end(),
                                 [](const Variant& v) { return v.drift.has_value(); });
  if (drift) {
    add("drift m", [](const Variant& v) { return v.drift ? text::fixed(*v.drift, 3) : "-"; });
  }
  std::vector<std::string> out(variants.size() + 1);
  // The left-aligned columns are the keys, state and verdict: two keys make them columns 0 to 3.
  // Without keys, "variant" takes a key's place and they are 0 to 2. A word column added further
  // right would need a different test.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::size_t width = 0;
    for (const std::string& cell : columns[c]) width = std::max(width, cell.size());
    // The keys and the words left-aligned, the numbers right-aligned.
    const bool left = c < std::max<std::size_t>(keys.size(), 1) + 2;
    for (std::size_t r = 0; r < out.size(); ++r) {
      const std::string& cell = columns[c][r];
      // width is at least the size of each cell in its column, so the unsigned difference cannot
      // wrap.
      const std::string pad(width - cell.size(), ' ');
      out[r] += (c ? "  " : "") + (left ? cell + pad : pad + cell);
    }
  }
  for (std::string& line : out) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  return out;
}

// One part that is not a known key with a value voids the whole name, so the caller never gets
// half of it.
std::map<std::string, std::string> fromName(const std::string& name) {
  std::map<std::string, std::string> out;
  // The <= lets an empty last part be seen: an empty name, or the end of "cg_height=0.6,", gives a
  // part without "=", and the result is empty.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t stop = name.find(',', start);
    if (stop == std::string::npos) stop = name.size();
    const std::string part = name.substr(start, stop - start);
    const std::size_t eq = part.find('=');
    if (eq == std::string::npos || eq == 0 ||
        (part.substr(0, eq) != kCarFileKey && !vehicle::findParameter(part.substr(0, eq)))) {
      return {};
    }
    // Only the first "=" splits, so a value may hold others; a repeated key keeps its last value.
    out[part.substr(0, eq)] = part.substr(eq + 1);
    start = stop + 1;
  }
  return out;
}

// The .part file lies in the target's own folder, so the rename stays within one file system and
// the old summary remains in place until then.
std::optional<error::Error> writeWhole(const fs::path& file, const std::string& text) {
  fs::path part = file;
  part += ".part";
  if (auto e = output::writeFile(part, text)) {
    // The clean-up has its own error code, so the caller gets the error of the failed write.
    std::error_code ec;
    fs::remove(part, ec);
    return e;
  }
  std::error_code ec;
  fs::rename(part, file, ec);
  if (ec) {
    fs::remove(part, ec);
    return error::doing("cannot write", file.string(), ec.message());
  }
  return std::nullopt;
}

}  // namespace study
