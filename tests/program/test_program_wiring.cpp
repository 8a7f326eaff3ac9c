// The program's start-up wiring leaves no hook empty that a feature calls: the test
// runs the same wiring as the program, then the start-up step that installs more (the
// drag layer), and looks at every member of every hook table. A member may stay empty
// only with its reason written beside it; a table that grows a member no longer builds
// here until its row is written.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

#include "acc_animation_camera_commands.h"
#include "amf_animation_file.h"
#include "amv_animation_view.h"
#include "dc_documents.h"
#include "dch_document_hooks.h"
#include "de_dance_edit.h"
#include "dn_hooks.h"
#include "dth_data_hooks.h"
#include "edc_export_file_dialog.h"
#include "ef_export_file.h"
#include "en_environment.h"
#include "fc_file_commands.h"
#include "flt_filters.h"
#include "fmh_file_hooks.h"
#include "gm_graphic_mgr.h"
#include "hk_hooks.h"
#include "jts_joint_selection.h"
#include "kca_containers.h"
#include "kye_key_transform.h"
#include "mdf_model_files.h"
#include "mn_menus.h"
#include "pf_preferences.h"
#include "pi_pics_window.h"
#include "pw_program_wiring.h"
#include "rea_range_edit_absolute.h"
#include "rvw_view_hooks.h"
#include "sdc_skeleton_document.h"
#include "skh_skeleton_hooks.h"
#include "skj_joint_data.h"
#include "drt_dancer_textures.h"
#include "ssb_stage_floor_hooks.h"
#include "veh_view_hooks.h"
#include "vwh_view_window_hooks.h"
#include "wc_window_commands.h"

