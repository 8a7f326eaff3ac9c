// The command tables, built from the vocabulary: one row per command function with
// the commands it serves and the tables that bind them. Keeping the vocabulary as the
// one source means a table's entry list and a function's commands cannot disagree.
#include "ct_command_tables.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "en_environment.h"
#include "pf_preferences.h"
#include "tv_assert.h"

namespace {

// Turns a vocabulary, whose rows tie commands to a function name and to tables, into command
// tables reached through a null-terminated directory. The build runs during static initialisation
// and again on ct_command_tables_reset: it clears the entry lists, fills them, appends end markers
// and only then stores pointers to them in the table records. Four function names are bound to
// code straight away; the other entries start with a null function until
// ct_command_function_install_f fills them by name. Entry lists and table records are shared
// state, so a reset drops whatever was installed and the installs have to be repeated.
struct table_row {
    // Key that ct_command_table_find_f compares in full. The pointer itself goes into the table
    // record, so it has to be a literal or live as long as the tables.
    const char* name;
    // Used only by the build, to resolve the names in vocabulary_row::tables. It has to be unique,
    // because the lookup takes the first match.
    const char* short_name;
    int16_t group;
    uint8_t target;
    // Set only on two of the document-target rows, 0 for dance and 1 for stance; the other rows
    // carry -1.
    int16_t document_kind;
    // Not unique: stop, stage, stage-sel and stage-ctl all carry 2, so the kind alone does not
    // pick out one table.
    int16_t window_kind;
    int16_t layer;
    // Zero only for always, general and window.
    uint8_t needs_active_window;
    // Set on the five -sel tables only. Each has the same window kind as its sibling without the
    // suffix, so camera and camera-sel both carry 15 and differ in this flag and in the group.
    uint8_t needs_selection;
};

constexpr uint8_t W = CM_TARGET_WINDOW, D = CM_TARGET_DOCUMENT, N = CM_TARGET_NONE;

// The directory in search order. The stance table also carries window kind 5, which
// target-2 tables do not read.
const table_row kTables[CT_TABLE_COUNT] = {
    {"dn_dance_command_stop_animation_table", "stop", 8, W, -1, 2, 0, 1, 0},
    {"pi_pics_window_command_table", "pics", 3, W, -1, 9, 32000, 1, 0},
    {"qmw_quicktime_movie_window_command_table", "movie", 3, W, -1, 13, 32000, 1, 0},
    {"fc_file_command_always_active_command_table", "always", 0, N, -1, -1, -1, 0, 0},
    {"ct_command_table", "general", 0, N, -1, -1, -1, 0, 0},
    {"acc_animation_camera_command_table", "camera", 3, W, -1, 15, 32000, 1, 0},
    {"acc_animation_camera_selection_command_table", "camera-sel", 4, W, -1, 15, 32000, 1, 1},
    {"acc_animation_camera_command_control_table", "camera-ctl", 3, W, -1, 15, -1, 1, 0},
    {"fc_file_command_command_table", "file", 1, D, -1, -1, 32000, 1, 0},
    {"sg_stage_command_table", "stage", 3, W, -1, 2, 32000, 1, 0},
    {"sg_stage_selection_command_table", "stage-sel", 4, W, -1, 2, 32000, 1, 1},
    {"tl_time_line_selection_command_table", "timeline-sel", 5, W, -1, 4, 32000, 1, 1},
    {"tl_time_line_command_table", "timeline", 2, W, -1, 4, 32000, 1, 0},
    {"bc_body_command_table", "body", 6, W, -1, 1, 32000, 1, 0},
    {"bc_body_selection_command_table", "body-sel", 7, W, -1, 1, 32000, 1, 1},
    {"dn_dance_command_table", "dance", 8, D, 0, -1, 32000, 1, 0},
    {"sn_stance_command_table", "stance", 9, D, 1, 5, 4, 1, 0},
    {"se_stance_edit_command_table", "stance-edit", 10, W, -1, 5, 32000, 1, 0},
    {"se_stance_edit_selection_command_table", "stance-edit-sel", 10, W, -1, 5, 32000, 1, 1},
    {"sg_stage_command_control_table", "stage-ctl", 3, W, -1, 2, -1, 1, 0},
    {"pp_print_preview_command_table", "preview", 3, W, -1, 6, 32000, 1, 0},
    {"wc_window_commands_table_layer_back", "window-back", 13, W, -1, -1, 32000, 1, 0},
    {"wc_window_commands_table", "window", 14, W, -1, -1, -1, 0, 0},
    {"vdw_video_window_command_table", "video", 3, W, -1, 35, 32000, 1, 0},
};
// Position of the general row in kTables, counted from 0: stop, pics, movie, always, general. The
// build fills this one table by its own rules, so the number has to move with the row when rows
// are added or taken out above it.
constexpr int kGeneral = 4;

// The general table's fixed entries, in their order.
const int16_t kGeneralFixed[] = {108, 67, 111, 274, 276, 273, 213, 281};

// Ties one function to its commands and tables, and the build makes one entry for each pairing:
// commands "22-24, 53" with five tables give 4 x 5 = 20 entries. A function may stand on several
// rows when its commands differ by table, and a command may recur with another function, as 3 does
// for file, pics, movie and video.
struct vocabulary_row {
    const char* commands;  // numbers and ranges, comma-separated
    // The string that joins everything: static_function and ct_command_function_install_f both
    // match it exactly, and each entry keeps the pointer. A changed spelling here has to be
    // changed wherever the function is installed.
    const char* function;
    const char* tables;    // short names; * holds the entry without the ask flag
};

// Row order becomes entry order in every table but the general one, which follows kGeneralFixed. A
// new general command therefore needs both a row here and a number there; with only one of the two
// it is left out without any message.
const vocabulary_row kVocabulary[] = {
    {"1", "fc_command_function_new", "always*"},
    {"2", "fc_command_function_open", "always*"},
    {"3", "fc_command_function_close", "file*"},
    {"3", "pi_pics_view_command_function_close", "pics*"},
    {"3", "qmw_quicktime_movie_window_command_function_close", "movie"},
    {"4", "fc_command_function_save", "file"},
    {"4", "qmw_quicktime_movie_window_command_function_save", "movie"},
    {"5", "fc_command_function_save_as", "file"},
    {"5", "qmw_quicktime_movie_window_command_function_save_as", "movie"},
    {"6", "fc_command_function_save_all", "file"},
    {"8", "dp_command_function_page_setup", "dance*"},
    {"9", "dp_command_function_print", "dance"},
    {"11", "fc_command_function_quit", "always*"},
    {"12", "bc_body_command_function_undo", "body"},
    {"12", "dn_command_function_dance_undo", "camera, stage, stance-edit, timeline"},
    {"12", "qmw_quicktime_movie_window_command_function_undo", "movie*"},
    {"13", "dn_command_function_dance_cut", "camera-sel*, stage-sel*, stance-edit, timeline"},
    {"13", "qmw_quicktime_movie_window_command_function_cut", "movie*"},
    {"14", "dn_command_function_dance_copy", "body, camera-ctl, stage-ctl, stance-edit, timeline"},
    {"14", "pi_pics_view_command_function_copy", "pics*"},
    {"14", "qmw_quicktime_movie_window_command_function_copy", "movie*"},
    {"15", "bc_body_command_function_paste_f", "body-sel"},
    {"15, 100, 169, 183-185", "dn_command_function_dance_paste", "camera, stage, stance-edit, timeline"},
    {"15", "qmw_quicktime_movie_window_command_function_paste", "movie*"},
    {"16, 94-99, 235, 255", "dn_command_function_dance_clear", "body, stage, stage-sel, stance-edit, timeline"},
    {"16, 94-99", "dn_command_function_dance_clear", "camera-sel"},
    {"235, 255", "dn_command_function_dance_clear", "camera"},
    {"16", "qmw_quicktime_movie_window_command_function_clear", "movie*"},
    {"17", "bc_body_command_function_select_all_f", "body*"},
    {"17", "qmw_quicktime_movie_window_command_function_select_all", "movie"},
    {"17", "sg_stage_command_function_select_all", "stage*"},
    {"18, 131, 170", "dn_command_function_dancer_create", "dance*"},
    {"19", "bc_body_command_function_assume_f", "body-sel*"},
    {"19", "dn_command_function_dance_assume", "stage-ctl, stance-edit, timeline"},
    {"20, 57", "dn_command_function_dance_animate", "dance"},
    {"20", "pi_pics_view_command_function_animate", "pics"},
    {"20", "qmw_quicktime_movie_window_command_function_animate", "movie"},
    {"21", "dn_command_function_dance_animate_stop", "dance, stop"},
    {"21", "pi_pics_view_command_function_stop", "pics"},
    {"21", "qmw_quicktime_movie_window_command_function_stop", "movie"},
    {"22-24, 53", "dw_dance_window_command_function_frame_change", "body, camera-ctl, pics, stage-ctl, timeline"},
    {"22", "qmw_quicktime_movie_window_command_function_rewind", "movie"},
    {"25", "dn_command_function_continuous_play", "dance"},
    {"28", "dn_command_function_frame_rate_set_f", "dance*"},
    {"29-30, 60-61", "dn_command_function_dance_window_new", "body, dance*, stage, timeline"},
    {"60-61", "dn_command_function_dance_window_new", "camera, preview*"},
    {"31, 62", "dn_command_function_dance_enter_body", "body, camera-ctl, stage-ctl, stance-edit-sel*, timeline, timeline-sel*"},
    {"32", "sg_stage_command_function_stage_maker", "body*, camera*, preview*, stage*"},
    {"33", "bc_body_command_function_reset_f", "body-sel*"},
    {"34", "bc_body_command_function_revert_f", "body"},
    {"35", "bc_body_command_function_mirror_f", "body-sel"},
    {"35", "de_command_function_dance_edit_mirror", "camera-ctl, stage-ctl, stance-edit, timeline-sel"},
    {"36", "sn_command_function_edit_stance", "stance"},
    {"37", "fc_command_function_new_stance", "always*"},
    {"38", "fc_command_function_about", "always*"},
    {"39", "dw_dance_window_command_function_goto", "body*, camera*, pics*, stage*, timeline*"},
    {"40", "dn_command_function_dance_number_of_frames_set", "dance*"},
    {"41", "dn_command_function_ghosts_previous", "stage"},
    {"42", "dn_command_function_ghosts_next", "stage"},
    {"43", "dn_command_function_show_names", "stage"},
    {"44-46, 83, 143-144", "bc_body_command_function_view", "body, camera"},
    {"44-46, 81, 83, 143-144", "sg_stage_command_function_view", "stage"},
    {"44-46, 83, 143-144", "tl_command_function_view", "timeline"},
    {"47", "dr_command_function_dancer_color_set", "body, camera-ctl, stage-ctl, timeline"},
    {"48", "bc_command_function_joint_name_set", "body-sel"},
    {"48", "dr_command_function_dancer_name_set", "camera-ctl, stage-ctl, timeline"},
    {"49", "dr_command_function_dancer_height_set", "camera, camera-ctl, stage, timeline"},
    {"50", "dr_command_function_dancer_delete", "body, camera-ctl, stage-ctl, timeline"},
    {"51", "pp_command_function_print_preview", "dance"},
    {"52", "fc_command_control_panel", "always"},
    {"53", "qmw_quicktime_movie_window_command_function_last", "movie"},
    {"54, 79", "dn_command_function_add_to_palette", "body, camera-sel, stage-ctl, stance-edit-sel, timeline-sel"},
    {"55", "de_command_function_dance_edit_retrograde", "timeline-sel*"},
    {"56", "fc_command_function_palette_menu", "always*"},
    {"58", "dn_command_function_dance_use_whole_screen", "dance"},
    {"59", "de_dance_edit_command_function_insert", "timeline"},
    {"66", "fc_command_function_close_all", "always"},
    {"67", "vw_view_windows_command_function_hide", "general"},
    {"78", "ps_command_function_print", "stance"},
    {"80, 80", "dn_command_function_dance_smear", "dance"},  // listed twice; one run toggles once
    {"81", "bc_body_command_function_reset_view", "body*"},
    {"82", "dn_command_function_stay_at_last_frame", "dance"},
    {"84", "tl_command_function_show_jumps_and_turns", "timeline"},
    {"89, 250", "sg_stage_command_function_paths", "stage"},
    {"90", "dw_dance_window_command_function_select_last_paste", "camera, stage, stance-edit, timeline"},
    {"91", "dw_dance_window_command_function_select_all_frames", "camera, stage, stance-edit, timeline"},
    {"92", "ef_export_file_command_function", "dance"},
    {"100", "bc_body_command_function_paste_special_f", "body-sel"},
    {"101", "wc_window_command_function_clone", "window-back*"},
    {"103-104", "wc_window_command_function_arrange", "window"},
    {"105", "wc_window_command_function_hide_top", "window-back*"},
    {"106", "wc_window_command_function_hide_all_but_top", "window-back*"},
    {"107", "wc_window_command_function_hide_all", "window"},
    {"108", "wc_window_command_function_show_all", "general"},
    {"109-110", "dw_dance_window_command_function_color_set", "body*, camera*, stage*"},
    {"111, 274, 276", "pf_preferences_command_function_dialog", "general"},
    {"112, 208-209", "cm_command_function_null", "body*, camera, camera*, stage*, timeline*"},
    {"113", "bc_body_command_function_select", "body"},
    {"113", "dw_dance_window_command_function_select", "camera, stage, stance-edit, timeline"},
    {"116", "dw_dance_window_command_function_display_attributes", "body, stage"},
    {"117-119", "dr_command_function_dancer_color_scheme_set", "body, stage"},
    {"120-121, 125", "dr_command_function_dancer_attributes_popup_menu_enable_handle", "body, stage"},
    {"125", "dr_command_function_dancer_attributes_popup_menu_enable_handle", "camera-ctl"},
    {"124", "dw_dance_window_command_function_synchronize_windows", "dance"},
    {"126-130", "bc_body_command_function_drawing_style_f", "body"},
    {"126-130, 256", "sg_stage_command_function_body_style", "stage"},
    {"126-130", "tl_command_function_command_function_drawing_style_f", "timeline"},
    {"134", "drc_dancer_command_function_pin_to_floor", "body, camera-ctl, stage-ctl, timeline"},
    {"135", "bc_body_command_function_mirror_set_f", "body-sel"},
    {"136", "bc_body_command_function_default_set_f", "body-sel"},
    {"137-142", "de_command_function_dance_key_frame", "body*, camera-sel*, stage-ctl*, timeline-sel*"},
    {"145-151", "bc_body_command_function_axis_set_f", "body-sel"},
    {"153", "dnc_command_function_mute", "dance"},
    {"154, 158, 279", "fc_command_function_movie_f", "dance"},
    {"155", "fc_command_function_no_soundtrack", "dance"},
    {"156", "drc_command_function_voice", "body, camera-ctl, stage, timeline"},
    {"157", "dnc_command_function_talking_notes_f", "dance"},
    {"159-165", "drc_dancer_command_get_skeleton_info_from_file_f", "body, stage, timeline"},
    {"172", "de_dance_edit_command_function_walk", "camera-ctl, stage-ctl, timeline"},
    {"173", "kft_command_function_keyframe_thin_f", "timeline-sel*"},
    {"176", "fc_command_browser", "always"},
    {"177", "acc_command_function_animation_camera_window_new", "body, camera, stage, timeline"},
    {"178", "ric_command_function_renderer_configure", "camera"},
    {"179", "ric_command_function_renderer_choose", "dance"},
    {"180", "bc_command_function_texture_set", "body-sel, camera-ctl"},
    {"181", "drc_dancer_command_function_lock_f", "camera-ctl, stage-ctl"},
    {"186-193, 247-248", "dnc_command_function_paste_defaults_f", "dance"},
    {"194-197, 267", "drc_dancer_command_function_interp_mode_set_f", "camera-ctl, stage-ctl, timeline"},
    {"198", "drc_dancer_command_human_model_enable_handle_f", "body, camera-ctl, stage-ctl, timeline"},
    {"199-204, 268-269", "acc_command_function_render_settings_set", "camera"},
    {"199", "dw_dance_window_command_stage_show_f", "body, stage"},
    {"200", "mbg_window_command_show_f", "body, stage"},
    {"205-207", "acc_command_function_render_shading_set", "camera"},
    {"210", "acc_command_function_render_export_settings_set", "camera"},
    {"211", "acc_command_function_render_preview_export_f", "camera"},
    {"212, 272", "acc_command_function_background_texture_set", "camera"},
    {"213", "fc_command_function_data_browser", "general"},
    {"214", "drc_command_function_edit_skeleton_f", "body, camera, stage, timeline"},
    {"215", "bc_body_command_function_part_replace_f", "body-sel"},
    {"216", "bc_body_command_function_save_skeleton_file_f", "body, camera, stage, timeline"},
    {"217-218", "bc_body_command_function_make_human_skeleton_f", "body"},
    {"228", "bc_body_command_function_recontourize_f", "body-sel"},
    {"229, 270", "acc_command_function_stage_texture_set", "camera"},
    {"230", "snpc_command_function_resnap_f", "body, camera, stage, timeline"},
    {"231", "snpc_command_function_snap_to_previous_f", "body, camera, stage, timeline"},
    {"232", "snpc_command_function_snap_to_next_f", "body, camera, stage, timeline"},
    {"233", "snpc_command_function_snap_f", "body, camera, stage, timeline"},
    {"234", "snpc_command_function_auto_snap_f", "body, camera, stage, timeline"},
    {"236-238, 249", "snpc_command_function_options_f", "body, camera, stage, timeline"},
    {"239-246", "snpc_command_function_snap_to_human_joint_f", "body, camera, stage, timeline"},
    {"251-252", "dw_dance_window_command_function_zoom_to_fit", "body*, camera*, stage*"},
    {"257", "mbg_window_movie_background_set_f", "body*, stage*"},
    {"258", "mbg_window_movie_background_clear_f", "body, stage"},
    {"259", "mbg_window_movie_background_start_frame_set_f", "body, stage"},
    {"261", "snpc_command_function_snap_to_figure_f", "camera, stage, timeline"},
    {"262", "ef_export_file_command_function_export_again", "dance"},
    {"263", "mbg_command_video_window_f", "body, stage"},
    {"264", "mbg_command_function_background_list_f", "body, stage"},
    {"265", "bc_body_command_function_deform_joint_f", "body-sel"},
    {"266", "bc_body_command_function_joint_range_set_f", "body-sel"},
    {"273", "ef_export_file_convert_command_function", "general"},
    {"281", "en_command_icon_resources_build_f", "general"},
    // The video capture window's table.
    {"3", "vdw_video_window_command_function_close", "video"},
    {"4", "vdw_video_window_command_function_save", "video"},
    {"12", "vdw_video_window_command_function_undo", "video*"},
    {"13", "vdw_video_window_command_function_cut", "video*"},
    {"14", "vdw_video_window_command_function_copy", "video*"},
    {"15", "vdw_video_window_command_function_paste", "video*"},
    {"16", "vdw_video_window_command_function_clear", "video*"},
    {"20", "vdw_video_window_command_function_animate", "video"},
    {"21", "vdw_video_window_command_function_stop", "video"},
    {"22", "vdw_video_window_command_function_rewind", "video"},
    {"53", "vdw_video_window_command_function_last", "video"},
};

// The shell's adapter for the preferences dialog, whose parameter is a plain number.
uint8_t pf_preferences_command_function(int16_t command, intptr_t parameter, int32_t target, char mode)
{
    // Where intptr_t has 64 bits the cast keeps only the low 32, so this command must be given a
    // number and never a pointer.
    return pf_preferences_command_function_dialog(command, int32_t(parameter), target, mode);
}

// The functions this program has; everything else is installed by its module.
struct static_binding {
    const char* name;
    cm_command_function_type function;
};
// These names are looked up only for functions that vocabulary rows mention, so a binding without
// a matching row has no effect. Unlike installed functions, these come back by themselves on every
// rebuild.
const static_binding kStaticBindings[] = {
    {"cm_command_function_null", cm_command_function_null},
    {"fc_command_function_quit", fc_command_function_quit},
    {"pf_preferences_command_function_dialog", pf_preferences_command_function},
    {"en_command_icon_resources_build_f", en_command_icon_resources_build_f},
};

// Returns the function for an exactly matching name, or null.
cm_command_function_type static_function(const char* name)
{
    for (const auto& binding : kStaticBindings)
        if (std::strcmp(binding.name, name) == 0) return binding.function;
    // Null is the ordinary result here, not an error: it becomes the placeholder that a later
    // install overwrites.
    return nullptr;
}

// Expands text such as "22-24, 53" into 22, 23, 24, 53, in written order and with repeats kept, so
// "80, 80" gives two entries. The text may hold only decimal numbers, hyphens, commas and blanks,
// because the loop moves forward only by what strtol consumes and by the separators it skips.
// Empty text gives an empty list.
std::vector<int16_t> commands_of(const char* text)
{
    std::vector<int16_t> commands;
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        long first = std::strtol(p, &end, 10);
        // A single number is handled as a range of one, so the push loop below serves both forms.
        long last = first;
        p = end;
        // Parsing from p + 1 steps over the hyphen; read from the hyphen itself, "22-24" would
        // give -24 as the upper end and an empty range. The comma operator keeps the move of p
        // under the same condition, so a single number leaves p where the first parse ended.
        if (*p == '-') last = std::strtol(p + 1, &end, 10), p = end;
        // Both ends are included. A range written backwards adds nothing, and the numbers have to
        // fit in int16_t.
        for (long c = first; c <= last; ++c) commands.push_back(int16_t(c));
        while (*p == ',' || *p == ' ') ++p;
    }
    return commands;
}

