// Views for tests: a window root that records what it is asked to invalidate, plain
// views and enclosures whose answers a test sets, and a control with a value and a
// text. Every call a test view receives is written to a shared log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "ev_event.h"
#include "gm_graphic_mgr.h"
#include "hk_hooks.h"
#include "veh_view_hooks.h"
#include "os_off_screen.h"
#include "pl_graphics.h"
#include "pl_window.h"
#include "ve_view.h"
#include "ven_view_enclosure.h"
#include "vw_redraw_interrupt.h"
#include "wm_current_window.h"

// Gives tests views whose answers are set through plain fields, and records what reaches them as
// short texts in one log. A test builds a tree with make_root and make_view, sends it events, then
// compares the log, the root's list of touched rectangles or the pixels of the window behind it.
// The log is a static inside an inline function, so the files that include this share a single
// list, created on first use. ViewsTest clears it together with the layers' global state before
// and after a test, so entries do not carry over.
inline std::vector<std::string>& views_log()
{
    static std::vector<std::string> log;
    return log;
}

// The order is top, left, bottom, right: {10, 20, 30, 40} becomes "10,20,30,40". Expectations on
// TestRoot's touched list have to be spelled the same way.
inline std::string rect_text(const gm_2d_rect_type& r)
{
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

// A leaf view with scripted answers.
class TestView : public ve_view_class {
public:
    std::string name;
    int32_t down_result = VE_MOUSE_DEFAULT;
    int32_t move_result = VE_MOUSE_DEFAULT;
    int32_t up_result = VE_MOUSE_DEFAULT;
    uint8_t click_result = 0;
    uint8_t takes_focus = 0;
    uint8_t gives_up_focus = 1;
    uint8_t handles_key = 0;
    uint8_t accepts_drag = 0;
    // Zero and above is a real answer that ends the message here, so 0 is not the same as leaving
    // the field alone.
    int32_t message_answer = -1;  // -1: pass the message on
    // Only the height is tested: the paint happens when bottom is greater than top, whatever left
    // and right say.
    gm_2d_rect_type draw_paint = {0, 0, 0, 0};  // painted black on draw when not empty
    bool log_hooks = false;  // log the drawing-context hooks too

    // The base class runs for its side effects, but its answer is dropped and down_result is
    // returned. The log entry is written after the base call, so what that call logs comes first.
    int32_t mouse_down_f(gm_2d_point_type* p, int32_t m, int32_t w) override
    {
        ve_view_class::mouse_down_f(p, m, w);
        views_log().push_back(name + ".down");
        return down_result;
    }
    int32_t mouse_move_f(gm_2d_point_type* p, int32_t m, int32_t w) override
    {
        ve_view_class::mouse_move_f(p, m, w);
        views_log().push_back(name + ".move");
        return move_result;
    }
    // Unlike down and move, this does not call the base class, so a test gets up_result and the
    // log entry and nothing else.
    int32_t mouse_up_f(gm_2d_point_type*, int32_t, int32_t) override
    {
        views_log().push_back(name + ".up");
        return up_result;
    }
    // Here the order is reversed: the entry is logged before the base class runs, and the base
    // class's own answer is returned, so there is no scripted result for a right click.
    int32_t mouse_right_down_f(gm_2d_point_type* p, int32_t m, int32_t w) override
    {
        views_log().push_back(name + ".right_down");
        return ve_view_class::mouse_right_down_f(p, m, w);
    }
    uint8_t click_f(gm_2d_point_type*, int32_t, int32_t) override
    {
        views_log().push_back(name + ".click");
        return click_result;
    }
    uint8_t keyboard_enabled_f() override { return takes_focus; }
    uint8_t keyboard_focus_clear_f(unsigned char) override { return gives_up_focus; }
    void select_default() override { views_log().push_back(name + ".select_default"); }
    // The character code goes into the log in decimal, so Return arrives as name + ".key13".
    uint8_t key(int32_t c, int32_t, int32_t, int32_t) override
    {
        views_log().push_back(name + ".key" + std::to_string(c));
        return handles_key;
    }
    void draw() override
    {
        views_log().push_back(name + ".draw");
        if (draw_paint.bottom > draw_paint.top) {
            // The push makes this view the current one for the painting below and has to be
            // matched by the pop, or the view would stay current after draw returns.
            current_view_push_set();
            pl::fore_color_set(pl::Rgb16{0, 0, 0});
            pl::paint_rect(pl::Rect{draw_paint.top, draw_paint.left, draw_paint.bottom, draw_paint.right});
            current_view_pop();
        }
    }
    void update(unsigned char) override { views_log().push_back(name + ".update"); }
    void view_push() override
    {
        // Off by default because draw pushes and pops the view itself, which could mix hook
        // entries into logs that only ask about drawing.
        if (log_hooks) views_log().push_back(name + ".view_push");
    }
    void view_pop() override
    {
        if (log_hooks) views_log().push_back(name + ".view_pop");
    }
    uint8_t drag_acceptable_f(void*, gm_2d_point_type*) override { return accepts_drag; }
    void drag_tracking_enter(void*) override { views_log().push_back(name + ".drag_enter"); }
    void drag_tracking_leave(void*) override { views_log().push_back(name + ".drag_leave"); }
    void drag_track(void*, gm_2d_point_type*) override { views_log().push_back(name + ".drag_track"); }
    uint8_t drag_file_acceptable_f(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE*) override
    {
        views_log().push_back(name + ".file_acceptable");
        return accepts_drag;
    }
    void childs_contents_changed(ve_view_class*, ve_view_class*, int32_t a) override
    {
        views_log().push_back(name + ".contents_changed" + std::to_string(a));
    }
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        if (message_answer >= 0) return message_answer;
        return ve_view_class::childs_message_f(child, message, argument);
    }
};

