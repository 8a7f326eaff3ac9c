// Windows and events: the program's own event queue and the workspace (one top-level
// window with the menu bar at its top and a desktop below it on which this layer
// composes the program's windows).
//
// The program's loop pulls events with wait_next_event; Qt's own handlers only
// translate what happens into event records and queue them, so no program code
// ever runs from inside Qt. The layer gives primitives: windows, their order, their
// frames and part codes, update regions, backing images and drag and grow tracking.
// The program's window table, its layers and their upkeep live above it.
//
// Coordinates: global (0,0) is the workspace's top-left corner, menu bar included;
// a window's local (0,0) is the top-left corner of its content. One unit is one
// device-independent pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

// A point, vertical first, as the program stores it.
struct Point {
    int16_t v = 0;
    int16_t h = 0;
};

// A half-open rectangle: a point is inside when left <= h < right and top <= v < bottom.
struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

bool rect_empty(const Rect& r);
bool rect_contains(const Rect& r, Point p);

// ---------------------------------------------------------------------------------
// Event records

enum EventKind : uint16_t {
    event_null = 0,
    event_mouse_down = 1,
    event_mouse_up = 2,
    event_key_down = 3,
    event_key_up = 4,
    event_auto_key = 5,
    event_update = 6,
    event_disk = 7,
    event_activate = 8,
    event_menu_choice = 9,  // message: menu number << 16 | item number
    event_wheel = 11,       // message: vertical delta << 16 | horizontal delta (int16 each,
                            // 120 per wheel notch, positive away from the user / to the right)
    event_os = 15,          // message: high byte 250 mouse moved, 1 suspend/resume (bit 0 resume)
    event_high_level = 23,  // an open request: message is its kind ('oapp', 'odoc', 'pdoc', 'quit')
};

// Event masks: one bit per kind.
enum : uint16_t {
    mask_mouse_down = 1 << 1,
    mask_mouse_up = 1 << 2,
    mask_key_down = 1 << 3,
    mask_key_up = 1 << 4,
    mask_auto_key = 1 << 5,
    mask_update = 1 << 6,
    mask_disk = 1 << 7,
    mask_activate = 1 << 8,
    mask_menu_choice = 1 << 9,
    mask_high_level = 1 << 10,
    mask_wheel = 1 << 11,
    mask_os = 1 << 15,
    mask_every = 0xFFFF,
};

uint16_t event_mask_of(uint16_t what);

// Modifier bits of an event.
enum : uint16_t {
    mod_active = 0x0001,   // activate events: set when the window becomes active
    mod_button_up = 0x0080, // set while the mouse button is up
    mod_command = 0x0100,  // Ctrl
    mod_shift = 0x0200,
    mod_caps_lock = 0x0400,
    mod_option = 0x0800,   // Alt
    mod_control = 0x1000,  // Super; also Ctrl+Tab, the window switcher's key
};

// High bytes of OS event messages.
constexpr uint32_t os_mouse_moved = 250;
constexpr uint32_t os_suspend_resume = 1;

struct Event {
    uint16_t what = event_null;
    uint32_t message = 0;
    uint32_t when = 0;       // ticks
    Point where;             // global
    uint16_t modifiers = 0;
    int32_t window = 0;      // update and activate: the window; mouse: the window under the point, 0 none;
                             // high level: the number of the request (open_request_take)
    char text[16] = {};      // key events: the UTF-8 text the key produced (input methods, dead keys)
};

// Key events: character code in the low byte of the message, virtual key code in the next.
inline uint8_t event_char(const Event& e) { return uint8_t(e.message & 0xFF); }
inline uint8_t event_key_code(const Event& e) { return uint8_t((e.message >> 8) & 0xFF); }

// Virtual key codes of the keys the program reads.
enum : uint8_t {
    key_return = 0x24, key_tab = 0x30, key_space = 0x31, key_backspace = 0x33,
    key_escape = 0x35, key_keypad_clear = 0x47, key_enter = 0x4C,
    key_f5 = 0x60, key_f6 = 0x61, key_f7 = 0x62, key_f3 = 0x63, key_f8 = 0x64, key_f9 = 0x65,
    key_f11 = 0x67, key_f13 = 0x69, key_f14 = 0x6B, key_f10 = 0x6D, key_f12 = 0x6F,
    key_f15 = 0x71, key_help = 0x72, key_home = 0x73, key_page_up = 0x74,
    key_forward_delete = 0x75, key_f4 = 0x76, key_end = 0x77, key_f2 = 0x78,
    key_page_down = 0x79, key_f1 = 0x7A, key_left = 0x7B, key_right = 0x7C,
    key_down = 0x7D, key_up = 0x7E,
};