namespace {

// One member of a hook table: its name, and why it may stay empty once the program has
// started (null: it must be installed).
struct member_row {
    // Used only in the failure message. Rows are matched to members by position, so nothing checks
    // that the name is the member's own.
    const char* name;
    // A reason excuses the member without looking at it: the row passes whether the hook is empty
    // or installed. Once a feature installs the hook, its reason has to be replaced by null here,
    // or a later lost install would go unnoticed.
    const char* may_stay_empty;
};

// Checks every member of a table of function pointers against its rows, in declaration
// order. The size check makes the rows exhaustive: a member added to the table changes
// its size, and the test no longer builds until the new member has a row.
template <typename Table, size_t N>
void expect_installed(const char* table_name, const Table& table, const member_row (&rows)[N])
{
    using word = void (*)();
    // Five rows at eight bytes a pointer, for example, need a table of 40 bytes. This counts
    // members but does not see their order: moving a member within its table still builds, and its
    // row must be moved by hand.
    static_assert(sizeof(Table) == N * sizeof(word), "every member of the hook table needs a row");
    // Copying the table byte by byte, as below, is defined only for a trivially copyable type.
    static_assert(std::is_trivially_copyable_v<Table>);
    std::array<word, N> members;
    // The hooks have different signatures, so they are copied out as one generic function pointer
    // type. The copies are only compared with null; calling through them would be undefined. This
    // relies on the table holding nothing but function pointers of the same size.
    std::memcpy(members.data(), &table, sizeof table);
    for (size_t i = 0; i < N; ++i)
        if (!rows[i].may_stay_empty)
            EXPECT_NE(members[i], nullptr) << table_name << "." << rows[i].name << " is not installed";
}

// The first row must keep a null reason: a later test empties error_display and expects exactly
// that failure.
constexpr member_row k_hk_hooks[] = {
    {"error_display", nullptr},
    {"debug_alert", nullptr},
    {"debugger_message", "no debugger-message service on this platform: writing to stderr is the service"},
    {"alert_prepare", "alerts are made from their resources when shown; there is no template to ready"},
    {"unit_body_free", "the unit body's tables are made only at start-up: freed, the outline would be gone for good"},
};
constexpr member_row k_dth_hooks[] = {
    {"key_frame_write_table_create", nullptr},
    {"key_frame_read_table_create", nullptr},
    {"key_frame_table_dispose", nullptr},
};
// The rows for the search dialog's show, poll and dispose are excused together, since all three
// wait for the same template. An excused row still holds its place: without it the rows after it
// would be matched to the wrong members.
constexpr member_row k_fmh_hooks[] = {
    {"icon_get", nullptr},
    {"menu_chop", nullptr},
    {"menu_item_append", nullptr},
    {"menu_item_enable_set", nullptr},
    {"menu_item_icon_set", nullptr},
    {"modeless_dialog_show", "the moved-file search dialog (1450) has no template yet; the search runs unshown"},
    {"modeless_dialog_poll", "the moved-file search dialog (1450) has no template yet; nothing to poll"},
    {"modeless_dialog_dispose", "the moved-file search dialog (1450) has no template yet; nothing to dispose"},
    {"caution_alert", "the file-not-found alert (1451) has no template yet; the miss is logged"},
    {"any_file_choose", nullptr},
};
constexpr member_row k_dch_hooks[] = {
    {"menu_item_count_get", nullptr},
    {"menu_item_find", nullptr},
    {"menu_item_string_get", nullptr},
    {"filter_count_get", nullptr},
    {"filter_format_get_by_index", nullptr},
    {"filter_format_register", nullptr},
    {"panel_item_value_set", nullptr},
    {"panel_item_value_get", nullptr},
    {"panel_item_str_set", nullptr},
    {"window_kind_name_get", nullptr},
    {"icon_draw", nullptr},
    {"application_name_get", nullptr},
    {"media_available", nullptr},
    {"view_item_thumbnail_get", nullptr},
};
// Two rows are excused here, and the palette menus are also the reason for folder_menus_append in
// the in_hooks table; when those menus are built, both rows need another look.
constexpr member_row k_dc_hooks[] = {
    {"commands_enable_mark", nullptr},
    {"command_enable_set", nullptr},
    {"command_name_get", nullptr},
    {"command_menu_text_set", nullptr},
    {"document_windows_get", nullptr},
    {"window_title_set", nullptr},
    {"visible_window_documents_get", nullptr},
    {"watch_cursor_show", "the program keeps no wait indicator"},
    {"document_windows_broadcast", nullptr},
    {"document_select", nullptr},
    {"document_windows_dispose", nullptr},
    {"all_windows_dispose", nullptr},
    {"palette_menu_auto_add", "the palette menus are not built yet"},
    {"alert_error_message", nullptr},
    {"save_changes_alert", nullptr},
};
constexpr member_row k_pf_hooks[] = {
    {"preferences_dialog_do", nullptr},
    {"preferences_dialog_has_pages", nullptr},
    {"program_exit", nullptr},
};
constexpr member_row k_veh_hooks[] = {
    {"drag_view_acceptable", nullptr},
    {"drag_hilite_show", nullptr},
    {"drag_hilite_hide", nullptr},
    {"template_item_create", nullptr},
    {"template_button_create", nullptr},
    {"scroll_bar_create", nullptr},
    {"scroll_bar_value_set", nullptr},
    {"scroll_bar_dispose", nullptr},
    {"view_item_scroll", nullptr},
};
// The drag_initialize row is more than a check: the start-up helper below calls that hook to
// install the drag layer, so it has to be in place before any table is looked at.
constexpr member_row k_in_hooks[] = {
    {"window_manager_initialize", "the shell brings its window manager up itself"},
    {"view_windows_initialize", nullptr},
    {"unit_body_initialize", nullptr},
    {"drag_initialize", nullptr},
    {"human_skeleton_get", nullptr},
    {"components_register", nullptr},
    {"components_unload", nullptr},
    {"filters_register", nullptr},
    {"folder_menus_append", "the palette menus are not built yet"},
    {"file_open", nullptr},
    {"terminate", nullptr},
    {"files_drop", nullptr},
};
// The window_kind_name_get hook also appears in the dch and dn tables. Each table has its own
// pointer, so installing one does not fill the others, and each row is checked by itself.
constexpr member_row k_mni_hooks[] = {
    {"dancer_voice", nullptr},
    {"dancer_attributes", nullptr},
    {"dance_window_color", nullptr},
    {"dancer_unlock", nullptr},
    {"dancer_figure_type", nullptr},
    {"dancer_figure_new", nullptr},
    {"stance_view", "the stance view is not built yet"},
    {"figure_editor_joint", nullptr},
    {"color_menu_create", nullptr},
    {"line_menu_create", nullptr},
    {"simple_view_name_get", nullptr},
    {"window_kind_name_get", nullptr},
    {"debug_data_browser_open", "the data browser window is not built yet"},
};
// The longest table, with 31 rows. Order matters most here: if the neighbouring rows for resize
// and zoom were swapped, the size would still match, but an empty resize would be excused and the
// empty zoom reported.
constexpr member_row k_vwh_hooks[] = {
    {"front_window_find", nullptr},
    {"document_front_window_find", nullptr},
    {"exists", nullptr},
    {"kind_get", nullptr},
    {"layer_get", nullptr},
    {"platform_window_get", nullptr},
    {"next_get", nullptr},
    {"document_get", nullptr},
    {"active_get", nullptr},
    {"selection_size_get", nullptr},
    {"layer_maintain", nullptr},
    {"layer_maintain_do", nullptr},
    {"enable_handle", nullptr},
    {"idle_count", nullptr},
    {"idle", nullptr},
    {"select", nullptr},
    {"moved", nullptr},
    {"draw", nullptr},
    {"invalid_items_queue", nullptr},
    {"key", nullptr},
    {"cursor_set", nullptr},
    {"resizable", nullptr},
    {"resize", nullptr},
    {"zoom", "no view window zooms yet; the window layer keeps its size"},
    {"close", nullptr},
    {"close_option", "closing with Option held is not built yet; the plain close runs"},
    {"keyboard_child_clear", nullptr},
    {"mouse_down", nullptr},
    {"mouse_move", nullptr},
    {"mouse_up", nullptr},
    {"mouse_wheel", nullptr},
};
// The two preview rows belong together: closing and reopening the preview are excused for the same
// reason and should lose it at the same time.
constexpr member_row k_fc_hooks[] = {
    {"plugin_file_register", nullptr},
    {"pics_file_open", nullptr},
    {"script_file_do", nullptr},
    {"animation_file_read", nullptr},
    {"movie_file_open", nullptr},
    {"model_file_read", nullptr},
    {"browser_preview_close", "the file browser's preview is not built yet"},
    {"browser_preview_reopen", "the file browser's preview is not built yet"},
    {"dance_first_body_enter", nullptr},
};
constexpr member_row k_wc_hooks[] = {
    {"window_clone", nullptr},
};
// The color_map_get row must stay required, because the test of a missed install empties this hook
// and waits for its name in the failure.
constexpr member_row k_skh_hooks[] = {
    {"color_map_get", nullptr},
    {"skin_face_set_create", nullptr},
    {"skin_face_set_vertices_get", nullptr},
    {"skin_face_set_delete", nullptr},
};
constexpr member_row k_sdc_hooks[] = {
    {"dancer_count", nullptr},
    {"dancer_get", nullptr},
    {"dance_with_figure_create", nullptr},
};
constexpr member_row k_jts_hooks[] = {
    {"joint_map_editor_do", nullptr},
    {"joint_map_editor_dancers_do", nullptr},
};
// The filters_call_with_probable_format hook is also in the amf table; the two are separate
// pointers and each needs its own install.
constexpr member_row k_mdf_hooks[] = {
    {"filters_call_with_probable_format", nullptr},
    {"filter_call", nullptr},
    {"animation_file_skeletons_get", nullptr},
    {"swivel_file_read", nullptr},
    {"dancer_add", nullptr},
    {"dancer_remove", nullptr},
    {"dancer_selected", nullptr},
    {"joint_texture_set", nullptr},
};
// Three of the 21 rows are excused: the dancer path, the recording window and the version warning.
// The other 18 must be installed by the time the tables are checked.
constexpr member_row k_dn_hooks[] = {
    {"color_map_size_get", nullptr},
    {"color_map_get", nullptr},
    {"colors_available_get", nullptr},
    {"number_of_frames_set", nullptr},
    {"stage_floor_initialize", nullptr},
    {"print_data_initialize", nullptr},
    {"dance_animate", nullptr},
    {"redraw_interrupt", nullptr},
    {"dancer_path_do", "the dancer path drawing is not built yet"},
    {"window_kind_name_get", nullptr},
    {"window_number_highest_get", nullptr},
    {"window_number_get", nullptr},
    {"window_selection_get", nullptr},
    {"window_recording_get", "movie and image-sequence recording from a window is not built yet"},
    {"window_renderer_name_get", nullptr},
    {"version_warning_confirm", "no version-warning alert yet; the warning is logged and the open goes on"},
    {"document_windows_open", nullptr},
    {"document_windows_save", nullptr},
    {"front_document_window_kind_get", nullptr},
    {"window_create", nullptr},
    {"preview_add", nullptr},
};
constexpr member_row k_amf_hooks[] = {
    {"filters_call_with_probable_format", nullptr},
    {"kind_file_check", nullptr},
};
constexpr member_row k_de_hooks[] = {
    {"dance_windows_attributes_update", nullptr},
    {"figure_edit_undo", nullptr},
};
constexpr member_row k_kys_hooks[] = {
    {"floor_y_meters_get", nullptr},
};
// The only row is excused, so this table cannot fail at run time. What remains is the size check,
// which stops the build when the table gets a second member.
constexpr member_row k_rea_hooks[] = {
    {"dance_windows_update_minimal", "no dance-window update from two selections exists yet: range edits redraw nothing (a gap)"},
};
// The recorder_formats_register hook is called directly by the test of the export formats, which
// relies on the wiring having installed it.
constexpr member_row k_flt_hooks[] = {
    {"swivel_import_register", nullptr},
    {"component_filters_call", nullptr},
    {"option_key_down", nullptr},
    {"movie_formats_register", nullptr},
    {"recorder_formats_register", nullptr},
};
// This is the same question as option_key_down in the flt table, but asked through a separate
// pointer that has to be installed as well.
constexpr member_row k_kca_hooks[] = {
    {"option_key_down", nullptr},
};
// As with the rea table, its single row is excused and only the size is enforced until the figure
// editor is built.
constexpr member_row k_amv_view_hooks[] = {
    {"figure_enter", "the figure editor is not built yet"},
};
constexpr member_row k_acc_hooks[] = {
    {"stage_texture_dialog", nullptr},
};
// The OpenGL renderer sits below the views it draws into.
constexpr member_row k_rvw_view_hooks[] = {
    {"bounds_get", nullptr},
    {"window_get", nullptr},
};
constexpr member_row k_ssb_stage_floor_hooks[] = {
    {"figure_get_or_create", nullptr},
    {"figure_get", nullptr},
    {"background_color_get", nullptr},
    {"pattern_get", nullptr},
};
constexpr member_row k_edc_hooks[] = {
    {"render_settings_dialog_do", nullptr},
};
constexpr member_row k_pi_hooks[] = {
    {"control_panel_update", nullptr},
};
constexpr member_row k_ef_hooks[] = {
    {"export_dialog_do", nullptr},
    {"convert_dialog_do", nullptr},
    {"convert_directory_files", nullptr},
    {"native_output_filter_register", nullptr},
    {"movie_open", nullptr},
    {"camera_render_settings_set", nullptr},
};

// The start-up the program runs before in_initialize, then in_initialize's own steps
// that only install hooks (the drag layer).
void program_wiring_run()
{
    // This has to come first: it fills in_hooks, and the drag step below is itself reached through
    // one of those hooks.
    pw_program_wiring_install();
    // A fatal check, because the next line calls through the pointer. It leaves only this helper,
    // not the test that called it, so the table checks still run afterwards.
    ASSERT_NE(in_hooks.drag_initialize, nullptr);
    in_hooks.drag_initialize();
}

// Pairs each hook table with its rows; the compiler takes the table's type and the row count from
// the arguments. It only reads the tables, so it can be run again after a hook is changed. Nothing
// finds a new hook table by itself: it needs its own rows above and a line here.
void all_tables_check()
{
    expect_installed("hk_hooks", hk_hooks, k_hk_hooks);
    expect_installed("dth_hooks", dth_hooks, k_dth_hooks);
    expect_installed("fmh_hooks", fmh_hooks, k_fmh_hooks);
    expect_installed("dch_hooks", dch_hooks, k_dch_hooks);
    expect_installed("dc_hooks", dc_hooks, k_dc_hooks);
    expect_installed("pf_hooks", pf_hooks, k_pf_hooks);
    expect_installed("veh_hooks", veh_hooks, k_veh_hooks);
    expect_installed("in_hooks", in_hooks, k_in_hooks);
    expect_installed("mni_hooks", mni_hooks, k_mni_hooks);
    expect_installed("vwh_hooks", vwh_hooks, k_vwh_hooks);
    expect_installed("fc_hooks", fc_hooks, k_fc_hooks);
    expect_installed("wc_hooks", wc_hooks, k_wc_hooks);
    expect_installed("skh_hooks", skh_hooks, k_skh_hooks);
    expect_installed("sdc_hooks", sdc_hooks, k_sdc_hooks);
    expect_installed("jts_hooks", jts_hooks, k_jts_hooks);
    expect_installed("mdf_hooks", mdf_hooks, k_mdf_hooks);
    expect_installed("dn_hooks", dn_hooks, k_dn_hooks);
    expect_installed("amf_hooks", amf_hooks, k_amf_hooks);
    expect_installed("de_hooks", de_hooks, k_de_hooks);
    expect_installed("kys_hooks", kys_hooks, k_kys_hooks);
    expect_installed("rea_hooks", rea_hooks, k_rea_hooks);
    expect_installed("flt_hooks", flt_hooks, k_flt_hooks);
    expect_installed("kca_hooks", kca_hooks, k_kca_hooks);
    expect_installed("amv_view_hooks", amv_view_hooks, k_amv_view_hooks);
    expect_installed("acc_hooks", acc_hooks, k_acc_hooks);
    expect_installed("rvw_view_hooks", rvw_view_hooks, k_rvw_view_hooks);
    expect_installed("ssb_stage_floor_hooks", ssb_stage_floor_hooks, k_ssb_stage_floor_hooks);
    expect_installed("edc_hooks", edc_hooks, k_edc_hooks);
    expect_installed("ef_hooks", ef_hooks, k_ef_hooks);
    expect_installed("pi_hooks", pi_hooks, k_pi_hooks);
}

} // namespace

