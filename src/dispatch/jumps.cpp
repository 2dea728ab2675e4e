// REQSUB and VARSUB on x86-64. They run at every output step and solver iteration, where the
// compiled chain of compares (entries.cpp) costs two taken jumps a call, the compare's jump to
// the row's jump and that jump to the handler, and on Windows a call with the stack arguments
// copied. Here each entry is the chain itself: the id, then for each row of its list (routes.h) a
// compare and a conditional jump straight into the handler, which gets the host's registers and
// stack as the host left them, and for an id no row has a jump to the entry's report
// (entries.cpp). The id is made as par::truncate makes it, by the processor's truncating
// conversion: INT_MIN for NaN and every value outside the range.
//
// This file holds nothing but the entries, so that the assembler's section is the compiler's
// concern nowhere else.
#include "dispatch/routes.h"

#if ZELTO_ENTRY_JUMPS

// clang-format off
#if defined(__ELF__)
// System V AMD64: PAR, the third argument, in %rdx. The handlers are exported names: the jumps
// go through the PLT, which the linker resolves inside the library (-Bsymbolic-functions).
#define ZELTO_ENTRY_PAR "(%rdx)"
#define ZELTO_ENTRY_TARGET(handler) #handler "@PLT"
#define ZELTO_ENTRY_HEAD(name) "    .type " #name ", @function\n"
#define ZELTO_ENTRY_TAIL(name) "    .size " #name ", .-" #name "\n"
#define ZELTO_ENTRY_CFI_START "    .cfi_startproc\n"
#define ZELTO_ENTRY_CFI_END "    .cfi_endproc\n"
#if defined(__CET__)
#define ZELTO_ENTRY_START "    endbr64\n"
#else
#define ZELTO_ENTRY_START ""
#endif
#else
// Windows x64: PAR, the third argument, in %r8. The entry changes neither the stack nor a
// register the convention keeps, so it needs no unwind information.
#define ZELTO_ENTRY_PAR "(%r8)"
#define ZELTO_ENTRY_TARGET(handler) #handler
#define ZELTO_ENTRY_HEAD(name) "    .def " #name "; .scl 2; .type 32; .endef\n"
#define ZELTO_ENTRY_TAIL(name) ""
#define ZELTO_ENTRY_CFI_START ""
#define ZELTO_ENTRY_CFI_END ""
#define ZELTO_ENTRY_START ""
#endif

#define ZELTO_ROUTE_JUMP(id, handler) \
  "    cmpl $" #id ", %eax\n"          \
  "    je " ZELTO_ENTRY_TARGET(handler) "\n"

#define ZELTO_ENTRY(name, rows, unrouted)              \
  asm("    .text\n"                                    \
      "    .globl " #name "\n"                         \
      ZELTO_ENTRY_HEAD(name)                           \
      "    .p2align 4\n"                               \
      #name ":\n"                                      \
      ZELTO_ENTRY_CFI_START                            \
      ZELTO_ENTRY_START                                \
      "    cvttsd2si " ZELTO_ENTRY_PAR ", %eax\n"      \
      rows                                             \
      "    jmp " #unrouted "\n"                        \
      ZELTO_ENTRY_CFI_END                              \
      ZELTO_ENTRY_TAIL(name))
// clang-format on

ZELTO_ENTRY(REQSUB, ZELTO_REQUEST_ROUTES(ZELTO_ROUTE_JUMP), zeltoRequestUnrouted);
ZELTO_ENTRY(VARSUB, ZELTO_VARIABLE_ROUTES(ZELTO_ROUTE_JUMP), zeltoVariableUnrouted);

#endif
