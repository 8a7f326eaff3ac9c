// The event queue and waiting, and the translation of Qt's input (mouse, wheel, keys,
// composed text, drops, the desktop's close request) into the program's events.
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleHints>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

#include "pl_clock.h"
#include "pl_window_cycle.h"
#include "pl_window_internal.h"

namespace pl {

using namespace detail;

namespace {

// ---------------------------------------------------------------------------------
// Modifiers, buttons and keys: one table each.

uint16_t translate_modifiers(Qt::KeyboardModifiers m)
{
    // Ctrl plays the part of the program's command key, and Qt's Meta key takes over control.
    uint16_t out = 0;
    if (m & Qt::ControlModifier) out |= mod_command;
    if (m & Qt::ShiftModifier) out |= mod_shift;
    if (m & Qt::AltModifier) out |= mod_option;
    if (m & Qt::MetaModifier) out |= mod_control;
    return out;
}

// The right button is a command-click, the middle button an option-click.
uint16_t button_modifiers(Qt::MouseButton b)
{
    if (b == Qt::RightButton) return mod_command;
    if (b == Qt::MiddleButton) return mod_option;
    // The left button, like any other button not named above, adds nothing.
    return 0;
}

struct SpecialKey {
    int qt;
    uint8_t code;
    uint8_t ch;
};

// The function keys share one character and are told apart by their code alone. Several Qt keys
// may share a code, as Help and Insert do; a search by code takes the first entry.
const SpecialKey k_special_keys[] = {
    {Qt::Key_F1, key_f1, 0x10},     {Qt::Key_F2, key_f2, 0x10},       {Qt::Key_F3, key_f3, 0x10},
    {Qt::Key_F4, key_f4, 0x10},     {Qt::Key_F5, key_f5, 0x10},       {Qt::Key_F6, key_f6, 0x10},
    {Qt::Key_F7, key_f7, 0x10},     {Qt::Key_F8, key_f8, 0x10},       {Qt::Key_F9, key_f9, 0x10},
    {Qt::Key_F10, key_f10, 0x10},   {Qt::Key_F11, key_f11, 0x10},     {Qt::Key_F12, key_f12, 0x10},
    {Qt::Key_F13, key_f13, 0x10},   {Qt::Key_F14, key_f14, 0x10},     {Qt::Key_F15, key_f15, 0x10},
    {Qt::Key_Home, key_home, 0x01}, {Qt::Key_End, key_end, 0x04},     {Qt::Key_Help, key_help, 0x05},
    {Qt::Key_Insert, key_help, 0x05}, {Qt::Key_PageUp, key_page_up, 0x0B},
    {Qt::Key_PageDown, key_page_down, 0x0C}, {Qt::Key_Delete, key_forward_delete, 0x7F},
    {Qt::Key_Clear, key_keypad_clear, 0x1B}, {Qt::Key_Left, key_left, 0x1C},
    {Qt::Key_Right, key_right, 0x1D}, {Qt::Key_Up, key_up, 0x1E},     {Qt::Key_Down, key_down, 0x1F},
    {Qt::Key_Tab, key_tab, 0x09},   {Qt::Key_Backtab, key_tab, 0x09}, {Qt::Key_Return, key_return, 0x0D},
    {Qt::Key_Enter, key_enter, 0x03}, {Qt::Key_Escape, key_escape, 0x1B},
    {Qt::Key_Backspace, key_backspace, 0x08}, {Qt::Key_Space, key_space, 0x20},
};

// The typing keys: key code -> unshifted and shifted character (a US layout).
struct TypingKey {
    uint8_t code;
    char plain;
    char shifted;
};

const TypingKey k_typing_keys[] = {
    {0x00, 'a', 'A'}, {0x01, 's', 'S'}, {0x02, 'd', 'D'}, {0x03, 'f', 'F'}, {0x04, 'h', 'H'},
    {0x05, 'g', 'G'}, {0x06, 'z', 'Z'}, {0x07, 'x', 'X'}, {0x08, 'c', 'C'}, {0x09, 'v', 'V'},
    {0x0B, 'b', 'B'}, {0x0C, 'q', 'Q'}, {0x0D, 'w', 'W'}, {0x0E, 'e', 'E'}, {0x0F, 'r', 'R'},
    {0x10, 'y', 'Y'}, {0x11, 't', 'T'}, {0x12, '1', '!'}, {0x13, '2', '@'}, {0x14, '3', '#'},
    {0x15, '4', '$'}, {0x16, '6', '^'}, {0x17, '5', '%'}, {0x18, '=', '+'}, {0x19, '9', '('},
    {0x1A, '7', '&'}, {0x1B, '-', '_'}, {0x1C, '8', '*'}, {0x1D, '0', ')'}, {0x1E, ']', '}'},
    {0x1F, 'o', 'O'}, {0x20, 'u', 'U'}, {0x21, '[', '{'}, {0x22, 'i', 'I'}, {0x23, 'p', 'P'},
    {0x25, 'l', 'L'}, {0x26, 'j', 'J'}, {0x27, '\'', '"'}, {0x28, 'k', 'K'}, {0x29, ';', ':'},
    {0x2A, '\\', '|'}, {0x2B, ',', '<'}, {0x2C, '/', '?'}, {0x2D, 'n', 'N'}, {0x2E, 'm', 'M'},
    {0x2F, '.', '>'}, {0x32, '`', '~'},
};

// 0 is also the code of 'a', so the result alone does not tell whether the character was found.
// Callers keep the character beside it.
uint8_t code_of_char(uint8_t c)
{
    for (const auto& k : k_typing_keys)
        if (uint8_t(k.plain) == c || uint8_t(k.shifted) == c) return k.code;
    return 0;
}

// Fills what, message and text of a key event; false for keys the program never sees
// (modifier keys alone).
bool translate_key(const QKeyEvent* e, Event* out)
{
    // The message holds the key code in its second byte and the character in its lowest: 's' has
    // code 0x01 and character 0x73, which gives 0x0173.
    const int key = e->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_CapsLock ||
        key == Qt::Key_AltGr)
        return false;
    // A composed character may come without a key of its own; its text is what counts.
    if ((key == 0 || key == Qt::Key_unknown) && e->text().isEmpty()) return false;
    uint8_t code = 0, ch = 0;
    bool found = false;
    // The special keys are matched by Qt key before any text is looked at, because keys such as
    // Return and Tab also produce text of their own.
    for (const auto& s : k_special_keys) {
        if (s.qt == key) {
            code = s.code;
            ch = s.ch;
            found = true;
            break;
        }
    }
    // Keypad Clear arrives as Clear or, with Num Lock on, as keypad 5 on some layouts;
    // only the real Clear key is taken.
    const QByteArray text = e->text().toUtf8();
    // The order of these cases matters: the layout's own text wins unless Ctrl is held, then the
    // key itself is used, and text is tried again last. For "é", two bytes in UTF-8 and with a Qt
    // key above 0x7F, none applies: the message stays 0 and the character travels in the text
    // field alone.
    if (!found) {
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        const bool command = e->modifiers() & Qt::ControlModifier;
        if (!command && text.size() == 1 && uint8_t(text[0]) > 0x20 && uint8_t(text[0]) < 0x7F) {
            // What the layout typed (Caps Lock included).
            ch = uint8_t(text[0]);
        } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            // Letters by key, so that Ctrl+letter gives the letter as the old command keys did.
            ch = uint8_t(shift ? key : key - Qt::Key_A + 'a');
        } else if (key >= 0x20 && key < 0x7F) {
            // This is how Ctrl+1 gives '1'.
            ch = uint8_t(key);
        } else if (text.size() == 1 && uint8_t(text[0]) >= 0x20 && uint8_t(text[0]) < 0x7F) {
            ch = uint8_t(text[0]);
        }
        // The code follows from the character and not from the physical key, so a typed 'z' gives
        // 0x06 wherever the user's layout puts it.
        code = code_of_char(ch);
    }
    out->message = uint32_t(code) << 8 | ch;
    // Control characters that Ctrl produces are not text.
    size_t n = 0;
    // Return shows the effect: its text is a single control byte and is dropped, while the message
    // still carries 0x0D.
    if (!text.isEmpty() && !(text.size() == 1 && uint8_t(text[0]) < 0x20) && uint8_t(text[0]) != 0x7F) {
        // One byte is kept for the closing zero. When the text is longer than that, n steps back
        // while it points into the middle of a character: with room for 7 bytes and "é" in bytes 6
        // and 7, counted from 0, n goes from 7 to 6 and the whole character is left out.
        n = std::min<size_t>(size_t(text.size()), sizeof(out->text) - 1);
        // Never cut a character in two.
        while (n > 0 && n < size_t(text.size()) && (uint8_t(text[int(n)]) & 0xC0) == 0x80) n--;
        std::memcpy(out->text, text.constData(), n);
    }
    out->text[n] = 0;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------
// The queue

namespace detail {

void queue(Event e)
{
    st().queue.push_back(e);
}

// Takes modifiers and button from the shared state at the moment of the call. The input handlers
// must therefore update that state first, or the event carries the values from before it.
Event make_event(uint16_t what, Point where)
{
    Event e;
    e.what = what;
    e.when = ticks();
    e.where = where;
    // The button bit is inverted: it is set while the button is up.
    e.modifiers = st().modifiers | (st().button_down ? 0 : mod_button_up);
    return e;
}

// ---------------------------------------------------------------------------------
// Qt's input on the workspace

void Workspace::mousePressEvent(QMouseEvent* e) { press(e); }
void Workspace::mouseDoubleClickEvent(QMouseEvent* e) { press(e); }

void Workspace::mouseReleaseEvent(QMouseEvent* e)
{
    State& s = st();
    s.mouse = from_qp(e->position());
    s.modifiers = translate_modifiers(e->modifiers());
    // Taken from the buttons still held. Releasing one of two queues a mouse-up, yet the button
    // state stays down until the other is released too.
    s.button_down = e->buttons() != Qt::NoButton;
    Event ev = make_event(event_mouse_up, s.mouse);
    // Added to the event and not to the shared state, so a right click does not leave command
    // held. The press does the same, which makes the two match.
    ev.modifiers |= button_modifiers(e->button());
    ev.window = window_at(s.mouse);
    queue(ev);
}

void Workspace::mouseMoveEvent(QMouseEvent* e)
{
    // Moves only change the mouse state; the wait makes mouse-moved events of them.
    st().mouse = from_qp(e->position());
    st().modifiers = translate_modifiers(e->modifiers());
}

void Workspace::wheelEvent(QWheelEvent* e)
{
    State& s = st();
    s.mouse = from_qp(e->position());
    s.modifiers = translate_modifiers(e->modifiers());
    Event ev = make_event(event_wheel, s.mouse);
    const QPoint d = e->angleDelta();
    // The vertical turn sits in the upper half and the horizontal in the lower, both as signed
    // 16-bit values. A y of 120 with no x gives 0x00780000, and -120 gives 0xFF880000. Clamping
    // first keeps a huge delta from wrapping round to the other direction.
    ev.message = uint32_t(uint16_t(int16_t(std::clamp(d.y(), -32768, 32767)))) << 16 |
                 uint16_t(int16_t(std::clamp(d.x(), -32768, 32767)));
    ev.window = window_at(s.mouse);
    queue(ev);
}

void Workspace::keyPressEvent(QKeyEvent* e)
{
    // Done before the key is judged, so pressing Shift alone updates the state although no event
    // is queued for it.
    st().modifiers = translate_modifiers(e->modifiers());
    Event ev = make_event(e->isAutoRepeat() ? event_auto_key : event_key_down, st().mouse);
    if (!translate_key(e, &ev)) return;
    // Ctrl+Tab is the window switcher's control+Tab.
    if (event_key_code(ev) == key_tab && (ev.modifiers & mod_command)) {
        // translate_modifiers has turned Ctrl into command, so it is turned into control here.
        // Other bits such as shift stay, which lets Ctrl+Shift+Tab be told apart.
        ev.modifiers = uint16_t((ev.modifiers & ~mod_command) | mod_control);
    }
    queue(ev);
}

void Workspace::keyReleaseEvent(QKeyEvent* e)
{
    st().modifiers = translate_modifiers(e->modifiers());
    // A repeating key may report releases between its repeats. Only the real release becomes a
    // key-up, but the modifiers are taken either way.
    if (e->isAutoRepeat()) return;
    Event ev = make_event(event_key_up, st().mouse);
    if (!translate_key(e, &ev)) return;
    // The same exchange as on the press, so that key-down and key-up of Tab agree.
    if (event_key_code(ev) == key_tab && (ev.modifiers & mod_command)) {
        ev.modifiers = uint16_t((ev.modifiers & ~mod_command) | mod_control);
    }
    queue(ev);
}

// Composed text from an input method arrives as one key event carrying it.
void Workspace::inputMethodEvent(QInputMethodEvent* e)
{
    const QByteArray text = e->commitString().toUtf8();
    // While text is still being composed there is nothing committed, and no event is made.
    if (text.isEmpty()) return;
    Event ev = make_event(event_key_down, st().mouse);
    // A single ASCII character also gets a key code and character, as if typed. For anything
    // longer the message is left alone and the text field is what counts.
    if (text.size() == 1 && uint8_t(text[0]) < 0x80) ev.message = uint32_t(code_of_char(uint8_t(text[0]))) << 8 | uint8_t(text[0]);
    size_t n = std::min<size_t>(size_t(text.size()), sizeof(ev.text) - 1);
    while (n > 0 && n < size_t(text.size()) && (uint8_t(text[int(n)]) & 0xC0) == 0x80) n--;
    std::memcpy(ev.text, text.constData(), n);
    queue(ev);
    e->accept();
}

void Workspace::closeEvent(QCloseEvent* e)
{
    // The desktop's close request is the program's quit request; the program decides.
    e->ignore();
    detail::queue_open_request(request_quit, {});
}

void Workspace::dragEnterEvent(QDragEnterEvent* e)
{
    // Returning without accepting refuses the drag; Qt then sends this widget no moves and no drop
    // for it.
    if (local_files(e->mimeData()).empty()) return;
    e->acceptProposedAction();
}

void Workspace::dragMoveEvent(QDragMoveEvent* e)
{
    if (!local_files(e->mimeData()).empty()) e->acceptProposedAction();
}

void Workspace::dropEvent(QDropEvent* e)
{
    std::vector<std::string> files = local_files(e->mimeData());
    if (files.empty()) return;
    e->acceptProposedAction();
    // On one of the program's windows the drop belongs to that window; on the bare
    // workspace the files are opened.
    const QPoint at = e->position().toPoint();
    // Point takes the vertical coordinate first: a drop at x 300, y 40 becomes {40, 300}.
    const Point global{int16_t(at.y()), int16_t(at.x())};
    const FoundWindow found = find_window(global);
    // A drop on a part of a window other than its content falls through and opens the files, as on
    // the bare workspace.
    if (found.window != 0 && found.part == part_content) {
        OpenRequest request;
        request.kind = request_drop_files;
        request.files = std::move(files);
        request.window = found.window;
        // The receiver gets the place in the window's own coordinates, while the search above
        // needed the global ones.
        request.where = global_to_local(found.window, global);
        detail::queue_open_request(std::move(request));
        return;
    }
    detail::queue_open_request(request_open_documents, std::move(files));
}

void Workspace::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        // Queues an event only when the state really changes, so a repeated activation notice does
        // not suspend or resume the program twice.
        if (active != st().app_active) {
            st().app_active = active;
            Event ev = make_event(event_os, st().mouse);
            // The kind goes in the top byte, and the lowest bit is 1 for resume and 0 for suspend.
            ev.message = os_suspend_resume << 24 | (active ? 1u : 0u);
            queue(ev);
        }
    }
    QWidget::changeEvent(e);
}