// The character a key code gives with the given modifiers on the layer's key table
// (shift selects the shifted character); 0 for a code the table does not hold.
uint8_t key_code_char(uint8_t key_code, uint16_t modifiers);

// ---------------------------------------------------------------------------------
// Start-up, the queue and waiting

// Starts the layer (Qt's application object and the workspace) if it is not started.
// Every other call starts it on first use; the program calls it early with its
// command line so that Qt sees it (Qt takes its own options out of argv).
void start(int argc, char** argv);
// Whether Qt will find a display to start on: a platform chosen with QT_QPA_PLATFORM or
// -platform, an X display whose server answers, or a Wayland socket. Asked before
// start(), which cannot start without one.
bool display_available(int argc, char** argv);

// Puts an event at the end of the queue (tests, and the layer itself).
void post_event(const Event& e);
// Removes queued events of the mask up to (not including) those of stop_mask.
void flush_events(uint16_t mask, uint16_t stop_mask);

// Waits up to sleep_ticks for an event of the mask: queued events first, then update
// events of windows with invalid areas, then a mouse-moved OS event when the mouse
// is outside mouse_rect (none: no such event). Pumps Qt while it waits. Answers false
// with a null event when nothing came.
bool wait_next_event(uint16_t mask, Event* event, int32_t sleep_ticks, const Rect* mouse_rect);
// Looks at the first queued event of the mask without taking it (pumps Qt, never blocks).
bool event_available(uint16_t mask, Event* event);
// Takes the first queued event of the mask without waiting.
bool event_get(uint16_t mask, Event* event);

// Pumps Qt without blocking.
void pump();

bool button();
// True while the button is down and no mouse-up is waiting.
bool still_down();
Point mouse_global();
uint16_t key_modifiers();
// The double-click interval in ticks.
uint32_t double_click_ticks();
// The system beep (a click the program refuses); counted for tests.
void beep();
uint32_t test_beep_count();

// ---------------------------------------------------------------------------------
// Screens and the workspace

constexpr int16_t menu_bar_height_fixed = 22;

// The current height of the menu bar: 0 in full-screen mode.
int16_t menu_bar_height();
// The screens in global coordinates; the first is the main screen, which holds the menu bar.
std::vector<Rect> screens();
// A screen's area available for windows (the main screen less the menu bar).
Rect screen_available(size_t index);

// Full screen: the workspace takes the whole display and the menu bar is hidden.
bool full_screen_begin();
void full_screen_end();
bool full_screen_active();

// Shows the workspace (the program's window) and brings it forward.
void workspace_show();
// Writes the workspace as the user sees it to a PNG file.
bool workspace_save_png(const std::string& path);

// The workspace's place between runs: position and size of its normal state, and
// whether it is maximised, kept in a state file of the user's folders.
struct WorkspaceGeometry {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool maximised = false;
};
std::string workspace_geometry_path();
// Writes the workspace's place (a complete file or none); false when it cannot.
bool workspace_geometry_save();
// Puts the workspace where it was at the last save, maximised again if it was; without a
// readable file at its standard size. Either way it never exceeds the available area of
// its screen and stays on it.
void workspace_geometry_restore();
// Where the workspace is now (its normal-state rectangle while maximised).
WorkspaceGeometry workspace_geometry();

// Hands a link to the desktop's handler for it (never a shell). False when the
// desktop refused it.
bool open_url(const std::string& url);

// ---------------------------------------------------------------------------------
// Windows

enum FrameKind : uint8_t {
    frame_document,      // title bar, close box
    frame_floating,      // small title bar, close box
    frame_modal,         // thick border, no title bar
    frame_movable_modal, // title bar without close box
    frame_plain,         // one-pixel border
    frame_shadow,        // border and a drop shadow
};

struct WindowStyle {
    FrameKind frame = frame_document;
    bool close_box = true;
    bool zoom_box = false;
    bool grow_box = false;
    bool collapse_box = false;
};

// The style of one of the old window definition numbers (classic 0..16 and the
// Appearance numbers 1024..1093); unknown numbers give a document window.
WindowStyle style_from_definition(int16_t definition);

// Part codes of find_window.
enum PartCode : int16_t {
    part_desk = 0, part_menu_bar = 1, part_system_window = 2, part_content = 3,
    part_drag = 4, part_grow = 5, part_close = 6, part_zoom_in = 7, part_zoom_out = 8,
    part_collapse = 11, part_proxy_icon = 12,
};

