/*
 * Reads, compares and prints versions of four 16-bit fields, and offers small copy and clear
 * helpers. A version comes from a dotted string or from the packed system version number;
 * comparison then goes field by field from major to build. The helpers take 16-bit counts, and a
 * count of 0 or less touches nothing.
 */
#include "vr_version.h"

#include <cstdlib>
#include <cstring>

#include "st_strings.h"

#ifndef TV_VERSION_STRING
#define TV_VERSION_STRING "0.0"
#endif

// Holds one decimal digit in each four bits: 0x1058 reads as major 10, minor 5, revision 8.
int16_t en_mac_system_version = 0x1058;

bool vr_version_from_string_f(const char* text, VR_VERSION_TYPE_STRUCT* version)
{
    // Null or empty text leaves version untouched. Fields the text lacks become 0: "10.5" gives
    // 10, 5, 0, 0.
    if (!text || !*text) return false;
    int16_t fields[4] = {0, 0, 0, 0};
    const char* piece = text;
    for (int i = 0; i < 4 && piece; ++i) {
        // The leading integer of the piece (an optional sign, then digits); 0 when none.
        fields[i] = int16_t(std::strtol(piece, nullptr, 10));
        piece = std::strchr(piece, '.');
        if (piece) ++piece;
    }
    version->major = fields[0];
    version->minor = fields[1];
    version->revision = fields[2];
    version->build = fields[3];
    return true;
}

bool vr_version_get_f(VR_VERSION_TYPE_STRUCT* version)
{
    vr_version_from_string_f(TV_VERSION_STRING, version);
    return false;
}

bool vr_version_os_get_f(VR_VERSION_TYPE_STRUCT* version)
{
    // Made unsigned so that the right shifts bring in zeros even when the top bit is set.
    auto bcd = uint16_t(en_mac_system_version);
    version->major = int16_t((bcd >> 12) * 10 + ((bcd >> 8) & 0xF));
    version->minor = int16_t((bcd >> 4) & 0xF);
    version->revision = int16_t(bcd & 0xF);
    version->build = 0;
    return true;
}

bool vr_version_compare_f(const VR_VERSION_TYPE_STRUCT* left, VR_OPERATOR_TYPE op,
                          const VR_VERSION_TYPE_STRUCT* right)
{
    const int16_t a[4] = {left->major, left->minor, left->revision, left->build};
    const int16_t b[4] = {right->major, right->minor, right->revision, right->build};
    int relation = 0;  // -1 below, 0 equal, 1 above
    // The first differing field decides: 10.5.8 is below 10.6.0 at the minor field, whatever the
    // revisions.
    for (int i = 0; i < 4 && relation == 0; ++i) {
        if (a[i] < b[i]) relation = -1;
        else if (a[i] > b[i]) relation = 1;
    }
    switch (op) {
    case VR_OPERATOR_LESS: return relation < 0;
    case VR_OPERATOR_LESS_OR_EQUAL: return relation <= 0;
    case VR_OPERATOR_EQUAL: return relation == 0;
    case VR_OPERATOR_GREATER: return relation > 0;
    case VR_OPERATOR_GREATER_OR_EQUAL: return relation >= 0;
    default: return false;
    }
}

bool vr_version_string_get_f(const VR_VERSION_TYPE_STRUCT* version, char* text, int16_t size)
{
    // A zero revision is dropped, so 10.5.0 prints as "10.5"; the build is not printed.
    if (version->revision != 0)
        st_nprintf_f(text, size, "%hd.%hd.%hd", version->major, version->minor, version->revision);
    else
        st_nprintf_f(text, size, "%hd.%hd", version->major, version->minor);
    return true;
}

namespace tv {

// Forward, one element at a time: what callers that copy within one block expect.
void bcopy(const char* source, char* destination, int16_t count)
{
    // The order shows when the blocks overlap: copying 3 bytes of "abcd" one place up gives
    // "aaaa", which memmove would not.
    for (int16_t i = 0; i < count; ++i) destination[i] = source[i];
}

void bzero(char* block, int16_t count)
{
    // A negative count would turn into a huge size_t.
    if (count > 0) std::memset(block, 0, size_t(count));
}

void old_bzero(char* block, int16_t count)
{
    bzero(block, count);
}

void lcopy(const int32_t* source, int32_t* destination, int16_t count)
{
    // The count is in 32-bit elements, not bytes.
    for (int16_t i = 0; i < count; ++i) destination[i] = source[i];
}

void lzero(int32_t* block, int16_t count)
{
    for (int16_t i = 0; i < count; ++i) block[i] = 0;
}

char* rindex(const char* text, char character)
{
    // Null when the character does not occur; the result points into the caller's text.
    return const_cast<char*>(std::strrchr(text, character));
}

} // namespace tv