std::vector<std::string> Workspace::local_files(const QMimeData* data)
{
    std::vector<std::string> out;
    // An empty list is how the drag handlers recognise a drag they do not want. Missing data, data
    // without URLs and URLs that are all remote come out alike.
    if (!data || !data->hasUrls()) return out;
    for (const QUrl& u : data->urls())
        if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
    return out;
}

void Workspace::press(QMouseEvent* e)
{
    State& s = st();
    s.mouse = from_qp(e->position());
    s.modifiers = translate_modifiers(e->modifiers());
    // Set before make_event, which would otherwise mark this mouse-down as having the button up.
    s.button_down = true;
    // A double click is a plain mouse-down: the program finds double clicks itself.
    Event ev = make_event(event_mouse_down, s.mouse);
    ev.modifiers |= button_modifiers(e->button());
    ev.window = window_at(s.mouse);
    queue(ev);
}



} // namespace detail

// ---------------------------------------------------------------------------------
// The queue and waiting

uint16_t event_mask_of(uint16_t what)
{
    // The high-level kind has a mask of its own. The kinds below 16 map to the bit of their
    // number, so 3 gives 0x0008; any other kind gives 0, which no mask selects.
    if (what == event_high_level) return mask_high_level;
    if (what < 16) return uint16_t(1u << what);
    return 0;
}

