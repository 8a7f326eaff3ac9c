// The paste parameters: their directory, the defaults and the two kept sets.
#include "psp_paste_params.h"

#include <cstring>
#include <iterator>

#include "dt_data_walk.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "pf_preferences.h"

namespace {

// The tables hold only a pointer to their first row and no length, so this row closes each list. A
// table without it would be read past its end.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// The rows follow the struct in its declared order, with the repeat count first, and must change
// together with it. The sizes add up to the record: 44 header bytes, 10 one-byte fields, 3 shorts
// (6), 5 floats (20), 3 single bytes, 2 unused booleans, 1 alignment byte and 9 four-byte longs
// (36) give 122.
const dtd_field_entry_type PSP_PASTE_PARAM_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, boolean_dtd_type, "boolean", "shape", nullptr},
    {1, boolean_dtd_type, "boolean", "location", nullptr},
    {1, boolean_dtd_type, "boolean", "altitude", nullptr},
    {1, boolean_dtd_type, "boolean", "facing", nullptr},
    {1, boolean_dtd_type, "boolean", "notes", nullptr},
    {1, char_dtd_type, "psp_facing_mode_type", "facing_mode", nullptr},
    {1, boolean_dtd_type, "boolean", "location_absolute", nullptr},
    {1, boolean_dtd_type, "boolean", "selected_joints_only", nullptr},
    {1, boolean_dtd_type, "boolean", "adjust_timing", nullptr},
    {1, boolean_dtd_type, "boolean", "adjust_clipboard", nullptr},
    {1, short_dtd_type, "short", "scale_x_kind", nullptr},
    {1, short_dtd_type, "short", "scale_y_kind", nullptr},
    {1, short_dtd_type, "short", "scale_z_kind", nullptr},
    {1, float_dtd_type, "float", "scale_x", nullptr},
    {1, float_dtd_type, "float", "scale_y", nullptr},
    {1, float_dtd_type, "float", "scale_z", nullptr},
    {1, float_dtd_type, "float", "scale_min", nullptr},
    {1, float_dtd_type, "float", "scale_max", nullptr},
    {1, char_dtd_type, "grs_group_selection_id_type", "group_selection", nullptr},
    {1, boolean_dtd_type, "boolean", "always_show_joint_maps", nullptr},
    {1, boolean_dtd_type, "boolean", "don_t_comment", nullptr},
    {2, boolean_dtd_type, "boolean", "unused_boolean", nullptr},
    {1, char_dtd_type, "char", "alignment", nullptr},
    {9, long_dtd_type, "long", "unused", nullptr},
    end_entry,
};

const dtd_type_table_entry psp_type_tables[] = {
    {"PSP_PASTE_PARAM_TYPE", PSP_PASTE_PARAM_dtd_table},
};

// The least size a stored record must have before its fields are read; a longer one is accepted
// too.
constexpr int32_t kParamsSize = int32_t(sizeof(PSP_PASTE_PARAM_TYPE_STRUCT));

// Null until the previous parameters are first asked for. This module owns the directory, and
// callers get the same handle each time.
psp_paste_param_dir_type** psp_previous = nullptr;

// Writes each field after the header and leaves the header alone, so it can run on a record
// already placed in a directory. The spare fields are zeroed as well, which keeps stale memory out
// of a stored set.
void psp_defaults_set(PSP_PASTE_PARAM_TYPE_STRUCT* p)
{
    p->shape = 1;
    p->location = 1;
    p->altitude = 1;
    p->facing = 1;
    p->notes = 1;
    p->facing_mode = PSP_FACING_MODE_ABSOLUTE;
    p->location_absolute = 0;
    p->selected_joints_only = 0;
    p->adjust_timing = 1;
    p->adjust_clipboard = 1;
    p->scale_x_kind = PSP_SCALE_BY_SIZE;
    p->scale_y_kind = PSP_SCALE_BY_SIZE;
    p->scale_z_kind = PSP_SCALE_BY_SIZE;
    p->scale_x = 1.0f;
    p->scale_y = 1.0f;
    p->scale_z = 1.0f;
    p->scale_min = 0.01f;
    p->scale_max = 50.0f;
    p->group_selection = PSP_NO_GROUP;
    p->always_show_joint_maps = 0;
    p->don_t_comment = 0;
    p->unused_boolean[0] = 0;
    p->unused_boolean[1] = 0;
    p->alignment = 0;
    std::memset(p->unused, 0, sizeof p->unused);
}

// Whether a directory holds parameters of their size and the data-active array.
bool psp_directory_sound(psp_paste_param_dir_type** directory)
{
    if (!directory || !dt_data_is_directory_f(directory)) return false;
    PSP_PASTE_PARAM_TYPE_STRUCT** params = psp_paste_params_get_f(directory);
    // The size is tested on the header before any later field is touched, since a short record
    // would end before them. The data-active array only has to exist; its contents are not looked
    // at.
    return params && (*params)->data_header.size >= kParamsSize && psp_data_active_array_get_f(directory);
}

// A directory without the record, or with one too short to reach the group field, is left as it
// is.
void psp_group_clear(psp_paste_param_dir_type** directory)
{
    if (PSP_PASTE_PARAM_TYPE_STRUCT** params = psp_paste_params_get_f(directory))
        if ((*params)->data_header.size >= kParamsSize) (*params)->group_selection = PSP_NO_GROUP;
}

} // namespace

