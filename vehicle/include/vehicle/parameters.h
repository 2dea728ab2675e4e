// The built-in car's data, as a vehicle data sheet gives it (SI units, the speed in km/h), the
// range of each value that a car can have, and the rules that tie values together.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vehicle {

enum class Model { nonlinear, linear };
// How the forward speed is driven: held at `speed` by a driver who gives the drive force it
// takes, or coasting with the throttle released (the speed falls under the tyres' drag, rolling
// resistance and air drag).
enum class Drive { hold, coast };

struct Parameters {
  Model model = Model::nonlinear;
  Drive drive = Drive::hold;
  double mass = 1600.0;           // kg, the whole car
  double sprungMass = 1440.0;     // kg, the body on its springs; the rest, the wheels, hubs and
                                  // brakes, is split between the axles as the static load is and
                                  // sits at wheel-centre height
  double yawInertia = 2800.0;     // kg m^2, about the vertical axis through the centre of gravity
  double rollInertia = 550.0;     // kg m^2, of the sprung mass about its own centre of gravity
  double frontAxle = 1.2;         // m, centre of gravity to front axle
  double rearAxle = 1.6;          // m, centre of gravity to rear axle
  double cgHeight = 0.55;         // m, sprung mass centre of gravity above the ground
  double frontRollCentre = 0.08;  // m, above the ground
  double rearRollCentre = 0.12;   // m
  double frontTrack = 1.58;       // m
  double rearTrack = 1.58;        // m
  double wheelRadius = 0.31;      // m, wheel centre above the ground at the static load
  double frontRollStiffness = 60000.0;  // N m/rad, springs and anti-roll bar
  double rearRollStiffness = 20000.0;   // N m/rad
  double frontRollDamping = 3500.0;     // N m s/rad
  double rearRollDamping = 2500.0;      // N m s/rad
  double frontRideRate = 55000.0;       // N/m, the axle's two springs in heave
  double rearRideRate = 45000.0;        // N/m
  double frontRideDamping = 4000.0;     // N s/m, the axle's two dampers in heave
  double rearRideDamping = 3200.0;      // N s/m
  double bumpTravel = 0.09;       // m, each wheel's travel from its static position to the bump
                                  // stop
  double reboundTravel = 0.10;    // m, to the rebound stop
  double stopStiffness = 500000.0;  // N/m, of each stop once touched
  double tyreStiffness = 250000.0;  // N/m, vertical, of one tyre
  double tyreDamping = 600.0;       // N s/m, vertical, of one tyre
  double frontCornering = 100000.0;     // N/rad, cornering stiffness of the front axle (both tyres)
                                        // at the static load
  double rearCornering = 180000.0;      // N/rad, of the rear axle
  double friction = 0.9;          // tyre-road friction coefficient: peak force / vertical load
  double loadSensitivity = 0.3;   // the peak friction falls by this share of the load's rise
                                  // over the static load: mu (1 - e (Fz/Fz0 - 1)), 0 to 1
  double tyreShape = 1.3;         // Magic Formula shape factor C, 1 to 2
  double relaxationLength = 0.5;  // m
  double rollingResistance = 0.012;  // -, rolling resistance force / vertical load
  double dragArea = 0.65;            // m^2, drag coefficient times frontal area (air 1.2 kg/m^3)
  double steeringRatio = 16.0;    // steering-wheel angle per road-wheel angle
  double speed = 80.0;            // km/h, the forward speed a run starts at (and a driver holds)
  // The steering system (steering_system.cpp), which moves the wheel once the driver's hands
  // are off it. Torques at the steering wheel, moments at the road wheels' kingpins.
  double steeringInertia = 0.05;  // kg m^2, steering wheel and column, with the road wheels'
                                  // inertia about their kingpins referred to the wheel
  double steeringDamping = 0.4;   // N m s/rad, at the steering wheel
  double steeringFriction = 0.0;  // N m, Coulomb friction at the steering wheel
  double columnStiffness = 120.0;  // N m/rad, torsional, between the wheel and the road wheels
                                   // (referred to the wheel)
  double pneumaticTrail = 0.03;   // m, of a front tyre at zero slip; it falls to nothing as the
                                  // tyre saturates
  double casterTrail = 0.02;      // m, of the kingpin axis ahead of the contact point
  double kingpinInclination = 12.0;  // deg
  double kingpinOffset = 0.06;    // m, from the kingpin axis to the wheel centre along the spindle
  // Sources of drift, all zero on a straight, flat and calm road with perfect tyres.
  double crown = 0.0;             // %, the road's cross-slope, positive falling to the right
  double conicity = 0.0;          // N, each tyre's lateral force at zero slip, positive to the left
  double plySteer = 0.0;          // N m, each front tyre's aligning moment at zero slip, positive
                                  // counter-clockwise seen from above (steers to the left)
  double sideWind = 0.0;          // N, at the whole car's centre of gravity, positive to the left
};

