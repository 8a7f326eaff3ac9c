/*
 * Supplies small window items: icon buttons, separators, indicator bars, cycling icons, pictures
 * and placards. The create functions allocate a view, run its init method, where true means
 * failure, and pass both through smc_finish, which returns a finished view or null. Buttons,
 * separators and bars may be backed by a window layer control; control_ being zero sends their
 * drawing, and the button's clicks, to the code here instead. Self-drawn output is bracketed by
 * current_view_push_set and current_view_pop, so an early return belongs before the push. Clicks
 * on buttons and icons change the value first and then message the parent.
 */
#include "smc_small_controls.h"

#include "clr_color.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pl_controls.h"
#include "pl_graphics.h"
#include "pl_resources.h"
#include "tv_types.h"
#include "ven_view_enclosure.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Being a template, it hands back the concrete view type and calls dispose on that type. An error
// left pending by init discards the view even if init itself returned false.
template <class T>
T* smc_finish(T* view, bool failed)
{
    if (failed || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// Behaviour words of a bevel button: pushing, or toggling (0x100), with a colour icon.
constexpr int32_t kIcbPushes = 2;
constexpr int32_t kIcbToggles = 258;

// The weights 11, 16 and 5 add up to 32, so the result stays within 0 to 255: white gives 255,
// pure red 255 * 11 / 32 = 87. The alpha byte is ignored.
int icb_grey(uint32_t argb)
{
    return int((((argb >> 16) & 0xFF) * 11 + ((argb >> 8) & 0xFF) * 16 + (argb & 0xFF) * 5) / 32);
}

// Dims what is drawn in `area` of the current port the way the desktop style dims a
// disabled icon: each pixel's grey level is squeezed into a third of the range and
// placed on a ramp from black through the port's background colour to white, so that
// dark marks come out mid-grey, colours go grey and light ones stay light.
void icb_area_dim(const gm_2d_rect_type& area)
{
    pl::Port* port = pl::current_port();
    const pl::PixMap map = pl::port_pixmap(port);
    if (!map.base_address) return;
    // The area is clipped to the pixel map, because the loops below read its memory directly; an
    // area wholly outside leaves nothing to do.
    const int top = std::max<int>(area.top, map.bounds.top), bottom = std::min<int>(area.bottom, map.bounds.bottom);
    const int left = std::max<int>(area.left, map.bounds.left), right = std::min<int>(area.right, map.bounds.right);
    if (top >= bottom || left >= right) return;
    const pl::Rgb16 back = pl::back_color();
    // The port's colour channels are 16 bits wide; the high byte of each is the 8-bit level used
    // here.
    const int face[3] = {back.red >> 8, back.green >> 8, back.blue >> 8};
    const uint32_t face_argb = uint32_t(face[0]) << 16 | uint32_t(face[1]) << 8 | uint32_t(face[2]);
    // On a dark face the ramp starts higher, on a light one lower, so that the dimmed
    // marks keep their contrast against it.
    const int lift = 130 - icb_grey(face_argb) / 3;
    // Index 0 gives black, 128 the face colour itself, and each step above adds 2 until white. For
    // a face of 221, lift is 130 - 73 = 57: a black pixel gets index 57 and becomes 221 * 114 /
    // 256 = 98, a white one gets 85 + 57 = 142 and becomes 249.
    auto ramp = [](int face_channel, int index) {
        return index < 128 ? face_channel * (index * 2) / 256 : std::min(face_channel + (index - 128) * 2, 255);
    };
    const int width = right - left, height = bottom - top;
    // The image block is a width and a height of two bytes each, followed by four bytes per pixel
    // without row padding; a 16 by 16 area takes 4 + 1024 bytes.
    std::vector<char> block(4 + size_t(width) * size_t(height) * 4);
    const int16_t w16 = int16_t(width), h16 = int16_t(height);
    std::memcpy(block.data(), &w16, 2);
    std::memcpy(block.data() + 2, &h16, 2);
    // The top two bits of row_bytes are not part of the row length and must be masked off, or the
    // row addresses would run far outside the map.
    const size_t row_bytes = size_t(uint16_t(map.row_bytes) & 0x3FFF);
    char* out = block.data() + 4;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* row = map.base_address + size_t(y - map.bounds.top) * row_bytes;
        for (int x = left; x < right; ++x) {
            uint32_t argb;
            // The read takes four bytes per pixel, so the port has to be 32 bits deep. Copying
            // avoids any demand on the address's alignment.
            std::memcpy(&argb, row + size_t(x - map.bounds.left) * 4, 4);
            // A third of the grey level is at most 85 and lift lies between 45 and 130, so the
            // index stays within 45 to 215. The clamp matters only if those constants change.
            const int index = std::clamp(icb_grey(argb) / 3 + lift, 0, 255);
            const uint32_t dimmed = 0xFF000000u | uint32_t(ramp(face[0], index)) << 16 |
                                    uint32_t(ramp(face[1], index)) << 8 | uint32_t(ramp(face[2], index));
            std::memcpy(out, &dimmed, 4);
            out += 4;
        }
    }
    // The whole area has been read into the block before anything is drawn, so the drawing cannot
    // disturb its own source. The target has the block's exact size, which keeps the pixels one to
    // one.
    pl::draw_color_image(block.data(), block.size(), pl::Rect{int16_t(top), int16_t(left), int16_t(bottom),
                                                              int16_t(right)});
}

} // namespace

