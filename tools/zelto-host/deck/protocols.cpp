/*
 * Writes complete test decks as text, from a named protocol and its settings. The settings start
 * from the protocol's defaults, are replaced by the values given, and go as strings to the
 * protocol's builder, which reads and range-checks them before it writes a line. The builder puts
 * the accepted values in a second map for the opening comment, then appends statements in the
 * order the run needs them. Two protocols share the swept-steer part, whose end time lets the
 * fishhooks carry on the same clock. A bad setting gives no deck, and the reason goes out through
 * a string.
 */
#include "deck/protocols.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "deck/words.h"
#include "sys/text.h"

namespace protocols {

namespace {

// ---- The settings' values ------------------------------------------------------------------

// A number within [low, high], or nothing with the reason.
std::optional<double> number(std::string_view name, std::string_view text, double low, double high,
                             std::string_view unit, std::string& reason) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, v);
  // An empty text, a leading plus sign or blank, and anything left after the number all fail here,
  // as do "inf" and "nan", which std::from_chars reads.
  if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(v)) {
    reason = "--" + std::string(name) + " takes a number (" + std::string(unit) + "), not " +
             deck::quoted(text);
    return std::nullopt;
  }
  // Both limits are allowed values.
  if (!(v >= low && v <= high)) {
    reason = "--" + std::string(name) + " must be from " + text::shortest(low) + " to " +
             text::shortest(high) + " (" + std::string(unit) + "), not " + std::string(text);
    return std::nullopt;
  }
  return v;
}

// Empty pieces are kept, so "56,,72" gives three items and "56," gives two; the readers then
// reject the empty one. An empty text gives one empty item, so a list that was read successfully
// has at least one element.
std::vector<std::string_view> items(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t stop = text.find(',', start);
    if (stop == std::string_view::npos) stop = text.size();
    out.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return out;
}

using Values = std::map<std::string, std::string, std::less<>>;

// Settings that are one number each, read in turn, each within its range, and added to `shown`
// as the deck's comment gives them; the first that is not stops the reading with its reason.
struct Range {
  std::string_view name;
  double low, high;
  std::string_view unit;
};

// N comes from the braced list at the call, and the results keep that list's order. Callers unpack
// them by position, so the ranges and the names they are unpacked into must be reordered together.
template <std::size_t N>
std::optional<std::array<double, N>> numberSettings(const Values& v, const Range (&ranges)[N],
                                                    Values& shown, std::string& reason) {
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const Range& r = ranges[i];
    // The lookup is used without a test: each range name must be a key of the map, which holds
    // because the defaults of the protocol's settings are entered first.
    const std::optional<double> got =
        number(r.name, v.find(r.name)->second, r.low, r.high, r.unit, reason);
    if (!got) return std::nullopt;
    out[i] = *got;
    shown[std::string(r.name)] = text::shortest(*got);
  }
  return out;
}

// A list of numbers within [low, high], each once, in the order given.
std::optional<std::vector<double>> numbers(std::string_view name, std::string_view text, double low,
                                           double high, std::string_view unit,
                                           std::string& reason) {
  std::vector<double> out;
  for (std::string_view item : items(text)) {
    const std::optional<double> v = number(name, item, low, high, unit, reason);
    if (!v) return std::nullopt;
    // The comparison is between numbers, not texts, so "80,80.0" counts as a repeat.
    if (std::find(out.begin(), out.end(), *v) != out.end()) {
      reason = "--" + std::string(name) + " gives " + std::string(item) + " twice";
      return std::nullopt;
    }
    out.push_back(*v);
  }
  return out;
}

// left and right, each at most once, in the order given: 1 left first, 2 right first.
std::optional<std::vector<int>> directions(std::string_view text, std::string& reason) {
  std::vector<int> out;
  for (std::string_view item : items(text)) {
    const std::string word = deck::lowered(item);
    // 0 only marks an unknown word and does not get into the list; 1 and 2 are the codes written
    // into the deck's request and control lines.
    const int code = word == "left" ? 1 : word == "right" ? 2 : 0;
    if (code == 0) {
      reason = "--directions takes left, right or both (left,right), not " + deck::quoted(item);
      if (auto hint = deck::closest(word, {"left", "right"}))
        reason += "; did you mean " + *hint + "?";
      return std::nullopt;
    }
    if (std::find(out.begin(), out.end(), code) != out.end()) {
      reason = "--directions gives " + word + " twice";
      return std::nullopt;
    }
    out.push_back(code);
  }
  return out;
}

