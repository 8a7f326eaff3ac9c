// The base of every view: a node of a window's view tree with a rectangle in the
// window's local coordinates, layout anchors relative to its parent, a kind,
// visibility, enable and active states, stored colours and text settings, mouse
// bookkeeping and an invalid flag for interrupted redraws; and the process-wide
// current-view stack, which sets up the drawing context (the window's port, the
// view's clip, its text settings) for a view that draws, erases or measures.
//
// Almost every operation's default does nothing, forwards to the parent or answers
// 0; derived views override what they need. Results of the mouse operations:
// 0 handled, 1 keep tracking (moves and the release follow), 2 not handled,
// 3 default (nothing particular done).
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "gm_graphic_mgr.h"
#include "obc_object.h"
#include "rsc_resource_ids.h"

struct FM_FILE_IDENTIFIER_TYPE;

// Mouse results.
enum : int32_t {
    VE_MOUSE_HANDLED = 0,
    VE_MOUSE_TRACK = 1,
    VE_MOUSE_NOT_HANDLED = 2,
    VE_MOUSE_DEFAULT = 3,
};

// Which help text: name, description, disabled reason, topic.
enum : int16_t {
    VE_HELP_NAME = 0,
    VE_HELP_DESCRIPTION = 1,
    VE_HELP_DISABLED_REASON = 2,
    VE_HELP_TOPIC = 3,
};

// Help texts are string resources in blocks of 200 per view kind: the root's four
// first, then four per child in child order.
constexpr int32_t VE_HELP_STRING_BASE = RSC_HELP_STRING_BASE;
constexpr int32_t VE_HELP_STRING_KIND_BLOCK = RSC_HELP_STRING_KIND_BLOCK;
constexpr int32_t VE_HELP_STRING_CHILD_BASE = RSC_HELP_STRING_CHILD_BASE;

constexpr int16_t VE_VIEW_STACK_SIZE = 30;

class ve_view_class : public trc_tree_class {
public:
    // Sets the view up (children array, states, colours, anchors = rect); neither
    // adds it to a parent nor computes its bounds. Whether an error is pending.
    bool init_view(int16_t kind, int32_t id, gm_2d_rect_type* rect);

    void dispose() override;