// ---------------------------------------------------------------------------------
// Icon button

icb_icon_button_class* icb_icon_button_class::icon_button_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                   int16_t left, int16_t bottom, int16_t right,
                                                                   int16_t icon_id, uint8_t frame, uint8_t toggle,
                                                                   const char* title,
                                                                   icb_title_position_type position,
                                                                   uint8_t platform)
{
    auto* view = new icb_icon_button_class;
    if (!view) return nullptr;
    return smc_finish(view, view->icon_button_init_e(parent, id, top, left, bottom, right, icon_id, frame, toggle,
                                                     title, position, platform));
}

icb_icon_button_class* icb_icon_button_class::icon_button_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t item, int16_t icon_id, uint8_t frame, uint8_t toggle, const char*,
    icb_title_position_type position)
{
    gm_2d_rect_type r;
    char title[257] = {};
    if (!enclosure || !enclosure->template_item_bounds_get_f(item, &r)) return nullptr;
    // The title comes from the template and the caller's title argument is ignored. Unlike missing
    // bounds, a failed title lookup does not stop the creation.
    enclosure->template_item_title_get_f(item, title);
    return icon_button_create_f(enclosure, item, r.top, r.left, r.bottom, r.right, icon_id, frame, toggle, title,
                                position, 1);
}

bool icb_icon_button_class::icon_button_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                               int16_t bottom, int16_t right, int16_t icon_id, uint8_t frame,
                                               uint8_t toggle, const char* title, icb_title_position_type position,
                                               uint8_t platform)
{
    // These are stored before the mode is chosen, because the self-drawn path reads the icon and
    // frame later in draw.
    icon_id_ = icon_id;
    frame_ = frame;
    title_position_ = position;
    if (platform && appearance_f()) {
        // The button's height picks the control's procedure: 20 pixels or more use 34, 19 or fewer
        // use 32.
        const int16_t procedure = bottom - top >= 20 ? 34 : 32;
        // For this control the two arguments that are minimum and maximum for an indicator bar
        // carry the behaviour word and the icon number instead.
        return control_init_e(parent, id, top, left, bottom, right, title, procedure, 0,
                              toggle ? kIcbToggles : kIcbPushes, icon_id, 0);
    }
    control_ = 0;
    value_scale_ = 1;
    if (control_view_init_e(parent, id, top, left, bottom, right, title, 0)) return true;
    // The maximum is what tells the two kinds apart afterwards: 1 lets click_f flip between 0 and
    // 1, while 0 marks a button that does not toggle.
    max_set(toggle ? 1 : 0);
    return em_error_occurred_f();
}

void icb_icon_button_class::draw()
{
    if (!visable_f()) return;
    if (control_) {
        // The bevel button draws its icon as its content.
        ctl_control_class::draw();
        return;
    }
    current_view_push_set();
    if (frame_) {
        int16_t state = 0;
        // State 0 covers both a disabled button and one in an inactive window; otherwise 2 shows a
        // non-zero value and 1 a zero one.
        if (enable_get_f() && active_get_f()) state = value_get_f() != 0 ? 2 : 1;
        cl_button_rect_draw(&bounds_, state);
    }
    icon_draw();
    // Dimming has to come after icon_draw, because it works on the pixels already in the port. An
    // inactive but enabled button keeps its icon undimmed.
    if (!enable_get_f()) {
        // Inside the frame, which draws its own disabled look.
        gm_2d_rect_type inside = bounds_;
        if (frame_) gm_2d_rect_inset(&inside, 2, 2);
        icb_area_dim(inside);
    }
    current_view_pop();
}

