// File identifiers: the null identifier, copies, comparison, the file-name extension,
// and the link from an identifier to the file system (its path, its catalogue
// information) together with the reporting of platform failures.
#include <cstring>

#include "em_error_mgr.h"
#include "fm_internal.h"
#include "st_strings.h"

namespace {

bool names_folder(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    return dir_directory_file_identifier_f(identifier);
}

} // namespace

// True means failure, so callers can report and leave in one condition. A status that is ok
// reports nothing.
bool fm_status_report(const pl::file_status& status)
{
    return !status.ok() && fm_platform_error_report(status.code, status.text.c_str());
}

// Returns true on each path, which is what lets fm_status_report pass its result on. The reason
// may be null or empty; the error then keeps its standard wording.
bool fm_platform_error_report(int16_t code, const char* reason)
{
    em_error_report(code, EM_CLASS_PLATFORM);
    // The message to extend is that of the top entry, so the stack must hold one.
    if (em_number_of_errors <= 0 || !reason || !reason[0]) return true;
    char* message = em_error_stack[em_number_of_errors - 1].message;
    // The old wording is copied out first, because the new text is written into the same buffer it
    // is read from.
    char wording[sizeof em_error_stack[0].message];
    st_str_copy_f(wording, message, int16_t(sizeof wording));
    // Wording "A" and reason "B" give "A (B)"; without a wording the reason stands alone.
    if (wording[0])
        st_nprintf_f(message, int16_t(sizeof wording), "%s (%s)", wording, reason);
    else
        st_str_copy_f(message, reason, int16_t(sizeof wording));
    return true;
}

// Volume 0 is that of virtual folders. It and the null identifier are refused here, before the
// platform is asked. Nothing is reported: the caller decides whether the status matters.
pl::file_status fm_identifier_path(const FM_FILE_IDENTIFIER_TYPE* identifier, std::string& path)
{
    int16_t volume = identifier->volume_ref_num;
    if (volume == 0 || fmi_file_identifier_not_real_file_f(identifier))
        return pl::file_status{pl::FILE_ERROR_NO_VOLUME, "the identifier names no item of the file system"};
    return pl::item_path_get(volume, identifier->directory_id, identifier->file_name, path);
}

pl::file_status fm_identifier_catalog(const FM_FILE_IDENTIFIER_TYPE* identifier, pl::catalog_info& info)
{
    std::string path;
    pl::file_status status = fm_identifier_path(identifier, path);
    if (!status.ok()) return status;
    return pl::catalog_info_get(path, info);
}

// The reverse of fm_identifier_path. The fields are written after the platform has answered, so a
// failure leaves the identifier as it was. The file kind is not touched.
pl::file_status fm_identifier_place(const std::string& path, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    int16_t volume = 0;
    int32_t folder = 0;
    std::string name;
    pl::file_status status = pl::item_place_get(path, volume, folder, name);
    if (!status.ok()) return status;
    st_str_copy_f(identifier->file_name, name.c_str(), int16_t(sizeof identifier->file_name));
    identifier->volume_ref_num = volume;
    identifier->directory_id = folder;
    return {};
}

// The fallback must not be null. A string object is returned because the text lives in a local
// buffer.
std::string fm_string_or(int32_t id, const char* fallback)
{
    char text[ST_STRING_SIZE];
    return st_string_get_f(text, id) ? text : fallback;
}

bool fmi_file_identifier_name_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out, int32_t size)
{
    // Limited before the cast to 16 bits: a size of 65536 would become 0 there.
    if (size > ST_FORMAT_BUFFER) size = ST_FORMAT_BUFFER;
    st_str_copy_f(out, identifier->file_name, int16_t(size));
    return true;
}

// Answers 0 or an error code, and a refused name leaves the old one in place. A name of 255 bytes
// fits with its zero; one of 256 does not.
int16_t fmi_file_identifier_name_set_f(FM_FILE_IDENTIFIER_TYPE* identifier, const char* name)
{
    // A cut name would name another file: a name that does not fit is refused.
    if (std::strlen(name) >= sizeof identifier->file_name) {
        fm_status_report({pl::FILE_ERROR_BAD_NAME, "the name is longer than 255 bytes"});
        return FM_ERROR_BAD_NAME;
    }
    st_str_copy_f(identifier->file_name, name, int16_t(sizeof identifier->file_name));
    return 0;
}

// Copies all fields, the file kind included. Source and destination may be the same identifier.
void fmi_file_identifier_copy_e(const FM_FILE_IDENTIFIER_TYPE* source, FM_FILE_IDENTIFIER_TYPE* destination)
{
    if (source != destination) std::memmove(destination, source, sizeof *destination);
}

// The volume and directory written here are the pair that fmi_file_identifier_not_real_file_f
// tests.
void fmi_file_identifier_null_set(FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::memset(identifier->file_name, 0, sizeof identifier->file_name);
    identifier->volume_ref_num = FM_NULL_VOLUME;
    identifier->directory_id = FM_NULL_DIRECTORY;
    identifier->file_kind = FM_NO_FILE_KIND;
}

// Both values must be the null ones; the name plays no part.
bool fmi_file_identifier_not_real_file_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    return identifier->volume_ref_num == FM_NULL_VOLUME && identifier->directory_id == FM_NULL_DIRECTORY;
}

