/*
 * Runs a modal dialog that edits one render-settings directory in place and shows the result in a
 * live preview. do_f opens the dialog and runs it; item_create_f builds the special items, and
 * item_values_set_e fills them from the records. After that, childs_message_f writes each change
 * into the records and has the preview draw again. The records are the shared state: the controls
 * write to them and the preview is given the same handle. The preview has to be created before the
 * renderer list, which refuses to be built without it.
 */
#include "rrd_renderer_dialog.h"

#include <cstring>

#include "amv_animation_view.h"
#include "bdv_border_view.h"
#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "kca_component_manager.h"
#include "llri_low_level_renderer.h"
#include "pmc_popup_menu.h"
#include "ric_renderer_choice.h"
#include "skv_utils.h"
#include "st_strings.h"
#include "vw_view_window.h"

namespace {

// The window kind of the render settings dialog.
constexpr int16_t kRendererDialogWindowKind = 25;
constexpr int32_t kShadingCount = 3;

// Looks the record up afresh on each call and answers null when the directory has none, so callers
// test the pointer before using it.
RST_RENDER_ATTRIBUTES_TYPE* attributes_of(rst_render_settings_hndl_type settings)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = rst_render_attributes_get_f(settings);
    return record ? reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*record) : nullptr;
}

RST_RENDER_PROPS_TYPE* props_of(rst_render_settings_hndl_type settings)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = rst_render_props_get_f(settings);
    return record ? reinterpret_cast<RST_RENDER_PROPS_TYPE*>(*record) : nullptr;
}

RST_RENDER_SETTINGS_NAME_TYPE* name_of(rst_render_settings_hndl_type settings)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = rst_render_name_get_f(settings);
    return record ? reinterpret_cast<RST_RENDER_SETTINGS_NAME_TYPE*>(*record) : nullptr;
}

} // namespace

rrd_renderer_dialog_class::~rrd_renderer_dialog_class() = default;

rst_render_settings_hndl_type rrd_renderer_dialog_class::settings_get_f() const
{
    return data_modified_get_f();
}

int32_t rrd_renderer_dialog_class::renderer_dialog_init_e(rst_render_settings_hndl_type settings, int32_t document)
{
    // Set before the dialog is opened, because creating the preview and the renderer list both
    // read it.
    document_ = document;
    char title[ST_STRING_SIZE] = "";
    cm_command_name_get_f(RRD_COMMAND_EXPORT_SETTINGS, title);
    return data_dialog_init_e(kRendererDialogWindowKind, DIC_MOVABLE_MODAL_DEFINITION, title, RRD_DIALOG_TEMPLATE,
                              settings);
}

bool rrd_renderer_dialog_class::do_f(rst_render_settings_hndl_type settings, int32_t document)
{
    if (!settings) return false;
    auto* dialog = new rrd_renderer_dialog_class;
    // A dialog that could not be opened has already been taken down.
    if (dialog->renderer_dialog_init_e(settings, document) == -1) return false;
    return dialog->modal_ok_run_f();
}

void rrd_renderer_dialog_class::create_e()
{
    text_font_set(0);
    dtd_data_dialog_class::create_e();
}

void rrd_renderer_dialog_class::show()
{
    dtd_data_dialog_class::show();
    // The window's update passes never draw the group border made before the window
    // was first shown: everything is drawn once now, the border first.
    draw();
}

amv_animation_view_class* rrd_renderer_dialog_class::preview_create_f(int16_t top, int16_t left, int16_t bottom,
                                                                      int16_t right)
{
    return create_animation_view_f(this, RRD_ITEM_PREVIEW, top, left, bottom, right, document_);
}