// Returns an index that serves kTables, g_tables, g_entries and the directory alike, since all
// four share one order, or -1 for an unknown or empty name. The comparison covers the whole name
// because some names begin with others, as stage-sel and stage-ctl do with stage.
int table_of_short_name(const std::string& short_name)
{
    for (int i = 0; i < CT_TABLE_COUNT; ++i)
        if (short_name == kTables[i].short_name) return i;
    return -1;
}

// The records that the directory and ct_command_table_find_f point to. A rebuild overwrites them
// in place, so pointers to a record stay valid across a reset while its contents change.
CM_COMMAND_TABLE_TYPE g_tables[CT_TABLE_COUNT];
// Owns the entries, one list per table; the records hold only bare pointers into these vectors.
// Changing an entry in place is fine, but growing a list after the build can move its elements and
// leave the record's pointer dangling.
std::vector<CM_COMMAND_FUNCTION_TYPE> g_entries[CT_TABLE_COUNT];

// Appends one command entry to a table. The function is null unless it has a static binding, and
// the name is stored next to it so that an install can find the entry later.
void entry_add(int table, int16_t command, const char* function, uint8_t ask)
{
    g_entries[table].push_back({command, static_function(function), ask, 0, function});
}

// Works in a fixed order: the general table from kGeneralFixed, the other tables in vocabulary
// order, the end markers, and last the records and the directory. The records come last because
// they take the address of each list's first element, which is settled only once nothing more is
// appended.
void tables_build()
{
    // Without this a reset would append a second copy of every entry behind the old end marker.
    for (auto& entries : g_entries) entries.clear();
    // The outer loop runs over the wanted order and searches the vocabulary for each number, so
    // 108 comes first although the row for 67 stands earlier.
    for (int16_t command : kGeneralFixed) {
        // The test that follows looks for "general" anywhere in the row's table list, so no other
        // short name may contain that word.
        for (const auto& row : kVocabulary) {
            if (std::strstr(row.tables, "general") == nullptr) continue;
            // A row may list more than the number sought: "111, 274, 276" is met once for each of
            // the three and adds just the matching entry each time. The ask flag is always 1 here,
            // so a star after general in a row would have no effect.
            for (int16_t c : commands_of(row.commands))
                if (c == command) entry_add(kGeneral, command, row.function, 1);
        }
    }
    for (const auto& row : kVocabulary) {
        std::vector<int16_t> commands = commands_of(row.commands);
        std::string tables = row.tables;
        size_t start = 0;
        // Walks the comma-separated table names. For "dance, stop", 11 characters long, the first
        // pass takes 0 to 5 and the second starts at 6 and runs to the end.
        while (start < tables.size()) {
            size_t comma = tables.find(',', start);
            // The last name has no comma after it, so the end of the text stands in for one.
            if (comma == std::string::npos) comma = tables.size();
            std::string name = tables.substr(start, comma - start);
            while (!name.empty() && name.front() == ' ') name.erase(0, 1);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            // Set afresh for each name, since a star counts only for the name it follows. The row
            // for 112 lists "camera, camera*", which gives the camera table its commands once with
            // the flag and then once without.
            uint8_t ask = 1;
            // The star has to come off before the lookup, because the short names in kTables carry
            // none.
            if (!name.empty() && name.back() == '*') ask = 0, name.pop_back();
            int table = table_of_short_name(name);
            // The index goes straight into g_entries, so -1 must not get past this point.
            TV_ASSERT(table >= 0, "a vocabulary row names an unknown table");
            // The general table already has its entries from the first pass; adding them again
            // would double them and break the fixed order.
            if (table != kGeneral)
                for (int16_t c : commands) entry_add(table, c, row.function, ask);
            // After the last name this lands one past the end of the text, which ends the loop.
            start = comma + 1;
        }
    }
    // Spare entries behind the fixed ones, each marked as an end, so the list ends at the first of
    // them while it is unused. Their null names keep an install from touching them, and a rebuild
    // turns them back into end markers.
    for (int i = 0; i < CT_GENERAL_FREE_ENTRIES; ++i)
        g_entries[kGeneral].push_back({CM_COMMAND_END, nullptr, 0, 0, nullptr});
    // The last entry marks the end of the general table's capacity.
    g_entries[kGeneral].push_back({CM_COMMAND_END, CM_COMMAND_FUNCTION_CAPACITY_END, 0, 0, nullptr});
    // Each of the other lists gets a single end marker; the general one has received its own just
    // above.
    for (int i = 0; i < CT_TABLE_COUNT; ++i) {
        if (i != kGeneral) g_entries[i].push_back({CM_COMMAND_END, nullptr, 0, 0, nullptr});
        const table_row& row = kTables[i];
        // From here on nothing may be appended to this list, as data() is kept as a bare pointer.
        // The values are copied from kTables, so a rebuild also undoes any change made to a record
        // in the meantime.
        g_tables[i] = CM_COMMAND_TABLE_TYPE{row.group, 1, row.target, row.document_kind, row.window_kind, row.layer,
                                            row.needs_active_window, row.needs_selection, 0,
                                            g_entries[i].data(), row.name};
        // The directory keeps the order of kTables, so moving a row there changes the search
        // order.
        ct_command_table_directory[i] = &g_tables[i];
    }
    // Lets a walk through the directory stop without knowing the number of tables; this is the
    // extra slot in the array's size.
    ct_command_table_directory[CT_TABLE_COUNT] = nullptr;
}

