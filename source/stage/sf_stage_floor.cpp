// The stage floor record: its field table, defaults and accessors.
#include "sf_stage_floor.h"

#include <cstring>

#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "pf_preferences.h"
#include "sf_stage_floor_figure.h"
#include "sk_skeleton.h"

namespace {

// Describes the four 16-bit parts of a GM_COLOR_TYPE in memory order. The DTD_COUNT_END entry
// closes the table and must stay last.
const dtd_field_entry_type SF_COLOR_dtd_type[] = {
    {1, short_dtd_type, "unsigned short", "red", nullptr},
    {1, short_dtd_type, "unsigned short", "green", nullptr},
    {1, short_dtd_type, "unsigned short", "blue", nullptr},
    {1, short_dtd_type, "unsigned short", "matte", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};
// The entries follow the members of SF_STAGE_FLOOR_TYPE in order, type and count, so a change to
// the struct needs the same change here. After the 84-byte header they add up to 52 bytes, which
// gives the 136 asserted in the header file.
const dtd_field_entry_type SF_STAGE_FLOOR_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, float_dtd_type, "float", "stage_width", nullptr},
    {1, float_dtd_type, "float", "stage_depth", nullptr},
    {1, short_dtd_type, "short", "visable", nullptr},
    {1, char_dtd_type, "char", "pattern", nullptr},
    {1, boolean_dtd_type, "boolean", "border", nullptr},
    {10, char_dtd_type, "char", "old_units", nullptr},
    {1, short_dtd_type, "short", "patterns_across", nullptr},
    {1, short_dtd_type, "short", "patterns_back", nullptr},
    {1, SF_COLOR_dtd_type, "GM_COLOR_TYPE", "stage_color", nullptr},
    {1, SF_COLOR_dtd_type, "GM_COLOR_TYPE", "background_color", nullptr},
    {1, short_dtd_type, "short", "color_index", nullptr},
    {1, en_short_double_type_dtd_type, "en_short_double_type", "units", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

// Null for a missing record or one too short to hold the whole struct, so callers need this one
// test. The result points into the record behind the handle and holds only while *floor keeps its
// value, which is why sf_stage_floor_initialize_f takes it again after each colour lookup.
SF_STAGE_FLOOR_TYPE* fields(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    if (!floor || !*floor || (*floor)->size < int32_t(sizeof(SF_STAGE_FLOOR_TYPE))) return nullptr;
    return reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*floor);
}

}   // namespace

void sf_stage_floor_types_register()
{
    dtd_type_table_register("SF_STAGE_FLOOR_TYPE", SF_STAGE_FLOOR_TYPE_dtd_type);
}

void sf_stage_floor_hooks_install()
{
    dn_hooks.stage_floor_initialize = sf_stage_floor_initialize_f;
}

DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_create_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** floor = dt_data_create_f(DT_DATA_KIND_STAGE_FLOOR, 0, 0);
    if (!floor) return nullptr;
    sf_stage_floor_initialize_f(floor);
    return floor;
}

