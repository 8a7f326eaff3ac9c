// The camera window's own commands.
#include "acc_animation_camera_commands.h"

#include <cstring>

#include "acw_animation_camera_window.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "iif_image_files.h"
#include "kca_component_manager.h"
#include "mn_menus.h"
#include "pix_pixmap.h"
#include "rrd_renderer_dialog.h"
#include "rst_render_settings.h"
#include "sub_submitters.h"
#include "vw_view_window.h"
#include "wa_window_arrange.h"
#include "ws_window_save.h"

// The commands of a dance's camera window, each called with mode 0 to say whether it is enabled,
// which may also set check marks, and with mode 1 to run. A command first resolves its target
// window to a dance document and gives 0 when there is none. The shading and switch commands then
// edit the view's settings record in place and hand the settings to the window's view, while a
// texture comes from the command's file within one dance edit or from the dialog in acc_hooks. The
// settings and texture paths finish by marking the document changed and updating its windows. The
// hook starts null, so it is tested before each call.
acc_hooks_type acc_hooks{};

namespace {

constexpr int16_t kRenderSettingsMenu = 51;
constexpr int16_t kCommandAntiAliasing = 202;
constexpr int16_t kBackdropJoint = 3;
constexpr int16_t kFloorJoint = 0;
// These two choose which settings directory of the document is fetched: the one the camera view
// normally draws with, or the one for the export. The preview uses both in turn.
constexpr int32_t kViewSettings = 0;
constexpr int32_t kExportSettings = 1;
// A shading command's distance from this number is the stored shading value, so 205 gives 0, 206
// gives 1 and 207 gives 2. The three commands must therefore stay consecutive and in the order of
// rst_shading_type.
constexpr int16_t kShadingFirst = 205;
constexpr int32_t kNotAPictureString = 15900;

// The document of the target window when it is a dance; -1 otherwise.
int32_t dance_of(int32_t target)
{
    if (target < 0) return -1;
    const int32_t document = vw_view_window_document_id_get_f(target);
    if (document < 0 || dc_document_kind_get_f(document) != DC_DOCUMENT_KIND_DANCE) return -1;
    return document;
}

// Null both when the target is not a camera window and when that window has no view, so callers
// need a single test.
amv_animation_view_class* camera_view_of(int32_t target)
{
    acw_animation_camera_window_class* camera = acw_animation_camera_window_get_f(target);
    return camera ? camera->animation_view_get_f() : nullptr;
}

// After a change of the settings: the document is changed and its windows show it.
void settings_changed(int32_t document)
{
    dc_document_changed_set(document);
    dn_dance_windows_update(document, -1, nullptr, nullptr, -1);
}

// Maps a command to its switch and returns the address inside the caller's record, so the caller
// can read or flip it in place. The stage and backdrop switches each answer to two command
// numbers; for example 199 and 268 reach the same byte. A command outside the list gives null,
// which the caller turns into 0.
uint8_t* setting_flag(RST_RENDER_ATTRIBUTES_TYPE* a, RST_RENDER_PROPS_TYPE* p, int16_t command)
{
    switch (command) {
    case 199:
    case 268: return &p->stage;
    case 200:
    case 269: return &p->background;
    case 201: return &a->textures;
    case 202: return &a->antialias;
    case 203: return &a->transparency;
    case 204: return &a->backface_removal;
    default: return nullptr;
    }
}

// Declared ahead because stage_texture_set calls it, while its body stands further down.
bool joint_image_file_set(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                          const FM_FILE_IDENTIFIER_TYPE* file, int16_t command, int32_t frame);

// The shared body of the backdrop and floor commands, which differ only in the joint. The command
// number is used only on the file path, where the dance edit is closed under it.
uint8_t stage_texture_set(int16_t command, int32_t target, char mode, int16_t joint)
{
    if (mode != 0 && mode != 1) return 0;
    const int32_t document = dance_of(target);
    if (document < 0) return 0;
    const FM_FILE_IDENTIFIER_TYPE* file = cm_command_parameter_file_get_f();
    // Without a picture the texture dialog chooses one; while it is missing the
    // command is disabled rather than enabled and idle.
    if (mode == 0) return file || acc_hooks.stage_texture_dialog ? 1 : 0;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(document);
    if (!floor) return 0;
    if (file) {
        DT_DATA_HEADER_TYPE_STRUCT** figure =
            ssb_stage_floor_hooks.figure_get_or_create ? ssb_stage_floor_hooks.figure_get_or_create(floor) : nullptr;
        if (!figure) return 0;
        // A file that gave no picture leaves its error and changes nothing.
        if (!joint_image_file_set(document, figure, joint, file, command, dw_dance_window_current_frame_get_f(target)))
            return 0;
    } else {
        // The dialog works on the stage floor itself, not on the figure the file path needs. A 0
        // covers both a cancel and a missing dialog, and then the document is not marked as
        // changed.
        const int32_t chosen = joint == kFloorJoint ? acc_stage_floor_add_texture_f(floor, document)
                                                    : acc_stage_background_add_texture_f(floor, document);
        if (!chosen) return 0;
    }
    settings_changed(document);
    return 1;
}

} // namespace

