#include "textio/channels.h"

#include <fcntl.h>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/services.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace textio {

namespace {

// ---- The operating system's file calls, binary on every platform --------------------------

#if defined(_WIN32)
using Offset = long long;
int osOpen(const char* name, int flags) {
  return _open(name, flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long osRead(int fd, char* data, std::size_t n) {
  return _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
long osWrite(int fd, const char* data, std::size_t n) {
  return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
Offset osSeek(int fd, Offset offset, int whence) {
  return _lseeki64(fd, offset, whence);
}
int osTruncate(int fd, Offset size) {
  return _chsize_s(fd, size) == 0 ? 0 : -1;
}
int osClose(int fd) {
  return _close(fd);
}
enum class Kind { Directory, Regular, Other };
Kind kindOf(int fd) {
  struct _stat64 st;
  if (_fstat64(fd, &st) != 0) return Kind::Other;
  if ((st.st_mode & _S_IFDIR) != 0) return Kind::Directory;
  return (st.st_mode & _S_IFREG) != 0 ? Kind::Regular : Kind::Other;
}
bool isDirectoryName(const char* name) {
  struct _stat64 st;
  return _stat64(name, &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}
// What the name names, Regular when it names nothing (the open then says why).
Kind kindOfName(const char* name) {
  struct _stat64 st;
  if (_stat64(name, &st) != 0) return Kind::Regular;
  if ((st.st_mode & _S_IFDIR) != 0) return Kind::Directory;
  return (st.st_mode & _S_IFREG) != 0 ? Kind::Regular : Kind::Other;
}
constexpr int kNoWait = 0;
void blockingReads(int) {}
#else
using Offset = off_t;
int osOpen(const char* name, int flags) {
  return ::open(name, flags | O_CLOEXEC, 0666);
}
long osRead(int fd, char* data, std::size_t n) {
  return ::read(fd, data, n);
}
long osWrite(int fd, const char* data, std::size_t n) {
  return ::write(fd, data, n);
}
Offset osSeek(int fd, Offset offset, int whence) {
  return ::lseek(fd, offset, whence);
}
int osTruncate(int fd, Offset size) {
  return ::ftruncate(fd, size);
}
int osClose(int fd) {
  return ::close(fd);
}
enum class Kind { Directory, Regular, Other };
Kind kindOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Kind::Other;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}
bool isDirectoryName(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}
// What the name names, Regular when it names nothing (the open then says why).
Kind kindOfName(const char* name) {
  struct stat st;
  if (::stat(name, &st) != 0) return Kind::Regular;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}
// Opening a FIFO to read waits for a writer: a file to be read is opened without waiting, and
// reads wait again once it is known to be a regular file.
constexpr int kNoWait = O_NONBLOCK;
void blockingReads(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
#endif

// ---- The channel table -------------------------------------------------------------------

constexpr std::size_t kNameCapacity = 256;
constexpr std::size_t kBufferSize = 8192;

// A file is read up to this many bytes, then ends: a file of the proc file system gives its size
// as 0 and may go on for ever.
constexpr std::uint64_t kReadLimit = 64u * 1024u * 1024u;

constexpr std::string_view kNotRegular = "not a regular file";

struct Channel {
  int fd = -1;
  std::array<char, kNameCapacity + 1> name{};
  std::size_t nameSize = 0;
  bool truncatePending = false;  // create-or-overwrite: old content goes at the first line written
  bool breakPending = false;     // append: the last line has no line break; the first line adds it
  bool failed = false;           // a write failed in this call
  // Lines may go straight into the buffer: the file is open and writable, prepared for writing
  // (prepareWrite) and no write failed. Cleared by whatever undoes one of these: a read, a
  // failure, closing.
  bool ready = false;
  int writeRefused = 0;  // the reason the file could be opened for reading only, 0 when writable
  int handlerId = 0;
  // Lines not yet handed to the operating system.
  std::array<char, kBufferSize> out;
  std::size_t outSize = 0;
  // Read-ahead: in[inPos, inSize) is read from the file but not yet taken.
  std::array<char, kBufferSize> in;
  std::size_t inPos = 0;
  std::size_t inSize = 0;
  std::uint64_t bytesRead = 0;
  bool atEnd = false;
};

constexpr int kUnits[] = {67, 68, 69};
Channel channels[std::size(kUnits)];

// The units are consecutive numbers: the channel is found by its distance from the first.
static_assert(kUnits[1] == kUnits[0] + 1 && kUnits[2] == kUnits[0] + 2);

Channel* find(int unit) {
  const auto i = static_cast<unsigned>(unit) - static_cast<unsigned>(kUnits[0]);
  return i < std::size(kUnits) ? &channels[i] : nullptr;
}

std::string_view nameOf(const Channel& c) {
  return {c.name.data(), c.nameSize};
}

// "COULD NOT OPEN FILE: name (reason)" or "COULD NOT WRITE FILE: name (reason)", with the
// handler's id and "STOP".
void report(std::string_view what, std::string_view name, std::string_view reason, int id) {
  std::array<char, 32 + kNameCapacity + 128> text;
  std::size_t size = 0;
  for (std::string_view part : {what, std::string_view(": "), name, std::string_view(" ("), reason,
                                std::string_view(")")}) {
    const std::size_t n = std::min(part.size(), text.size() - size);
    std::memcpy(text.data() + size, part.data(), n);
    size += n;
  }
  host::stop(std::string_view(text.data(), size), id);
}

std::string_view reasonOf(int error) {
  return std::strerror(error);
}

// A write cut short (a disk that filled up part of the way) leaves the file ending inside a line
// of c.out, of which `done` characters reached it: the file is cut back to the end of the last
// whole line, where it can be (a regular file). Only a failure comes here, so a write that
// succeeds makes no call for it.
void dropPartialLine(const Channel& c, std::size_t done) {
  std::size_t whole = done;
  while (whole > 0 && c.out[whole - 1] != '\n') --whole;
  const std::size_t partial = done - whole;
  if (partial == 0) return;
  const Offset end = osSeek(c.fd, 0, SEEK_CUR);
  if (end < static_cast<Offset>(partial)) return;
  const Offset cut = end - static_cast<Offset>(partial);
  if (osTruncate(c.fd, cut) == 0) osSeek(c.fd, cut, SEEK_SET);
}

// Hands c.out to the operating system. A failure, the first write that stopped short included,
// is reported once and ends writing on the channel until it is opened again; the lines that could
// not be written are dropped, and so is the part of a line that could.
void flush(Channel& c) {
  std::size_t done = 0;
  while (done < c.outSize) {
    const long n = osWrite(c.fd, c.out.data() + done, c.outSize - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      const int error = n < 0 ? errno : ENOSPC;
      dropPartialLine(c, done);
      c.failed = true;
      c.ready = false;
      c.outSize = 0;
      report("COULD NOT WRITE FILE", nameOf(c), reasonOf(error), c.handlerId);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  c.outSize = 0;
}

void release(Channel& c) {
  if (c.fd >= 0) {
    if (c.outSize > 0 && !c.failed) flush(c);
    osClose(c.fd);
  }
  c.fd = -1;
  c.nameSize = 0;
  c.outSize = 0;
  c.inPos = c.inSize = 0;
  c.bytesRead = 0;
  c.atEnd = false;
  c.truncatePending = false;
  c.breakPending = false;
  c.failed = false;
  c.ready = false;
  c.writeRefused = 0;
}

// Before the first line of a write: moves the file position back over read-ahead not yet taken,
// and discards the old content of a create-or-overwrite file.
bool prepareWrite(Channel& c) {
  if (c.inSize > c.inPos) {
    if (osSeek(c.fd, -static_cast<Offset>(c.inSize - c.inPos), SEEK_CUR) < 0) return false;
  }
  c.inPos = c.inSize = 0;
  c.atEnd = false;
  if (c.truncatePending) {
    const Offset here = osSeek(c.fd, 0, SEEK_CUR);
    if (here < 0 || osTruncate(c.fd, here) != 0) return false;
    c.truncatePending = false;
  }
  if (c.breakPending) {
    // The file's last line had no line break: the line written now starts on a line of its own.
    c.out[0] = '\r';
    c.out[1] = '\n';
    c.outSize = 2;
    c.breakPending = false;
  }
  return true;
}

// Moves a file opened for appending to its end; false, with errno set, when it cannot be moved.
// `unterminated` tells whether a regular file ends in a last line without a line break: its last
// byte is neither LF nor CR (a lone CR ends a line as well). A file that cannot be read (opened
// for writing only) is taken as ending in a line break.
bool seekToEnd(int fd, Kind kind, bool& unterminated) {
  unterminated = false;
  if (kind == Kind::Regular && osSeek(fd, -1, SEEK_END) >= 0) {
    char last = '\n';
    long n;
    do {
      n = osRead(fd, &last, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) {
      unterminated = last != '\n' && last != '\r';
      return true;  // the read left the position at the end
    }
  }
  return osSeek(fd, 0, SEEK_END) >= 0;
}

bool fill(Channel& c) {
  if (c.atEnd) return false;
  const std::size_t room =
      static_cast<std::size_t>(std::min<std::uint64_t>(c.in.size(), kReadLimit - c.bytesRead));
  for (;;) {
    const long n = room == 0 ? 0 : osRead(c.fd, c.in.data(), room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      c.atEnd = true;
      return false;
    }
    c.inPos = 0;
    c.inSize = static_cast<std::size_t>(n);
    c.bytesRead += c.inSize;
    return true;
  }
}

}  // namespace

void reportUnreadable(int stringId) {
  host::stop("COULD NOT READ (STRING).", stringId);
}

bool fetchFileName(int stringId, FileName& name) {
  Record text;
  const long n = fetchName(stringId, text);
  const std::size_t size = n < 0 ? 0 : static_cast<std::size_t>(n);
  std::memcpy(name.chars.data(), text.data(), size);
  name.chars[size] = '\0';
  name.size = size;
  return n >= 0;
}

namespace {

std::uint64_t eightBytes(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// a and b hold the same n characters. Compared in words, the last word overlapping the ones
// before, so that the compare needs no call and, for the names files usually have (16 to 32
// characters), no loop.
bool sameCharacters(const char* a, const char* b, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    // Sixteen at a time: the mask of the characters that match.
    auto matches = [](const char* x, const char* y) {
      return _mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(y))));
    };
    std::size_t i = 0;
    for (; i + 32 < n; i += 16) {
      if (matches(a + i, b + i) != 0xffff) return false;
    }
    return (matches(a + i, b + i) & matches(a + n - 16, b + n - 16)) == 0xffff;
  }
#else
  if (n > 16) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (eightBytes(a + i) != eightBytes(b + i)) return false;
    }
    return eightBytes(a + n - 8) == eightBytes(b + n - 8);
  }
#endif
  if (n >= 8)
    return eightBytes(a) == eightBytes(b) && eightBytes(a + n - 8) == eightBytes(b + n - 8);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

bool holds(int unit, std::string_view name, int handlerId) {
  Channel* c = find(unit);
  if (c == nullptr || c->fd < 0 || c->nameSize != name.size() ||
      !sameCharacters(c->name.data(), name.data(), name.size())) {
    return false;
  }
  c->handlerId = handlerId;
  c->failed = false;
  return true;
}

bool open(int unit, std::string_view name, Mode mode, int handlerId) {
  if (holds(unit, name, handlerId)) return true;
  Channel* c = find(unit);
  if (c == nullptr) return false;
  c->handlerId = handlerId;
  release(*c);

  const bool reported = mode != Mode::Read;
  auto refuse = [&](std::string_view reason) {
    if (reported) report("COULD NOT OPEN FILE", name, reason, handlerId);
    return false;
  };
  if (name.empty()) return refuse("empty file name");
  if (name.size() > kNameCapacity || name.find('\0') != std::string_view::npos) {
    return refuse("invalid file name");
  }
  std::memcpy(c->name.data(), name.data(), name.size());
  c->name[name.size()] = '\0';

  // The files the library reads are text files: anything else (a FIFO, a device, a folder) is
  // refused before it is opened, and the open does not wait on a FIFO put in its place since.
  const bool readFirst = mode == Mode::Read || mode == Mode::OverwriteExisting;
  const int readFlags = readFirst ? kNoWait : 0;
  if (readFirst) {
    const Kind named = kindOfName(c->name.data());
    if (named == Kind::Directory) return refuse(reasonOf(EISDIR));
    if (named == Kind::Other) return refuse(kNotRegular);
  }

  int fd = -1;
  int refused = 0;
  switch (mode) {
    case Mode::CreateOrOverwrite:
    case Mode::OverwriteExisting:
      fd = osOpen(c->name.data(),
                  mode == Mode::CreateOrOverwrite ? O_RDWR | O_CREAT : O_RDWR | readFlags);
      // A file that may be read but not written (a conversion control file, say) still opens; a
      // line written to it is then reported with the reason the system gave here. When it cannot
      // be read either, that first reason is the one reported.
      if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        refused = errno;
        fd = osOpen(c->name.data(), O_RDONLY | readFlags);
        if (fd < 0) errno = refused;
      }
      break;
    case Mode::Append:
      fd = osOpen(c->name.data(), O_RDWR);
      if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int error = errno;
        fd = osOpen(c->name.data(), O_WRONLY);
        if (fd < 0) errno = error;
      }
      break;
    case Mode::Read:
      fd = osOpen(c->name.data(), O_RDONLY | readFlags);
      break;
  }
  if (fd < 0) {
    // Windows refuses to open a directory with "Permission denied"; name it as it is.
    const int error = errno;
    return refuse(reasonOf(isDirectoryName(c->name.data()) ? EISDIR : error));
  }
  const Kind kind = kindOf(fd);
  if (kind == Kind::Directory) {
    osClose(fd);
    return refuse(reasonOf(EISDIR));
  }
  if (readFirst) {
    if (kind != Kind::Regular) {
      osClose(fd);
      return refuse(kNotRegular);
    }
    blockingReads(fd);
  }
  bool unterminated = false;
  if (mode == Mode::Append && !seekToEnd(fd, kind, unterminated)) {
    const int error = errno;
    osClose(fd);
    return refuse(reasonOf(error));
  }
  c->fd = fd;
  c->nameSize = name.size();
  c->writeRefused = fd >= 0 ? refused : 0;
  // Only a regular file has old content to discard: a device or a pipe (/dev/null, say) is
  // written as it is.
  c->truncatePending =
      (mode == Mode::CreateOrOverwrite || mode == Mode::OverwriteExisting) && kind == Kind::Regular;
  c->breakPending = unterminated;
  return true;
}

namespace {

// Appends one line and its CR LF to a buffer with room for them.
void put(Channel& c, std::string_view text) {
  char* const end = c.out.data() + c.outSize;
  std::memcpy(end, text.data(), text.size());
  end[text.size()] = '\r';
  end[text.size() + 1] = '\n';
  c.outSize += text.size() + 2;
  linesPending = true;
}

// A line for a channel that is not ready or whose buffer is full: nothing on a free channel or
// one whose writing failed in this call; a file opened for reading only, or one that cannot be
// prepared, is reported.
[[gnu::noinline]] void writeAfterChecks(Channel& c, std::string_view text) {
  if (c.fd < 0 || c.failed) return;
  if (c.writeRefused != 0) {
    c.failed = true;
    report("COULD NOT WRITE FILE", nameOf(c), reasonOf(c.writeRefused), c.handlerId);
    return;
  }
  if (!c.ready) {
    if (c.outSize == 0 && !prepareWrite(c)) {
      c.failed = true;
      report("COULD NOT WRITE FILE", nameOf(c), reasonOf(errno), c.handlerId);
      return;
    }
    c.ready = true;
  }
  if (c.outSize + text.size() + 2 > c.out.size()) {
    flush(c);
    if (c.failed) return;
  }
  put(c, text);
}

}  // namespace

void write(int unit, std::string_view text) {
  Channel* c = find(unit);
  if (c == nullptr) return;
  text = text.substr(0, kLineCapacity);
  if (c->ready && c->outSize + text.size() + 2 <= c->out.size()) return put(*c, text);
  writeAfterChecks(*c, text);
}

void write(int unit, const Line& line) {
  write(unit, line.view());
}

bool read(int unit, Record& record) {
  Channel* c = find(unit);
  if (c == nullptr || c->fd < 0) return false;
  if (c->outSize > 0) flush(*c);
  c->ready = false;  // the read-ahead moves the file position
  record.fill(' ');
  if (c->inPos == c->inSize && !fill(*c)) return false;
  // Take characters up to the line feed; keep the first 80, drop the rest of the line.
  std::size_t taken = 0;
  bool lastWasCR = false;
  for (;;) {
    if (c->inPos == c->inSize && !fill(*c)) break;
    const char* begin = c->in.data() + c->inPos;
    const char* end = c->in.data() + c->inSize;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
    const char* stop = lf ? lf : end;
    const std::size_t n = static_cast<std::size_t>(stop - begin);
    if (taken < record.size()) {
      std::memcpy(record.data() + taken, begin, std::min(n, record.size() - taken));
    }
    taken += n;
    if (stop > begin) lastWasCR = stop[-1] == '\r';
    c->inPos = static_cast<std::size_t>(stop - c->in.data());
    if (lf) {
      ++c->inPos;
      break;
    }
  }
  // A CR LF line end leaves its CR as the last character taken.
  if (lastWasCR && taken >= 1 && taken <= record.size()) record[taken - 1] = ' ';
  return true;
}

void close(int unit) {
  if (Channel* c = find(unit)) release(*c);
}

bool linesPending = false;

// Only an open file whose writing has not failed has lines in its buffer: closing hands them on
// and a failure drops them.
void flushPending() {
  for (Channel& c : channels) {
    if (c.outSize > 0) flush(c);
  }
  linesPending = false;
}

}  // namespace textio
