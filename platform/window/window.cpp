// The windows-and-events layer over Qt: the queue, the workspace with its menu bar and
// desktop, the program's windows composed on it, and the translation of Qt's input.
#include "pl_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QStyleOption>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "pl_clock.h"
#include "pl_qt_geometry.h"
#include "pl_window_internal.h"

namespace pl {

namespace {

// ---------------------------------------------------------------------------------
// Geometry helpers

using detail::from_q;
using detail::to_q;
Point from_qp(const QPointF& p) { return Point{int16_t(qFloor(p.y())), int16_t(qFloor(p.x()))}; }

// ---------------------------------------------------------------------------------
// State

struct Window {
    int32_t id = 0;
    intptr_t reference = 0;
    WindowStyle style;
    QRect content;  // global
    Rect user;
    bool visible = false;
    bool hilited = false;
    QString title;
    QImage backing;
    QRegion invalid;  // local
    QRegion update_area;
    bool in_update = false;
    QColor background = Qt::white;
    int16_t pressed_part = 0;  // box being tracked with the mouse inside
};

struct MenuItem {
    std::string text;
    bool enabled = true;
    uint16_t mark = 0;
    uint8_t key = 0;
    uint16_t key_modifiers = 0;
    int16_t submenu = 0;
};

struct Menu {
    std::string title;
    bool enabled = true;
    std::vector<MenuItem> items;
};

class Workspace;

struct State {
    std::deque<Event> queue;
    std::map<int32_t, std::unique_ptr<Window>> windows;
    std::vector<int32_t> order;  // front to back
    int32_t next_id = 1;
    Point mouse;
    bool button_down = false;
    uint16_t modifiers = 0;  // current modifier bits (without the button bit)
    std::vector<Rect> test_screens;
    bool full_screen = false;
    // Grow outline shown during window_track_grow (global); empty: none.
    QRect grow_outline;
    // Menus.
    std::map<int16_t, Menu> menus;
    std::vector<int16_t> bar;
    bool menus_structure_dirty = true;
    bool menus_items_dirty = true;
    // Open requests waiting to be taken.
    std::map<int32_t, OpenRequest> requests;
    int32_t next_request = 1;
    bool app_active = true;
};

State* g_state = nullptr;
Workspace* g_workspace = nullptr;
QTimer* g_wake = nullptr;
QStyle* g_style = nullptr;
QPalette g_palette;

State& st() { return *g_state; }

Window* win(int32_t id)
{
    if (!g_state) return nullptr;
    auto it = st().windows.find(id);
    return it == st().windows.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------
// Modifiers, buttons and keys: one table each.

uint16_t translate_modifiers(Qt::KeyboardModifiers m)
{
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
    return 0;
}

struct SpecialKey {
    int qt;
    uint8_t code;
    uint8_t ch;
};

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
    const int key = e->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_CapsLock ||
        key == Qt::Key_AltGr)
        return false;
    // A composed character may come without a key of its own; its text is what counts.
    if ((key == 0 || key == Qt::Key_unknown) && e->text().isEmpty()) return false;
    uint8_t code = 0, ch = 0;
    bool found = false;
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
            ch = uint8_t(key);
        } else if (text.size() == 1 && uint8_t(text[0]) >= 0x20 && uint8_t(text[0]) < 0x7F) {
            ch = uint8_t(text[0]);
        }
        code = code_of_char(ch);
    }
    out->message = uint32_t(code) << 8 | ch;
    // Control characters that Ctrl produces are not text.
    size_t n = 0;
    if (!text.isEmpty() && !(text.size() == 1 && uint8_t(text[0]) < 0x20) && uint8_t(text[0]) != 0x7F) {
        n = std::min<size_t>(size_t(text.size()), sizeof(out->text) - 1);
        // Never cut a character in two.
        while (n > 0 && n < size_t(text.size()) && (uint8_t(text[int(n)]) & 0xC0) == 0x80) n--;
        std::memcpy(out->text, text.constData(), n);
    }
    out->text[n] = 0;
    return true;
}

// ---------------------------------------------------------------------------------
// Frames

struct FrameMetrics {
    int top, left, bottom, right;  // thickness around the content
    int title;                      // title bar height (part of top), 0 none
};

FrameMetrics metrics_of(const WindowStyle& s)
{
    switch (s.frame) {
    case frame_document:
    case frame_movable_modal: return {21, 1, 1, 1, 20};
    case frame_floating: return {17, 1, 1, 1, 16};
    case frame_modal: return {3, 3, 3, 3, 0};
    case frame_plain: return {1, 1, 1, 1, 0};
    case frame_shadow: return {1, 1, 3, 3, 0};
    }
    return {1, 1, 1, 1, 0};
}

QRect structure_of(const Window& w)
{
    FrameMetrics m = metrics_of(w.style);
    return w.content.adjusted(-m.left, -m.top, m.right, m.bottom);
}

QRect title_rect_of(const Window& w)
{
    FrameMetrics m = metrics_of(w.style);
    if (!m.title) return QRect();
    QRect s = structure_of(w);
    return QRect(s.left() + 1, s.top() + 1, s.width() - 2, m.title);
}

QStyleOptionTitleBar title_option(const Window& w)
{
    QStyleOptionTitleBar o;
    o.rect = title_rect_of(w);
    o.palette = g_palette;
    o.text = w.title;
    o.state = QStyle::State_Enabled;
    if (w.hilited) o.state |= QStyle::State_Active;
    // The style reads the active state from the title bar's own state word.
    o.titleBarState = w.hilited ? int(QStyle::State_Active) : 0;
    o.palette.setCurrentColorGroup(w.hilited ? QPalette::Active : QPalette::Inactive);
    o.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
    if (w.style.frame == frame_floating) o.titleBarFlags |= Qt::Tool;
    o.subControls = QStyle::SC_TitleBarLabel;
    if (w.style.close_box && w.style.frame != frame_movable_modal) {
        o.titleBarFlags |= Qt::WindowSystemMenuHint;
        o.subControls |= QStyle::SC_TitleBarCloseButton;
    }
    if (w.style.zoom_box) {
        o.titleBarFlags |= Qt::WindowMaximizeButtonHint;
        o.subControls |= QStyle::SC_TitleBarMaxButton;
    }
    if (w.style.collapse_box) {
        o.titleBarFlags |= Qt::WindowMinimizeButtonHint;
        o.subControls |= QStyle::SC_TitleBarMinButton;
    }
    if (w.pressed_part) {
        o.state |= QStyle::State_Sunken;
        o.activeSubControls = w.pressed_part == part_close      ? QStyle::SC_TitleBarCloseButton
                              : w.pressed_part == part_collapse ? QStyle::SC_TitleBarMinButton
                                                                : QStyle::SC_TitleBarMaxButton;
    }
    return o;
}

