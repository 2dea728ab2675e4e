// The services of a host that costs nothing (nullhost.h).
#include "nullhost.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// The services need unmangled names and must stay exported even in a program built with hidden
// symbols, or the library could not resolve them at load.
#define NULLHOST_SERVICE extern "C" __attribute__((visibility("default")))

namespace {

double functionValue = 0.0;
std::array<double, 3> arrayValues{};
// The STRING text, blank-filled to the longest text the library asks for.
constexpr std::size_t kTextLength = 100;
// Holds zero bytes, not blanks, until the first setString.
char stringText[kTextLength];
int stringCount = 0;
double arrayFirst = 0.0;
double simulationTime = 0.0;

int errors = 0;
char firstMessage[128];
// The message has no terminating null; this length alone tells how much of the buffer counts.
std::size_t firstLength = 0;

}  // namespace

namespace nullhost {

void setFunction(double value) {
  functionValue = value;
}
void setArrayFunction(const std::array<double, 3>& values) {
  arrayValues = values;
}
void setString(std::string_view text) {
  // Blanking first keeps the tail of a longer earlier text from showing. "abc" gives 97 trailing
  // blanks and a count of 3; a text of 120 characters is cut to 100.
  std::memset(stringText, ' ', kTextLength);
  stringCount = static_cast<int>(std::min(text.size(), kTextLength));
  std::memcpy(stringText, text.data(), static_cast<std::size_t>(stringCount));
}
void setArray(double first) {
  arrayFirst = first;
}
void setTime(double time) {
  simulationTime = time;
}
int errorCount() {
  return errors;
}
std::string_view firstError() {
  // A view into the static buffer: copy it before clearErrors and a new report overwrite the
  // characters.
  return {firstMessage, firstLength};
}
void clearErrors() {
  errors = 0;
  // The old characters stay in the buffer; zero length hides them.
  firstLength = 0;
}

}  // namespace nullhost

NULLHOST_SERVICE void GTSTRG(const int*, char* text, std::size_t text_len, int* count, int* error) {
  // The copy stops at the caller's buffer, but the count does not: 80 characters of room and a
  // 100-character text still give 100, so callers clamp it as plain::fetchName does.
  std::memcpy(text, stringText, std::min(text_len, kTextLength));
  *count = stringCount;
  *error = 0;
}

NULLHOST_SERVICE void GTARAY(const int*, double* values, int* count, int* status) {
  values[0] = arrayFirst;
  *count = 1;
  *status = 0;
}

NULLHOST_SERVICE void SYSFNC(const char*, std::size_t, const int*, const int*, double* value,
                             int* error) {
  *value = functionValue;
  *error = 0;
}

NULLHOST_SERVICE void SYSARY(const char*, std::size_t, const int*, const int*, double* values,
                             int* count, int* error) {
  // Three values are written unconditionally, so the caller must have room for them.
  values[0] = arrayValues[0];
  values[1] = arrayValues[1];
  values[2] = arrayValues[2];
  *count = 3;
  *error = 0;
}

NULLHOST_SERVICE void TIMGET(double* time) {
  *time = simulationTime;
}

NULLHOST_SERVICE void GTGRAV(double* gravity) {
  gravity[0] = 0.0;
  gravity[1] = 0.0;
  gravity[2] = -9806.65;
}

NULLHOST_SERVICE void MODIFY(const char*, std::size_t, int* error) {
  *error = 0;
}

NULLHOST_SERVICE void ERRMES(const int*, const char* message, std::size_t message_len, const int*,
                             const char*, std::size_t) {
  // Every report is counted, but only the one that finds the count at zero is stored, cut to 128
  // characters.
  if (errors++ == 0) {
    firstLength = std::min(message_len, sizeof firstMessage);
    std::memcpy(firstMessage, message, firstLength);
  }
}

NULLHOST_SERVICE void KLV_GETENV(const char*, std::size_t, char* value, std::size_t value_len) {
  // Every variable reads as blanks, over the full length the caller passes.
  std::memset(value, ' ', value_len);
}

NULLHOST_SERVICE void tq_msg_to_all(const char*) {}

NULLHOST_SERVICE long TQ_RELSUB_WRAPPER() {
  return 0;
}
NULLHOST_SERVICE long TQ_SAVSUB_WRAPPER() {
  return 0;
}
