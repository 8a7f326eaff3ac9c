// The text edit view: the editable one-line or multi-line text field of windows and
// dialogs. It has two variants, chosen when it is made. With the program's own look
// (the Appearance path) in a window, it is an edit-text control of the window layer,
// which holds the text, draws its frame and focus ring and blinks its caret; the text
// it had when it took the focus comes back when it leaves with an invalid text.
// Otherwise it draws itself: unfocused, its text lives in the text view's handle and
// the text view draws it; focused, a text-edit record of the window layer holds a
// working copy that goes back to the handle only when the focus leaves with a valid
// text. Both variants edit through the same text engine. Return,
// Enter and Escape are left to the window (default and cancel buttons). After every
// edit the parent receives the changed message (message 0, argument 0).
//
// The te_ functions wrap one text-edit record; they serve this view and the other
// text fields of the program.
#pragma once

#include <cstdint>

#include "txv_text_view.h"

class ven_view_enclosure_class;

class tev_text_edit_view : public txv_text_view {
public:
    static tev_text_edit_view* text_edit_view_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                       int16_t bottom, int16_t right, const char* text,
                                                       unsigned char border);
    // The item's rectangle and title from the enclosure's template; null when either
    // is missing. The field has a border.
    static tev_text_edit_view* text_edit_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                     int16_t id);

    bool text_edit_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                               int16_t right, const char* text, unsigned char border);

    void dispose() override;
    void draw() override;
    void hide() override;
    void show() override;
    void idle() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void bounds_calc() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    // A right-click is the old Command-click: it opens the Edit menu.
    int32_t mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void resize() override;
    uint8_t keyboard_enabled_f() override;
    uint8_t keyboard_focus_set_f() override;
    uint8_t keyboard_focus_clear_f(unsigned char force) override;
    void select_default() override;
    void string_get(char* text, int16_t size) override;
    bool string_set_e(char* text) override;
    // While the field is edited, the record's text; else the text view's.
    char** text_hndl_get_f() override;
    // Drops: the field takes text ('TEXT') only; while a drag moves over it, the
    // insertion point follows the pointer.
    uint8_t drag_acceptable_f(void* drag, gm_2d_point_type* point) override;
    uint8_t drag_data_acceptable_f(void* drag, gm_2d_point_type* point, int32_t kind) override;
    int32_t drag_data_preferred_kind_f(void* drag, gm_2d_point_type* point) override;
    bool drag_data_receive_kind_e(void* drag, gm_2d_point_type* point, int32_t kind, void* data,
                                  int32_t size) override;
    void drag_tracking_enter(void* drag) override;
    void drag_track(void* drag, gm_2d_point_type* point) override;
    void drag_tracking_leave(void* drag) override;
    int32_t drag_caret_get_f() const { return drag_caret_; }

    // Enter (3), Return (13) and Escape (27) are refused; subclasses judge the rest.
    virtual bool valid_key_f(int32_t character, int32_t key_code, int32_t modifiers);
    // Whether the text is acceptable; subclasses judge it.
    virtual bool valid_f();
    bool keyboard_focus_get_f();
    void border_rect_get(gm_2d_rect_type* rect);

    // Inserts at the selection of a focused field and sends the changed message.
    bool text_insert_e(const char* text, int32_t length);
    void text_to_edit_text_e();
    void text_from_edit_text_e();
    // The Edit commands on the focused field: 1 cut, 2 copy, 3 paste, 4 clear. Each
    // updates the field and sends the changed message.
    void edit_command_do(int16_t item);

    unsigned char border_get_f() const { return border_; }
    // The text-edit record the field is being edited through: while it has the focus,
    // its own record (self-drawn) or its control's; 0 otherwise.
    int32_t text_edit_hndl_get_f() const;
    // Whether the field is an edit-text control of the window layer.
    bool control_variant_get_f() const { return control_variant_; }
    static int16_t border_inset_get_f() { return -2; }
    // 2 for the control's frame, 1 for the self-drawn one.
    int16_t border_thickness_get_f() const { return control_variant_ ? 2 : 1; }
    static int16_t focus_rect_thickness_get_f() { return 4; }
    // How far the field's bounds reach beyond its laid-out rectangle, negated: the
    // control's frame and focus ring take -6, the self-drawn frame -2.
    int16_t total_inset_get_f() const
    {
        return int16_t(control_variant_ ? border_inset_get_f() - focus_rect_thickness_get_f() : border_inset_get_f());
    }