void post_event(const Event& e)
{
    ensure();
    st().queue.push_back(e);
}

void flush_events(uint16_t mask, uint16_t stop_mask)
{
    ensure();
    auto& q = st().queue;
    for (auto it = q.begin(); it != q.end();) {
        uint16_t m = event_mask_of(it->what);
        // The stop mask is tested first: an event in both masks ends the flush and stays queued.
        // Events in neither are stepped over and keep their place.
        if (m & stop_mask) break;
        if (m & mask) it = q.erase(it);
        else ++it;
    }
}

// The input handlers above run inside this call and fill the queue. It handles what is pending and
// does not wait for more.
void pump()
{
    ensure();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sync_menus();
}

namespace {

// Finds the oldest event the mask allows. Earlier events that do not match stay where they are, so
// a narrow mask can take a later event ahead of them.
bool take_queued(uint16_t mask, Event* event, bool remove)
{
    auto& q = st().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (event_mask_of(it->what) & mask) {
            *event = *it;
            if (remove) q.erase(it);
            return true;
        }
    }
    return false;
}

// Update events are not queued but made from the windows' invalid areas when asked for. Nothing is
// marked here, so the same window is reported again until its update begins or its invalid area is
// emptied.
bool pending_update(Event* event)
{
    for (int32_t id : st().order) {
        Window* w = win(id);
        if (w && w->visible && !w->in_update && !w->invalid.isEmpty()) {
            *event = make_event(event_update, st().mouse);
            event->message = uint32_t(id);
            event->window = id;
            return true;
        }
    }
    return false;
}

} // namespace

