// The rotate and zoom bars: two small controls along the edges of a 3D view. The rotate
// bar turns the view about its x or y axis and pictures a wheel seen edge-on (a thumb
// on the near side, one on the far side, the band between them); the zoom bar moves the
// viewing distance along a wedge. Each steps by its arrows and follows a dragged thumb.
//
// A bar added as a control of a 3D view drives that view through its tracking
// operations and follows the view's changes; a bar with only an owner item id sends
// that item messages 15 (rotation), 16 (distance) and 21 (press ended) instead.
// A bar whose height is at most its width lies horizontally.
#pragma once

#include <cstdint>

#include "ctv_control_view.h"
#include "gm_2d_types.h"
#include "vic_view_item_class.h"

constexpr int16_t RB_ITEM_KIND = 3;
constexpr int16_t ZB_ITEM_KIND = 10;
constexpr int16_t RB_STEP = 364;  // two degrees
// Small icons of the rotate bar's arrows: first and second end, horizontal then vertical.
constexpr int16_t RB_ICON_FIRST_HORIZONTAL = 1900, RB_ICON_SECOND_HORIZONTAL = 1901;
constexpr int16_t RB_ICON_FIRST_VERTICAL = 1902, RB_ICON_SECOND_VERTICAL = 1903;

// Messages to an owner item.
enum : int16_t { RB_MESSAGE_ROTATION = 15, ZB_MESSAGE_ZOOM = 16, RB_MESSAGE_PRESS_ENDED = 21 };

// Parts of a bar's drawing.
enum : int16_t { RB_PART_ALL = 1, RB_PART_TRACK = 2, RB_PART_FIRST_ARROW = 3, RB_PART_SECOND_ARROW = 4 };

struct RB_ROTATE_BAR_TYPE {
    uint16_t value;  // 65536 a turn
    int16_t axis;
    int16_t sine;
    int16_t cosine;
    gm_2d_rect_type bounds, first_arrow, second_arrow, front_thumb, back_thumb, track, band;
    int16_t horizontal;
    int16_t step;
};

struct ZB_ZOOM_BAR_TYPE {
    gm_2d_rect_type bounds, first_arrow, second_arrow, thumb, track;
    int32_t value, minimum, maximum, step;
    int16_t horizontal;
};

// ---- the arithmetic of the bars ----

// The value after one arrow step: the first arrow adds the step, the second takes it
// away, modulo a turn.
uint16_t rb_rotate_bar_stepped_f(uint16_t value, int16_t step, bool first_arrow);
// Sine and cosine (16384 = 1.0) of a value.
void rb_rotate_bar_sine_cosine_get(uint16_t value, int16_t* sine, int16_t* cosine);
// The rectangles of a bar with these bounds at this sine.
void rb_rotate_bar_rect_calculate(RB_ROTATE_BAR_TYPE* bar, gm_2d_rect_type bounds);
// A thumb `offset` pixels below the first arrow on a track of `length` pixels, the thumb
// `thumb` long: the value, sine and cosine it stands for (the back thumb on the far side).
void rb_rotate_bar_thumb_value_get(int32_t offset, int32_t length, int32_t thumb, bool back, uint16_t* value,
                                   int16_t* sine, int16_t* cosine);
// The change of one arrow step at the value; 0 for a bar without a range (maximum not
// above minimum), which then stays where it is.
int32_t zb_zoom_bar_step_get_f(int32_t value, int32_t minimum, int32_t maximum, int32_t step);
void zb_zoom_bar_rect_calculate(ZB_ZOOM_BAR_TYPE* bar, gm_2d_rect_type bounds);

class rb_rotate_bar_class : public vic_view_item_class {
public:
    // Null (error pending, nothing left behind) when it cannot be made.
    static rb_rotate_bar_class* rotate_bar_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                    int16_t bottom, int16_t right, int16_t axis, float degrees);
    bool rotate_bar_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                           int16_t right, int16_t axis, float degrees);

    int16_t axis_get_f() const { return bar_.axis; }
    uint16_t value_get16_f() const { return bar_.value; }
    const RB_ROTATE_BAR_TYPE& record_get_f() const { return bar_; }
    // Stores a new value (65536 a turn) and redraws when it differs.
    void value16_set(uint16_t value);
    void float_value_set(float degrees);
    // One press of an arrow (part 3 or 4): the value moves one step, the owner hears.
    void arrow_step(int16_t part);
    // Tells the owner the stored value.
    void owner_update();

    void draw() override;
    void resize() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void owner_items_view_changed(int32_t kind) override;
    int32_t value_get_f() override { return bar_.value; }
    void value_set(int32_t value) override { value16_set(uint16_t(value)); }

    // Drags a thumb from the point; false when the point is on neither thumb.
    bool thumb_track_f(gm_2d_point_type* point);
    void rb_rotate_bar_draw(int16_t part, bool pressed);

private:
    RB_ROTATE_BAR_TYPE bar_{};
};

class zb_zoom_bar_class : public ctv_control_view {
public:
    static zb_zoom_bar_class* zoom_bar_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                int16_t bottom, int16_t right, int32_t value, int32_t minimum,
                                                int32_t maximum, int32_t step);

    const ZB_ZOOM_BAR_TYPE& record_get_f() const { return bar_; }
    int32_t min_get_f() override { return bar_.minimum; }
    int32_t max_get_f() override { return bar_.maximum; }
    int32_t value_get_f() override { return bar_.value; }
    // Stores any value (no clamping), lays the bar out and draws it.
    void value_set(int32_t value) override;
    void arrow_step(int16_t part);
    void owner_update();

    void draw() override;
    void resize() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void owner_items_view_changed(int32_t kind) override;

    bool thumb_track_f(gm_2d_point_type* point);
    void zb_zoom_bar_draw(int16_t part, bool pressed);

private:
    ZB_ZOOM_BAR_TYPE bar_{};
};

// Installs the bars' item tables (value get and set by message).
void rb_zb_item_tables_install();
