// The file-format registry: one memory-only directory whose children are the formats,
// each found by its four-char code as the child's kind, holding a display name, two
// icons and its extensions as 10-byte elements. Also the built-in formats registered
// at start-up and the format of a file.
#include <cstring>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fm_internal.h"
#include "fmh_file_hooks.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

#pragma pack(push, 2)
// A format's record. The icons are addresses: the registry is never written anywhere.
struct FFR_FORMAT_TYPE {
    // Must stay the first member: format_of turns the address of the header into the address of
    // the whole record.
    DT_DATA_HEADER_TYPE_STRUCT header;
    char name[256];
    // Both icon fields hold bare addresses, so an icon has to live as long as its entry here; 0
    // means no icon.
    intptr_t icon_small;
    intptr_t icon_large;
};
#pragma pack(pop)
// The packing keeps the icons right behind the name. With 8-byte addresses they start at 84 + 256
// = 340, which is no multiple of 8, so natural alignment would put four bytes of padding before
// them.
static_assert(sizeof(FFR_FORMAT_TYPE) == 84 + 256 + 2 * sizeof(intptr_t));

constexpr uint32_t kTypeText = fourcc("TEXT");

// Null until the directory getter first makes it. Code that uses it directly has to run after a
// call that went through that getter.
DT_DATA_HEADER_TYPE_STRUCT** g_registry = nullptr;

// The record must not be null. Callers go through the handle again for each access instead of
// keeping the address.
FFR_FORMAT_TYPE* format_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<FFR_FORMAT_TYPE*>(*record);
}

// Takes off one leading dot: ".ova" gives "ova", while "ova" and an empty string come back as they
// are. The result points into the argument.
const char* without_dot(const char* extension)
{
    return extension[0] == '.' ? extension + 1 : extension;
}

// Extension number `index` of a record; nothing is checked but the bounds.
bool extension_at(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index, char* out)
{
    char element[FM_EXTENSION_SIZE] = {};
    // On failure the output stays untouched; callers that promise an empty string clear it
    // themselves.
    if (index < 0 || !dt_data_element_get_f(record, element, index, FM_EXTENSION_SIZE)) return false;
    // An element that fills all its ten bytes has no end of its own. This leaves at most nine
    // characters and a zero.
    element[FM_EXTENSION_SIZE - 1] = 0;
    st_str_copy_f(out, element, FM_EXTENSION_SIZE);
    return true;
}

// Ignores case. Stored extensions have no leading dot, since the insertion strips it, so the one
// asked for must come without it too.
bool lists_extension(DT_DATA_HEADER_TYPE_STRUCT** record, const char* extension)
{
    int32_t count = dt_data_element_count_get_f(record);
    for (int32_t i = 0; i < count; ++i) {
        char own[FM_EXTENSION_SIZE];
        if (extension_at(record, i, own) && st_str_equal_ignore_case_f(own, extension)) return true;
    }
    return false;
}

// The hook is optional: without it the icon is null, which the setters store as 0.
void* icon(int32_t id)
{
    return fmh_hooks.icon_get ? fmh_hooks.icon_get(id) : nullptr;
}

// The names of the formats that are not file kinds, from their string list.
char* format_name(int16_t index, char* out)
{
    // A missing name becomes an empty one, so the format is still registered.
    if (!st_indexed_str_get_f(RSC_LIST_FORMAT_NAMES, index, out)) out[0] = 0;
    return out;
}

struct builtin_format_type {
    uint32_t format;
    int16_t name_index;      // entry of the format-name list; -1 keeps the kind's name
    // Slots left out are null, and registration skips them.
    const char* extensions[3];
    int32_t small_icon;      // 0: none
};

// The formats registered after the file kinds. Shared libraries answer to ".so", the
// extension they have here, besides ".DLL".
const builtin_format_type kBuiltinFormats[] = {
    {fourcc("shlb"), 0, {"DLL", "so"}, 0},
    {fourcc("DANC"), -1, {}, 301},
    {fourcc("STNC"), -1, {}, 302},
    {fourcc("fdrp"), 1, {}, 350},
    {fourcc("famn"), 1, {}, 350},
    {fourcc("fash"), 1, {}, 350},
    {0, 2, {}, 351},   // "Unknown"
    {fourcc("APPL"), 3, {"exe", "app"}, 352},
    {fourcc("flpy"), 4, {}, 355},
    {fourcc("hdsk"), 5, {}, 354},
    {fourcc("CDRM"), 6, {}, 357},
    {fourcc("srvr"), 7, {}, 356},
    {fourcc("DESK"), 8, {}, 358},
    {fourcc("faam"), 1, {}, 350},
    {fourcc("fact"), 1, {}, 350},
    {fourcc("fasy"), 1, {}, 350},
    {fourcc("faet"), 1, {}, 350},
    {fourcc("fdna"), 1, {}, 360},
    {fourcc("PICT"), -1, {}, 359},
    {fourcc("trak"), 9, {"cdda"}, 370},
    {fourcc("Midi"), 12, {"mid", "midi", "kar"}, 0},
    {fourcc("****"), 10, {}, 0},
    {fourcc("ALL!"), 11, {}, 0},
};

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** ffr_file_format_extension_directory_hndl_get_f()
{
    // A failed creation leaves the pointer null, so the next call tries again.
    if (!g_registry) g_registry = dt_data_directory_create_f(FFR_REGISTRY_KIND);
    return g_registry;
}

