// Version numbers (four small numbers, compared with an operator and written as text),
// and the byte and word operations with 16-bit counts that plug-ins know as bcopy,
// bzero, lcopy, lzero and rindex. Those clash with the C library's names, so they live
// in the namespace tv and reach plug-ins under their names only through the host table.
#pragma once

#include <cstdint>

#pragma pack(push, 2)
struct VR_VERSION_TYPE_STRUCT {
    int16_t major;
    int16_t minor;
    int16_t revision;
    int16_t build;
};
#pragma pack(pop)
static_assert(sizeof(VR_VERSION_TYPE_STRUCT) == 8);
typedef VR_VERSION_TYPE_STRUCT VR_VERSION_TYPE;

typedef int16_t VR_OPERATOR_TYPE;
enum : int16_t {
    VR_OPERATOR_LESS = 0,
    VR_OPERATOR_LESS_OR_EQUAL = 1,
    VR_OPERATOR_EQUAL = 2,
    VR_OPERATOR_GREATER = 3,
    VR_OPERATOR_GREATER_OR_EQUAL = 4,
};

// The system version the program reports (binary-coded decimal, 0x1058 for 10.5.8):
// a recent system, so that the newest-system paths apply.
extern int16_t en_mac_system_version;

bool vr_version_get_f(VR_VERSION_TYPE_STRUCT* version);
bool vr_version_os_get_f(VR_VERSION_TYPE_STRUCT* version);
bool vr_version_compare_f(const VR_VERSION_TYPE_STRUCT* left, VR_OPERATOR_TYPE op,
                          const VR_VERSION_TYPE_STRUCT* right);
bool vr_version_string_get_f(const VR_VERSION_TYPE_STRUCT* version, char* text, int16_t size);

// Reads "3.0.2b5"-style text: the leading integer of each of the first four pieces
// between dots, missing pieces 0. False, with the version untouched, for no text.
bool vr_version_from_string_f(const char* text, VR_VERSION_TYPE_STRUCT* version);

namespace tv {
void bcopy(const char* source, char* destination, int16_t count);
void bzero(char* block, int16_t count);
void old_bzero(char* block, int16_t count);
void lcopy(const int32_t* source, int32_t* destination, int16_t count);
void lzero(int32_t* block, int16_t count);
char* rindex(const char* text, char character);
} // namespace tv