QRect box_rect(const Window& w, int16_t part)
{
    if (!metrics_of(w.style).title) return QRect();
    QStyleOptionTitleBar o = title_option(w);
    QStyle::SubControl sc;
    if (part == part_close) {
        if (!(o.subControls & QStyle::SC_TitleBarCloseButton)) return QRect();
        sc = QStyle::SC_TitleBarCloseButton;
    } else if (part == part_collapse) {
        if (!(o.subControls & QStyle::SC_TitleBarMinButton)) return QRect();
        sc = QStyle::SC_TitleBarMinButton;
    } else {
        if (!(o.subControls & QStyle::SC_TitleBarMaxButton)) return QRect();
        sc = QStyle::SC_TitleBarMaxButton;
    }
    return g_style->subControlRect(QStyle::CC_TitleBar, &o, sc, nullptr);
}

constexpr int k_grow_box = 15;

QRect grow_rect(const Window& w)
{
    if (!w.style.grow_box) return QRect();
    return QRect(w.content.right() - k_grow_box + 1, w.content.bottom() - k_grow_box + 1, k_grow_box,
                 k_grow_box);
}

int16_t zoom_part(const Window& w)
{
    QRect user = to_q(w.user);
    return (rect_empty(w.user) || user == w.content) ? part_zoom_out : part_zoom_in;
}

void paint_window(QPainter& p, const Window& w)
{
    const QRect s = structure_of(w);
    const FrameMetrics m = metrics_of(w.style);
    if (w.style.frame == frame_shadow) {
        p.fillRect(s.adjusted(2, 2, 0, 0), QColor(0, 0, 0, 90));
        p.fillRect(s.adjusted(0, 0, -2, -2), g_palette.color(QPalette::Shadow));
    } else {
        p.fillRect(s, g_palette.color(w.hilited ? QPalette::Shadow : QPalette::Mid));
    }
    if (w.style.frame == frame_modal) {
        p.fillRect(s.adjusted(1, 1, -1, -1), g_palette.color(QPalette::Window));
    }
    if (m.title) {
        QStyleOptionTitleBar o = title_option(w);
        g_style->drawComplexControl(QStyle::CC_TitleBar, &o, &p, nullptr);
    }
    if (!w.backing.isNull()) p.drawImage(w.content.topLeft(), w.backing);
    if (w.style.grow_box) {
        QStyleOptionSizeGrip o;
        o.corner = Qt::BottomRightCorner;
        o.rect = grow_rect(w);
        o.palette = g_palette;
        o.state = QStyle::State_Enabled;
        p.save();
        p.setClipRect(w.content);
        g_style->drawControl(QStyle::CE_SizeGrip, &o, &p, nullptr);
        p.restore();
    }
}

// ---------------------------------------------------------------------------------
// The workspace widget

int32_t window_at(Point p);

void queue(Event e)
{
    st().queue.push_back(e);
}

Event make_event(uint16_t what, Point where)
{
    Event e;
    e.what = what;
    e.when = ticks();
    e.where = where;
    e.modifiers = st().modifiers | (st().button_down ? 0 : mod_button_up);
    return e;
}

class Workspace : public QWidget {
public:
    Workspace()
    {
        setWindowTitle(QStringLiteral("Tervaly"));
        setMouseTracking(true);
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
        setAttribute(Qt::WA_OpaquePaintEvent);
        bar = new QMenuBar(this);
        bar->setNativeMenuBar(false);
        resize(1280, 800);
    }

    QMenuBar* bar = nullptr;

protected:
    // No focus chain: Tab and Shift+Tab are the program's keys.
    bool focusNextPrevChild(bool) override { return false; }

    bool event(QEvent* e) override
    {
        // No Qt shortcut is registered; make sure none takes a key either.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }

    void resizeEvent(QResizeEvent*) override
    {
        bar->setGeometry(0, 0, width(), menu_bar_height_fixed);
    }

    void paintEvent(QPaintEvent* pe) override
    {
        QPainter p(this);
        p.setClipRegion(pe->region());
        compose(p);
    }

    void mousePressEvent(QMouseEvent* e) override { press(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { press(e); }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        State& s = st();
        s.mouse = from_qp(e->position());
        s.modifiers = translate_modifiers(e->modifiers());
        s.button_down = e->buttons() != Qt::NoButton;
        Event ev = make_event(event_mouse_up, s.mouse);
        ev.modifiers |= button_modifiers(e->button());
        ev.window = window_at(s.mouse);
        queue(ev);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Moves only change the mouse state; the wait makes mouse-moved events of them.
        st().mouse = from_qp(e->position());
        st().modifiers = translate_modifiers(e->modifiers());
    }

    void wheelEvent(QWheelEvent* e) override
    {
        State& s = st();
        s.mouse = from_qp(e->position());
        s.modifiers = translate_modifiers(e->modifiers());
        Event ev = make_event(event_wheel, s.mouse);
        const QPoint d = e->angleDelta();
        ev.message = uint32_t(uint16_t(int16_t(std::clamp(d.y(), -32768, 32767)))) << 16 |
                     uint16_t(int16_t(std::clamp(d.x(), -32768, 32767)));
        ev.window = window_at(s.mouse);
        queue(ev);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        st().modifiers = translate_modifiers(e->modifiers());
        Event ev = make_event(e->isAutoRepeat() ? event_auto_key : event_key_down, st().mouse);
        if (!translate_key(e, &ev)) return;
        // Ctrl+Tab is the window switcher's control+Tab.
        if (event_key_code(ev) == key_tab && (ev.modifiers & mod_command)) {
            ev.modifiers = uint16_t((ev.modifiers & ~mod_command) | mod_control);
        }
        queue(ev);
    }

    void keyReleaseEvent(QKeyEvent* e) override
    {
        st().modifiers = translate_modifiers(e->modifiers());
        if (e->isAutoRepeat()) return;
        Event ev = make_event(event_key_up, st().mouse);
        if (!translate_key(e, &ev)) return;
        if (event_key_code(ev) == key_tab && (ev.modifiers & mod_command)) {
            ev.modifiers = uint16_t((ev.modifiers & ~mod_command) | mod_control);
        }
        queue(ev);
    }

    // Composed text from an input method arrives as one key event carrying it.
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        const QByteArray text = e->commitString().toUtf8();
        if (text.isEmpty()) return;
        Event ev = make_event(event_key_down, st().mouse);
        if (text.size() == 1 && uint8_t(text[0]) < 0x80) ev.message = uint32_t(code_of_char(uint8_t(text[0]))) << 8 | uint8_t(text[0]);
        size_t n = std::min<size_t>(size_t(text.size()), sizeof(ev.text) - 1);
        while (n > 0 && n < size_t(text.size()) && (uint8_t(text[int(n)]) & 0xC0) == 0x80) n--;
        std::memcpy(ev.text, text.constData(), n);
        queue(ev);
        e->accept();
    }

    void closeEvent(QCloseEvent* e) override
    {
        // The desktop's close request is the program's quit request; the program decides.
        e->ignore();
        detail::queue_open_request(request_quit, {});
    }

    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (local_files(e->mimeData()).empty()) return;
        e->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (!local_files(e->mimeData()).empty()) e->acceptProposedAction();
    }