void sf_stage_floor_initialize_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    SF_STAGE_FLOOR_TYPE* f = fields(floor);
    if (!f) return;
    // The user's saved floor replaces every default; the header stays the record's own.
    if (DT_DATA_HEADER_TYPE_STRUCT** saved = pf_preferences_hndl_find_f(DT_DATA_KIND_STAGE_FLOOR, f->data_header.id)) {
        // A saved record shorter than the struct is passed over, and the defaults below apply
        // instead.
        if ((*saved)->size >= int32_t(sizeof(SF_STAGE_FLOOR_TYPE))) {
            // Copies the 136 - 84 = 52 bytes behind the header, so the floor keeps its own id,
            // size and stamp.
            std::memcpy(reinterpret_cast<char*>(f) + sizeof(DT_DATA_HEADER_TYPE_STRUCT),
                        reinterpret_cast<char*>(*saved) + sizeof(DT_DATA_HEADER_TYPE_STRUCT),
                        sizeof(SF_STAGE_FLOOR_TYPE) - sizeof(DT_DATA_HEADER_TYPE_STRUCT));
            return;
        }
    }
    // Multiplied by the default units factor of 3.3, the width and depth come to 35 and 27.
    f->stage_width = 10.606061f;
    f->stage_depth = 8.181818f;
    f->visable = 1;
    f->pattern = SF_PATTERN_CHECKERBOARD;
    f->border = 1;
    f->patterns_across = 8;
    f->patterns_back = 8;
    GM_COLOR_TYPE color{};
    // The same index is stored in color_index below, so the two have to be changed together.
    gm_color_map_get(3, &color);
    f = fields(floor);
    f->stage_color = color;
    // The matte is set to 0 whatever the colour map delivers.
    f->stage_color.matte = 0;
    // Cleared again so that a lookup which fills in nothing leaves zeros, not the stage colour.
    color = {};
    gm_color_map_get(2, &color);
    f = fields(floor);
    f->background_color = color;
    f->background_color.matte = 0;
    f->color_index = 3;
    f->units = 3.3;
}

void sf_stage_floor_visable_set(DT_DATA_HEADER_TYPE_STRUCT** floor, bool visable)
{
    if (SF_STAGE_FLOOR_TYPE* f = fields(floor)) f->visable = visable ? 1 : 0;
}

bool sf_stage_floor_visable_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    // A missing or short record counts as hidden. The drawing code relies on this: after a true
    // result it uses the floor's fields without another null test.
    const SF_STAGE_FLOOR_TYPE* f = fields(floor);
    return f && f->visable != 0;
}

namespace {

// The floor figure, made when missing.
DT_DATA_HEADER_TYPE_STRUCT** figure_of(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    return sf_stage_floor_figure_get_or_create_f(floor);
}

// Sets the colour-table entries of the figure's joints `a` and `b`; false when the
// skeleton, the table or a selection cannot be had.
bool figure_joints_recolour(DT_DATA_HEADER_TYPE_STRUCT** figure, int16_t a, int16_t b, GM_COLOR_TYPE* color)
{
    // Skeleton, table and selection are all obtained before any colour is written, so an early
    // false leaves the joints' colours as they were.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sf_stage_floor_figure_skeleton_find_f(figure);
    if (!skeleton) return false;
    DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(figure);
    if (!table) return false;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = jts_joint_selection_create_f(skeleton);
    if (!selection) return false;
    // Cleared first so that joints a and b alone are recoloured, whatever a new selection starts
    // with.
    jts_joints_selection_set_all(selection, 0);
    jts_joint_selection_set(selection, a, 1);
    jts_joint_selection_set(selection, b, 1);
    skj_joint_color_table_selected_set(skeleton, selection, table, color);
    jts_joint_selection_dispose(selection);
    // The colour setter's outcome is not returned here, so failure is read from the error manager,
    // after the selection has been released.
    return !em_error_occurred_f();
}

// Has no null test of its own: the caller must have checked the floor, as texture_add does through
// fields().
void stamp_raise(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    ++(*floor)->stamp;
}

// Works in two steps, the figure's attribute array and then the group for the joint within it. The
// floor and the background differ only in the joint number passed in.
DT_DATA_DIRECTORY_TYPE_STRUCT** group_get(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** figure = figure_of(floor);
    if (!figure) return nullptr;
    return jat_attrib_group_get_or_create_f(jat_attributes_array_get_or_create_f(figure), joint);
}

bool texture_add(DT_DATA_HEADER_TYPE_STRUCT** floor, JOT_JOINT_TEXTURE_TYPE_STRUCT** texture, int16_t joint)
{
    if (!fields(floor) || !texture) return false;
    DT_DATA_HEADER_TYPE_STRUCT** figure = figure_of(floor);
    // The tests run left to right, so the insertion happens only with a figure at hand. The stamp
    // is raised after all of them pass, and a failed insertion leaves it alone.
    if (!figure || !jot_texture_hndl_insert_f(texture, figure, joint) || em_error_occurred_f()) return false;
    stamp_raise(floor);
    return true;
}

}   // namespace

