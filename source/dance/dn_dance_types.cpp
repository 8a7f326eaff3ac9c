// The field tables of the dance's stored kinds, handed to the type dictionary so that a
// dance converts to and from the big-endian disk image field by field.
#include "dn_dance_types.h"

#include <iterator>

#include "dnd_dance_document.h"
#include "dtd_dictionary.h"
#include "dth_data_hooks.h"
#include "hsd_human_outline.h"
#include "kfd_key_frame_data.h"
#include "mir_mirror.h"
#include "psp_paste_params.h"
#include "sk_skeleton.h"
#include "snp_snap.h"

namespace {

// Closes every field table below. A nested table is passed as a bare pointer with no length, so a
// walk can find its end only by this count; a table without it would be read past its last row.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// Four 16-bit values, 8 bytes per colour. The signed short type serves for unsigned fields because
// swapping bytes depends on width, not sign.
const dtd_field_entry_type GM_COLOR_dtd_table[] = {
    {1, short_dtd_type, "unsigned short", "red", nullptr},
    {1, short_dtd_type, "unsigned short", "green", nullptr},
    {1, short_dtd_type, "unsigned short", "blue", nullptr},
    {1, short_dtd_type, "unsigned short", "matte", nullptr},
    end_entry,
};

// Rows must follow the struct's order and widths, since offsets come from what precedes: with an
// 84-byte header, 84 + 4 + 2 puts frame_rate at 90, and 4 + 4 more puts tempo at 98. The unused
// longs keep their rows so that the record still adds up to 114 bytes. The static_asserts check
// the struct and not this table, so change both together.
const dtd_field_entry_type DN_DANCE_INFO_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "long", "number_of_frames", nullptr},
    {1, short_dtd_type, "short", "animation_type", nullptr},
    {1, long_dtd_type, "long", "frame_rate", nullptr},
    {1, boolean_dtd_type, "boolean", "previous_frame_ghost", nullptr},
    {1, boolean_dtd_type, "boolean", "next_frame_ghost", nullptr},
    {1, boolean_dtd_type, "boolean", "show_names", nullptr},
    {1, boolean_dtd_type, "boolean", "talking_notes", nullptr},
    {1, float_dtd_type, "float", "tempo", nullptr},
    {1, long_dtd_type, "long", "unused2", nullptr},
    {1, long_dtd_type, "long", "unused3", nullptr},
    {1, long_dtd_type, "long", "unused4", nullptr},
    end_entry,
};

// Each colour is an 8-byte nested record followed by its 2-byte index, so the name starts at 84 +
// 2 + 10 + 10 = 106. The counts 60 and 4 repeat DR_DANCER_NAME_SIZE and DR_DANCER_SHORT_NAME_SIZE
// as plain numbers, and have to change with them.
const dtd_field_entry_type DR_DANCER_INFO_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "short", "dancer_kind", nullptr},
    {1, GM_COLOR_dtd_table, "GM_COLOR_TYPE", "normal_color", nullptr},
    {1, short_dtd_type, "gm_color_index_type", "normal_color_index", nullptr},
    {1, GM_COLOR_dtd_table, "GM_COLOR_TYPE", "hilite_color", nullptr},
    {1, short_dtd_type, "gm_color_index_type", "hilite_color_index", nullptr},
    {60, char_dtd_type, "char", "dancer_name", nullptr},
    {4, char_dtd_type, "char", "dancer_short_name", nullptr},
    {1, boolean_dtd_type, "boolean", "dont_pin_to_floor", nullptr},
    {1, char_dtd_type, "char", "locked", nullptr},
    {1, short_dtd_type, "short", "line_width_x", nullptr},
    {1, short_dtd_type, "short", "line_width_y", nullptr},
    {1, short_dtd_type, "short", "color_scheme", nullptr},
    {1, short_dtd_type, "short", "transfer_mode", nullptr},
    {1, float_dtd_type, "float", "dancer_height", nullptr},
    {1, char_dtd_type, "char", "joint_angles_interp_mode", nullptr},
    {1, char_dtd_type, "char", "altitude_interp_mode", nullptr},
    {1, char_dtd_type, "char", "path_interp_mode", nullptr},
    {1, char_dtd_type, "char", "unused", nullptr},
    end_entry,
};