    void dropEvent(QDropEvent* e) override
    {
        std::vector<std::string> files = local_files(e->mimeData());
        if (files.empty()) return;
        e->acceptProposedAction();
        detail::queue_open_request(request_open_documents, std::move(files));
    }

    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::ActivationChange) {
            const bool active = isActiveWindow();
            if (active != st().app_active) {
                st().app_active = active;
                Event ev = make_event(event_os, st().mouse);
                ev.message = os_suspend_resume << 24 | (active ? 1u : 0u);
                queue(ev);
            }
        }
        QWidget::changeEvent(e);
    }

public:
    void compose(QPainter& p)
    {
        p.fillRect(rect(), QColor(0x5E, 0x6E, 0x80));
        const auto& order = st().order;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const Window* w = win(*it);
            if (w && w->visible) paint_window(p, *w);
        }
        if (!st().grow_outline.isEmpty()) {
            QPen pen(Qt::black, 1, Qt::DashLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(st().grow_outline.adjusted(0, 0, -1, -1));
        }
    }

private:
    static std::vector<std::string> local_files(const QMimeData* data)
    {
        std::vector<std::string> out;
        if (!data || !data->hasUrls()) return out;
        for (const QUrl& u : data->urls())
            if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
        return out;
    }

    void press(QMouseEvent* e)
    {
        State& s = st();
        s.mouse = from_qp(e->position());
        s.modifiers = translate_modifiers(e->modifiers());
        s.button_down = true;
        // A double click is a plain mouse-down: the program finds double clicks itself.
        Event ev = make_event(event_mouse_down, s.mouse);
        ev.modifiers |= button_modifiers(e->button());
        ev.window = window_at(s.mouse);
        queue(ev);
    }
};

int32_t window_at(Point p)
{
    return find_window(p).window;
}

void update_area(const QRect& global)
{
    if (g_workspace && !global.isEmpty()) g_workspace->update(global);
}

void update_window(const Window& w)
{
    update_area(structure_of(w).adjusted(0, 0, 2, 2));
}

void sync_menus();

int g_argc = 1;
char g_arg0[] = "tervaly";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

// ---------------------------------------------------------------------------------
// Start-up

void start(int argc, char** argv)
{
    if (g_state) return;
    g_state = new State;
    if (!QCoreApplication::instance()) {
        // The look does not follow the desktop: same pixels on every machine.
        QGuiApplication::setDesktopSettingsAware(false);
        if (argc > 0 && argv) {
            static int s_argc;
            s_argc = argc;
            new QApplication(s_argc, argv);
        } else {
            new QApplication(g_argc, g_argv);
        }
    }
    g_style = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(g_style);
    g_style = QApplication::style();
    g_palette = g_style->standardPalette();
    QApplication::setPalette(g_palette);
    int font_id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    if (font_id >= 0) {
        QFont f(QFontDatabase::applicationFontFamilies(font_id).value(0, QStringLiteral("DejaVu Sans")));
        f.setPixelSize(12);
        QApplication::setFont(f);
    }
    g_wake = new QTimer;
    g_wake->setSingleShot(true);
    g_workspace = new Workspace;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState s) {
        if (!g_state) return;
        const bool active = s == Qt::ApplicationActive;
        if (active == st().app_active) return;
        st().app_active = active;
        Event ev = make_event(event_os, st().mouse);
        ev.message = os_suspend_resume << 24 | (active ? 1u : 0u);
        queue(ev);
    });
    g_workspace->show();
    QCoreApplication::processEvents();
    // What showing the workspace itself caused is not the program's business.
    st().queue.clear();
    st().app_active = true;
}

namespace {
void ensure() { if (!g_state) start(0, nullptr); }
} // namespace

// ---------------------------------------------------------------------------------
// The queue and waiting

uint16_t event_mask_of(uint16_t what)
{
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
        if (m & stop_mask) break;
        if (m & mask) it = q.erase(it);
        else ++it;
    }
}

void pump()
{
    ensure();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sync_menus();
}

namespace {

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
    const qint64 limit_ms = sleep_ticks > 0 ? qint64(sleep_ticks) * 1000 / 60 : 0;
    for (;;) {
        pump();
        if (take_queued(mask, event, true)) return true;
        if ((mask & mask_update) && pending_update(event)) return true;
        if ((mask & mask_os) && mouse_rect && !rect_contains(*mouse_rect, st().mouse)) {
            *event = make_event(event_os, st().mouse);
            event->message = os_mouse_moved << 24;
            return true;
        }
        const qint64 left = limit_ms - timer.elapsed();
        if (left <= 0) break;
        // Sleep in Qt until something happens or the time is up; never a busy loop.
        g_wake->start(int(left));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        g_wake->stop();
    }
    *event = make_event(event_null, st().mouse);
    return false;
}

bool event_available(uint16_t mask, Event* event)
{
    ensure();
    pump();
    Event scratch;
    return take_queued(mask, event ? event : &scratch, false);
}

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
    return st().button_down;
}

bool still_down()
{
    ensure();
    pump();
    for (const Event& e : st().queue)
        if (e.what == event_mouse_up) return false;
    return st().button_down;
}

Point mouse_global()
{
    ensure();
    return st().mouse;
}

uint16_t key_modifiers()
{
    ensure();
    return uint16_t(st().modifiers | (st().button_down ? 0 : mod_button_up));
}

namespace {
uint32_t g_beeps = 0;
}

void beep()
{
    ++g_beeps;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) QApplication::beep();
}

uint32_t test_beep_count() { return g_beeps; }