// Exists only to run the build as a side effect of creating an object. The constructor has to be
// written out, because a const object without an initialiser needs a user-provided default
// constructor.
struct tables_builder {
    tables_builder() { tables_build(); }
};
// Must stay below g_tables and g_entries: objects in one source file are initialised in the order
// of their definitions, and the build needs the vectors constructed. The order between source
// files is not fixed, so a static initialiser elsewhere cannot count on finding the tables filled.
const tables_builder g_builder;

} // namespace

// Although defined after g_builder, it keeps what the build stored: static storage is zeroed
// before any constructor runs, and without an initialiser of its own nothing overwrites the
// pointers afterwards.
CM_COMMAND_TABLE_TYPE* ct_command_table_directory[CT_TABLE_COUNT + 1];

// Rows for 103, 104, 181 and 214 stand twice; item 7/1 carries 18 and 131.
const CM_COMMAND_MENU_TYPE ct_command_menu_table[CT_COMMAND_MENU_ROWS + 1] = {
    {1, 2, 1, 0}, {2, 2, 4, 0}, {3, 2, 8, 0}, {4, 2, 10, 0}, {5, 2, 11, 0}, {6, 2, 12, 0},
    {8, 2, 17, 0}, {9, 2, 18, 0}, {11, 2, 22, 0}, {12, 3, 1, 0}, {13, 3, 3, 0}, {14, 3, 4, 0},
    {15, 3, 5, 0}, {16, 3, 6, 0}, {17, 21, 1, 0}, {18, 7, 1, 0}, {20, 4, 5, 0}, {21, 4, 3, 0},
    {22, 4, 1, 0}, {23, 4, 4, 0}, {24, 4, 2, 0}, {25, 4, 14, 0}, {28, 4, 17, 0}, {31, 5, 3, 0},
    {32, 55, 4, 0}, {33, 3, 13, 0}, {34, 3, 14, 0}, {35, 3, 15, 0}, {36, 5, 6, 0}, {37, 2, 2, 0},
    {38, 1, 1, 0}, {39, 4, 8, 0}, {40, 4, 16, 0}, {41, 6, 13, 0}, {42, 6, 14, 0}, {43, 6, 12, 0},
    {44, 6, 1, 0}, {45, 6, 2, 0}, {46, 6, 3, 0}, {47, 7, 8, 0}, {48, 7, 5, 0}, {49, 7, 6, 0},
    {50, 7, 3, 0}, {51, 2, 19, 0}, {52, 5, 7, 0}, {53, 4, 7, 0}, {54, 3, 24, 0}, {55, 3, 16, 0},
    {56, 2, 3, 0}, {57, 4, 6, 0}, {58, 4, 11, 0}, {59, 3, 9, 0}, {60, 5, 1, 0}, {61, 5, 2, 0},
    {62, 5, 4, 0}, {64, 6, 22, 0}, {66, 2, 9, 0}, {67, 23, 1, 0}, {78, 2, 20, 0}, {79, 3, 25, 0},
    {80, 4, 12, 0}, {81, 6, 7, 0}, {82, 4, 13, 0}, {83, 6, 4, 0}, {84, 6, 8, 0}, {89, 6, 10, 0},
    {90, 21, 2, 0}, {91, 21, 3, 0}, {92, 2, 13, 0}, {94, 25, 1, 0}, {95, 25, 3, 0}, {96, 25, 4, 0},
    {97, 25, 5, 0}, {98, 25, 6, 0}, {99, 25, 7, 0}, {100, 3, 7, 0}, {101, 5, 8, 0}, {103, 5, 11, 0},
    {103, 5, 11, 0}, {104, 5, 12, 0}, {104, 5, 12, 0}, {105, 23, 2, 0}, {106, 23, 3, 0}, {107, 23, 4, 0},
    {108, 23, 5, 0}, {109, 55, 2, 0}, {110, 56, 6, 0}, {111, 3, 27, 0}, {112, 7, 7, 0}, {113, 3, 10, 0},
    {114, 5, 10, 0}, {116, 7, 18, 0}, {117, 26, 1, 0}, {118, 26, 2, 0}, {119, 26, 3, 0}, {120, 7, 19, 0},
    {121, 7, 21, 0}, {124, 4, 9, 0}, {125, 7, 20, 0}, {126, 27, 1, 0}, {127, 27, 2, 0}, {128, 27, 4, 0},
    {129, 27, 3, 0}, {130, 27, 5, 0}, {131, 7, 1, 0}, {134, 7, 9, 0}, {135, 3, 21, 0}, {136, 3, 19, 0},
    {137, 3, 11, 0}, {138, 22, 1, 0}, {139, 22, 3, 0}, {140, 22, 4, 0}, {141, 22, 6, 0}, {142, 22, 5, 0},
    {143, 6, 5, 0}, {144, 6, 6, 0}, {145, 3, 20, 0}, {146, 29, 1, 0}, {147, 29, 2, 0}, {148, 29, 3, 0},
    {149, 29, 4, 0}, {150, 29, 5, 0}, {151, 29, 6, 0}, {153, 38, 1, 0}, {154, 38, 5, 0}, {155, 38, 4, 0},
    {156, 7, 16, 0}, {157, 38, 2, 0}, {158, 38, 6, 0}, {159, 3, 22, 0}, {160, 41, 1, 0}, {161, 41, 3, 0},
    {162, 41, 4, 0}, {163, 41, 5, 0}, {164, 41, 7, 0}, {165, 41, 6, 0}, {170, 7, 2, 0}, {172, 7, 23, 0},
    {173, 3, 17, 0}, {176, 2, 5, 0}, {177, 5, 5, 0}, {178, 47, 2, 0}, {179, 47, 1, 0}, {180, 47, 9, 0},
    {181, 7, 11, 0}, {181, 7, 11, 0}, {182, 7, 12, 0}, {186, 3, 8, 0}, {187, 49, 2, 0}, {188, 49, 1, 0},
    {189, 49, 5, 0}, {190, 49, 4, 0}, {191, 49, 8, 0}, {192, 49, 9, 0}, {193, 49, 11, 0}, {194, 7, 10, 0},
    {195, 50, 1, 0}, {196, 50, 2, 0}, {197, 50, 3, 0}, {198, 7, 13, 0}, {199, 55, 1, 0}, {200, 56, 1, 0},
    {201, 51, 3, 0}, {202, 51, 7, 0}, {203, 51, 5, 0}, {204, 51, 6, 0}, {205, 52, 1, 0}, {206, 52, 2, 0},
    {207, 52, 3, 0}, {208, 47, 4, 0}, {209, 47, 5, 0}, {210, 47, 6, 0}, {211, 47, 7, 0}, {212, 47, 10, 0},
    {214, 7, 14, 0}, {214, 7, 14, 0}, {216, 7, 15, 0}, {229, 55, 3, 0}, {230, 54, 1, 0}, {231, 54, 2, 0},
    {232, 54, 3, 0}, {233, 54, 4, 0}, {234, 54, 6, 0}, {235, 25, 8, 0}, {236, 54, 9, 0}, {237, 54, 11, 0},
    {238, 54, 12, 0}, {239, 54, 14, 0}, {240, 54, 15, 0}, {241, 54, 16, 0}, {242, 54, 17, 0}, {243, 54, 18, 0},
    {244, 54, 19, 0}, {245, 54, 20, 0}, {246, 54, 21, 0}, {247, 49, 6, 0}, {248, 49, 13, 0}, {249, 54, 10, 0},
    {250, 6, 11, 0}, {251, 6, 16, 0}, {252, 6, 17, 0}, {255, 54, 7, 0}, {256, 27, 6, 0}, {257, 56, 2, 0},
    {258, 56, 4, 0}, {259, 56, 3, 0}, {261, 54, 5, 0}, {262, 2, 14, 0}, {264, 56, 9, 0}, {267, 50, 4, 0},
    {268, 51, 1, 0}, {269, 51, 2, 0}, {270, 47, 11, 0}, {272, 56, 7, 0}, {273, 2, 15, 0}, {274, 2, 6, 0},
    {279, 38, 7, 0}, {280, 38, 9, 0},
    {CM_COMMAND_END, 0, 0, 0},
};

