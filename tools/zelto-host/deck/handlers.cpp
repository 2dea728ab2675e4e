#include "deck/handlers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sys/text.h"

namespace handlers {

namespace {

using enum Integer;

// A PAR element that is an id, a switch or a code: no unit, taken as the nearest integer.
constexpr Parameter id(int index, std::string_view name, std::string_view meaning,
                       bool optional = false) {
  return {index, name, "-", Integer::nearest, meaning, optional};
}

// ---- Control handlers ------------------------------------------------------------------

constexpr int kTableIds[] = {102, 1162};
constexpr Parameter kTablePar[] = {
    id(2, "file_string", "STRING id of the test data table's file name"),
    {3, "value", "-", none, "first value of the files_are record (%8.2f)"},
};

constexpr int kRecordIds[] = {1159};
constexpr Parameter kRecordPar[] = {
    id(2, "file_string", "STRING id of the test data table's file name"),
    id(3, "direction", "direction code, written as given (%8d)"),
    {4, "value_1", "-", none, "first value (%12.2f), e.g. the fishhook multiplier"},
    {5, "value_2", "-", none, "second value (%12.1f), e.g. the initial velocity"},
    {6, "value_3", "-", none, "third value (%12.1f), e.g. the final velocity"},
    id(7, "integer", "integer value (%8d)"),
    id(8, "open_mode", "2 appends to the file; any other value creates or overwrites it"),
};

constexpr Parameter kSweepPar[] = {
    id(2, "az_marker_1", "first marker of the steering angle \"AZ\""),
    id(3, "az_marker_2", "second marker of \"AZ\""),
    id(4, "tacc_marker_1", "first marker of the acceleration \"TACC\""),
    id(5, "tacc_marker_2", "second marker of \"TACC\""),
    id(6, "tacc_marker_3", "third marker of \"TACC\""),
    id(7, "side",
       "1 right-hand event, 2 left-hand event; any other value: the final check (control) or "
       "nothing (request)"),
};
constexpr int kSweepIds[] = {1155};

constexpr int kSetupIds[] = {1153};
constexpr Parameter kSetupPar[] = {
    id(2, "summary_string", "STRING id of the swept-steer summary's file name"),
    id(3, "summary", "1 writes the swept-steer summary; any other value does not"),
    id(4, "mode",
       "1 or less: the swept-steer angle; 2: the angle from a file; 3: mark both sides reached, "
       "no command; 4 or more: the summary only, no command"),
    id(5, "angle_string", "STRING id of the angle input file's name (mode 2 only)", true),
};

constexpr int kCommandIds[] = {1154, 1161};
constexpr Parameter kCommandPar[] = {
    id(2, "command_string", "STRING id of the operating-system command"),
};

constexpr int kHandsOffIds[] = {1167, 207};
constexpr int kGateIds[] = {1163};

constexpr int kMarkerIds[] = {206};
constexpr Parameter kMarkerPar[] = {
    id(2, "height_marker", "marker whose height (\"DZ\") marker 5141 takes"),
};

constexpr int kConversionIds[] = {1151, 122};
constexpr Parameter kConversionPar[] = {
    {2, "control_string", "-", truncate, "STRING id of the conversion control file's name"},
    {3, "update", "-", truncate,
     "1 sends the total weight to ARRAY 779; any other value sends nothing"},
};

// ---- Request and variable handlers ---------------------------------------------------------

constexpr int kFishhookIds[] = {1154};
constexpr Parameter kFishhookPar[] = {
    {2, "velocity", "km/h", none,
     "the velocity of this event; logged on change, returned as result(2)"},
    id(3, "direction",
       "the direction of this event, an integer code logged as given (%8d) at every change"),
    id(4, "file_string", "STRING id of the fishhook summary and log file"),
    {5, "speed_increment", "km/h", none, "speed increment (summary)"},
    {6, "initial_velocity", "km/h", none, "initial velocity (summary); returned as result(3)"},
    id(7, "fishhook_direction", "fishhook direction code (summary, %8d)"),
    {8, "final_velocity", "km/h", none, "final velocity (summary)"},
    {9, "multiplier", "-", none, "amplitude multiplier (summary); returned as result(6)"},
    id(10, "switch",
       "the last element given: 1 or less, no file work; 2 or more, the file is written"),
    id(11, "amplitude_array",
       "ARRAY id of the steering amplitude, read only when the switch exceeds 10 and 11 or more "
       "values are given; otherwise ARRAY 777",
       true),
};
constexpr Slot kFishhookResults[] = {
    {2, "velocity", "km/h", "PAR(2)"},
    {3, "initial_velocity", "km/h", "PAR(6)"},
    {4, "steer_amplitude", "deg",
     "first value of the amplitude ARRAY, fetched with the summary; 0 before it"},
    {6, "multiplier", "-", "PAR(9)"},
};

constexpr int kAngleIds[] = {1163, 203};
constexpr Parameter kAnglePar[] = {
    id(2, "az_marker_1", "first marker of the angle \"AZ\""),
    id(3, "az_marker_2", "second marker of \"AZ\""),
};

constexpr Parameter kAccelerometerPar[] = {
    id(2, "marker", "I, the measuring marker (the accelerometer)"),
    id(3, "reference_marker", "J, the reference marker"),
    {4, "scale", "-", none, "s, the factor every output is multiplied by"},
};
constexpr Parameter kComponentPar[] = {
    id(2, "marker", "I, the measuring marker (the accelerometer)"),
    id(3, "reference_marker", "J, the reference marker"),
    {4, "scale", "-", none, "s, the factor the output is multiplied by"},
    id(5, "component", "1 x, 2 y, any other value z"),
};
constexpr int k1164Ids[] = {1164};
constexpr int k204Ids[] = {204};
constexpr int kComponentIds[] = {1101};
// The two requests share their x and y outputs and write 0 into the slots after them; 204
// reverses z and gives the vertical acceleration in slot 6.
constexpr Slot kXAcceleration = {2, "x_acceleration", "mm/s^2", "-s (ax + G sin(theta) sin(phi))"};
constexpr Slot kYAcceleration = {3, "y_acceleration", "mm/s^2", "-s (ay + G sin(theta) cos(phi))"};
constexpr Slot kZero6 = {6, "", "-", "0"}, kZero7 = {7, "", "-", "0"}, kZero8 = {8, "", "-", "0"};
constexpr Slot k1164Results[] = {
    kXAcceleration, kYAcceleration, {4, "z_acceleration", "mm/s^2", "s (az + G cos(theta))"},
    kZero6,         kZero7,         kZero8};
constexpr Slot k204Results[] = {kXAcceleration,
                                kYAcceleration,
                                {4, "z_acceleration", "mm/s^2", "-s (az + G cos(theta))"},
                                {6, "vertical_acceleration", "mm/s^2", "s (az - G cos(theta))"},
                                kZero7,
                                kZero8};
constexpr Slot kComponentResults[] = {
    {0, "acceleration", "mm/s^2",
     "the component of request 1164 that PAR(5) names: 1 result(2), 2 result(3), otherwise "
     "result(4)"},
};

constexpr std::string_view kStringError =
    "\"COULD NOT READ (STRING).\" with the STRING id and \"STOP\" when the STRING cannot be "
    "read";
constexpr std::string_view kAccelerometerReads =
    "\"TACC\" for (I, J, I): (ax, ay, az); \"RDISP\" for (I, J): (psi, theta, phi), of which "
    "theta and phi are used; G = 9807 mm/s^2";

constexpr Handler kHandlers[] = {
    {Entry::control,
     kTableIds,
     "Test data table header and files_are record",
     kTablePar,
     {},
     "STRING PAR(2): the file name; the simulation time",
     "the file, create-or-overwrite on channel 68, left open: the header \"TIRE_AND_BODY.BTT  "
     "Datafile for the RAVADERI preprocessor (Ver11.0)\", an empty line, \"TABLE DOUBLE "
     "test_1\", \"----------  ------  ------\"; then the record \"files_are\" PAR(3) (%8.2f) "
     "and the simulation time (%8.2f)",
     kStringError,
     "102 writes the header at every call; 1162 writes it (\"RAVADERIpreprocessor\", no blank) "
     "on its first call in the process only",
     "string 12 test_data.tdt\ncontrol 1162 12 1"},
    {Entry::control,
     kRecordIds,
     "Test data table direction/scale record",
     kRecordPar,
     {},
     "STRING PAR(2): the file name",
     "one record into the file on channel 68 (appended or created as PAR(8) says): "
     "\"dir_and_scale-deg_are\", PAR(3) (%8d), PAR(4) (%12.2f), PAR(5) (%12.1f), PAR(6) "
     "(%12.1f), PAR(7) (%8d); then the channel is closed",
     kStringError,
     "",
     "string 12 test_data.tdt\ncontrol 1159 12 1 6.5 56 64 2 2"},
    {Entry::control,
     kSweepIds,
     "Swept-steer check",
     kSweepPar,
     {},
     "side 1 or 2: \"AZ\" for (PAR(2), PAR(3)) and \"TACC\" for (PAR(4), PAR(5), PAR(6)); the "
     "second TACC component is the lateral acceleration, |TACC(2)| / 9806.65 in g",
     "side 1 or 2: notes the event as short when the lateral acceleration is at most 0.375 g",
     "final check (side neither 1 nor 2): \"AT LEAST ONE OF SWPTSTEER EVENTS DID NOT RUN.\", id "
     "211, \"STOP\", when an event was short",
     "",
     "control 1155 1 2 3 4 3 1"},
    {Entry::control,
     kSetupIds,
     "Fishhook set-up",
     kSetupPar,
     {},
     "the swept-steer results of request 1155; mode 2: STRING PAR(5) and the first line of that "
     "file (12 characters, 5 implied decimals), read on channel 69; summary: STRING PAR(2)",
     "modes 1 or less and 2: the command \"ARRAY/777,NUM=\" with the angle (%9.4f), which gives "
     "ARRAY 777 the angle (sent twice in mode 2); summary, into the file on channel 68, "
     "create-or-overwrite, left open: \"left sweptsteer did not achieve 0.375 g\" and/or "
     "\"right sweptsteer did not achieve 0.375 g\", or \"both sweptsteer ran\", then \"ang right "
     "is \", \"ang left is \" and \"ang average is \", each with the angle in degrees (%12.5f); in "
     "every mode the set-up flag that request 1154 waits for",
     kStringError,
     "",
     "string 12 test_data.tdt\ncontrol 1153 12 1 1"},
    {Entry::control,
     kCommandIds,
     "Command runner",
     kCommandPar,
     {},
     "STRING PAR(2): the command (100 characters, trailing blanks cut)",
     "runs the command in the system's shell and waits for it; its exit status is not looked at",
     kStringError,
     "1154 and 1161 behave alike",
     "string 5 echo hello\ncontrol 1154 5"},
    {Entry::control,
     kHandsOffIds,
     "Hands-off check",
     {},
     {},
     "the simulation time; the angle request 1163 or 203 kept",
     "the command \"ARRAY/1531, NUM =\" with the negated angle in radians (%10.7f), which gives "
     "ARRAY 1531 the value; the built-in vehicle takes it as its steering-wheel offset (rad)",
     "\"handsoff portion did not complete.\", id 1167 or 207, \"stop\", when the time is below 2 s "
     "(1.99999988); the command is still sent",
     "they differ only in the id of their report",
     "control 1167"},
    {Entry::control,
     kGateIds,
     "Previous-run gate",
     {},
     {},
     "a flag of the previous run that nothing in the library sets",
     "nothing",
     "\"VX < 0 IN THE PREVIOUS RUN. NOT GOING TO NEXT SIM.\", id 1163, \"STOP\", were the flag 1; "
     "it stays 0",
     "",
     "control 1163"},
    {Entry::control,
     kMarkerIds,
     "Reference marker placement",
     kMarkerPar,
     {},
     "ARRAY 77778 and 77779 (switches), 77780 and 77781 (markers M1, M2), each its first value "
     "with the fraction dropped; \"DZ\" for PAR(2), \"DX\" for M1 and for M2",
     "when both switches are 1: the command \"MARKER/5141,QP=\" with x midway between M1 and M2, "
     "y 0 and the height of PAR(2) (%9.4f each), \"REU=180D,180D,0.0\"",
     "\"Cannot find array/NNNNN in qmf\" for each missing ARRAY, id 206, \"stop\"; then nothing "
     "is evaluated or moved",
     "",
     "array 77778 1\narray 77779 1\narray 77780 10\narray 77781 20\ncontrol 206 13"},
    {Entry::control,
     kConversionIds,
     "Characteristics conversion",
     kConversionPar,
     {},
     "STRING PAR(2): the conversion control file (channel 68), up to its \"endfile\" line; the "
     "characteristics report it names (svcfile, channel 69); gravity; 1151: the environment "
     "variable KLV_C2C",
     "the handling information form it names (vhifile, channel 67, 272 lines); update 1: the "
     "command \"ARRAY/779, NUM =\" with the total weight (%9.4f), which gives ARRAY 779 the "
     "value; a control file without \"endfile\" writes nothing",
     "\"COULD NOT READ (STRING).\" with the STRING id and \"STOP\"; \"NO SVC FILE. CHECK MODEL.\", "
     "id 1151 (from both), \"STOP\", when the report cannot be opened",
     "122 does not read KLV_C2C and writes \"CAE_Tag\" as the vehicle number; 1151 writes the "
     "control file's vehname there when KLV_C2C is set and not blank",
     "string 1 convert.ctl\ncontrol 1151 1 1"},

    {Entry::request,
     kSweepIds,
     "Swept-steer recorder",
     kSweepPar,
     {},
     "side 1 or 2: \"AZ\" for (PAR(2), PAR(3)) and \"TACC\" for (PAR(4), PAR(5), PAR(6)) at every "
     "call; the angle in degrees is -57.296 AZ, the lateral acceleration |TACC(2)| / 9806.65 g",
     "keeps the samples between 0.1 g and 0.375 g; at the first one above 0.375 g fits the "
     "angle at 0.3 g for the side; left-side calls average the sides for control 1153; no "
     "result is written",
     "\"BOTH SWPTSTEER EVENTS DID NOT RUN.\", id 207, \"STOP\", at a left-side call when neither "
     "side passed 0.375 g",
     "",
     "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\nrequest 30 1155 1 2 3 4 3 1"},
    {Entry::request, kFishhookIds, "Fishhook parameters", kFishhookPar, kFishhookResults,
     "the switch: the last value given; file work: STRING PAR(4); once, after control 1153: "
     "the amplitude ARRAY (777, or PAR(11)) and the swept-steer results",
     "file work (switch 2 or more): the file, create-or-overwrite on channel 68 at every call, "
     "left open: once per process, after control 1153, the summary, seven lines per side not "
     "reached (or one block \"both sweptsteer ran\"): \"final velocity is \", the status line, "
     "\"initial velocity is \", \"speed increment is \", \"swa is \" (the amplitude), \"fishhook "
     "dir is \", \" multipler is \"; then \"velocity and dir are \" with the velocity (%12.6f) and "
     "the direction (%8d) at every change of either",
     kStringError, "", "string 12 test_data.tdt\nrequest 40 1154 56 1 12 8 56 1 72 6.5 2"},
    {Entry::request,
     kAngleIds,
     "Hands-off angle",
     kAnglePar,
     {},
     "\"AZ\" for (PAR(2), PAR(3)) at every call",
     "keeps the negated angle (radians) for control 1167 or 207; no result is written",
     "none",
     "they behave alike and keep the same angle",
     "request 20 1163 1 2"},
    {Entry::request, k1164Ids, "Accelerometer", kAccelerometerPar, k1164Results,
     kAccelerometerReads, "the result slots only", "none", "",
     "answer TACC 3 4 3 constant 0 0 0\nrequest 60 1164 3 4 1"},
    {Entry::request, k204Ids, "Accelerometer, all components reversed", kAccelerometerPar,
     k204Results, kAccelerometerReads, "the result slots only", "none", "",
     "answer TACC 3 4 3 constant 0 0 0\nrequest 61 204 3 4 1"},

    {Entry::variable, kComponentIds, "Accelerometer component", kComponentPar, kComponentResults,
     kAccelerometerReads, "the value only", "none", "",
     "answer TACC 3 4 3 constant 0 0 0\nvariable 70 1101 3 4 1 2"},
};

}  // namespace

std::span<const Handler> all() {
  return kHandlers;
}

const Handler* find(Entry entry, int id) {
  for (const Handler& h : kHandlers) {
    if (h.entry == entry && std::find(h.ids.begin(), h.ids.end(), id) != h.ids.end()) return &h;
  }
  return nullptr;
}

std::vector<int> ids(Entry entry) {
  std::vector<int> out;
  for (const Handler& h : kHandlers) {
    if (h.entry == entry) out.insert(out.end(), h.ids.begin(), h.ids.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

int needed(const Handler& h) {
  int n = 1;
  for (const Parameter& p : h.parameters) {
    if (!p.optional) n = std::max(n, p.index);
  }
  return n;
}

std::string_view entryName(Entry entry) {
  constexpr std::string_view kNames[] = {"control", "request", "variable"};  // Entry's order
  return kNames[static_cast<std::size_t>(entry)];
}

std::optional<int> functionId(double par1) {
  const double v = std::trunc(par1);
  if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(v);
}

int nearest(double value) {
  const double r = std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
  if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(r);
}

std::vector<HostRead> hostReads(Entry entry, const std::vector<double>& par) {
  const std::optional<int> id = functionId(par.empty() ? 0.0 : par[0]);
  auto at = [&par](std::size_t index) {
    return handlers::nearest(index <= par.size() ? par[index - 1] : 0.0);
  };
  if (!id) return {};
  // The swept-steer handlers, for a side (PAR(7) 1 or 2).
  if (*id == 1155 && entry != Entry::variable) {
    const int side = at(7);
    if (side != 1 && side != 2) return {};
    return {{"AZ", {at(2), at(3)}}, {"TACC", {at(4), at(5), at(6)}}};
  }
  if ((*id == 1163 || *id == 203) && entry == Entry::request) return {{"AZ", {at(2), at(3)}}};
  const bool accelerometer = (entry == Entry::request && (*id == 1164 || *id == 204)) ||
                             (entry == Entry::variable && *id == 1101);
  if (accelerometer) return {{"TACC", {at(2), at(3), at(2)}}, {"RDISP", {at(2), at(3)}}};
  return {};
}

std::optional<int> componentIndex(const Handler* handler) {
  if (!handler) return std::nullopt;
  for (const Parameter& p : handler->parameters) {
    if (p.name == "component") return p.index;
  }
  return std::nullopt;
}

std::vector<int> columnSlots(const Handler* handler) {
  if (!handler) return {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int> out;
  for (const Slot& s : handler->results) {
    if (s.slot >= 1 && s.slot <= 8) out.push_back(s.slot);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string column(Entry entry, int statement, const Handler* handler, int slot,
                   std::optional<double> component) {
  // Built by appending: GCC 12 at -O3 reports a false -Wrestrict for "r" + std::to_string(...).
  std::string head(entry == Entry::variable ? "v" : "r");
  head.append(std::to_string(statement)).append("_");
  if (handler) {
    for (const Slot& s : handler->results) {
      if (s.slot != slot || s.name.empty()) continue;
      if (component && componentIndex(handler)) {
        const int c = handlers::nearest(*component);
        head.append(c == 1 ? "x_" : c == 2 ? "y_" : "z_");
      }
      head.append(s.name);
      const std::string unit = text::unitSuffix(s.unit);
      if (!unit.empty()) head.append("_").append(unit);
      return head;
    }
  }
  return head.append(entry == Entry::variable ? std::string("value") : std::to_string(slot));
}

}  // namespace handlers
