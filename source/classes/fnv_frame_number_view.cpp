/*
 * Draws one line of text on a placard from a frame and a selection, and turns a click into a
 * command. draw() takes both from the dance window at the root and passes them to selection_draw,
 * which can also be called directly with another selection and a negative frame. The display flags
 * set at creation decide which pieces appear. The pieces are drawn one after another from a single
 * starting point, so their order in the code is their order on the placard.
 */
#include "fnv_frame_number_view.h"

#include <cstdio>

#include "clr_color.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dwc_dance_window.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"

namespace {

constexpr int16_t FNV_TEXT_SIZE = 9;
constexpr int16_t FNV_TEXT_COLOR = 9;
constexpr int16_t FNV_TIME_SIZE = 40;

// Answers null when the root is another kind of window, so callers have to check.
dwc_dance_window_class* fnv_window_of(ve_view_class* view)
{
    return dynamic_cast<dwc_dance_window_class*>(view->root_get_f());
}

void fnv_text(const char* text)
{
    char copy[64];
    // Text longer than 63 characters is cut to fit the buffer.
    std::snprintf(copy, sizeof copy, "%s", text);
    gm_2d_str_draw(copy);
}

} // namespace

fnv_frame_number_view* fnv_frame_number_view::create_frame_number_view_f(
    ve_view_class* parent, int16_t id, int16_t view_kind, int16_t top, int16_t left, int16_t bottom, int16_t right,
    uint8_t display_selection, uint8_t display_current_frame, uint8_t display_frame_number,
    uint8_t display_frame_time)
{
    // The parentheses zero the four display flags, which have no initialisers of their own, until
    // they are set after the init.
    auto* view = new fnv_frame_number_view();
    if (view->init_view_item_e(parent, id, view_kind, top, left, bottom, right, 0, "") || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    view->display_selection_ = display_selection;
    view->display_current_frame_ = display_current_frame;
    view->display_frame_number_ = display_frame_number;
    view->display_frame_time_ = display_frame_time;
    return view;
}

DS_DANCE_SELECTION_TYPE_STRUCT** fnv_frame_number_view::selection_hndl_get_f()
{
    dwc_dance_window_class* window = fnv_window_of(this);
    return window ? window->dance_selection_get_f() : nullptr;
}

void fnv_frame_number_view::draw()
{
    dwc_dance_window_class* window = fnv_window_of(this);
    if (window && dc_document_kind_get_f(window->document_id_get_f()) == DC_DOCUMENT_KIND_DANCE)
        selection_draw(selection_hndl_get_f(), window->current_frame_get_f());
    current_view_push_set();
    // The top line comes after the placard, because selection_draw clears the whole of bounds_ and
    // would wipe it.
    gm_color_foreground_set(1);
    gm_2d_move_to(bounds_.left, bounds_.top);
    gm_2d_line_to(bounds_.right, bounds_.top);
    current_view_pop();
}

void fnv_frame_number_view::selection_draw(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame)
{
    current_view_push_set();
    clear(&bounds_);
    gm_2d_rect_type placard = bounds_;
    // Widened by one on the left, right and bottom, so those edges fall just outside bounds_: left
    // 0 and right 100 become -1 and 101.
    placard.left = int16_t(placard.left - 1);
    placard.right = int16_t(placard.right + 1);
    placard.bottom = int16_t(placard.bottom + 1);
    cl_placard_draw(&placard, 1);
    clr_text_color_set(FNV_TEXT_COLOR);
    gm_text_size_set(FNV_TEXT_SIZE);
    gm_2d_move_to(int16_t(bounds_.left + 3), int16_t(bounds_.bottom - 3));

    auto* window = dynamic_cast<vwc_view_window_class*>(root_get_f());
    const int32_t document = window ? window->document_id_get_f() : -1;
    char text[FNV_TIME_SIZE + 1];
    // The negative values FNV_FRAME_NONE and FNV_FRAME_SHARE draw no current frame.
    if (display_current_frame_ && frame >= 0) {
        if (display_frame_number_) {
            dn_dance_frame_number_to_string(frame, text);
            gm_text_style_set(1);
            fnv_text(text);
            gm_text_style_set(0);
        }
        if (display_frame_time_) {
            fnv_text(" ");
            dn_dance_frame_number_to_time_string(document, frame, text, FNV_TIME_SIZE);
            fnv_text(text);
        }
    }
    if ((display_selection_ & 1) && selection && dn_dance_selection_count_get_f(selection) > 0) {
        const int32_t dancer = dn_dance_selection_dancer_id_get_f(selection, 0);
        int32_t start = 0, end = 0;
        dn_dance_selection_get_f(selection, dancer, &start, &end);
        // An empty selection resting on the current frame would only repeat the position already
        // drawn.
        if (!(start == frame && end == frame)) {
            if (display_frame_number_) {
                fnv_text(" ");
                dn_dance_frame_number_to_string(start, text);
                fnv_text(text);
                if (start != end) {
                    fnv_text("-");
                    // end is one past the last selected frame: start 10 and end 20 show as 10-19.
                    dn_dance_frame_number_to_string(end - 1, text);
                    fnv_text(text);
                    fnv_text("  ");
                }
            }
            // The selection appears in one form, with numbers taking precedence over times,
            // whereas the current frame can show both.
            if (display_frame_time_ && !display_frame_number_) {
                fnv_text(" ");
                dn_dance_frame_number_to_time_string(document, start, text, FNV_TIME_SIZE);
                fnv_text(text);
                if (start != end) {
                    fnv_text("-");
                    dn_dance_frame_number_to_time_string(document, end - 1, text, FNV_TIME_SIZE);
                    fnv_text(text);
                }
            }
            bool shown = true;
            if (frame == FNV_FRAME_SHARE) {
                DS_DANCE_SELECTION_TYPE_STRUCT** range = selection_hndl_get_f();
                int32_t range_start = 0, range_end = 0;
                if (!range || !dn_dance_selection_get_f(range, dancer, &range_start, &range_end)) {
                    shown = false;
                } else {
                    const int32_t d = range_end - range_start;
                    const int32_t d2 = end - start;
                    // Shows the given range as a whole percentage of the window's own range for
                    // the same dancer, cut and not rounded: 50 of 200 frames gives 25, 1 of 3
                    // gives 33. A zero range would mean dividing by zero and an equal one would
                    // just read 100, so both are left out.
                    if (d != 0 && d != d2) {
                        std::snprintf(text, sizeof text, " %ld", long(d2) * 100 / long(d));
                        fnv_text(text);
                        fnv_text("%");
                    }
                }
            }
            if (shown) gm_text_size_set(FNV_TEXT_SIZE);
        }
    }
    gm_text_style_set(0);
    current_view_pop();
}

uint8_t fnv_frame_number_view::click_f(gm_2d_point_type*, int32_t, int32_t)
{
    cm_command_execute(FNV_GO_TO_FRAME_COMMAND);
    return 1;
}
