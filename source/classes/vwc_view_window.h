// The class of every window: the root enclosure of a window's view tree tied to one
// platform window and to one slot of the window registry. Besides its views it holds
// the document it shows, its layer, its number among the windows of its document and
// kind, its title, its size limits and size box, and the result of a modal run.
//
// Outside the view framework windows are addressed by window index only (the slot
// number, also the object's data id); see vw_view_window.h.
#pragma once

#include <cstdint>

#include "ven_view_enclosure.h"

struct FM_FILE_IDENTIFIER_TYPE;

constexpr int16_t VWC_TITLE_SIZE = 256;

// The window's user rectangle (its unzoomed placement) as kept in a window-save
// record: a child record of kind 44 without elements.
#pragma pack(push, 2)
struct VW_VIEW_WINDOW_USER_RECT_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    gm_2d_rect_type user_rect;
};
#pragma pack(pop)
static_assert(sizeof(VW_VIEW_WINDOW_USER_RECT_TYPE) == 92);

class vwc_view_window_class : public ven_view_enclosure_class {
public:
    // Takes a free registry slot, creates the platform window and the contents
    // (create_e), brings the window to front and shows it when initially visible.
    // The slot (window index), or -1 after reporting the failure; on failure the
    // object has been disposed.
    int32_t init_view_window(int16_t kind, int32_t document_id, gm_2d_rect_type* rect, int32_t user_data,
                             const char* title, uint8_t initially_visible, uint8_t resizable,
                             int16_t window_definition, int16_t layer);

    // ---- overrides of the view and enclosure ----
    void dispose() override;
    void update(unsigned char all) override;
    void touch(gm_2d_rect_type* rect) override;
    void untouch(gm_2d_rect_type* rect) override;
    void hide() override;
    void show() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    // Foreground colour 1 of the colour table, the window background colour 5.
    void color_setup() override;
    void back_color_set(const gm_color_type* color) override;
    void bounds_get(gm_2d_rect_type* rect) override;
    void activate() override;
    void deactivate() override;
    void resize() override;
    void size_set(int16_t width, int16_t height) override;
    void resize_contents() override;
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;

    // ---- operations the window adds ----
    // Closes the window (and its document when it is the document's last window);
    // 0 when closing was refused.
    virtual uint8_t close_f(uint8_t close_option);
    // Builds the contents; failures go to the error stack.
    virtual void create_e();
    virtual uint8_t file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out);
    virtual uint8_t file_identifier_any_get_f(FM_FILE_IDENTIFIER_TYPE* out);
    // Stores the result and hides the window, which ends a modal run.
    virtual void modal_end(int32_t result);
    // Runs the event loop while the window is visible; the modal result.
    virtual int32_t modal_handle_f();
    // Moves the top left corner of the content to (h, v) in screen coordinates.
    virtual void move(int16_t h, int16_t v);
    virtual void moved();
    virtual int32_t selection_size_get_f();
    virtual void selection_changed();
    virtual void size_limits_get_f(int16_t* min_width, int16_t* min_height, int16_t* max_width,
                                   int16_t* max_height);
    // Whole-screen mode: the item whose id whole_screen_item_id_get_f names fills the
    // screen that overlaps the window most, with the menu bar hidden. The start answers
    // 0 when the mode is on already or the screen cannot be taken over (nothing changes).
    virtual uint8_t whole_screen_start_f();
    virtual void whole_screen_end();
    virtual int16_t whole_screen_item_id_get_f();

    // ---- non-virtual operations ----
    void title_set(const char* title);
    void title_get(char* out);
    void screen_rect_get(gm_2d_rect_type* out);
    // Places the window in front of every window of its layer and behind the windows
    // of smaller layers.
    void bring_to_front();
    // Clears the kind-hidden mark, shows the window and brings it to front.
    void select();
    // Moves the window to the middle of the screen under the mouse, a third of the free
    // height down (and 10 pixels more).
    void center_on_screen();

    int32_t document_id_get_f() const { return document_id_; }
    int16_t window_layer_get_f() const { return layer_; }
    void window_layer_set(int16_t layer) { layer_ = layer; }
    int16_t window_number_get_f() const { return window_number_; }
    uint8_t kind_hidden_get_f() const { return kind_hidden_; }
    void kind_hidden_set(uint8_t hidden) { kind_hidden_ = hidden; }
    int32_t modal_result_get_f() const { return modal_result_; }
    void modal_result_set(int32_t result) { modal_result_ = result; }
    uint8_t resizeable_get_f() const { return resizable_; }
    uint8_t whole_screen_get_f() const { return whole_screen_; }
    // The window manager's slot of the window, -1 for none.
    int16_t wm_id_get_f() const;

protected:

    int32_t document_id_;
    int16_t layer_;
    uint8_t kind_hidden_;
    int16_t window_number_;
    int32_t modal_result_;
    uint8_t whole_screen_;
    gm_2d_rect_type saved_window_rect_;
    gm_2d_rect_type saved_item_bounds_;
    char title_[VWC_TITLE_SIZE];
    int16_t min_width_;
    int16_t min_height_;
    int16_t max_width_;
    int16_t max_height_;
    uint8_t resizable_;
    // Whether the object holds a registry slot (the platform window is window_id_).
    uint8_t registered_;
};
