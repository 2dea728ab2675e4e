// The steer statement: the built-in car's steering profile (none, a ramp, a step, a fishhook, or
// the hands off the wheel).
#include <cmath>
#include <limits>

#include "deck/reader.h"
#include "sys/text.h"

namespace deck::reading {

namespace {

// A steering-wheel angle no steering wheel turns to is a slip.
bool wheelAngle(Reader& r, const std::string& key, double degrees) {
  if (std::fabs(degrees) <= vehicle::kMaxSteeringWheel) return true;
  return r.failWith(key + " must be from -" + text::shortest(vehicle::kMaxSteeringWheel) + " to " +
                    text::shortest(vehicle::kMaxSteeringWheel) +
                    " (degrees of steering wheel, three turns either way), not " +
                    text::shortest(degrees));
}

// A non-negative duration or a positive rate.
bool bounded(Reader& r, const std::string& key, double& v, bool positive) {
  if (!r.number("a value for " + key, v)) return false;
  if (positive ? !(v > 0.0) : v < 0.0) {
    return r.failWith(key + (positive ? " must be positive" : " must not be negative"));
  }
  return true;
}

// steer fishhook ...: its amplitude as given or from an ARRAY, its countersteer after a dwell or
// once the roll rate falls below a threshold.
std::optional<Body> fishhookSteer(Reader& r, SteerStatement& s) {
  vehicle::Fishhook f;
  bool rollRate = false;  // dwell=roll-rate
  auto read = [&](const std::string& key) {
    if (key == "amplitude")
      return bounded(r, key, f.amplitude, false) && wheelAngle(r, key, f.amplitude);
    if (key == "array") return r.integer("an ARRAY id", s.amplitudeArray.emplace());
    if (key == "scale") return r.number("a value for scale", s.scale);
    if (key == "rate") return bounded(r, key, f.rate, true);
    if (key == "dwell") {
      rollRate = r.word("roll-rate");
      if (rollRate) return true;
      // A word that is not the one dwell takes is most likely that word, misspelt.
      if (const Token* t = r.peek(); t && !t->quoted && !number(t->text)) {
        constexpr std::string_view kWord[] = {"roll-rate"};
        return r.failAmong("seconds or roll-rate for dwell", kWord);
      }
      return bounded(r, key, f.dwell, false);
    }
    if (key == "threshold") return bounded(r, key, f.rollRateThreshold.emplace(), true);
    if (key == "hold") return bounded(r, key, f.hold, false);
    if (key == "delay") return bounded(r, key, f.delay, false);
    if (r.word("left")) {
      f.direction = 1.0;
    } else if (r.word("right")) {
      f.direction = -1.0;
    } else {
      constexpr std::string_view kDirections[] = {"left", "right"};
      return r.failAmong("left or right", kDirections);
    }
    return true;
  };
  const Given given =
      settings(r, "amplitude array scale rate dwell threshold hold direction delay", read);
  if (!given) return {};
  if (given->contains("amplitude") == given->contains("array")) {
    r.failWith("a fishhook takes either amplitude=DEG or array=ID (with scale=FACTOR)");
    return {};
  }
  if (given->contains("threshold") && !rollRate) {
    r.failWith("threshold=DEG_PER_S goes with dwell=roll-rate");
    return {};
  }
  if (rollRate) {
    f.dwell = std::numeric_limits<double>::infinity();
    if (!f.rollRateThreshold) f.rollRateThreshold = kRollRateThreshold;
  }
  s.steer = f;
  return s;
}

// A key the statement must have: false, with the error, when it was not given.
bool required(Reader& r, bool given, std::string_view expected) {
  return given || r.fail(expected);
}

}  // namespace

std::optional<Body> steerStatement(Reader& r) {
  SteerStatement s;
  if (r.word("none")) {
    if (!r.end()) return {};
    s.steer = vehicle::Straight{};
    return s;
  }
  if (r.word("hands-off")) {
    if (!r.end()) return {};
    s.steer = vehicle::HandsOff{};
    return s;
  }
  if (r.word("ramp")) {
    vehicle::Ramp ramp;
    const Given given = settings(r, "rate angle delay", [&](const std::string& key) {
      if (key == "rate")
        return r.number("the rate in degrees of steering wheel per second", ramp.rate);
      if (key == "delay") return bounded(r, key, ramp.delay, false);
      const bool read =
          r.number("the steering-wheel angle to hold, in degrees", ramp.target.emplace());
      return read && wheelAngle(r, key, *ramp.target);
    });
    if (!given ||
        !required(r, given->contains("rate"), "rate=DEG_PER_S (positive counter-clockwise)")) {
      return {};
    }
    if (ramp.target && ramp.rate == 0.0) {
      r.failWith("a ramp to an angle needs a rate other than zero");
      return {};
    }
    s.steer = ramp;
    return s;
  }
  if (r.word("step")) {
    vehicle::Step step;
    auto read = [&](const std::string& key) {
      if (key == "delay") return bounded(r, key, step.delay, false);
      return r.number("the steering-wheel angle in degrees", step.angle) &&
             wheelAngle(r, key, step.angle);
    };
    const Given given = settings(r, "angle delay", read);
    if (!given ||
        !required(r, given->contains("angle"), "angle=DEG (positive counter-clockwise)")) {
      return {};
    }
    s.steer = step;
    return s;
  }
  if (r.word("fishhook")) return fishhookSteer(r, s);
  constexpr std::string_view kKinds[] = {"none", "ramp", "step", "fishhook", "hands-off"};
  r.failAmong("none, ramp, step, fishhook or hands-off", kKinds);
  return {};
}

}  // namespace deck::reading
