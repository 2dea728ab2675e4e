// The columns of the vehicle's summary: every value of a row (results/row.h) once, with its
// name, unit and format. summary.csv, summary.json and the table at the end of a run are all
// written from this table (results/summary.cpp), in its order:
//
//   summary.csv   one column a value, named NAME_UNIT ("peak_roll_deg"); the four wheels' values
//                 one column each ("max_lift_front_left_mm"); yes/no; an empty cell where a
//                 value does not apply
//   summary.json  one field a value, named as the CSV's; the four wheels as an array
//                 ("max_lift_mm"); true/false; null where a value does not apply
//   the table     the columns with a heading, each value with the decimals it is shown with
//                 (fewer than the files'), "-" where it does not apply
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "results/row.h"

namespace summary {

// What one value of a row is: nothing (it does not apply), a number, a count, yes or no, a text,
// or one number for each wheel (front-left, front-right, rear-left, rear-right).
using Value = std::variant<std::monostate, double, int, bool, std::string, std::array<double, 4>>;

struct Column {
  std::string_view name;  // without its unit
  std::string_view unit;  // "-" for none
  int decimals;           // a number's, in summary.csv and summary.json
  int shownDecimals;      // a number's, where a run shows it
  std::string_view heading;  // in the table, before the unit: "roll" for "roll deg"
  Value (*value)(const Row& row);
};

std::span<const Column> columns();

// The column of that name; it must be one.
const Column& column(std::string_view name);

// The column's name in the files: NAME_UNIT ("speed_km_h"), and for one wheel of a wheels'
// column NAME_WHEEL_UNIT ("max_lift_front_left_mm").
std::string fileName(const Column& c, std::optional<std::size_t> wheel = std::nullopt);

// The value as a run shows it: a number with the column's shown decimals, a wheels' value as
// four numbers joined by '/', yes or no, "-" where it does not apply.
std::string shown(const Column& c, const Row& row);

}  // namespace summary