int32_t acc_stage_background_add_texture_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document)
{
    return acc_hooks.stage_texture_dialog ? acc_hooks.stage_texture_dialog(floor, document, kBackdropJoint) : 0;
}

int32_t acc_stage_floor_add_texture_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document)
{
    return acc_hooks.stage_texture_dialog ? acc_hooks.stage_texture_dialog(floor, document, kFloorJoint) : 0;
}

uint8_t acc_command_function_render_shading_set(int16_t command, intptr_t, int32_t target, char mode)
{
    if (mode != 0 && mode != 1) return 0;
    const int32_t document = dance_of(target);
    if (document < 0) return 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(document, kViewSettings);
    DT_DATA_HEADER_TYPE_STRUCT** record = settings ? rst_render_attributes_get_f(settings) : nullptr;
    if (!record) return 0;
    auto* attributes = reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*record);
    if (mode == 1) {
        // The view is looked up before the record is written, so a target without a camera view
        // leaves the stored shading alone.
        amv_animation_view_class* view = camera_view_of(target);
        if (!view) return 0;
        attributes->shader = rst_shading_type(command - kShadingFirst);
        if (!view->render_settings_hndl_set(settings)) return 0;
        settings_changed(document);
    }
    // Runs in both modes, after any new value is stored, so the marks show the current state. With
    // 206 just chosen the value is 1, and only c = 206 satisfies 1 == c - 205; the other two marks
    // are cleared.
    for (int16_t c = kShadingFirst; c <= kShadingFirst + 2; ++c)
        cm_command_check_set(c, int32_t(attributes->shader) == c - kShadingFirst ? 1 : 0);
    return 1;
}

uint8_t acc_command_function_render_settings_set(int16_t command, intptr_t, int32_t target, char mode)
{
    if (mode != 0 && mode != 1) return 0;
    const int32_t document = dance_of(target);
    if (document < 0) return 0;
    // The anti-aliasing row is added to the menu while its command is being queried. The search by
    // name keeps repeated queries from adding it twice, and an empty name adds nothing.
    if (mode == 0 && command == kCommandAntiAliasing) {
        char name[256] = {0};
        cm_command_name_get_f(command, name);
        if (name[0] && mn_menu_item_find_f(kRenderSettingsMenu, name) <= 0) mn_item_append(kRenderSettingsMenu, name);
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(document, kViewSettings);
    DT_DATA_HEADER_TYPE_STRUCT** a = settings ? rst_render_attributes_get_f(settings) : nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** p = settings ? rst_render_props_get_f(settings) : nullptr;
    // Both records are required whatever the command is, because the switches are divided between
    // them.
    if (!a || !p) return 0;
    uint8_t* flag = setting_flag(reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*a),
                                 reinterpret_cast<RST_RENDER_PROPS_TYPE*>(*p), command);
    if (!flag) return 0;
    if (mode == 0) {
        cm_command_check_set(command, *flag ? 1 : 0);
        return 1;
    }
    amv_animation_view_class* view = camera_view_of(target);
    if (!view) return 0;
    *flag = *flag ? 0 : 1;
    if (!view->render_settings_hndl_set(settings)) return 0;
    settings_changed(document);
    cm_commands_enable_handle();
    return 1;
}

