// Every stored kind's field table against the layout of the records it converts: the
// table's fixed part and element against the structs the code reads the records
// through (size, and the offset of every field the table names), and against the
// template that makes new records of the kind. A table that drifts from its struct
// converts the wrong bytes on every save and load.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "dt_data_walk.h"
#include "dn_dance_types.h"
#include "dnt_dance_timer.h"
#include "dt_shared.h"
#include "efo_export_file_options.h"
#include "dtd_dictionary.h"
#include "fp_file_path.h"
#include "gm_graphic_mgr.h"
#include "gmt_geometry.h"
#include "jat_joint_attributes.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "map_mapped_array.h"
#include "mir_mirror.h"
#include "odf_object_deform.h"
#include "pf_preferences.h"
#include "pix_pixmap.h"
#include "pob_part_object.h"
#include "psp_paste_params.h"
#include "qm_quicktime_movie.h"
#include "rst_render_settings.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "sf_stage_floor.h"
#include "snp_snap.h"
#include "tv_time_view.h"
#include "vr_version.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "ws_window_save_types.h"

namespace {

using field_offsets = std::vector<std::pair<std::string, int32_t>>;

// What a table says: the fixed part's size and its fields' offsets, and the size of
// one element (0 without an element array).
struct table_layout {
    // Bytes before the first element, record header included, with the closing pad byte if the
    // part needs one to end even.
    int32_t fixed_size = 0;
    int32_t element_size = 0;
    // Fields stay in table order with their padded start offsets. A field the table leaves unnamed
    // is kept under an empty name, so positions in this list still match the table's rows.
    field_offsets fields;
};

// Lays values out as they are stored: 2-byte packing, so a value wider than a byte
// starts at an even offset, and a part holding one ends at an even size.
struct layout_walk {
    // The next free byte, counted from the start of the part being walked and not from the start
    // of the record. Every nested struct gets a walk of its own that begins again at zero.
    int32_t position = 0;
    // Set once a value wider than a byte has been placed, and never cleared. It decides two
    // things: whether the part's size is rounded up to even, and whether an enclosing walk must
    // start this part at an even offset.
    bool wide = false;