// Joins with commas and no blanks, the form items() splits, so the value shown in the deck can be
// given again as a setting.
std::string list(const std::vector<double>& values) {
  std::string out;
  for (double v : values) out += (out.empty() ? "" : ",") + text::shortest(v);
  return out;
}

std::string n(double v) {
  return text::shortest(v);
}

const char* word(int direction) {
  return direction == 1 ? "left" : "right";
}

// ---- The protocols ---------------------------------------------------------------------------

constexpr Setting kFishhook[] = {
    {"speeds", "56,64,72,76,80", "the fishhooks' entry speeds, km/h"},
    {"directions", "left,right", "the fishhooks' first steer, in this order"},
    {"scale", "6.5", "the fishhooks' amplitude, times the swept steer's angle at 0.3 g"},
    {"sweep-time", "4", "each swept steer's time, s, at 13.5 deg/s"},
};
// Defaults are kept as text because they pass through the same parsing and range checks as given
// values; a default outside its builder's range would make the protocol fail without any setting
// given.
constexpr Setting kSweptSteer[] = {
    {"speed", "80", "the speed, km/h"},
    {"rate", "13.5", "the steering-wheel rate, deg/s"},
    {"time", "4", "each swept steer's time, s"},
};
constexpr Setting kHandsOff[] = {
    {"speed", "130", "the speed, km/h"},
    {"crown", "3", "the road's cross-slope, %, falling to the right"},
    {"time", "3", "the time with the hands off, s (the library needs 2)"},
};
constexpr Setting kTilt[] = {
    {"rate", "0.5", "the platform's tilt rate, deg/s"},
};

// The names are compared again in deck() to choose the builder, so a new row needs its own branch
// there.
constexpr Protocol kProtocols[] = {
    {"fishhook-protocol", "the swept steer both ways, then the fishhooks", kFishhook},
    {"swept-steer", "the swept steer both ways and the angle at 0.3 g", kSweptSteer},
    {"hands-off", "the hands-off test and a run with the trim it gives", kHandsOff},
    {"tilt-table", "the tilt-table test", kTilt},
};

// The opening comment: what the deck runs, its settings, where its car comes from.
std::string header(const Protocol& p, const Values& v, std::string_view what) {
  // Looks up each setting with at(), which throws for a missing key, so a builder must have put
  // every setting of its protocol into the map before calling this.
  std::string out(what);
  out += "!\n! Its settings (zelto-host new " + std::string(p.name) + " --NAME VALUE):\n";
  std::size_t width = 0;
  for (const Setting& s : p.settings) {
    // The 3 stands for the two dashes and the blank between name and value. With the fishhook
    // defaults, "--speeds 56,64,72,76,80" takes 6 + 14 + 3 = 23 characters, and "--sweep-time 4"
    // is padded from 14 to 23 so that the meanings line up.
    width = std::max(width, s.name.size() + v.at(std::string(s.name)).size() + 3);
  }
  for (const Setting& s : p.settings) {
    std::string given = "--" + std::string(s.name) + " " + v.at(std::string(s.name));
    given.resize(std::max(given.size(), width), ' ');
    out += "!   " + given + "  " + std::string(s.meaning) + "\n";
  }
  return out;
}

constexpr std::string_view kCar =
    "! The car: a car file's, with vehicle file=CAR.car before this or zelto-host run DECK --car\n"
    "! CAR.car; without one, zelto-host's default passenger car.\n";
// Goes only into decks with the swept steer, which use both AZ and TACC; the hands-off deck
// answers AZ alone.
constexpr std::string_view kMarkers =
    "! Markers: 1 on the steering wheel and 2 on the column give the steering-wheel angle "
    "(\"AZ\",\n"
    "! radians, positive counter-clockwise); 3 at the body's centre of gravity and 4 on the "
    "ground\n"
    "! give the acceleration (\"TACC\" 3 4 3, mm/s^2, the second component lateral, positive to "
    "the\n"
    "! left).\n";

// Speed in km/h, steering-wheel rate in deg/s, and the time of one side's sweep in seconds.
struct Sweep {
  double speed = 80, rate = 13.5, time = 4;
};

// A deck's text, a line at a time.
struct Lines {
  std::string text;
  // Called without an argument it adds an empty line.
  Lines& operator()(std::string_view line = {}) {
    text.append(line).append("\n");
    return *this;
  }
};