bool wait_next_event(uint16_t mask, Event* event, int32_t sleep_ticks, const Rect* mouse_rect)
{
    ensure();
    Event null_event;
    QElapsedTimer timer;
    timer.start();
    // Ticks are sixtieths of a second: 30 ticks are 500 ms, and 1 tick is 16 ms after rounding
    // down. The product is formed in 64 bits so that a very long sleep does not overflow. Zero or
    // less gives a limit of 0.
    const qint64 limit_ms = sleep_ticks > 0 ? qint64(sleep_ticks) * 1000 / 60 : 0;
    for (;;) {
        pump();
        // Queued events come before updates, and updates before mouse-moved, so input is not held
        // up by redrawing.
        if (take_queued(mask, event, true)) return true;
        if ((mask & mask_update) && pending_update(event)) return true;
        // Nothing remembers that the move was reported. While the mouse stays outside the
        // rectangle, every call that gets this far returns at once, so the caller must pass a new
        // rectangle around the new position.
        if ((mask & mask_os) && mouse_rect && !rect_contains(*mouse_rect, st().mouse)) {
            *event = make_event(event_os, st().mouse);
            event->message = os_mouse_moved << 24;
            return true;
        }
        // Tested after a full pass, so a sleep of 0 still pumps and looks once.
        const qint64 left = limit_ms - timer.elapsed();
        if (left <= 0) break;
        // Sleep in Qt until something happens or the time is up; never a busy loop.
        g_wake->start(int(left));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Stopped because the wait may have ended early, and a timer left running would fire later
        // for nothing.
        g_wake->stop();
    }
    *event = make_event(event_null, st().mouse);
    return false;
}

