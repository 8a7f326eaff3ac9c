/*
 * Reads, formats, converts, compares and trims zero-terminated UTF-8 text in buffers the caller
 * supplies. Text taken from resources, lines and items passes through copy_bounded, while
 * formatted text is built in a local buffer and then goes through st_str_copy_f; both rely on
 * utf8_cut to shorten it. Resource lookups follow the current resource file, which
 * st_string_get_from_resource_module_f switches for a moment, except for format texts, which use a
 * separate program lookup and are checked against declared argument kinds before the caller gets
 * them. Caseless equality, ordering and list search share one decoder and one folding table, so
 * they agree on which letters match.
 */
#include "st_strings.h"

#include <clocale>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "tv_dates.h"

namespace {

constexpr int kStringMax = ST_STRING_SIZE - 1;

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Judges by the lead byte alone: 0xE2 gives 3 even if the text ends right after it. Callers must
// check that the following bytes are there.
int sequence_length(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray byte stands alone
}

// The largest length <= n at which the first n bytes of `text` do not end inside a
// character.
int32_t utf8_cut(const char* text, int32_t n)
{
    // Steps back over at most four bytes, the longest sequence, to the last byte that starts a
    // character. With n = 0 the loop does not run and 0 is returned.
    for (int32_t i = n - 1; i >= 0 && i >= n - 4; --i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (is_continuation(byte)) continue;
        // With n = 255 and the lead byte 0xC3 at 254, 254 + 2 is past 255, so the cut falls at
        // 254. Had the lead been at 253, the character would end exactly at 255 and stay.
        return i + sequence_length(byte) > n ? i : n;
    }
    return n;
}

// One code point from UTF-8; an invalid byte stands for itself (above the Unicode range,
// so that it never folds or equals a real character).
uint32_t next_code_point(const char*& text)
{
    // Callers test for the terminator first; called on it, this would return 0 and step past the
    // end of the text.
    auto lead = static_cast<unsigned char>(*text);
    int length = sequence_length(lead);
    if (length == 1) {
        ++text;
        return lead < 0x80 ? lead : 0x110000u + lead;
    }
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    uint32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The terminator is not a continuation byte either, so a sequence broken off by the end of
        // the text is never read beyond it. Only the lead byte is consumed, and decoding resumes
        // at the next one.
        if (!is_continuation(byte)) {
            ++text;
            return 0x110000u + lead;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    text += length;
    return code;
}

// Fixed case folding: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals.
uint32_t fold(uint32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if (c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x137) return c | 1;
    // In this range the capitals are the odd codes, so 0x139 becomes 0x13A, whereas in the
    // neighbouring ranges they are even and setting the low bit is enough.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    // The lower case of this letter lies back in Latin-1, apart from its neighbours.
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    // 0x3A2 is an unassigned gap in the Greek capitals.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// Formatting in the C locale whatever the process's locale is.
locale_t c_locale()
{
    // Created on the first call and kept for the life of the process, so callers must not free it.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

const pl::res_entry* string_list(int16_t list)
{
    return pl::res_find(fourcc("STR#"), list);
}

// Entry `index` of a string list block, or null; `length` gets its length.
const char* string_list_entry(const pl::res_entry* entry, int16_t index, int* length)
{
    // The block is a two-byte count followed by entries, each a length byte and then that many
    // bytes of text.
    if (!entry || index < 0 || entry->data.size() < 2) return nullptr;
    int16_t count;
    // Copied out rather than read through a cast pointer, since the byte data need not be aligned
    // for an int16_t.
    std::memcpy(&count, entry->data.data(), sizeof count);
    if (index >= count) return nullptr;
    // Entries vary in length, so reaching one means walking over those before it. With "ab" and
    // "c", entry 0 has its length byte at 2, and entry 1 at 2 + 1 + 2 = 5.
    size_t at = 2;
    for (int16_t i = 0; i < index; ++i) {
        if (at >= entry->data.size()) return nullptr;
        at += 1 + static_cast<unsigned char>(entry->data[at]);
    }
    if (at >= entry->data.size()) return nullptr;
    *length = static_cast<unsigned char>(entry->data[at]);
    // Points into the entry's own data, where no terminator follows the text, so it is usable only
    // together with `length`.
    return entry->data.data() + at + 1;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A carriage return is dropped at the end of a text only; is_blank, used for leading blanks, keeps
// it.
bool is_trailing_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Copies `length` bytes into a 256-byte buffer, cut on a character boundary.
void copy_bounded(char* destination, const char* source, int32_t length)
{
    // Lengths read from a resource's length byte never exceed 255, so this cut matters only for
    // lines and items.
    if (length > kStringMax) length = utf8_cut(source, kStringMax);
    // The ranges may overlap, as when an item is extracted into the buffer it is read from.
    std::memmove(destination, source, size_t(length));
    destination[length] = 0;
}

const char* const kMonthNames[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

} // namespace

int32_t st_utf8_prefix_length(const char* text, int32_t limit)
{
    if (limit <= 0) return 0;
    // Reads no more than `limit` bytes, so a longer text need not be terminated within them.
    auto length = int32_t(strnlen(text, size_t(limit)));
    // A text that ends before the limit is returned whole. One that reaches it may have been
    // split: a limit of 3 on "ab" plus a two-byte character gives 2.
    return length < limit ? length : utf8_cut(text, length);
}

char* st_str_copy_f(char* destination, const char* source, int16_t size)
{
    // With no room even for a terminator, nothing is written.
    if (size <= 0) return destination;
    if (!source) source = "";
    int32_t length = st_utf8_prefix_length(source, size - 1);
    std::memmove(destination, source, size_t(length));
    // Clears the whole rest of the buffer, not just one byte: "abc" with a size of 8 is followed
    // by five zeros. `size` must therefore not exceed the real buffer.
    std::memset(destination + length, 0, size_t(size - length));
    return destination;
}

char* st_vnprintf_f(char* destination, int16_t size, const char* format, va_list arguments)
{
    // Formatting here instead of in `destination` lets an argument point into `destination`, which
    // is written only once the text is complete.
    char work[ST_FORMAT_BUFFER];
    // uselocale affects the calling thread only. Without the switch, a locale with a decimal comma
    // would change what %f and %e write.
    locale_t previous = uselocale(c_locale());
    int written = std::vsnprintf(work, sizeof work, format ? format : "", arguments);
    uselocale(previous);
    if (written < 0) work[0] = 0;
    // vsnprintf returns the length it wanted, so this detects a cut at 1023 bytes. The split
    // character must go here, because with a `size` above 1024 st_str_copy_f would see a text
    // shorter than its bound and keep it whole.
    if (written >= int(sizeof work)) work[utf8_cut(work, int32_t(sizeof work) - 1)] = 0;
    return st_str_copy_f(destination, work, size);
}

char* st_nprintf_f(char* destination, int16_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    st_vnprintf_f(destination, size, format, arguments);
    va_end(arguments);
    return destination;
}

char* st_text_hndl_to_str_f(char** handle, char* destination, int16_t size)
{
    if (size <= 0) return destination;
    // A null handle gives an empty text.
    int32_t length = handle ? mm_handle_size_get_f(handle) : 0;
    if (length > size - 1) length = utf8_cut(*handle, size - 1);
    if (length > 0) std::memmove(destination, *handle, size_t(length));
    // The handle's bytes need not end in a zero, so the terminator is always added.
    destination[length] = 0;
    return destination;
}

bool st_str_to_text_hndl_e(char** handle, const char* text)
{
    // Emptying the handle first makes the append below replace the old text. A true result means
    // failure and is passed on before anything is appended.
    if (mm_handle_size_set_e(handle, 0)) return true;
    // The terminator is stored too, so the handle's size is one more than the text's length.
    return mm_handle_ptr_concat_e(handle, text, int32_t(std::strlen(text)) + 1);
}

char* st_string_empty(char* text)
{
    text[0] = 0;
    return text;
}

int16_t st_str_length_get_f(const char* text)
{
    size_t length = std::strlen(text);
    // Held at the largest int16_t, since a longer length would otherwise wrap, possibly to a
    // negative number.
    return int16_t(length > 32767 ? 32767 : length);
}

bool st_string_is_empty_f(const char* text)
{
    return text[0] == 0;
}

char* st_string_get_f(char* destination, int32_t id)
{
    // Checked before narrowing: 65664 would otherwise turn into 128 and find an unrelated string.
    if (id < -32768 || id > 32767) return nullptr;
    const pl::res_entry* entry = pl::res_find(fourcc("STR "), int16_t(id));
    // On failure `destination` is left as it was, unlike in st_indexed_str_get_f, which empties
    // it.
    if (!entry || entry->data.empty()) return nullptr;
    copy_bounded(destination, entry->data.data() + 1, static_cast<unsigned char>(entry->data[0]));
    return destination;
}

char* st_string_get_from_resource_module_f(char* destination, int32_t id, int32_t module)
{
    int16_t previous = pl::res_current_get();
    // The current file is shared state, so the previous one is put back whether or not the string
    // was found. The text is already copied by then.
    pl::res_current_set(int16_t(module));
    char* result = st_string_get_f(destination, id);
    pl::res_current_set(previous);
    return result;
}

char* st_indexed_str_get_f(int16_t list, int16_t index, char* destination)
{
    int length = 0;
    const char* text = string_list_entry(string_list(list), index, &length);
    // An empty entry is reported like a missing one: null, with an empty destination.
    if (!text || length == 0) {
        destination[0] = 0;
        return nullptr;
    }
    copy_bounded(destination, text, length);
    return destination;
}

namespace {

// Spaces are dropped anywhere, so "string, int" gives the same two kinds as "string,int".
std::vector<std::string> kinds_split(const char* kinds)
{
    std::vector<std::string> out;
    std::string current;
    for (const char* c = kinds; *c; ++c) {
        if (*c == ',') {
            out.push_back(current);
            current.clear();
        } else if (*c != ' ') {
            current += *c;
        }
    }
    // A blank list yields no kinds at all rather than one empty kind, so it can match a text
    // without conversions. After a comma the last piece is kept even when empty.
    if (!current.empty() || !out.empty()) out.push_back(current);
    return out;
}

// Whether `text` may be used as a format: its conversions are the kinds its entry
// declares (a text without conversions need declare none), and the caller's kinds.
bool format_trusted(const char* text, const pl::res_text& entry, const char* kinds)
{
    std::vector<std::string> found;
    std::string why;
    if (!pl::res_format_kinds(text, found, why)) return false;
    const std::vector<std::string> declared = entry.args ? *entry.args : std::vector<std::string>{};
    // Vector equality compares number and order as well as kinds, so "int,string" does not pass
    // for "string,int".
    if (found != declared) return false;
    return !kinds || kinds_split(kinds) == found;
}

// The text has already been copied when it is refused, so it must be wiped for the caller not to
// format with it.
char* format_refused(char* destination)
{
    destination[0] = 0;
    return nullptr;
}

} // namespace

char* st_format_string_get_f(char* destination, int32_t id, const char* kinds)
{
    // Cleared at the start so that each early return below leaves an empty text.
    destination[0] = 0;
    if (id < -32768 || id > 32767) return nullptr;
    const pl::res_entry* entry = pl::res_find_program(fourcc("STR "), int16_t(id));
    if (!entry || entry->data.empty() || entry->texts.empty()) return nullptr;
    copy_bounded(destination, entry->data.data() + 1, static_cast<unsigned char>(entry->data[0]));
    // The check runs on the copied text, the same bytes the caller will format with.
    if (!format_trusted(destination, entry->texts[0], kinds)) return format_refused(destination);
    return destination;
}

char* st_format_indexed_str_get_f(int16_t list, int16_t index, char* destination, const char* kinds)
{
    destination[0] = 0;
    const pl::res_entry* entry = pl::res_find_program(fourcc("STR#"), list);
    int length = 0;
    const char* text = string_list_entry(entry, index, &length);
    // The order of the tests matters: a non-null `text` proves that `entry` exists and `index` is
    // not negative, so the conversion to size_t and the access to `texts` hold.
    if (!text || length == 0 || size_t(index) >= entry->texts.size()) return nullptr;
    copy_bounded(destination, text, length);
    if (!format_trusted(destination, entry->texts[size_t(index)], kinds)) return format_refused(destination);
    return destination;
}

int16_t st_str_list_count_get_f(int16_t list)
{
    const pl::res_entry* entry = string_list(list);
    if (!entry || entry->data.size() < 2) return 0;
    int16_t count;
    std::memcpy(&count, entry->data.data(), sizeof count);
    return count;
}

int16_t str_str_list_search_f(int16_t list, const char* text)
{
    int16_t count = st_str_list_count_get_f(list);
    char entry[ST_STRING_SIZE];
    // The result of the lookup can be ignored because a missing or empty entry leaves `entry`
    // empty. Searching for an empty text thus finds the first such entry.
    for (int16_t index = 0; index < count; ++index) {
        st_indexed_str_get_f(list, index, entry);
        if (st_str_equal_ignore_case_f(entry, text)) return index;
    }
    return -1;
}

// A sign, a blank or a point fails, while an empty text passes, so st_str_to_long_f reads it as 0.
bool st_numeric_str_validate_f(const char* text)
{
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

bool st_str_to_long_f(int32_t* value, const char* text)
{
    if (!st_numeric_str_validate_f(text)) return false;
    // The wider type holds the one step beyond the limit: the test after each digit stops
    // "2147483648" before it can overflow. `value` is not touched on failure.
    int64_t result = 0;
    for (; *text; ++text) {
        result = result * 10 + (*text - '0');
        if (result > INT32_MAX) return false;  // a count that does not fit is no count
    }
    *value = int32_t(result);
    return true;
}

// `destination` must have room for ST_STRING_SIZE bytes, the bound passed on here.
char* st_long_to_str_f(int32_t value, char* destination)
{
    std::snprintf(destination, ST_STRING_SIZE, "%ld", long(value));
    return destination;
}

double st_str_to_double_f(const char* text, unsigned char* valid)
{
    // The decimal syntax: blanks, a sign, digits with an optional point, an optional
    // exponent; or INF or NAN. `valid` tells whether the whole text is such a number or
    // the beginning of one; the value is that of the longest prefix that is a number.
    enum { start, sign, integer, point, fraction, exponent, exponent_sign, exponent_digits };
    const char* p = text;
    while (is_blank(*p)) ++p;
    const char* number = p;
    int state = start;
    // Trails the scan, marking the end of the longest prefix that is a complete number; null means
    // there is none yet.
    const char* accepted_end = nullptr;
    bool dead = false;
    bool special = false;
    for (; *p && !dead; ++p) {
        char c = *p;
        bool digit = c >= '0' && c <= '9';
        switch (state) {
        case start:
            if (c == '+' || c == '-') state = sign;
            else if (digit) state = integer;
            else if (c == '.') state = point;
            else dead = true;
            break;
        case sign:
            if (digit) state = integer;
            else if (c == '.') state = point;
            else dead = true;
            break;
        case integer:
            if (digit) break;
            // A point after digits leads straight to `fraction`, so "5." is complete, while a
            // point with no digit before it goes to `point` and still needs one.
            if (c == '.') state = fraction;
            else if (c == 'e' || c == 'E') state = exponent;
            else dead = true;
            break;
        case point:
            if (digit) state = fraction;
            else dead = true;
            break;
        case fraction:
            if (digit) break;
            if (c == 'e' || c == 'E') state = exponent;
            else dead = true;
            break;
        case exponent:
            if (c == '+' || c == '-') state = exponent_sign;
            else if (digit) state = exponent_digits;
            else dead = true;
            break;
        case exponent_sign:
        case exponent_digits:
            if (digit) state = exponent_digits;
            else dead = true;
            break;
        }
        // The failing character leaves `state` unchanged, so `start` or `sign` here means that no
        // digit or point has been seen and a word may still follow.
        if (dead) {
            // INF and NAN after an optional sign.
            if ((state == start || state == sign) && p == number + (state == sign ? 1 : 0)) {
                if (strncasecmp(p, "inf", 3) == 0 || strncasecmp(p, "nan", 3) == 0) {
                    special = true;
                    accepted_end = p + 3;
                    // "inf" alone clears `dead` and is valid; "infx" keeps it set, so the text is
                    // invalid although the value is still infinity.
                    dead = p[3] != 0;
                    p += 2;
                }
            }
            break;
        }
        // Only these states end a complete number. For "1.5e+" the mark stays after "1.5": the
        // value is 1.5, and the text is valid as the beginning of a number.
        if (state == integer || state == fraction || state == exponent_digits) accepted_end = p + 1;
    }
    if (text[0] == 0) {
        if (valid) *valid = 0;
        return 0;
    }
    if (valid) *valid = !dead;
    if (!accepted_end) return 0;

    bool negative = *number == '-';
    // from_chars does not accept a leading plus, so the sign is taken off here and a minus is
    // applied at the end, which also keeps "-0" negative.
    const char* digits = (*number == '-' || *number == '+') ? number + 1 : number;
    double value = 0;
    if (special) {
        value = (*digits == 'i' || *digits == 'I') ? HUGE_VAL : std::nan("");
    } else {
        std::string prefix(digits, accepted_end);
        auto result = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone on overflow and underflow.
            bool tiny = prefix.find_first_of("123456789") != std::string::npos &&
                        (prefix.find("e-") != std::string::npos || prefix.find("E-") != std::string::npos);
            // For example, "1e-400" becomes 0 and "1e400" becomes infinity.
            value = tiny ? 0.0 : HUGE_VAL;
        }
    }
    return negative ? -value : value;
}

char* st_double_to_str_f(const double* value, char style, int16_t digits, char* destination)
{
    double x = *value;
    // Handled before the style is looked at, and written in words that st_str_to_double_f reads
    // back.
    if (std::isnan(x)) return st_str_copy_f(destination, "NAN", ST_STRING_SIZE);
    if (std::isinf(x)) return st_str_copy_f(destination, x < 0 ? "-INF" : "INF", ST_STRING_SIZE);
    if (style == 1) {
        int places = digits < 0 ? 0 : digits > 60 ? 60 : digits;
        return st_nprintf_f(destination, ST_STRING_SIZE, "%.*f", places, x);
    }
    // Floating form: `digits` significant digits, the exponent written without padding.
    int significant = digits < 1 ? 1 : digits > 17 ? 17 : digits;
    char work[64];
    // The precision of %e counts digits after the point, hence one fewer than the significant
    // digits.
    st_nprintf_f(work, sizeof work, "%.*e", significant - 1, x);
    char* e = std::strchr(work, 'e');
    // 1500 with three digits is first "1.50e+03"; it is split into "1.50", the sign and "3", then
    // joined as "1.50e+3". Stripping zeros stops at the last digit, so "e+00" becomes "e+0".
    if (e) {
        char sign = e[1];
        char* exponent = e + 2;
        while (exponent[0] == '0' && exponent[1]) ++exponent;
        char mantissa[64];
        *e = 0;
        st_str_copy_f(mantissa, work, sizeof mantissa);
        st_nprintf_f(destination, ST_STRING_SIZE, "%se%c%s", mantissa, sign, exponent);
        return destination;
    }
    return st_str_copy_f(destination, work, ST_STRING_SIZE);
}

char* st_date_str_get_f(char* destination, uint32_t seconds, int16_t form)
{
    tv_civil_time t = tv_civil_from_seconds(seconds);
    // Months and weekdays count from 1, with Sunday as day 1, while the name tables count from 0.
    const char* month = kMonthNames[t.month - 1];
    const char* day = kDayNames[t.day_of_week - 1];
    switch (form) {
    case 1:
        return st_nprintf_f(destination, ST_STRING_SIZE, "%s, %s %d, %d", day, month, int(t.day),
                            int(t.year));
    case 2:
        // The precision takes the first three bytes of each name, giving "Sun, Jan 5, 2020" where
        // form 1 gives "Sunday, January 5, 2020".
        return st_nprintf_f(destination, ST_STRING_SIZE, "%.3s, %.3s %d, %d", day, month,
                            int(t.day), int(t.year));
    default:
        return st_nprintf_f(destination, ST_STRING_SIZE, "%d/%d/%d", int(t.month), int(t.day),
                            int(t.year));
    }
}

char* st_time_str_get_f(char* destination, uint32_t seconds, unsigned char with_seconds)
{
    tv_civil_time t = tv_civil_from_seconds(seconds);
    // Hours 0 and 12 both show as 12, so 0:05 is "12:05 AM" and 13:05 is "1:05 PM".
    int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const char* half = t.hour < 12 ? "AM" : "PM";
    if (with_seconds)
        return st_nprintf_f(destination, ST_STRING_SIZE, "%d:%02d:%02d %s", hour, int(t.minute),
                            int(t.second), half);
    return st_nprintf_f(destination, ST_STRING_SIZE, "%d:%02d %s", hour, int(t.minute), half);
}

bool st_str_equal_f(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

bool st_str_equal_n_f(const char* a, const char* b, int16_t count)
{
    // The test on `count` also keeps a negative value from becoming a huge size_t. The count is in
    // bytes, not characters.
    return count <= 0 || std::strncmp(a, b, size_t(count)) == 0;
}

bool st_str_equal_ignore_case_f(const char* a, const char* b)
{
    while (*a && *b) {
        if (fold(next_code_point(a)) != fold(next_code_point(b))) return false;
    }
    // Both must end together; otherwise one is only a prefix of the other.
    return *a == 0 && *b == 0;
}

int16_t st_str_compare_f(const char* a, const char* b)
{
    // Letters first by their folded form; texts equal that way are ordered by their bytes.
    const char* x = a;
    // Separate cursors leave `a` and `b` at their starts for the byte comparison at the end.
    const char* y = b;
    while (*x && *y) {
        uint32_t cx = fold(next_code_point(x));
        uint32_t cy = fold(next_code_point(y));
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    // A text that is a prefix of the other comes first: "ab" before "abc".
    if (*x || *y) return *x ? 1 : -1;
    // Orders "ABC" before "abc", so the result is 0 only for identical bytes and sorting gives a
    // fixed order.
    int bytes = std::strcmp(a, b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

char* st_str_line_get_f(char* text, char* line)
{
    char* p = text;
    while (*p && *p != '\n' && *p != '\r') ++p;
    // Only the copy is bounded; the returned pointer still moves past the whole line, so the rest
    // of a long line is not read as another.
    copy_bounded(line, text, int32_t(p - text));
    if (*p == '\n' || *p == '\r') {
        ++p;
        if (*p == '\n' || *p == '\r') ++p;
    }
    return p;
}

// Counts separators: "a,b,c" gives 2, the number of its last item for str_str_item_get, which
// counts from 0.
int16_t str_str_item_count_get_f(const char* text, char separator)
{
    int count = 0;
    for (; *text; ++text)
        if (*text == separator) ++count;
    return int16_t(count > 32767 ? 32767 : count);
}

void str_str_item_get(const char* text, int16_t n, char* item, char separator)
{
    // For item 1 of "a,b,c" this stops just after the first comma. If there are too few items it
    // stops at the terminator, and the item comes out empty.
    for (int16_t passed = 0; passed < n && *text; ++text)
        if (*text == separator) ++passed;
    const char* end = text;
    while (*end && *end != separator) ++end;
    // Blanks before the item do not count against the bound.
    while (text < end && is_blank(*text)) ++text;
    copy_bounded(item, text, int32_t(end - text));
    st_str_spaces_remove(item);
}

char* st_str_sub_f(char* text, char from, char to)
{
    // Works on single bytes, so both characters should be ASCII; replacing part of a longer
    // sequence would break the UTF-8.
    for (char* p = text; *p; ++p)
        if (*p == from) *p = to;
    return text;
}

void st_str_trailing_spaces_remove(char* text)
{
    // Going backwards by bytes cannot damage a character, since every byte of a multibyte one is
    // 0x80 or above and matches no blank.
    size_t length = std::strlen(text);
    while (length > 0 && is_trailing_blank(text[length - 1])) text[--length] = 0;
}

void st_str_spaces_remove(char* text)
{
    size_t skip = 0;
    while (is_blank(text[skip])) ++skip;
    // Moves the text down over itself, terminator included, which is why the length has 1 added.
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    st_str_trailing_spaces_remove(text);
}

bool st_string_is_unicode_f(const char*, int32_t)
{
    // Texts here are UTF-8, so the answer does not depend on the arguments.
    return false;
}

namespace {
bool copy_unchanged(const char* source, char* destination, int16_t size)
{
    if (size <= 0) return true;
    // Reads at most `size` bytes of the source; a shorter text is padded with zeros to exactly
    // `size`.
    size_t length = strnlen(source, size_t(size));
    std::memmove(destination, source, length);
    std::memset(destination + length, 0, size_t(size) - length);
    return true;
}
} // namespace

// Both conversions are plain copies, as each side holds the same UTF-8 bytes, and both report
// success even when `size` leaves nothing to copy.
bool st_string_unicode_to_ascii_f(const char* source, char* destination, int16_t size)
{
    return copy_unchanged(source, destination, size);
}

bool st_string_ascii_to_unicode_f(const char* source, char* destination, int16_t size)
{
    return copy_unchanged(source, destination, size);
}