uint8_t acc_command_function_background_texture_set(int16_t command, intptr_t, int32_t target, char mode)
{
    return stage_texture_set(command, target, mode, kBackdropJoint);
}

uint8_t acc_command_function_stage_texture_set(int16_t command, intptr_t, int32_t target, char mode)
{
    return stage_texture_set(command, target, mode, kFloorJoint);
}

namespace {

// The texture from the file within one dance edit; whether the joint took a picture. A
// file that gives none is said on the error stack and leaves nothing to undo.
bool joint_image_file_set(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                          const FM_FILE_IDENTIFIER_TYPE* file, int16_t command, int32_t frame)
{
    if (!dancer || !file || !de_dance_edit_begin_f(document)) return false;
    pix_pixmap_hndl pixmap = jot_joint_texture_set_from_file_f(dancer, joint, file);
    if (!pixmap) {
        // The general message is posted only when the texture call left no error of its own.
        // Either way an error is pending when the edit is closed below, and the rollback depends
        // on that.
        if (!em_error_occurred_f()) {
            char name[256] = {0};
            fmi_file_identifier_name_get_f(file, name, int32_t(sizeof name));
            em_error_report_with_string_resource(kNotAPictureString, name);
        }
        // With the error pending the edit is rolled back and closed.
        de_dance_edit_end_f(document, command);
        return false;
    }
    // Set while the edit is still open, so it comes before the closing call, whose answer becomes
    // the result.
    pix_pixmap_animation_frame_start_set_e(pixmap, frame);
    return de_dance_edit_end_f(document, command);
}

} // namespace

bool acc_joint_image_file_set_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                const FM_FILE_IDENTIFIER_TYPE* file, int16_t command, int32_t frame)
{
    joint_image_file_set(document, dancer, joint, file, command, frame);
    return false;
}

uint8_t acc_command_function_render_preview_export_f(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode != 0 && mode != 1) return 0;
    const int32_t document = dance_of(target);
    if (document < 0) return 0;
    if (mode == 0) return 1;
    acw_animation_camera_window_class* camera = acw_animation_camera_window_get_f(target);
    if (!camera || !camera->animation_view_get_f()) return 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** export_settings =
        rst_render_settings_dir_get_with_elements_f(document, kExportSettings);
    if (!export_settings) return 0;
    // The update has to fall between the two changes of settings: the frame is drawn with the
    // export settings, and then the view settings are put back. No setting is edited here, so the
    // document is not marked as changed.
    camera->render_settings_hndl_change(export_settings);
    camera->animation_view_get_f()->update(1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** view_settings = rst_render_settings_dir_get_with_elements_f(document, kViewSettings);
    if (!view_settings) return 0;
    camera->render_settings_hndl_change(view_settings);
    return 1;
}

uint8_t acc_command_function_render_export_settings_set(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode != 0 && mode != 1) return 0;
    const int32_t document = dance_of(target);
    if (document < 0) return 0;
    if (mode == 0) return 1;
    DT_DATA_DIRECTORY_TYPE_STRUCT** export_settings =
        rst_render_settings_dir_get_with_elements_f(document, kExportSettings);
    if (!export_settings) return 0;
    // Cancel, or a dialog that could not open, leaves the dance as it was.
    if (!rrd_renderer_dialog_class::do_f(export_settings, document)) return 0;
    settings_changed(document);
    return 1;
}