bool rrd_renderer_dialog_class::preview_item_create_f()
{
    gm_2d_rect_type r;
    // The preview is not built from the template by itself: the template only supplies the
    // rectangle, and preview_create_f makes the view that fills it.
    if (!template_item_bounds_get_f(RRD_ITEM_PREVIEW, &r)) return false;
    preview_ = preview_create_f(r.top, r.left, r.bottom, r.right);
    if (!preview_) return false;
    // The preview turns and zooms with the standard bars around it.
    if (!skv_joint_select_view_controls_add_f(preview_, RRD_ITEM_PREVIEW_V_SCROLL, RRD_ITEM_PREVIEW_H_SCROLL,
                                              RRD_ITEM_PREVIEW_X_BAR, RRD_ITEM_PREVIEW_Y_BAR, RRD_ITEM_PREVIEW_ZOOM, -1))
        return false;
    {
        // A renderer that refuses some of the settings still previews the others.
        em_error_count_guard keep;
        preview_->render_settings_hndl_set(settings_get_f());
    }
    // The size is given after the settings and before the pass, the same order that
    // renderer_menu_handle_f and preview_refresh follow together.
    preview_->resize();
    preview_->submit_f();
    return true;
}

bool rrd_renderer_dialog_class::renderer_combo_create_f()
{
    renderer_combo_ = cmb_combo_box_class::combo_box_create_from_template_f(this, RRD_ITEM_RENDERER, 0, 0, 0);
    if (!renderer_combo_ || !preview_) return false;
    // The name to select is sought in three places, each tried only while the buffer is still
    // empty: the name record of the settings, the document's current renderer, then the renderer
    // the preview already holds.
    char wanted[RST_NAME_SIZE] = "";
    if (RST_RENDER_SETTINGS_NAME_TYPE* stored = name_of(settings_get_f())) {
        // The whole 256-byte field is copied and the last byte forced to zero, so a stored name
        // without a terminator still ends inside the buffer.
        std::memcpy(wanted, stored->name, RST_NAME_SIZE);
        wanted[RST_NAME_SIZE - 1] = 0;
    }
    // A failed lookup may have left text behind; clearing the first byte lets the next source be
    // tried.
    if (!wanted[0] && !ric_current_renderer_name_get_f(document_, wanted)) wanted[0] = 0;
    llri_low_level_renderer_intf* renderer = preview_->renderer_get_f();
    if (!wanted[0] && renderer) renderer->current_renderer_name_get_f(wanted);
    wanted[RST_NAME_SIZE - 1] = 0;
    kca_component_manager_class* manager = kca_component_manager_get_f();
    if (!manager) return false;
    const int32_t count = int32_t(manager->num_components_of_type_f(INTF_ID_RENDERER));
    // With no renderer components registered the list still gets one row: the name of the
    // preview's renderer, or the wanted name when that is empty.
    if (count == 0) {
        char built_in[RST_NAME_SIZE] = "";
        if (renderer) renderer->current_renderer_name_get_f(built_in);
        built_in[RST_NAME_SIZE - 1] = 0;
        renderer_combo_->row_append_string_f(built_in[0] ? built_in : wanted);
        renderer_combo_->row_selected_set(0);
        return true;
    }
    // Row 0 stays selected when no component bears the wanted name.
    int16_t selected = 0;
    for (int32_t i = 0; i < count; ++i) {
        kca_component_agent_class* agent = manager->get_by_type_and_index_f(INTF_ID_RENDERER, i);
        if (!agent) continue;
        char name[RST_NAME_SIZE] = "";
        agent->name_get_f(name);
        name[RST_NAME_SIZE - 1] = 0;
        // The name is already in the local buffer, so the agent can be released here, ahead of the
        // test that skips nameless components; otherwise those would be left unreleased.
        manager->component_release_f(agent);
        if (!name[0]) continue;
        // The answer is used as the number of rows after appending, so the new row is one less.
        // The loop index would not do, since skipped components add no row: if component 0 has no
        // name and component 1 matches, rows is 1 and the selected row is 0.
        const int16_t rows = renderer_combo_->row_append_string_f(name);
        if (std::strncmp(name, wanted, RST_NAME_SIZE) == 0) selected = int16_t(rows - 1);
    }
    renderer_combo_->row_selected_set(selected);
    return true;
}