uint32_t double_click_ticks()
{
    ensure();
    return uint32_t(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 60 / 1000;
}

uint8_t key_code_char(uint8_t key_code, uint16_t modifiers)
{
    for (const auto& k : k_typing_keys)
        if (k.code == key_code) return uint8_t((modifiers & mod_shift) ? k.shifted : k.plain);
    for (const auto& s : k_special_keys)
        if (s.code == key_code) return s.ch;
    return 0;
}

bool rect_empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
bool rect_contains(const Rect& r, Point p)
{
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// ---------------------------------------------------------------------------------
// Screens and the workspace

int16_t menu_bar_height()
{
    ensure();
    return st().full_screen ? 0 : menu_bar_height_fixed;
}

std::vector<Rect> screens()
{
    ensure();
    if (!st().test_screens.empty()) return st().test_screens;
    return {from_q(QRect(QPoint(0, 0), g_workspace->size()))};
}

Rect screen_available(size_t index)
{
    std::vector<Rect> all = screens();
    if (index >= all.size()) return Rect{};
    Rect r = all[index];
    if (index == 0) r.top = int16_t(std::max<int>(r.top, menu_bar_height()));
    return r;
}

bool full_screen_begin()
{
    ensure();
    if (st().full_screen) return false;
    st().full_screen = true;
    g_workspace->bar->hide();
    g_workspace->showFullScreen();
    g_workspace->update();
    return true;
}

void full_screen_end()
{
    ensure();
    if (!st().full_screen) return;
    st().full_screen = false;
    g_workspace->showNormal();
    g_workspace->bar->show();
    g_workspace->update();
}

bool full_screen_active()
{
    ensure();
    return st().full_screen;
}

void workspace_show()
{
    ensure();
    g_workspace->show();
    g_workspace->raise();
    g_workspace->activateWindow();
}

bool workspace_save_png(const std::string& path)
{
    ensure();
    sync_menus();
    QImage image(g_workspace->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    g_workspace->render(&image);
    return image.save(QString::fromStdString(path), "PNG");
}

bool open_url(const std::string& url)
{
    ensure();
    QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(u);
}

// ---------------------------------------------------------------------------------
// Windows

WindowStyle style_from_definition(int16_t definition)
{
    WindowStyle s;
    switch (definition) {
    case 0: case 1025: s.grow_box = true; break;
    case 1: case 1042: s = {frame_modal, false, false, false, false}; break;
    case 2: case 1040: s = {frame_plain, false, false, false, false}; break;
    case 3: case 1041: s = {frame_shadow, false, false, false, false}; break;
    case 4: case 1024: break;
    case 5: case 1043: s = {frame_movable_modal, false, false, false, false}; break;
    case 8: case 1031: s.grow_box = true; s.zoom_box = true; break;
    case 12: case 1030: s.zoom_box = true; break;
    case 49: case 1059: s = {frame_floating, true, false, true, false}; break;
    case 52: case 1057: s = {frame_floating, true, false, false, false}; break;
    case 56: case 1069: s = {frame_floating, true, true, true, false}; break;
    default: break;
    }
    return s;
}

int32_t window_create(const Rect& content_global, const std::string& title, bool visible,
                      const WindowStyle& style, intptr_t reference)
{
    ensure();
    auto w = std::make_unique<Window>();
    w->id = st().next_id++;
    w->reference = reference;
    w->style = style;
    w->content = to_q(content_global);
    if (w->content.width() < 0 || w->content.height() < 0) w->content.setSize(QSize(0, 0));
    w->user = content_global;
    w->title = QString::fromStdString(title);
    const int32_t id = w->id;
    st().windows[id] = std::move(w);
    st().order.push_back(id);
    if (visible) window_show(id);
    return id;
}

void window_dispose(int32_t id)
{
    Window* w = win(id);
    if (!w) return;
    update_window(*w);
    auto& order = st().order;
    order.erase(std::remove(order.begin(), order.end(), id), order.end());
    // Events for a window that is gone would reach a stale id.
    auto& q = st().queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [id](const Event& e) {
                               return (e.what == event_update || e.what == event_activate) && e.window == id;
                           }),
            q.end());
    st().windows.erase(id);
}

bool window_exists(int32_t id) { return win(id) != nullptr; }

void window_show(int32_t id)
{
    Window* w = win(id);
    if (!w || w->visible) return;
    w->visible = true;
    w->backing = QImage(w->content.size(), QImage::Format_ARGB32_Premultiplied);
    w->backing.fill(w->background);
    w->invalid = QRegion(QRect(QPoint(0, 0), w->content.size()));
    update_window(*w);
}

void window_hide(int32_t id)
{
    Window* w = win(id);
    if (!w || !w->visible) return;
    update_window(*w);
    w->visible = false;
    // A hidden window keeps no pixels; showing it again redraws it through an update.
    w->backing = QImage();
    w->invalid = QRegion();
}

bool window_visible(int32_t id)
{
    Window* w = win(id);
    return w && w->visible;
}

void window_title_set(int32_t id, const std::string& title)
{
    Window* w = win(id);
    if (!w) return;
    w->title = QString::fromStdString(title);
    update_window(*w);
}

std::string window_title(int32_t id)
{
    Window* w = win(id);
    return w ? w->title.toStdString() : std::string();
}

intptr_t window_reference(int32_t id)
{
    Window* w = win(id);
    return w ? w->reference : 0;
}

WindowStyle window_style(int32_t id)
{
    Window* w = win(id);
    return w ? w->style : WindowStyle{};
}

Rect window_content_global(int32_t id)
{
    Window* w = win(id);
    return w ? from_q(w->content) : Rect{};
}

Rect window_port_bounds(int32_t id)
{
    Window* w = win(id);
    if (!w) return Rect{};
    return Rect{0, 0, int16_t(w->content.height()), int16_t(w->content.width())};
}

Rect window_border_thickness(int32_t id)
{
    Window* w = win(id);
    if (!w) return Rect{};
    FrameMetrics m = metrics_of(w->style);
    return Rect{int16_t(m.top), int16_t(m.left), int16_t(m.bottom), int16_t(m.right)};
}

Rect window_structure_global(int32_t id)
{
    Window* w = win(id);
    return w ? from_q(structure_of(*w)) : Rect{};
}

void window_move(int32_t id, int16_t left, int16_t top)
{
    Window* w = win(id);
    if (!w) return;
    if (w->visible) update_window(*w);
    w->content.moveTopLeft(QPoint(left, top));
    if (w->visible) update_window(*w);
}

void window_size(int32_t id, int16_t width, int16_t height)
{
    Window* w = win(id);
    if (!w) return;
    width = std::max<int16_t>(width, 0);
    height = std::max<int16_t>(height, 0);
    const QSize old = w->content.size();
    if (w->visible) update_window(*w);
    w->content.setSize(QSize(width, height));
    if (w->visible) {
        // The old pixels stay where they were; only the new area needs drawing.
        QImage next(w->content.size(), QImage::Format_ARGB32_Premultiplied);
        next.fill(w->background);
        if (!w->backing.isNull()) {
            QPainter p(&next);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, w->backing);
        }
        w->backing = next;
        QRegion fresh = QRegion(QRect(QPoint(0, 0), w->content.size())) - QRegion(QRect(QPoint(0, 0), old));
        w->invalid = (w->invalid + fresh) & QRegion(QRect(QPoint(0, 0), w->content.size()));
        update_window(*w);
    }
}