void fmi_file_identifier_current_application_get(FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string program = pl::program_path();
    // The kind belongs to the caller and survives a success. A failure clears the whole
    // identifier, kind included.
    int16_t kind = identifier->file_kind;
    if (program.empty() || !fm_identifier_place(program, identifier).ok()) {
        fmi_file_identifier_null_set(identifier);
        return;
    }
    identifier->file_kind = kind;
}

// The file kind is left out of the comparison. Names are compared up to their zero, so bytes
// behind it do not matter.
bool fm_file_identifiers_equal(const FM_FILE_IDENTIFIER_TYPE* a, const FM_FILE_IDENTIFIER_TYPE* b)
{
    // Exact names: on a case-sensitive file system "Walk.ova" and "walk.ova" are two files.
    return a->directory_id == b->directory_id && a->volume_ref_num == b->volume_ref_num &&
           std::strcmp(a->file_name, b->file_name) == 0;
}

bool fmi_file_identifiers_equal_f(const FM_FILE_IDENTIFIER_TYPE* a, const FM_FILE_IDENTIFIER_TYPE* b)
{
    if (fm_file_identifiers_equal(a, b)) return true;
    // For anything but two folders the plain comparison is final.
    if (!names_folder(a) || !names_folder(b)) return false;
    // One folder can be named two ways (by its name in its parent, or as a volume or
    // virtual folder): each side goes to its folder identifier and back.
    DIR_DIRECTORY_IDENTIFIER_TYPE folder_a, folder_b;
    // They start as copies, so a field that the way back does not write still holds the caller's
    // value.
    FM_FILE_IDENTIFIER_TYPE canonical_a = *a, canonical_b = *b;
    dir_file_to_directory_identifier_f(a, &folder_a);
    dir_file_to_directory_identifier_f(b, &folder_b);
    dir_directory_to_file_identifier_f(&folder_a, &canonical_a);
    dir_directory_to_file_identifier_f(&folder_b, &canonical_b);
    return fm_file_identifiers_equal(&canonical_a, &canonical_b);
}

bool fmi_file_identifier_extension_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out)
{
    return fme_file_extension_get_f(identifier->file_name, out);
}

// Works through a separate base, since the new name is formatted into the field that the old one
// is read from. "walk.ova" with ".ovs" becomes "walk.ovs".
bool fmi_file_identifier_extension_set_f(FM_FILE_IDENTIFIER_TYPE* identifier, const char* extension)
{
    char base[ST_STRING_SIZE];
    fme_file_extension_remove(identifier->file_name, base, int16_t(sizeof base));
    fme_file_extension_add(identifier->file_name, int16_t(sizeof identifier->file_name), base, extension);
    return true;
}

// Takes what follows the last dot, without the dot. "walk.final.ova" has two dots, and item 2,
// counted from 0, is "ova". "walk." has an empty last item and counts as having no extension. The
// output needs FM_EXTENSION_SIZE bytes, and a longer extension is cut to that.
bool fme_file_extension_get_f(const char* name, char* out)
{
    int16_t dots = 0;
    for (const char* p = name; *p; ++p)
        if (*p == '.') ++dots;
    if (dots == 0) {
        out[0] = 0;
        return false;
    }
    // The item call is not told a size, so it gets a large buffer and the bounded copy follows.
    char item[ST_STRING_SIZE];
    str_str_item_get(name, dots, item, '.');
    st_str_copy_f(out, item, FM_EXTENSION_SIZE);
    return out[0] != 0;
}

bool fme_file_extension_get_from_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out)
{
    return fme_file_extension_get_f(identifier->file_name, out);
}

// Puts one dot between the parts whether or not the extension brings its own: "ova" and ".ova"
// both turn "walk" into "walk.ova". The base must not overlap the output.
void fme_file_extension_add(char* out, int16_t size, const char* base, const char* extension)
{
    if (extension[0] == '.') st_nprintf_f(out, size, "%s%s", base, extension);
    else st_nprintf_f(out, size, "%s.%s", base, extension);
}

// A name without an extension is copied whole, and "walk." keeps its dot.
void fme_file_extension_remove(const char* name, char* out, int16_t size)
{
    if (size <= 0) return;
    char extension[FM_EXTENSION_SIZE];
    if (!fme_file_extension_get_f(name, extension)) {
        st_str_copy_f(out, name, size);
        return;
    }
    // Cannot be null, as an extension was found and that takes a dot.
    const char* dot = std::strrchr(name, '.');
    auto length = int32_t(dot - name);
    // A name such as ".ova" has no base, and a base too long for the output is not cut; both give
    // an empty string. With a size of 10 a base may have 8 characters.
    if (length == 0 || length > size - 2) {
        out[0] = 0;
        return;
    }
    // Allows the output to be the name's own buffer.
    std::memmove(out, name, size_t(length));
    out[length] = 0;
}

// The extension must come without a dot. A name without one leaves an empty string here, which
// equals an empty extension.
bool fme_file_extension_equal_f(const char* name, const char* extension)
{
    char own[FM_EXTENSION_SIZE];
    fme_file_extension_get_f(name, own);
    return st_str_equal_ignore_case_f(own, extension);
}

bool fme_file_extension_equal_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier, const char* extension)
{
    return fme_file_extension_equal_f(identifier->file_name, extension);
}
