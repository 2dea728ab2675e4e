// Entries the host may call for kinds of user subroutine this library does not supply: each
// stops the run with its own message.
#include <array>
#include <string_view>

#include "abi/export.h"
#include "host/services.h"

namespace {

// Neither copy checks bounds: with 27 characters in the tail, a head may have at most 53.
void reportUnsupported(std::string_view head) {
  constexpr std::string_view kTail = "No user subroutine supplied";
  std::array<char, 80> text;
  // Blanks what the copies do not reach: for "bra", 39 + 27 = 66 characters are written and 14
  // blanks remain.
  text.fill(' ');
  char* p = std::copy(head.begin(), head.end(), text.data());
  std::copy(kTail.begin(), kTail.end(), p);
  host::stop(std::string_view(text.data(), text.size()), 0);
}

}  // namespace

// short_name must be a string literal, since it is joined to its neighbours at compile time. The
// entry declares no parameters and so reads none of the caller's arguments.
#define ZELTO_UNSUPPORTED(entry, short_name)                                 \
  ZELTO_EXPORT void entry(void) {                                            \
    reportUnsupported("Error in dispatcher subroutine " short_name "SUB: "); \
  }

// The message shows the second argument, which can differ from the entry's name: COUXX reports as
// cxxSUB.
ZELTO_UNSUPPORTED(BRASUB, "bra")
ZELTO_UNSUPPORTED(COUSUB, "cou")
ZELTO_UNSUPPORTED(COUXX, "cxx")
ZELTO_UNSUPPORTED(COUXX2, "cxd")
ZELTO_UNSUPPORTED(CURSUB, "cur")
ZELTO_UNSUPPORTED(DIFSUB, "dif")
ZELTO_UNSUPPORTED(DMPSUB, "dmp")
ZELTO_UNSUPPORTED(FIESUB, "fie")
ZELTO_UNSUPPORTED(GFOSUB, "gfo")
ZELTO_UNSUPPORTED(GSESUB, "gse")
ZELTO_UNSUPPORTED(MFOSUB, "mfo")
ZELTO_UNSUPPORTED(MOTSUB, "mot")
ZELTO_UNSUPPORTED(SENSUB, "sen")
ZELTO_UNSUPPORTED(SFOSUB, "sfo")
ZELTO_UNSUPPORTED(STRSUB, "str")
ZELTO_UNSUPPORTED(THRSUB, "thr")
ZELTO_UNSUPPORTED(TIRSUB, "tir")
ZELTO_UNSUPPORTED(UCOSUB, "uco")
ZELTO_UNSUPPORTED(VFOSUB, "vfo")
ZELTO_UNSUPPORTED(VTOSUB, "vto")
ZELTO_UNSUPPORTED(CNFSUB, "cnf")
ZELTO_UNSUPPORTED(CFFSUB, "cff")