void window_user_rect_set(int32_t id, const Rect& r)
{
    if (Window* w = win(id)) w->user = r;
}

Rect window_user_rect(int32_t id)
{
    Window* w = win(id);
    return w ? w->user : Rect{};
}

void window_background_set(int32_t id, const Rgb& c)
{
    if (Window* w = win(id)) w->background = QColor::fromRgba64(c.red, c.green, c.blue);
}

std::vector<int32_t> windows_front_to_back()
{
    ensure();
    return st().order;
}

int32_t window_next(int32_t id)
{
    ensure();
    const auto& o = st().order;
    if (id == 0) return o.empty() ? 0 : o.front();
    auto it = std::find(o.begin(), o.end(), id);
    if (it == o.end() || ++it == o.end()) return 0;
    return *it;
}

int32_t window_front()
{
    return window_next(0);
}

namespace {

void activate_event(int32_t id, bool active)
{
    Event e = make_event(event_activate, st().mouse);
    e.message = uint32_t(id);
    e.window = id;
    e.modifiers = uint16_t((e.modifiers & ~mod_active) | (active ? mod_active : 0));
    queue(e);
}

} // namespace

void window_select(int32_t id)
{
    Window* w = win(id);
    if (!w) return;
    auto& o = st().order;
    o.erase(std::remove(o.begin(), o.end(), id), o.end());
    o.insert(o.begin(), id);
    for (auto& [other_id, other] : st().windows) {
        if (other_id != id && other->hilited) {
            other->hilited = false;
            update_window(*other);
            activate_event(other_id, false);
        }
    }
    if (!w->hilited) {
        w->hilited = true;
        activate_event(id, true);
    }
    update_window(*w);
}

void window_send_behind(int32_t id, int32_t other)
{
    Window* w = win(id);
    if (!w || id == other) return;
    auto& o = st().order;
    o.erase(std::remove(o.begin(), o.end(), id), o.end());
    auto it = std::find(o.begin(), o.end(), other);
    if (other == 0 || it == o.end()) o.push_back(id);
    else o.insert(it + 1, id);
    update_window(*w);
}

void window_bring_in_front_of(int32_t id, int32_t other)
{
    Window* w = win(id);
    if (!w || id == other) return;
    auto& o = st().order;
    o.erase(std::remove(o.begin(), o.end(), id), o.end());
    auto it = std::find(o.begin(), o.end(), other);
    if (other == 0 || it == o.end()) o.insert(o.begin(), id);
    else o.insert(it, id);
    update_window(*w);
}

void window_hilite(int32_t id, bool hilited)
{
    Window* w = win(id);
    if (!w || w->hilited == hilited) return;
    w->hilited = hilited;
    update_window(*w);
}

bool window_hilited(int32_t id)
{
    Window* w = win(id);
    return w && w->hilited;
}

void window_invalidate(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w || !w->visible || rect_empty(local)) return;
    w->invalid += to_q(local) & QRect(QPoint(0, 0), w->content.size());
}

void window_validate(int32_t id, const Rect* local)
{
    Window* w = win(id);
    if (!w) return;
    if (!local) w->invalid = QRegion();
    else if (!rect_empty(*local)) w->invalid -= to_q(*local);
}

bool window_has_invalid(int32_t id)
{
    Window* w = win(id);
    return w && !w->invalid.isEmpty();
}

Rect window_invalid_bounds(int32_t id)
{
    Window* w = win(id);
    return w ? from_q(w->invalid.boundingRect()) : Rect{};
}

Rect window_begin_update(int32_t id)
{
    Window* w = win(id);
    if (!w) return Rect{};
    w->update_area = w->invalid;
    w->invalid = QRegion();
    w->in_update = true;
    return from_q(w->update_area.boundingRect());
}

void window_end_update(int32_t id)
{
    Window* w = win(id);
    if (!w || !w->in_update) return;
    update_area(w->update_area.boundingRect().translated(w->content.topLeft()));
    w->update_area = QRegion();
    w->in_update = false;
}

bool window_rect_needs_update(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w) return false;
    if (!w->in_update) return true;
    return !rect_empty(local) && w->update_area.intersects(to_q(local));
}

std::vector<Rect> window_update_rects(int32_t id)
{
    std::vector<Rect> out;
    Window* w = win(id);
    if (!w || !w->in_update) return out;
    for (const QRect& r : w->update_area) out.push_back(from_q(r));
    return out;
}

PixelBuffer window_backing(int32_t id)
{
    PixelBuffer b;
    Window* w = win(id);
    if (!w || w->backing.isNull()) return b;
    b.pixels = w->backing.bits();
    b.width = w->backing.width();
    b.height = w->backing.height();
    b.row_bytes = int32_t(w->backing.bytesPerLine());
    return b;
}

void window_present(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w || !w->visible || rect_empty(local)) return;
    update_area((to_q(local) & QRect(QPoint(0, 0), w->content.size())).translated(w->content.topLeft()));
}

void window_erase(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w || w->backing.isNull() || rect_empty(local)) return;
    QPainter p(&w->backing);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(to_q(local), w->background);
    p.end();
    window_present(id, local);
}

FoundWindow find_window(Point global)
{
    ensure();
    FoundWindow f;
    const QPoint p(global.h, global.v);
    if (global.v >= 0 && global.v < menu_bar_height()) {
        f.part = part_menu_bar;
        return f;
    }
    for (int32_t id : st().order) {
        const Window* w = win(id);
        if (!w || !w->visible || !structure_of(*w).contains(p)) continue;
        f.window = id;
        if (box_rect(*w, part_close).contains(p)) f.part = part_close;
        else if (box_rect(*w, part_zoom_out).contains(p)) f.part = zoom_part(*w);
        else if (box_rect(*w, part_collapse).contains(p)) f.part = part_collapse;
        else if (grow_rect(*w).contains(p)) f.part = part_grow;
        else if (w->content.contains(p)) f.part = part_content;
        else if (w->style.frame == frame_modal || w->style.frame == frame_plain || w->style.frame == frame_shadow)
            f.part = part_content;  // a frame without title bar cannot be dragged
        else f.part = part_drag;
        return f;
    }
    return f;
}