    // Places one plain value of the given width in bytes. Single bytes go wherever the walk
    // stands; a value of two, four or eight bytes is moved to an even offset first, and never to a
    // multiple of four or eight, because the packing stops at two.
    void leaf(int32_t width)
    {
        if (width > 1) {
            // The low bit is 1 just for an odd position, so this adds one pad byte when it is
            // needed and nothing otherwise: 5 becomes 6, and 6 stays 6.
            position += position & 1;
            wide = true;
        }
        position += width;
    }
    // Advances the walk over one table row, whose count has two meanings. With no table behind the
    // row, the count is the width of a single value; with a table, it is the number of
    // repetitions. The table's first row then tells a plain type (no further table) from a struct
    // (its rows have tables of their own).
    void entry(const dtd_field_entry_type& entry)
    {
        const dtd_field_entry_type* field = entry.table;
        if (!field) {
            // Here the count is a width: a row with count 4 is one four-byte value, not four
            // single bytes.
            leaf(entry.count);
        } else if (!field->table) {
            // The repetitions come from the row and the width from the plain type's first row. A
            // run of 31 chars starting at offset 5 therefore ends at 36 with no padding, and
            // leaves the part narrow if it was narrow before.
            for (int32_t i = 0; i < entry.count; ++i) leaf(field->count);
        } else {
            // Each repetition takes the struct's full padded size, as array elements do in C. A
            // struct of a long and then a char is 6 bytes, so two of them take 12 bytes and not
            // 11.
            for (int32_t i = 0; i < entry.count; ++i) table(field);
        }
    }
    // Places one nested struct by walking its rows from zero and then adding the finished size
    // here. Offsets inside a struct must not depend on where it lands: a char and a long walked
    // straight on from offset 3 would end at 8, while the struct really starts at 4, is 6 bytes
    // long and ends at 10.
    void table(const dtd_field_entry_type* table)
    {
        // A struct inside a struct starts even when it holds any wide value.
        layout_walk inner;
        // The end marker and the element array marker both have counts that are not positive, so
        // either one stops the walk. An element array at the end of a nested table adds nothing to
        // the size.
        for (const dtd_field_entry_type* e = table; e->count > 0; ++e) inner.entry(*e);
        if (inner.wide) {
            position += position & 1;
            // The need for even alignment passes outwards through every level of nesting, so an
            // outer struct made of chars and one wide inner struct also ends at an even size.
            wide = true;
        }
        position += inner.size();
    }
    // A part holding nothing but single bytes may keep an odd size, such as 1 for a one-byte
    // element. With a wide value inside, a position of 7 is reported as 8. The position itself is
    // left alone, so asking for the size does not disturb the walk.
    int32_t size() const { return wide ? position + (position & 1) : position; }
};

// The offset at which a field starts: even for anything wider than a byte.
bool field_is_wide(const dtd_field_entry_type& entry)
{
    // The three cases must follow the same order and the same reading of count as
    // layout_walk::entry. If they disagreed, layout_of would report an offset different from the
    // one at which the walk really places the field.
    if (!entry.table) return entry.count > 1;
    // The width of the plain type decides, not the number of repetitions: a name of 32 chars is
    // still narrow and may start at an odd offset.
    if (!entry.table->table) return entry.table->count > 1;
    // A struct's alignment shows only after its rows have been looked at, so it is walked once on
    // a scratch walk. Just the wide flag is used; the position reached is thrown away.
    layout_walk inner;
    inner.table(entry.table);
    return inner.wide;
}

// Turns a field table into sizes and offsets in a single pass: each row's start is noted before
// the walk moves over it, then the row that stopped the loop tells whether an element array
// follows. The table must end in a row whose count is not positive, since nothing else ends the
// loop.
table_layout layout_of(const dtd_field_entry_type* table)
{
    table_layout out;
    layout_walk walk;
    // Declared outside the loop because the terminating row is read again afterwards to see which
    // marker it is.
    const dtd_field_entry_type* entry = table;
    for (; entry->count > 0; ++entry) {
        // The walk's position is still the end of the previous field, before any padding. For a
        // wide field after 7 bytes the walk stands at 7 but the field begins at 8, so the offset
        // is rounded on the next line. The walk itself is not touched here, because entry adds the
        // same padding when it places the field.
        int32_t at = walk.position;
        if (field_is_wide(*entry)) at += at & 1;
        out.fields.push_back({entry->field_name ? entry->field_name : "", at});
        walk.entry(*entry);
    }
    // Elements begin after the padded fixed part, so the size is taken with its closing pad byte.
    // The element is measured on a separate walk below and adds nothing to this number.
    out.fixed_size = walk.size();
    // Both markers end the loop, but only this one carries the table of an element. With any other
    // terminator the element size stays at its default of 0.
    if (entry->count == DTD_COUNT_ELEMENT_ARRAY) {
        layout_walk element;
        // A stand-alone row with a count of 1 measures exactly one element. The terminating row
        // cannot be passed on as it is, since its count is a marker and not a number of
        // repetitions. A plain four-byte type gives 4, a struct of three floats gives 12, and a
        // one-byte type stays at 1.
        element.entry({1, entry->table, nullptr, nullptr, nullptr});
        out.element_size = element.size();
    }
    return out;
}

// What the code's structs say about a type.
struct struct_layout {
    // The key that ties a row to the declaration table. It is compared as text, so it has to match
    // the registered type name letter for letter, odd spellings included.
    const char* type_name;
    // The header counts towards this size, and so does any padding the compiler puts at the end of
    // the struct.
    int32_t fixed_size;
    // Zero for a record without an element array, the same value layout_of gives such a table, so
    // the two can be compared without a special case.
    int32_t element_size;
    // Looked up by name, so the order of these entries does not matter. The names are those of the
    // table, which need not be the member names: the preferences row checks the table's
    // stage_to_use_whole_screen against the member stage.
    field_offsets fields;
};

// The offset is cast to the signed type the walk counts in. The member may be a dotted path:
// AT(INFO, info.name) counts from the start of the whole record, header included, which is also
// where the table's offsets start.
#define AT(type, member) int32_t(offsetof(type, member))

// Used directly for records whose fixed part is the header alone, and as the base for parts that
// have no struct of their own, such as the joint selection's name that follows the header.
constexpr int32_t kHeader = int32_t(sizeof(DT_DATA_HEADER_TYPE_STRUCT));
constexpr int32_t kSmallHeader = int32_t(sizeof(DT_DATA_SMALL_HEADER_TYPE_STRUCT));

// An array of elements after the small header.
struct_layout small_array(const char* type_name, size_t element_size)
{
    // The element size arrives as the size_t that sizeof yields; the cast is needed because a
    // braced initializer does not accept that narrowing to int32_t. The table's one named field
    // must be data_header at offset 0.
    return {type_name, kSmallHeader, int32_t(element_size), {{"data_header", 0}}};
}

// The code's side of the comparison, one row for each type name. Sizes and offsets come mostly
// from sizeof and offsetof, so they follow a struct when it changes, and the table that was not
// changed with it then fails the test. A newly registered type needs a row here, or the first test
// stops at its record.
const std::vector<struct_layout>& struct_layouts()
{
    using INFO = SK_SKELETON_INFO_TYPE_STRUCT;
    using JOINT_LINK = GMT_GEOMETRY_JOINT_LINK_INFO_TYPE;
    using MAPS = JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT;
    using DANCE_INFO = DN_DANCE_INFO_TYPE_STRUCT;
    using DANCER_INFO = DR_DANCER_INFO_TYPE_STRUCT;
    using VOICE = DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT;
    using COLOR_MAP = BD_BODY_JOINT_COLOR_MAP_TYPE_STRUCT;
    using PASTE = PSP_PASTE_PARAM_TYPE_STRUCT;
    using MIRROR = MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT;
    using FLOAT_KEYS = KY_KEY_FLOAT_ARRAY_FIXED;
    using EXPORT = EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT;
    using COMPRESSION = QM_COMPRESSION_PARAMS;
    using MOVIE = QM_QUICKTIME_MOVIE_OPTIONS_TYPE;
    // Built at the first call and kept until the program ends, so the pointers struct_layout_find
    // hands out stay valid. Each row gives type name, fixed size, element size and named fields.
    // Several rows can share a struct: key locations and key heights have the same fixed part and
    // differ in their elements. Rows with no data_header, such as the saved scroll and view types,
    // describe structs whose first listed field already sits where the others have their header.
    static const std::vector<struct_layout> layouts = {
        {"DT_DATA_DIRECTORY_TYPE", kHeader, 4, {{"data_header", 0}}},
        {"DT_DATA_ACTIVE_ARRAY_TYPE", kHeader, int32_t(sizeof(DT_DATA_ACTIVE_TYPE_STRUCT)), {{"data_header", 0}}},
        {"SK_JOINT_GROUP_TYPE", kHeader, 0, {{"data_header", 0}}},
        {"SK_SKELETON_INFO_TYPE", int32_t(sizeof(INFO)), 0,
         {{"data_header", AT(INFO, header)},
          {"name", AT(INFO, info.name)},
          {"unused_time_created", AT(INFO, info.unused_time_created)},
          {"unused_time_last_updated", AT(INFO, info.unused_time_last_updated)},
          {"editing", AT(INFO, info.editing)},
          {"locked", AT(INFO, info.locked)},
          {"reset_height", AT(INFO, info.reset_height)},
          {"reset_width", AT(INFO, info.reset_width)},
          {"reset_depth", AT(INFO, info.reset_depth)},
          {"max_height", AT(INFO, info.max_height)},
          {"max_width", AT(INFO, info.max_width)},
          {"max_depth", AT(INFO, info.max_depth)},
          {"model_creator", AT(INFO, info.model_creator)},
          {"units_per_meter", AT(INFO, info.units_per_meter)},
          {"version", AT(INFO, info.version)},
          {"unitize_scale_factor", AT(INFO, info.unitize_scale_factor)},
          {"rotate_y", AT(INFO, info.rotate_y)},
          {"default_location", AT(INFO, info.default_location)},
          {"root_joint_id", AT(INFO, info.root_joint_id)},
          {"unused_s", AT(INFO, info.unused_s)},
          {"unused", AT(INFO, info.unused)}}},
        small_array("SK_JOINT_ARRAY_TYPE", sizeof(SK_JOINT_TYPE_STRUCT)),
        small_array("SJK_JOINT_LIMITS_ARRAY_TYPE", sizeof(SJK_JOINT_LIMITS_TYPE)),
        small_array("SKJ_DATA_KIND_JOINT_NAME_TYPE", sizeof(skj_joint_name_type)),
        small_array("SKJ_DATA_KIND_JOINT_INTERNAL_NAME_TYPE", sizeof(skj_joint_name_type)),
        small_array("SKJ_DATA_KIND_OBJECT_INDEX_TYPE", sizeof(int32_t)),
        small_array("SKJ_DATA_KIND_OBJECT_SCALE_TYPE", sizeof(COORD3)),
        small_array("SKJ_DATA_KIND_COLOR_TYPE", sizeof(gm_color_type)),
        small_array("SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT_TYPE", sizeof(sk_joint_id_type)),
        small_array("SKJ_DATA_KIND_UNIFORM_SCALE_TYPE", sizeof(float)),
        small_array("SKJ_DATA_KIND_SCALE_TYPE", sizeof(COORD3)),
        small_array("SKJ_DATA_KIND_ZERO_ORIENATION_TYPE", sizeof(QUATERNION)),
        small_array("SKJ_DATA_KIND_JOINT_ORDER_TYPE", sizeof(sk_joint_id_type)),
        small_array("SJR_SKELETON_JOINT_RANGES_TYPE", sizeof(JTR_JOINT_RANGE_TYPE)),
        small_array("SJR_START_JOINT_TABLE_TYPE", sizeof(sk_joint_id_type)),
        small_array("O3_OBJECT_GEOM_INFO_TYPE", sizeof(O3_OBJECT_GEOM_TYPE)),
        small_array("O3_OBJECT_POINTS_TYPE", sizeof(COORD3)),
        small_array("O3_OBJECT_UNIT_POINTS_TYPE", sizeof(UN_COORD3)),
        {"O3_OBJECT_3D_TYPE", int32_t(sizeof(O3_OBJECT_3D_TYPE)), 4,
         {{"data_header", AT(O3_OBJECT_3D_TYPE, data_header)},
          {"bounds", AT(O3_OBJECT_3D_TYPE, bounds)},
          {"unit_bounds", AT(O3_OBJECT_3D_TYPE, unit_bounds)}}},
        {"ODF_OBJECT_3D_DEFORM_TYPE", int32_t(sizeof(ODF_OBJECT_3D_DEFORM_TYPE)), int32_t(sizeof(int32_t)),
         {{"data_header", AT(ODF_OBJECT_3D_DEFORM_TYPE, data_header)},
          {"offset_1", AT(ODF_OBJECT_3D_DEFORM_TYPE, offset_1)},
          {"offset_2", AT(ODF_OBJECT_3D_DEFORM_TYPE, offset_2)},
          {"float_offset_1", AT(ODF_OBJECT_3D_DEFORM_TYPE, float_offset_1)},
          {"float_offset_2", AT(ODF_OBJECT_3D_DEFORM_TYPE, float_offset_2)}}},
        small_array("JTM_JOINT_MAP_TABLE_TYPE", sizeof(JTM_JOINT_MAP_TYPE_STRUCT)),
        small_array("JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE", sizeof(JTM_JOINT_MAP_TYPE_STRUCT)),
        small_array("JTM_JOINT_MAP_TABLE_OLD_TYPE", sizeof(JTM_JOINT_MAP_OLD_TYPE_STRUCT)),
        {"JTM_JOINTS_MAPS_TYPE", int32_t(sizeof(MAPS)), 4,
         {{"data_header", AT(MAPS, header)},
          {"dest_skeleton_hndl_unused", AT(MAPS, maps.dest_skeleton_hndl_unused)},
          {"dont_always_show_editor", AT(MAPS, maps.dont_always_show_editor)},
          {"dont_auto_map_mirrors", AT(MAPS, maps.dont_auto_map_mirrors)},
          {"xforms_are_valid", AT(MAPS, maps.xforms_are_valid)},
          {"unused", AT(MAPS, maps.unused)}}},
        // A joint selection: its name, then one byte a joint.
        {"JTS_JOINTS_SELECTION_TYPE", kHeader + JTS_NAME_SIZE, 1, {{"data_header", 0}, {"name", kHeader}}},
        small_array("GMT_COORD3_ARRAY_TYPE", sizeof(COORD3)),
        small_array("GMT_INDEX_ARRAY_TYPE", sizeof(int32_t)),
        small_array("GMT_COUNT_ARRAY_TYPE", sizeof(int32_t)),
        small_array("GMT_FLOAT_ARRAY_TYPE", sizeof(float)),
        {"GMT_GEOMETRY_JOINT_LINK_INFO_TYPE", int32_t(sizeof(JOINT_LINK)), 0,
         {{"data_header", AT(JOINT_LINK, data_header)},
          {"mode", AT(JOINT_LINK, mode)},
          {"name", AT(JOINT_LINK, name)},
          {"transform_matrix", AT(JOINT_LINK, transform_matrix)},
          {"transform_translation", AT(JOINT_LINK, transform_translation)},
          {"transform_rotation", AT(JOINT_LINK, transform_rotation)},
          {"transform_scaling", AT(JOINT_LINK, transform_scaling)},
          {"transform_link_matrix", AT(JOINT_LINK, transform_link_matrix)},
          {"transform_link_translation", AT(JOINT_LINK, transform_link_translation)},
          {"transform_link_rotation", AT(JOINT_LINK, transform_link_rotation)},
          {"transform_link_scaling", AT(JOINT_LINK, transform_link_scaling)},
          {"associate_model_name", AT(JOINT_LINK, associate_model_name)},
          {"associate_model_matrix", AT(JOINT_LINK, associate_model_matrix)},
          {"associate_model_translation", AT(JOINT_LINK, associate_model_translation)},
          {"associate_model_rotation", AT(JOINT_LINK, associate_model_rotation)},
          {"associate_model_scaling", AT(JOINT_LINK, associate_model_scaling)}}},
        {"MAP_MAPPED_ARRAY_INFO_TYPE", int32_t(sizeof(MAP_MAPPED_ARRAY_INFO_TYPE)), 0,
         {{"data_header", AT(MAP_MAPPED_ARRAY_INFO_TYPE, data_header)},
          {"mapping_mode", AT(MAP_MAPPED_ARRAY_INFO_TYPE, mapping_mode)},
          {"reference_mode", AT(MAP_MAPPED_ARRAY_INFO_TYPE, reference_mode)},
          {"data_array_kind", AT(MAP_MAPPED_ARRAY_INFO_TYPE, data_array_kind)},
          {"unused_1", AT(MAP_MAPPED_ARRAY_INFO_TYPE, unused_1)}}},
        {"PF_PREFERENCES_TYPE", int32_t(sizeof(PF_PREFERENCES_TYPE)), 0,
         {{"data_header", AT(PF_PREFERENCES_TYPE, data_header)},
          {"control_panel_rect", AT(PF_PREFERENCES_TYPE, control_panel_rect)},
          {"close_animations_on_open_and_create", AT(PF_PREFERENCES_TYPE, close_animations_on_open_and_create)},
          // The table takes the twelve one-byte switches as one run.
          {"stage_to_use_whole_screen", AT(PF_PREFERENCES_TYPE, stage)},
          {"frame_rate", AT(PF_PREFERENCES_TYPE, frame_rate)},
          {"tempo", AT(PF_PREFERENCES_TYPE, tempo)},
          {"units", AT(PF_PREFERENCES_TYPE, units)}}},
        {"PF_PREFERENCES_DIRECTORY_TYPE", kHeader, 4, {{"data_header", 0}}},
        // The compression block is one field of the table: its members are checked
        // through the block's own offsets.
        {"QM_COMPRESSION_PARAMS", int32_t(sizeof(COMPRESSION)), 0,
         {{"data_header", AT(COMPRESSION, data_header)},
          {"params", AT(COMPRESSION, params)},
          {"old_calculated_frame_rate", AT(COMPRESSION, old_calculated_frame_rate)}}},
        {"QM_QUICKTIME_MOVIE_OPTIONS_TYPE", int32_t(sizeof(MOVIE)), 0,
         {{"data_header", AT(MOVIE, data_header)},
          {"flatten", AT(MOVIE, flatten)},
          {"merge_sound_track", AT(MOVIE, merge_sound_track)},
          {"unused", AT(MOVIE, unused)}}},
        {"EFO_EXPORT_FILE_OPTIONS_TYPE", int32_t(sizeof(EXPORT)), 0,
         {{"data_header", AT(EXPORT, data_header)},
          {"initialized", AT(EXPORT, initialized)},
          {"all_frames", AT(EXPORT, all_frames)},
          {"only_record_changes", AT(EXPORT, only_record_changes)},
          {"open_after_export", AT(EXPORT, open_after_export)},
          {"demensions_kind", AT(EXPORT, demensions_kind)},
          {"height", AT(EXPORT, height)},
          {"width", AT(EXPORT, width)},
          {"window_height", AT(EXPORT, window_height)},
          {"window_width", AT(EXPORT, window_width)},
          {"screen_height", AT(EXPORT, screen_height)},
          {"screen_width", AT(EXPORT, screen_width)},
          {"start_frame", AT(EXPORT, start_frame)},
          {"end_frame", AT(EXPORT, end_frame)},
          {"last_key_frame", AT(EXPORT, last_key_frame)},
          {"inbetween_frames", AT(EXPORT, inbetween_frames)},
          {"file_name", AT(EXPORT, file_name)},
          {"frames_per_second", AT(EXPORT, frames_per_second)},
          {"file_format", AT(EXPORT, file_format)},
          {"frames_per_second_float", AT(EXPORT, frames_per_second_float)}}},
        {"TV_TIME_VIEW_TYPE", int32_t(sizeof(TV_TIME_VIEW_TYPE)), 0,
         {{"data_header", AT(TV_TIME_VIEW_TYPE, data_header)},
          {"view", AT(TV_TIME_VIEW_TYPE, view)},
          {"range_rect", AT(TV_TIME_VIEW_TYPE, range_rect)},
          {"note_lines", AT(TV_TIME_VIEW_TYPE, note_lines)},
          {"show_jumps_and_turns", AT(TV_TIME_VIEW_TYPE, show_jumps_and_turns)},
          {"zoom", AT(TV_TIME_VIEW_TYPE, zoom)},
          {"show_angle_values", AT(TV_TIME_VIEW_TYPE, show_angle_values)},
          {"order", AT(TV_TIME_VIEW_TYPE, order)},
          {"new_view", AT(TV_TIME_VIEW_TYPE, new_view)},
          {"drawing_style", AT(TV_TIME_VIEW_TYPE, drawing_style)},
          {"cell_width", AT(TV_TIME_VIEW_TYPE, cell_width)}}},
        {"SF_STAGE_FLOOR_TYPE", int32_t(sizeof(SF_STAGE_FLOOR_TYPE)), 0,
         {{"data_header", AT(SF_STAGE_FLOOR_TYPE, data_header)},
          {"stage_width", AT(SF_STAGE_FLOOR_TYPE, stage_width)},
          {"stage_depth", AT(SF_STAGE_FLOOR_TYPE, stage_depth)},
          {"visable", AT(SF_STAGE_FLOOR_TYPE, visable)},
          {"pattern", AT(SF_STAGE_FLOOR_TYPE, pattern)},
          {"border", AT(SF_STAGE_FLOOR_TYPE, border)},
          {"old_units", AT(SF_STAGE_FLOOR_TYPE, old_units)},
          {"patterns_across", AT(SF_STAGE_FLOOR_TYPE, patterns_across)},
          {"patterns_back", AT(SF_STAGE_FLOOR_TYPE, patterns_back)},
          {"stage_color", AT(SF_STAGE_FLOOR_TYPE, stage_color)},
          {"background_color", AT(SF_STAGE_FLOOR_TYPE, background_color)},
          {"color_index", AT(SF_STAGE_FLOOR_TYPE, color_index)},
          {"units", AT(SF_STAGE_FLOOR_TYPE, units)}}},
        {"FP_FILE_PATH_TYPE", int32_t(sizeof(FP_FILE_PATH_TYPE)), 1,
         {{"data_header", AT(FP_FILE_PATH_TYPE, data_header)},
          {"file_kind", AT(FP_FILE_PATH_TYPE, file_kind)},
          {"directory_id", AT(FP_FILE_PATH_TYPE, directory_id)},
          {"volume_ref_num", AT(FP_FILE_PATH_TYPE, volume_ref_num)},
          {"time_stamp", AT(FP_FILE_PATH_TYPE, time_stamp)},
          {"volume_name", AT(FP_FILE_PATH_TYPE, volume_name)},
          {"file_name", AT(FP_FILE_PATH_TYPE, file_name)}}},
        {"VW_VIEW_WINDOW_USER_RECT_TYPE", int32_t(sizeof(VW_VIEW_WINDOW_USER_RECT_TYPE)), 0,
         {{"data_header", AT(VW_VIEW_WINDOW_USER_RECT_TYPE, data_header)},
          {"user_rect", AT(VW_VIEW_WINDOW_USER_RECT_TYPE, user_rect)}}},
        {"WS_WINDOW_SAVE_TYPE", int32_t(sizeof(WS_WINDOW_SAVE_TYPE_STRUCT)), 4,
         {{"data_header", AT(WS_WINDOW_SAVE_TYPE_STRUCT, data_header)},
          {"window_kind", AT(WS_WINDOW_SAVE_TYPE_STRUCT, window_kind)},
          {"window_rect", AT(WS_WINDOW_SAVE_TYPE_STRUCT, window_rect)},
          {"not_open", AT(WS_WINDOW_SAVE_TYPE_STRUCT, not_open)},
          {"user_rect", AT(WS_WINDOW_SAVE_TYPE_STRUCT, user_rect)}}},
        {"WS_WINDOW_SAVE_ARRAY_TYPE", int32_t(sizeof(WS_WINDOW_SAVE_ARRAY_TYPE_STRUCT)), 4,
         {{"data_header", AT(WS_WINDOW_SAVE_ARRAY_TYPE_STRUCT, data_header)}}},
        {"WS_WINDOW_SAVE_SCROLL_TYPE", int32_t(sizeof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT)), 0,
         {{"scroll_value_horizonal", AT(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT, scroll_value_horizonal)},
          {"scroll_value_vertical", AT(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT, scroll_value_vertical)}}},
        {"WS_WINDOW_SAVE_VIEW_3_0_TYPE", int32_t(sizeof(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT)), 0,
         {{"zoom", AT(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT, zoom)},
          {"angle_x", AT(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT, angle_x)},
          {"angle_y", AT(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT, angle_y)},
          {"frame", AT(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT, frame)}}},
        {"WS_WINDOW_SAVE_VIEW_TYPE", int32_t(sizeof(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT)), 0,
         {{"zoom", AT(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT, zoom)},
          {"angle_x", AT(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT, angle_x)},
          {"angle_y", AT(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT, angle_y)},
          {"frame", AT(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT, frame)}}},
        {"DTR_DATA_REFERENCE_STORAGE_TYPE", int32_t(sizeof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT)), 0,
         {{"header", AT(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, header)},
          {"index", AT(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, index)},
          {"original_header", AT(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, original_header)}}},
        {"PIX_PIXMAP_TYPE", int32_t(sizeof(PIX_PIXMAP_TYPE_STRUCT)), 4,
         {{"data_header", AT(PIX_PIXMAP_TYPE_STRUCT, data_header)},
          {"width", AT(PIX_PIXMAP_TYPE_STRUCT, width)},
          {"height", AT(PIX_PIXMAP_TYPE_STRUCT, height)},
          {"row_bytes", AT(PIX_PIXMAP_TYPE_STRUCT, row_bytes)},
          {"pix_size", AT(PIX_PIXMAP_TYPE_STRUCT, pix_size)},
          {"pix_type", AT(PIX_PIXMAP_TYPE_STRUCT, pix_type)}}},
        {"PIX_PIXMAP_IMAGE_TYPE", int32_t(sizeof(PIX_PIXMAP_IMAGE_TYPE_STRUCT)), 4, {{"data_header", 0}}},
        {"JOT_JOINT_TEXTURE_TYPE", int32_t(sizeof(JOT_JOINT_TEXTURE_TYPE_STRUCT)), 4,
         {{"data_header", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, data_header)},
          {"scale", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, scale)},
          {"translation", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, translation)},
          {"rotation", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, rotation)},
          {"mirror", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, mirror)},
          {"flip", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, flip)},
          {"map_style_x", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, map_style_x)},
          {"map_style_y", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, map_style_y)},
          {"changed_stamp", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, changed_stamp)},
          {"mapping_type", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, mapping_type)},
          {"mapping_style", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, mapping_style)},
          {"center", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, center)},
          {"fixed", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, fixed)},
          {"blend_mode", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, blend_mode)},
          {"unused", AT(JOT_JOINT_TEXTURE_TYPE_STRUCT, unused)}}},
        {"JOM_JOINT_MATERIAL_TYPE", int32_t(sizeof(JOM_JOINT_MATERIAL_TYPE_STRUCT)), 0,
         {{"data_header", AT(JOM_JOINT_MATERIAL_TYPE_STRUCT, data_header)},
          {"shininess", AT(JOM_JOINT_MATERIAL_TYPE_STRUCT, shininess)},
          {"transparency", AT(JOM_JOINT_MATERIAL_TYPE_STRUCT, transparency)},
          {"surface_type", AT(JOM_JOINT_MATERIAL_TYPE_STRUCT, surface_type)},
          {"unused", AT(JOM_JOINT_MATERIAL_TYPE_STRUCT, unused)}}},
        {"JOM_JOINT_MATERIAL_COLOR_TYPE", int32_t(sizeof(JOM_JOINT_MATERIAL_COLOR_TYPE)), 0,
         {{"data_header", AT(JOM_JOINT_MATERIAL_COLOR_TYPE, data_header)},
          {"diffuse", AT(JOM_JOINT_MATERIAL_COLOR_TYPE, diffuse)},
          {"ambient", AT(JOM_JOINT_MATERIAL_COLOR_TYPE, ambient)},
          {"specular", AT(JOM_JOINT_MATERIAL_COLOR_TYPE, specular)},
          {"emission", AT(JOM_JOINT_MATERIAL_COLOR_TYPE, emission)},
          {"unused_1", AT(JOM_JOINT_MATERIAL_COLOR_TYPE, unused_1)},
          {"unused_4", AT(JOM_JOINT_MATERIAL_COLOR_TYPE, unused_4)}}},
        {"JON_JOINT_NORMALS_TYPE", int32_t(sizeof(JON_JOINT_NORMALS_TYPE_STRUCT)), int32_t(sizeof(COORD3)),
         {{"data_header", AT(JON_JOINT_NORMALS_TYPE_STRUCT, data_header)},
          {"num_coords", AT(JON_JOINT_NORMALS_TYPE_STRUCT, num_coords)},
          {"binding_type", AT(JON_JOINT_NORMALS_TYPE_STRUCT, binding_type)},
          {"unused", AT(JON_JOINT_NORMALS_TYPE_STRUCT, unused)},
          {"alignment", AT(JON_JOINT_NORMALS_TYPE_STRUCT, alignment)}}},
        {"JTC_JOINT_TEXTURE_COORDINATES_TYPE", int32_t(sizeof(JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT)),
         int32_t(sizeof(COORD2)),
         {{"data_header", AT(JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT, data_header)},
          {"num_coords", AT(JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT, num_coords)},
          {"unused", AT(JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT, unused)}}},
        {"DTVR_DATA_VERSION_TYPE", kSmallHeader + int32_t(sizeof(VR_VERSION_TYPE_STRUCT)), 1,
         {{"data_header", 0}, {"version", kSmallHeader}}},
        // A variable's directory entry: four longs, or four bytes in the small form.
        small_array("DTV_DIRECTORY_LARGE_TYPE", 16),
        small_array("DTV_DIRECTORY_SMALL_TYPE", 4),
        small_array("DTV_DATA_STORE_CHAR_TYPE", 1),
        // A Swivel 3D command string: characters behind the small header.
        small_array("S3_SWIVEL_COMMAND_STR_TYPE", 1),
        small_array("DTV_DATA_STORE_SHORT_TYPE", sizeof(int16_t)),
        small_array("DTV_DATA_STORE_LONG_TYPE", sizeof(int32_t)),
        small_array("DTV_DATA_STORE_FLOAT_TYPE", sizeof(float)),
        small_array("DTV_DATA_STORE_DOUBLE_TYPE", sizeof(double)),
        // A dance, its dancers array and each dancer are directories of records.
        {"DN_DANCE_TYPE", kHeader, 4, {{"data_header", 0}}},
        {"DN_DANCERS_ARRAY_TYPE", kHeader, 4, {{"data_header", 0}}},
        {"DR_DANCER_TYPE", kHeader, 4, {{"data_header", 0}}},
        {"DN_DANCE_INFO_TYPE", int32_t(sizeof(DANCE_INFO)), 0,
         {{"data_header", AT(DANCE_INFO, data_header)},
          {"number_of_frames", AT(DANCE_INFO, number_of_frames)},
          {"animation_type", AT(DANCE_INFO, animation_type)},
          {"frame_rate", AT(DANCE_INFO, frame_rate)},
          {"previous_frame_ghost", AT(DANCE_INFO, previous_frame_ghost)},
          {"next_frame_ghost", AT(DANCE_INFO, next_frame_ghost)},
          {"show_names", AT(DANCE_INFO, show_names)},
          {"talking_notes", AT(DANCE_INFO, talking_notes)},
          {"tempo", AT(DANCE_INFO, tempo)},
          {"unused2", AT(DANCE_INFO, unused2)},
          {"unused3", AT(DANCE_INFO, unused3)},
          {"unused4", AT(DANCE_INFO, unused4)}}},
        {"DR_DANCER_INFO_TYPE", int32_t(sizeof(DANCER_INFO)), 0,
         {{"data_header", AT(DANCER_INFO, data_header)},
          {"dancer_kind", AT(DANCER_INFO, dancer_kind)},
          {"normal_color", AT(DANCER_INFO, normal_color)},
          {"normal_color_index", AT(DANCER_INFO, normal_color_index)},
          {"hilite_color", AT(DANCER_INFO, hilite_color)},
          {"hilite_color_index", AT(DANCER_INFO, hilite_color_index)},
          {"dancer_name", AT(DANCER_INFO, dancer_name)},
          {"dancer_short_name", AT(DANCER_INFO, dancer_short_name)},
          {"dont_pin_to_floor", AT(DANCER_INFO, dont_pin_to_floor)},
          {"locked", AT(DANCER_INFO, locked)},
          {"line_width_x", AT(DANCER_INFO, line_width_x)},
          {"line_width_y", AT(DANCER_INFO, line_width_y)},
          {"color_scheme", AT(DANCER_INFO, color_scheme)},
          {"transfer_mode", AT(DANCER_INFO, transfer_mode)},
          {"dancer_height", AT(DANCER_INFO, dancer_height)},
          {"joint_angles_interp_mode", AT(DANCER_INFO, joint_angles_interp_mode)},
          {"altitude_interp_mode", AT(DANCER_INFO, altitude_interp_mode)},
          {"path_interp_mode", AT(DANCER_INFO, path_interp_mode)},
          {"unused", AT(DANCER_INFO, unused)}}},
        {"DR_DANCER_NOTES_TYPE", kHeader, int32_t(sizeof(DR_DANCER_FRAME_NOTE_TYPE)), {{"data_header", 0}}},
        {"DR_DANCER_VOICE_DESCRIPTION_TYPE", int32_t(sizeof(VOICE)), 0,
         {{"data_header", AT(VOICE, data_header)},
          {"voice_on", AT(VOICE, voice_on)},
          {"voice_descrition", AT(VOICE, voice_descrition)}}},
        {"DNT_DANCE_TIMER_DIRECTORY_TYPE", int32_t(sizeof(DNT_DANCE_TIMER_DIRECTORY_TYPE)), DT_DATA_SLOT_SIZE,
         {{"data_header", AT(DNT_DANCE_TIMER_DIRECTORY_TYPE, data_header)},
          {"kind", AT(DNT_DANCE_TIMER_DIRECTORY_TYPE, kind)}}},
        {"BD_BODY_JOINT_COLOR_MAP_TYPE", int32_t(sizeof(COLOR_MAP)), 0,
         {{"data_header", AT(COLOR_MAP, data_header)},
          {"number_of_joints", AT(COLOR_MAP, number_of_joints)},
          {"initialized", AT(COLOR_MAP, initialized)},
          {"color_array", AT(COLOR_MAP, color_array)}}},
        {"DS_DANCE_SELECTION_TYPE", int32_t(sizeof(DS_DANCE_SELECTION_TYPE_FIXED)),
         int32_t(sizeof(DS_DANCER_SELECTION_TYPE)),
         {{"data_header", AT(DS_DANCE_SELECTION_TYPE_FIXED, data_header)},
          {"selection_kind", AT(DS_DANCE_SELECTION_TYPE_FIXED, selection_kind)}}},
        {"KY_KEY_LOCATIONS_TYPE", int32_t(sizeof(FLOAT_KEYS)), int32_t(sizeof(KY_KEY_FRAME_LOCATION_TYPE)),
         {{"data_header", AT(FLOAT_KEYS, data_header)},
          {"header_info", AT(FLOAT_KEYS, header_info)},
          {"saved_change_stamp", AT(FLOAT_KEYS, saved_change_stamp)}}},
        {"KY_KEY_HEIGHTS_TYPE", int32_t(sizeof(FLOAT_KEYS)), int32_t(sizeof(KY_KEY_FRAME_HEIGHT_TYPE)),
         {{"data_header", AT(FLOAT_KEYS, data_header)},
          {"header_info", AT(FLOAT_KEYS, header_info)},
          {"saved_change_stamp", AT(FLOAT_KEYS, saved_change_stamp)}}},
        {"KY_KEY_TURNS_TYPE", kHeader, int32_t(sizeof(KY_KEY_FRAME_TURN_TYPE)), {{"data_header", 0}}},
        {"KY_KEY_SHORT_LOCATIONS_TYPE", kHeader, int32_t(sizeof(KY_KEY_FRAME_SHORT_LOCATION_TYPE)),
         {{"data_header", 0}}},
        {"KY_KEY_SHORT_HEIGHTS_TYPE", kHeader, int32_t(sizeof(KY_KEY_FRAME_SHORT_HEIGHT_TYPE)),
         {{"data_header", 0}}},
        {"PSP_PASTE_PARAM_TYPE", int32_t(sizeof(PASTE)), 0,
         {{"data_header", AT(PASTE, data_header)},
          {"shape", AT(PASTE, shape)},
          {"facing_mode", AT(PASTE, facing_mode)},
          {"adjust_clipboard", AT(PASTE, adjust_clipboard)},
          {"scale_x_kind", AT(PASTE, scale_x_kind)},
          {"scale_z_kind", AT(PASTE, scale_z_kind)},
          {"scale_x", AT(PASTE, scale_x)},
          {"scale_max", AT(PASTE, scale_max)},
          {"group_selection", AT(PASTE, group_selection)},
          {"don_t_comment", AT(PASTE, don_t_comment)},
          {"unused_boolean", AT(PASTE, unused_boolean)},
          {"unused", AT(PASTE, unused)}}},
        {"SNP_SNAP_INFO_ARRAY_TYPE", int32_t(sizeof(KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT)),
         int32_t(sizeof(SNP_SNAP_INFO_ELEMENT_TYPE)),
         {{"data_header", AT(KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT, data_header)},
          {"header_info", AT(KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT, header_info)}}},
        {"MIR_MIRROW_INFO_ARRAY_TYPE", int32_t(sizeof(MIRROR)), 0,
         {{"data_header", AT(MIRROR, data_header)},
          {"mirror_location", AT(MIRROR, mirror_location)},
          {"around", AT(MIRROR, around)},
          {"around_kind", AT(MIRROR, around_kind)},
          {"adjust_following_location", AT(MIRROR, adjust_following_location)},
          {"mirror_snap", AT(MIRROR, mirror_snap)},
          {"selected_joints_only", AT(MIRROR, selected_joints_only)},
          {"group_selection", AT(MIRROR, group_selection)}}},
        // Render settings: their fields follow the small header.
        {"RST_RENDER_ATTRIBUTES_TYPE", int32_t(sizeof(RST_RENDER_ATTRIBUTES_TYPE)), 0,
         {{"data_header", AT(RST_RENDER_ATTRIBUTES_TYPE, data_header)},
          {"textures", AT(RST_RENDER_ATTRIBUTES_TYPE, textures)},
          {"antialias", AT(RST_RENDER_ATTRIBUTES_TYPE, antialias)},
          {"transparency", AT(RST_RENDER_ATTRIBUTES_TYPE, transparency)},
          {"backface_removal", AT(RST_RENDER_ATTRIBUTES_TYPE, backface_removal)},
          {"shader", AT(RST_RENDER_ATTRIBUTES_TYPE, shader)},
          {"unused", AT(RST_RENDER_ATTRIBUTES_TYPE, unused)}}},
        {"RST_RENDER_PROPS_TYPE", int32_t(sizeof(RST_RENDER_PROPS_TYPE)), 0,
         {{"data_header", AT(RST_RENDER_PROPS_TYPE, data_header)},
          {"stage", AT(RST_RENDER_PROPS_TYPE, stage)},
          {"background", AT(RST_RENDER_PROPS_TYPE, background)}}},
        {"RST_RENDER_SETTINGS_NAME_TYPE", int32_t(sizeof(RST_RENDER_SETTINGS_NAME_TYPE)), 0,
         {{"data_header", AT(RST_RENDER_SETTINGS_NAME_TYPE, data_header)},
          {"name", AT(RST_RENDER_SETTINGS_NAME_TYPE, name)}}},
    };
    return layouts;
}

