// The grid menu: geometry, drawing, hits and placement of a menu of equal cells.
#include "mnc_menu_class.h"

#include <cstring>

#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mn_menus.h"
#include "pl_graphics.h"

namespace {

// The object of each menu number; a menu has at most one.
mnc_menu_class* g_menu_objects[MN_MENU_LAST + 1] = {};

constexpr int16_t kAlwaysEnabledAbove = 30;  // the menu keeps enable states for items 1 to 30
constexpr int16_t kScreenMargin = 10;
constexpr char kCheckMark = 0x12;

// The current port, put back when the message is handled.
struct port_guard {
    // Declared at the top of mnc_menu_def, so the destructor puts the port back on every way out
    // of it, the early returns for messages 200 to 202 included.
    port_guard() : port(pl::current_port()) {}
    ~port_guard() { pl::set_port(port); }
    pl::Port* port;
};

} // namespace

void mnc_menu_class::menu_class_init_e(const char* title, int16_t count, int16_t columns, int16_t item_width,
                                       int16_t item_height, int16_t menu)
{
    // The id as given is kept apart from the id in use: 0 here tells dispose that the object made
    // the menu itself and has to dispose it.
    given_menu_id_ = menu;
    menu_id_ = menu;
    if (menu_id_ == 0) {
        menu_id_ = mn_menu_create(title);
        if (menu_id_ == 0) return;
    }
    columns_ = columns;
    item_count_ = count;
    item_width_ = item_width;
    item_height_ = item_height;
    // The items are blank because item_draw paints the cells; they give the menu an entry to hold
    // the enable state and mark of a cell.
    for (int16_t j = 0; j < count; ++j) {
        mn_item_append(menu_id_, " ");
        mn_item_enable_set(menu_id_, int16_t(j + 1), 1);
        mn_item_enable_set(menu_id_, j, 1);
    }
    // The object goes into the table before the procedure is installed, since mnc_menu_def finds
    // it there by menu number and does nothing without it.
    menu_object_set(menu_id_);
    mn_menu_proc_set(menu_id_, mnc_menu_def);
    int16_t width = 0, height = 0;
    // The size depends on the columns, count and item size set above. Ten items of 16 by 12 in 4
    // columns take 3 rows, so the menu becomes 64 wide and 36 high.
    dimensions_calc(&width, &height);
    dimensions_set(width, height);
}

void mnc_menu_class::dispose()
{
    // The table entry is cleared if it still names this object. When a later menu_object_set has
    // put another object there, that one stays attached and keeps its procedure.
    if (menu_id_ > 0 && menu_id_ <= MN_MENU_LAST && g_menu_objects[menu_id_] == this) {
        g_menu_objects[menu_id_] = nullptr;
        // A menu that outlives its object is drawn by the system again.
        if (given_menu_id_ != 0) mnm_menu_real_proc_restore(menu_id_);
    }
    if (given_menu_id_ == 0 && menu_id_ != 0) mn_menu_dispose(menu_id_);
    // The base dispose comes last, because the steps above still read the ids.
    obc_object_class::dispose();
}

// Rounds up, so a last row that is partly filled counts: 10 items in 4 columns give (10 + 3) / 4 =
// 3. Without columns the answer is 0 rather than a division by zero. It reads the fields, not the
// virtual getters, so a subclass whose getters answer something else must override this as well.
int16_t mnc_menu_class::rows_get_f()
{
    if (columns_ <= 0) return 0;
    return int16_t((item_count_ + columns_ - 1) / columns_);
}

void mnc_menu_class::dimensions_calc(int16_t* width, int16_t* height)
{
    *width = int16_t(item_width_get_f(1) * columns_get_f());
    *height = int16_t(item_height_get_f(1) * rows_get_f());
}

void mnc_menu_class::draw(gm_2d_rect_type* menu_rect)
{
    for (int16_t item = 1; item <= item_count_get_f(); ++item) {
        gm_2d_rect_type cell;
        item_rect_get(menu_rect, &cell, item);
        item_draw(&cell, item);
    }
}

bool mnc_menu_class::item_enabled_get_f(int16_t item)
{
    if (item > kAlwaysEnabledAbove) return true;
    return mn_item_enable_get_f(menu_id_, item) != 0;
}

// Draws the same mark whatever mark the item carries; a mark of 0 means unchecked. The base draw
// does not call it, so an item_draw that wants the mark has to.
void mnc_menu_class::item_check_draw(gm_2d_rect_type* cell, int16_t item)
{
    if (mn_item_mark_get_f(menu_id_, item) == 0) return;
    gm_2d_move_to(int16_t(cell->left + 2), int16_t(cell->bottom - 4));
    char mark = kCheckMark;
    gm_2d_text_draw(&mark, 1);
}