uint8_t rrd_renderer_dialog_class::item_create_f(int16_t item)
{
    switch (item) {
    case RRD_ITEM_PREVIEW:
        return preview_item_create_f() ? 1 : 0;
    case RRD_ITEM_RENDERER:
        return renderer_combo_create_f() ? 1 : 0;
    case RRD_ITEM_SHADING: {
        shading_combo_ = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        if (!shading_combo_) return 0;
        // The texts are appended in the order of the shading values, so a row number is also a
        // shader value: text 17029 is row 0 (flat) and text 17031 is row 2 (Phong).
        // item_values_set_e and item_values_store_f rely on this.
        for (int32_t k = 0; k < kShadingCount; ++k) {
            char text[ST_STRING_SIZE] = "";
            st_string_get_f(text, RRD_TEXT_SHADING_FIRST + k);
            shading_combo_->row_append_string_f(text);
        }
        return 1;
    }
    case RRD_ITEM_BORDER:
        return bdv_border_view::border_view_create_from_template_f(this, item) ? 1 : 0;
    default:
        return dtd_data_dialog_class::item_create_f(item);
    }
}

void rrd_renderer_dialog_class::item_values_set_e()
{
    rst_render_settings_hndl_type settings = settings_get_f();
    if (RST_RENDER_ATTRIBUTES_TYPE* a = attributes_of(settings)) {
        if (shading_combo_) shading_combo_->row_selected_set(int16_t(a->shader));
        item_value_set_e(RRD_ITEM_TEXTURES, a->textures ? 1 : 0);
        item_value_set_e(RRD_ITEM_ANTIALIAS, a->antialias ? 1 : 0);
        item_value_set_e(RRD_ITEM_TRANSPARENCY, a->transparency ? 1 : 0);
        item_value_set_e(RRD_ITEM_BACKFACE_REMOVAL, a->backface_removal ? 1 : 0);
    }
    if (RST_RENDER_PROPS_TYPE* p = props_of(settings)) {
        item_value_set_e(RRD_ITEM_BACKGROUND, p->background ? 1 : 0);
        item_value_set_e(RRD_ITEM_STAGE, p->stage ? 1 : 0);
    }
    // Runs last, and not only for display: it copies the selected row's name into the name record,
    // hands the settings to the preview and sets the state of the Configure button. Its answer is
    // not needed here.
    renderer_menu_handle_f();
}

// Copies one switch from its control to its field, reduced to 0 or 1. An item that is not a switch
// changes nothing, and neither does one whose record is missing.
void rrd_renderer_dialog_class::switches_store(int16_t item)
{
    rst_render_settings_hndl_type settings = settings_get_f();
    const uint8_t on = item_value_get_f(item) ? 1 : 0;
    RST_RENDER_ATTRIBUTES_TYPE* a = attributes_of(settings);
    RST_RENDER_PROPS_TYPE* p = props_of(settings);
    switch (item) {
    case RRD_ITEM_BACKGROUND: if (p) p->background = on; break;
    case RRD_ITEM_STAGE: if (p) p->stage = on; break;
    case RRD_ITEM_TEXTURES: if (a) a->textures = on; break;
    case RRD_ITEM_ANTIALIAS: if (a) a->antialias = on; break;
    case RRD_ITEM_TRANSPARENCY: if (a) a->transparency = on; break;
    case RRD_ITEM_BACKFACE_REMOVAL: if (a) a->backface_removal = on; break;
    default: break;
    }
}

bool rrd_renderer_dialog_class::item_values_store_f()
{
    // Depends on the six switch items having consecutive numbers, 7 to 12. A new item placed
    // between them would be passed to switches_store as well, and a switch numbered outside the
    // range would be missed.
    for (int16_t item = RRD_ITEM_BACKGROUND; item <= RRD_ITEM_BACKFACE_REMOVAL; ++item) switches_store(item);
    if (RST_RENDER_ATTRIBUTES_TYPE* a = attributes_of(settings_get_f()); a && shading_combo_) {
        const int32_t row = shading_combo_->value_get_f();
        // A row outside 0 to 2 leaves the stored shader as it was.
        if (row >= 0 && row < kShadingCount) a->shader = rst_shading_type(row);
    }
    return true;
}

void rrd_renderer_dialog_class::preview_refresh()
{
    if (!preview_) return;
    {
        // The inner block ends the guard before the pass is drawn, so it covers only the handing
        // over of the settings.
        em_error_count_guard keep;
        preview_->render_settings_hndl_set(settings_get_f());
    }
    preview_->submit_f();
}