TEST(ProgramWiring, EveryHookTheFeaturesCallIsInstalled)
{
    program_wiring_run();
    all_tables_check();
    // This hook is a lone pointer outside the tables, so the table check does not reach it and it
    // is looked at separately.
    EXPECT_NE(drt_pixmap_frame_set_hook, nullptr) << "movie textures are not stepped";
}

// The check itself: a hook the wiring should have installed but did not is reported by
// name, so a forgotten install fails here and not in a user's hands.
TEST(ProgramWiring, AMissedInstallFailsByName)
{
    program_wiring_run();
    // Empties a hook and returns its old value. The member is taken by reference so that the table
    // itself changes, and the deduced types let the same lambda serve hooks with different
    // signatures.
    const auto forget = [](auto& member) {
        const auto kept = member;
        member = nullptr;
        return kept;
    };
    const auto color_map_get = forget(skh_hooks.color_map_get);
    // The macro accepts exactly one non-fatal failure containing this text. It therefore also
    // shows that no other hook is reported: a second empty one would make two failures and fail
    // the test.
    EXPECT_NONFATAL_FAILURE(all_tables_check(), "skh_hooks.color_map_get is not installed");
    // Put back before the next hook is emptied; otherwise the following check would see two
    // failures where it expects one.
    skh_hooks.color_map_get = color_map_get;
    const auto error_display = forget(hk_hooks.error_display);
    EXPECT_NONFATAL_FAILURE(all_tables_check(), "hk_hooks.error_display is not installed");
    hk_hooks.error_display = error_display;
    // The tables are process-wide, so this confirms that both hooks are back and that later tests
    // find the wiring whole.
    all_tables_check();
}