// Items count from 1 and run left to right, then down. Item 7 in 4 columns has row 6 / 4 = 1 and
// column 7 - 4 - 1 = 2; with 16 by 12 cells in a menu at left 100, top 50, its cell starts at left
// 132, top 62. Only the left and top of the menu rectangle are read, which popup_place relies on.
void mnc_menu_class::item_rect_get(gm_2d_rect_type* menu_rect, gm_2d_rect_type* cell, int16_t item)
{
    const int16_t columns = columns_get_f() > 0 ? columns_get_f() : int16_t(1);
    const int16_t row = int16_t((item - 1) / columns);
    const int16_t column = int16_t(item - row * columns - 1);
    cell->top = int16_t(menu_rect->top + row * item_height_get_f(item));
    cell->bottom = int16_t(cell->top + item_height_get_f(item));
    cell->left = int16_t(menu_rect->left + column * item_width_get_f(item));
    cell->right = int16_t(cell->left + item_width_get_f(item));
}

int16_t mnc_menu_class::item_hit_test_f(gm_2d_rect_type* menu_rect, gm_2d_point_type* point)
{
    for (int16_t item = 1; item <= item_count_get_f(); ++item) {
        // A disabled item is passed over, so a point on it answers 0 and it is neither highlighted
        // nor chosen.
        if (!item_enabled_get_f(item)) continue;
        gm_2d_rect_type cell;
        item_rect_get(menu_rect, &cell, item);
        if (gm_2d_point_in_rect(point, &cell)) return item;
    }
    return 0;
}

// The procedure sends the same call to turn a highlight on and off and passes no state, so an
// override must also undo itself when called twice.
void mnc_menu_class::item_hilite_f(gm_2d_rect_type* cell, int16_t)
{
    gm_2d_rect_invert(cell);
}

void mnc_menu_class::item_string_get(int16_t item, char* out)
{
    mn_item_string_get(menu_id_, item, out);
}

void mnc_menu_class::popup_place(gm_2d_rect_type* menu_rect, gm_2d_point_type* point, int16_t item)
{
    menu_rect->left = point->x;
    menu_rect->top = point->y;
    if (item != 0) {
        gm_2d_rect_type cell;
        item_rect_get(menu_rect, &cell, item);
        // Moves the menu up by the item's distance from its top. With rows 12 high and the point
        // at y 200, an item in the second row has its cell at 212, so the menu top becomes 188 and
        // that row lands on 200.
        menu_rect->top = int16_t(menu_rect->top - (cell.top - menu_rect->top));
    }
    // The size is worked out after the top is final, and the getters also store it in the menu's
    // own record.
    menu_rect->right = int16_t(menu_rect->left + width_get_f());
    menu_rect->bottom = int16_t(menu_rect->top + height_get_f());

    // The screen under the pop-up's corner, its usable area kept 10 pixels clear.
    gm_2d_rect_type corner = {point->y, point->x, int16_t(point->y + 1), int16_t(point->x + 1)};
    gm_2d_rect_type screen;
    gm_screen_rect_largest_get_f(&screen, &corner, 0);
    gm_2d_point_type at = {point->y, point->x};
    // A corner on no screen: the main screen's usable area.
    if (!gm_2d_point_in_rect(&at, &screen)) gm_screen_rect_get(&screen);
    gm_2d_rect_inset(&screen, kScreenMargin, kScreenMargin);
    // Shifts by the overhang: with the usable bottom at 590, a menu from 560 to 640 moves by -50
    // and ends up at 510 to 590.
    if (screen.bottom < menu_rect->bottom)
        gm_2d_rect_offset(menu_rect, 0, int16_t(screen.bottom - menu_rect->bottom));
    if (screen.right < menu_rect->right)
        gm_2d_rect_offset(menu_rect, int16_t(screen.right - menu_rect->right), 0);
    // The top-left corner wins: a menu larger than the screen hangs from its top.
    if (menu_rect->left < screen.left) gm_2d_rect_offset(menu_rect, int16_t(screen.left - menu_rect->left), 0);
    if (menu_rect->top < screen.top) gm_2d_rect_offset(menu_rect, 0, int16_t(screen.top - menu_rect->top));
}

int16_t mnc_menu_class::width_get_f()
{
    int16_t width = 0, height = 0;
    dimensions_calc(&width, &height);
    dimensions_set(width, height);
    return width_;
}

