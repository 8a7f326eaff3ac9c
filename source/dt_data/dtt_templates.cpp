// The template directory: per main kind, the shape of a new record (its fixed size, its
// element array) and the child records that come with it.
#include "dtd_dictionary.h"

namespace {

// Takes the code as an array of exactly five chars, four letters and the closing zero, so a
// literal of another length does not compile. The result is cast because kinds are compared as
// signed 32-bit numbers.
constexpr int32_t dtt_code(const char (&code)[5])
{
    return int32_t(fourcc(code));
}

// The element kind of the five templates that bring child records. Those rows all have 4-byte
// elements and a child kind of 0; the kinds of their children stand in the field templates
// instead.
constexpr int16_t VARIABLE = DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART;

// A child that goes into the next slot of a template that uses slots.
constexpr DTT_FIELD_TEMPLATE_TYPE child(int32_t kind)
{
    return {DT_FIELD_KIND_DATA_HNDL, kind, int16_t(DT_DATA_HEADER_SIZE)};
}

} // namespace

// The order of the entries is the order of the slots: the info record first, the dancers array
// second, then stage floor and print. Moving an entry changes which slot its child takes, so any
// code that finds children by slot depends on this order.
const DTT_FIELD_TEMPLATE_TYPE dn_dance_field_template_array[] = {
    child(DT_DATA_KIND_DANCE_INFO), child(DT_DATA_KIND_DANCERS_ARRAY),
    child(DT_DATA_KIND_STAGE_FLOOR), child(DT_DATA_KIND_DANCE_PRINT)};
// Seven children, in slot order. The two given by letter codes must be spelled exactly as in their
// templates further down, because a template is looked up by comparing kinds for equality.
const DTT_FIELD_TEMPLATE_TYPE dr_dancer_field_template_array[] = {
    child(DT_DATA_KIND_DANCER_INFO), child(DT_DATA_KIND_KEY_BODY_ANGLES), child(dtt_code("KYLf")),
    child(dtt_code("KYHf")), child(DT_DATA_KIND_KEY_TURNS), child(DT_DATA_KIND_DANCER_NOTES),
    child(DT_DATA_KIND_JOINT_COLOR)};
const DTT_FIELD_TEMPLATE_TYPE sn_stance_palette_field_template_array[] = {
    child(DT_DATA_KIND_STANCE_PALETTE_INFO), child(DT_DATA_KIND_DANCERS_ARRAY)};
const DTT_FIELD_TEMPLATE_TYPE sn_stance_key_frames_field_template_array[] = {
    child(DT_DATA_KIND_KEY_BODY_ANGLES), child(DT_DATA_KIND_STANCE_NAME_ARRAY)};
const DTT_FIELD_TEMPLATE_TYPE sk_skeleton_field_template_array[] = {
    child(DT_DATA_KIND_SKELETON_INFO), child(DT_DATA_KIND_JOINT_ARRAY),
    child(DT_DATA_KIND_OBJECT_3D_ARRAY)};

// Expands to two initializers, the count and the array, so a list and its count cannot drift
// apart; the dancer's list gives 7, for example. The argument has to be a real array: on a pointer
// the sizeof division would give a wrong count.
#define DTT_CHILDREN(array) int16_t(sizeof(array) / sizeof(array[0])), array