// A fixed 272 bytes per note, 16 of header and 256 of text, however short the text is.
const dtd_field_entry_type DR_DANCER_FRAME_NOTE_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {256, char_dtd_type, "char", "note_text", nullptr},
    end_entry,
};
// The element array has no fixed count and comes last, because nothing after a run of unknown
// length could have a fixed offset.
const dtd_field_entry_type DR_DANCER_NOTES_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, DR_DANCER_FRAME_NOTE_dtd_table, "DR_DANCER_FRAME_NOTE_TYPE",
     "note_array", nullptr},
    end_entry,
};

// The fields before the colours end at 84 + 2 + 1 = 87, but the struct's 2-byte packing starts
// color_array at 88. That filler byte has no row here. The 44 colours then take 352 bytes, for 440
// in all.
const dtd_field_entry_type BD_BODY_JOINT_COLOR_MAP_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "short", "number_of_joints", nullptr},
    {1, boolean_dtd_type, "boolean", "initialized", nullptr},
    {44, GM_COLOR_dtd_table, "GM_COLOR_TYPE", "color_array", nullptr},
    end_entry,
};

// The struct holds creator and id directly; nesting them here describes the same 8 bytes.
const dtd_field_entry_type TTS_VOICE_SPEC_dtd_table[] = {
    {1, long_dtd_type, "long", "creator", nullptr},
    {1, long_dtd_type, "long", "id", nullptr},
    end_entry,
};
// The odd-length name ends at 14 + 63 = 77, so packing moves gender to 78, again with no row for
// the filler byte.
const dtd_field_entry_type TTS_VOICE_DESCRIPTION_dtd_table[] = {
    {1, TTS_VOICE_SPEC_dtd_table, "TTS_VOICE_SPEC_TYPE", "voice", nullptr},
    {1, short_dtd_type, "short", "operating_system", nullptr},
    {1, long_dtd_type, "long", "version", nullptr},
    {63, char_dtd_type, "char", "name", nullptr},
    {1, short_dtd_type, "short", "gender", nullptr},
    {1, short_dtd_type, "short", "age", nullptr},
    {1, short_dtd_type, "short", "language", nullptr},
    {1, short_dtd_type, "short", "region", nullptr},
    {4, long_dtd_type, "long", "reserved", nullptr},
    end_entry,
};
// Starts with the small header, unlike the other records here. The header takes 44 bytes and
// voice_on one, and the description begins at the next even offset, 46.
const dtd_field_entry_type DR_DANCER_VOICE_DESCRIPTION_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, boolean_dtd_type, "boolean", "voice_on", nullptr},
    {1, TTS_VOICE_DESCRIPTION_dtd_table, "TTS_VOICE_DESCRIPTION_TYPE", "voice_descrition", nullptr},
    end_entry,
};

// The click point is stored y first, then x, matching last_click_point_y and last_click_point_x in
// the struct; swapping the rows would exchange the names without changing any size.
const dtd_field_entry_type DS_DANCER_SELECTION_dtd_table[] = {
    {1, long_dtd_type, "long", "dancer_id", nullptr},
    {1, long_dtd_type, "long", "last_click_time", nullptr},
    {1, short_dtd_type, "short", "y", nullptr},
    {1, short_dtd_type, "short", "x", nullptr},
    {1, DT_SELECTION_TYPE_dtd_type, "DT_SELECTION_TYPE", "selection", nullptr},
    end_entry,
};
// A fixed part of 86 bytes, then 28 per dancer: a selection of two dancers takes 86 + 2 * 28 =
// 142.
const dtd_field_entry_type DS_DANCE_SELECTION_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "short", "selection_kind", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, DS_DANCER_SELECTION_dtd_table, "DS_DANCER_SELECTION_TYPE",
     "dancer_selection_array", nullptr},
    end_entry,
};