// Null means either that there is no registry or that the format is not in it; the function below
// tells the two apart by g_registry.
DT_DATA_HEADER_TYPE_STRUCT** ffr_file_format_extension_table_hndl_get_f(int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** registry = ffr_file_format_extension_directory_hndl_get_f();
    return registry ? dt_data_field_hndl_get_f(registry, format) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** ffr_file_format_extension_table_hndl_get_add_if_not_found_f(int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    // The lookup above has already tried to make the registry. If it is still null, there is
    // nothing to add a record to.
    if (record || !g_registry) return record;
    return dt_data_element_add_without_template_f(g_registry, -1, format, int32_t(sizeof(FFR_FORMAT_TYPE)),
                                                  FM_EXTENSION_SIZE, DT_ELEMENT_KIND_GENERIC);
}

// Adding a format that is already there replaces its name and keeps its icons and extensions. A
// null name is stored as an empty one.
bool ffr_file_format_add_f(int32_t format, const char* name)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_add_if_not_found_f(format);
    if (!record) return false;
    st_str_copy_f(format_of(record)->name, name ? name : "", int16_t(sizeof format_of(record)->name));
    return true;
}

int32_t ffr_file_format_count_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** registry = ffr_file_format_extension_directory_hndl_get_f();
    return registry ? dt_data_element_count_get_f(registry) : 0;
}

int32_t ffr_file_format_get_by_index_f(int32_t, int32_t index)
{
    // The count also makes the registry when needed. Without one it is 0, so no index passes and
    // g_registry can be used directly below. The answer 0 is ambiguous, as 0 is also the code of
    // the "Unknown" format.
    if (index < 0 || index >= ffr_file_format_count_get_f()) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_hndl_get_f(g_registry, index);
    return record ? dt_data_kind_get_f(record) : 0;
}

// The output is written either way. The result, not an empty name, tells whether the format is
// registered.
bool ffr_file_format_name_get_f(int32_t format, char* out, int16_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    st_str_copy_f(out, record ? format_of(record)->name : "", size);
    return record != nullptr;
}

void* ffr_file_format_icon_small_get_f(int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    if (!record) return nullptr;
    intptr_t own = format_of(record)->icon_small;
    // A format without an icon borrows the one of format 0: "shlb" is registered with none and so
    // shows that of "Unknown". Format 0 returns its own value even when it is null, which ends the
    // recursion after one step. An unregistered format gets null and no substitute.
    if (own || format == 0) return reinterpret_cast<void*>(own);
    return ffr_file_format_icon_small_get_f(0);
}

// An unregistered format is ignored, not added. Setting null brings back the icon of format 0 in
// the getter.
void ffr_file_format_icon_small_set(int32_t format, void* icon)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    if (record) format_of(record)->icon_small = reinterpret_cast<intptr_t>(icon);
}

// Unlike the small icon, a missing large icon is not replaced by that of format 0.
void* ffr_file_format_icon_large_get_f(int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    return record ? reinterpret_cast<void*>(format_of(record)->icon_large) : nullptr;
}

void ffr_file_format_icon_large_set(int32_t format, void* icon)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    if (record) format_of(record)->icon_large = reinterpret_cast<intptr_t>(icon);
}

int32_t ffr_file_format_extension_count_get_f(int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    return record ? dt_data_element_count_get_f(record) : 0;
}

bool ffr_file_format_extension_get_f(int32_t format, int32_t index, char* out)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    if (!record) return false;
    if (extension_at(record, index, out)) return true;
    out[0] = 0;
    return false;
}

// The default extension is simply the first element of the list.
bool ffr_file_format_extension_default_get_f(int32_t format, char* out)
{
    return ffr_file_format_extension_get_f(format, 0, out);
}

// Adds the record when the format is new, strips the dot and cuts the extension to the element
// size. It does not look for duplicates; the two setters below do their own check first. Index 0
// makes the extension the default.
bool ffr_file_format_extension_insert_f(int32_t format, const char* extension, int32_t index)
{
    if (!extension) return false;
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_add_if_not_found_f(format);
    if (!record) return false;
    char element[FM_EXTENSION_SIZE];
    st_str_copy_f(element, without_dot(extension), FM_EXTENSION_SIZE);
    // The data call answers true for an error, hence the negation.
    return !dt_data_elements_insert_e(record, element, index, 1);
}