// The time to bring the wheel back to the centre at 54 deg/s after a swept steer, and to settle.
double backTime(const Sweep& s) {
  // The sweep's angle is rate times time. The defaults give 54 deg, 1 s back plus 1 s to settle,
  // raised to the minimum of 3 s; 13.5 deg/s for 10 s gives 135 deg, 2.5 s rounded up to 3, plus
  // 1, so 4 s.
  return std::max(3.0, std::ceil(s.rate * s.time / 54.0) + 1.0);
}

// The swept steer both ways, the check, and the angle at 0.3 g to ARRAY 777; ends when the wheel
// is back at the centre, at the time it returns.
double sweptSteer(Lines& add, const Sweep& s) {
  const double back = backTime(s);
  // Each is a point on the run's clock, not a duration. With 4 s sweeps and 3 s returns the right
  // sweep ends at 4, the return at 7, the left sweep at 11 and the last return at 14.
  const double right = s.time, left = right + back + s.time, done = left + back;
  add("vehicle speed=" + n(s.speed));
  add("answer AZ 1 2 vehicle");
  add("answer TACC 3 4 3 vehicle");
  add();
  add("! One file takes the whole sequence.");
  add("string 12 test_data.tdt");
  add();
  add("! Table header and the first files_are record");
  add("control 1162 12 1");
  add();
  add("! Right-hand swept steer: the wheel turns clockwise at " + n(s.rate) +
      " deg/s; request 30 records it");
  add("request 30 1155 1 2 3 4 3 1");
  // Clockwise is negative, as AZ is positive counter-clockwise. The minus sign is put before the
  // number as text, so the rate must be positive; the callers' ranges and constants see to that.
  add("steer ramp rate=-" + n(s.rate));
  add("simulate end=" + n(right) + " step=0.05");
  add("control 1155 1 2 3 4 3 1");
  add("control 1162 12 2");
  // Request 30 is switched off before the wheel turns back, so that the return is not recorded as
  // part of the sweep. It is stated anew for the left side with 2 as its last value.
  add("deactivate request 30");
  add();
  add("! Back to the straight line before the other side");
  // The 54 deg/s here and in the last return must agree with backTime(), or the wheel may not be
  // back at the centre when the next part starts.
  add("steer ramp rate=54 angle=0");
  add("simulate end=" + n(right + back) + " step=0.5");
  add();
  add("! Left-hand swept steer");
  add("request 30 1155 1 2 3 4 3 2");
  add("steer ramp rate=" + n(s.rate));
  add("simulate end=" + n(left) + " step=0.05");
  add("control 1155 1 2 3 4 3 2");
  add("deactivate request 30");
  add();
  add("! The run stops here unless both events went past 0.375 g");
  // Stands before control 1153, so that a run without enough acceleration on both sides ends
  // before an angle is averaged and sent to ARRAY 777.
  add("control 1155 1 2 3 4 3 0");
  add();
  add("! The averaged angle at 0.3 g goes to ARRAY 777, and the swept-steer summary to the table");
  add("control 1153 12 1 1");
  add("steer ramp rate=54 angle=0");
  add("simulate end=" + n(done) + " step=0.5");
  return done;
}

