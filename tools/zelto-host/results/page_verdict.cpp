// The verdict a run page opens with, in words: the protocol's where the run has one (where it
// tips up, what is missing or cut short), else how the run ended and what its simulations did.
#include <algorithm>

#include "page_html.h"
#include "page_sections.h"

namespace pages {

namespace {

// Changes an ASCII small letter only, so text that begins with a digit, or is empty, comes back as
// it was.
std::string firstUpper(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// `last` stands before the final part alone, with commas between the others: three parts give "a,
// b and c", two give "a and b", none an empty string.
std::string joinWords(const std::vector<std::string>& parts, const std::string& last = " and ") {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? last : ", ";
    out += parts[i];
  }
  return out;
}

// "56 km/h left first and 64 km/h right first": the cells of the protocol where `has` holds.
std::vector<std::string> cellsWhere(const Verdict& v, bool (*has)(const VerdictCell&)) {
  std::vector<std::string> out;
  for (const VerdictSpeed& s : v.speeds) {
    // Presence is tested first, so `has` is not asked about a direction without a run.
    const bool l = s.left.present && has(s.left), r = s.right.present && has(s.right);
    if (l && r)
      out.push_back(speedText(s.speed) + " (left and right first)");
    else if (l)
      out.push_back(speedText(s.speed) + " (left first)");
    else if (r)
      out.push_back(speedText(s.speed) + " (right first)");
  }
  return out;
}

std::string directionWords(const std::string& d) {
  if (d == "left and right") return "left first and right first";
  if (d == "left" || d == "right") return d + " first";
  return d;
}

// Gives a simulation one event at most: a roll-over hides a spin-out, and either hides a two-wheel
// lift. Simulations with none of them are passed over, and with no events at all the text is
// empty.
std::string eventsOfRuns(const std::vector<Simulation>& sims) {
  std::vector<std::string> parts;
  for (const Simulation& s : sims) {
    const std::string who = "simulation " + std::to_string(s.number);
    if (s.rolledOver) {
      parts.push_back(who + " rolled over" +
                      (s.rolledOverTime ? " at t = " + fixed(*s.rolledOverTime, 2) + " s" : ""));
    } else if (s.spunOut) {
      parts.push_back(who + " spun out" +
                      (s.spunOutTime ? " at t = " + fixed(*s.spunOutTime, 2) + " s" : ""));
    } else if (s.twoWheelLiftTime) {
      parts.push_back(who + " lifted both " + s.twoWheelSide +
                      " wheels at t = " + fixed(*s.twoWheelLiftTime, 2) + " s");
    }
  }
  // Six events are listed in full; seven become five and "2 more", so the shortened list never
  // says "1 more".
  if (parts.size() > 6) {
    const std::size_t more = parts.size() - 5;
    parts.resize(5);
    parts.push_back(std::to_string(more) + " more (see the summary table)");
  }
  return parts.empty() ? std::string() : firstUpper(joinWords(parts, "; ")) + ".";
}

}  // namespace

// Goes from the least evidence to the most general case: a folder with neither summary nor ending
// returns at once, a protocol's verdict returns from its own branch, and only a run without one is
// described by its state, its log's ending or its simulations. `kind` becomes a class name in
// verdictBlock, while `head` and `detail` are the words shown.
VerdictText verdictText(const RunFolder& run) {
  const Summary& s = run.summary;
  VerdictText out;
  if (!run.hasSummary && run.ending.empty()) {
    out.kind = "failed";
    out.head = run.problems.empty() ? "No result: this folder holds no summary and no run log"
                                    : "No result: the run's summary cannot be read";
    out.detail = run.problems.empty() ? "" : run.problems.front();
    return out;
  }
  // Collected ahead of the protocol because both branches below use it. A cut state takes
  // precedence over the cutShort mark, so a simulation is named once.
  std::vector<std::string> cut;
  for (const Simulation& sim : s.simulations) {
    if (cutState(sim.state)) {
      cut.push_back("simulation " + std::to_string(sim.number) + " " + sim.state +
                    (sim.interruptedAt ? " at t = " + fixed(*sim.interruptedAt, 2) + " s" : ""));
    } else if (sim.cutShort) {
      cut.push_back("simulation " + std::to_string(sim.number) + " cut short" +
                    (sim.cutShortWhy.empty() ? "" : ": " + sim.cutShortWhy));
    }
  }
  if (s.verdict) {
    const Verdict& v = *s.verdict;
    const auto cutCells = cellsWhere(v, [](const VerdictCell& c) { return c.cutShort; });
    const auto rolled = cellsWhere(v, [](const VerdictCell& c) { return c.rolledOver; });
    const auto spun = cellsWhere(v, [](const VerdictCell& c) { return c.spunOut; });
    // What the protocol records as missing makes it incomplete; a direction the deck has no
    // runs for is said, not counted as cut.
    const std::vector<std::string>& gaps = v.missing;
    std::vector<std::string> absent;
    bool anyLeft = false, anyRight = false;
    for (const VerdictSpeed& sp : v.speeds) {
      anyLeft = anyLeft || sp.left.present;
      anyRight = anyRight || sp.right.present;
      if (!sp.left.present) absent.push_back(speedText(sp.speed) + " left first");
      if (!sp.right.present) absent.push_back(speedText(sp.speed) + " right first");
    }
    const std::string directions = anyLeft && anyRight ? "left first and right first"
                                   : anyLeft           ? "left first only"
                                                       : "right first only";
    // Tested before lowestTipUp, so a single cut run keeps the protocol from the kinds "tip" and
    // "ok". A tip-up already found is then reported only as seen among the runs made.
    const bool incomplete = v.state == "incomplete" || !gaps.empty() || !cutCells.empty() ||
                            !cut.empty() || (s.state && cutState(*s.state));
    std::vector<std::string> detail;
    if (incomplete) {
      out.kind = "incomplete";
      out.head = v.lowestTipUp ? "Incomplete protocol: tips up from " + speedText(*v.lowestTipUp) +
                                     " among the runs made"
                               : "Incomplete protocol: no verdict";
      if (!cutCells.empty()) detail.push_back("cut short: " + joinWords(cutCells));
      if (!gaps.empty()) detail.push_back("without an answer: " + joinWords(gaps));
      if (!cut.empty()) detail.push_back(joinWords(cut));
      if (s.state && cutState(*s.state)) detail.push_back("the run " + *s.state);
    } else if (v.lowestTipUp) {
      out.kind = "tip";
      out.head = "Tips up from " + speedText(*v.lowestTipUp) +
                 (v.lowestDirection.empty() ? "" : " (" + directionWords(v.lowestDirection) + ")");
    } else {
      out.kind = "ok";
      // The starting values lie far outside real speeds, so the first speed replaces both, and
      // they are printed only if there was one. A single speed is written once, not as a range.
      double lo = 1e300, hi = -1e300;
      for (const VerdictSpeed& sp : v.speeds)
        lo = std::min(lo, sp.speed), hi = std::max(hi, sp.speed);
      out.head = "No tip-up at any speed tested";
      if (!v.speeds.empty()) {
        detail.push_back((lo == hi ? speedText(lo) : shortNumber(lo) + "\u2013" + speedText(hi)) +
                         ", " + directions);
      }
    }
    if (!rolled.empty()) detail.push_back("rolls over at " + joinWords(rolled));
    if (!spun.empty()) detail.push_back("spins out at " + joinWords(spun));
    // Gaps at single speeds are listed only if both directions occur somewhere. A direction absent
    // throughout gets one sentence instead of an entry for each speed.
    if (!absent.empty() && (anyLeft && anyRight)) {
      detail.push_back("no runs in the deck for " + joinWords(absent));
    } else if (!anyRight || !anyLeft) {
      detail.push_back(std::string("the deck has no ") + (anyLeft ? "right" : "left") +
                       "-first runs");
    }
    // Added whatever the kind of verdict, so the list is not empty when it is joined below.
    detail.push_back("tip-up: both wheels of one side " + shortNumber(v.tipUpLift) +
                     " mm or more off the road at once");
    for (std::size_t i = 0; i < detail.size(); ++i) {
      out.detail += (i ? "; " : "") + (i ? detail[i] : firstUpper(detail[i]));
    }
    out.detail += ".";
    return out;
  }
  // No protocol: how the run ended.
  if (s.state) {
    out.head = "Run " + *s.state + (s.endedAt ? " at t = " + *s.endedAt : std::string());
    // A state that is not a cut one is plain. Of the cut ones, "interrupted" gives incomplete and
    // the others give failed.
    out.kind = !cutState(*s.state) ? "plain" : *s.state == "interrupted" ? "incomplete" : "failed";
  } else if (!run.ending.empty()) {
    out.head = firstUpper(run.ending);
    // Compares run.ending itself, as the copy in `head` has been capitalised and would not match.
    // An ending with neither prefix counts as failed.
    out.kind = run.ending.starts_with("run completed")     ? "plain"
               : run.ending.starts_with("run interrupted") ? "incomplete"
                                                           : "failed";
  } else if (!cut.empty()) {
    out.head = "Run cut short";
    out.kind = "incomplete";
  } else {
    out.head = "Run completed: " + std::to_string(s.count) + " simulation" +
               (s.count == 1 ? "" : "s") + " in the summary";
    out.kind = "plain";
  }
  // A run can reach its end although one of its simulations was cut short, and must not look whole
  // then. A failed run keeps its kind.
  if (out.kind == "plain" && !cut.empty()) out.kind = "incomplete";
  // The text grows from the back: the following lines put the cut simulations and then the reason
  // in front of the events, so the cause is read first.
  std::string detail = eventsOfRuns(s.simulations);
  if (!cut.empty()) detail = firstUpper(joinWords(cut, "; ")) + ". " + detail;
  if (s.reason && s.state && cutState(*s.state)) detail = firstUpper(*s.reason) + ". " + detail;
  for (const TiltTable& t : s.tiltTables) {
    detail += (detail.empty() ? "" : " ") + std::string("Tilt table (line ") +
              std::to_string(t.line) + "): lifts at " + fixed(t.liftAngle, 2) +
              "\u00b0, static stability factor " + fixed(t.ssf, 3) +
              (t.rolledOver ? ", rolled over." : ".");
  }
  out.detail = detail;
  return out;
}

// The texts may carry file contents and error messages, so each passes through escape before it
// enters the markup. An empty detail leaves its element out.
std::string verdictBlock(const VerdictText& v, const std::string& id) {
  std::string out = "<div class=\"verdict " + escape(v.kind) + "\" id=\"" + escape(id) +
                    "\"><div class=\"head\">" + escape(v.head) + "</div>";
  if (!v.detail.empty()) out += "<div class=\"detail\">" + escape(v.detail) + "</div>";
  return out + "</div>\n";
}

}  // namespace pages