// A linear search that compares the characters of the names, because the two strings come from
// different places and their addresses need not be equal. The first match wins. The result points
// into the static list and is not to be freed.
const struct_layout* struct_layout_find(const char* type_name)
{
    for (const struct_layout& layout : struct_layouts())
        if (layout.type_name == std::string(type_name)) return &layout;
    // Not an error in itself: the caller decides, and the first test treats it as a registered
    // type that somebody forgot to lay out.
    return nullptr;
}

// Kinds whose template makes the fixed part longer than the type's table: the extra
// bytes follow the header, are cleared when the record is made and never hold a value,
// so they read the same in either byte order.
struct template_tail {
    int32_t kind;
    // Added to the table's fixed size before it is compared with the template, and to nothing
    // else: the struct comparison still expects the table and the struct to agree exactly.
    int32_t bytes;
};
// An entry belongs here only if the extra bytes never hold a value, because the table does not
// describe them and so no conversion touches them. If a skeleton table came to 40 bytes, its
// template would have to say 44. Listing a kind whose tail does hold data would hide a real
// mismatch.
constexpr template_tail kTemplateTails[] = {
    {DT_DATA_KIND_SKELETON, 4},
    {DT_DATA_KIND_OBJECT_3D_ARRAY, 4},
    {DT_DATA_KIND_WINDOW_SAVE_VIEW, 2},
};

