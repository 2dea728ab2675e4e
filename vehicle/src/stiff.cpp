/*
 * Adapts Boost.Odeint's Rosenbrock stepper, with step control and dense output, to a right-hand
 * side given as a plain function pointer and context over fixed-size arrays. Each step wraps that
 * function twice, as the system and as a Jacobian made by differences, and states are copied
 * between the arrays and uBLAS vectors on the way in and out. Stepping and reading both need an
 * earlier initialize, since the integrator does not exist before it.
 */
#include "stiff.h"

#include <algorithm>
#include <boost/numeric/odeint/stepper/rosenbrock4.hpp>
#include <boost/numeric/odeint/stepper/rosenbrock4_controller.hpp>
#include <boost/numeric/odeint/stepper/rosenbrock4_dense_output.hpp>
#include <cmath>
#include <optional>
#include <utility>

namespace vehicle {

namespace odeint = boost::numeric::odeint;
using Vector = boost::numeric::ublas::vector<double>;
using Matrix = boost::numeric::ublas::matrix<double>;
using Controller = odeint::rosenbrock4_controller<odeint::rosenbrock4<double>>;
using Dense = odeint::rosenbrock4_dense_output<Controller>;

struct StiffStepper::Impl {
  double absolute, relative, maxStep;
  std::optional<Dense> dense;  // built anew at each start: it cannot be assigned
  Vector buffer = Vector(kSize);
};

namespace {

// Passes the vectors' storage straight to the function, which relies on uBLAS keeping the elements
// contiguous.
struct System {
  StiffStepper::Function f;
  const void* context;
  void operator()(const Vector& x, Vector& d, double t) const { f(context, &x[0], &d[0], t); }
};

// Forward differences, each state moved by a step fit to its size.
struct Jacobian {
  StiffStepper::Function f;
  const void* context;
  const StiffStepper::State* scale;
  // Costs kSize + 2 calls of f: the base, one per state and one for time.
  void operator()(const Vector& s, Matrix& j, double t, Vector& dfdt) const {
    constexpr std::size_t n = StiffStepper::kSize;
    StiffStepper::State x, base, moved;
    for (std::size_t i = 0; i < n; ++i) x[i] = s[i];
    f(context, x.data(), base.data(), t);
    for (std::size_t k = 0; k < n; ++k) {
      const double keep = x[k];
      // The scale keeps the move from vanishing at a state near zero: with scale 1e-3, a state of
      // 0 moves by 1e-10, one of 20 by 2e-6.
      x[k] = keep + 1e-7 * std::max(std::fabs(keep), (*scale)[k]);
      // The move as rounded in x[k], not as asked for, so the quotient divides by the change f
      // really saw.
      const double step = x[k] - keep;
      f(context, x.data(), moved.data(), t);
      x[k] = keep;
      for (std::size_t i = 0; i < n; ++i) j(i, k) = (moved[i] - base[i]) / step;
    }
    const double ht = 1e-7 * std::max(1.0, std::fabs(t));
    f(context, x.data(), moved.data(), t + ht);
    for (std::size_t i = 0; i < n; ++i) dfdt[i] = (moved[i] - base[i]) / ht;
  }
};

}  // namespace

StiffStepper::StiffStepper(double absoluteTolerance, double relativeTolerance, double maxStep)
    : impl_(new Impl{absoluteTolerance, relativeTolerance, maxStep, std::nullopt, Vector(kSize)}) {}
StiffStepper::~StiffStepper() = default;
StiffStepper::StiffStepper(const StiffStepper& other) : impl_(new Impl(*other.impl_)) {}
StiffStepper& StiffStepper::operator=(const StiffStepper& other) {
  // The copy is complete before the old Impl goes, so a throw while copying leaves this object as
  // it was.
  if (this != &other) impl_.reset(new Impl(*other.impl_));
  return *this;
}

void StiffStepper::initialize(const State& x, double t, double dt) {
  impl_->dense.emplace(Controller(impl_->absolute, impl_->relative, impl_->maxStep));
  for (std::size_t i = 0; i < kSize; ++i) impl_->buffer[i] = x[i];
  impl_->dense->initialize(impl_->buffer, t, dt);
}

void StiffStepper::doStep(Function f, const void* context, const State& scale) {
  // Only pointers are wrapped, so context and scale need to live just until this call returns.
  impl_->dense->do_step(std::make_pair(System{f, context}, Jacobian{f, context, &scale}));
}

double StiffStepper::currentTime() const {
  return impl_->dense->current_time();
}

double StiffStepper::currentTimeStep() const {
  return impl_->dense->current_time_step();
}

StiffStepper::State StiffStepper::currentState() const {
  State s;
  const Vector& x = impl_->dense->current_state();
  for (std::size_t i = 0; i < kSize; ++i) s[i] = x[i];
  return s;
}

// Meant for t within the last step; it overwrites the shared buffer, not the integrator's own
// state.
void StiffStepper::calcState(double t, State& x) {
  impl_->dense->calc_state(t, impl_->buffer);
  for (std::size_t i = 0; i < kSize; ++i) x[i] = impl_->buffer[i];
}

}  // namespace vehicle