Point global_to_local(int32_t id, Point g)
{
    Window* w = win(id);
    if (!w) return g;
    return Point{int16_t(g.v - w->content.top()), int16_t(g.h - w->content.left())};
}

Point local_to_global(int32_t id, Point l)
{
    Window* w = win(id);
    if (!w) return l;
    return Point{int16_t(l.v + w->content.top()), int16_t(l.h + w->content.left())};
}

namespace {

// One step of a tracking loop: the next mouse point, and whether the button was released.
bool track_step(Point* p)
{
    Event e;
    if (wait_next_event(mask_mouse_up, &e, 1, nullptr)) {
        *p = e.where;
        return true;
    }
    *p = st().mouse;
    return !st().button_down;
}

// The area a dragged window's title bar must stay in.
QRect drag_limit()
{
    QRect all;
    std::vector<Rect> s = screens();
    for (size_t i = 0; i < s.size(); ++i) all |= to_q(screen_available(i));
    return all.adjusted(4, 0, -4, -4);
}

} // namespace

bool window_track_drag(int32_t id, Point start)
{
    Window* w = win(id);
    if (!w) return false;
    const QPoint origin = w->content.topLeft();
    const QRect limit = drag_limit();
    const FrameMetrics m = metrics_of(w->style);
    for (;;) {
        Point p;
        bool released = track_step(&p);
        w = win(id);
        if (!w) return false;
        QPoint to = origin + (QPoint(p.h, p.v) - QPoint(start.h, start.v));
        // The title bar stays on the screens' available area, where it can be taken again.
        const int width = w->content.width() + m.left + m.right;
        const int min_top = limit.top() + m.top;
        const int max_top = std::max(min_top, limit.bottom() - std::max(m.title, 4) + m.top);
        const int min_left = limit.left() + 24 - width + m.left;
        const int max_left = std::max(min_left, limit.right() - 24 + m.left);
        to.setY(std::clamp(to.y(), min_top, max_top));
        to.setX(std::clamp(to.x(), min_left, max_left));
        window_move(id, int16_t(to.x()), int16_t(to.y()));
        if (released) break;
    }
    return win(id) && win(id)->content.topLeft() != origin;
}

bool window_track_grow(int32_t id, Point start, int16_t min_w, int16_t min_h, int16_t max_w, int16_t max_h,
                       int16_t* width, int16_t* height)
{
    Window* w = win(id);
    *width = 0;
    *height = 0;
    if (!w) return false;
    const QRect original = w->content;
    QSize size = original.size();
    for (;;) {
        Point p;
        bool released = track_step(&p);
        Window* now = win(id);
        if (!now) {
            st().grow_outline = QRect();
            return false;
        }
        size = QSize(std::clamp<int>(original.width() + p.h - start.h, min_w, std::max(min_w, max_w)),
                     std::clamp<int>(original.height() + p.v - start.v, min_h, std::max(min_h, max_h)));
        update_area(st().grow_outline.adjusted(-1, -1, 1, 1));
        st().grow_outline = released ? QRect() : QRect(original.topLeft(), size);
        update_area(st().grow_outline.adjusted(-1, -1, 1, 1));
        if (released) break;
    }
    if (size == original.size()) return false;
    *width = int16_t(size.width());
    *height = int16_t(size.height());
    return true;
}

bool window_track_box(int32_t id, Point start, int16_t part)
{
    Window* w = win(id);
    if (!w) return false;
    const int16_t box = (part == part_zoom_in || part == part_zoom_out) ? int16_t(part_zoom_out) : part;
    const QRect r = box_rect(*w, box);
    if (r.isEmpty()) return false;
    bool inside = r.contains(QPoint(start.h, start.v));
    for (;;) {
        w = win(id);
        if (!w) return false;
        w->pressed_part = inside ? box : 0;
        update_area(r);
        Point p;
        bool released = track_step(&p);
        w = win(id);
        if (!w) return false;
        inside = r.contains(QPoint(p.h, p.v));
        if (released) break;
    }
    w->pressed_part = 0;
    update_area(r);
    return inside;
}

// ---------------------------------------------------------------------------------
// Menus

namespace {

Menu* menu_of(int16_t id)
{
    ensure();
    auto it = st().menus.find(id);
    return it == st().menus.end() ? nullptr : &it->second;
}

MenuItem* item_of(int16_t menu, int16_t item)
{
    Menu* m = menu_of(menu);
    if (!m || item < 1 || item > int16_t(m->items.size())) return nullptr;
    return &m->items[size_t(item - 1)];
}

std::map<std::pair<int16_t, int16_t>, QAction*> g_actions;
std::map<int16_t, QMenu*> g_qmenus;

QString shortcut_text(uint8_t key, uint16_t mods)
{
    if (!key) return {};
    QString s;
    if (mods & mod_control) s += QStringLiteral("Meta+");
    if (mods & mod_command) s += QStringLiteral("Ctrl+");
    if (mods & mod_option) s += QStringLiteral("Alt+");
    if (mods & mod_shift) s += QStringLiteral("Shift+");
    switch (key) {
    case 0x1C: s += QStringLiteral("Left"); break;
    case 0x1D: s += QStringLiteral("Right"); break;
    case 0x1E: s += QStringLiteral("Up"); break;
    case 0x1F: s += QStringLiteral("Down"); break;
    case 0x08: case 0x7F: s += QStringLiteral("Backspace"); break;
    case 0x09: s += QStringLiteral("Tab"); break;
    case 0x0D: s += QStringLiteral("Return"); break;
    case 0x03: s += QStringLiteral("Enter"); break;
    case 0x1B: s += QStringLiteral("Esc"); break;
    case 0x20: s += QStringLiteral("Space"); break;
    default: s += QChar(QLatin1Char(char(key))).toUpper(); break;
    }
    return s;
}

QString escaped(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return s;
}

void apply_item(QAction* a, const Menu& m, const MenuItem& it)
{
    QString text = escaped(it.text);
    QString keys = shortcut_text(it.key, it.key_modifiers);
    if (!keys.isEmpty()) text += QLatin1Char('\t') + keys;
    a->setText(text);
    a->setEnabled(m.enabled && it.enabled);
    a->setCheckable(it.mark != 0);
    a->setChecked(it.mark != 0);
}

QMenu* build_menu(int16_t id, QWidget* parent, int depth)
{
    Menu* m = menu_of(id);
    if (!m || depth > 8) return nullptr;
    QMenu* q = new QMenu(escaped(m->title), parent);
    g_qmenus[id] = q;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (it.text == "-" || it.text == "(-") {
            q->addSeparator();
            continue;
        }
        const int16_t item_no = int16_t(i + 1);
        if (it.submenu) {
            if (QMenu* sub = build_menu(it.submenu, q, depth + 1)) {
                sub->setTitle(escaped(it.text));
                QAction* a = q->addMenu(sub);
                a->setEnabled(m->enabled && it.enabled);
                g_actions[{id, item_no}] = a;
                continue;
            }
        }
        QAction* a = q->addAction(QString());
        apply_item(a, *m, it);
        QObject::connect(a, &QAction::triggered, [id, item_no]() {
            if (!g_state) return;
            Event e = make_event(event_menu_choice, st().mouse);
            e.message = uint32_t(uint16_t(id)) << 16 | uint16_t(item_no);
            queue(e);
        });
        g_actions[{id, item_no}] = a;
    }
    q->setEnabled(m->enabled);
    return q;
}