// Leaves the event in the queue, so asking again finds it again. The pointer may be null. Unlike
// wait_next_event, this looks at queued events alone and reports neither updates nor mouse moves.
bool event_available(uint16_t mask, Event* event)
{
    ensure();
    pump();
    Event scratch;
    return take_queued(mask, event ? event : &scratch, false);
}

// Takes the event out without waiting; a null pointer discards it.
bool event_get(uint16_t mask, Event* event)
{
    ensure();
    pump();
    Event scratch;
    return take_queued(mask, event ? event : &scratch, true);
}

bool button()
{
    ensure();
    // Does not pump, so it tells the state as of the last events handled. A loop that watches the
    // button must pump in some other way, as still_down does.
    return st().button_down;
}

bool still_down()
{
    ensure();
    pump();
    // A mouse-up still in the queue means this press is over, even when a quick second press has
    // already set button_down again.
    for (const Event& e : st().queue)
        if (e.what == event_mouse_up) return false;
    return st().button_down;
}

Point mouse_global()
{
    ensure();
    // Like button, this does not pump and gives the last position handled.
    return st().mouse;
}

namespace {
bool g_window_cycle = false;
}

void window_cycle_set(bool running) { g_window_cycle = running; }
bool window_cycle_get() { return g_window_cycle; }

