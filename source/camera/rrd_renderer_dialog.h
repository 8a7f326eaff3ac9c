// The render settings dialog: the renderer, its own configuration, the shading and the
// drawing switches of one of a dance's render-settings directories, each change shown at
// once in a live preview of the dance. It edits the directory in place; Cancel puts it
// back as it was (a renderer's own configuration, written into the dance as it is
// changed, stays).
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "rst_render_settings.h"

class amv_animation_view_class;
class cmb_combo_box_class;

// The items of the dialog's template.
enum : int16_t {
    RRD_ITEM_PREVIEW = 3,
    RRD_ITEM_RENDERER = 4,
    RRD_ITEM_CONFIGURE = 5,
    RRD_ITEM_SHADING = 6,
    RRD_ITEM_BACKGROUND = 7,
    RRD_ITEM_STAGE = 8,
    RRD_ITEM_TEXTURES = 9,
    RRD_ITEM_ANTIALIAS = 10,
    RRD_ITEM_TRANSPARENCY = 11,
    RRD_ITEM_BACKFACE_REMOVAL = 12,
    RRD_ITEM_BORDER = 13,
    // The preview's bars: vertical and horizontal scroll, x and y turn, zoom.
    RRD_ITEM_PREVIEW_V_SCROLL = 14,
    RRD_ITEM_PREVIEW_H_SCROLL = 15,
    RRD_ITEM_PREVIEW_X_BAR = 16,
    RRD_ITEM_PREVIEW_Y_BAR = 17,
    RRD_ITEM_PREVIEW_ZOOM = 18,
};
// The names of the three shadings, in the combo box's order.
constexpr int32_t RRD_TEXT_SHADING_FIRST = 17029;
constexpr int16_t RRD_DIALOG_TEMPLATE = 4100;
constexpr int16_t RRD_COMMAND_EXPORT_SETTINGS = 210;

class rrd_renderer_dialog_class : public dtd_data_dialog_class {
public:
    ~rrd_renderer_dialog_class() override;

    // Runs the dialog on the settings for the document's dance; true when it ended with
    // OK, false when it could not be opened or was cancelled (the settings back as they were).
    static bool do_f(rst_render_settings_hndl_type settings, int32_t document);

    // Opens the dialog (the window index, -1 on failure) without running it.
    int32_t renderer_dialog_init_e(rst_render_settings_hndl_type settings, int32_t document);

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void show() override;
    void item_values_set_e() override;
    bool item_values_store_f() override;

    amv_animation_view_class* preview_get_f() const { return preview_; }
    cmb_combo_box_class* renderer_combo_get_f() const { return renderer_combo_; }
    cmb_combo_box_class* shading_combo_get_f() const { return shading_combo_; }

    // The chosen row's renderer becomes the settings' renderer and the preview's;
    // false without a renderer in the preview.
    bool renderer_menu_handle_f();
    // The renderer's own configuration dialog; false when it has none or the
    // configuration could not be kept.
    bool renderer_configure_handle_f();

protected:
    // The preview over the rectangle (tests give their own renderer here).
    virtual amv_animation_view_class* preview_create_f(int16_t top, int16_t left, int16_t bottom, int16_t right);

private:
    rst_render_settings_hndl_type settings_get_f() const;
    bool preview_item_create_f();
    bool renderer_combo_create_f();
    void preview_refresh();
    void switches_store(int16_t item);

    amv_animation_view_class* preview_ = nullptr;
    cmb_combo_box_class* renderer_combo_ = nullptr;
    cmb_combo_box_class* shading_combo_ = nullptr;
    int32_t document_ = -1;
};