void icb_icon_button_class::icon_draw()
{
    // The icon is always 16 by 16 at the top left corner; larger bounds neither stretch nor centre
    // it.
    gm_2d_rect_type square = {bounds_.top, bounds_.left, int16_t(bounds_.top + 16), int16_t(bounds_.left + 16)};
    gm_small_icon_plot(icon_id_, &square);
}

void icb_icon_button_class::hide()
{
    ctl_control_class::hide();
    // Without a control behind the view, the change of visibility needs its own update to reach
    // the screen.
    if (!control_) update(1);
}

void icb_icon_button_class::show()
{
    ctl_control_class::show();
    if (!control_) update(1);
}

uint8_t icb_icon_button_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!visable_f()) return 0;
    if (control_) {
        if (!ctl_control_class::click_f(point, modifiers, when)) return 0;
        // The button's value is the second message argument here, with 0 as the first, whereas a
        // slider sends its value first.
        parent_message_send_f(0, value_get_f());
        return 1;
    }
    int32_t value = value_get_f() + 1;
    // A toggle at 1 computes 2, which exceeds its maximum of 1 and wraps to 0. The test is skipped
    // for a maximum of 0.
    if (max_get_f() != 0 && value > max_get_f()) value = 0;
    value_change(value);
    parent_message_send_f(0, value_get_f());
    return 1;
}

// ---------------------------------------------------------------------------------
// Separator

sep_separator_view_class* sep_separator_view_class::separator_view_create_f(ve_view_class* parent, int16_t id,
                                                                            int16_t top, int16_t left,
                                                                            int16_t bottom, int16_t right)
{
    auto* view = new sep_separator_view_class;
    if (!view) return nullptr;
    return smc_finish(view, view->separator_view_init_e(parent, id, top, left, bottom, right));
}

sep_separator_view_class* sep_separator_view_class::separator_view_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t item)
{
    gm_2d_rect_type r;
    if (!enclosure || !enclosure->template_item_bounds_get_f(item, &r)) return nullptr;
    return separator_view_create_f(enclosure, item, r.top, r.left, r.bottom, r.right);
}

bool sep_separator_view_class::separator_view_init_e(ve_view_class* parent, int16_t id, int16_t top,
                                                     int16_t left, int16_t bottom, int16_t right)
{
    // The two modes register differently: a control of procedure 144, or a plain view item that
    // draw paints as a line.
    if (appearance_f()) return control_init_e(parent, id, top, left, bottom, right, "", 144, 0, 0, 0, 0);
    control_ = 0;
    value_scale_ = 1;
    return init_view_item_e(parent, id, SMC_PLAIN_ITEM_KIND, top, left, bottom, right, 0, "");
}

void sep_separator_view_class::draw()
{
    if (control_) {
        ctl_control_class::draw();
        return;
    }
    if (!visable_f()) return;
    current_view_push_set();
    clr_foreground_color_set(enable_get_f() && active_get_f() ? 10 : 11);
    // The longer side decides the direction, and the line hugs the far edge: bounds 100 wide and 2
    // high at the origin give a line along y = 1 from x = 0 to 99. Equal sides count as vertical.
    if (bounds_.right - bounds_.left > bounds_.bottom - bounds_.top) {
        gm_2d_move_to(bounds_.left, int16_t(bounds_.bottom - 1));
        gm_2d_line_to(int16_t(bounds_.right - 1), int16_t(bounds_.bottom - 1));
    } else {
        gm_2d_move_to(int16_t(bounds_.right - 1), bounds_.top);
        gm_2d_line_to(int16_t(bounds_.right - 1), int16_t(bounds_.bottom - 1));
    }
    // The foreground colour is set back before leaving, so that later drawing does not inherit the
    // separator's colour.
    gm_color_foreground_set(1);
    current_view_pop();
}

// Reporting no hit for any point keeps the separator from taking clicks.
uint8_t sep_separator_view_class::hit_test_f(gm_2d_point_type*)
{
    return 0;
}

// ---------------------------------------------------------------------------------
// Indicator bar

inb_indicator_bar_class* inb_indicator_bar_class::indicator_bar_create_f(ve_view_class* parent, int16_t id,
                                                                         int16_t top, int16_t left, int16_t bottom,
                                                                         int16_t right, int32_t minimum,
                                                                         int32_t maximum)
{
    auto* view = new inb_indicator_bar_class;
    if (!view) return nullptr;
    return smc_finish(view, view->indicator_bar_init_e(parent, id, top, left, bottom, right, minimum, maximum));
}

