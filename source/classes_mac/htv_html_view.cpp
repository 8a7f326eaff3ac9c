/*
 * Shows an HTML page in a view item and scrolls it vertically by pixels. Init creates the page
 * handle, and open_f loads a file into it and turns scrolling on. Each resize lays the page out at
 * the current width, and the part of its height that does not fit becomes the scroll range.
 * Drawing and clicking share that range and the scroll value: one paints page and bar from them,
 * the other turns a point into a bar action or a place on the page.
 */
#include "htv_html_view.h"

#include <algorithm>

#include "em_error_mgr.h"
#include "pl_graphics.h"
#include "pl_html.h"

namespace {

constexpr int16_t HTV_ACTION_OPEN = 2;
constexpr int32_t HTV_SCROLL_STEP = 1;  // the scroll value counts pixels

pl::Rect to_pl(const gm_2d_rect_type& r)
{
    pl::Rect out;
    out.top = r.top;
    out.left = r.left;
    out.bottom = r.bottom;
    out.right = r.right;
    return out;
}

}  // namespace

// Does not hand back the page; dispose does, so a view has to end through dispose.
htv_html_view_class::~htv_html_view_class() = default;

htv_html_view_class* htv_html_view_class::html_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right,
                                                             const FM_FILE_IDENTIFIER_TYPE* file, int32_t flag)
{
    auto* view = new htv_html_view_class;
    view->html_view_init_e(parent, id, top, left, bottom, right, file, flag);
    // The pending error decides, not init's result. A file that cannot be opened does not cost the
    // view, because open_f clears its error.
    if (em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

bool htv_html_view_class::html_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                           int16_t bottom, int16_t right, const FM_FILE_IDENTIFIER_TYPE* file,
                                           int32_t)
{
    if (init_view_item_e(parent, id, HTV_ITEM_KIND, top, left, bottom, right, 0, "")) return true;
    {
        rendering_reference_ = pl::html_page_create();
    }
    // Stays 0 until open_f succeeds, so a view made without a file has no scroll bar.
    scrolling_ = 0;
    if (file) open_f(file);
    return em_error_occurred_f();
}

void htv_html_view_class::dispose()
{
    // The page goes before the base class tears the view down, and the zeroed handle stops a
    // second release.
    if (rendering_reference_) {
        pl::html_page_dispose(rendering_reference_);
        rendering_reference_ = 0;
    }
    vic_view_item_class::dispose();
}

int32_t htv_html_view_class::window_get_f()
{
    ve_view_class* root = root_get_f();
    return root ? root->window_id_get_f() : -1;
}

bool htv_html_view_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return false;
    // Set before the attempt, so that an error raised during it can be tied to this file.
    em_error_action_object_set(file->file_name);
    em_error_action_set(HTV_ACTION_OPEN);
    if (!rendering_reference_) return false;
    char path[1024] = {};
    bool opened = false;
    {
        opened = fm_file_identifier_path_get_f(file, path, int32_t(sizeof path)) &&
                 pl::html_page_open(rendering_reference_, path, true);
    }
    if (!opened) {
        // A failure is reported by the result alone; no error is left pending and the scroll state
        // is untouched.
        em_error_reset();
        return false;
    }
    // Must come before the range update, which otherwise takes its no-scrolling branch. The resize
    // then also sends the parent HTV_MESSAGE_SIZE.
    scrolling_ = 1;
    scroll_range_update();
    resize();
    return true;
}

void htv_html_view_class::close()
{
    if (!rendering_reference_) return;
    // The page handle is kept, so open_f can be called again.
    scrolling_ = 0;
    scroll_range_update();
}

void htv_html_view_class::page_rect_get(gm_2d_rect_type* rect)
{
    bounds_get(rect);
    // The bar's strip is taken off the right side; a view narrower than the bar gets a width of 0,
    // not a negative one.
    if (scrolling_) rect->right = int16_t(std::max<int32_t>(rect->left, rect->right - HTV_SCROLL_BAR_WIDTH));
}

void htv_html_view_class::scroll_range_update()
{
    if (!scrolling_) {
        if (scroll_v_) {
            scroll_value_set_f(1, 0);
            scroll_max_set(1, 0);
        }
        return;
    }
    gm_2d_rect_type r;
    page_rect_get(&r);
    int32_t height = 0;
    {
        // The height depends on the width, so it is asked for again at every update.
        height = pl::html_page_layout(rendering_reference_, int16_t(r.right - r.left));
    }
    // A page 1000 high in a view 300 high hides 700 pixels; a page that fits hides 0.
    const int32_t hidden = std::max<int32_t>(0, height - (r.bottom - r.top));
    // The control is made on first need. If that fails the error is dropped and the view goes on
    // without it.
    if (!scroll_v_) {
        if (scroll_initialize_e(-1, 1, 0, 0, 0, 0, 0, hidden, 0, HTV_SCROLL_STEP)) {
            em_error_reset();
            return;
        }
    }
    scroll_max_set(1, hidden + 1);
    // A wider view can make the page shorter; without this the old value could lie past its end.
    if (scroll_value_get_f(1) > hidden) scroll_value_set_f(1, hidden);
}