struct Rgb { uint16_t red = 65535, green = 65535, blue = 65535; };

// A view of a window's backing image: 32-bit premultiplied ARGB pixels in the
// machine's order, rows top to bottom. Valid until the window is sized, hidden or disposed.
struct PixelBuffer {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t row_bytes = 0;
};

// Windows are numbered from 1; 0 is none. A new window is created behind all others.
int32_t window_create(const Rect& content_global, const std::string& title, bool visible,
                      const WindowStyle& style, intptr_t reference);
void window_dispose(int32_t id);
bool window_exists(int32_t id);

void window_show(int32_t id);
void window_hide(int32_t id);
bool window_visible(int32_t id);

void window_title_set(int32_t id, const std::string& title);
std::string window_title(int32_t id);
intptr_t window_reference(int32_t id);
WindowStyle window_style(int32_t id);

// The content rectangle in global coordinates.
Rect window_content_global(int32_t id);
// The content rectangle in local coordinates (0, 0, height, width).
Rect window_port_bounds(int32_t id);
// The frame's thickness on each side of the content.
Rect window_border_thickness(int32_t id);
// The whole window, frame included, in global coordinates.
Rect window_structure_global(int32_t id);

void window_move(int32_t id, int16_t left, int16_t top);
void window_size(int32_t id, int16_t width, int16_t height);
void window_user_rect_set(int32_t id, const Rect& r);
Rect window_user_rect(int32_t id);
void window_background_set(int32_t id, const Rgb& color);

// Order: every window, front to back.
std::vector<int32_t> windows_front_to_back();
// The window behind id (from the front when id is 0); 0 at the end.
int32_t window_next(int32_t id);
int32_t window_front();
// Brings the window to the front and makes it the active (highlighted) one; queues
// deactivate and activate events when the active window changes.
void window_select(int32_t id);
// Puts the window directly behind `other` (0: behind all).
void window_send_behind(int32_t id, int32_t other);
// Puts the window directly in front of `other` (0: in front of all), without activating it.
void window_bring_in_front_of(int32_t id, int32_t other);
void window_hilite(int32_t id, bool hilited);
bool window_hilited(int32_t id);

// Update regions, in local coordinates.
void window_invalidate(int32_t id, const Rect& local);
// Marks the rectangle as drawn; null: the whole window.
void window_validate(int32_t id, const Rect* local);
bool window_has_invalid(int32_t id);
Rect window_invalid_bounds(int32_t id);
// Starts an update: the invalid area becomes the update area and is cleared.
// Answers the update area's bounds.
Rect window_begin_update(int32_t id);
// Ends the update and shows what was drawn.
void window_end_update(int32_t id);
// During an update: whether any part of the rectangle is in the update area;
// outside an update: always true.
bool window_rect_needs_update(int32_t id, const Rect& local);
// The update area's rectangles during an update.
std::vector<Rect> window_update_rects(int32_t id);

// The backing image: drawing goes into it at any time; present() shows a changed area.
PixelBuffer window_backing(int32_t id);
// The area (local coordinates, cut to the window) of the backing image as PNG bytes;
// false when the window has no backing or the area is empty.
bool window_backing_png(int32_t id, const Rect& local, std::string* bytes);
void window_present(int32_t id, const Rect& local);
// Fills the window's content with its background colour.
void window_erase(int32_t id, const Rect& local);
// Moves the pixels inside `local` by (dh, dv), clipped to `local`; the strip they
// uncover and the invalid area inside `local` move with them: the strip becomes invalid.
void window_scroll_rect(int32_t id, const Rect& local, int16_t dh, int16_t dv);

struct FoundWindow {
    int16_t part = part_desk;
    int32_t window = 0;
};
FoundWindow find_window(Point global);

Point global_to_local(int32_t id, Point global);
Point local_to_global(int32_t id, Point local);

// Tracking loops: they wait through wait_next_event until the button is released.
// Drag: moves the window with the mouse, its title bar kept on the screens' available
// area; answers whether it moved.
bool window_track_drag(int32_t id, Point start_global);
// Grow: follows the mouse with an outline; answers the new size as width and height
// (0, 0 when the mouse came back to the start), within the limits.
bool window_track_grow(int32_t id, Point start_global, int16_t min_width, int16_t min_height,
                       int16_t max_width, int16_t max_height, int16_t* width, int16_t* height);
// Box: follows the mouse over a close, zoom or collapse box; true when released inside.
bool window_track_box(int32_t id, Point start_global, int16_t part);

// ---------------------------------------------------------------------------------
// Menus: the model is the truth, the workspace's menu bar mirrors it.