// Reads every setting before writing anything, so a failure leaves no partial deck. The swept
// steer must come first in the text, because the fishhooks take their amplitude from the ARRAY 777
// it fills.
std::optional<std::string> fishhookProtocol(const Protocol& p, const Values& v,
                                            std::string& reason) {
  const auto speeds = numbers("speeds", v.at("speeds"), 1, 300, "km/h", reason);
  if (!speeds) return std::nullopt;
  const auto dirs = directions(v.at("directions"), reason);
  if (!dirs) return std::nullopt;
  Values shown;
  const auto got =
      numberSettings(v, {{"scale", 0.1, 100, "-"}, {"sweep-time", 1, 60, "s"}}, shown, reason);
  if (!got) return std::nullopt;
  const auto [scale, time] = *got;
  std::string dirsText;
  for (int d : *dirs) dirsText += std::string(dirsText.empty() ? "" : ",") + word(d);
  shown["speeds"] = list(*speeds);
  shown["directions"] = dirsText;

  Lines add{header(p, shown,
                   "! The fishhook protocol, as zelto-host new fishhook-protocol writes it: the "
                   "swept steer at\n"
                   "! 80 km/h both ways, the averaged angle at 0.3 g to ARRAY 777, then the "
                   "fishhooks at a\n"
                   "! multiple of that angle, coasting, each countersteering once the roll rate "
                   "has fallen to\n"
                   "! 1.5 deg/s.\n")};
  add.text += "!\n" + std::string(kCar) + std::string(kMarkers);
  // The running end time in seconds: 14 with the default sweep. The sweep's speed and rate are
  // fixed for this protocol, and only its time is a setting.
  double now = sweptSteer(add, {80, 13.5, time});
  const double first = speeds->front(), last = speeds->back();
  // Taken from the first two speeds as given, so 56,64,72,76,80 gives 8; a single speed gives 0.
  // First and last likewise follow the given order, not the size of the speeds. The defaults make
  // the shared tail " 12 8 56 1 80 6.5 2".
  const double increment = speeds->size() > 1 ? (*speeds)[1] - first : 0.0;
  // Request 40's elements after the velocity and direction.
  const std::string rest = " 12 " + n(increment) + " " + n(first) + " " +
                           std::to_string(dirs->front()) + " " + n(last) + " " + n(scale) + " 2";
  add();
  add("! The fishhooks: " + n(scale) +
      " times the angle at 0.3 g, at 720 deg/s. Request 40: velocity, direction");
  add("! (1 left first, 2 right first), STRING of the file, speed increment, initial velocity,");
  add("! fishhook direction, final velocity, multiplier, file switch. The car's speed is the");
  add("! request's velocity; the driver releases the throttle (drive=coast), as the protocol's "
      "runs are");
  add("! driven, and each run starts from straight running at its speed (settle), so that the "
      "runs do");
  add("! not depend on each other or on their order.");
  // Stated once, since vehicle statements build on one another and the later ones here change only
  // the speed.
  add("vehicle drive=coast");
  for (std::size_t k = 0; k < dirs->size(); ++k) {
    const int d = (*dirs)[k];
    if (k > 0) {
      add();
      add(std::string("! ") + (d == 1 ? "Left" : "Right") + " first");
    }
    for (double speed : *speeds) {
      // Simulate takes an end time on the whole run's clock, so each fishhook adds its 6 s: the
      // default ten runs end at 20, 26 and so on up to 74.
      now += 6;
      add("request 40 1154 " + n(speed) + " " + std::to_string(d) + rest);
      // The new speed comes before settle, so that the car settles at the speed of this run and
      // not of the one before.
      add("vehicle speed=" + n(speed));
      add("settle");
      add("steer fishhook array=777 scale=" + n(scale) +
          " rate=720 dwell=roll-rate hold=3 direction=" + word(d));
      add("simulate end=" + n(now) + " step=0.1");
    }
  }
  add();
  add("! Direction and scale record; it closes the table");
  // Written after all the runs, since it closes the table. The defaults give "control 1159 12 1
  // 6.5 56 80 2 2", where the 2 after the last speed is the number of directions.
  add("control 1159 12 " + std::to_string(dirs->front()) + " " + n(scale) + " " + n(first) + " " +
      n(last) + " " + std::to_string(dirs->size()) + " 2");
  return add.text;
}

std::optional<std::string> sweptSteerOnly(const Protocol& p, const Values& v, std::string& reason) {
  Values shown;
  const auto got = numberSettings(
      v, {{"speed", 1, 300, "km/h"}, {"rate", 0.5, 100, "deg/s"}, {"time", 1, 60, "s"}}, shown,
      reason);
  if (!got) return std::nullopt;
  const auto [speed, rate, time] = *got;
  Lines add{header(
      p, shown,
      "! The swept steer, as zelto-host new swept-steer writes it: the wheel turns clockwise, "
      "then\n"
      "! counter-clockwise, at a steady rate; the library fits the angle at 0.3 g on each side,\n"
      "! averages them and sends the average to ARRAY 777, and writes its summary to the test "
      "data\n"
      "! table. The library needs a lateral acceleration above 0.375 g on each side: zelto-host\n"
      "! check says how long the car takes to reach it.\n")};
  add.text += "!\n" + std::string(kCar) + std::string(kMarkers);
  // The returned end time is dropped because nothing follows the sweep in this deck.
  sweptSteer(add, {speed, rate, time});
  return add.text;
}