bool sf_stage_floor_change_color_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t which, GM_COLOR_TYPE* color)
{
    SF_STAGE_FLOOR_TYPE* f = fields(floor);
    if (!f || !color) return false;
    // -1 means that no colour was chosen; it stays so for a `which` outside 0 to 3.
    int16_t first = -1, second = -1;
    // Either number of a pair has the same effect. A `which` of 3 stores background_color and
    // recolours joints 3 and 2, so the odd cells share the background's colour just as the even
    // cells share the floor's.
    if (which == 0 || which == 1) {
        f->stage_color = *color;
        first = SF_FLOOR_JOINT_PLANE;
        second = SF_FLOOR_JOINT_EVEN_CELLS;
    } else if (which == 2 || which == 3) {
        f->background_color = *color;
        first = SF_FLOOR_JOINT_BACKGROUND;
        second = SF_FLOOR_JOINT_ODD_CELLS;
    }
    // The record holds the colour the figure is rebuilt from; the figure's joints follow
    // it when the figure can be had.
    DT_DATA_HEADER_TYPE_STRUCT** figure = figure_of(floor);
    if (!figure) return false;
    // An unknown `which` still reports true once the figure can be had, although no colour has
    // changed.
    if (first < 0) return true;
    GM_COLOR_TYPE value = *color;
    return figure_joints_recolour(figure, first, second, &value);
}

DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_figure_find_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    if (!fields(floor)) return nullptr;
    // The floor record is also the directory of its figure.
    if ((*floor)->element_count == 0) {
        (*floor)->element_kind = DT_ELEMENT_KIND_DATA_HNDL;
        // An empty floor is set up for child handles of 4 bytes each. A floor that already has
        // elements is left alone, and the test below returns null if those are not child records.
        dt_data_element_size_set(floor, 4);
    }
    if (!dt_data_is_directory_f(floor)) return nullptr;
    return dt_data_element_hndl_find_f(floor, DT_DATA_KIND_DANCER, SF_FLOOR_FIGURE_ID);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sf_stage_floor_figure_skeleton_find_f(DT_DATA_HEADER_TYPE_STRUCT** figure)
{
    // The figure's own skeleton, not the placeholder a dancer without one would resolve to.
    return figure ? dt_data_field_hndl_get_f(figure, DT_DATA_KIND_SKELETON) : nullptr;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sf_stage_floor_skeleton_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    // A null figure passes through as a null skeleton, so callers have a single result to test.
    return sf_stage_floor_figure_skeleton_find_f(figure_of(floor));
}

DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_get_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sf_stage_floor_skeleton_get_f(floor);
    // The skeleton is tested first because the joint count is read from it. Valid joints run from
    // 0 to count - 1, so 0 to 3 for a skeleton of four joints.
    if (!skeleton || joint < 0 || joint >= skj_joint_count_get_f(skeleton)) return nullptr;
    return skj_joint_object_3d_get_f(skeleton, joint);
}

DT_DATA_HEADER_TYPE_STRUCT** sf_stage_background_get_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    return sf_stage_floor_get_geometry_f(floor, SF_FLOOR_JOINT_BACKGROUND);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sf_stage_floor_group_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    return group_get(floor, SF_FLOOR_JOINT_PLANE);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sf_stage_background_group_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    return group_get(floor, SF_FLOOR_JOINT_BACKGROUND);
}

bool sf_stage_floor_add_texture_f(DT_DATA_HEADER_TYPE_STRUCT** floor, JOT_JOINT_TEXTURE_TYPE_STRUCT** texture)
{
    return texture_add(floor, texture, SF_FLOOR_JOINT_PLANE);
}

bool sf_stage_background_add_texture_f(DT_DATA_HEADER_TYPE_STRUCT** floor, JOT_JOINT_TEXTURE_TYPE_STRUCT** texture)
{
    return texture_add(floor, texture, SF_FLOOR_JOINT_BACKGROUND);
}