void menu_set(int16_t menu, const std::string& title);
void menu_delete(int16_t menu);
bool menu_exists(int16_t menu);
// Appends an item; "-" is a separator. Answers the new item's number (from 1).
int16_t menu_item_append(int16_t menu, const std::string& text);
void menu_item_insert(int16_t menu, int16_t after_item, const std::string& text);
void menu_item_delete(int16_t menu, int16_t item);
int16_t menu_item_count(int16_t menu);
void menu_item_text_set(int16_t menu, int16_t item, const std::string& text);
std::string menu_item_text(int16_t menu, int16_t item);
// Item 0 stands for the whole menu.
void menu_item_enable(int16_t menu, int16_t item, bool enabled);
bool menu_item_enabled(int16_t menu, int16_t item);
// A mark character (0 none; 18 the check mark).
void menu_item_mark_set(int16_t menu, int16_t item, uint16_t mark);
uint16_t menu_item_mark(int16_t menu, int16_t item);
// The shortcut shown beside the item: its key character and modifier bits. Shown
// only: every key still reaches the program's own key routing.
void menu_item_shortcut_set(int16_t menu, int16_t item, uint8_t key, uint16_t modifiers);
void menu_item_submenu_set(int16_t menu, int16_t item, int16_t submenu);
int16_t menu_item_submenu(int16_t menu, int16_t item);
// The item's icon: a colour image block as `draw_color_image` takes it (int16 width and
// height, then ARGB32 rows); null or a damaged block removes the icon.
void menu_item_icon_set(int16_t menu, int16_t item, const char* color_image_block, size_t size);
bool menu_item_has_icon(int16_t menu, int16_t item);
// The menu's title icon, a block as for an item's icon; null or a damaged block
// removes it.
void menu_title_icon_set(int16_t menu, const char* color_image_block, size_t size);
bool menu_title_has_icon(int16_t menu);
// The item's text colour (16-bit components); `on` false removes it. Kept with the
// item for the program to read back; Qt's menus give an action no colour of its own,
// so the workspace's menus show the item in the style's colour.
void menu_item_color_set(int16_t menu, int16_t item, bool on, uint16_t red, uint16_t green, uint16_t blue);
// False when the item has no colour of its own.
bool menu_item_color(int16_t menu, int16_t item, uint16_t* red, uint16_t* green, uint16_t* blue);
// Menus whose items the program draws itself, in one area (the grids of colours and
// line widths): such a menu shows that area instead of its items, asking the hooks for
// its size, its pixels and the item under a point. Without hooks, or when a hook
// answers false, the menu shows its items as any other.
struct MenuDrawHooks {
    // The area's size in pixels.
    bool (*size)(int16_t menu, int16_t* width, int16_t* height) = nullptr;
    // The area's pixels with item `hilited` (0: none) highlighted, into the buffer
    // (premultiplied ARGB of the area's size).
    bool (*render)(int16_t menu, int16_t hilited, const PixelBuffer& into) = nullptr;
    // The item at a point of the area (its top-left is (0, 0)); 0 for none.
    int16_t (*hit)(int16_t menu, Point local) = nullptr;
    // Where the area pops up (global) when asked at `where` with `item` under it.
    bool (*place)(int16_t menu, Point where, int16_t item, Rect* area) = nullptr;
};
void menu_draw_hooks_set(const MenuDrawHooks& hooks);
const MenuDrawHooks& menu_draw_hooks();
void menu_drawn_by_program_set(int16_t menu, bool on);
bool menu_drawn_by_program(int16_t menu);

// The menu bar: menus in order; 0 appends.
void menu_bar_insert(int16_t menu, int16_t before_menu);
void menu_bar_remove(int16_t menu);
std::vector<int16_t> menu_bar_menus();
// Brings the shown menu bar up to date with the model.
void menu_bar_draw();
// The menu bar from the keyboard. Each bar menu underlines a letter of its title, the
// first letter or digit no menu before it has taken; its lower case (0 none).
char menu_bar_mnemonic(int16_t menu);
// The bar menu whose underlined letter this is (either case); 0 none.
int16_t menu_bar_mnemonic_menu(char letter);
// Opens a bar menu (0: the first) as a click on its title would; false when it is not
// in the bar or disabled. The menu then takes the keys until it closes (Escape).
bool menu_bar_open(int16_t menu);
// The bar menu that is open now, 0 none.
int16_t menu_bar_open_menu();

// ---------------------------------------------------------------------------------
// Open requests: documents at launch, from a second start, dropped files, quit.

