/*
 * Builds error values with only the fields their kind needs; message() then picks the wording from
 * which fields are set, testing line first, then doing, then file.
 */
#include "sys/error.h"

namespace error {

Error at(std::string file, int line, std::string reason, bool warning) {
  Error e;
  e.file = std::move(file);
  e.line = line;
  e.reason = std::move(reason);
  e.warning = warning;
  return e;
}

Error doing(std::string doing, std::string file, std::string reason) {
  Error e;
  e.file = std::move(file);
  e.reason = std::move(reason);
  e.doing = std::move(doing);
  return e;
}

Error plain(std::string reason) {
  Error e;
  e.reason = std::move(reason);
  return e;
}

std::string message(const Error& e) {
  const std::string kind = e.warning ? "warning" : "error";
  if (e.line > 0) return e.file + ":" + std::to_string(e.line) + ": " + kind + ": " + e.reason;
  if (!e.doing.empty()) return e.doing + " " + e.file + ": " + e.reason;
  if (!e.file.empty()) return e.file + ": " + kind + ": " + e.reason;
  return e.reason;
}

std::string text(const Error& e) {
  // True exactly when message() starts with the file's name; a DOING form or a bare reason gets
  // the program's name instead.
  const bool named = e.line > 0 || (e.doing.empty() && !e.file.empty());
  return named ? message(e) : "zelto-host: " + message(e);
}

}  // namespace error