// Takes the full name, such as "ct_command_table", not the short one, and returns null when no
// table matches. It compares against the names in the records, so the build must have run first.
CM_COMMAND_TABLE_TYPE* ct_command_table_find_f(const char* name)
{
    for (int i = 0; i < CT_TABLE_COUNT; ++i)
        if (std::strcmp(g_tables[i].name, name) == 0) return &g_tables[i];
    return nullptr;
}

// Puts a function into each entry with this name, across all tables, and returns how many entries
// it set. For snpc_command_function_options_f that is 16: four commands in four tables. It also
// replaces a static binding, and passing null empties the entries again. Entries are changed in
// place, so the pointers in the records stay good.
int32_t ct_command_function_install_f(const char* name, cm_command_function_type function)
{
    int32_t count = 0;
    // End markers carry a null name, which has to be ruled out before strcmp sees it.
    for (auto& entries : g_entries)
        for (auto& entry : entries)
            if (entry.name && std::strcmp(entry.name, name) == 0) entry.function = function, ++count;
    // Zero means that no entry has this name, which is how a caller can notice a misspelt one.
    return count;
}

// Tells whether the vocabulary mentions the name, not whether a function is in place: it returns
// true even while the matching entries still hold null. It reads only constant data, so the answer
// does not change with installs or resets.
bool ct_command_function_bound_f(const char* name)
{
    for (const auto& row : kVocabulary)
        if (std::strcmp(row.function, name) == 0) return true;
    return false;
}

// Brings the tables back to their state after start-up, with only the static bindings in place.
// Record addresses survive, but pointers to single entries taken earlier must be fetched again.
void ct_command_tables_reset()
{
    tables_build();
}
