// The file browser window: a floating window (kind 14) that finds files and uses them
// without the Open dialog. It holds the browser panel, a preview of the selected file
// and the buttons that act on that file: open it, add its figures to the front dance,
// paste its motion into the front dance (plainly, as paste special, or onto a joint
// group), use a picture or movie as a texture, a window background or the soundtrack,
// and close what shows it. Its place, folder, kinds filter and place buttons are kept
// in the preferences ('FBWS'), so that it reopens as it was; closed by the user it
// stays closed at the next start.
#pragma once

#include <cstdint>

#include "fm_files.h"
#include "vwc_view_window.h"

class btn_button_class;
class cmb_combo_box_class;
class fbp_file_browser_panel_class;
class fpp_file_preview_panel_class;

constexpr int16_t FBW_WINDOW_KIND = 14;
constexpr int32_t FBW_SAVE_KIND = int32_t(fourcc("FBWS"));
constexpr int16_t FBW_PANEL_ID = 2000;
constexpr int16_t FBW_PREVIEW_ID = 1000;
constexpr int16_t FBW_TEXT_PASTE_ON_GROUP = 17006;
constexpr int16_t FBW_TEXT_SOUNDTRACK = 17026;
constexpr int16_t FBW_TEXT_BACKGROUND = 17065;
// Wider than this, the preview stands to the right of the panel.
constexpr int16_t FBW_WIDE_LAYOUT_WIDTH = 650;

// The buttons.
enum : int16_t {
    FBW_ITEM_OPEN = 0,
    FBW_ITEM_ADD_FIGURES = 1,
    FBW_ITEM_PASTE = 2,
    FBW_ITEM_PASTE_SPECIAL = 3,
    FBW_ITEM_PASTE_ON_GROUP = 4,
    FBW_ITEM_GROUPS = 5,
    FBW_ITEM_BACKGROUND = 6,
    FBW_ITEM_TEXTURE = 7,
    FBW_ITEM_STAGE_TEXTURE = 8,
    FBW_ITEM_SOUNDTRACK = 9,
    FBW_ITEM_CLOSE = 10,
    FBW_ITEM_COUNT = 11,
};

class fbw_file_browser_window_class : public vwc_view_window_class {
public:
    void dispose() override;
    void show() override;
    void color_setup() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    void resize_contents() override;
    uint8_t close_f(uint8_t close_option) override;
    void create_e() override;
    uint8_t file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out) override;

    // The rules that show and enable the buttons for the selected file.
    void items_enable_handle();
    void file_open_begin();
    void file_open_end();
    // Previews the selected file, or closes the preview when nothing is selected.
    void preview_file();
    void preview_close();
    // Closes the window or document that shows the file; false when none does or the
    // close was refused.
    bool file_close_f(const FM_FILE_IDENTIFIER_TYPE* file);
    bool open_f(const FM_FILE_IDENTIFIER_TYPE* file);
    bool file_select_f(const FM_FILE_IDENTIFIER_TYPE* file);
    void default_directory_display_f();

    fbp_file_browser_panel_class* panel_get_f() const { return panel_; }
    fpp_file_preview_panel_class* preview_get_f() const { return preview_; }
    ve_view_class* item_get_f(int16_t item) const { return item >= 0 && item < FBW_ITEM_COUNT ? items_[item] : nullptr; }
    // The layout's edges: the panel's bottom and right, the preview's top and left.
    void layout_get(int16_t* panel_bottom, int16_t* panel_right, int16_t* preview_top, int16_t* preview_left) const;

private:
    void layout_compute(int16_t width, int16_t height);
    void items_place();
    bool file_open_do(const FM_FILE_IDENTIFIER_TYPE* file, bool* done);
    // Whether the command ran without an error.
    bool command_with_file(int16_t command, const FM_FILE_IDENTIFIER_TYPE* file);
    void paste_do(int16_t command, const FM_FILE_IDENTIFIER_TYPE* file, bool group);

    fbp_file_browser_panel_class* panel_ = nullptr;
    fpp_file_preview_panel_class* preview_ = nullptr;
    ve_view_class* items_[FBW_ITEM_COUNT] = {};
    int16_t panel_bottom_ = 300;
    int16_t panel_right_ = -2;
    int16_t preview_top_ = 0;
    int16_t preview_left_ = 3;
};

vwc_view_window_class* fbw_file_browser_window_class_new_f();
// The front-most browser, or null.
fbw_file_browser_window_class* file_browser_get_f();
// Command 176: shows the browser, made from its saved state or at the screen's top left
// corner; a non-zero argument (the start-up call) leaves a browser the user closed closed.
uint8_t fc_command_browser_function(int16_t command, intptr_t parameter, int32_t target, char mode);
// Installs the window class of kind 14, command 176 and the file opener's preview hooks.
void fbw_file_browser_install();