constexpr uint32_t request_open_application = 0x6F617070;  // 'oapp'
constexpr uint32_t request_open_documents = 0x6F646F63;    // 'odoc'
constexpr uint32_t request_print_documents = 0x70646F63;   // 'pdoc'
constexpr uint32_t request_quit = 0x71756974;              // 'quit'
// The system ends the program (SIGTERM): quit at once, asking nothing and writing no
// unsaved document. The signal is read by the event loop, so a save under way finishes.
constexpr uint32_t request_terminate = 0x7465726D;         // 'term'

// Files dropped from the file manager on one of the program's windows: the window and
// the drop point in its local coordinates come with the request. A drop on the bare
// workspace is an open-documents request.
constexpr uint32_t request_drop_files = 0x64726F70;        // 'drop'

struct OpenRequest {
    uint32_t kind = 0;
    std::vector<std::string> files;  // absolute paths
    int32_t window = 0;              // request_drop_files: the window dropped on
    Point where;                     // request_drop_files: the local drop point
};

enum class LaunchResult { first_instance, handed_over, failed };

// Reads the command line (FILE..., --print FILE...), then either hands the files to a
// running instance of the same user and answers handed_over (the caller then exits; the
// running one comes forward), or starts listening for later starts and queues the
// launch request ('oapp', or 'odoc'/'pdoc' with the files). failed, with `message`
// saying why: a running instance was found but did not take the files, or the socket
// for later starts cannot be made (a later start could not find this one).
LaunchResult open_requests_start(int argc, char** argv, std::string* message);
// Stops listening (tests, exit).
void open_requests_stop();
// From now on SIGTERM arrives as a terminate request in the event queue (done by
// open_requests_start for the first instance).
void terminate_signal_watch();
// The request of a high-level event, taken from the layer (once).
bool open_request_take(const Event& e, OpenRequest* request);
// Where the listening socket lies.
std::string open_requests_socket_path();

// ---------------------------------------------------------------------------------
// Test controls

// Back to a clean state: no windows, empty queue, no menus, one default screen, real
// clock state untouched, scripted presenters cleared.
void window_layer_reset();

// Clicks at a window's local point (a real press and release through Qt).
// button: 1 left, 2 right, 3 middle. qt_modifiers: bits of test_mod_* below.
enum : uint32_t { test_mod_ctrl = 1, test_mod_shift = 2, test_mod_alt = 4, test_mod_super = 8 };
void test_click(int32_t id, Point local, uint32_t mods = 0, int button = 1, bool double_click = false);
void test_press(Point global, uint32_t mods = 0, int button = 1);
void test_move(Point global, uint32_t mods = 0, bool button_down = true);
void test_release(Point global, uint32_t mods = 0, int button = 1);
void test_wheel(Point global, int16_t dy, int16_t dx, uint32_t mods = 0);
// Types a text, one key press and release per character.
void test_type(const std::string& text, uint32_t mods = 0);
// Presses (and releases) a key named by its Qt key number, with its text.
void test_key(int qt_key, uint32_t mods = 0, const std::string& text = {}, bool auto_repeat = false,
              bool release = true);
// Commits a text through the input method, as a compose sequence or an input method does.
void test_compose(const std::string& text);
void test_drop_files(const std::vector<std::string>& paths, Point global);
// Moves the mouse to, then releases it at, a point of the area of the open menu the
// program draws itself (the front-most pop-up); false when no such area is open.
bool test_drawn_menu_click(Point local);
// The size of that area; 0 by 0 when none is open.
void test_drawn_menu_size(int16_t* width, int16_t* height);
void test_close_workspace();
void test_set_mouse(Point global, bool button_down);
void test_set_screens(const std::vector<Rect>& screens);
void test_menu_pick(int16_t menu, int16_t item);
// The mouse as the desktop delivers it: through the workspace's window, so an open
// pop-up takes it first and the menu bar gets what lands on it. kind: 0 move, 1 press,
// 2 release; left button only.
void test_pointer(int kind, Point global, bool button_down);
// Where a bar menu's title, or an item of an open menu, sits (its centre, global);
// false when it is not shown.
bool test_menu_title_point(int16_t menu, Point* global);
bool test_menu_item_point(int16_t menu, int16_t item, Point* global);
// How often the workspace was brought forward and activated (a second start does it).
uint32_t test_workspace_raise_count();
// A copy of a window's backing image, rows top to bottom, ARGB words.
std::vector<uint32_t> test_backing_copy(int32_t id, int32_t* width, int32_t* height);
// The pixel of the composed workspace at a global point (ARGB).
uint32_t test_workspace_pixel(Point global);

} // namespace pl