void sync_menus()
{
    if (!g_state || !g_workspace) return;
    State& s = st();
    if (s.menus_structure_dirty) {
        g_workspace->bar->clear();
        for (auto& [id, q] : g_qmenus)
            if (q->parent() == g_workspace->bar) q->deleteLater();
        g_qmenus.clear();
        g_actions.clear();
        for (int16_t id : s.bar) {
            if (QMenu* q = build_menu(id, g_workspace->bar, 0)) g_workspace->bar->addMenu(q);
        }
        s.menus_structure_dirty = false;
        s.menus_items_dirty = false;
    } else if (s.menus_items_dirty) {
        for (auto& [key, a] : g_actions) {
            Menu* m = menu_of(key.first);
            MenuItem* it = item_of(key.first, key.second);
            if (!m || !it) continue;
            if (a->menu()) a->setEnabled(m->enabled && it->enabled);
            else apply_item(a, *m, *it);
        }
        for (auto& [id, q] : g_qmenus)
            if (Menu* m = menu_of(id)) q->setEnabled(m->enabled);
        s.menus_items_dirty = false;
    }
}

void structure_changed() { st().menus_structure_dirty = true; }
void items_changed() { st().menus_items_dirty = true; }

} // namespace

void menu_set(int16_t menu, const std::string& title)
{
    ensure();
    st().menus[menu].title = title;
    structure_changed();
}

void menu_delete(int16_t menu)
{
    ensure();
    st().menus.erase(menu);
    auto& bar = st().bar;
    bar.erase(std::remove(bar.begin(), bar.end(), menu), bar.end());
    structure_changed();
}

bool menu_exists(int16_t menu) { return menu_of(menu) != nullptr; }

int16_t menu_item_append(int16_t menu, const std::string& text)
{
    Menu* m = menu_of(menu);
    if (!m) return 0;
    m->items.push_back(MenuItem{text});
    structure_changed();
    return int16_t(m->items.size());
}

void menu_item_insert(int16_t menu, int16_t after, const std::string& text)
{
    Menu* m = menu_of(menu);
    if (!m) return;
    size_t at = std::clamp<int>(after, 0, int(m->items.size()));
    m->items.insert(m->items.begin() + long(at), MenuItem{text});
    structure_changed();
}

void menu_item_delete(int16_t menu, int16_t item)
{
    Menu* m = menu_of(menu);
    if (!m || !item_of(menu, item)) return;
    m->items.erase(m->items.begin() + (item - 1));
    structure_changed();
}

int16_t menu_item_count(int16_t menu)
{
    Menu* m = menu_of(menu);
    return m ? int16_t(m->items.size()) : 0;
}

void menu_item_text_set(int16_t menu, int16_t item, const std::string& text)
{
    if (MenuItem* it = item_of(menu, item)) {
        const bool separator_change = (it->text == "-") != (text == "-");
        it->text = text;
        if (separator_change) structure_changed();
        else items_changed();
    }
}

std::string menu_item_text(int16_t menu, int16_t item)
{
    MenuItem* it = item_of(menu, item);
    return it ? it->text : std::string();
}

void menu_item_enable(int16_t menu, int16_t item, bool enabled)
{
    if (item == 0) {
        if (Menu* m = menu_of(menu)) m->enabled = enabled;
    } else if (MenuItem* it = item_of(menu, item)) {
        it->enabled = enabled;
    }
    items_changed();
}

bool menu_item_enabled(int16_t menu, int16_t item)
{
    Menu* m = menu_of(menu);
    if (!m) return false;
    if (item == 0) return m->enabled;
    MenuItem* it = item_of(menu, item);
    return it && it->enabled;
}

void menu_item_mark_set(int16_t menu, int16_t item, uint16_t mark)
{
    if (MenuItem* it = item_of(menu, item)) {
        it->mark = mark;
        items_changed();
    }
}

uint16_t menu_item_mark(int16_t menu, int16_t item)
{
    MenuItem* it = item_of(menu, item);
    return it ? it->mark : 0;
}

void menu_item_shortcut_set(int16_t menu, int16_t item, uint8_t key, uint16_t modifiers)
{
    if (MenuItem* it = item_of(menu, item)) {
        it->key = key;
        it->key_modifiers = modifiers;
        items_changed();
    }
}

void menu_item_submenu_set(int16_t menu, int16_t item, int16_t submenu)
{
    if (MenuItem* it = item_of(menu, item)) {
        it->submenu = submenu;
        structure_changed();
    }
}

int16_t menu_item_submenu(int16_t menu, int16_t item)
{
    MenuItem* it = item_of(menu, item);
    return it ? it->submenu : 0;
}

void menu_bar_insert(int16_t menu, int16_t before)
{
    ensure();
    auto& bar = st().bar;
    if (std::find(bar.begin(), bar.end(), menu) != bar.end()) return;
    auto it = std::find(bar.begin(), bar.end(), before);
    bar.insert(before == 0 ? bar.end() : it, menu);
    structure_changed();
}

void menu_bar_remove(int16_t menu)
{
    ensure();
    auto& bar = st().bar;
    bar.erase(std::remove(bar.begin(), bar.end(), menu), bar.end());
    structure_changed();
}

std::vector<int16_t> menu_bar_menus()
{
    ensure();
    return st().bar;
}

void menu_bar_draw()
{
    ensure();
    sync_menus();
    g_workspace->bar->update();
}

// ---------------------------------------------------------------------------------
// Open requests

void detail::queue_open_request(uint32_t kind, std::vector<std::string> files)
{
    ensure();
    const int32_t number = st().next_request++;
    st().requests[number] = OpenRequest{kind, std::move(files)};
    Event e = make_event(event_high_level, st().mouse);
    e.message = kind;
    e.window = number;
    queue(e);
}