private:
    void record_rects_get(gm_2d_rect_type* destination, gm_2d_rect_type* view);
    void changed();
    void record_draw();
    // The record the text is edited in: the control's, or the self-drawn field's while
    // it has the focus (0 without one).
    int32_t record_f() const;

    int32_t text_edit_ = 0;
    unsigned char border_ = 0;
    int32_t drag_caret_ = -1;
    bool control_variant_ = false;
    // The control's text when it took the focus.
    char focus_text_[256] = {};
};

// Installs the view class of template edit-text items (type 16) in front of the
// hook already installed for the other item types.
void tev_template_hooks_install();

// The focused field of the window that takes the keys (the front modal window, else
// the focus window, else the front document window); null when that window's keyboard
// focus is not a text field being edited.
tev_text_edit_view* tev_focused_field_get_f();
// Lets a focused text field take the Edit commands 13 to 16 (cut, copy, paste, clear)
// ahead of the windows' command tables, from the menu and from Ctrl+X, C and V, and
// its editing keys (Home, End, forward delete) ahead of the frame commands.
void tev_edit_command_hooks_install();

// ---------------------------------------------------------------------------------
// Text-edit record wrappers. A record is a window layer's text-edit record (0 none).

int32_t te_text_edit_create_f(int32_t window, const gm_2d_rect_type* destination, const gm_2d_rect_type* view);
void te_text_edit_dispose(int32_t record);
void te_text_edit_activate(int32_t record);
void te_text_edit_deactivate(int32_t record);
void te_text_edit_idle(int32_t record);
// Takes the text a caller wrote into the record's text handle (up to its terminator,
// or the handle's end) as the record's text, keeping the selection inside it, so that
// the record lays it out from then on. Nothing when no handle was handed out.
void te_text_edit_calculate(int32_t record);
// The record's text as a handle the record owns (the text followed by a terminator,
// which the handle's size counts), brought up to date by each call and disposed with
// the record; null for no record or no memory (reported). Writing into it changes the
// record's text at the next te_text_edit_calculate.
char** te_text_edit_text_get_e(int32_t record);
bool te_text_edit_key_e(int32_t record, int32_t character);
bool te_text_edit_char_insert_e(int32_t record, int32_t character);
bool te_text_edit_insert_e(int32_t record, const char* text, int32_t length);
bool te_text_edit_text_set_e(int32_t record, const char* text, int32_t length);
int32_t te_text_edit_text_size_get_f(int32_t record);
int32_t te_text_edit_selection_size_get_f(int32_t record);
void te_text_edit_selection_set(int32_t record, int32_t start, int32_t end);
void te_text_edit_text_cut(int32_t record);
void te_text_edit_text_copy(int32_t record);
void te_text_edit_text_paste(int32_t record);
void te_text_edit_text_delete(int32_t record);
// Whether the clipboard holds text.
bool te_text_edit_scrap_size_get_f();
int32_t te_text_edit_hit_test_f(int32_t record, const gm_2d_point_type* point);
// Stores both rectangles when either differs from the record's (the text is laid out
// again); whether they differed.
bool te_text_edit_rects_set_f(int32_t record, const gm_2d_rect_type* destination, const gm_2d_rect_type* view);
// Redraws the record in its window.
void te_text_edit_update(int32_t record);
// The line an offset lies on (from 0); an offset past the text gives the line count.
int32_t te_text_edit_line_get_f(int32_t record, int32_t offset);
// A click at a window point: with the Control key (Super) held, the Edit menu; else
// it places the insertion point, extending the selection when `extend`.
void te_text_edit_click_e(int32_t record, const gm_2d_point_type* point, bool extend);
// The Edit pop-up ("Edit": Cut, Copy, Paste, Clear) 10 pixels left of and above the
// window point with its first item under the pointer; the chosen command acts on the
// record. Answers whether an item was chosen.
bool te_text_edit_menu_do_f(int32_t record, const gm_2d_point_type* point);

// Shows the drop caret at an offset: an inverted one-pixel line beside the offset's
// insertion point, as tall as its line; the same call again hides it.
void te_text_edit_caret_draw(int32_t record, int32_t offset);

// Justifications of wrapped text.
constexpr int16_t TE_JUSTIFY_LEFT = 0;
constexpr int16_t TE_JUSTIFY_CENTER = 1;
constexpr int16_t TE_JUSTIFY_RIGHT = -1;
constexpr int16_t TE_JUSTIFY_FORCE_LEFT = -2;

// Draws `length` bytes of text in the current port, wrapped into the box at spaces (a
// word wider than the box is cut between characters, never inside one), each line
// placed by the justification; a return or line feed ends a line. Clipped to the box;
// the box is not erased, so the text lies on what is drawn there already.
void te_text_box_draw(const char* text, int32_t length, const gm_2d_rect_type* box, int16_t justification);