// The built-in export formats register in their order: "Movie", "Script", "Gather Media
// Files", then "Model Info". A registration goes in front of the older ones, so the
// newest comes first among the animation exports.
TEST(ProgramWiring, TheBuiltInExportFormatsRegisterInOrder)
{
    program_wiring_run();
    // Clears formats registered earlier in the process, so the list compared below holds only what
    // the next call registers.
    flt_test_reset();
    flt_hooks.recorder_formats_register();
    // The movie format is registered under the recorder kind, not the output kind, so it is looked
    // up separately and does not appear in the list below.
    EXPECT_NE(flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE), nullptr);
    std::vector<int32_t> formats;
    for (int32_t i = 0; i < flt_filter_count_get_f(EF_FILTER_KIND_OUTPUT); ++i)
        formats.push_back(flt_filter_format_get_by_index_f(EF_FILTER_KIND_OUTPUT, i));
    // The list runs from newest to oldest. Script, Gather Media Files and Model Info are
    // registered in that order, so index 0 is Model Info and the script format comes last.
    const std::vector<int32_t> expected = {int32_t(fourcc("OVI ")), EF_FORMAT_NATIVE, int32_t(fourcc(".scp"))};
    EXPECT_EQ(formats, expected);
    // Removes the formats again so that they do not reach other tests in the same process.
    flt_test_reset();
}