bool ffr_file_format_extension_set_f(int32_t format, const char* extension)
{
    if (!extension) return false;
    // Stripped before the checks, because the comparison with a format's own list does not strip
    // it.
    extension = without_dot(extension);
    // The lookup answers 0 for "no format" too, so format 0 asks its own list.
    bool owned_first = format != 0 ? ffr_file_extension_format_get_f(extension) == format
                                   : ffr_file_extension_format_get_f(extension) == 0 &&
                                         ffr_file_extension_and_format_equal_f(extension, 0);
    // Being listed is not enough: the lookup must arrive at this format first. An extension that
    // an earlier format owns is still added here, so two formats can list it.
    if (owned_first) return true;
    return ffr_file_format_extension_insert_f(format, extension, -1);
}

// Compares with the first element alone. A new default goes in front of the old one, which stays
// in the list as a further extension.
bool ffr_file_format_extension_default_set_f(int32_t format, const char* extension)
{
    if (!extension) return false;
    char current[FM_EXTENSION_SIZE];
    if (ffr_file_format_extension_default_get_f(format, current) &&
        st_str_equal_ignore_case_f(current, without_dot(extension)))
        return true;
    return ffr_file_format_extension_insert_f(format, extension, 0);
}

// The first record in directory order that lists the extension wins, so the order of registration
// decides between formats that share one. ".DLL" becomes "DLL" and finds "shlb".
int32_t ffr_file_extension_format_get_f(const char* extension)
{
    if (!extension) return 0;
    extension = without_dot(extension);
    int32_t count = ffr_file_format_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_hndl_get_f(g_registry, i);
        if (record && lists_extension(record, extension)) return dt_data_kind_get_f(record);
    }
    return 0;
}

// Asks one format's own list, whichever format the general lookup would name. The extension must
// come without its dot.
bool ffr_file_extension_and_format_equal_f(const char* extension, int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ffr_file_format_extension_table_hndl_get_f(format);
    return record && extension && lists_extension(record, extension);
}

// Tries the registered type first, then the extension, then the file kind. A "TEXT" file named
// "song.kar" passes over its type and becomes "Midi" through "kar"; with an unknown extension it
// stays "TEXT".
int32_t ffr_file_format_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    int32_t type = 0, creator = 0;
    {
        // The braces end the guard right after the call, so a failed look-up leaves no error
        // behind and counts as type 0.
        em_error_count_guard keep;
        fm_file_type_and_creator_get_e(identifier, &type, &creator);
    }
    if (type != 0 && uint32_t(type) != kTypeText && ffr_file_format_extension_table_hndl_get_f(type)) return type;
    char extension[FM_EXTENSION_SIZE];
    if (fme_file_extension_get_f(identifier->file_name, extension)) {
        int32_t format = ffr_file_extension_format_get_f(extension);
        if (format != 0) return format;
    }
    // The kind is asked just when the file has no type. A type that is not registered is still
    // returned as it is.
    if (type == 0 && identifier->file_kind != FM_NO_FILE_KIND) return fm_file_kind_format_get_f(identifier->file_kind);
    return type;
}

// Goes in two passes, the file kinds and then the built-in table, and stops at the first format
// that cannot be added.
void fm_file_kind_formats_register()
{
    if (!fmh_hooks.icon_get) em_log_printf("No icons are installed: the file formats are registered without icons");
    // Starts at 1: kind 0 is "APPL", which the table registers with its own name, extensions and
    // icon.
    for (int16_t kind = 1; kind < FM_FILE_KIND_COUNT; ++kind) {
        int32_t format = fm_file_kind_format_get_f(kind);
        char name[ST_STRING_SIZE];
        if (!fm_file_kind_name_get_f(kind, name)) name[0] = 0;
        if (!ffr_file_format_add_f(format, name)) return;
        if (fm_file_extention_directory[kind]) ffr_file_format_extension_set_f(format, fm_file_extention_directory[kind]);
        ffr_file_format_icon_small_set(format, icon(RSC_FILE_KIND_ICON_BASE + kind));
    }
    // These records exist by now, with the names and first extensions that the loop gave them.
    ffr_file_format_extension_insert_f(int32_t(fourcc("DAN2")), "qxa", -1);
    ffr_file_format_extension_insert_f(int32_t(fourcc("STN2")), "qxp", -1);
    // Has to follow the kinds: entries with name index -1 add no record themselves and count on
    // the one made above.
    for (const builtin_format_type& entry : kBuiltinFormats) {
        auto format = int32_t(entry.format);
        if (entry.name_index >= 0) {
            char name[ST_STRING_SIZE];
            if (!ffr_file_format_add_f(format, format_name(entry.name_index, name))) return;
        }
        for (const char* extension : entry.extensions)
            if (extension) ffr_file_format_extension_insert_f(format, extension, -1);
        // Replaces the icon that the first pass gave to a kind such as "DANC"; 0 leaves the
        // present one alone.
        if (entry.small_icon) ffr_file_format_icon_small_set(format, icon(entry.small_icon));
    }
}

void ffr_test_reset()
{
    // The next access starts with an empty registry, so the formats have to be registered again.
    g_registry = nullptr;
}
