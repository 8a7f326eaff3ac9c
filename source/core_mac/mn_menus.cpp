// The menu bar built from the program's menu layouts, into the platform's menu model
// (which the workspace mirrors), and the Command-key shortcuts of their items.
#include "mn_menus.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "tv_types.h"
#include "pl_resources.h"
#include "fm_files.h"
#include "gm_2d.h"
#include "gm_2d_types.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_graphics.h"
#include "pl_presenters.h"
#include "pl_window.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "vwh_view_window_hooks.h"
#include "wdm_window_menu.h"
#include "wm_window_mgr.h"
#include "wt_wait.h"

namespace {

// One entry per menu item: mn_item_command_key_set_f erases an item's earlier entry before it adds
// a new one. The key must be upper case, because mn_menu_select_key turns the typed character to
// upper case before it compares.
struct shortcut {
    int16_t menu;
    int16_t item;
    char key;        // upper case
    uint16_t modifiers;
};
// Kept in the order the shortcuts were set. The order matters when no entry matches the held
// modifiers exactly, since mn_menu_select_key then takes the first that fits; setting an item's
// shortcut again moves it to the end.
std::vector<shortcut> g_shortcuts;

// Per menu number: the procedure that draws it now, and the definition it had when the
// procedure was installed (null: the system's).
struct menu_definition {
    mnm_menu_proc_type procedure = nullptr;
    mnm_menu_proc_type previous = nullptr;
    // A size request brings back no value of its own: mn_menu_dimensions_get sends the message and
    // then reads these fields, so a procedure reports its size by storing it through
    // mn_menu_dimensions_set.
    int16_t width = 0, height = 0;
};
// Indexed directly by menu number, so slot 0 stands empty. Functions that take a menu number must
// check it against 1 to MN_MENU_LAST before they index here.
menu_definition g_definitions[MN_MENU_LAST + 1];

// The bytes of a menu resource, read with their bounds checked.
class block_reader {
public:
    // A null entry reads as a block of size 0: the first byte or word asked for fails, so callers
    // can test failed() and need no separate test for a missing resource.
    explicit block_reader(const pl::res_entry* entry)
        : data_(entry ? entry->data.data() : nullptr), size_(entry ? entry->data.size() : 0)
    {
    }
    // Once the position has passed the end this is false even for a count of 0, which lets text()
    // notice that its length byte could not be read.
    bool has(size_t count) const { return at_ + count <= size_; }
    void skip(size_t count) { at_ += count; }
    // A failed read parks the position one past the end. The position does not move back, so a
    // failure sticks and one failed() test after several reads covers them all.
    uint8_t byte() { return has(1) ? uint8_t(data_[at_++]) : (at_ = size_ + 1, 0); }
    // Copies the bytes instead of casting the pointer, because a word may lie at an odd offset.
    // The position advances even when the word does not fit, which is what makes failed() true;
    // the value is then 0.
    int16_t word()
    {
        int16_t value = 0;
        if (has(sizeof value)) std::memcpy(&value, data_ + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    // Reads a length byte and then that many characters, so a text of 5 characters takes 6 bytes.
    // A length that runs past the end gives an empty string and marks the reader failed.
    std::string text()
    {
        const uint8_t length = byte();
        if (!has(length)) {
            at_ = size_ + 1;
            return {};
        }
        std::string out(data_ + at_, length);
        at_ += length;
        return out;
    }
    // Standing exactly at the end is not a failure: a block whose last byte has just been read has
    // a position equal to its size.
    bool failed() const { return at_ > size_; }
    size_t at() const { return at_; }
    const char* data() const { return data_; }

private:
    const char* data_;
    size_t size_;
    size_t at_ = 0;
};

// A key byte with this value says that the item opens a submenu. mn_item_command_key_set_f refuses
// it as a shortcut, and mn_item_command_key_get_f reports it for items that have a submenu.
constexpr char kKeySubmenu = 27;
// Five words and one long, 5 * 2 + 4 = 14 bytes, which mn_menu_load skips to reach the title.
constexpr size_t kMenuHeaderSize = 5 * sizeof(int16_t) + sizeof(int32_t);
// The size counts the entry's leading type word, so 28 bytes remain once the type has been read.
// The modifier offset is likewise counted from the start of the entry.
constexpr size_t kExtendedEntrySize = 30;
constexpr size_t kExtendedModifierOffset = 6;

// The modifiers an extended entry adds to the Command key, as event-modifier bits.
uint16_t extended_modifiers(uint8_t byte)
{
    // Bit 8 works the other way round from the rest: set, it takes Command away. Byte 3 gives
    // Command, Shift and Option; byte 9 gives Shift alone.
    uint16_t bits = (byte & 8) ? 0 : pl::mod_command;
    if (byte & 1) bits |= pl::mod_shift;
    if (byte & 2) bits |= pl::mod_option;
    if (byte & 4) bits |= pl::mod_control;
    return bits;
}

// Calls `each(item, modifier byte)` for every extended entry of the menu's 'xmnu' up to
// `items`, type 0 entries with byte 0. Stops at a truncated entry.
template <typename Each>
void extended_items_visit(int16_t menu, int16_t items, Each each)
{
    block_reader in(pl::res_find(fourcc("xmnu"), int16_t(RSC_MENU_BASE + menu)));
    in.word();  // version
    // The version and the count take 4 bytes, so the first entry starts at offset 4. With no
    // resource both reads fail and nothing is visited.
    const int16_t count = in.word();
    if (in.failed()) return;
    // Bounded by the resource's own count and by the items the menu really has, so the callback is
    // not given an item number past the menu's end.
    for (int16_t item = 1; item <= count && item <= items; ++item) {
        const size_t start = in.at();
        const int16_t type = in.word();
        if (in.failed()) return;
        // A type 0 entry is just its type word, with no further bytes to skip.
        if (type == 0) {
            each(item, uint8_t(0));
            continue;
        }
        // Checked before the raw access below, which has no bounds check of its own. For an entry
        // that starts at 4, the modifier byte is at 10 and the next entry starts at 34.
        if (!in.has(kExtendedEntrySize - sizeof type)) return;
        each(item, uint8_t(in.data()[start + kExtendedModifierOffset]));
        in.skip(kExtendedEntrySize - sizeof type);
    }
}

} // namespace

// Builds a menu from its resource in two passes: the items with plain Command shortcuts, then the
// other modifiers from the extended resource. A bad number, a missing resource or a cut-off title
// returns before any existing menu of that number is touched.
void mn_menu_load(int16_t menu)
{
    if (menu < 1 || menu > MN_MENU_LAST) return;
    const pl::res_entry* entry = pl::res_find(fourcc("MENU"), int16_t(RSC_MENU_BASE + menu));
    if (!entry) return;
    block_reader in(entry);
    in.skip(kMenuHeaderSize);
    const std::string title = in.text();
    if (in.failed()) return;
    // Disposing first takes the old menu out of the bar and clears its drawing procedure, so a
    // reloaded menu has to be inserted in the bar again.
    if (pl::menu_exists(menu)) mn_menu_dispose(menu);
    pl::menu_set(menu, title);
    // A zero length ends the items.
    while (in.has(1) && uint8_t(in.data()[in.at()]) != 0) {
        const std::string text = in.text();
        // The icon and style bytes are not used, but they must be read to keep the reader in step
        // with the fields that follow.
        in.byte();  // icon
        const char key = char(in.byte());
        const uint8_t mark = in.byte();
        in.byte();  // style
        // A truncated item is dropped and ends the loop; the items already appended stay, and the
        // steps after the loop still run for them.
        if (in.failed()) break;
        // Appended directly and not through mn_item_append, which would change a leading hyphen
        // and so turn the resource's separators into ordinary items.
        const int16_t item = pl::menu_item_append(menu, text);
        if (key == kKeySubmenu) {
            // An item that opens a submenu keeps the submenu's number where a mark goes.
            if (mark) pl::menu_item_submenu_set(menu, item, mark);
            continue;
        }
        if (mark) pl::menu_item_mark_set(menu, item, mark);
        if (key) mn_item_command_key_set_f(menu, item, key, pl::mod_command);
    }
    // The extended items give a shortcut its other modifiers.
    extended_items_visit(menu, pl::menu_item_count(menu), [menu](int16_t item, uint8_t modifiers) {
        // The getter succeeds with key 0 for an item that has no shortcut, hence the extra test of
        // the key. A modifier byte of 0 leaves the plain Command shortcut as it was set above.
        int32_t key = 0, bits = 0;
        if (modifiers && mn_item_command_key_get_f(menu, item, &key, &bits) && key)
            mn_item_command_key_set_f(menu, item, char(key), extended_modifiers(modifiers));
    });
    mn_menu_separator_items_disable(menu);
}

void mn_menu_separator_items_disable(int16_t menu)
{
    if (!pl::menu_exists(menu)) return;
    // Looks at the first character alone, so any text that begins with a hyphen counts as a
    // separator, not just a lone one.
    for (int16_t item = 1; item <= pl::menu_item_count(menu); ++item)
        if (pl::menu_item_text(menu, item).rfind('-', 0) == 0) pl::menu_item_enable(menu, item, false);
}

// Goes by the extended resource, not by the shortcuts now set: an item whose modifier byte there
// is not 0 loses its shortcut, whatever it has been changed to since. Items with byte 0 keep
// theirs.
void mn_menu_remove_modified_command_keys(int16_t menu)
{
    if (!pl::menu_exists(menu)) return;
    extended_items_visit(menu, pl::menu_item_count(menu), [menu](int16_t item, uint8_t modifiers) {
        if (modifiers) mn_item_command_key_set_f(menu, item, 0, 0);
    });
}

namespace {

} // namespace

// The menus of the bar in the order mni_menus_initialize inserts them. A number whose menu did not
// load is skipped.
const int16_t mn_menu_bar_order[] = {1, 2, 3, 4, 7, 38, 6, 47, 54, 5, 43};
const int16_t mn_menu_bar_count = int16_t(sizeof mn_menu_bar_order / sizeof mn_menu_bar_order[0]);
const int16_t mn_submenu_order[] = {9,  10, 26, 27, 32, 22, 33, 37, 29, 41, 39, 21, 23, 25,
                                    16, 14, 15, 17, 24, 48, 13, 50, 49, 51, 52, 55, 56};
const int16_t mn_submenu_count = int16_t(sizeof mn_submenu_order / sizeof mn_submenu_order[0]);

// Filled in from outside this module. The submenu functions and the menu makers are read while
// mni_menus_initialize runs, so they must be set before it; a submenu whose hook is null then is
// disabled.
mni_hooks_type mni_hooks;

namespace {

constexpr int16_t kMenuAxis = 29, kMenuGetFromAnotherAnimation = 41, kMenuColorLine = 16, kMenuLineWidth = 14,
                  kMenuColorStage = 17, kMenuColorBackground = 24, kMenuDancer = 7, kMenuDancerColorItem = 8,
                  kMenuKeyFrame = 22, kMenuHide = 23, kMenuView = 6, kMenuFile = 2, kMenuOpenChoices = 33,
                  kMenuHelp = 43;
constexpr int16_t kLineMenuCellWidth = 90, kLineMenuCellHeight = 19;

// The function a submenu's choices go to; null for a menu whose items are numbered
// commands (the command-menu map serves them).
cm_menu_command_function_type submenu_function(int16_t menu)
{
    switch (menu) {
    case 39: return mni_hooks.dancer_voice;
    case 16: case 14: case 15: return mni_hooks.dancer_attributes;
    case 17: case 24: return mni_hooks.dance_window_color;
    case 48: return mni_hooks.dancer_unlock;
    case 13: return mni_hooks.dancer_figure_type;
    case 32: return mni_hooks.dancer_figure_new;
    case 9: return mni_hooks.stance_view;
    case 10: return mni_hooks.figure_editor_joint;
    default: return nullptr;
    }
}

bool submenu_needs_function(int16_t menu)
{
    // Null from submenu_function can mean a menu of numbered commands or a hook that is not
    // installed; this list tells the two apart. It must name the same menus as the switch there.
    switch (menu) {
    case 39: case 16: case 14: case 15: case 17: case 24: case 48: case 13: case 32: case 9: case 10: return true;
    default: return false;
    }
}

// Connects a loaded submenu to the function that takes its choices and, for the colour and line
// width menus, has its contents made. Where the function or the maker is missing, the whole menu
// is disabled.
void submenu_set_up(int16_t menu)
{
    if (!pl::menu_exists(menu)) return;
    mn_menu_insert(menu, -1);
    if (submenu_needs_function(menu)) {
        cm_menu_command_function_type function = submenu_function(menu);
        cm_menu_command_function_set(menu, function);
        // Item 0 stands for the menu as a whole.
        if (!function) pl::menu_item_enable(menu, 0, false);
    }
    // Stays true for the menus that need nothing made, so the test below disables just those whose
    // maker is absent or reports failure.
    bool made = true;
    if (menu == kMenuColorLine || menu == kMenuColorStage || menu == kMenuColorBackground)
        made = mni_hooks.color_menu_create && mni_hooks.color_menu_create(menu);
    else if (menu == kMenuLineWidth)
        made = mni_hooks.line_menu_create &&
               mni_hooks.line_menu_create("Line Width", kLineMenuCellWidth, kLineMenuCellHeight, menu);
    if (!made) pl::menu_item_enable(menu, 0, false);
    switch (menu) {
    case kMenuAxis: em_log_printf("MN_MENU_ID_AXIS"); break;
    case kMenuGetFromAnotherAnimation: em_log_printf("MN_MENU_ID_GET_FROM_ANOTHER_ANIMATION"); break;
    case kMenuColorLine:
        mn_item_submenu_set(kMenuDancer, kMenuDancerColorItem, kMenuColorLine);
        em_log_printf("MN_MENU_ID_COLOR_LINE");
        break;
    case kMenuLineWidth: em_log_printf("MN_MENU_ID_LINE_WIDTH"); break;
    case kMenuColorStage: case kMenuColorBackground: em_log_printf("MN_MENU_ID_COLOR_BACKGROUND"); break;
    default: break;
    }
}

// Text resource `id` formatted with `name`; false when the resource is missing.
bool text_with_name(int32_t id, const char* name, char* out)
{
    // Both buffers are 256 bytes: `out` must have room for that many, as st_nprintf_f is given
    // that limit. A result that comes out empty also counts as false, so the caller keeps the
    // item's old text.
    char format[256];
    if (!st_format_string_get_f(format, id, "string")) return false;
    st_nprintf_f(out, 256, format, name);
    return out[0] != 0;
}

} // namespace

// Can be run again: it clears the shortcuts and disposes of each numbered menu before loading.
// Loading comes first because inserting, chopping and setting icons or texts all do nothing on a
// menu that does not exist.
void mni_menus_initialize()
{
    g_shortcuts.clear();
    for (int16_t menu = 1; menu <= MN_MENU_LAST; ++menu) {
        // A submenu that needs a function has it cleared here, so none left from an earlier run
        // stays if submenu_set_up finds no menu to connect. The other menus are given back the
        // function they already had.
        cm_menu_command_function_set(menu, submenu_needs_function(menu) ? nullptr : cm_menu_command_function_get_f(menu));
        if (pl::menu_exists(menu)) mn_menu_dispose(menu);
    }
    for (int16_t menu = 1; menu <= MN_MENU_LOADED_LAST; ++menu) mn_menu_load(menu);
    em_log_printf(" mn_menu_load");
    for (int16_t i = 0; i < mn_menu_bar_count; ++i)
        if (pl::menu_exists(mn_menu_bar_order[i])) mn_menu_insert(mn_menu_bar_order[i], 0);
    em_log_printf(" mn_menu_insert (MN_MENU_ID_HELP, 0)");
    for (int16_t i = 0; i < mn_submenu_count; ++i) {
        submenu_set_up(mn_submenu_order[i]);
        if (mn_submenu_order[i] == 21) em_log_printf("MN_INSERT_HIERCHICAL_MENU");
    }
    // The second argument is how many items to keep: the first 5 here, the first 20 of the View
    // menu below.
    mn_menu_chop(kMenuHide, 5);
    mn_menu_chop(kMenuView, 20);
    // The first items of File make the three kinds of document.
    mn_item_icon_set_by_format(kMenuFile, 1, int32_t(fourcc("PLVT")), int32_t(fourcc("DAN2")));
    mn_item_icon_set_by_format(kMenuFile, 2, int32_t(fourcc("PLVT")), int32_t(fourcc("STN2")));
    mn_item_icon_set_by_format(kMenuFile, 3, int32_t(fourcc("PLVT")), int32_t(fourcc("STMN")));
    // The grave accent and the tilde are keys that a view window takes for itself.
    int32_t key = 0, modifiers = 0;
    // The getter's result is tested first, then the key itself, so a first item with another
    // shortcut, or with none, is left alone.
    if (mn_item_command_key_get_f(kMenuKeyFrame, 1, &key, &modifiers) && (key == '`' || key == '~'))
        mn_item_command_key_set_f(kMenuKeyFrame, 1, 'K', pl::mod_control);
    mni_menu_text_setup();
    // Nothing answers a help topic yet.
    pl::menu_item_enable(kMenuHelp, 1, false);
    wdm_window_menu_build();
    mn_menu_bar_draw();
}

void mn_menu_select_mouse(gm_2d_point_type*) {}

void mn_menu_bar_draw()
{
    // In full screen the bar is not drawn.
    if (!pl::full_screen_active()) pl::menu_bar_draw();
}

void mn_menu_bar_create() {}

void mn_menus_inactive_disable() {}

void mn_item_draw(int16_t, int16_t, const gm_2d_rect_type*) {}

void mn_menu_color_selected_get(int16_t, gm_color_type*) {}

uint8_t mn_da_item_f(int16_t, int16_t) { return 0; }

void mni_menu_text_setup()
{
    // Each text below is replaced when its name and format can be had; otherwise the item keeps
    // the text it was loaded with.
    char name[256], text[256];
    name[0] = 0;
    st_string_get_f(name, RSC_TEXT_APPLICATION_NAME);
    if (name[0] && text_with_name(RSC_TEXT_MENU_ABOUT, name, text)) mn_item_string_set(1, 1, text);
    // The Open dialog's first choice: the program's own documents.
    if (name[0] && text_with_name(RSC_TEXT_MENU_DOCUMENTS, name, text)) mn_item_string_set(kMenuOpenChoices, 1, text);
    if (mni_hooks.window_kind_name_get) {
        // Window menu items 2, 3 and 5 name window kinds 4, 1 and 15; item 4 opens kind 1
        // in a new window.
        const int16_t kinds[][2] = {{2, 4}, {3, 1}, {5, 15}};
        for (const auto& row : kinds) {
            // Cleared before each call, so a hook that writes nothing leaves an empty name, which
            // mn_item_string_set ignores. Without this the item would take the previous row's
            // name.
            name[0] = 0;
            mni_hooks.window_kind_name_get(row[1], name);
            mn_item_string_set(MN_MENU_ID_WINDOW, row[0], name);
        }
        name[0] = 0;
        mni_hooks.window_kind_name_get(1, name);
        if (name[0] && text_with_name(RSC_TEXT_MENU_KIND_IN_NEW_WINDOW, name, text))
            mn_item_string_set(MN_MENU_ID_WINDOW, 4, text);
    }
    if (mni_hooks.simple_view_name_get) {
        // Items 1 to 6 of the View menu, in item order.
        const int16_t views[] = {0, 2, 1, 3, 5, 4};
        for (int16_t i = 0; i < 6; ++i) {
            name[0] = 0;
            if (mni_hooks.simple_view_name_get(views[i], name)) mn_item_string_set(kMenuView, int16_t(i + 1), name);
        }
    }
}

void mn_menu_selection_handle(int16_t menu, int16_t item)
{
    // The Debug menu's items are not numbered commands; mn_menu_handle_debug serves them. Item 0
    // is the menu as a whole and so is not a choice.
    if (menu > 0 && menu != MN_MENU_ID_DEBUG && item > 0) cm_menu_item_execute(menu, item, 0);
}

uint8_t mn_log_port_flag = 0;

namespace {

constexpr int16_t kDebugItemDebug = 1, kDebugItemLogFile = 2, kDebugItemLogPort = 3, kDebugItemPortA = 4,
                  kDebugItemPortB = 5, kDebugItemDebugger = 9, kDebugItemDataBrowser = 12;

// Flips a switch and shows its new state as the item's check.
template <typename Flag>
void debug_switch_toggle(Flag* flag, int16_t item)
{
    *flag = *flag ? 0 : 1;
    mn_item_check(MN_MENU_ID_DEBUG, item, *flag ? 1 : 0);
}

} // namespace

void mn_menu_handle_debug(int16_t menu, int16_t item)
{
    if (menu != MN_MENU_ID_DEBUG) return;
    switch (item) {
    case kDebugItemDebug: debug_switch_toggle(&en_debug, item); break;
    case kDebugItemLogFile: debug_switch_toggle(&en_log_file_flag, item); break;
    case kDebugItemLogPort:
        debug_switch_toggle(&mn_log_port_flag, item);
        // Tested after the flip, so the line is logged when the switch goes on and not when it
        // goes off.
        if (mn_log_port_flag) em_log_printf("Log port on \n");
        break;
    case kDebugItemPortA:
    case kDebugItemPortB: {
        // The port's name is the text of the chosen item, so changing that text in the menu
        // changes the name stored in em_log_port_name.
        char text[256];
        mn_item_string_get(menu, item, text);
        st_str_copy_f(em_log_port_name, text, sizeof em_log_port_name);
        em_log_printf("Log port %s \n", text);
        // Both items are set each time, which keeps exactly one of the two checked.
        mn_item_check(menu, kDebugItemPortA, item == kDebugItemPortA);
        mn_item_check(menu, kDebugItemPortB, item == kDebugItemPortB);
        break;
    }
    case kDebugItemDebugger: debug_switch_toggle(&em_call_debug_string, item); break;
    case kDebugItemDataBrowser:
        if (mni_hooks.debug_data_browser_open) mni_hooks.debug_data_browser_open();
        break;
    default: break;
    }
}

uint8_t mn_system_menu_active = 0;

namespace {

// Whether the platform window is the one a registered view window draws in (its
// reference is the view window's index).
bool shows_view_window(int32_t platform_window)
{
    // A window's reference need not be a view window's index, so the number alone proves nothing.
    // The view window must exist and must name this same platform window as its own; existence is
    // tested before its window is asked for.
    const int32_t index = int32_t(pl::window_reference(platform_window));
    return index >= 0 && vwh_hooks.exists && vwh_hooks.exists(index) && vwh_hooks.platform_window_get &&
           vwh_hooks.platform_window_get(index) == platform_window;
}

} // namespace

void mn_system_menus_enable_handle()
{
    // Every window of the program lives in a slot of the window manager and shows a
    // view window; a front window that is neither is the system's.
    const int32_t front = pl::window_front();
    // No front window at all, given as 0, is treated like one of the program's own.
    if (front == 0 || wm_window_id_of_f(front) >= 0 || shows_view_window(front)) {
        mn_system_menu_active = 0;
        return;
    }
    mn_system_menu_active = 1;
    constexpr int16_t kMenuEdit = 3;
    mn_item_enable_set(kMenuFile, 8, 1);
    for (int16_t item : {1, 3, 4, 5, 6}) mn_item_enable_set(kMenuEdit, item, 1);
    // Submenu number 0 detaches the submenu, leaving item 6 an item that can be chosen itself.
    if (pl::menu_exists(kMenuEdit)) pl::menu_item_submenu_set(kMenuEdit, 6, 0);
}

bool mn_menu_select_key(char key, int32_t modifiers)
{
    if (!(modifiers & pl::mod_command)) return false;
    // The cast matters: std::toupper is undefined for a negative value, which a plain char above
    // 127 can be.
    const char upper = char(std::toupper(static_cast<unsigned char>(key)));
    const uint16_t held = uint16_t(modifiers) & (pl::mod_shift | pl::mod_option | pl::mod_control);
    // The shortcut that asks for exactly the modifiers held wins; otherwise the first
    // that asks for no more than are held. One that asks for more is not this key.
    const shortcut* found = nullptr;
    for (const shortcut& s : g_shortcuts) {
        if (s.key != upper || !(s.modifiers & pl::mod_command)) continue;
        const uint16_t asked = s.modifiers & (pl::mod_shift | pl::mod_option | pl::mod_control);
        // Rejects an entry that asks for a modifier not held. With Command and Shift down, an
        // entry for Command and Option fails here, one for Command alone is kept as a fallback,
        // and one for Command and Shift is taken at once.
        if ((asked & held) != asked) continue;
        if (asked == held) {
            found = &s;
            break;
        }
        // Keeps the first fallback while the loop goes on looking for an exact match.
        if (!found) found = &s;
    }
    if (!found) return false;
    // Copied because the command run below may change shortcuts, and adding or erasing one would
    // leave a pointer into the vector dangling.
    const shortcut chosen = *found;
    // The menu as a whole and the item must both be enabled. Otherwise the key counts as not
    // handled, and the search does not go on to another shortcut.
    if (!pl::menu_item_enabled(chosen.menu, 0) || !pl::menu_item_enabled(chosen.menu, chosen.item)) return false;
    mn_menu_selection_handle(chosen.menu, chosen.item);
    return true;
}

void mn_menus_enable_all()
{
    // Goes through the menus in the bar, so submenus keep their state, as does the Window menu.
    for (int16_t menu : pl::menu_bar_menus())
        if (menu != MN_MENU_ID_WINDOW) pl::menu_item_enable(menu, 0, true);
}

// Takes the lowest free number of the range kept for created menus, and returns 0 with an error
// reported when all are in use. The new menu is not in the bar until mn_menu_insert puts it there.
int16_t mn_menu_create(const char* title)
{
    for (int16_t menu = MN_MENU_CREATE_FIRST; menu <= MN_MENU_LAST; ++menu) {
        if (pl::menu_exists(menu)) continue;
        pl::menu_set(menu, title ? title : "");
        return menu;
    }
    em_error_report_with_indexed_string(RSC_LIST_MENU_ERRORS_INDEX_NO_FREE_NUMBER, RSC_LIST_MENU_ERRORS);
    return 0;
}

void mn_menu_insert(int16_t menu, int16_t before)
{
    // A submenu is reached through the item that opens it, never from the bar.
    if (!pl::menu_exists(menu) || before == -1) return;
    pl::menu_bar_insert(menu, before);
}

void mn_menu_insert_cross_platform(int16_t, int16_t menu, int16_t position)
{
    // Position -2 is the one value acted on; with another the menu is left out of the bar.
    if (position == -2) mn_menu_insert(menu, 0);
}

void mn_menu_delete(int16_t menu)
{
    // Takes the menu out of the bar but keeps it and its items, unlike mn_menu_dispose.
    if (pl::menu_exists(menu)) pl::menu_bar_remove(menu);
}

void mn_menu_chop_cross_platform(int16_t menu, int16_t last)
{
    mn_menu_chop(menu, last);
}

// Returns the number of the first item whose whole text matches, counting from 1, or 0 when there
// is none.
int16_t mn_menu_item_find_f(int16_t menu, const char* text)
{
    if (!pl::menu_exists(menu) || !text) return 0;
    for (int16_t item = 1; item <= pl::menu_item_count(menu); ++item)
        if (pl::menu_item_text(menu, item) == text) return item;
    return 0;
}

void mn_menu_items_unmark_f(int16_t menu)
{
    if (!pl::menu_exists(menu)) return;
    for (int16_t item = 1; item <= pl::menu_item_count(menu); ++item) pl::menu_item_mark_set(menu, item, 0);
}

void mn_menu_dispose(int16_t menu)
{
    if (!pl::menu_exists(menu)) return;
    // The number may be given to another menu later; without this reset the new one would inherit
    // the old drawing procedure and size.
    if (menu >= 1 && menu <= MN_MENU_LAST) g_definitions[menu] = menu_definition{};
    pl::menu_bar_remove(menu);
    pl::menu_delete(menu);
}

void mn_menu_chop(int16_t menu, int16_t last)
{
    if (!pl::menu_exists(menu)) return;
    if (last < 0) last = 0;
    // Deletes from the end so that the numbers of the items still to go do not shift. With 8 items
    // and `last` 5 it deletes 8, 7 and 6; with 0 it empties the menu.
    for (int16_t item = pl::menu_item_count(menu); item > last; --item) pl::menu_item_delete(menu, item);
}

int16_t mn_menu_item_count_get_f(int16_t menu)
{
    return pl::menu_exists(menu) ? pl::menu_item_count(menu) : 0;
}

namespace {

// The platform model reads a lone "-" as a separator; an item text never is one.
std::string item_text_literal(const char* text)
{
    std::string shown = text ? text : "";
    // Swaps a leading hyphen for an en dash, given here as its three UTF-8 bytes, so "-5" is
    // stored with a dash and a 5. Hyphens further on are kept.
    if (!shown.empty() && shown[0] == '-') shown = "\xE2\x80\x93" + shown.substr(1);
    return shown;
}

} // namespace

void mn_item_append(int16_t menu, const char* text)
{
    if (!pl::menu_exists(menu)) return;
    pl::menu_item_append(menu, item_text_literal(text));
}

void mn_item_insert(int16_t menu, const char* text, int16_t after)
{
    if (!pl::menu_exists(menu)) return;
    // Out-of-range positions are moved to the nearest end: a negative one becomes 0, and one
    // beyond the last item becomes the item count.
    if (after < 0) after = 0;
    if (after > pl::menu_item_count(menu)) after = pl::menu_item_count(menu);
    pl::menu_item_insert(menu, after, item_text_literal(text));
}

void mn_item_separator_append(int16_t menu)
{
    if (!pl::menu_exists(menu)) return;
    // Given straight to the platform, since item_text_literal would turn the hyphen into a dash
    // and the line into an ordinary item.
    int16_t item = pl::menu_item_append(menu, "-");
    pl::menu_item_enable(menu, item, false);
}

void mn_item_string_set(int16_t menu, int16_t item, const char* text)
{
    // Empty text is ignored, not stored; mni_menu_text_setup relies on this when a name hook
    // leaves its buffer empty.
    if (!pl::menu_exists(menu) || !text || !*text) return;
    pl::menu_item_text_set(menu, item, text);
}

void mn_item_string_get(int16_t menu, int16_t item, char* out)
{
    // `out` must hold 256 bytes. It is emptied first, so the caller has a valid string even when
    // the menu or item does not exist.
    out[0] = 0;
    if (!pl::menu_exists(menu) || item < 1 || item > pl::menu_item_count(menu)) return;
    st_str_copy_f(out, pl::menu_item_text(menu, item).c_str(), 256);
}

void mn_item_check(int16_t menu, int16_t item, uint8_t on)
{
    if (!pl::menu_exists(menu)) return;
    // The check shares the item's one mark, so switching it off clears whatever mark the item had.
    pl::menu_item_mark_set(menu, item, on ? MN_MARK_CHECK : 0);
}

int16_t mn_item_mark_get_f(int16_t menu, int16_t item)
{
    return pl::menu_exists(menu) ? int16_t(pl::menu_item_mark(menu, item)) : 0;
}

void mn_item_enable_set(int16_t menu, int16_t item, uint8_t on)
{
    if (!pl::menu_exists(menu)) return;
    // A disabled item shows no check; an item that opens a submenu has none to lose.
    if (!on && item > 0 && pl::menu_item_submenu(menu, item) == 0) pl::menu_item_mark_set(menu, item, 0);
    pl::menu_item_enable(menu, item, on != 0);
}

void mn_item_icon_set(int16_t menu, int16_t item, void* icon)
{
    if (!pl::menu_exists(menu) || !icon) return;
    // The icon's data sits behind a handle, a pointer to a pointer, so both levels are tested
    // before the block and its size are passed on.
    char** block = gm_icon_data_hndle_get_f(icon);
    if (!block || !*block) return;
    pl::menu_item_icon_set(menu, item, *block, size_t(mm_handle_size_get_f(block)));
}

void mn_item_icon_set_by_id(int16_t menu, int16_t item, int16_t id)
{
    if (!pl::menu_exists(menu)) return;
    void* icon = gm_icon_get_f(id);
    if (!icon) return;
    mn_item_icon_set(menu, item, icon);
    // The record was fetched for this call and is disposed of here, unlike the registry's records
    // in mn_item_icon_set_by_format.
    gm_icon_dispose(icon);
}

void mn_item_icon_set_by_format(int16_t menu, int16_t item, int32_t, int32_t type)
{
    // The format registry keeps the icon of each of the program's file types; the
    // record stays the registry's.
    if (!pl::menu_exists(menu)) return;
    if (void* icon = ffr_file_format_icon_small_get_f(type)) mn_item_icon_set(menu, item, icon);
}

namespace {

void title_icon_set(int16_t menu, void* icon)
{
    char** block = gm_icon_data_hndle_get_f(icon);
    if (!block || !*block) return;
    pl::menu_title_icon_set(menu, *block, size_t(mm_handle_size_get_f(block)));
}

} // namespace

void mn_menu_title_icon_set(int16_t menu, int16_t id)
{
    if (!pl::menu_exists(menu)) return;
    void* icon = gm_icon_get_f(id);
    if (!icon) return;
    title_icon_set(menu, icon);
    gm_icon_dispose(icon);
}

void mn_menu_title_format_icon_set(int16_t menu, int32_t, int32_t type)
{
    // The record stays the format registry's.
    if (!pl::menu_exists(menu)) return;
    if (void* icon = ffr_file_format_icon_small_get_f(type)) title_icon_set(menu, icon);
}

void mn_item_color_foreground_set(int16_t menu, int16_t item, const gm_color_type* colour)
{
    if (!pl::menu_exists(menu)) return;
    // Drops any earlier colour first, so a null colour puts the item back to having none of its
    // own.
    pl::menu_item_color_set(menu, item, false, 0, 0, 0);
    if (!colour) return;
    constexpr uint16_t kTooLight = 61440;
    // All three parts must reach the limit for black to be used instead. White, 65535 in each,
    // becomes black; full red and green with no blue stays as given.
    if (colour->red >= kTooLight && colour->green >= kTooLight && colour->blue >= kTooLight)
        pl::menu_item_color_set(menu, item, true, 0, 0, 0);
    else
        pl::menu_item_color_set(menu, item, true, colour->red, colour->green, colour->blue);
}

uint8_t mn_item_enable_get_f(int16_t menu, int16_t item)
{
    return pl::menu_exists(menu) && pl::menu_item_enabled(menu, item) ? 1 : 0;
}

namespace {

constexpr uint16_t kShortcutModifiers = pl::mod_command | pl::mod_shift | pl::mod_option | pl::mod_control;

std::vector<shortcut>::iterator shortcut_of(int16_t menu, int16_t item)
{
    for (auto it = g_shortcuts.begin(); it != g_shortcuts.end(); ++it)
        if (it->menu == menu && it->item == item) return it;
    return g_shortcuts.end();
}

} // namespace

// Returns 0 when the item does not exist or the key is the submenu value, and 1 otherwise. The
// list here and the shortcut in the platform's menu are changed together and must stay in step.
uint8_t mn_item_command_key_set_f(int16_t menu, int16_t item, char key, int32_t modifiers)
{
    if (key == kKeySubmenu) return 0;
    if (!pl::menu_exists(menu) || item < 1 || item > pl::menu_item_count(menu)) return 0;
    auto it = shortcut_of(menu, item);
    if (it != g_shortcuts.end()) g_shortcuts.erase(it);
    const uint16_t bits = uint16_t(modifiers) & kShortcutModifiers;
    // Key 0 with no modifiers removes the shortcut; the old entry is already gone, so just the
    // platform's copy is left to clear.
    if (key == 0 && bits == 0) {
        pl::menu_item_shortcut_set(menu, item, 0, 0);
        return 1;
    }
    const char upper = char(std::toupper(static_cast<unsigned char>(key)));
    g_shortcuts.push_back({menu, item, upper, bits});
    pl::menu_item_shortcut_set(menu, item, uint8_t(upper), bits);
    return 1;
}

// A result of 1 does not mean there is a shortcut: an item without one gives key 0 with Command as
// its modifiers, so callers must test the key too. An item with a submenu gives the submenu key
// and returns 0.
uint8_t mn_item_command_key_get_f(int16_t menu, int16_t item, int32_t* key, int32_t* modifiers)
{
    *key = 0;
    *modifiers = 0;
    if (!pl::menu_exists(menu) || item < 1 || item > pl::menu_item_count(menu)) return 0;
    if (pl::menu_item_submenu(menu, item) != 0) {
        *key = kKeySubmenu;
        return 0;
    }
    auto it = shortcut_of(menu, item);
    if (it == g_shortcuts.end()) {
        *modifiers = pl::mod_command;
        return 1;
    }
    *key = it->key;
    *modifiers = it->modifiers;
    return 1;
}

int16_t mn_item_submenu_set(int16_t menu, int16_t item, int16_t submenu)
{
    if (pl::menu_exists(menu)) pl::menu_item_submenu_set(menu, item, submenu);
    // Gives back the menu number it was passed, whether or not that menu exists.
    return menu;
}

void mn_window_menu_build()
{
    wdm_window_menu_build();
}

void mn_window_menu_build_do()
{
    wdm_window_menu_build_do();
}

// Clears the module's own state. The hooks in mni_hooks are not touched here.
void mn_test_reset()
{
    g_shortcuts.clear();
    mn_system_menu_active = 0;
    mn_log_port_flag = 0;
    for (menu_definition& definition : g_definitions) definition = menu_definition{};
    wdm_test_reset();
}

// ---------------------------------------------------------------------------------
// Pop-up menus

int16_t mn_pop_up_menu_select(int16_t menu, int16_t h, int16_t v, int16_t item)
{
    return mn_pop_up_menu_handle_select(menu, h, v, item);
}

int16_t mn_pop_up_menu_handle_select(int16_t menu, int16_t h, int16_t v, int16_t item)
{
    if (!pl::menu_exists(menu)) return 0;
    // The point's fields run vertical first, so v comes before h.
    gm_2d_point_type where = {v, h};
    gm_2d_point_local_to_global(&where);
    // Waiting is off while the menu is up. There must be no way out between here and wt_wait_on,
    // or it would stay off.
    wt_wait_off();
    int16_t chosen_menu = 0;
    const int16_t chosen = pl::present_popup_menu_choice(menu, pl::Point{where.y, where.x}, item, &chosen_menu);
    wt_wait_on();
    // A choice in a submenu is a command of that menu.
    if (chosen != 0 && chosen_menu != 0 && chosen_menu != menu) cm_menu_item_execute(chosen_menu, chosen, -1);
    return chosen;
}

bool mn_menu_bar_key_f(char character, uint8_t key_code, int32_t modifiers)
{
    // Other modifier bits are masked off, so that they do not spoil the exact comparisons below.
    const int32_t held = modifiers & (pl::mod_command | pl::mod_control | pl::mod_option | pl::mod_shift);
    if (key_code == pl::key_f10 && held == 0) return pl::menu_bar_open(0);
    if (held != pl::mod_option || character == 0) return false;
    // Option must be the one modifier held. A result of 0 means that no menu answers to the
    // character, and the key is reported as not handled.
    int16_t menu = pl::menu_bar_mnemonic_menu(character);
    return menu != 0 && pl::menu_bar_open(menu);
}

// ---------------------------------------------------------------------------------
// The definition hook

namespace {

bool definition_number_valid(int16_t menu)
{
    // The range is checked for the sake of g_definitions, which is indexed by the number.
    // Existence is a separate matter, since a number in range may have no menu.
    return menu >= 1 && menu <= MN_MENU_LAST && pl::menu_exists(menu);
}

} // namespace

namespace {

// The window layer shows a menu with a procedure as one area and asks these for it.
bool drawn_menu_size(int16_t menu, int16_t* width, int16_t* height)
{
    mn_menu_dimensions_get(menu, width, height);
    return *width > 0 && *height > 0;
}

// Has the menu's procedure draw into an offscreen port and copies the pixels to the caller's
// buffer. A second call adds the highlight when an item is given. Returns false when there is no
// procedure, no usable buffer or no pixels.
bool drawn_menu_render(int16_t menu, int16_t hilited, const pl::PixelBuffer& into)
{
    if (!mnm_menu_proc_get_f(menu) || !into.pixels || into.width <= 0 || into.height <= 0) return false;
    const pl::Rect bounds{0, 0, int16_t(into.height), int16_t(into.width)};
    pl::Port* surface = pl::offscreen_create(bounds);
    if (!surface) return false;
    // The current port is saved because the procedure draws into whichever port is set. It is put
    // back before the offscreen one is disposed of, so a port that is gone is not left current.
    pl::Port* previous = pl::current_port();
    pl::set_port(surface);
    gm_2d_rect_type area = {0, 0, int16_t(into.height), int16_t(into.width)};
    mnm_menu_def_proc_call(MNM_MESSAGE_DRAW, menu, &area, gm_2d_point_type{0, 0}, nullptr);
    if (hilited != 0) {
        // The highlight message takes two item numbers, 0 and the one to highlight.
        int16_t items[2] = {0, hilited};
        // Filled in again because the procedure received it by pointer in the draw call and may
        // have changed it.
        area = gm_2d_rect_type{0, 0, int16_t(into.height), int16_t(into.width)};
        mnm_menu_def_proc_call(MNM_MESSAGE_HILITE, menu, &area, gm_2d_point_type{0, 0}, items);
    }
    const pl::PixMap pixels = pl::port_pixmap(surface);
    // The top bit of a pixel map's row size is a flag, not part of the length, so it is masked off
    // before it is used as a stride.
    const int32_t row_bytes = pixels.row_bytes & 0x7FFF;
    // Copied row by row since the two strides may differ. A pixel takes 4 bytes, so a menu 90 wide
    // copies 360 bytes a row and leaves any padding alone.
    if (pixels.base_address)
        for (int32_t row = 0; row < into.height; ++row)
            std::memcpy(into.pixels + size_t(row) * size_t(into.row_bytes),
                        pixels.base_address + size_t(row) * size_t(row_bytes), size_t(into.width) * 4);
    pl::set_port(previous);
    pl::offscreen_dispose(surface);
    return pixels.base_address != nullptr;
}

int16_t drawn_menu_hit(int16_t menu, pl::Point local)
{
    int16_t width = 0, height = 0;
    mn_menu_dimensions_get(menu, &width, &height);
    gm_2d_rect_type area = {0, 0, height, width};
    // Zeroed, so a procedure that finds nothing and writes nothing gives item 0. The record
    // travels through the item pointer, and the procedure must read it as this type for the find
    // message.
    mnm_menu_tracking_type tracking = {};
    tracking.menu = menu;
    mnm_menu_def_proc_call(MNM_MESSAGE_FIND_ITEM, menu, &area, gm_2d_point_type{local.v, local.h},
                           reinterpret_cast<int16_t*>(&tracking));
    return tracking.item_selected;
}

bool drawn_menu_place(int16_t menu, pl::Point where, int16_t item, pl::Rect* out)
{
    if (!mnm_menu_proc_get_f(menu)) return false;
    // Starts as an empty rectangle at the asked point; the procedure turns it into the menu's real
    // place, which is then handed back through `out`.
    gm_2d_rect_type area = {where.v, where.h, where.v, where.h};
    int16_t word = item;
    mnm_menu_def_proc_call(MNM_MESSAGE_POP_UP, menu, &area, gm_2d_point_type{where.v, where.h}, &word);
    *out = pl::Rect{area.top, area.left, area.bottom, area.right};
    return true;
}

void drawn_menu_show(int16_t menu)
{
    // The hooks serve all drawn menus alike, so they are installed once, when the first procedure
    // is set or restored.
    static bool installed = false;
    if (!installed) {
        pl::MenuDrawHooks hooks;
        hooks.size = drawn_menu_size;
        hooks.render = drawn_menu_render;
        hooks.hit = drawn_menu_hit;
        hooks.place = drawn_menu_place;
        pl::menu_draw_hooks_set(hooks);
        installed = true;
    }
    // Follows the table: after mnm_menu_real_proc_restore brings back a null procedure, the menu
    // is no longer marked as drawn by the program.
    pl::menu_drawn_by_program_set(menu, g_definitions[menu].procedure != nullptr);
}

} // namespace

void mnm_menu_handle_proc_set(int16_t menu, mnm_menu_proc_type procedure)
{
    if (!procedure || !definition_number_valid(menu)) return;
    // Remembers one step back. After A and then B are set, a restore brings back A, and a second
    // restore leaves A in place because `previous` still holds it.
    g_definitions[menu].previous = g_definitions[menu].procedure;
    g_definitions[menu].procedure = procedure;
    drawn_menu_show(menu);
}

void mnm_menu_real_proc_restore(int16_t menu)
{
    // Checks the range alone, so the table is restored even for a number whose menu is gone; the
    // platform is told just when the menu exists.
    if (menu < 1 || menu > MN_MENU_LAST) return;
    g_definitions[menu].procedure = g_definitions[menu].previous;
    if (pl::menu_exists(menu)) drawn_menu_show(menu);
}

void mn_menu_dimensions_set(int16_t menu, int16_t width, int16_t height)
{
    if (menu < 1 || menu > MN_MENU_LAST) return;
    g_definitions[menu].width = width;
    g_definitions[menu].height = height;
}

void mn_menu_dimensions_get(int16_t menu, int16_t* width, int16_t* height)
{
    *width = 0;
    *height = 0;
    if (!definition_number_valid(menu) || !g_definitions[menu].procedure) return;
    gm_2d_rect_type unused = {0, 0, 0, 0};
    // The procedure stores the size in g_definitions during this call, so the fields must be read
    // after it. A menu without a procedure has already returned with 0 by 0.
    mnm_menu_def_proc_call(MNM_MESSAGE_SIZE, menu, &unused, gm_2d_point_type{0, 0}, nullptr);
    *width = g_definitions[menu].width;
    *height = g_definitions[menu].height;
}

void mnm_menu_def_proc_call(int16_t message, int16_t menu, gm_2d_rect_type* rect, gm_2d_point_type point,
                            int16_t* item)
{
    // The one place where a procedure is called; without one, the rectangle and the item data stay
    // as the caller set them. What `item` points to depends on the message: null for size and
    // draw, two numbers for the highlight, a tracking record for finding an item, and one number
    // for the pop-up and item rectangle messages.
    if (menu < 1 || menu > MN_MENU_LAST || !g_definitions[menu].procedure) return;
    g_definitions[menu].procedure(message, menu, rect, point, item);
}

mnm_menu_proc_type mnm_menu_proc_get_f(int16_t menu)
{
    return menu >= 1 && menu <= MN_MENU_LAST ? g_definitions[menu].procedure : nullptr;
}

void* mnm_menu_handle_real_proc_get_f(int16_t)
{
    return nullptr;
}

void mn_menu_proc_set(int16_t menu, mnm_menu_proc_type procedure)
{
    mnm_menu_handle_proc_set(menu, procedure);
}

void mn_item_rect_get(int16_t menu, int16_t item, gm_2d_rect_type* rect)
{
    if (!definition_number_valid(menu) || !rect) return;
    // The message takes its item through a pointer, so a local copy is passed. The procedure
    // writes the answer into `rect`, which stays unchanged when the menu has no procedure.
    int16_t asked = item;
    mnm_menu_def_proc_call(MNM_MESSAGE_ITEM_RECT, menu, rect, gm_2d_point_type{0, 0}, &asked);
}