uint8_t acc_command_function_animation_camera_window_new(int16_t command, intptr_t, int32_t target, char mode)
{
    if (mode != 0 && mode != 1) return 0;
    const int32_t document = dance_of(target);
    if (document < 0) return 0;
    // Searched for before any camera window is created, so the source can't be the window made
    // below. It supplies the frame and selection to carry over, and in mode 0 its kind decides the
    // check mark.
    const int32_t source = vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 1);
    if (mode == 0) {
        if (source != -1) cm_command_check_set(command, vw_view_window_kind_get_f(source) == DW_KIND_CAMERA ? 1 : 0);
        return 1;
    }
    if (!kca_component_manager_get_f()) return 0;
    int32_t camera = vw_view_window_find_f(document, DW_KIND_CAMERA, VW_FIND_FROM_START, 1);
    bool created = false;
    if (camera == -1) {
        camera = ws_window_create_from_document_f(document, DW_KIND_CAMERA);
        // The fallback to a default window is taken only when the first attempt failed without
        // posting an error; with one pending the command gives up.
        if (camera == -1 && !em_error_occurred_f()) {
            gm_2d_rect_type quarter{};
            wa_window_arrange_background_layer_rect_get(&quarter);
            // Halves the width and height while keeping the top left corner. A rectangle with left
            // 0, right 1000, top 40 and bottom 640 becomes right 500 and bottom 340.
            quarter.right = int16_t(quarter.left + (quarter.right - quarter.left) / 2);
            quarter.bottom = int16_t(quarter.top + (quarter.bottom - quarter.top) / 2);
            camera = vw_view_window_create_f(DW_KIND_CAMERA, document, &quarter, 0, "Camera View");
            if (camera != -1) {
                if (source != -1 && vw_view_window_kind_get_f(source) == DW_KIND_STAGE)
                    ws_window_save_to_window(source, camera);
                wa_windows_arrange(camera, -1, -1, -1, &quarter);
            }
        }
        if (camera == -1) return 0;
        created = true;
    }
    // When the source is itself the camera window there is nothing to carry over.
    if (source != -1 && source != camera) {
        dw_dance_window_current_frame_set(camera, dw_dance_window_current_frame_get_f(source));
        DS_DANCE_SELECTION_TYPE_STRUCT** from = dn_dance_window_selection_get(source);
        DS_DANCE_SELECTION_TYPE_STRUCT** into = dn_dance_window_selection_get(camera);
        // Equal selections are skipped, so the camera window is touched and its selection shown
        // again only when the copy changes something.
        if (from && into && !dn_dance_selection_equal_f(from, into)) {
            dt_data_copy_e(from, into);
            vw_view_window_touch(camera, nullptr);
            dn_dance_window_selection_show(camera);
        }
    }
    if (created)
        vw_view_window_show(camera);
    else
        vw_view_window_select(camera);
    cm_commands_enable_handle();
    return 1;
}

void acc_animation_camera_commands_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    const binding bindings[] = {
        {"acc_command_function_render_shading_set", acc_command_function_render_shading_set},
        {"acc_command_function_render_settings_set", acc_command_function_render_settings_set},
        {"acc_command_function_background_texture_set", acc_command_function_background_texture_set},
        {"acc_command_function_stage_texture_set", acc_command_function_stage_texture_set},
        {"acc_command_function_render_preview_export_f", acc_command_function_render_preview_export_f},
        {"acc_command_function_render_export_settings_set", acc_command_function_render_export_settings_set},
        {"acc_command_function_animation_camera_window_new", acc_command_function_animation_camera_window_new},
    };
    // Each function is bound by its name string, so the spelling must match the name the command
    // tables use. The array is local, but the literals and functions it points to outlive this
    // call.
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
}