    // ---- virtual operations ----
    virtual void clear(gm_2d_rect_type* rect);
    virtual void update(unsigned char erase);
    virtual void draw();
    virtual void touch(gm_2d_rect_type* rect);
    virtual void untouch(gm_2d_rect_type* rect);
    virtual void hide();
    virtual void show();
    virtual void idle();
    virtual uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when);
    virtual void color_setup();
    virtual void fore_color_set(const gm_color_type* color);
    virtual void back_color_set(const gm_color_type* color);
    virtual void bounds_get(gm_2d_rect_type* rect);
    virtual void bounds_set(gm_2d_rect_type* rect);
    virtual void bounds_calc();
    virtual void clip_calc();
    virtual void clip_set();
    virtual void clip_push_set();
    virtual void clip_pop();
    virtual uint8_t parent_bounds_get_f(gm_2d_rect_type* rect);
    virtual void activate();
    virtual void deactivate();
    virtual uint8_t hit_test_f(gm_2d_point_type* point);
    virtual uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual void enable_change(unsigned char enable);
    virtual void enable_handle();
    virtual void view_set();
    virtual void view_pop();
    virtual void view_push();
    virtual void current_view_push_set();
    virtual void origin_get(int16_t* h, int16_t* v);
    virtual ve_view_class* child_find_f(int32_t id);
    virtual int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument);
    virtual void childs_contents_changed(ve_view_class* child, ve_view_class* originator, int32_t argument);
    virtual void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument);
    virtual uint8_t drag_acceptable_f(void* drag, gm_2d_point_type* point);
    virtual uint8_t drag_data_acceptable_f(void* drag, gm_2d_point_type* point, int32_t kind);
    virtual bool drag_receive_begin_e(void* drag, gm_2d_point_type* point);
    virtual bool drag_receive_end_e(void* drag, gm_2d_point_type* point);
    virtual bool drag_data_receive_kind_e(void* drag, gm_2d_point_type* point, int32_t kind, void* data,
                                          int32_t size);
    virtual uint8_t drag_file_acceptable_f(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file);
    virtual bool drag_file_receive_e(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file);
    virtual void drag_hilite_hide(void* drag);
    virtual void drag_hilite_show(void* drag);
    virtual void drag_hilite_rect_get(gm_2d_rect_type* rect);
    virtual int32_t drag_data_preferred_kind_f(void* drag, gm_2d_point_type* point);
    virtual void drag_tracking_enter(void* drag);
    virtual void drag_track(void* drag, gm_2d_point_type* point);
    virtual void drag_tracking_leave(void* drag);
    virtual int32_t parent_message_send_f(int32_t message, int32_t argument);
    virtual void contents_changed(ve_view_class* originator, int32_t argument);
    virtual void selection_changed(ve_view_class* originator, int32_t argument);
    virtual void resize();
    virtual void text_font_set(int16_t font);
    virtual void text_size_set(int16_t size);
    virtual void text_style_set(int16_t style);
    virtual void min_size_get(int16_t* width, int16_t* height);
    virtual uint8_t keyboard_child_clear_f(unsigned char force);
    virtual uint8_t keyboard_enabled_f();
    virtual uint8_t keyboard_focus_set_f();
    virtual uint8_t keyboard_focus_clear_f(unsigned char force);
    virtual void size_set(int16_t width, int16_t height);
    virtual void select_default();
    virtual int32_t child_help_description_get_f(ve_view_class* child, char* text, int16_t size,
                                                 gm_2d_point_type* point);
    virtual uint8_t child_help_name_get_f(ve_view_class* child, char* text, int16_t size);
    virtual uint8_t child_help_disabled_reason_get_f(ve_view_class* child, char* text, int16_t size);
    virtual uint8_t child_help_topic_get_f(ve_view_class* child, char* text, int16_t size);
    virtual int32_t help_description_get_f(char* text, int16_t size, gm_2d_point_type* point);
    virtual uint8_t help_name_get_f(char* text, int16_t size);
    virtual uint8_t help_disabled_reason_get_f(char* text, int16_t size);
    virtual uint8_t help_topic_get_f(char* text, int16_t size);
    virtual int32_t child_help_string_resource_id_get_f(ve_view_class* child, int16_t which);
    virtual int32_t help_string_resource_id_get_f(int16_t which);
    virtual int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_right_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_mid_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual int32_t mouse_wheel_move_f(gm_2d_point_type* point, int32_t delta, int32_t unused);
    virtual bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record);
    virtual bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record);

    // ---- tree navigation, typed as views ----
    ve_view_class* parent_get_f() const { return static_cast<ve_view_class*>(parent_); }
    ve_view_class* root_get_f() { return static_cast<ve_view_class*>(trc_tree_class::root_get_f()); }
    ve_view_class* child_get_f(int32_t index) { return static_cast<ve_view_class*>(trc_tree_class::child_get_f(index)); }

    // ---- accessors ----
    ve_view_class* keyboard_child_get_f() const { return keyboard_child_; }
    void keyboard_child_set(ve_view_class* child) { keyboard_child_ = child; }
    int32_t window_id_get_f() const { return window_id_; }
    void window_id_set(int32_t id) { window_id_ = id; }
    // The platform window of the view's window: the first window id up to the root;
    // -1 when none.
    int32_t window_id_find_f();
    int16_t kind_get_f() const { return kind_; }
    void kind_set(int16_t kind) { kind_ = kind; }
    uint8_t idle_flag_get_f() const { return idle_flag_; }
    // Stamps the idle time with the current tick count, then sets the flag.
    void idle_flag_set(unsigned char flag);
    int32_t idle_time_get_f() const { return idle_time_; }
    void idle_time_set(int32_t ticks) { idle_time_ = ticks; }
    uint8_t draw_flag_get_f() const { return draw_flag_; }
    // Sets the draw flag and answers the previous value.
    uint8_t draw_flag_set_f(unsigned char flag);
    void fore_color_get(gm_color_type* color) const { *color = fore_color_; }
    void back_color_get(gm_color_type* color) const { *color = back_color_; }
    uint8_t active_get_f() const { return active_; }
    void active_set(unsigned char active) { active_ = active; }
    uint8_t visable_get_f() const { return visable_; }
    void visable_set(unsigned char visable) { visable_ = visable; }
    uint8_t invalid_get_f() const { return invalid_; }
    void invalid_set(unsigned char invalid) { invalid_ = invalid; }
    void invalid_rect_get(gm_2d_rect_type* rect) const { *rect = invalid_rect_; }
    void invalid_rect_set(const gm_2d_rect_type* rect) { invalid_rect_ = *rect; }
    int32_t user_data_get_f() const { return user_data_; }
    void user_data_set(int32_t data) { user_data_ = data; }
    int16_t text_font_get() const { return text_font_; }
    int16_t text_size_get() const { return text_size_; }
    int16_t text_style_get() const { return text_style_; }
    void bound_relative_get(gm_2d_rect_type* anchors) const { *anchors = bound_relative_; }
    // Stores the anchors and gives them to bounds_set as a provisional rectangle.
    void bound_relative_set(int16_t top, int16_t left, int16_t bottom, int16_t right);
    // New anchors with the invalidation of the old and the new area.
    void bound_relative_change(int16_t top, int16_t left, int16_t bottom, int16_t right);
    void mouse_down_position_get(gm_2d_point_type* point) const { *point = mouse_down_position_; }
    void mouse_previous_position_get(gm_2d_point_type* point) const { *point = mouse_previous_position_; }
    int32_t mouse_down_time_get_f() const { return mouse_down_time_; }
    int32_t mouse_previous_time_get_f() const { return mouse_previous_time_; }
    void clear_items_on_resize_set(unsigned char flag) { clear_items_on_resize_ = flag; }
    // The visible part: clip_rect with a parent, the bounds at a root.
    void clip_rect_get(gm_2d_rect_type* rect);
    void clip_rect_set(const gm_2d_rect_type* rect) { clip_rect_ = *rect; }
    void bounds_origin_set(int16_t h, int16_t v);
    void bounds_origin_get(int16_t* h, int16_t* v) const;
    uint8_t enable_get_f() const { return enable_; }
    void enable_set(unsigned char enable) { enable_ = enable; }
    int16_t height_get_f() const { return int16_t(bounds_.bottom - bounds_.top); }
    int16_t width_get_f() const { return int16_t(bounds_.right - bounds_.left); }
    // Whether the view and every ancestor up to the root are visible, respectively
    // allow drawing.
    uint8_t visable_f();
    uint8_t drawing_enabled_f();

    // ---- the current-view stack ----
    // The view on top, null when the stack is empty (or its top view was disposed).
    static ve_view_class* current_view_get_f();
    // Pops the top view, tearing its drawing context down when that push set it up.
    static void current_view_pop();
    // The number of entries on the stack (refused pushes not counted).
    static int16_t current_view_depth_get_f();
    // Empties the stack (tests; the port and clip stacks have their own resets).
    static void current_view_test_reset();

    static ve_view_class* view_stack[VE_VIEW_STACK_SIZE];
    static int16_t stack_top;

protected:
    // A child is leaving this view (disposed or detached): forget every reference to
    // it, so that no routing reaches a freed view.
    virtual void child_forget(ve_view_class* child);

    ve_view_class* keyboard_child_;
    int32_t window_id_;
    int16_t kind_;
    gm_2d_rect_type bounds_;
    uint8_t idle_flag_;
    int32_t idle_time_;
    uint8_t draw_flag_;
    gm_color_type fore_color_;
    gm_color_type back_color_;
    uint8_t active_;
    uint8_t visable_;
    uint8_t invalid_;
    gm_2d_rect_type invalid_rect_;
    int32_t user_data_;
    int16_t text_font_;
    int16_t text_size_;
    int16_t text_style_;
    gm_2d_rect_type bound_relative_;
    gm_2d_point_type mouse_down_position_;
    int32_t mouse_down_time_;
    gm_2d_point_type mouse_previous_position_;
    int32_t mouse_previous_time_;
    uint8_t clear_items_on_resize_;
    gm_2d_rect_type clip_rect_;
    int16_t bounds_origin_h_;
    int16_t bounds_origin_v_;
    uint8_t enable_;

private:
    uint8_t help_string_get_f(ve_view_class* child, int16_t which, char* text, int16_t size);
};