void detail::workspace_to_screen(int* x, int* y)
{
    ensure();
    QPoint p = g_workspace->mapToGlobal(QPoint(*x, *y));
    *x = p.x();
    *y = p.y();
}

bool open_request_take(const Event& e, OpenRequest* request)
{
    ensure();
    if (e.what != event_high_level) return false;
    auto it = st().requests.find(e.window);
    if (it == st().requests.end()) return false;
    *request = std::move(it->second);
    st().requests.erase(it);
    return true;
}

// ---------------------------------------------------------------------------------
// Test controls

void window_layer_reset()
{
    if (!g_state) return;
    State& s = st();
    s.windows.clear();
    s.order.clear();
    s.next_id = 1;
    s.test_screens.clear();
    full_screen_end();
    s.grow_outline = QRect();
    s.menus.clear();
    s.bar.clear();
    s.menus_structure_dirty = true;
    s.requests.clear();
    s.next_request = 1;
    sync_menus();
    s.button_down = false;
    s.modifiers = 0;
    s.mouse = Point{};
    QCoreApplication::processEvents();
    s.queue.clear();
    detail::presenters_reset();
}

namespace {

Qt::KeyboardModifiers qt_mods(uint32_t m)
{
    Qt::KeyboardModifiers out;
    if (m & test_mod_ctrl) out |= Qt::ControlModifier;
    if (m & test_mod_shift) out |= Qt::ShiftModifier;
    if (m & test_mod_alt) out |= Qt::AltModifier;
    if (m & test_mod_super) out |= Qt::MetaModifier;
    return out;
}

Qt::MouseButton qt_button(int b)
{
    return b == 2 ? Qt::RightButton : b == 3 ? Qt::MiddleButton : Qt::LeftButton;
}

void send_mouse(QEvent::Type type, Point g, Qt::MouseButton b, Qt::MouseButtons held, uint32_t mods)
{
    QPointF local(g.h + 0.5, g.v + 0.5);
    QPointF global = g_workspace->mapToGlobal(local);
    QMouseEvent* e = new QMouseEvent(type, local, global, b, held, qt_mods(mods));
    QCoreApplication::postEvent(g_workspace, e);
}

} // namespace

void test_press(Point g, uint32_t mods, int b)
{
    ensure();
    send_mouse(QEvent::MouseButtonPress, g, qt_button(b), qt_button(b), mods);
}

void test_move(Point g, uint32_t mods, bool down)
{
    ensure();
    send_mouse(QEvent::MouseMove, g, Qt::NoButton, down ? Qt::LeftButton : Qt::NoButton, mods);
}

void test_release(Point g, uint32_t mods, int b)
{
    ensure();
    send_mouse(QEvent::MouseButtonRelease, g, qt_button(b), Qt::NoButton, mods);
}

void test_click(int32_t id, Point local, uint32_t mods, int b, bool double_click)
{
    ensure();
    Point g = local_to_global(id, local);
    test_press(g, mods, b);
    test_release(g, mods, b);
    if (double_click) {
        send_mouse(QEvent::MouseButtonDblClick, g, qt_button(b), qt_button(b), mods);
        test_release(g, mods, b);
    }
}

void test_wheel(Point g, int16_t dy, int16_t dx, uint32_t mods)
{
    ensure();
    QPointF local(g.h + 0.5, g.v + 0.5);
    auto* e = new QWheelEvent(local, g_workspace->mapToGlobal(local), QPoint(), QPoint(dx, dy), Qt::NoButton,
                              qt_mods(mods), Qt::NoScrollPhase, false);
    QCoreApplication::postEvent(g_workspace, e);
}

void test_key(int qt_key, uint32_t mods, const std::string& text, bool auto_repeat, bool release)
{
    ensure();
    const QString t = QString::fromStdString(text);
    QCoreApplication::postEvent(g_workspace,
                                new QKeyEvent(QEvent::KeyPress, qt_key, qt_mods(mods), t, auto_repeat));
    if (release)
        QCoreApplication::postEvent(g_workspace, new QKeyEvent(QEvent::KeyRelease, qt_key, qt_mods(mods), t));
}

void test_type(const std::string& text, uint32_t mods)
{
    ensure();
    const QString all = QString::fromStdString(text);
    for (int i = 0; i < all.size(); ++i) {
        QString one = all.mid(i, all.at(i).isHighSurrogate() ? 2 : 1);
        if (one.size() == 2) ++i;
        int key = 0;
        QChar c = one.at(0);
        if (c.unicode() < 0x80) {
            key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) key = Qt::Key_Return;
            if (c == QLatin1Char('\t')) key = Qt::Key_Tab;
        }
        uint32_t m = mods;
        if (c.isUpper()) m |= test_mod_shift;
        test_key(key, m, one.toStdString());
    }
}

void test_compose(const std::string& text)
{
    ensure();
    auto* e = new QInputMethodEvent;
    e->setCommitString(QString::fromStdString(text));
    QCoreApplication::postEvent(g_workspace, e);
}

void test_drop_files(const std::vector<std::string>& paths, Point g)
{
    ensure();
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& p : paths) urls.append(QUrl::fromLocalFile(QString::fromStdString(p)));
    data->setUrls(urls);
    QPointF pos(g.h, g.v);
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(g_workspace, &enter);
    QDropEvent drop(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(g_workspace, &drop);
    delete data;
}

void test_close_workspace()
{
    ensure();
    g_workspace->close();
}

void test_set_mouse(Point g, bool down)
{
    ensure();
    st().mouse = g;
    st().button_down = down;
}

void test_set_screens(const std::vector<Rect>& s)
{
    ensure();
    st().test_screens = s;
}

void test_menu_pick(int16_t menu, int16_t item)
{
    ensure();
    sync_menus();
    auto it = g_actions.find({menu, item});
    if (it != g_actions.end()) it->second->trigger();
}

std::vector<uint32_t> test_backing_copy(int32_t id, int32_t* width, int32_t* height)
{
    std::vector<uint32_t> out;
    *width = *height = 0;
    Window* w = win(id);
    if (!w || w->backing.isNull()) return out;
    *width = w->backing.width();
    *height = w->backing.height();
    out.resize(size_t(*width) * size_t(*height));
    for (int y = 0; y < *height; ++y)
        std::memcpy(&out[size_t(y) * size_t(*width)], w->backing.constScanLine(y), size_t(*width) * 4);
    return out;
}

uint32_t test_workspace_pixel(Point g)
{
    ensure();
    sync_menus();
    QImage image(g_workspace->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    g_workspace->render(&image);
    if (!image.rect().contains(g.h, g.v)) return 0;
    return image.pixel(g.h, g.v);
}

} // namespace pl
