// The frame number view: the small placard at the edge of a dance window that shows the
// window's current frame (in bold) and its selection as frame numbers and as times;
// during a selection drag, the selection's length as a share of the window's range. A
// click asks for a frame to go to (command 39).
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "vic_view_item_class.h"

// The go-to-frame command of the dance windows.
constexpr int16_t FNV_GO_TO_FRAME_COMMAND = 39;
// Frames that draw no current frame: none shown, and a selection drag (show the share).
constexpr int32_t FNV_FRAME_NONE = -1;
constexpr int32_t FNV_FRAME_SHARE = -2;

class vwc_view_window_class;

class fnv_frame_number_view : public vic_view_item_class {
public:
    // Null (nothing left behind) when an error is pending afterwards.
    static fnv_frame_number_view* create_frame_number_view_f(ve_view_class* parent, int16_t id, int16_t view_kind,
                                                             int16_t top, int16_t left, int16_t bottom,
                                                             int16_t right, uint8_t display_selection,
                                                             uint8_t display_current_frame,
                                                             uint8_t display_frame_number,
                                                             uint8_t display_frame_time);

    uint8_t display_selection_get_f() const { return display_selection_; }
    uint8_t display_current_frame_get_f() const { return display_current_frame_; }
    uint8_t display_frame_number_get_f() const { return display_frame_number_; }
    uint8_t display_frame_time_get_f() const { return display_frame_time_; }
    // The range selection of the window the view sits in; null when it is no dance
    // window or holds none.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_hndl_get_f();
    // Draws the placard for `selection` at `frame`; others call it with a selection of
    // their own (a selection being dragged).
    void selection_draw(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame);

    void draw() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

private:
    uint8_t display_selection_;
    uint8_t display_current_frame_;
    uint8_t display_frame_number_;
    uint8_t display_frame_time_;
};