// An enclosure with scripted focus and drag answers.
class TestEnclosure : public ven_view_enclosure_class {
public:
    std::string name;
    uint8_t takes_focus = 0;
    int32_t move_result_override = -1;
    int16_t scroll_h = 0, scroll_v = 0;  // a scrolled item's displacement
    uint8_t keyboard_enabled_f() override { return takes_focus; }
    // Scrolling moves the origin against the displacement: with bounds_.left at 10 and scroll_h at
    // 4 the origin is 6. With both displacements 0 it is the top left corner of the bounds.
    void origin_get(int16_t* h, int16_t* v) override
    {
        *h = int16_t(bounds_.left - scroll_h);
        *v = int16_t(bounds_.top - scroll_v);
    }
    void select_default() override { views_log().push_back(name + ".select_default"); }
    void childs_contents_changed(ve_view_class*, ve_view_class*, int32_t a) override
    {
        views_log().push_back(name + ".contents_changed" + std::to_string(a));
    }
    int32_t mouse_move_f(gm_2d_point_type* p, int32_t m, int32_t w) override
    {
        // The base class is called first, so entries written by views it passes the move to stand
        // before this one, and the logged number is the answer it came back with.
        const int32_t r = ven_view_enclosure_class::mouse_move_f(p, m, w);
        views_log().push_back(name + ".move=" + std::to_string(r));
        return r;
    }
};

// A window root: records invalidations instead of passing them to a platform window.
class TestRoot : public TestEnclosure {
public:
    std::vector<std::string> touched;
    // A null rectangle is recorded as the whole bounds, so a test sees the same text for
    // touch(nullptr) as for touching the full root.
    void touch(gm_2d_rect_type* rect) override
    {
        touched.push_back(rect_text(rect ? *rect : bounds_));
    }
};

// A control view: a value and a text.
class TestControl : public TestEnclosure {
public:
    int32_t value = 0;
    std::string text;
    int32_t value_get_f() override { return value; }
    void value_set(int32_t v) override { value = v; }
    // snprintf cuts the text to size - 1 bytes and ends it with a zero, so size has to count the
    // terminator.
    void string_get(char* out, int16_t size) override
    {
        std::snprintf(out, size_t(size), "%s", text.c_str());
    }
    bool string_set_e(char* t) override
    {
        text = t;
        // The answer is the global error state, not the outcome of this assignment: an error
        // already pending is reported here too.
        return em_error_occurred_f();
    }
    void long_set(int32_t v) override { text = std::to_string(v); }
    // The answer is 1 whatever the text holds; atoi turns a text that does not start with a number
    // into 0.
    uint8_t long_get_f(int32_t* out) override
    {
        *out = std::atoi(text.c_str());
        return 1;
    }
};

template <class T>
T* make_view(ve_view_class* parent, int32_t id, gm_2d_rect_type anchors, const std::string& name = "",
             int16_t kind = 100)
{
    // T needs a name field and init_view. The view is allocated here and handed out as a plain
    // pointer.
    T* view = new T;
    view->name = name;
    view->init_view(kind, id, &anchors);
    if (parent) {
        // The view joins its parent before its bounds are calculated, so the calculation can take
        // the parent into account. Without a parent that step is left to the caller, as make_root
        // does.
        parent->child_add_e(view);
        view->bounds_calc();
    }
    return view;
}

class ViewsTest : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        reset();
    }
    void TearDown() override
    {
        // The root is disposed while the window and graphics layers still hold its state;
        // resetting them first would take the window away beneath it. The reset afterwards also
        // drops log entries written during disposal.
        if (root) root->dispose();
        root = nullptr;
        reset();
    }
    static void reset()
    {
        pl::window_layer_reset();
        pl::graphics_layer_reset();
        gm_test_reset();
        os_test_reset();
        ev_test_reset();
        ve_view_class::current_view_test_reset();
        wm_current_window_test_reset();
        vw_redraw_interrupt_test_reset();
        views_log().clear();
    }

    // A window root of kind `kind` covering {0, 0, height, width}; with `window`, a
    // visible white platform window of that size behind it.
    TestRoot* make_root(int16_t width = 300, int16_t height = 200, int16_t kind = 2, bool window = false)
    {
        gm_2d_rect_type r = {0, 0, height, width};
        root = make_view<TestRoot>(nullptr, 0, r, "root", kind);
        root->bounds_calc();
        root->clip_calc();
        if (window) {
            // The window's corner is at top 60, left 40: the default 300 by 200 root gets the
            // rectangle {60, 40, 260, 340}. The root itself keeps its bounds at 0, 0.
            platform_window = pl::window_create(pl::Rect{60, 40, int16_t(60 + height), int16_t(40 + width)}, "Views",
                                                true, pl::WindowStyle{}, 0);
            root->window_id_set(platform_window);
        }
        return root;
    }

    // Needs a root made with window set, and x and y inside it. The row length is in bytes, so the
    // row offset is added to the byte pointer before the cast; x then counts whole 32-bit pixels.
    uint32_t pixel(int x, int y) const
    {
        const pl::PixelBuffer b = pl::window_backing(platform_window);
        return reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x];
    }

    // TearDown disposes the root held here, so a test makes one root; a second make_root would
    // replace the pointer.
    TestRoot* root = nullptr;
    int32_t platform_window = 0;
};
