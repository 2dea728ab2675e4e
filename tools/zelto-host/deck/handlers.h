// What zelto-host knows of the library's handlers: for every function id the library routes,
// the PAR elements its handler reads (name, unit, meaning, how the element becomes an integer),
// the result slots or value it writes, what it reads and writes besides, its error reports and
// a minimal deck line. One table drives the deck check, the names of the CSV columns and the
// handler reference (docs/handlers.md).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace handlers {

enum class Entry { control, request, variable };

// How a PAR element becomes an integer.
enum class Integer {
  none,      // used as a number
  nearest,   // halves away from zero: 2.5 gives 3, -2.5 gives -3
  truncate,  // fraction dropped: 12.9 gives 12, -0.7 gives 0
};

struct Parameter {
  int index;  // PAR(index); PAR(1) is the function id
  std::string_view name;
  std::string_view unit;  // "-" for ids, switches and counts
  Integer integer;
  std::string_view meaning;
  bool optional = false;  // read only in some uses, as `meaning` says
};

// result(slot) of a request, or slot 0: the value of a variable.
struct Slot {
  int slot;
  std::string_view name;  // the CSV column's name after the statement's "rID_"/"vID_"
  std::string_view unit;
  std::string_view meaning;
};

struct Handler {
  Entry entry;
  std::span<const int> ids;  // twins share an entry
  std::string_view title;
  std::span<const Parameter> parameters;  // PAR(2) on, in order
  std::span<const Slot> results;
  std::string_view reads;    // host functions, STRINGs, ARRAYs, files, time, environment
  std::string_view writes;   // files, model commands, state later calls read
  std::string_view errors;   // ERRMES reports: message, id, end flag
  std::string_view twins;    // how the ids of this entry differ; empty for one id
  std::string_view example;  // a minimal deck line (with what it needs before it)
};

std::span<const Handler> all();

// The handler the entry routes the function id to, or nullptr.
const Handler* find(Entry entry, int id);

// Every id an entry routes, in increasing order.
std::vector<int> ids(Entry entry);

// The number of PAR values (PAR(1), the id, included) the handler always reads: the index of
// its last element that is not optional.
int needed(const Handler& h);

std::string_view entryName(Entry entry);  // "control", "request", "variable"

// The function id the library makes of PAR(1): the fraction dropped; nullopt when PAR(1) is no
// number or lies outside the 32-bit range.
std::optional<int> functionId(double par1);

// The integer the library makes of a PAR element by the nearest-integer rule (halves away from
// zero), as the library makes it: a value that is not a number, or whose result lies outside the
// 32-bit range, gives INT_MIN, which names no marker, id or side.
int nearest(double value);

// The CSV column of result(slot) of REQUEST `statement` (slot 1 to 8), or of the value of
// VARIABLE `statement` (slot 0), for a statement that calls `handler` (which may be nullptr):
// the slot's name and unit ("r40_velocity_km_h", "r60_y_acceleration_mm_s2"), else its number
// ("r60_6"). A handler that reads a "component" element names it from `component` (its value in
// the statement's PAR, when every definition gives the same): "v70_y_acceleration_mm_s2".
std::string column(Entry entry, int statement, const Handler* handler, int slot,
                   std::optional<double> component = std::nullopt);

// The result slots of a REQUEST that calls `handler` which get a column: those the handler
// writes, in order (none for a handler that writes none); all eight when the handler is not
// known.
std::vector<int> columnSlots(const Handler* handler);

// The PAR index of the handler's "component" element, or nullopt.
std::optional<int> componentIndex(const Handler* handler);

// A host function a handler evaluates and the marker ids it passes: what an answer statement of
// the deck gives ("TACC", {3, 4, 3}).
struct HostRead {
  std::string_view function;
  std::vector<int> ids;
};

// What the handler of a statement of the entry with these PAR values evaluates at its calls.
// DX and DZ are left out: a marker's own position answers them.
std::vector<HostRead> hostReads(Entry entry, const std::vector<double>& par);

// docs/handlers.md, made from the table.
std::string reference();

}  // namespace handlers
