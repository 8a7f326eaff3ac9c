// Strings: zero-terminated UTF-8 texts in caller-owned buffers with a caller-given
// bound (256 bytes almost everywhere), bounded copying and formatting that never split
// a character, string resources by id and by list and entry (counted from 0),
// conversions between numbers and text in fixed forms (never the user's locale),
// comparisons, and small text utilities.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "tv_types.h"

constexpr int ST_STRING_SIZE = 256;     // the usual buffer: 255 bytes and the terminator
constexpr int ST_FORMAT_BUFFER = 1024;  // formatting works here before the caller's bound

// Copying and formatting.
char* st_str_copy_f(char* destination, const char* source, int16_t size);
char* st_nprintf_f(char* destination, int16_t size, const char* format, ...) TV_PRINTF(3, 4);
char* st_vnprintf_f(char* destination, int16_t size, const char* format, va_list arguments);
char* st_text_hndl_to_str_f(char** handle, char* destination, int16_t size);
bool st_str_to_text_hndl_e(char** handle, const char* text);
char* st_string_empty(char* text);
int16_t st_str_length_get_f(const char* text);
bool st_string_is_empty_f(const char* text);

// The number of bytes of `text` (at most `limit`) that end on a character boundary.
int32_t st_utf8_prefix_length(const char* text, int32_t limit);

// Resources.
char* st_string_get_f(char* destination, int32_t id);
char* st_string_get_from_resource_module_f(char* destination, int32_t id, int32_t module);
char* st_indexed_str_get_f(int16_t list, int16_t index, char* destination);
int16_t st_str_list_count_get_f(int16_t list);
int16_t str_str_list_search_f(int16_t list, const char* text);

// Texts the program formats with its own arguments. They come only from the program's
// own resource files (never a plug-in's, whatever file is current), and the text is
// refused unless its conversions take the argument kinds its entry declares and, when
// `kinds` is given, those kinds too ("string", "int,int", ...: the kinds the caller
// passes, in order). A refused or missing text gives null and an empty destination.
char* st_format_string_get_f(char* destination, int32_t id, const char* kinds);
char* st_format_indexed_str_get_f(int16_t list, int16_t index, char* destination, const char* kinds);

// Numbers, dates and times.
bool st_numeric_str_validate_f(const char* text);
bool st_str_to_long_f(int32_t* value, const char* text);
char* st_long_to_str_f(int32_t value, char* destination);
double st_str_to_double_f(const char* text, unsigned char* valid);
char* st_double_to_str_f(const double* value, char style, int16_t digits, char* destination);
char* st_date_str_get_f(char* destination, uint32_t seconds, int16_t form);
char* st_time_str_get_f(char* destination, uint32_t seconds, unsigned char with_seconds);

// Comparisons.
bool st_str_equal_f(const char* a, const char* b);
bool st_str_equal_n_f(const char* a, const char* b, int16_t count);
bool st_str_equal_ignore_case_f(const char* a, const char* b);
int16_t st_str_compare_f(const char* a, const char* b);

// Text utilities. The line and item readers write at most 255 bytes and the
// terminator: a longer line or item is cut on a character boundary.
char* st_str_line_get_f(char* text, char* line);
int16_t str_str_item_count_get_f(const char* text, char separator);
void str_str_item_get(const char* text, int16_t n, char* item, char separator);
char* st_str_sub_f(char* text, char from, char to);
void st_str_trailing_spaces_remove(char* text);
void st_str_spaces_remove(char* text);

// Character sets.
bool st_string_is_unicode_f(const char* text, int32_t length);
bool st_string_unicode_to_ascii_f(const char* source, char* destination, int16_t size);
bool st_string_ascii_to_unicode_f(const char* source, char* destination, int16_t size);
