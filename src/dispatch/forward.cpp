// RELSUB and SAVSUB belong to the host's vehicle library: the library hands the host's call over
// untouched. On ELF each entry is a single jump, so register and stack arguments, and the result,
// pass through exactly as the host made them. On Windows the .def file forwards the exports.
#if !defined(_WIN32)
asm(R"(
    .pushsection .text
    .globl RELSUB
    .type RELSUB, @function
RELSUB:
    jmp TQ_RELSUB_WRAPPER@PLT
    .size RELSUB, .-RELSUB

    .globl SAVSUB
    .type SAVSUB, @function
SAVSUB:
    jmp TQ_SAVSUB_WRAPPER@PLT
    .size SAVSUB, .-SAVSUB
    .popsection
)");
#endif
