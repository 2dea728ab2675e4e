// Marks a name the host looks up. Which names the library exports is decided by the export
// lists (exports.txt in each folder), which make the ELF version script and the Windows .def
// file; on ELF a name must also have default visibility to be exported at all.
#pragma once

#if defined(_WIN32)
#define ZELTO_EXPORT extern "C"
#else
#define ZELTO_EXPORT extern "C" __attribute__((visibility("default")))
#endif
