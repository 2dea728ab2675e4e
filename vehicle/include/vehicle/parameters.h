// The built-in car's data, as a vehicle data sheet gives it.
//
// Contract:
//   - kParameterNames is the one place that declares a value of the car: its key as a deck
//     writes it, the member of Parameters it sets, its unit, its default, the range a car can
//     have it in and a line for the docs. Parameters' members carry no defaults of their own:
//     a default-built Parameters takes the table's.
//   - The units are SI, but for the speed (km/h), the kingpin inclination (deg) and the crown
//     (%), which a data sheet gives so.
//   - findParameter, outOfRange, set and get read and write one value by its entry; check
//     tells the first value, or rule between values, that no car has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vehicle {

enum class Model { nonlinear, linear };
// How the forward speed is driven: held at `speed` by a driver who gives the drive force it
// takes, or coasting with the throttle released (the speed falls under the tyres' drag, rolling
// resistance and air drag).
enum class Drive { hold, coast };
// What a spin-out does: end the motion there, as a rollover does (past the spin no tyre data
// hold), or let the car slide on.
enum class AfterSpin { end, carryOn };

// The car's values; each member's unit, default and meaning are in kParameterNames.
struct Parameters {
  Parameters();
  Model model;
  Drive drive;
  AfterSpin afterSpin;
  double mass, sprungMass, yawInertia, rollInertia, pitchInertia;
  double frontAxle, rearAxle, cgHeight, frontRollCentre, rearRollCentre;
  double frontTrack, rearTrack, wheelRadius;
  double frontRollStiffness, rearRollStiffness, frontRollDamping, rearRollDamping;
  double frontRideRate, rearRideRate, frontRideDamping, rearRideDamping;
  double bumpTravel, reboundTravel, stopStiffness, stopDamping;
  double tyreStiffness, tyreDamping, frontCornering, rearCornering;
  double friction, loadSensitivity, tyreShape, relaxationLength;
  double rollingResistance, dragArea, steeringRatio, speed;
  double steeringInertia, steeringDamping, steeringFriction, columnStiffness;
  double pneumaticTrail, casterTrail, kingpinInclination, kingpinOffset;
  double crown, conicity, plySteer, sideWind;
};

// Which value of the car: the member of Parameters that holds it.
using Parameter = std::variant<double Parameters::*, Model Parameters::*, Drive Parameters::*,
                               AfterSpin Parameters::*>;

// One value of the car. Its range is [low, high] (the low end left out where `lowOpen` says
// so), or a choice of two words (stored as 0 and 1). Beyond the range a value is nothing a car
// has; where a factor of 1000 (or 3.6, or 57.3) brings it into range, the message names the
// likely slip.
struct ParameterName {
  std::string_view key;  // as written in a deck
  Parameter parameter;
  std::string_view unit;
  double fallback = 0.0;  // the default
  double low = 0.0;
  double high = 0.0;
  std::string_view docs;  // what it is, as the docs' table says it
  bool lowOpen = false;   // the low end itself is not allowed
  std::string_view words[2] = {};  // a choice: the words for 0 and 1
  bool choice() const { return !words[0].empty(); }
};