int32_t template_tail_of(int32_t kind)
{
    for (const template_tail& tail : kTemplateTails)
        if (tail.kind == kind) return tail.bytes;
    // Kinds that are not listed must match their template to the byte.
    return 0;
}

// Has each module hand over its field tables; until then the lookup of a record's table gives
// null. Two tests call this, so that each also works when run alone, and in a full run the calls
// are therefore made twice in one process. A module with new stored types needs its call added
// here, since records without a table are skipped by the main loop.
void every_owner_registers()
{
    sk_skeleton_types_register();
    gmt_geometry_types_register();
    map_mapped_array_types_register();
    pf_preferences_types_register();
    fp_file_path_initialize();
    vw_view_window_hooks_install();
    dn_dance_types_register();
    psp_paste_params_types_register();
    snp_snap_types_register();
    mir_mirror_types_register();
    rst_render_settings_types_register();
    dnt_dance_timer_types_register();
    ws_window_save_types_register();
    pix_pixmap_types_register();
    jat_joint_attributes_types_register();
    efo_export_file_options_types_register();
    sf_stage_floor_types_register();
    tv_time_view_types_register();
}

} // namespace

// Works in two directions. The first loop starts from the declaration table and checks every
// record that has a field table against the struct's layout and the template. The second starts
// from the layouts and checks that each type did get a table, which catches the records the first
// loop passed over.
TEST(RecordLayouts, EveryRegisteredKindsTableMatchesItsStructAndTemplate)
{
    every_owner_registers();
    // Counts the records that were really compared, so that a run in which every record was
    // skipped cannot pass.
    int checked = 0;
    // The declaration table has no stored length; a record with a null type name ends it.
    for (const dtd_kind_record_type* record = dtd_data_declaration_table; record->type_name; ++record) {
        const dtd_field_entry_type* table = dtd_kind_record_table_get_f(record);
        if (!table) continue;   // an owner not built yet
        // Adds the type and kind to every failure message raised in this round of the loop.
        // Without it a bare size mismatch would not tell which record it belongs to.
        SCOPED_TRACE(std::string(record->type_name) + " for kind " + record->kind_name);
        ++checked;
        const table_layout stored = layout_of(table);
        const struct_layout* code = struct_layout_find(record->type_name);
        // Must be an ASSERT because the pointer is followed right below. It ends the whole test,
        // so records after an unknown type are not checked in that run, while the EXPECT checks
        // let the loop go on and report every mismatch.
        ASSERT_NE(code, nullptr) << "a registered type with no layout to check it against";
        EXPECT_EQ(stored.fixed_size, code->fixed_size);
        EXPECT_EQ(stored.element_size, code->element_size);
        // Goes from the struct's names to the table's: each name listed for the struct has to
        // occur in the table at the same offset. A table field that the struct's row does not list
        // is not looked up by name; it shows through the sizes and through the offsets of the
        // fields after it.
        for (const auto& [name, offset] : code->fields) {
            bool found = false;
            // The search does not stop at the first hit, so if a table used a name twice, both
            // offsets would have to match.
            for (const auto& field : stored.fields) {
                if (field.first != name) continue;
                found = true;
                EXPECT_EQ(field.second, offset) << "field " << name;
            }
            // Reported separately from a wrong offset, so that a renamed or dropped field is not
            // mistaken for one that has moved.
            EXPECT_TRUE(found) << "the table has no field " << name;
        }
        // The template counts only if it carries the very kind that was asked for. A kind with no
        // template of its own skips these checks and is still held to its struct by the ones
        // above.
        if (const DTT_DATA_TEMPLATE_TYPE* made = dtt_data_template_get_f(record->kind);
            made && made->kind == record->kind) {
            // New records get their size from the template and are converted by the table, so the
            // two must agree apart from the known tail. For a window's saved view the template has
            // to be exactly 2 bytes longer than the table.
            EXPECT_EQ(made->fixed_size, stored.fixed_size + template_tail_of(record->kind)) << "template";
            // An element size of 0 in the template is not compared, so such a template may go with
            // a table that does describe elements.
            if (made->element_size > 0) {
                EXPECT_EQ(made->element_size, stored.element_size) << "template";
            }
        }
    }
    EXPECT_GT(checked, 0);
    // Every type laid out above is one the program's modules own: each must have
    // handed its table over, or its records would convert only their header.
    for (const struct_layout& layout : struct_layouts()) {
        // One record with a table is enough. The inner loop looks at all records of that type
        // name, since a name may occur for more than one kind.
        bool registered = false;
        for (const dtd_kind_record_type* record = dtd_data_declaration_table; record->type_name; ++record)
            if (record->type_name == std::string(layout.type_name) && dtd_kind_record_table_get_f(record))
                registered = true;
        // An EXPECT, so that a single run names all the types left without a table, not just the
        // first.
        EXPECT_TRUE(registered) << layout.type_name << " has no table";
    }
}