uint16_t key_modifiers()
{
    ensure();
    uint16_t held = st().modifiers;
    // While a window cycle runs, the held Ctrl is the cycle's control key.
    if (g_window_cycle && (held & mod_command)) held = uint16_t((held & ~mod_command) | mod_control);
    return uint16_t(held | (st().button_down ? 0 : mod_button_up));
}

namespace {
uint32_t g_beeps = 0;
}

void beep()
{
    // Counted before the platform is asked, so tests running offscreen can still see that a beep
    // was due.
    ++g_beeps;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) QApplication::beep();
}

uint32_t test_beep_count() { return g_beeps; }

uint32_t double_click_ticks()
{
    ensure();
    // Multiplies before dividing to keep the precision: 400 ms becomes 24 ticks.
    return uint32_t(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 60 / 1000;
}

// The way back from a code to a character. Code 0x13 gives '2', or '@' with shift; special keys
// ignore the modifiers, and an unknown code gives 0.
uint8_t key_code_char(uint8_t key_code, uint16_t modifiers)
{
    for (const auto& k : k_typing_keys)
        if (k.code == key_code) return uint8_t((modifiers & mod_shift) ? k.shifted : k.plain);
    for (const auto& s : k_special_keys)
        if (s.code == key_code) return s.ch;
    return 0;
}

// A rectangle turned inside out counts as empty, not just one without width or height.
bool rect_empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
// The left and top edges belong to the rectangle and the right and bottom do not, so of two
// rectangles side by side only one contains a point on the shared edge.
bool rect_contains(const Rect& r, Point p)
{
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// ---------------------------------------------------------------------------------
// Open requests

void detail::queue_open_request(uint32_t kind, std::vector<std::string> files)
{
    OpenRequest request;
    request.kind = kind;
    request.files = std::move(files);
    queue_open_request(std::move(request));
}

void detail::queue_open_request(OpenRequest request)
{
    ensure();
    // The number ties the event to its stored request. For high-level events the window field
    // carries this number and not a window.
    const int32_t number = st().next_request++;
    // Kept aside because the request is moved away in the next step.
    const uint32_t kind = request.kind;
    st().requests[number] = std::move(request);
    Event e = make_event(event_high_level, st().mouse);
    e.message = kind;
    e.window = number;
    queue(e);
}

bool open_request_take(const Event& e, OpenRequest* request)
{
    ensure();
    if (e.what != event_high_level) return false;
    // A request can be taken once. It is moved out and erased, so a second call with the same
    // event returns false and leaves *request alone.
    auto it = st().requests.find(e.window);
    if (it == st().requests.end()) return false;
    *request = std::move(it->second);
    st().requests.erase(it);
    return true;
}

} // namespace pl