enum class Parameter {
  model,
  drive,
  mass,
  sprungMass,
  yawInertia,
  rollInertia,
  frontAxle,
  rearAxle,
  cgHeight,
  frontRollCentre,
  rearRollCentre,
  frontTrack,
  rearTrack,
  wheelRadius,
  frontRollStiffness,
  rearRollStiffness,
  frontRollDamping,
  rearRollDamping,
  frontRideRate,
  rearRideRate,
  frontRideDamping,
  rearRideDamping,
  bumpTravel,
  reboundTravel,
  stopStiffness,
  tyreStiffness,
  tyreDamping,
  frontCornering,
  rearCornering,
  friction,
  loadSensitivity,
  tyreShape,
  relaxationLength,
  rollingResistance,
  dragArea,
  steeringRatio,
  speed,
  steeringInertia,
  steeringDamping,
  steeringFriction,
  columnStiffness,
  pneumaticTrail,
  casterTrail,
  kingpinInclination,
  kingpinOffset,
  crown,
  conicity,
  plySteer,
  sideWind
};

// The range a value must keep on its own: [low, high] (an open end where `open` says so), or a
// choice of two words (stored as 0 and 1). Beyond the range a value is nothing a car has; where
// a factor of 1000 (or 3.6, or 57.3) brings it into range, the message names the likely slip.
struct ParameterName {
  std::string_view key;  // as written in a deck
  Parameter parameter;
  std::string_view unit;
  double low = 0.0;
  double high = 0.0;
  bool lowOpen = false;  // the low end itself is not allowed
  std::string_view words[2] = {};  // a choice: the words for 0 and 1
  bool choice() const { return !words[0].empty(); }
};