int16_t mnc_menu_class::height_get_f()
{
    int16_t width = 0, height = 0;
    dimensions_calc(&width, &height);
    dimensions_set(width, height);
    return height_;
}

// Keeps the object's size and the menu's record the same; setting the fields alone would leave the
// menu with the old size.
void mnc_menu_class::dimensions_set(int16_t width, int16_t height)
{
    width_ = width;
    height_ = height;
    mn_menu_dimensions_set(menu_id_, width, height);
}

// A number outside the table is ignored. An object already attached to the menu is replaced
// without being told, which is why dispose checks the entry first.
void mnc_menu_class::menu_object_set(int16_t menu)
{
    if (menu <= 0 || menu > MN_MENU_LAST) return;
    g_menu_objects[menu] = this;
}

mnc_menu_class* mnc_menu_class::menu_object_get_f(int16_t menu)
{
    if (menu <= 0 || menu > MN_MENU_LAST) return nullptr;
    return g_menu_objects[menu];
}

// Looks up the menu's object and turns the message into calls of its virtual operations. What
// `item_word` points to depends on the message: an answer code, one item number, a pair of item
// numbers or a tracking record.
void mnc_menu_def(int16_t message, int16_t menu, gm_2d_rect_type* menu_rect, gm_2d_point_type point,
                  int16_t* item_word)
{
    mnc_menu_class* object = mnc_menu_class::menu_object_get_f(menu);
    if (!object) return;
    port_guard port;
    bool answer_handled = false;
    if (message > 127) {
        if (message == 200) {
            if (item_word) *item_word = -100;
            return;
        }
        if (message == 201 || message == 202) {
            if (item_word) *item_word = -101;
            return;
        }
        // Other messages above 127 are the plain ones plus 128, whose sender expects an answer
        // code: 128 draws like 0 and 130 sizes like 2, and both then answer -100.
        message = int16_t(message - 128);
        answer_handled = true;
    }
    switch (message) {
    case MNM_MESSAGE_DRAW:
        object->draw(menu_rect);
        if (answer_handled && item_word) *item_word = -100;
        break;
    case MNM_MESSAGE_SIZE: {
        int16_t width = 0, height = 0;
        object->dimensions_calc(&width, &height);
        object->dimensions_set(width, height);
        if (answer_handled && item_word) *item_word = -100;
        break;
    }
    case MNM_MESSAGE_POP_UP:
        object->popup_place(menu_rect, &point, item_word ? *item_word : int16_t(0));
        // The rectangle handed back is a pixel shorter at the top and at the bottom than the one
        // placed: 188 to 224 becomes 189 to 223.
        menu_rect->top = int16_t(menu_rect->top + 1);
        menu_rect->bottom = int16_t(menu_rect->bottom - 1);
        break;
    case MNM_MESSAGE_ITEM_RECT: {
        if (!item_word) break;
        gm_2d_rect_type cell;
        object->item_rect_get(menu_rect, &cell, *item_word);
        *menu_rect = gm_2d_rect_type{0, 0, int16_t(cell.bottom - cell.top), int16_t(cell.right - cell.left)};
        break;
    }
    case MNC_MESSAGE_FIND_ITEM: {
        if (!item_word) break;
        auto* tracking = reinterpret_cast<mnc_menu_tracking_type*>(item_word);
        const int16_t hit = object->item_hit_test_f(menu_rect, &point);
        // With no hit the tracking rectangle keeps its former contents, so the item numbers, both
        // 0 then, must be looked at first.
        if (hit != 0) object->item_rect_get(menu_rect, &tracking->item_rect, hit);
        tracking->item_selected = hit;
        tracking->item_under_mouse = hit;
        break;
    }
    case MNC_MESSAGE_HILITE:
        if (!item_word) break;
        // Two item numbers, 0 standing for none. As highlighting is a toggle, passing the lit item
        // and the next one turns the first off and the second on in one message.
        for (int16_t i = 0; i < 2; ++i) {
            const int16_t item = item_word[i];
            if (item == 0) continue;
            gm_2d_rect_type cell;
            object->item_rect_get(menu_rect, &cell, item);
            object->item_hilite_f(&cell, item);
        }
        break;
    case MNC_MESSAGE_DRAW_ITEMS:
        if (!item_word) break;
        // The pair is an inclusive range; a first item above the last draws nothing.
        for (int16_t item = item_word[0]; item <= item_word[1]; ++item) {
            gm_2d_rect_type cell;
            object->item_rect_get(menu_rect, &cell, item);
            object->item_draw(&cell, item);
        }
        break;
    default:
        break;
    }
}