// Two runs on one clock, with the trim worked out between them. The time may not be below 2 s
// because control 1167 wants the hands off for two seconds.
std::optional<std::string> handsOff(const Protocol& p, const Values& v, std::string& reason) {
  Values shown;
  const auto got = numberSettings(
      v, {{"speed", 1, 300, "km/h"}, {"crown", -10, 10, "%"}, {"time", 2, 60, "s"}}, shown, reason);
  if (!got) return std::nullopt;
  const auto [speed, crown, time] = *got;
  Lines add{header(
      p, shown,
      "! The hands-off test, as zelto-host new hands-off writes it: the car runs straight on a\n"
      "! crowned road and the driver lets go of the wheel; request 50 keeps the wheel's angle\n"
      "! (\"AZ\" between marker 1 on the wheel and 2 on the column), control 1167 checks that "
      "the\n"
      "! hands were off for two seconds and sends the negated angle to ARRAY 1531, which the "
      "car\n"
      "! takes as its steering-wheel offset for a second run, from straight running, with the\n"
      "! wheel held straight: the summary's drift shows what the trim did.\n")};
  add.text += "!\n" + std::string(kCar);
  add();
  add("vehicle speed=" + n(speed) + " crown=" + n(crown));
  add("answer AZ 1 2 vehicle");
  add();
  add("! Run 1: hands off for " + n(time) + " s");
  add("steer hands-off");
  add("request 50 1163 1 2");
  add("simulate end=" + n(time) + " step=0.05");
  // Comes after the first run, whose angles request 50 has kept, and before the second, which uses
  // the offset it sends to ARRAY 1531.
  add("control 1167");
  add("deactivate request 50");
  add();
  add("! Run 2: straight running again, the wheel held straight plus the offset from ARRAY 1531");
  // Brings the car back to straight running, so that the drift of the second run does not include
  // what the first one left.
  add("settle");
  add("steer none");
  // Twice the time is the end on the clock, not a longer run: with 3 s the second run goes from 3
  // to 6.
  add("simulate end=" + n(2 * time) + " step=0.05");
  return add.text;
}

// Apart from comments the deck is a single tilt statement; it needs no simulate, request or answer
// lines.
std::optional<std::string> tiltTable(const Protocol& p, const Values& v, std::string& reason) {
  Values shown;
  const auto got = numberSettings(v, {{"rate", 0.05, 5, "deg/s"}}, shown, reason);
  if (!got) return std::nullopt;
  const auto [rate] = *got;
  Lines add{header(
      p, shown,
      "! The tilt table, as zelto-host new tilt-table writes it: the car at rest on a platform\n"
      "! whose tilt, left side up, rises until both uphill wheels have left it; the platform is\n"
      "! then held there to see whether the car comes back onto its wheels or rolls over.\n"
      "! zelto-host shows the tilt angle beside the car's static stability factor and the lift\n"
      "! threshold of its suspension, and writes them to summary.json.\n")};
  add.text += "!\n" + std::string(kCar);
  add();
  add("tilt rate=" + n(rate));
  return add.text;
}

}  // namespace

// The span looks into a constant table with static storage, so it stays valid for the whole
// program.
std::span<const Protocol> all() {
  return kProtocols;
}

const Protocol* find(std::string_view name) {
  for (const Protocol& p : kProtocols) {
    if (deck::sameWord(p.name, name)) return &p;
  }
  return nullptr;
}

// Inside this function "deck::" still means the namespace, because a name before "::" is not
// looked up among functions.
std::optional<std::string> deck(const Protocol& protocol,
                                const std::vector<std::pair<std::string, std::string>>& given,
                                std::string& reason) {
  Values values;
  std::vector<std::string> names;
  for (const Setting& s : protocol.settings) {
    // Entering every default first gives the builders a value for each setting, and makes the
    // map's keys the list of names that may be given.
    values[std::string(s.name)] = std::string(s.value);
    names.emplace_back(s.name);
  }
  // Repeats need a set of their own, as the map already holds every name from its defaults.
  std::set<std::string> seen;
  for (const auto& [name, value] : given) {
    if (!values.contains(name)) {
      std::string known;
      for (const std::string& k : names) known += (known.empty() ? "--" : ", --") + k;
      reason =
          std::string(protocol.name) + " has no setting --" + name + "; its settings are " + known;
      if (auto hint = deck::closest(name, names)) reason += "; did you mean --" + *hint + "?";
      return std::nullopt;
    }
    if (!seen.insert(name).second) {
      reason = "--" + name + " is given twice";
      return std::nullopt;
    }
    values[name] = value;
  }
  if (protocol.name == "fishhook-protocol") return fishhookProtocol(protocol, values, reason);
  if (protocol.name == "swept-steer") return sweptSteerOnly(protocol, values, reason);
  if (protocol.name == "hands-off") return handsOff(protocol, values, reason);
  // Reached for whatever name the lines above do not match, which with the present table is
  // tilt-table alone.
  return tiltTable(protocol, values, reason);
}

}  // namespace protocols