// kind, fixed size, element size, element kind, child kind, field templates
const DTT_DATA_TEMPLATE_TYPE dt_data_template_null = {DT_DATA_KIND_NULL, 84, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE dn_dance_data_template = {
    DT_DATA_KIND_DANCE, 84, 4, VARIABLE, 0, DTT_CHILDREN(dn_dance_field_template_array)};
const DTT_DATA_TEMPLATE_TYPE dr_dancer_data_template = {
    DT_DATA_KIND_DANCER, 84, 4, VARIABLE, 0, DTT_CHILDREN(dr_dancer_field_template_array)};
const DTT_DATA_TEMPLATE_TYPE sn_stance_palette_data_template = {
    DT_DATA_KIND_STANCE_PALETTE, 84, 4, VARIABLE, 0,
    DTT_CHILDREN(sn_stance_palette_field_template_array)};
const DTT_DATA_TEMPLATE_TYPE dn_dance_selection_data_template = {
    DT_DATA_KIND_DANCE_SELECTION, 86, 28, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE an_object_rects_data_template = {
    DT_DATA_KIND_OBJECT_RECTS, 84, 8, 1, 0, 0, nullptr};
// The kind is a bare number here, as in the rows for 9, 24, 25, 27, 28, 34 and 45. Lookups compare
// it like the named constants, so a new kind must not reuse one of these values.
const DTT_DATA_TEMPLATE_TYPE da_animate_data_template = {8, 238, 284, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE uq_interp_data_template = {9, 84, 24, 1, 0, 0, nullptr};
// A record without an element array has 0 for both element size and element kind; everything in it
// lies in the fixed part.
const DTT_DATA_TEMPLATE_TYPE dr_dancer_info_data_template = {
    DT_DATA_KIND_DANCER_INFO, 188, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ky_key_body_angles_data_template = {
    DT_DATA_KIND_KEY_BODY_ANGLES, 84, 24, 3, 0, 0, nullptr};
// This row and the next have 24 more fixed bytes than the two KEY_SHORT kinds at the end (108
// against 84). Their elements are larger too: 24 against 20 bytes for locations, 20 against 18 for
// heights.
const DTT_DATA_TEMPLATE_TYPE ky_key_locations_data_template = {dtt_code("KYLf"), 108, 24, 3, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ky_key_heights_data_template = {dtt_code("KYHf"), 108, 20, 3, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ky_key_turns_data_template = {
    DT_DATA_KIND_KEY_TURNS, 84, 18, 3, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE dn_dance_info_data_template = {
    DT_DATA_KIND_DANCE_INFO, 114, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE sf_stage_floor_data_template = {
    DT_DATA_KIND_STAGE_FLOOR, 136, 0, 0, 0, 0, nullptr};
// In these templates element kind 2 goes with 4-byte elements and a child kind other than 0; here
// the children are dancers.
const DTT_DATA_TEMPLATE_TYPE dn_dancers_array_data_template = {
    DT_DATA_KIND_DANCERS_ARRAY, 84, 4, 2, DT_DATA_KIND_DANCER, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ac_data_active_array_data_template = {
    DT_DATA_KIND_DATA_ACTIVE, 84, 6, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE sn_stance_key_frames_data_template = {
    DT_DATA_KIND_STANCE_KEY_FRAMES, 84, 4, VARIABLE, 0,
    DTT_CHILDREN(sn_stance_key_frames_field_template_array)};
const DTT_DATA_TEMPLATE_TYPE sn_stance_palette_info_data_template = {
    DT_DATA_KIND_STANCE_PALETTE_INFO, 98, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE sn_stance_name_array_data_template = {
    DT_DATA_KIND_STANCE_NAME_ARRAY, 84, 56, 3, 0, 0, nullptr};
// The fixed part has an odd length, 145 bytes. That works because the elements are single bytes,
// which need no alignment; a wider first value would be moved up to the next even address by the
// field walk.
const DTT_DATA_TEMPLATE_TYPE dp_dance_print_data_template = {
    DT_DATA_KIND_DANCE_PRINT, 145, 1, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE pc_point_cache_body_angles_data_template = {24, 96, 358, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE pc_point_cache_body_points_data_template = {25, 84, 1224, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE fp_file_path_data_template = {
    DT_DATA_KIND_FILE_PATH, 160, 1, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE pm_palette_menu_data_template = {
    27, 102, 4, 2, DT_DATA_KIND_FILE_PATH, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE rf_resume_file_data_template = {
    28, 84, 4, 2, DT_DATA_KIND_FILE_PATH, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ws_window_save_data_template = {
    DT_DATA_KIND_WINDOW_SAVE, 104, 4, 2, 1, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ws_window_save_array_data_template = {
    DT_DATA_KIND_WINDOW_SAVE_ARRAY, 84, 4, 2, DT_DATA_KIND_WINDOW_SAVE, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ws_window_save_view_data_template = {
    DT_DATA_KIND_WINDOW_SAVE_VIEW, 100, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ws_window_save_scroll_data_template = {
    DT_DATA_KIND_WINDOW_SAVE_SCROLL, 92, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE dr_dancer_notes_data_template = {
    DT_DATA_KIND_DANCER_NOTES, 84, 272, 3, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ps_print_stance_data_template = {34, 104, 1, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ef_export_file_options_data_template = {
    DT_DATA_KIND_EXPORT_FILE_OPTIONS, 382, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE tv_time_view_data_template = {
    DT_DATA_KIND_TIME_VIEW, 128, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE sv_stage_view_data_template = {
    DT_DATA_KIND_STAGE_VIEW, 122, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE pf_preferences_directory_data_template = {
    DT_DATA_KIND_PREFERENCES_DIRECTORY, 84, 4, 2, 1, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE pf_preferences_data_template = {
    DT_DATA_KIND_PREFERENCES, 122, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE bd_body_joint_color_map_data_template = {
    DT_DATA_KIND_JOINT_COLOR, 440, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE dn_dance_undo_data_template = {
    DT_DATA_KIND_DANCE_UNDO_DATA, 84, 4, 2, 1, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE vw_view_window_user_rect_data_template = {
    DT_DATA_KIND_WINDOW_USER_RECT, 92, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE pi_pics_window_data_template = {45, 364, 0, 0, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE sk_skeleton_data_template = {
    DT_DATA_KIND_SKELETON, 88, 4, VARIABLE, 0, DTT_CHILDREN(sk_skeleton_field_template_array)};
const DTT_DATA_TEMPLATE_TYPE sk_skeleton_info_data_template = {
    DT_DATA_KIND_SKELETON_INFO, 162, 0, 0, 0, 0, nullptr};
// The one template with a fixed part below 84 bytes. Code that assumed the usual 84 before the
// elements would start 40 bytes late, which here is exactly one element.
const DTT_DATA_TEMPLATE_TYPE sk_joint_data_template = {
    DT_DATA_KIND_JOINT_ARRAY, 44, 40, 1, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE o3_object_3d_array_data_template = {
    DT_DATA_KIND_OBJECT_3D_ARRAY, 88, 4, 2, DT_DATA_KIND_DANCE, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ky_key_short_heights_data_template = {
    DT_DATA_KIND_KEY_SHORT_HEIGHTS, 84, 18, 3, 0, 0, nullptr};
const DTT_DATA_TEMPLATE_TYPE ky_key_short_locations_data_template = {
    DT_DATA_KIND_KEY_SHORT_LOCATIONS, 84, 20, 3, 0, 0, nullptr};

// The stance palette is listed twice; lookups stop at the first.
const DTT_DATA_TEMPLATE_TYPE* const dtt_data_template_directory[] = {
    &dt_data_template_null,
    &dn_dance_data_template,
    &dr_dancer_data_template,
    &sn_stance_palette_data_template,
    &dn_dance_selection_data_template,
    &an_object_rects_data_template,
    &da_animate_data_template,
    &uq_interp_data_template,
    &dr_dancer_info_data_template,
    &ky_key_body_angles_data_template,
    &ky_key_locations_data_template,
    &ky_key_heights_data_template,
    &ky_key_turns_data_template,
    &dn_dance_info_data_template,
    &sf_stage_floor_data_template,
    &dn_dancers_array_data_template,
    &ac_data_active_array_data_template,
    &sn_stance_key_frames_data_template,
    &sn_stance_palette_info_data_template,
    &sn_stance_palette_data_template,
    &sn_stance_name_array_data_template,
    &dp_dance_print_data_template,
    &pc_point_cache_body_angles_data_template,
    &pc_point_cache_body_points_data_template,
    &fp_file_path_data_template,
    &pm_palette_menu_data_template,
    &rf_resume_file_data_template,
    &ws_window_save_data_template,
    &ws_window_save_array_data_template,
    &ws_window_save_view_data_template,
    &ws_window_save_scroll_data_template,
    &dr_dancer_notes_data_template,
    &ps_print_stance_data_template,
    &ef_export_file_options_data_template,
    &tv_time_view_data_template,
    &sv_stage_view_data_template,
    &pf_preferences_directory_data_template,
    &pf_preferences_data_template,
    &bd_body_joint_color_map_data_template,
    &dn_dance_undo_data_template,
    &vw_view_window_user_rect_data_template,
    &pi_pics_window_data_template,
    &sk_skeleton_data_template,
    &sk_skeleton_info_data_template,
    &sk_joint_data_template,
    &o3_object_3d_array_data_template,
    &ky_key_short_heights_data_template,
    &ky_key_short_locations_data_template,
    nullptr,
};

// Searches from the front and returns the position, or -1 for an unknown kind. Position 0 is a
// valid answer, for the null template. The stance palette gives 3 and never 19, its second place.
int16_t dtt_data_template_index_get(int32_t kind)
{
    // The nullptr at the end is what stops an unsuccessful search, so new templates must be added
    // before it.
    for (int16_t i = 0; dtt_data_template_directory[i]; ++i)
        if (dtt_data_template_directory[i]->kind == kind) return i;
    return -1;
}

const DTT_DATA_TEMPLATE_TYPE* dtt_data_template_get_f(int32_t kind)
{
    int16_t index = dtt_data_template_index_get(kind);
    // The test comes before the directory is indexed, since -1 would read in front of the array.
    // The result points to a static constant: callers test it for null and do not free it.
    return index < 0 ? nullptr : dtt_data_template_directory[index];
}