void htv_html_view_class::resize()
{
    // The base class goes first so that the layout sees the new bounds.
    vic_view_item_class::resize();
    if (!rendering_reference_) return;
    scroll_range_update();
    parent_message_send_f(HTV_MESSAGE_SIZE, 0);
}

void htv_html_view_class::scroll()
{
    touch(nullptr);
}

void htv_html_view_class::update(unsigned char)
{
    vic_view_item_class::update(0);
}

void htv_html_view_class::draw()
{
    if (!visable_get_f() || !rendering_reference_) return;
    gm_2d_rect_type r;
    page_rect_get(&r);
    pl::html_page_draw(rendering_reference_, to_pl(r), scrolling_ ? scroll_value_get_f(1) : 0);
    if (scrolling_) {
        // Our own scroll bar: a trough and a thumb in the fixed light palette.
        gm_2d_rect_type b;
        // The full bounds are needed here, since the page rectangle leaves out the bar's strip.
        bounds_get(&b);
        pl::Rect trough = {b.top, int16_t(b.right - HTV_SCROLL_BAR_WIDTH), b.bottom, b.right};
        pl::fore_color_set(pl::Rgb16{0xDDDD, 0xDDDD, 0xDDDD});
        pl::paint_rect(trough);
        const int32_t max = scroll_max_get_f(1), height = b.bottom - b.top;
        if (max > 0 && height > 0) {
            const int32_t page = height + max;
            // The thumb is to the trough as the view is to the whole: height 300 and max 700 give
            // 300 * 300 / 1000 = 90. At value 350 it starts 210 * 350 / 700 = 105 below the top.
            // It is never under 16 high.
            const int32_t thumb = std::max<int32_t>(16, height * height / page);
            const int32_t top = b.top + (height - thumb) * scroll_value_get_f(1) / max;
            pl::Rect knob = {int16_t(top), int16_t(trough.left + 2), int16_t(top + thumb), int16_t(trough.right - 2)};
            pl::fore_color_set(pl::Rgb16{0x9999, 0x9999, 0x9999});
            pl::paint_rect(knob);
        }
        // Back to black, so that later drawing does not inherit the grey.
        pl::fore_color_set(pl::Rgb16{0, 0, 0});
    }
}

void htv_html_view_class::show()
{
    vic_view_item_class::show();
    activate();
}

void htv_html_view_class::idle() {}

uint8_t htv_html_view_class::key(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

void htv_html_view_class::activate()
{
    vic_view_item_class::activate();
}

void htv_html_view_class::deactivate()
{
    vic_view_item_class::deactivate();
}

uint8_t htv_html_view_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!rendering_reference_) return 0;
    // A disabled view still answers 1 but neither scrolls nor follows links.
    if (!enable_get_f()) return 1;
    if (!point) return 1;
    gm_2d_rect_type r;
    page_rect_get(&r);
    if (point->x >= r.right) {
        // The scroll bar: a click above the thumb pages up, below it pages down.
        const int32_t height = r.bottom - r.top;
        const int32_t max = scroll_max_get_f(1);
        if (max > 0) {
            // The same arithmetic as in draw; change both together, or clicks will not match the
            // thumb on screen. With the numbers there, a click 50 below the top is above 105 and
            // moves by -300.
            const int32_t thumb_top = r.top + (height - std::max<int32_t>(16, height * height / (height + max))) *
                                                  scroll_value_get_f(1) / max;
            if (scroll_value_add_f(1, point->y < thumb_top ? -height : height) == 1) scroll();
        }
        return 1;
    }
    pl::Point at;
    // From view to page coordinates: with the view's top at 40 and 300 pixels scrolled, a click at
    // y 60 is at 320 on the page.
    at.h = int16_t(point->x - r.left);
    at.v = int16_t(point->y - r.top + (scrolling_ ? scroll_value_get_f(1) : 0));
    const std::string link = pl::html_page_link_at(rendering_reference_, at);
    if (!link.empty() && pl::html_page_link_follow(rendering_reference_, link)) {
        // The followed page starts at its top, and its own height then sets a new range.
        scroll_value_set_f(1, 0);
        scroll_range_update();
        touch(nullptr);
    }
    return 1;
}

void htv_html_view_class::cursor_set(gm_2d_point_type*, int32_t, int32_t) {}