// Looks the table up by kind, where the first test goes through the records. What is compared is
// the shape given for SK_JOINT_GROUP_TYPE above: a fixed part of exactly one header that begins
// with data_header.
TEST(RecordLayouts, KindZeroFindsTheJointGroupTable)
{
    every_owner_registers();
    const dtd_field_entry_type* table = dtb_kind_table_find(DT_DATA_KIND_NULL);
    ASSERT_NE(table, nullptr);
    const table_layout stored = layout_of(table);
    EXPECT_EQ(stored.fixed_size, kHeader);
    // Guards the access to the first field below, which would read past the end of an empty list.
    ASSERT_FALSE(stored.fields.empty());
    EXPECT_EQ(stored.fields[0].first, "data_header");
}

// Checks the measuring tool itself, since the first test relies on layout_of being right. It needs
// no registration: the table is local and refers only to the plain char and long types.
TEST(RecordLayouts, TheLayoutWalkPacksAsTheCompilerDoes)
{
    // A char then a long: the long starts at 2, not 1 (2-byte packing), and a struct
    // ending on a char is padded to an even size.
    static const dtd_field_entry_type mixed[] = {
        {1, char_dtd_type, "char", "flag", nullptr},
        {1, long_dtd_type, "long", "value", nullptr},
        {1, char_dtd_type, "char", "last", nullptr},
        {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
    };
#pragma pack(push, 2)
    // The compiler's version of the same three fields, under the packing the walk imitates. The
    // pack setting is pushed and popped around this struct alone, so nothing declared later is
    // affected.
    struct mixed_struct {
        char flag;
        int32_t value;
        char last;
    };
#pragma pack(pop)
    const table_layout stored = layout_of(mixed);
    // Traced through the walk: flag takes byte 0, value is moved from 1 to 2 and ends at 6, last
    // takes byte 6, and the position of 7 is rounded up to 8 because value is wide.
    EXPECT_EQ(stored.fixed_size, int32_t(sizeof(mixed_struct)));
    // Fields are picked by position here, which works because layout_of keeps the table's order.
    // Value is expected at 2, the one place in this struct where a pad byte comes before a field.
    EXPECT_EQ(stored.fields[1].second, AT(mixed_struct, value));
    // Last is expected at 6, directly after value: a single byte is never padded at its front,
    // only the struct's end is.
    EXPECT_EQ(stored.fields[2].second, AT(mixed_struct, last));
}
