#include "cases.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "model.h"
#include "plain.h"

namespace cases {
namespace {

// ---- The library, loaded by name as a host loads it ---------------------------------------

using Control = void(const double* par);
using Request = void(const int* id, const double* time, const double* par, const int* npar,
                     const int* iflag, double* result);
using Variable = void(const int* id, const double* time, const double* par, const int* npar,
                      const int* dflag, const int* iflag, double* value);

// The function of that name in the shared library at path, loaded once.
void* symbol(void*& library, const char* path, const char* name) {
  if (library == nullptr) library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  void* p = library ? dlsym(library, name) : nullptr;
  if (p == nullptr) {
    std::fprintf(stderr, "cannot find %s in %s\n", name, path);
    std::abort();
  }
  return p;
}

void* entry(const char* name) {
  static void* library = nullptr;
  return symbol(library, ZELTO_SOLVER_PATH, name);
}

Control* consub = nullptr;
Request* reqsub = nullptr;
Variable* varsub = nullptr;

void loadEntries() {
  if (consub != nullptr) return;
  consub = reinterpret_cast<Control*>(entry("CONSUB"));
  reqsub = reinterpret_cast<Request*>(entry("REQSUB"));
  varsub = reinterpret_cast<Variable*>(entry("VARSUB"));
}

// ---- The floors, loaded by name from their own shared library (floors.cpp) ----------------

void* floorEntry(const char* name) {
  static void* library = nullptr;
  return symbol(library, ZELTO_FLOORS_PATH, name);
}

Request* floor1155 = nullptr;
Request* floor1154 = nullptr;
Request* floor1163 = nullptr;
Request* floor1164 = nullptr;
Request* floor204 = nullptr;
Variable* floor1101 = nullptr;
void (*floorReleaseFiles)() = nullptr;

void loadFloors() {
  if (floor1155 != nullptr) return;
  floor1155 = reinterpret_cast<Request*>(floorEntry("floor_REQ1155"));
  floor1154 = reinterpret_cast<Request*>(floorEntry("floor_REQ1154"));
  floor1163 = reinterpret_cast<Request*>(floorEntry("floor_REQ1163"));
  floor1164 = reinterpret_cast<Request*>(floorEntry("floor_REQ1164"));
  floor204 = reinterpret_cast<Request*>(floorEntry("floor_REQ204"));
  floor1101 = reinterpret_cast<Variable*>(floorEntry("floor_VAR1101"));
  floorReleaseFiles = reinterpret_cast<void (*)()>(floorEntry("floor_release_files"));
}

void load() {
  loadEntries();
  loadFloors();
}

// What the host passes and the handlers never read, and where the results go.
const int kStatementId = 1;
const double kTime = 0.0;
const int kFlag = 0;
std::array<double, 8> result;
double value;

template <std::size_t N>
void request(Request* fn, const std::array<double, N>& par) {
  const int npar = static_cast<int>(N);
  fn(&kStatementId, &kTime, par.data(), &npar, &kFlag, result.data());
}

template <std::size_t N>
void variable(Variable* fn, const std::array<double, N>& par) {
  const int npar = static_cast<int>(N);
  fn(&kStatementId, &kTime, par.data(), &npar, &kFlag, &kFlag, &value);
}

// ---- Pieces of the control floors -----------------------------------------------------------

using namespace plain;

// A file a floor keeps open across calls, as a channel does.
struct HeldFile {
  char name[81] = {};
  int fd = -1;
};

void hold(HeldFile& f, const char (&name)[81], int flags) {
  if (f.fd >= 0 && std::strcmp(f.name, name) == 0) return;
  if (f.fd >= 0) ::close(f.fd);
  std::strcpy(f.name, name);
  f.fd = ::open(name, flags, 0666);
}

void release(HeldFile& f) {
  if (f.fd >= 0) ::close(f.fd);
  f = HeldFile{};
}

// Frees channel 68 as a model does between events, with a direction/scale record (control 1159
// closes the channel): the next handler that writes there starts its file afresh, so that a long
// series of calls does not grow it without end.
void restartChannel68() {
  static const std::array<double, 8> par{1159, 45, 1, 0, 0, 0, 0, 1};
  model::string(45, "restart.txt");
  consub(par.data());
}

void writeFile(const char* name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

// ---- Swept-steer recorder, request 1155 (right-hand event) --------------------------------

// Markers 1, 2 for "AZ"; 3, 4, 5 for "TACC" in the band, 6, 7, 8 below it.
std::array<double, 7> sweepInBand{1155, 1, 2, 3, 4, 5, 1};
std::array<double, 7> sweepOutOfBand{1155, 1, 2, 6, 7, 8, 1};

void setupSweepInBand() {
  load();
  model::function("AZ", {1, 2}, -0.052);
  model::arrayFunction("TACC", {3, 4, 5}, {15.0, 0.2 * 9806.65, -4.0});
}

void setupSweepOutOfBand() {
  load();
  model::function("AZ", {1, 2}, -0.052);
  model::arrayFunction("TACC", {6, 7, 8}, {15.0, 0.05 * 9806.65, -4.0});
}

// ---- Fishhook parameters request, request 1154 --------------------------------------------

// Velocity, direction, STRING of the log file, speed increment, initial velocity, fishhook
// direction, final velocity, multiplier, PAR(10) = L.
std::array<double, 10> fishhookL1{1154, 80, 1, 31, 5, 60, 1, 100, 1.5, 1};
std::array<double, 10> fishhookL2{1154, 80, 1, 31, 5, 60, 1, 100, 1.5, 2};
std::array<double, 10> fishhookMoving{1154, 80, 1, 31, 5, 60, 1, 100, 1.5, 2};
// The floors' own log file (STRING 32), so that they never write into the handler's. (The host
// that costs nothing has one text for every STRING: there both write the same file, each through
// a descriptor of its own.)
std::array<double, 10> floorFishhookL2{1154, 80, 1, 32, 5, 60, 1, 100, 1.5, 2};
std::array<double, 10> floorFishhookMoving{1154, 80, 1, 32, 5, 60, 1, 100, 1.5, 2};

// The host changes the velocity between two calls.
void changeVelocity(std::array<double, 10>& par) {
  par[1] = par[1] == 80.0 ? 81.0 : 80.0;
}

void setupFishhook() {
  load();
  restartChannel68();
  model::string(31, "fishhook.txt");
  model::string(32, "fishhook_floor.txt");
  floorReleaseFiles();
}

// ---- Hands-off angle, requests 1163 and 203 ------------------------------------------------

std::array<double, 3> handsOff1163{1163, 11, 12};
std::array<double, 3> handsOff203{203, 11, 12};

void setupHandsOff() {
  load();
  model::function("AZ", {11, 12}, 0.0123);
}

// ---- Accelerometer, requests 1164 and 204 and variable 1101 -------------------------------

std::array<double, 4> accel1164{1164, 21, 22, 1.0};
std::array<double, 4> accel204{204, 21, 22, 1.0};
std::array<double, 5> accel1101K1{1101, 21, 22, 1.0, 1};
std::array<double, 5> accel1101K2{1101, 21, 22, 1.0, 2};
std::array<double, 5> accel1101K3{1101, 21, 22, 1.0, 3};

void setupAccelerometer() {
  load();
  model::arrayFunction("TACC", {21, 22, 21}, {120.5, -340.25, 25.0});
  model::arrayFunction("RDISP", {21, 22}, {0.3, 0.05, -0.02});
}

// ---- Test data table, controls 102 and 1159 ------------------------------------------------

// CON102: STRING 41 names the table, PAR(3) its files_are value.
std::array<double, 3> table102{102, 41, 1.0};
std::array<double, 3> floorTable102{102, 43, 1.0};
// CON1159: STRING 42 names the file, appended to (PAR(8) = 2).
std::array<double, 8> scale1159{1159, 42, 1, 100, 0.5, 10, 2, 2};
std::array<double, 8> floorScale1159{1159, 44, 1, 100, 0.5, 10, 2, 2};

HeldFile floorTable;

void setupTable() {
  loadEntries();
  model::time(1.5);
  model::string(41, "table.txt");
  model::string(42, "scale.txt");
  model::string(43, "table_floor.txt");
  model::string(44, "scale_floor.txt");
  // Appending needs the files to exist.
  writeFile("scale.txt", "");
  writeFile("scale_floor.txt", "");
  restartChannel68();
  release(floorTable);
}

void floorTableCall() {
  static constexpr std::string_view kHeader =
      "TIRE_AND_BODY.BTT  Datafile for the RAVADERI preprocessor (Ver11.0)\r\n"
      "\r\n"
      "TABLE DOUBLE test_1\r\n"
      "----------  ------  ------\r\n";
  char name[81];
  if (!fetchName(nearest(floorTable102[1]), name)) return;
  hold(floorTable, name, O_WRONLY | O_CREAT | O_TRUNC);
  char lines[256];
  char* p = text(lines, kHeader);
  double time = 0.0;
  TIMGET(&time);
  p = fixed(fixed(text(p, "files_are"), floorTable102[2], 8, 2), time, 8, 2);
  p = text(p, "\r\n");
  writeAll(floorTable.fd, lines, static_cast<std::size_t>(p - lines));
}

void floorScaleCall() {
  const auto& p = floorScale1159;
  char name[81];
  if (!fetchName(nearest(p[1]), name)) return;
  const int flags = nearest(p[7]) == 2 ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC;
  const int fd = ::open(name, flags, 0666);
  char line[128];
  char* q = integer(text(line, "dir_and_scale-deg_are"), nearest(p[2]), 8);
  q = integer(fixed(fixed(fixed(q, p[3], 12, 2), p[4], 12, 1), p[5], 12, 1), nearest(p[6]), 8);
  q = text(q, "\r\n");
  writeAll(fd, line, static_cast<std::size_t>(q - line));
  ::close(fd);
}

// ---- Vehicle characteristics conversion, control 1151 -------------------------------------

std::array<double, 3> conversion1151{1151, 12, 1};

// A conversion control file with every key.
std::string controlFile() {
  static constexpr std::pair<const char*, const char*> kKeys[] = {
      {"condesc", "Base configuration, 205/55 R16 tires, sport damper set"},
      {"vehdesc", "C-segment sedan, 4 door"},
      {"svcfile", "vehicle.svc"},
      {"vhifile", "vehicle.vhi"},
      {"afmdate", "2020-03-14"},
      {"vehname", "ZS-204 prototype 3"},
      {"afmuser", "Vehicle dynamics, handling group"},
      {"strtype", "Rack and pinion, electric assist"},
      {"fsuptyp", "MacPherson strut"},
      {"rsuptyp", "Twist beam"},
      {"hip_pnt", "612.5"},
      {"avgsrat", "15.8"},
      {"lfpotwc", "2.1"},
      {"rfpotwc", "2.0"},
      {"lrpotwc", "1.4"},
      {"rrpotwc", "1.5"},
      {"platfax", "K&C rig, lateral compliance"},
      {"fvx_fax", "0.21"},
      {"rvx_fax", "0.18"},
      {"lfh_fax", "0.42"},
      {"lf_h_wc", "0.40"},
      {"lrh_fax", "0.33"},
      {"lr_h_wc", "0.31"},
      {"rfh_fax", "0.43"},
      {"rf_h_wc", "0.41"},
      {"rrh_fax", "0.34"},
      {"rr_h_wc", "0.30"},
      {"fvx_vcc", "0.19"},
      {"rvx_vcc", "0.17"},
  };
  std::string text = "! conversion of the full vehicle characteristics report\n";
  for (const auto& [key, value] : kKeys) text += std::string(key) + "   " + value + "\n";
  text += "endfile\n";
  return text;
}

// One report line: a label from column 5, the number field from column 40.
std::string reportLine(std::string_view label, std::string_view numbers) {
  std::string line = "    " + std::string(label);
  line.resize(39, ' ');
  return line + std::string(numbers) + "\n";
}

// A characteristics report of the size a suspension analysis writes: title block, front
// suspension, rear suspension, each characteristic with its left and right values, in newtons
// (kilogram mode: gravity is asked for).
std::string report() {
  std::string text;
  auto rule = [&] { text += " " + std::string(78, '-') + "\n"; };
  auto page = [&](std::string_view title) {
    text += "\n";
    rule();
    text += "                             " + std::string(title) + "\n";
    rule();
    text += reportLine("Characteristic", "     Average        Left       Right");
    rule();
  };
  text += "  SUSPENSION AND VEHICLE CHARACTERISTICS REPORT\n";
  text += "  Model: zs204_full_vehicle        Analysis: static equilibrium, design load\n";
  text += "  Units: length mm, angle deg, force N, stiffness N/mm\n";
  page("VEHICLE");
  text += reportLine("Total weight (N)", "          14709.975");
  text += reportLine("Front ground reaction (N)", "   8825.985    4412.99    4412.995");
  text += reportLine("Rear  ground reaction (N)", "   5883.990    2941.99    2942.000");
  text += reportLine("Wheelbase   (mm)", "   2640.000    2639.50    2640.500");
  text += reportLine("Center of gravity height (mm)", "    548.200");
  text += reportLine("Sprung mass (kg)", "   1318.000");
  page("FRONT SUSPENSION");
  const char* front[][2] = {
      {"Track width", "          1530.400"},
      {"Static loaded tire radius", "    301.250     301.200     301.300"},
      {"Toe Angle", "      0.083       0.080       0.086"},
      {"Caster Angle", "      4.812       4.800       4.824"},
      {"Camber Angle", "     -0.650      -0.640      -0.660"},
      {"Kingpin Angle", "     12.950      12.940      12.960"},
  };
  for (int sweep = 0; sweep < 4; ++sweep) {
    for (const char* name :
         {"Ride rate (N/mm)", "Wheel rate (N/mm)", "Roll center height (mm)", "Anti-dive (%)",
          "Scrub radius (mm)", "Caster trail (mm)", "Wheel travel bump (mm)",
          "Wheel travel rebound (mm)", "Toe change bump (deg/mm)", "Camber change bump (deg/mm)"}) {
      text += reportLine(name, "     24.118      24.100      24.136");
    }
    const auto& known = front[sweep % 6];
    text += reportLine(known[0], known[1]);
  }
  for (const auto& known : front) text += reportLine(known[0], known[1]);
  page("REAR SUSPENSION");
  const char* rear[][2] = {
      {"Track width", "          1512.800"},
      {"Static loaded tire radius", "    300.900     300.850     300.950"},
      {"Toe Angle", "      0.150       0.148       0.152"},
      {"Camber Angle", "     -1.250      -1.240      -1.260"},
  };
  for (int sweep = 0; sweep < 4; ++sweep) {
    for (const char* name :
         {"Ride rate (N/mm)", "Wheel rate (N/mm)", "Roll center height (mm)", "Anti-lift (%)",
          "Roll steer (%)", "Lateral compliance (mm/kN)", "Wheel travel bump (mm)",
          "Wheel travel rebound (mm)", "Toe change bump (deg/mm)", "Camber change bump (deg/mm)"}) {
      text += reportLine(name, "     21.540      21.520      21.560");
    }
    text += reportLine(rear[sweep][0], rear[sweep][1]);
  }
  // The rear caster line ends the reading.
  text += reportLine("Caster Angle", "      0.000       0.000       0.000");
  text += reportLine("Kingpin Angle", "      0.000       0.000       0.000");
  rule();
  text += "  END OF REPORT\n";
  return text;
}

// The form as the conversion writes it, for the floor to write with plain buffered I/O.
std::vector<std::string> formLines;

void setupConversion() {
  loadEntries();
  model::string(12, "convert.ctl");
  writeFile("convert.ctl", controlFile());
  writeFile("vehicle.svc", report());
  if (formLines.empty()) {
    consub(conversion1151.data());
    std::ifstream form("vehicle.vhi", std::ios::binary);
    for (std::string line; std::getline(form, line);) formLines.push_back(line + "\n");
  }
}

// Reads the report line by line and writes the form's lines, through the C library's buffered
// streams.
void floorConversionCall() {
  char line[512];
  if (std::FILE* in = std::fopen("vehicle.svc", "rb")) {
    while (std::fgets(line, sizeof line, in) != nullptr) {
    }
    std::fclose(in);
  }
  if (std::FILE* out = std::fopen("vehicle_floor.vhi", "wb")) {
    for (const std::string& l : formLines) std::fputs(l.c_str(), out);
    std::fclose(out);
  }
}

// ---- The catalogue ----------------------------------------------------------------------------

// The request and variable cases first: they run on both hosts; the control cases, which need a
// host that answers by name and id, run on hostsim only.
constexpr Case kCases[] = {
    {"REQ1155_in_band", Entry::Request, 0, setupSweepInBand, [] { request(reqsub, sweepInBand); },
     [] { request(floor1155, sweepInBand); }},
    {"REQ1155_out_of_band", Entry::Request, 0, setupSweepOutOfBand,
     [] { request(reqsub, sweepOutOfBand); }, [] { request(floor1155, sweepOutOfBand); }},
    {"REQ1154_L1", Entry::Request, 0, setupFishhook, [] { request(reqsub, fishhookL1); },
     [] { request(floor1154, fishhookL1); }},
    {"REQ1154_L2_unchanged", Entry::Request, 0, setupFishhook, [] { request(reqsub, fishhookL2); },
     [] { request(floor1154, floorFishhookL2); }},
    {"REQ1154_L2_velocity_changes", Entry::Request, 1, setupFishhook,
     [] {
       changeVelocity(fishhookMoving);
       request(reqsub, fishhookMoving);
     },
     [] {
       changeVelocity(floorFishhookMoving);
       request(floor1154, floorFishhookMoving);
     }},
    {"REQ1163", Entry::Request, 0, setupHandsOff, [] { request(reqsub, handsOff1163); },
     [] { request(floor1163, handsOff1163); }},
    {"REQ203", Entry::Request, 0, setupHandsOff, [] { request(reqsub, handsOff203); },
     [] { request(floor1163, handsOff203); }},
    {"REQ1164", Entry::Request, 0, setupAccelerometer, [] { request(reqsub, accel1164); },
     [] { request(floor1164, accel1164); }},
    {"REQ204", Entry::Request, 0, setupAccelerometer, [] { request(reqsub, accel204); },
     [] { request(floor204, accel204); }},
    {"VAR1101_K1", Entry::Variable, 0, setupAccelerometer, [] { variable(varsub, accel1101K1); },
     [] { variable(floor1101, accel1101K1); }},
    {"VAR1101_K2", Entry::Variable, 0, setupAccelerometer, [] { variable(varsub, accel1101K2); },
     [] { variable(floor1101, accel1101K2); }},
    {"VAR1101_K3", Entry::Variable, 0, setupAccelerometer, [] { variable(varsub, accel1101K3); },
     [] { variable(floor1101, accel1101K3); }},
    {"CON102", Entry::Control, -1, setupTable, [] { consub(table102.data()); }, floorTableCall},
    {"CON1159", Entry::Control, -1, setupTable, [] { consub(scale1159.data()); }, floorScaleCall},
    {"CON1151", Entry::Control, -1, setupConversion, [] { consub(conversion1151.data()); },
     floorConversionCall},
};

}  // namespace

std::span<const Case> all() {
  if (model::kAnswersById) return kCases;
  return std::span(kCases).first(static_cast<std::size_t>(
      std::ranges::find(kCases, Entry::Control, &Case::entry) - std::begin(kCases)));
}

const Case* find(std::string_view name) {
  for (const Case& c : all()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool prepare(const Case& c, void (*fn)()) {
  model::quiet(false);
  model::clearRecords();
  c.setup();
  fn();
  return model::firstError().empty();
}

std::filesystem::path enterScratchDirectory() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  std::random_device seed;
  for (;;) {
    const fs::path dir = base / ("zelto-cases-" + std::to_string(seed()));
    if (fs::create_directory(dir)) {
      fs::current_path(dir);
      return dir;
    }
  }
}

void leaveScratchDirectory(const std::filesystem::path& scratch,
                           const std::filesystem::path& previous) {
  std::filesystem::current_path(previous);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace cases