bool inb_indicator_bar_class::indicator_bar_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                   int16_t bottom, int16_t right, int32_t minimum, int32_t maximum)
{
    if (appearance_f()) {
        // A failed control creation returns before the setters run, since they would work on a
        // control that was not made.
        if (control_init_e(parent, id, top, left, bottom, right, "", 80, 0, minimum, maximum, 0)) return true;
        // The view's own numbers follow the control's, with the value scale of large ranges.
        max_set(maximum);
        min_set(minimum);
        return em_error_occurred_f();
    }
    control_ = 0;
    value_scale_ = 1;
    if (control_view_init_e(parent, id, top, left, bottom, right, "", 0)) return true;
    max_set(maximum);
    min_set(minimum);
    return em_error_occurred_f();
}

void inb_indicator_bar_class::draw()
{
    if (control_) {
        ctl_control_class::draw();
        return;
    }
    const int32_t span = max_get_f() - min_get_f();
    // An empty or reversed range stops here, which also protects the division by span below.
    if (!visable_f() || !enable_get_f() || span <= 0) return;
    current_view_push_set();
    frame();
    gm_2d_rect_type r = bounds_;
    gm_2d_rect_inset(&r, 1, 1);
    const int32_t width = r.right - r.left;
    // The product is formed in 64 bits because width times a large value can exceed 32 bits. In a
    // bar 100 wide the inside is 98, so with a minimum of 0 and a maximum of 200 the value 50
    // fills 98 * 50 / 200 = 24 pixels.
    r.right = int16_t(r.left + int64_t(width) * value_get_f() / span);
    gm_2d_rect_fill(&r);
    current_view_pop();
}

// ---------------------------------------------------------------------------------
// Small icon view

siv_small_icon_view* siv_small_icon_view::small_icon_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                   int16_t left, int16_t bottom, int16_t right,
                                                                   int16_t base_icon_id, int32_t maximum,
                                                                   int32_t message)
{
    auto* view = new siv_small_icon_view;
    if (!view) return nullptr;
    return smc_finish(view, view->small_icon_view_init_e(parent, id, top, left, bottom, right, base_icon_id,
                                                         maximum, message));
}

// The maximum is the last state, not the number of states: base icon 200 with maximum 2 uses icons
// 200, 201 and 202, which must be numbered consecutively.
bool siv_small_icon_view::small_icon_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right, int16_t base_icon_id,
                                                 int32_t maximum, int32_t message)
{
    if (control_view_init_e(parent, id, top, left, bottom, right, nullptr, 0)) return true;
    base_icon_id_ = base_icon_id;
    max_set(maximum);
    message_ = message;
    return em_error_occurred_f();
}

void siv_small_icon_view::update(unsigned char)
{
    if (!visable_f()) return;
    // The icons are drawn with a mask: the previous state's icon must go first.
    current_view_push_set();
    color_setup();
    ve_view_class::clear(nullptr);
    current_view_pop();
    // The argument is ignored, and the base class receives 0 because the erasing has already been
    // done above.
    vic_view_item_class::update(0);
}

void siv_small_icon_view::draw()
{
    if (!visable_f() || !enable_get_f()) return;
    current_view_push_set();
    gm_2d_rect_type square = {bounds_.top, bounds_.left, int16_t(bounds_.top + 16), int16_t(bounds_.left + 16)};
    gm_small_icon_plot(int16_t(base_icon_id_ + value_get_f()), &square);
    current_view_pop();
}

void siv_small_icon_view::activate()
{
    ven_view_enclosure_class::activate();
    // This goes through the class's own update, so the old icon is erased before the new one is
    // drawn.
    update(1);
}

void siv_small_icon_view::deactivate()
{
    ven_view_enclosure_class::deactivate();
    touch(nullptr);
}

uint8_t siv_small_icon_view::click_f(gm_2d_point_type*, int32_t, int32_t)
{
    // A maximum of 0 leaves a single state, so the view is a plain icon and the click is reported
    // as not handled. With maximum 2 successive clicks give 1, 2, 0.
    if (max_get_f() == 0) return 0;
    int32_t value = value_get_f() + 1;
    if (value > max_get_f()) value = 0;
    value_change(value);
    parent_message_send_f(message_, value_get_f());
    return 1;
}

