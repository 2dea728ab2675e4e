// The services of a host that costs nothing (nullhost.h).
#include "nullhost.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// C linkage keeps the service names unmangled and default visibility exports them, so the
// library's undefined references can bind to them by name at load.
#define NULLHOST_SERVICE extern "C" __attribute__((visibility("default")))

namespace {

using nullhost::Answers;

// Called from answerStyle's initialiser, so the variable is read once, at load. Unset, it leaves
// Block; unknown text ends the process with status 2 instead of timing a style nobody asked for.
Answers answersFromEnvironment() {
  Answers answers = Answers::Block;
  const char* text = std::getenv("ZELTO_NULLHOST_ANSWERS");
  if (text != nullptr && !nullhost::answersNamed(text, answers)) {
    std::fprintf(stderr, "ZELTO_NULLHOST_ANSWERS=%s: the host answers as \"block\" or \"values\"\n",
                 text);
    std::exit(2);
  }
  return answers;
}

Answers answerStyle = answersFromEnvironment();

// The n values of an answer into out, in the run's way.
void answer(double* out, const double* values, std::size_t n) {
  if (answerStyle == Answers::Block) {
    std::memcpy(out, values, n * sizeof(double));
    return;
  }
  // Volatile, so that the compiler keeps one 8-byte store for each value instead of merging
  // neighbours into a wider one.
  volatile double* each = out;
  for (std::size_t i = 0; i < n; ++i) each[i] = values[i];
}

double functionValue = 0.0;
std::array<double, 3> arrayValues{};
// The STRING text, blank-filled to the longest text the library asks for.
constexpr std::size_t kTextLength = 100;
char stringText[kTextLength];
int stringCount = 0;
double arrayFirst = 0.0;
double simulationTime = 0.0;

int errors = 0;
char firstMessage[128];
std::size_t firstLength = 0;

}  // namespace

namespace nullhost {

bool answersNamed(std::string_view text, Answers& answers) {
  if (text == "block") {
    answers = Answers::Block;
  } else if (text == "values") {
    answers = Answers::ValueByValue;
  } else {
    return false;
  }
  return true;
}
void setAnswers(Answers answers) {
  answerStyle = answers;
}
Answers answers() {
  return answerStyle;
}
void setFunction(double value) {
  functionValue = value;
}
void setArrayFunction(const std::array<double, 3>& values) {
  arrayValues = values;
}
// Text beyond 100 characters is cut and the count is that of the cut text. The blank fill comes
// first so that a shorter text leaves nothing of the one before: "abc" gives three letters, 97
// blanks and a count of 3.
void setString(std::string_view text) {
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
// The view points into the static buffer and has no terminator; a first report after clearErrors
// overwrites what it shows.
std::string_view firstError() {
  return {firstMessage, firstLength};
}
// The old bytes stay in firstMessage: the zero length hides them, and the zero count lets the next
// ERRMES store its message.
void clearErrors() {
  errors = 0;
  firstLength = 0;
}

}  // namespace nullhost

// The count is the stored length, not the copied one: with 90 characters stored and an 80-byte
// buffer it says 90, so a caller must cap it, as plain::fetchName does.
NULLHOST_SERVICE void GTSTRG(const int*, char* text, std::size_t text_len, int* count, int* error) {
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
  answer(values, arrayValues.data(), arrayValues.size());
  *count = 3;
  *error = 0;
}

NULLHOST_SERVICE void TIMGET(double* time) {
  *time = simulationTime;
}

// Goes through answer() like SYSARY, so its three stores follow the run's style too.
NULLHOST_SERVICE void GTGRAV(double* gravity) {
  static constexpr double kGravity[3] = {0.0, 0.0, -9806.65};
  answer(gravity, kGravity, 3);
}

NULLHOST_SERVICE void MODIFY(const char*, std::size_t, int* error) {
  *error = 0;
}

NULLHOST_SERVICE void ERRMES(const int*, const char* message, std::size_t message_len, const int*,
                             const char*, std::size_t) {
  // The post-increment counts each report while only the first since clearErrors is kept, cut to
  // 128 bytes.
  if (errors++ == 0) {
    firstLength = std::min(message_len, sizeof firstMessage);
    std::memcpy(firstMessage, message, firstLength);
  }
}

// Blanks the caller's whole buffer whatever name is asked for, so each variable reads as blank.
NULLHOST_SERVICE void KLV_GETENV(const char*, std::size_t, char* value, std::size_t value_len) {
  std::memset(value, ' ', value_len);
}

NULLHOST_SERVICE void tq_msg_to_all(const char*) {}

NULLHOST_SERVICE long TQ_RELSUB_WRAPPER() {
  return 0;
}
NULLHOST_SERVICE long TQ_SAVSUB_WRAPPER() {
  return 0;
}
