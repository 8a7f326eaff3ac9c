// File kinds: the program's own and well-known file types as small numbers, each with
// its format code, its default extension, and the Finder type and creator that it
// gives to a new file; and the kind of a file from its type or its name.
#include <cstring>

#include "em_error_mgr.h"
#include "fm_internal.h"
#include "pl_resources.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

// The position is the kind. The extension array below and the resource numbers derived from a kind
// follow the same order, so a new kind has to take the same place in each.
const uint32_t fm_file_kind_format_table[FM_FILE_KIND_COUNT] = {
    fourcc("APPL"), fourcc("DAN2"), fourcc("STN2"), fourcc("STMN"), fourcc(".seq"), fourcc(".mnu"),
    fourcc("RPLV"), fourcc(".log"), fourcc("PICS"), fourcc("PICT"), fourcc(".scm"), fourcc("xxxx"),
    fourcc("MooV"), fourcc("DANC"), fourcc("STNC"), fourcc(".scp"), fourcc("SMDL"), fourcc("PPIC"),
    fourcc("pref"), fourcc("OVHS"), fourcc("JOB "),
};

// Written with the dot, unlike in the registry, because names are matched by their ending. Kinds 1
// and 13 share ".ova", and 2 and 14 share ".ovp".
const char* const fm_file_extention_directory[FM_FILE_KIND_COUNT] = {
    nullptr, ".ova", ".ovp", ".ovm", ".seq", ".mnu", nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, ".mov", ".ova", ".ovp", ".script", nullptr, ".mod", nullptr, ".ovs", ".ovjob",
};

namespace {

// Treated as saying nothing about the kind, and given to a new file whose kind has no type.
constexpr uint32_t kTypeText = fourcc("TEXT");
constexpr uint32_t kCreatorUnknown = fourcc("????");

bool kind_valid(int16_t kind)
{
    return kind >= 0 && kind < FM_FILE_KIND_COUNT;
}

// The first four bytes of a resource as a big-endian code; 0 when it is missing.
uint32_t resource_code(uint32_t type, int16_t id)
{
    const pl::res_entry* entry = pl::res_find(type, id);
    if (!entry || entry->data.size() < 4) return 0;
    // Read as unsigned, so that a byte of 0x80 or more does not spread its sign over the higher
    // ones.
    const auto* bytes = reinterpret_cast<const unsigned char*>(entry->data.data());
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

bool name_ends_with(const char* name, const char* ending)
{
    size_t length = std::strlen(name), tail = std::strlen(ending);
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // ending. Case is ignored.
    return length >= tail && st_str_equal_ignore_case_f(name + length - tail, ending);
}

} // namespace

// A kind out of range gives 0, which is also the registry's code for "Unknown".
int32_t fm_file_kind_format_get_f(int16_t kind)
{
    return kind_valid(kind) ? int32_t(fm_file_kind_format_table[kind]) : 0;
}

// Starts at 1, so "APPL", the format of kind 0, gives -1 like an unknown format.
int16_t fm_file_format_kind_get_f(int32_t format)
{
    for (int16_t kind = 1; kind < FM_FILE_KIND_COUNT; ++kind)
        if (fm_file_kind_format_table[kind] == uint32_t(format)) return kind;
    return -1;
}

char* fm_file_kind_name_get_f(int16_t kind, char* out)
{
    return st_indexed_str_get_f(RSC_LIST_FILE_KIND_NAMES, kind, out);
}

// Comes from a string list in the resources, not from the array above.
char* fm_file_kind_default_extension_get_f(int16_t kind, char* out)
{
    return st_indexed_str_get_f(RSC_LIST_FILE_KIND_EXTENSIONS, kind, out);
}

// The type stands in the resource whose number is the base plus the kind. A missing one gives 0,
// and the guard keeps the search for it from leaving an error.
int32_t fm_file_type_get_f(int16_t kind)
{
    if (!kind_valid(kind)) return 0;
    em_error_count_guard keep;
    return int32_t(resource_code(fourcc("FREF"), int16_t(RSC_FILE_KIND_FREF_BASE + kind)));
}

// The type outranks the name, and a "TEXT" type goes straight to the name.
int16_t fm_file_kind_get_f(const char* name, int32_t mac_type)
{
    // Type 0 is "no type", never the type of a kind whose resource is missing.
    if (mac_type != 0 && uint32_t(mac_type) != kTypeText)
        for (int16_t kind = 0; kind < FM_FILE_KIND_COUNT; ++kind)
            if (mac_type == fm_file_type_get_f(kind)) return kind;
    // The lowest kind wins among shared extensions: "walk.OVA" gives kind 1, so kind 13 can be
    // found by its type alone.
    for (int16_t kind = 0; kind < FM_FILE_KIND_COUNT; ++kind) {
        const char* extension = fm_file_extention_directory[kind];
        if (extension && name_ends_with(name, extension)) return kind;
    }
    return -1;
}

// The kind is replaced only when no error stands after the look-up; otherwise the old one remains.
// A file that matches nothing gets -1.
bool fm_file_identifier_file_kind_retrieve_e(FM_FILE_IDENTIFIER_TYPE* identifier)
{
    int32_t type = 0, creator = 0;
    if (!fm_file_type_and_creator_get_e(identifier, &type, &creator))
        identifier->file_kind = fm_file_kind_get_f(identifier->file_name, type);
    return em_error_occurred_f();
}

// Gives the file the Finder type and creator of its kind. An identifier without a kind changes
// nothing.
bool fm_file_kind_set_e(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    int16_t kind = identifier->file_kind;
    if (kind == FM_NO_FILE_KIND) return em_error_occurred_f();
    std::string path;
    pl::catalog_info info;
    pl::file_status status = fm_identifier_path(identifier, path);
    // Looked up for the Finder flags, which are written back unchanged with the new type.
    if (status.ok()) status = pl::catalog_info_get(path, info);
    fm_status_report(status);
    if (status.ok()) {
        uint32_t type = kind_valid(kind) ? uint32_t(fm_file_type_get_f(kind)) : 0;
        if (type != 0) {
            // Without a creator in the program's bundle the file keeps the type and creator it
            // has.
            uint32_t creator = resource_code(fourcc("BNDL"), RSC_PROGRAM_BUNDLE);
            if (creator != 0) fm_status_report(pl::finder_info_set(path, type, creator, info.finder_flags));
        } else {
            // A kind without a type of its own is marked as plain text; a failure of this is not
            // reported.
            pl::finder_info_set(path, kTypeText, kCreatorUnknown, info.finder_flags);
        }
    }
    // Adds the file's name and folder on top of the platform's error. An error from before the
    // call counts as well.
    if (em_error_occurred_f())
        em_error_report(EM_ERROR_INTERNAL, EM_CLASS_FILE_MGR, identifier->file_name, identifier->directory_id);
    return em_error_occurred_f();
}
