// The animation preview panel: shows an animation or figure file, or a document a dialog
// hands it, playing in a 3D animation view (or, where no renderer can be had, in a stage
// view), with a play and a stop button and, when asked for, rotate, zoom and scroll
// controls around the view.
//
// A file is turned into a private document: a dance file opened without windows (the
// open dance itself, with one more reference, when the file is open), or an animation or
// model file read through the import filters. The panel releases a document only when it
// made it for what it shows now: a document a host hands in with document_change_f is
// the host's, never released by the panel, whatever the panel showed before, nor put
// aside and replaced by the panel's file around the program's own opening of that file.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "fpn_file_panel.h"

class amv_animation_view_class;
class svc_stage_view_class;
class icb_icon_button_class;
class btn_button_class;
class txv_text_view;
class ven_view_enclosure_class;

// The message the panel sends its parent before it plays on its own, and the reply that
// forbids the play (any other reply allows it).
constexpr int32_t APP_MESSAGE_PLAY_ASK = 3;
constexpr int32_t APP_REPLY_PLAY_DENIED = int32_t(fourcc("APPD"));
constexpr int32_t APP_REPLY_PLAY_ALLOWED = int32_t(fourcc("APPS"));
// The stage view's notice that its playback stopped.
constexpr int32_t APP_MESSAGE_STAGE_PLAYBACK_ENDED = int32_t(fourcc("SVCC"));
// The panel kind the file browser and the dialogs give it.
constexpr int16_t APP_PANEL_KIND = 30;
// The children, by their ids inside the panel.
enum : int16_t {
    APP_ITEM_MAIN_VIEW = 0,
    APP_ITEM_ROTATE_BAR = 1,
    APP_ITEM_STOP = 2,
    APP_ITEM_PLAY = 3,
    APP_ITEM_RESTART = 4,
    APP_ITEM_MAKE_PREVIEW = 5,
    APP_ITEM_MESSAGE = 6,
    APP_ITEM_TURN_BAR = 7,
    APP_ITEM_TILT_BAR = 8,
    APP_ITEM_ZOOM_BAR = 9,
    APP_ITEM_SCROLL_H = 10,
    APP_ITEM_SCROLL_V = 11,
};
constexpr int16_t APP_ICON_PLAY = 490;
constexpr int16_t APP_ICON_STOP = 491;
// With fit_to_screen: the panel ends this far above the screen's bottom, is at most
// this high, and is not made at all when less than the least height is left.
constexpr int16_t APP_FIT_SCREEN_MARGIN = 40;
constexpr int16_t APP_FIT_MOST_HEIGHT = 400;
constexpr int16_t APP_FIT_LEAST_HEIGHT = 100;

class app_animation_preview_panel_class : public fpn_file_panel_class {
public:
    // Null, nothing left behind, when an error is pending after initialisation.
    static app_animation_preview_panel_class* animation_preview_panel_create_with_viewing_controls_f(
        ven_view_enclosure_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom,
        int16_t right, uint8_t view_controls, uint8_t rendered);
    // In the place of the dialog's template item `item`; null when the item cannot be
    // read or, fitted to the screen, leaves less than the least height.
    static app_animation_preview_panel_class* animation_preview_panel_create_with_viewing_controls_from_template_f(
        ven_view_enclosure_class* dialog, int16_t item, int16_t kind, uint8_t view_controls, uint8_t rendered,
        uint8_t fit_to_screen);
    static app_animation_preview_panel_class* animation_preview_panel_create_f(ve_view_class* parent, int16_t id,
                                                                               int16_t kind, int16_t top,
                                                                               int16_t left, int16_t bottom,
                                                                               int16_t right);
    // Whether an error is pending.
    bool animation_preview_panel_init_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                        int16_t bottom, int16_t right, uint8_t view_controls, uint8_t rendered);

    // ---- the file panel's operations ----
    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override;
    void file_open_begin() override;
    void file_open_end() override;
    int32_t document_id_get_f() override;

    // Shows another document (-1: nothing) and plays it; the same document changes
    // nothing. A document handed in here is the caller's: the panel never releases it.
    uint8_t document_change_f(int32_t document);
    // Hands the id to the main view, nothing else.
    void document_id_set(int32_t document);
    // Borrowed, never freed by the panel; null plays everything.
    void animation_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection) { animation_selection_ = selection; }
    void display_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    void show_paths_flag_set(int16_t mode);
    void drawing_style_set(int16_t style);
    void animate_start();
    void animate_stop();
    ve_view_class* main_view_get_f();
    void rendered_view_create_e();
    uint8_t view_controls_add_f();

    // ---- what a host or a test reads ----
    amv_animation_view_class* animation_view_get_f() const { return animation_view_; }
    svc_stage_view_class* stage_view_get_f() const { return stage_view_; }
    ve_view_class* view_control_get_f() const { return view_control_; }
    icb_icon_button_class* play_button_get_f() const { return play_button_; }
    icb_icon_button_class* stop_button_get_f() const { return stop_button_; }
    txv_text_view* message_view_get_f() const { return message_view_; }
    uint8_t document_owned_get_f() const { return document_owned_; }
    uint8_t document_native_get_f() const { return document_native_; }
    int16_t show_paths_flag_get_f() const { return show_paths_flag_; }

    // ---- view operations ----
    void dispose() override;
    void hide() override;
    void show() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void resize() override;
    bool create_e() override;

private:
    // Asks the host whether the panel may play; false when it answers 'APPD'.
    bool play_allowed_f();
    // Shows a document the panel made (or took one more reference to) for its file: the
    // panel holds one reference for what it shows, also when the same document comes
    // back from a second open.
    void owned_document_show(int32_t document);
    bool animation_view_make_f(int16_t right_anchor);
    // Shows the stop button while playing, else the play button.
    void play_stop_buttons_set(bool playing);

    svc_stage_view_class* stage_view_ = nullptr;
    amv_animation_view_class* animation_view_ = nullptr;
    ve_view_class* view_control_ = nullptr;
    icb_icon_button_class* play_button_ = nullptr;
    icb_icon_button_class* stop_button_ = nullptr;
    btn_button_class* make_preview_button_ = nullptr;
    txv_text_view* message_view_ = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** animation_selection_ = nullptr;
    uint8_t view_controls_ = 0;
    uint8_t rendered_ = 0;
    uint8_t document_owned_ = 0;
    uint8_t document_native_ = 0;
    uint8_t reopen_after_file_open_ = 0;
    int16_t show_paths_flag_ = 0;
};
