// The HTML view: an item that shows a local HTML file, drawn by the 2D layer's HTML
// pages (no scripts, no network, local resources only). Opening a file turns its
// vertical scrolling on; a click on a link to another local HTML file follows it and
// keeps the way back; other links are not followed.
#pragma once

#include <cstdint>

#include "fm_files.h"
#include "tv_types.h"
#include "vic_view_item_class.h"

constexpr int16_t HTV_ITEM_KIND = 1000;
// Sent to the parent (argument 0) after each resize while the view has a page.
constexpr int32_t HTV_MESSAGE_SIZE = int32_t(fourcc("SIZE"));
// The relative id of the view's own scroll bar.
constexpr int16_t HTV_SCROLL_BAR_ID = 1;
constexpr int16_t HTV_SCROLL_BAR_WIDTH = 15;

class htv_html_view_class : public vic_view_item_class {
public:
    ~htv_html_view_class() override;

    // `file` may be null; `flag` is not used. Null, the half-made view disposed, when
    // an error is pending.
    static htv_html_view_class* html_view_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                   int16_t bottom, int16_t right, const FM_FILE_IDENTIFIER_TYPE* file,
                                                   int32_t flag);
    bool html_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                          int16_t right, const FM_FILE_IDENTIFIER_TYPE* file, int32_t flag);

    // Shows the file; false, with no error left pending, when it cannot be shown.
    bool open_f(const FM_FILE_IDENTIFIER_TYPE* file);
    // Turns the scrolling off; the page stays until the next open.
    virtual void close();
    int32_t window_get_f();

    // ---- overrides ----
    void dispose() override;
    void update(unsigned char erase) override;
    void draw() override;
    void show() override;
    void idle() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void resize() override;
    void scroll() override;

    // The 2D layer's page (0 for none) and whether the scroll bar shows (tests).
    int32_t rendering_reference_get_f() const { return rendering_reference_; }
    bool scrolling_get_f() const { return scrolling_ != 0; }

private:
    // The page's area: the bounds less the scroll bar while scrolling is on.
    void page_rect_get(gm_2d_rect_type* rect);
    void scroll_range_update();

    int32_t rendering_reference_ = 0;
    uint8_t scrolling_ = 0;
};
