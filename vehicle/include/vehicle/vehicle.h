// The built-in car, driven by a steering-wheel input: everything of it that its host includes.
// Two models:
//
//   nonlinear (the default): a roll-plane model of a car on four tyres. The body (sprung mass)
//     moves laterally, heaves, rolls and pitches. Each axle (unsprung mass at wheel-centre height)
//     extends and rolls on its two tyres, and hangs from the body by one joint at its roll
//     centre, a pin in a slot of the body, through which the lateral force passes between axle
//     and body; a ride spring and damper act along the slot and a roll spring and damper about
//     the pin, and each wheel's suspension travel ends at a bump and a rebound stop. Each tyre
//     pushes on the road only: its vertical force comes from its deflection and is zero once the
//     wheel has risen off the road, whose height above the road (the lift) is then part of the
//     motion. The lateral tyre forces come from a Magic Formula tyre at a slip that lags the
//     wheel's over a relaxation length, on the actual vertical load. Yaw and the forward speed
//     are states: a driver holds the speed (the drive force it takes is an output) or the car
//     coasts. With both wheels of one side up the whole car tips about its outer wheels, and
//     once its centre of gravity has passed over their contact line gravity no longer brings it
//     back: it has rolled over, and the motion ends there, as it does at a spin-out and, coasting,
//     at rest (motion.h). Its exact static equilibrium gives its lift thresholds
//     (closed_forms.h). docs/zelto-host.md gives the equations.
//   linear: the single-track (bicycle) model with linear tyres, no roll and a constant speed.
//
// Its host answers from the outputs (outputs.h, SI units) the host functions a deck hands to
// the car: the steering-wheel angle, the lateral acceleration of its centre of gravity and its
// yaw and roll angles.
//
//   parameters.h       the car's values: one table of key, unit, default, range and docs
//   state.h            what the equations integrate
//   steering.h         the driver's steering-wheel inputs
//   motion.h           the car in motion: advance, settle, the steering profile
//   events.h           what happened: lifts, tip-up, rollover, spin
//   outputs.h          what the car shows, in SI units
//   closed_forms.h     the closed forms checked against the simulated car
//   steering_system.h  the wheel with the hands off, and its closed forms
//   tilt_table.h       the car on a tilting platform
#pragma once

#include "closed_forms.h"
#include "events.h"
#include "motion.h"
#include "outputs.h"
#include "parameters.h"
#include "state.h"
#include "steering.h"
#include "steering_system.h"
#include "tilt_table.h"
