// The file button: a small icon button that holds one file, folder or disk and shows
// its icon. A click reports the held item to the parent ('OPEN'); a right-click (the
// command-click) on an empty button asks the parent to fill it ('FSET') and on a filled
// one empties it; a file dropped on it replaces its item. Items the user chose are kept
// with the window's saved state, one remembered path per button in an 'FBND' directory,
// and found again when the window is restored.
#pragma once

#include <cstdint>

#include "fid_file_identifier_display.h"
#include "fm_files.h"
#include "smc_small_controls.h"
#include "tv_types.h"

class ven_view_enclosure_class;

// To the parent: the button holds an item, which the parent reads with `file_get_f`
// (the argument is 1; an argument word cannot carry the item itself).
constexpr int32_t FBN_MESSAGE_OPEN = int32_t(fourcc("OPEN"));
// To the parent: fill this empty button with the selected item (`file_change_f`).
constexpr int32_t FBN_MESSAGE_SET = int32_t(fourcc("FSET"));
// The directory of saved items inside the window-save record.
constexpr int32_t FBN_SAVE_KIND = int32_t(fourcc("FBND"));

class fbn_file_button_class : public icb_icon_button_class {
public:
    ~fbn_file_button_class() override;

    // `file` may be null (an empty button). Null, the half-made button disposed, when
    // an error is pending.
    static fbn_file_button_class* file_button_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                       int16_t bottom, int16_t right,
                                                       const FM_FILE_IDENTIFIER_TYPE* file, unsigned char framed,
                                                       unsigned char toggle_max, icb_title_position_type position);
    static fbn_file_button_class* file_button_create_from_template_f(ven_view_enclosure_class* parent, int16_t item,
                                                                     const FM_FILE_IDENTIFIER_TYPE* file,
                                                                     unsigned char framed, unsigned char toggle_max,
                                                                     icb_title_position_type position);
    bool file_button_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                            int16_t right, const FM_FILE_IDENTIFIER_TYPE* file, unsigned char framed,
                            unsigned char toggle_max, icb_title_position_type position);

    // 0 when empty; else copies the item and answers 1.
    uint8_t file_get_f(FM_FILE_IDENTIFIER_TYPE* out) const;
    // Holds the item (null: none) without redrawing; an item whose icon cannot be
    // prepared leaves the button empty. Answers 1.
    uint8_t file_set_f(const FM_FILE_IDENTIFIER_TYPE* item);
    // As file_set_f, then redraws; the item is the user's from now on (not fixed).
    uint8_t file_change_f(const FM_FILE_IDENTIFIER_TYPE* item);
    void empty();
    bool empty_get_f() const { return empty_ != 0; }
    bool fixed_get_f() const { return fixed_ != 0; }

    // ---- overrides ----
    void dispose() override;
    uint8_t drag_file_acceptable_f(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    bool drag_file_receive_e(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    int32_t parent_message_send_f(int32_t message, int32_t argument) override;
    int32_t help_description_get_f(char* text, int16_t size, gm_2d_point_type* point) override;
    uint8_t help_name_get_f(char* text, int16_t size) override;
    int32_t mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    void icon_draw() override;

private:
    FM_FILE_IDENTIFIER_TYPE file_ = {};
    uint8_t empty_ = 1;
    FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE display_data_ = {nullptr};
    uint8_t fixed_ = 0;
};
