// Operating-system commands named in the model, and the trimmed length of a text.
#pragma once

#include <cstddef>

#include "abi/export.h"

// Control 1154 and 1161, one behaviour under two ids: runs the text of the STRING whose id is the
// nearest integer of PAR(2), without its trailing blanks, as one command line of the platform's
// shell, and waits until it has finished. An unreadable STRING stops the run.
ZELTO_EXPORT void CON1154(const double* par);
ZELTO_EXPORT void CON1161(const double* par);

// The length of a text without its trailing blanks, and at least 1 for a text that is not empty.
// Only the blank counts: tabs and other control characters stay.
ZELTO_EXPORT int LENACT(const char* text, std::size_t text_len);
ZELTO_EXPORT int LENACT2(const char* text, std::size_t text_len);