// Only the floor position, x and z; the height y has keys of its own, so the two can be keyed at
// different frames.
const dtd_field_entry_type KY_LOCATION_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, float_dtd_type, "ky_key_frame_coord_type", "x", nullptr},
    {1, float_dtd_type, "ky_key_frame_coord_type", "z", nullptr},
    end_entry,
};
// The typed-data head and the stamp come between the data header and the keys, so the first key is
// at 84 + 20 + 4 = 108. Three 24-byte keys end at 180.
const dtd_field_entry_type KY_KEY_LOCATIONS_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, KFD_HEADER_INFO_dtd_table, "KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE", "header_info", nullptr},
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "saved_change_stamp", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, KY_LOCATION_dtd_table, "KY_KEY_FRAME_LOCATION_TYPE", "locations",
     nullptr},
    end_entry,
};

const dtd_field_entry_type KY_HEIGHT_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, float_dtd_type, "ky_key_frame_coord_type", "y", nullptr},
    end_entry,
};
// The same 108-byte fixed part as the float locations, which lets KY_KEY_FLOAT_ARRAY_FIXED
// describe both; only the element differs, at 20 bytes.
const dtd_field_entry_type KY_KEY_HEIGHTS_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, KFD_HEADER_INFO_dtd_table, "KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE", "header_info", nullptr},
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "saved_change_stamp", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, KY_HEIGHT_dtd_table, "KY_KEY_FRAME_HEIGHT_TYPE", "heights", nullptr},
    end_entry,
};

// The angle is unsigned in memory, and the short type here fixes only its 2-byte width.
const dtd_field_entry_type KY_TURN_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, short_dtd_type, "un_unit_angle_type", "angle", nullptr},
    end_entry,
};
// Has neither typed-data head nor stamp: the keys begin right after the header, at 84, so code for
// the float arrays must not be used on it.
const dtd_field_entry_type KY_KEY_TURNS_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, KY_TURN_dtd_table, "KY_KEY_FRAME_TURN_TYPE", "turns", nullptr},
    end_entry,
};

// The 16-bit form of a location key, 20 bytes against 24 for the float one.
const dtd_field_entry_type KY_SHORT_LOCATION_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, short_dtd_type, "gm_2d_coord_type", "x", nullptr},
    {1, short_dtd_type, "gm_2d_coord_type", "z", nullptr},
    end_entry,
};
const dtd_field_entry_type KY_KEY_SHORT_LOCATIONS_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, KY_SHORT_LOCATION_dtd_table, "KY_KEY_FRAME_SHORT_LOCATION_TYPE",
     "locations", nullptr},
    end_entry,
};

// At 18 bytes this element is as large as a turn key, so size alone cannot tell the two kinds
// apart.
const dtd_field_entry_type KY_SHORT_HEIGHT_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, short_dtd_type, "gm_2d_coord_type", "y", nullptr},
    end_entry,
};
const dtd_field_entry_type KY_KEY_SHORT_HEIGHTS_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, KY_SHORT_HEIGHT_dtd_table, "KY_KEY_FRAME_SHORT_HEIGHT_TYPE",
     "heights", nullptr},
    end_entry,
};

