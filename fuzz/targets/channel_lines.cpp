// The file channels' line reader over any file content, through a real file. The first byte
// chooses what is done, the rest is the file:
//   bit 7 set:   the file is opened for appending and one line is written;
//   else bit 6 clear: the file is opened for reading and read to its end;
//   else bit 6 set:   it is opened create-or-overwrite, the first k lines are read (k = the low
//                six bits), and one line is written.
//
// Checked: every line comes as the file's line cut at 80 characters and blank-filled (split at
// LF, a CR before the LF dropped, a last line without LF included), then the end of the file;
// after the write the file holds what was read up to then, followed by the new line and CR LF;
// after the append it holds all it held, then CR LF when its last byte was neither LF nor CR,
// then the new line and CR LF.
#include <hostsim/hostsim.h>

#include <cstdint>

#include "common.h"

namespace {

constexpr int kUnit = 68;
constexpr std::string_view kNewLine = "written after reading";

// Where the file position is after k lines have been taken.
std::size_t offsetAfter(std::string_view content, std::size_t lines) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines && at < content.size(); ++i) {
    const std::size_t lf = content.find('\n', at);
    at = lf == std::string_view::npos ? content.size() : lf + 1;
  }
  return at;
}

int append(std::string_view content) {
  const std::string& path = fuzz::scratchPath("lines");
  fuzz::writeFile(path, content);
  hostsim::clearRecords();
  {
    textio::CallScope call;
    FUZZ_CHECK(textio::open(kUnit, path, textio::Mode::Append, 1));
    textio::write(kUnit, kNewLine);
    textio::close(kUnit);
  }
  FUZZ_CHECK(hostsim::errors().empty());
  const bool unended = !content.empty() && content.back() != '\n' && content.back() != '\r';
  FUZZ_CHECK(fuzz::readFile(path) ==
             std::string(content) + (unended ? "\r\n" : "") + std::string(kNewLine) + "\r\n");
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 0x80) != 0) return append(fuzz::text(data + 1, size - 1));
  const bool writeAfter = (data[0] & 0x40) != 0;
  const std::size_t linesBefore = data[0] & 0x3f;
  const std::string_view content = fuzz::text(data + 1, size - 1);
  const std::string& path = fuzz::scratchPath("lines");
  fuzz::writeFile(path, content);
  const std::vector<textio::Record> expected = fuzz::records(content);

  hostsim::clearRecords();
  {
    textio::CallScope call;
    const auto mode = writeAfter ? textio::Mode::CreateOrOverwrite : textio::Mode::Read;
    FUZZ_CHECK(textio::open(kUnit, path, mode, 1));
    const std::size_t toRead = writeAfter ? linesBefore : expected.size() + 1;
    std::size_t taken = 0;
    textio::Record line;
    for (; taken < toRead; ++taken) {
      if (!textio::read(kUnit, line)) break;
      FUZZ_CHECK(taken < expected.size());
      FUZZ_CHECK(line == expected[taken]);
    }
    FUZZ_CHECK(taken == std::min(toRead, expected.size()));
    if (writeAfter) textio::write(kUnit, kNewLine);
    textio::close(kUnit);
  }
  FUZZ_CHECK(hostsim::errors().empty());
  if (writeAfter) {
    const std::string after = fuzz::readFile(path);
    const std::size_t kept = offsetAfter(content, linesBefore);
    FUZZ_CHECK(after.size() == kept + kNewLine.size() + 2);
    FUZZ_CHECK(std::string_view(after).substr(0, kept) == content.substr(0, kept));
    FUZZ_CHECK(std::string_view(after).substr(kept, kNewLine.size()) == kNewLine);
    FUZZ_CHECK(std::string_view(after).substr(kept + kNewLine.size()) == "\r\n");
  }
  return 0;
}