// Hooks that did nothing in the running program before the wiring installed them reach
// the program's own implementations: joints take the colour map's entries.
TEST(ProgramWiring, JointsTakeTheColourMapsEntries)
{
    program_wiring_run();
    // The comparisons alone could pass for the wrong reason: both colours start as zero, so if
    // neither call wrote anything they would still be equal. At least one joint with a non-zero
    // component rules that out.
    bool any_coloured = false;
    for (int16_t joint = 0; joint < SKJ_JOINT_COLOR_COUNT; ++joint) {
        gm_color_type joint_color{};
        skj_joint_color_get(nullptr, joint, &joint_color);
        gm_color_type entry{};
        // The joints' colours lie in consecutive map entries: joint 0 uses the first index, joint
        // 1 the one after it, and so on up to SKJ_JOINT_COLOR_COUNT - 1. The cast is there because
        // adding two int16_t values gives an int.
        gm_color_map_get(int16_t(SKJ_JOINT_COLOR_FIRST_INDEX + joint), &entry);
        EXPECT_EQ(joint_color.red, entry.red) << "joint " << joint;
        EXPECT_EQ(joint_color.green, entry.green) << "joint " << joint;
        EXPECT_EQ(joint_color.blue, entry.blue) << "joint " << joint;
        any_coloured = any_coloured || joint_color.red || joint_color.green || joint_color.blue;
    }
    EXPECT_TRUE(any_coloured) << "every joint came out black";
}