// Pairs each stored record's type name with its table. The dance, the dancers array and the dancer
// are all plain directories and share one table. Element and nested tables are left out because
// their parents' rows point to them. A new record type needs a row here to be registered.
const dtd_type_table_entry dn_type_tables[] = {
    {"DN_DANCE_TYPE", DT_DATA_DIRECTORY_TYPE_dtd_type},
    {"DN_DANCE_INFO_TYPE", DN_DANCE_INFO_dtd_table},
    {"DN_DANCERS_ARRAY_TYPE", DT_DATA_DIRECTORY_TYPE_dtd_type},
    {"DR_DANCER_TYPE", DT_DATA_DIRECTORY_TYPE_dtd_type},
    {"DR_DANCER_INFO_TYPE", DR_DANCER_INFO_dtd_table},
    {"DR_DANCER_NOTES_TYPE", DR_DANCER_NOTES_dtd_table},
    {"DR_DANCER_VOICE_DESCRIPTION_TYPE", DR_DANCER_VOICE_DESCRIPTION_dtd_table},
    {"BD_BODY_JOINT_COLOR_MAP_TYPE", BD_BODY_JOINT_COLOR_MAP_dtd_table},
    {"DS_DANCE_SELECTION_TYPE", DS_DANCE_SELECTION_dtd_table},
    {"KY_KEY_LOCATIONS_TYPE", KY_KEY_LOCATIONS_dtd_table},
    {"KY_KEY_HEIGHTS_TYPE", KY_KEY_HEIGHTS_dtd_table},
    {"KY_KEY_TURNS_TYPE", KY_KEY_TURNS_dtd_table},
    {"KY_KEY_SHORT_LOCATIONS_TYPE", KY_KEY_SHORT_LOCATIONS_dtd_table},
    {"KY_KEY_SHORT_HEIGHTS_TYPE", KY_KEY_SHORT_HEIGHTS_dtd_table},
};

} // namespace

// The sizes come from the packed structs, so a turn key counts 18 bytes, where natural alignment
// could round it up to 20. Notes are included because they too are elements keyed by frame.
int32_t ky_key_kind_element_size_get_f(int32_t kind)
{
    switch (kind) {
    case KY_DATA_KIND_LOCATIONS: return int32_t(sizeof(KY_KEY_FRAME_LOCATION_TYPE));
    case KY_DATA_KIND_HEIGHTS: return int32_t(sizeof(KY_KEY_FRAME_HEIGHT_TYPE));
    case DT_DATA_KIND_KEY_TURNS: return int32_t(sizeof(KY_KEY_FRAME_TURN_TYPE));
    case DT_DATA_KIND_KEY_SHORT_LOCATIONS: return int32_t(sizeof(KY_KEY_FRAME_SHORT_LOCATION_TYPE));
    case DT_DATA_KIND_KEY_SHORT_HEIGHTS: return int32_t(sizeof(KY_KEY_FRAME_SHORT_HEIGHT_TYPE));
    case DT_DATA_KIND_DANCER_NOTES: return int32_t(sizeof(DR_DANCER_FRAME_NOTE_TYPE));
    // Zero means no fixed size, so a caller has to test for it before dividing by the result or
    // stepping through elements with it.
    default: return 0;
    }
}

// Repeating the call stores the same function pointers in the hooks again. The registered tables
// are static, so pointers to them stay good for the whole run.
void dn_dance_types_register()
{
    // This list has no end entry, so its length is passed along.
    dtd_type_tables_register(dn_type_tables, int32_t(std::size(dn_type_tables)));
    // Dancers carry skeletons (and their colour tables) of their own.
    sk_skeleton_types_register();
    // Some key layouts vary with the data and cannot be written as constant tables. These hooks
    // build a table for writing or reading, and the third disposes of it, so the three belong
    // together.
    dth_hooks.key_frame_write_table_create = kfd_key_frame_data_write_declaration_table_create_f;
    dth_hooks.key_frame_read_table_create = kfd_key_frame_data_read_declaration_table_create_f;
    dth_hooks.key_frame_table_dispose = kfd_key_frame_data_declaration_table_dispose;
}

// Goes further than dn_dance_types_register: a program that calls only that one gets no outline,
// document kind, or paste, snap and mirror types.
void dn_dance_library_install()
{
    hsd_human_outline_install();
    dn_dance_types_register();
    dnd_dance_document_kind_install();
    // Paste parameters and mirror settings are kept in the preferences, snap settings
    // with the dancers.
    psp_paste_params_types_register();
    snp_snap_types_register();
    mir_mirror_types_register();
}