void psp_paste_params_types_register()
{
    dtd_type_tables_register(psp_type_tables, int32_t(std::size(psp_type_tables)));
}

// Builds the directory in steps, and a failure at any step disposes what was made so far and
// returns null, so a caller gets a complete set or nothing.
psp_paste_param_dir_type** create_paste_params_dir()
{
    psp_paste_param_dir_type** directory = dt_data_directory_create_f(PSP_DATA_KIND_PARAM_DIR);
    if (!directory) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** params =
        dt_data_element_add_without_template_f(directory, 0, PSP_DATA_KIND_PARAMS, kParamsSize, 0, 0);
    if (!params) {
        dt_data_dispose(directory);
        return nullptr;
    }
    // The fields follow the small header: the bytes where a full header would go on
    // are theirs.
    (*params)->data_header_size = DT_DATA_SMALL_HEADER_SIZE;
    auto* p = reinterpret_cast<PSP_PASTE_PARAM_TYPE_STRUCT*>(*params);
    psp_defaults_set(p);
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = dt_data_create_f(DT_DATA_KIND_DATA_ACTIVE, 0, 0);
    // Until the insert succeeds the array stands alone and must be disposed apart from the
    // directory. Afterwards it goes with the directory, which is why the failure path in the loop
    // below disposes only that.
    if (!active || dt_data_element_hndl_insert_e(directory, active, -1)) {
        dt_data_dispose(active);
        dt_data_dispose(directory);
        return nullptr;
    }
    // Read again through the handle, because the allocations above can move the block that an
    // earlier pointer referred to.
    p = reinterpret_cast<PSP_PASTE_PARAM_TYPE_STRUCT*>(*params);
    // The first five switches are taken from the record, so a changed default reaches the
    // data-active array without an edit here. Snap data has no field of its own and is switched on
    // outright.
    const struct {
        int32_t kind;
        uint8_t on;
    } channels[] = {
        {DT_DATA_KIND_KEY_BODY_ANGLES, p->shape}, {int32_t(fourcc("KYLf")), p->location},
        {int32_t(fourcc("KYHf")), p->altitude},   {DT_DATA_KIND_KEY_TURNS, p->facing},
        {DT_DATA_KIND_DANCER_NOTES, p->notes},    {PSP_DATA_KIND_SNAP, 1},
    };
    for (const auto& channel : channels) {
        if (ac_data_active_set_e(active, channel.kind, channel.on)) {
            dt_data_dispose(directory);
            return nullptr;
        }
    }
    return directory;
}

// Hands out the record inside the directory, not a copy, and does not check its size. Code that
// reads fields compares the header size with kParamsSize first.
PSP_PASTE_PARAM_TYPE_STRUCT** psp_paste_params_get_f(psp_paste_param_dir_type** directory)
{
    if (!directory || !dt_data_is_directory_f(directory)) return nullptr;
    return reinterpret_cast<PSP_PASTE_PARAM_TYPE_STRUCT**>(dt_data_field_hndl_get_f(directory, PSP_DATA_KIND_PARAMS));
}

DT_DATA_HEADER_TYPE_STRUCT** psp_data_active_array_get_f(psp_paste_param_dir_type** directory)
{
    if (!directory || !dt_data_is_directory_f(directory)) return nullptr;
    return dt_data_field_hndl_get_f(directory, DT_DATA_KIND_DATA_ACTIVE);
}

DT_DATA_HEADER_TYPE_STRUCT** psp_joints_selection_get_f(psp_paste_param_dir_type** directory)
{
    if (!directory || !dt_data_is_directory_f(directory)) return nullptr;
    return dt_data_field_hndl_get_f(directory, PSP_DATA_KIND_JOINTS_SELECTION);
}

psp_paste_param_dir_type** psp_previous_params_get_f()
{
    // A failed creation leaves the pointer null, so the next call tries again.
    if (!psp_previous) psp_previous = create_paste_params_dir();
    psp_group_clear(psp_previous);
    return psp_previous;
}

psp_paste_param_dir_type** psp_default_params_get_f()
{
    psp_paste_param_dir_type** stored = pf_preferences_hndl_get_f(PSP_DATA_KIND_PARAM_DIR);
    if (!psp_directory_sound(stored)) {
        // A missing or damaged default set is replaced by a fresh one.
        if (psp_paste_param_dir_type** fresh = create_paste_params_dir()) {
            if (stored) dt_data_element_data_hndl_delete(pf_preferences_directory_hndl_get_f(), stored);
            pf_preferences_hndl_set_e(fresh);
            dt_data_dispose(fresh);
        }
        stored = pf_preferences_hndl_get_f(PSP_DATA_KIND_PARAM_DIR);
    }
    psp_group_clear(stored);
    return stored;
}

// A group counts as a restriction even when the flag is 0: group 3 gives true, group 255 with the
// flag at 0 gives false. A missing or short record gives false, that is, all joints.
bool psp_paste_selected_joints_only_check_f(psp_paste_param_dir_type** directory)
{
    PSP_PASTE_PARAM_TYPE_STRUCT** params = psp_paste_params_get_f(directory);
    if (!params || (*params)->data_header.size < kParamsSize) return false;
    return (*params)->selected_joints_only || (*params)->group_selection != PSP_NO_GROUP;
}

void psp_test_reset()
{
    dt_data_dispose(psp_previous);
    // Cleared so that the next request builds a new set with the defaults and does not return the
    // disposed handle.
    psp_previous = nullptr;
}
