// The implicit stepper for a stiff car: Boost.Odeint's Rosenbrock stepper with dense output,
// the Jacobian by finite differences. Boost's uBLAS, which it works on, does not compile as
// C++20 (it uses std::allocator's construct and destroy): its source is compiled as C++17, and
// this header is all the rest sees of it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace vehicle {

class StiffStepper {
 public:
  static constexpr std::size_t kSize = 27;
  using State = std::array<double, kSize>;
  // The equations: x' = f(x, t), and the scale of each state for the Jacobian's differences.
  using Function = void (*)(const void* context, const double* x, double* dxdt, double t);

  StiffStepper(double absoluteTolerance, double relativeTolerance, double maxStep);
  ~StiffStepper();
  StiffStepper(const StiffStepper& other);
  StiffStepper& operator=(const StiffStepper& other);

  void initialize(const State& x, double t, double dt);
  // One step under error control; throws when the stepper cannot keep its tolerance.
  void doStep(Function f, const void* context, const State& scale);
  double currentTime() const;
  double currentTimeStep() const;
  State currentState() const;
  void calcState(double t, State& x);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vehicle
