// The process-wide numbered file channels (67, 68 and 69) and the naming of files from STRING
// statements.
//
// Rules, the same for every handler:
//  1. Opening a channel on the file it already holds changes nothing (the mode is ignored; the
//     position stays).
//  2. Opening a channel that holds another file first closes that file.
//  3. A free channel opens in the mode asked for: create-or-overwrite (created when missing; an
//     existing file loses its content at the first line written, so a file that is only read keeps
//     it), overwrite-existing (the same, but the file must exist: a missing one is reported, not
//     created), append (the file must exist; lines go after its last line) or read (the file must
//     exist).
//  4. A write adds one line ending in CR LF. When an appended file's last line has no line break
//     (its last byte is neither LF nor CR), the first line written starts with CR LF, so that it
//     stands on a line of its own.
//  5. A read takes the next line as 80 characters, blank-filled; characters past column 80 are not
//     read. LF and CR LF line ends are accepted. A file ends after its first 64 MB (a file of the
//     proc file system has no size and may not end).
//  6. A channel stays open until a handler closes it, across calls and handlers.
//  7. The files the library reads (the modes read and overwrite-existing, which the conversion's
//     control file is opened in) are regular files: a folder, a FIFO or a device is refused as a
//     file that cannot be opened, before it is opened, so that nothing waits for a FIFO's writer
//     or reads a device for ever. The modes that only write take any file (/dev/null, a FIFO).
//
// Lines are kept in a fixed buffer per channel and handed to the operating system when the
// buffer fills and when the handler's call ends (CallScope): every line written reaches the
// operating system before control goes back to the host. A file that cannot be opened for
// writing, or a write that fails, is reported once through ERRMES with the file's name, the reason,
// the handler's id and "STOP"; nothing more is written to that channel until it is opened again.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "host/host.h"
#include "textio/fields.h"

namespace textio {

enum class Mode { CreateOrOverwrite, OverwriteExisting, Append, Read };

inline constexpr std::size_t kRecordLength = 80;
using Record = std::array<char, kRecordLength>;

// A file name taken from a STRING statement: at most 80 characters, trailing blanks not included.
struct FileName {
  std::array<char, kRecordLength + 1> chars;  // zero-terminated by fetchFileName
  std::size_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};

// Fetches the name of STRING stringId. When the host cannot give the text, reports
// "COULD NOT READ (STRING)." with the STRING id and "STOP", and returns false.
bool fetchFileName(int stringId, FileName& name);

// "COULD NOT READ (STRING)." with the STRING id and "STOP".
[[gnu::cold]] void reportUnreadable(int stringId);

// Opens channel `unit` on `name`. Returns true when the channel holds the file afterwards. A
// failure in read mode is not reported (the caller decides); in the other modes it is reported
// with handlerId. The id is also kept for reports of later write failures in this call.
bool open(int unit, std::string_view name, Mode mode, int handlerId);

// True when channel `unit` already holds the file `name` (rule 1): then it does what open does in
// that case, keeps handlerId and ends a write failure of an earlier call.
bool holds(int unit, std::string_view name, int handlerId);

// The text of STRING stringId with trailing blanks dropped, as fetchFileName takes it: its
// length, or -1 when the host cannot give it (reported as fetchFileName reports it).
inline long fetchName(int stringId, Record& text) {
  int count = 0;
  int error = 0;
  GTSTRG(&stringId, text.data(), text.size(), &count, &error);
  if (error != 0) [[unlikely]] {
    reportUnreadable(stringId);
    return -1;
  }
  std::size_t n = count < 1 ? 0 : std::min(static_cast<std::size_t>(count), text.size());
  while (n > 0 && text[n - 1] == ' ') --n;
  return static_cast<long>(n);
}

// fetchFileName, then open on that name: false when the STRING cannot be read (reported) or the
// file not opened. The name is compared with the channel's where it stands, with no copy; this
// is the call a request handler makes at every evaluation, so it is compiled into the caller.
inline bool openNamed(int unit, int stringId, Mode mode, int handlerId) {
  Record text;
  const long n = fetchName(stringId, text);
  if (n < 0) return false;
  const std::string_view name(text.data(), static_cast<std::size_t>(n));
  return holds(unit, name, handlerId) || open(unit, name, mode, handlerId);
}

// Writes one line (its characters, then CR LF). Nothing happens on a free channel or one whose
// writing failed in this call.
void write(int unit, const Line& line);
void write(int unit, std::string_view text);

// Reads the next line into record. Returns false at the end of the file or on a free channel.
bool read(int unit, Record& record);

// Hands the channel's lines to the operating system, closes the file and frees the channel.
void close(int unit);

// True from the first line written into a channel's buffer until flushAll hands it on: a call
// that wrote nothing has nothing to flush.
extern bool linesPending;

void flushPending();

// Hands every channel's pending lines to the operating system.
inline void flushAll() {
  if (linesPending) flushPending();
}

// Held by every handler that writes lines, for the length of its call.
struct CallScope {
  CallScope() = default;
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  ~CallScope() { flushAll(); }
};

}  // namespace textio
