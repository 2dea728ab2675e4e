// The solver host's services, as the host exports them. This is the only declaration of them in
// the library: every call to the host goes through these prototypes.
//
// Fortran-style calls: every argument by address, a text as its pointer followed by its length
// passed by value. Integers are 32 bits, values doubles, the logical true is -1.
#pragma once

#include <cstddef>

extern "C" {

// Utility library (WyUtility).
void GTSTRG(const int* id, char* text, std::size_t text_len, int* count, int* error);
void GTARAY(const int* id, double* values, int* count, int* status);
void SYSFNC(const char* name, std::size_t name_len, const int* ids, const int* nids, double* value,
            int* error);
void SYSARY(const char* name, std::size_t name_len, const int* ids, const int* nids, double* values,
            int* count, int* error);
void TIMGET(double* time);
void GTGRAV(double* gravity);
void MODIFY(const char* command, std::size_t command_len, int* error);
void ERRMES(const int* error_flag, const char* message, std::size_t message_len, const int* id,
            const char* end_flag, std::size_t end_flag_len);

// Vehicle library (nelFDM).
void KLV_GETENV(const char* name, std::size_t name_len, char* value, std::size_t value_len);
void tq_msg_to_all(const char* text);

}  // extern "C"