void siv_small_icon_view::value_change(int32_t value)
{
    // The value must be stored before the update, because draw picks the icon from value_get_f.
    value_set(value);
    update(0);
}

// ---------------------------------------------------------------------------------
// Picture view

ptv_picture_view_class* ptv_picture_view_class::picture_view_create_f(ve_view_class* parent, int16_t id,
                                                                      int16_t top, int16_t left, int16_t bottom,
                                                                      int16_t right, int16_t picture_id)
{
    auto* view = new ptv_picture_view_class;
    if (!view) return nullptr;
    return smc_finish(view, view->picture_view_init_e(parent, id, top, left, bottom, right, picture_id));
}

ptv_picture_view_class* ptv_picture_view_class::picture_view_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t item, int16_t picture_id)
{
    gm_2d_rect_type r;
    if (!enclosure || !enclosure->template_item_bounds_get_f(item, &r)) return nullptr;
    return picture_view_create_f(enclosure, item, r.top, r.left, r.bottom, r.right, picture_id);
}

bool ptv_picture_view_class::picture_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right, int16_t picture_id)
{
    // Cleared before anything can fail, because smc_finish calls dispose on a failed view and
    // dispose tests this pointer.
    picture_ = nullptr;
    if (init_view_item_e(parent, id, CTV_VIEW_KIND, top, left, bottom, right, 0, "")) return true;
    // A picture the resources do not hold leaves the item empty; that is no failure.
    if (pl::res_find(fourcc("PICT"), picture_id)) picture_ = pic_picture_resource_load_f(picture_id);
    return em_error_occurred_f();
}

void ptv_picture_view_class::dispose()
{
    // The view owns the loaded picture and releases it before the base class is disposed. Clearing
    // the pointer keeps a repeated call from releasing it twice.
    if (picture_) pic_picture_dispose(picture_);
    picture_ = nullptr;
    vic_view_item_class::dispose();
}

void ptv_picture_view_class::update(unsigned char)
{
    vic_view_item_class::update(0);
}

void ptv_picture_view_class::draw()
{
    if (!picture_ || !visable_f()) return;
    current_view_push_set();
    gm_2d_rect_type r = bounds_;
    // The picture is drawn into the view's full bounds, so these, not the picture's own size, set
    // the target rectangle.
    pic_picture_draw(picture_, &r);
    current_view_pop();
}

uint8_t ptv_picture_view_class::click_f(gm_2d_point_type*, int32_t, int32_t)
{
    // The parent is told of the click, yet the return value is 0, so the caller sees it as not
    // handled.
    if (visable_f()) parent_message_send_f(0, 0);
    return 0;
}

// ---------------------------------------------------------------------------------
// Placard

pcv_placard_view_class* pcv_placard_view_class::placard_view_create_f(ve_view_class* parent, int16_t id,
                                                                      int16_t top, int16_t left, int16_t bottom,
                                                                      int16_t right)
{
    auto* view = new pcv_placard_view_class;
    if (!view) return nullptr;
    return smc_finish(view, view->placard_view_init_e(parent, id, top, left, bottom, right));
}

bool pcv_placard_view_class::placard_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right)
{
    return init_view_item_e(parent, id, SMC_PLAIN_ITEM_KIND, top, left, bottom, right, 0, "");
}

// Erasing is deliberately a no-op: the placard paints its own area in draw.
void pcv_placard_view_class::clear(gm_2d_rect_type*) {}

void pcv_placard_view_class::update(unsigned char)
{
    vic_view_item_class::update(0);
}

void pcv_placard_view_class::draw()
{
    if (!visable_f()) return;
    current_view_push_set();
    // Along the window's top or left edge the placard's own edge lies outside it.
    gm_2d_rect_type r = bounds_;
    // A placard at 0, 0 with bottom 16 and right 100 is drawn from -1, -1 to 16, 100; bounds_
    // itself is unchanged, so hit testing is unaffected.
    if (r.top == 0) r.top = -1;
    if (r.left == 0) r.left = -1;
    cl_placard_draw(&r, 1);
    current_view_pop();
    // The enclosure draws after the placard and after the pop, so whatever it paints lies on top
    // of the placard's face.
    ven_view_enclosure_class::draw();
}

uint8_t pcv_placard_view_class::hit_test_f(gm_2d_point_type* point)
{
    // A disabled placard reports no hit even for points inside its bounds.
    return enable_get_f() ? vic_view_item_class::hit_test_f(point) : 0;
}