// The choice makes a round trip: list text to name record, settings to preview, then the name of
// the renderer the preview really holds back to the list. If the preview ends up with a different
// renderer from the one picked, the list moves to that one.
bool rrd_renderer_dialog_class::renderer_menu_handle_f()
{
    rst_render_settings_hndl_type settings = settings_get_f();
    if (renderer_combo_) {
        char text[RST_NAME_SIZE] = "";
        renderer_combo_->string_get(text, int16_t(sizeof text));
        // An empty text is not stored, so a list without a selection cannot wipe the name already
        // in the settings.
        if (RST_RENDER_SETTINGS_NAME_TYPE* stored = name_of(settings); stored && text[0])
            std::memcpy(stored->name, text, RST_NAME_SIZE);
    }
    if (preview_) {
        {
            em_error_count_guard keep;
            preview_->render_settings_hndl_set(settings);
        }
        preview_->resize();
    }
    llri_low_level_renderer_intf* renderer = preview_ ? preview_->renderer_get_f() : nullptr;
    if (!renderer) {
        // Nothing can be configured without a renderer. The false answer also makes
        // childs_message_f return 0 without refreshing the preview.
        item_enable_change(RRD_ITEM_CONFIGURE, 0);
        return false;
    }
    char current[RST_NAME_SIZE] = "";
    renderer->current_renderer_name_get_f(current);
    current[RST_NAME_SIZE - 1] = 0;
    if (renderer_combo_) {
        const int16_t row = renderer_combo_->string_find_f(current);
        // A negative row means that the list has no such name; the selection then stays where it
        // is.
        if (row >= 0) renderer_combo_->row_selected_set(row);
    }
    item_enable_change(RRD_ITEM_CONFIGURE, renderer->has_modal_configure_f() ? 1 : 0);
    return true;
}

bool rrd_renderer_dialog_class::renderer_configure_handle_f()
{
    llri_low_level_renderer_intf* renderer = preview_ ? preview_->renderer_get_f() : nullptr;
    if (!renderer || !renderer->has_modal_configure_f()) return false;
    // Saving is attempted only when modal_configure_f answers true. When it answers false the save
    // is skipped and the function still goes on to succeed; only a failed save gives false here.
    if (renderer->modal_configure_f(this) && !ric_save_render_settings_f(document_, renderer)) return false;
    preview_->touch(nullptr);
    return true;
}

int32_t rrd_renderer_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    // The base class sees each message first, and one that it handles goes no further: no record
    // is written here and the preview is not refreshed.
    if (dtd_data_dialog_class::childs_message_f(child, message, argument)) return 1;
    rst_render_settings_hndl_type settings = settings_get_f();
    if (!settings) return 0;
    // A message without a child gets item -1, which matches no case. Like any other unlisted item
    // it counts as handled, so the preview is refreshed and the answer is 1.
    const int16_t item = child ? child->id_get_f() : int16_t(-1);
    bool handled = true;
    switch (item) {
    case RRD_ITEM_RENDERER:
        handled = renderer_menu_handle_f();
        break;
    case RRD_ITEM_CONFIGURE:
        handled = renderer_configure_handle_f();
        break;
    case RRD_ITEM_SHADING: {
        char text[ST_STRING_SIZE] = "";
        if (shading_combo_) shading_combo_->string_get(text, int16_t(sizeof text));
        // The shading is found by comparing the list's text with the same three strings that
        // filled it, and the matching index becomes the shader value. A text that matches none
        // leaves the shader unchanged.
        for (int32_t k = 0; k < kShadingCount; ++k) {
            char name[ST_STRING_SIZE] = "";
            st_string_get_f(name, RRD_TEXT_SHADING_FIRST + k);
            RST_RENDER_ATTRIBUTES_TYPE* a = attributes_of(settings);
            if (a && std::strcmp(text, name) == 0) a->shader = rst_shading_type(k);
        }
        switches_store(RRD_ITEM_BACKGROUND);
        break;
    }
    case RRD_ITEM_BACKGROUND:
    case RRD_ITEM_STAGE:
    case RRD_ITEM_TEXTURES:
    case RRD_ITEM_ANTIALIAS:
    case RRD_ITEM_TRANSPARENCY:
    case RRD_ITEM_BACKFACE_REMOVAL:
        switches_store(item);
        break;
    default:
        break;
    }
    if (!handled) return 0;
    preview_refresh();
    return 1;
}