// The ranges hold every car, van and light truck: a value beyond them is a typing or unit
// slip, not a vehicle. The defaults are a mid-size passenger car that understeers.
inline constexpr ParameterName kParameterNames[] = {
    {"model", &Parameters::model, "nonlinear or linear", 0, 0, 1,
     "the roll-plane car on four tyres, or the single-track linear model", false,
     {"nonlinear", "linear"}},
    {"drive", &Parameters::drive, "hold or coast", 0, 0, 1,
     "a driver holds the speed, or the throttle is released", false, {"hold", "coast"}},
    {"after_spin", &Parameters::afterSpin, "end or continue", 0, 0, 1,
     "a spin-out ends the motion, or the car slides on", false, {"end", "continue"}},
    {"mass", &Parameters::mass, "kg", 1600, 200, 10000,
     "m, the whole car"},
    // The rest of the mass, the wheels, hubs and brakes, is split between the axles as the
    // static load is and sits at wheel-centre height.
    {"sprung_mass", &Parameters::sprungMass, "kg", 1440, 150, 10000,
     "m_s, the body on its springs"},
    {"yaw_inertia", &Parameters::yawInertia, "kg m^2", 2800, 100, 100000,
     "I_z, about the vertical axis through the centre of gravity"},
    {"roll_inertia", &Parameters::rollInertia, "kg m^2", 550, 20, 20000,
     "I_s, of the sprung mass about its own centre of gravity"},
    {"pitch_inertia", &Parameters::pitchInertia, "kg m^2", 2400, 50, 100000,
     "I_y, of the sprung mass about its own centre of gravity"},
    {"front_axle", &Parameters::frontAxle, "m", 1.2, 0.3, 4.0,
     "a, centre of gravity to front axle"},
    {"rear_axle", &Parameters::rearAxle, "m", 1.6, 0.3, 4.0,
     "b, centre of gravity to rear axle"},
    {"cg_height", &Parameters::cgHeight, "m", 0.55, 0.2, 2.5,
     "h, sprung mass centre of gravity above the ground"},
    {"front_roll_centre", &Parameters::frontRollCentre, "m", 0.08, -0.3, 1.5,
     "front roll centre above the ground"},
    {"rear_roll_centre", &Parameters::rearRollCentre, "m", 0.12, -0.3, 1.5,
     "rear roll centre above the ground"},
    {"front_track", &Parameters::frontTrack, "m", 1.58, 0.8, 2.6,
     "T_f"},
    {"rear_track", &Parameters::rearTrack, "m", 1.58, 0.8, 2.6,
     "T_r"},
    {"wheel_radius", &Parameters::wheelRadius, "m", 0.31, 0.15, 0.6,
     "r, wheel centre above the ground at the static load"},
    {"front_roll_stiffness", &Parameters::frontRollStiffness, "N m/rad", 60000, 1000, 1e7,
     "K_f, springs and anti-roll bar"},
    {"rear_roll_stiffness", &Parameters::rearRollStiffness, "N m/rad", 20000, 1000, 1e7,
     "K_r"},
    {"front_roll_damping", &Parameters::frontRollDamping, "N m s/rad", 3500, 0, 5e5,
     "of the body's roll on the front axle"},
    {"rear_roll_damping", &Parameters::rearRollDamping, "N m s/rad", 2500, 0, 5e5,
     "on the rear axle"},
    {"front_ride_rate", &Parameters::frontRideRate, "N/m", 55000, 5000, 2e6,
     "k_f, the front axle's two springs in heave"},
    {"rear_ride_rate", &Parameters::rearRideRate, "N/m", 45000, 5000, 2e6,
     "k_r"},
    {"front_ride_damping", &Parameters::frontRideDamping, "N s/m", 4000, 0, 1e5,
     "the front axle's two dampers in heave"},
    {"rear_ride_damping", &Parameters::rearRideDamping, "N s/m", 3200, 0, 1e5,
     "the rear axle's"},
    {"bump_travel", &Parameters::bumpTravel, "m", 0.09, 0.01, 0.4,
     "each wheel's travel from static to its bump stop"},
    {"rebound_travel", &Parameters::reboundTravel, "m", 0.10, 0.01, 0.4,
     "to its rebound stop"},
    {"stop_stiffness", &Parameters::stopStiffness, "N/m", 500000, 1e4, 1e8,
     "of each stop once touched"},
    {"stop_damping", &Parameters::stopDamping, "-", 0.2, 0, 1,
     "of each stop, as a share of the critical damping of a wheel on it"},
    {"tyre_stiffness", &Parameters::tyreStiffness, "N/m", 250000, 5e4, 1e8,
     "k_t, vertical, of one tyre"},
    {"tyre_damping", &Parameters::tyreDamping, "N s/m", 600, 0, 1e5,
     "vertical, of one tyre"},
    {"front_cornering", &Parameters::frontCornering, "N/rad", 100000, 5000, 2e6,
     "cornering stiffness of the front axle (both tyres) at the static load"},
    {"rear_cornering", &Parameters::rearCornering, "N/rad", 180000, 5000, 2e6,
     "cornering stiffness of the rear axle"},
    {"mu", &Parameters::friction, "-", 0.9, 0.05, 3.0,
     "mu, tyre-road friction: peak force / load at the static load"},
    // The peak friction falls by this share of the load's rise over the static load:
    // mu (1 - e (Fz/Fz0 - 1)).
    {"load_sensitivity", &Parameters::loadSensitivity, "-", 0.3, 0, 0.9,
     "e"},
    {"tyre_shape", &Parameters::tyreShape, "-", 1.3, 1.0, 1.9,
     "C, the Magic Formula's shape factor"},
    {"relaxation_length", &Parameters::relaxationLength, "m", 0.5, 1e-5, 3.0,
     "sigma (under 0.5 mm: instant)"},
    {"rolling_resistance", &Parameters::rollingResistance, "-", 0.012, 0, 0.05,
     "c_r, rolling resistance force / vertical load"},
    {"drag_area", &Parameters::dragArea, "m^2", 0.65, 0, 10,
     "C_dA, drag coefficient times frontal area (air 1.2 kg/m^3)"},
    {"steering_ratio", &Parameters::steeringRatio, "-", 16, 5, 40,
     "steering-wheel angle per road-wheel angle"},
    {"speed", &Parameters::speed, "km/h", 80, 1, 300,
     "u, the forward speed a run starts at, and that a driver holds"},
    // The steering system, which moves the wheel once the driver's hands are off it. Torques
    // at the steering wheel, moments at the road wheels' kingpins.
    {"steering_inertia", &Parameters::steeringInertia, "kg m^2", 0.05, 0, 1.0,
     "J, steering wheel and column, with the road wheels' inertia about their kingpins "
     "referred to the wheel", true},
    {"steering_damping", &Parameters::steeringDamping, "N m s/rad", 0.4, 0, 20,
     "c, at the steering wheel"},
    {"steering_friction", &Parameters::steeringFriction, "N m", 0, 0, 20,
     "Coulomb friction at the steering wheel"},
    {"column_stiffness", &Parameters::columnStiffness, "N m/rad", 120, 5, 1e5,
     "k_c, torsional, between the wheel and the road wheels (referred to the wheel)"},
    {"pneumatic_trail", &Parameters::pneumaticTrail, "m", 0.03, 0, 0.15,
     "of a front tyre at zero slip; it falls to nothing as the tyre saturates"},
    {"caster_trail", &Parameters::casterTrail, "m", 0.02, 0, 0.15,
     "of the kingpin axis ahead of the contact point"},
    {"kingpin_inclination", &Parameters::kingpinInclination, "deg", 12, 0, 25,
     "sigma"},
    {"kingpin_offset", &Parameters::kingpinOffset, "m", 0.06, 0, 0.2,
     "d, from the kingpin axis to the wheel centre along the spindle"},
    // Sources of drift, all zero on a straight, flat and calm road with perfect tyres.
    {"crown", &Parameters::crown, "%", 0, -10, 10,
     "the road's cross-slope, positive falling to the right"},
    {"conicity", &Parameters::conicity, "N", 0, -2000, 2000,
     "each tyre's lateral force at zero slip, positive to the left"},
    {"ply_steer", &Parameters::plySteer, "N m", 0, -200, 200,
     "each front tyre's aligning moment at zero slip, positive steering to the left"},
    {"side_wind", &Parameters::sideWind, "N", 0, -20000, 20000,
     "at the whole car's centre of gravity, positive to the left"},
};

const ParameterName* findParameter(std::string_view key);

// What is wrong with a value on its own, as a deck error's text: "track must be from 0.8 to
// 2.6 (m), not 1580: it looks like mm"; nullopt for a value in range.
std::optional<std::string> outOfRange(const ParameterName& name, double value);

// Sets one value; a choice is the index of its word.
void set(Parameters& p, Parameter which, double value);
double get(const Parameters& p, Parameter which);

// The first rule that ties values together and that the car breaks, naming the key and its
// allowed range; nullopt for a car the models take.
struct Violation {
  std::string_view key;
  std::string message;
};
std::optional<Violation> check(const Parameters& p);

}  // namespace vehicle