// Keys, units and ranges. The ranges hold every car, van and light truck: a value beyond them is
// a typing or unit slip, not a vehicle.
inline constexpr ParameterName kParameterNames[] = {
    {"model", Parameter::model, "nonlinear or linear", 0, 1, false, {"nonlinear", "linear"}},
    {"drive", Parameter::drive, "hold or coast", 0, 1, false, {"hold", "coast"}},
    {"mass", Parameter::mass, "kg", 200, 10000},
    {"sprung_mass", Parameter::sprungMass, "kg", 150, 10000},
    {"yaw_inertia", Parameter::yawInertia, "kg m^2", 100, 100000},
    {"roll_inertia", Parameter::rollInertia, "kg m^2", 20, 20000},
    {"front_axle", Parameter::frontAxle, "m", 0.3, 4.0},
    {"rear_axle", Parameter::rearAxle, "m", 0.3, 4.0},
    {"cg_height", Parameter::cgHeight, "m", 0.2, 2.5},
    {"front_roll_centre", Parameter::frontRollCentre, "m", -0.3, 1.5},
    {"rear_roll_centre", Parameter::rearRollCentre, "m", -0.3, 1.5},
    {"front_track", Parameter::frontTrack, "m", 0.8, 2.6},
    {"rear_track", Parameter::rearTrack, "m", 0.8, 2.6},
    {"wheel_radius", Parameter::wheelRadius, "m", 0.15, 0.6},
    {"front_roll_stiffness", Parameter::frontRollStiffness, "N m/rad", 1000, 1e7},
    {"rear_roll_stiffness", Parameter::rearRollStiffness, "N m/rad", 1000, 1e7},
    {"front_roll_damping", Parameter::frontRollDamping, "N m s/rad", 0, 5e5},
    {"rear_roll_damping", Parameter::rearRollDamping, "N m s/rad", 0, 5e5},
    {"front_ride_rate", Parameter::frontRideRate, "N/m", 5000, 2e6},
    {"rear_ride_rate", Parameter::rearRideRate, "N/m", 5000, 2e6},
    {"front_ride_damping", Parameter::frontRideDamping, "N s/m", 0, 1e5},
    {"rear_ride_damping", Parameter::rearRideDamping, "N s/m", 0, 1e5},
    {"bump_travel", Parameter::bumpTravel, "m", 0.01, 0.4},
    {"rebound_travel", Parameter::reboundTravel, "m", 0.01, 0.4},
    {"stop_stiffness", Parameter::stopStiffness, "N/m", 1e4, 1e8},
    {"tyre_stiffness", Parameter::tyreStiffness, "N/m", 5e4, 1e8},
    {"tyre_damping", Parameter::tyreDamping, "N s/m", 0, 1e5},
    {"front_cornering", Parameter::frontCornering, "N/rad", 5000, 2e6},
    {"rear_cornering", Parameter::rearCornering, "N/rad", 5000, 2e6},
    {"mu", Parameter::friction, "-", 0.05, 3.0},
    {"load_sensitivity", Parameter::loadSensitivity, "-", 0, 0.9},
    {"tyre_shape", Parameter::tyreShape, "-", 1.0, 1.9},
    {"relaxation_length", Parameter::relaxationLength, "m", 1e-5, 3.0},
    {"rolling_resistance", Parameter::rollingResistance, "-", 0, 0.05},
    {"drag_area", Parameter::dragArea, "m^2", 0, 10},
    {"steering_ratio", Parameter::steeringRatio, "-", 5, 40},
    {"speed", Parameter::speed, "km/h", 1, 300},
    {"steering_inertia", Parameter::steeringInertia, "kg m^2", 0, 1.0, true},
    {"steering_damping", Parameter::steeringDamping, "N m s/rad", 0, 20},
    {"steering_friction", Parameter::steeringFriction, "N m", 0, 20},
    {"column_stiffness", Parameter::columnStiffness, "N m/rad", 5, 1e5},
    {"pneumatic_trail", Parameter::pneumaticTrail, "m", 0, 0.15},
    {"caster_trail", Parameter::casterTrail, "m", 0, 0.15},
    {"kingpin_inclination", Parameter::kingpinInclination, "deg", 0, 25},
    {"kingpin_offset", Parameter::kingpinOffset, "m", 0, 0.2},
    {"crown", Parameter::crown, "%", -10, 10},
    {"conicity", Parameter::conicity, "N", -2000, 2000},
    {"ply_steer", Parameter::plySteer, "N m", -200, 200},
    {"side_wind", Parameter::sideWind, "N", -20000, 20000},
};

const ParameterName* findParameter(std::string_view key);

// What is wrong with a value on its own, as a deck error's text: "track must be from 0.8 to
// 2.6 (m), not 1580: it looks like mm"; nullopt for a value in range.
std::optional<std::string> outOfRange(const ParameterName& name, double value);

// Sets one parameter; a choice is the index of its word.
void set(Parameters& p, Parameter which, double value);
double get(const Parameters& p, Parameter which);

// The first rule that ties values together and that the car breaks, naming the key and its
// allowed range; nullopt for a car the models take.
struct Violation {
  std::string_view key;
  std::string message;
};
std::optional<Violation> check(const Parameters& p);

// The largest steering-wheel angle a deck may ask for, degrees either way.
inline constexpr double kMaxSteeringWheel = 1080.0;

}  // namespace vehicle
