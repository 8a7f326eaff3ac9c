// Property names: 'DTPN' children of a directory, each holding a zero-ended name with the
// property's number as its id. The id 'DTPn' names the directory itself.
#include "dt_data_internal.h"
#include "em_error_mgr.h"
#include "st_strings.h"

namespace {

// Names longer than this are never matched by a lookup by name.
constexpr int32_t kNameBufferSize = 256;

// Lookup by number; a null result is what makes the setter below add a record instead of renaming
// one.
DT_DATA_HEADER_TYPE_STRUCT** dtp_name_record_find(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                  int32_t id)
{
    return dt_data_element_hndl_find_f(directory, DTP_DATA_KIND_PROPERTY_NAME, id);
}

} // namespace

// Returns the id given to the new record, or -1 on failure. The id is not checked against existing
// children, so a caller that wants to replace a name goes through dtp_data_property_name_set_f.
int32_t dtp_data_property_name_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                     const char* name, int32_t id)
{
    if (!dt_data_is_directory_f(directory) || !name) {
        dt_parameter_error();
        return -1;
    }
    // Must be read before the child is added, since it counts every child, not only names: a
    // directory with 3 elements gives id 3.
    if (id == -1) id = (*directory)->element_count;
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_add_without_template_f(
        directory, -1, DTP_DATA_KIND_PROPERTY_NAME, DT_DATA_SMALL_HEADER_SIZE, 1,
        DT_ELEMENT_KIND_GENERIC);
    if (!child) return -1;
    dt_data_id_set(child, id);
    if (!dt_element_text_set(child, name)) {
        // The child is already in the directory here, so it is taken out again rather than left
        // without its name.
        dt_data_element_data_hndl_delete(directory, child);
        return -1;
    }
    return id;
}

// Returns 0 and leaves `out` untouched when the name does not fit. With a size of 256, a length of
// 254 passes (255 < 256) and 255 is refused.
unsigned char dtp_data_property_name_hndl_name_get_f(DT_DATA_HEADER_TYPE_STRUCT** name_record,
                                                     char* out, int32_t size)
{
    if (!name_record || !out || !dt_data_hndl_validate_f(name_record, nullptr)) return 0;
    // The name and its terminator must take fewer bytes than the buffer holds.
    if (dt_element_text_length(name_record) + 1 >= size) return 0;
    dt_element_text_copy(name_record, out, size);
    return 1;
}

// Scans the slots in order and returns the first match, so with duplicate names the lowest slot
// wins. The result is the directory's own child, not a copy.
DT_DATA_HEADER_TYPE_STRUCT** dtp_data_property_name_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const char* name)
{
    if (!dt_data_is_directory_f(directory) || !name) return nullptr;
    char text[kNameBufferSize];
    for (int32_t i = 0; i < (*directory)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(directory, i);
        if (!child || (*child)->kind != DTP_DATA_KIND_PROPERTY_NAME) continue;
        if (dtp_data_property_name_hndl_name_get_f(child, text, kNameBufferSize) &&
            st_str_equal_f(text, name))
            return child;
    }
    return nullptr;
}

int32_t dtp_data_property_id_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const char* name)
{
    DT_DATA_HEADER_TYPE_STRUCT** child = dtp_data_property_name_hndl_get_f(directory, name);
    return child ? (*child)->id : -1;
}

// Returns 0 both for an unknown id and for a name too long for `out`.
unsigned char dtp_data_property_name_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char* out,
                                           int32_t id, int32_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT** child = dtp_name_record_find(directory, id);
    return child ? dtp_data_property_name_hndl_name_get_f(child, out, size) : 0;
}

// Renames the record in place when the id exists, otherwise adds one. Returns the id in use, or -1
// on failure.
int32_t dtp_data_property_name_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                     const char* name, int32_t id)
{
    DT_DATA_HEADER_TYPE_STRUCT** child = dtp_name_record_find(directory, id);
    if (!child) return dtp_data_property_name_add_f(directory, name, id);
    // Needed only on this path, because the add above makes its own check.
    if (!name) {
        dt_parameter_error();
        return -1;
    }
    return dt_element_text_set(child, name) ? id : -1;
}

unsigned char dtp_data_name_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char* out,
                                  int32_t size)
{
    return dtp_data_property_name_get_f(directory, out, DTP_DATA_PROPERTY_ID_NAME, size);
}

unsigned char dtp_data_name_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const char* name)
{
    // Turns the id-or-minus-one result into 1 or 0.
    return dtp_data_property_name_set_f(directory, name, DTP_DATA_PROPERTY_ID_NAME) != -1;
}
