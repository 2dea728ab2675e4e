// The steps of the car's integration: one step at a time under error control, with the dense
// output of the last one.
//
// Contract:
//   - A Stepper integrates the car's equations (evaluate, model.h) from the state it was
//     started at; step() takes one step whose error is within the tolerances (or says that
//     the step the error asks for has fallen below the smallest) and keeps the step's dense
//     output, which stateAt() reads anywhere in it.
//   - Three methods, chosen at the start: Dormand-Prince 5(4), explicit, for a car whose
//     motions are all slow against the largest step; the additive Runge-Kutta pair ARK4(3)6L
//     (Kennedy and Carpenter), explicit in everything but the tyres' lagging slips, which it
//     takes by its L-stable, stiffly accurate diagonally implicit part, for a car whose tyres'
//     lag is its fastest motion (short relaxation lengths); Rosenbrock (Boost.Odeint's, the
//     Jacobian by differences) for a car stiff in its roll plane (stiff tyres or stops, the
//     tilt table's grip).
//   - The explicit steps are at most as long as the car's fastest mode (fastestMode, model.h)
//     lets an explicit method stay stable, and at most the tolerances' largest step.
//   - Steps end on the kinks they are given (times where the input has a kink or a jump), so
//     that no step straddles one; a step that ends at a jump sees the input as it was before
//     it.
//   - The explicit steps hold each tyre's and stop's contact as it was at the step's start
//     (evaluate with Engaged, model.h), so that the equations are smooth over a step; a step
//     ends where a contact comes on or goes off (its gap changes sign, located on the dense
//     output), and the next starts from there with the contacts as they are.
//   - After a step, atEnd() is the whole evaluation of the equations at its end (loads, lifts,
//     stops): what the events and peaks read there, worked out once.
#pragma once

#include <array>
#include <boost/numeric/odeint/stepper/runge_kutta_dopri5.hpp>
#include <optional>
#include <vector>

#include "additive_pair.h"
#include "model.h"
#include "stiff.h"

namespace vehicle {

class Stepper {
 public:
  enum class Method { dormandPrince, additive, rosenbrock };

  struct Tolerances {
    double absolute = 1e-6, relative = 1e-5;
    double largestStep = 0.02;  // s
  };

  explicit Stepper(const Tolerances& tolerances);

  // Starts at state x and time t; a first step of 0 is chosen from the equations.
  void start(Method method, const Vehicle& v, const Geometry& g, const State& x, double t,
             double firstStep);
  // The kinks from now on, rising (absolute times).
  void setKinks(std::vector<Kink> kinks);
  // One step; false when the step the error asks for has fallen below `smallest` (the motion
  // stays at the last step's end). The Rosenbrock stepper throws when it cannot keep its
  // tolerance.
  bool step(const Vehicle& v, const Geometry& g, double smallest);

  Method method() const { return method_; }
  double time() const { return t1_; }
  const State& state() const { return x1_; }
  // The step the error asks for next, s.
  double stepSize() const;
  // The state at `t` within the last step.
  void stateAt(const Vehicle& v, double t, State& x);
  const Evaluation& atEnd() const { return end_; }
  const StepCounts& counts() const { return counts_; }

 private:
  bool explicitStep(const Vehicle& v, const Geometry& g, double smallest);
  // One try of each explicit method from (x1, d1) over h: the new state and the error
  // estimate; Dormand-Prince's also the derivative there (trial_ holds the evaluation), which
  // the additive pair leaves to the step once it is accepted.
  void dormandPrince(const Vehicle& v, const Geometry& g, double h, double before, State& x,
                     State& d, State& error);
  void additive(const Vehicle& v, const Geometry& g, double h, double before, State& x,
                State& error);
  // Where in the last step a contact first came on or went off, if one did.
  std::optional<double> contactChange(const Vehicle& v, const Geometry& g);
  // The longest explicit step the car's modes let stay stable, with the contacts as held.
  void boundSteps(const Vehicle& v, const Geometry& g);
  // A first step from the equations' own scales (one evaluation more).
  double firstStep(const Vehicle& v, const Geometry& g);

  Tolerances tolerances_;
  Method method_ = Method::dormandPrince;
  std::vector<Kink> kinks_;
  std::size_t nextKink_ = 0;
  // The last step ended at t1 (state x1, derivative d1); its interpolant covers the whole step
  // taken (which may have been cut short where a contact changed).
  double t1_ = 0.0;
  State x1_{}, d1_{};
  struct Dense {
    double t0 = 0.0, t1 = 0.0;
    State x0{}, d0{}, x1{}, d1{};
  } dense_;
  Engaged contacts_;
  // The step control: the longest step, the next step to try, the last accepted step's error
  // (in units of the tolerance) and whether the last try was rejected.
  double largest_ = 0.0, next_ = 0.0, lastError_ = 1e-4;
  bool rejected_ = false;
  Evaluation end_, trial_;
  // Boost.Odeint's Dormand-Prince stepper, which keeps the last step's stages for its dense
  // output.
  boost::numeric::odeint::runge_kutta_dopri5<State> explicit_;
  // The additive pair's stages: each evaluation's explicit part and its lagging slips' rates.
  std::array<State, additive::kStages> explicitPart_{};
  std::array<std::array<double, 4>, additive::kStages> lagPart_{};
  StiffStepper implicit_;
  StepCounts counts_;
};

}  // namespace vehicle
