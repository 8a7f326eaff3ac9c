// The stage floor record: its field table, defaults and accessors.
#include "sf_stage_floor.h"

#include <cstring>

#include "dn_hooks.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "pf_preferences.h"

namespace {

const dtd_field_entry_type SF_COLOR_dtd_type[] = {
    {1, short_dtd_type, "unsigned short", "red", nullptr},
    {1, short_dtd_type, "unsigned short", "green", nullptr},
    {1, short_dtd_type, "unsigned short", "blue", nullptr},
    {1, short_dtd_type, "unsigned short", "matte", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};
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
        if ((*saved)->size >= int32_t(sizeof(SF_STAGE_FLOOR_TYPE))) {
            std::memcpy(reinterpret_cast<char*>(f) + sizeof(DT_DATA_HEADER_TYPE_STRUCT),
                        reinterpret_cast<char*>(*saved) + sizeof(DT_DATA_HEADER_TYPE_STRUCT),
                        sizeof(SF_STAGE_FLOOR_TYPE) - sizeof(DT_DATA_HEADER_TYPE_STRUCT));
            return;
        }
    }
    f->stage_width = 10.606061f;
    f->stage_depth = 8.181818f;
    f->visable = 1;
    f->pattern = SF_PATTERN_CHECKERBOARD;
    f->border = 1;
    f->patterns_across = 8;
    f->patterns_back = 8;
    GM_COLOR_TYPE color{};
    gm_color_map_get(3, &color);
    f = fields(floor);
    f->stage_color = color;
    f->stage_color.matte = 0;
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
    const SF_STAGE_FLOOR_TYPE* f = fields(floor);
    return f && f->visable != 0;
}

bool sf_stage_floor_change_color_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t which, GM_COLOR_TYPE* color)
{
    SF_STAGE_FLOOR_TYPE* f = fields(floor);
    if (!f || !color) return false;
    if (which == 0 || which == 1)
        f->stage_color = *color;
    else if (which == 2 || which == 3)
        f->background_color = *color;
    return true;
}
