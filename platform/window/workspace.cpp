// The workspace (the program's one top-level widget, with its menu bar and desktop) and
// the window manager that composes the program's windows on it: frames, stacking,
// invalid areas, hit testing and the tracking of drags, grows and boxes.
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QIcon>
#include <QPaintEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "pl_clock.h"
#include "pl_user_folders.h"
#include "pl_window_internal.h"
#include "pl_present_now.h"

namespace pl {

namespace detail {

// Set as the first step of start(), so an ensure() reached while the rest of start() is still
// running finds it and does not start a second time. It also marks that start() has been done: a
// later call returns at once.
State* g_state = nullptr;
// Null until start() has built the widget, which comes later than g_state. Code that may run in
// between, such as update_area(), has to test it.
Workspace* g_workspace = nullptr;
QTimer* g_wake = nullptr;
// Used for both painting the title bars and asking where their boxes lie, so what is drawn and
// what is hit come from the same style.
QStyle* g_style = nullptr;
QPalette g_palette;

} // namespace detail

using namespace detail;

namespace {

// ---------------------------------------------------------------------------------
// Frames

struct FrameMetrics {
    int top, left, bottom, right;  // thickness around the content
    int title;                      // title bar height (part of top), 0 none
};

// Where there is a title bar, top is the title height plus one line of frame above it: 21 = 1 + 20
// for a document, 17 = 1 + 16 for a floating window. Changing one number without the other would
// leave a gap or cover part of the title. A frame value outside the list gets the plain frame.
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

// The content rectangle is what a window stores; its outer bounds are worked out from it on
// demand. A document window with content at (10, 50) and size 200 x 100 gets the structure (9,
// 29), 202 x 122.
QRect structure_of(const Window& w)
{
    FrameMetrics m = metrics_of(w.style);
    return w.content.adjusted(-m.left, -m.top, m.right, m.bottom);
}

// Lies inside the frame line and ends just above the content. For content at (10, 50), 200 wide,
// in a document frame the structure starts at (9, 29), so the title is at (10, 30), 200 x 20, and
// its last row is 49. Frames without a title give a null rectangle.
QRect title_rect_of(const Window& w)
{
    FrameMetrics m = metrics_of(w.style);
    if (!m.title) return QRect();
    QRect s = structure_of(w);
    return QRect(s.left() + 1, s.top() + 1, s.width() - 2, m.title);
}

// Describes the title bar to the Qt style. paint_window() draws from this option and box_rect()
// measures with it, so a box added here becomes visible and clickable together.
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
    // A movable modal window gets no close box, even when its style asks for one.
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
    // A pressed part that is neither close nor collapse is taken as the zoom box, which is how
    // window_track_box() stores both zoom parts.
    if (w.pressed_part) {
        o.state |= QStyle::State_Sunken;
        o.activeSubControls = w.pressed_part == part_close      ? QStyle::SC_TitleBarCloseButton
                              : w.pressed_part == part_collapse ? QStyle::SC_TitleBarMinButton
                                                                : QStyle::SC_TitleBarMaxButton;
    }
    return o;
}

// Gives the box's rectangle in workspace coordinates, or a null one when the window has no title
// bar or no such box. A null rectangle contains no point, so find_window() can test each box
// without first asking whether it exists. Parts other than close and collapse mean the zoom box.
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

// QRect::right() is the last column inside the rectangle, hence the + 1. With content columns 0 to
// 99 the box starts at 99 - 15 + 1 = 85 and covers 85 to 99. The square lies within the content,
// so it must be drawn after the backing image and hit-tested before the content.
QRect grow_rect(const Window& w)
{
    if (!w.style.grow_box) return QRect();
    return QRect(w.content.right() - k_grow_box + 1, w.content.bottom() - k_grow_box + 1, k_grow_box,
                 k_grow_box);
}

// The one zoom box means two things. A window standing exactly at its user rectangle, or having
// none, can be zoomed out; at any other place or size it zooms back in. A click is answered
// according to the rectangle at that moment, with no separate zoomed flag.
int16_t zoom_part(const Window& w)
{
    QRect user = to_q(w.user);
    return (rect_empty(w.user) || user == w.content) ? part_zoom_out : part_zoom_in;
}

// Paints from the outside in, each step covering part of the last: the whole structure in the
// frame colour, then the inner border or title bar, then the content's backing image, and the size
// grip on top of that.
void paint_window(QPainter& p, const Window& w)
{
    const QRect s = structure_of(w);
    const FrameMetrics m = metrics_of(w.style);
    if (w.style.frame == frame_shadow) {
        // The structure of this frame reaches 3 pixels past the content on the right and below: 1
        // of frame line and 2 of shadow. The translucent fill goes first and the frame fill, 2
        // pixels shorter on both sides, covers all but the shadow strip.
        p.fillRect(s.adjusted(2, 2, 0, 0), QColor(0, 0, 0, 90));
        p.fillRect(s.adjusted(0, 0, -2, -2), g_palette.color(QPalette::Shadow));
    } else {
        p.fillRect(s, g_palette.color(w.hilited ? QPalette::Shadow : QPalette::Mid));
    }
    // Of the 3 pixels of a modal frame the outermost stays as a line; the inner 2 are filled in
    // the window colour.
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
        // Keeps the grip within the content whatever the style draws around its rectangle.
        p.setClipRect(w.content);
        g_style->drawControl(QStyle::CE_SizeGrip, &o, &p, nullptr);
        p.restore();
    }
}

// Only marks the area; Qt gathers such requests and calls paintEvent() later from the event loop.
// Before the workspace exists, and for an empty area, this does nothing.
void update_area(const QRect& global)
{
    if (g_workspace && !global.isEmpty()) g_workspace->update(global);
}

// Takes the rectangle as it stands at the time of the call. A window that moves, shrinks or
// disappears must therefore be passed here before the change as well, or its old place stays on
// the screen.
void update_window(const Window& w)
{
    update_area(structure_of(w).adjusted(0, 0, 2, 2));
}

// QApplication keeps a reference to the count and to the argument array for as long as it lives,
// so these cannot be locals of start().
int g_argc = 1;
char g_arg0[] = "tervaly";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

// Uses the full hit test, so a point on the menu bar does not yield a window that happens to lie
// beneath it.
int32_t detail::window_at(Point p)
{
    return find_window(p).window;
}

// ---------------------------------------------------------------------------------
// The workspace widget

namespace detail {

Workspace::Workspace()
{
    setWindowTitle(QStringLiteral("Tervaly"));
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Tells Qt not to clear the widget before painting. That holds because compose() starts by
    // filling the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    bar = new QMenuBar(this);
    // Keeps the bar inside the widget, where its height is part of the workspace's coordinates and
    // menu_bar_height() can account for it.
    bar->setNativeMenuBar(false);
    resize(1280, 800);
}

bool Workspace::event(QEvent* e)
{
    // No Qt shortcut is registered; make sure none takes a key either.
    if (e->type() == QEvent::ShortcutOverride) {
        // In Qt an accepted ShortcutOverride makes the key arrive as an ordinary key press
        // afterwards.
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// The bar is placed by hand, not by a layout, so its width has to follow the workspace here.
void Workspace::resizeEvent(QResizeEvent*)
{
    bar->setGeometry(0, 0, width(), menu_bar_height_fixed);
}

namespace {
uint32_t g_paints = 0;
}

void Workspace::paintEvent(QPaintEvent* pe)
{
    ++g_paints;
    QPainter p(this);
    p.setClipRegion(pe->region());
    compose(p);
}

// Draws the complete picture each time; the clip set by paintEvent() limits what reaches the
// screen. The windows' own pixels come from their backing images, so composing needs no drawing by
// the program.
void Workspace::compose(QPainter& p)
{
    // Controls waiting to be drawn have to reach the backing images before those are copied to the
    // workspace below.
    controls_pending_draw_all();
    p.fillRect(rect(), QColor(0x5E, 0x6E, 0x80));
    const auto& order = st().order;
    // The order list runs from front to back, so it is walked in reverse and nearer windows cover
    // farther ones.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Window* w = win(*it);
        if (w && w->visible) paint_window(p, *w);
    }
    if (!st().grow_outline.isEmpty()) {
        QPen pen(Qt::black, 1, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // drawRect() with a one pixel pen covers one column and one row more than the rectangle's
        // size, so a 100 pixel wide outline is drawn with width 99 to fill exactly 100 columns.
        p.drawRect(st().grow_outline.adjusted(0, 0, -1, -1));
    }
}

} // namespace detail

// ---------------------------------------------------------------------------------
// Start-up

namespace {

// Tests for a server by connecting and closing again at once; nothing is sent. A socket file left
// behind by a server that has ended fails the connection, which a mere test for the file would
// miss.
bool unix_socket_answers(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // The comparison leaves at least one byte unused, so that a path stays zero-terminated in the
    // zeroed address. A longer path counts as no answer.
    if (path.size() + offset >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The length covers exactly the bytes in use. An abstract name starts with a zero byte,
    // supplied here by the offset into the zeroed structure, and is delimited by this length
    // alone: counting the unused bytes would name a different socket.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answered;
}

// Makes an unset variable and an empty one look the same, so callers have one case to test.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An X display: a local one (":N", "unix:N") must answer on its socket; a remote one is
// left to Qt.
bool x_display_usable(const std::string& display)
{
    if (display.empty()) return false;
    std::string rest;
    if (display[0] == ':') rest = display.substr(1);
    else if (display.rfind("unix:", 0) == 0) rest = display.substr(5);
    else return true;
    // Drops the screen number: \":1.0\" leaves \"1.0\", then \"1\", and the socket name ends in
    // X1. Anything but digits, or nothing at all, means the display is unusable.
    const std::string number = rest.substr(0, rest.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return unix_socket_answers(socket, false) || unix_socket_answers(socket, true);
}

// A relative name is looked up in the runtime directory: \"wayland-0\" with XDG_RUNTIME_DIR set to
// \"/run/user/1000\" tests \"/run/user/1000/wayland-0\". An absolute path is used as it is and
// needs no runtime directory.
bool wayland_display_usable(const std::string& display)
{
    if (display.empty()) return false;
    std::string path = display;
    if (path[0] != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + display;
    }
    return unix_socket_answers(path, false);
}

} // namespace

// Meant to be asked before start(), since constructing a QApplication ends the process when no
// platform can be opened. An application that already exists, or a platform chosen by variable or
// argument, settles the answer without probing a display; the chosen platform's name is not
// examined.
bool display_available(int argc, char** argv)
{
    if (QCoreApplication::instance()) return true;
    if (!environment("QT_QPA_PLATFORM").empty()) return true;
    for (int i = 1; i < argc && argv && argv[i]; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return x_display_usable(environment("DISPLAY")) || wayland_display_usable(environment("WAYLAND_DISPLAY"));
}

// Builds everything in an order that matters: state, application, style and font, timer,
// workspace, and last the first round of events. Only the first call has an effect. An application
// object that already exists is reused, and the arguments are then not looked at.
void start(int argc, char** argv)
{
    if (g_state) return;
    g_state = new State;
    if (!QCoreApplication::instance()) {
        // The look does not follow the desktop: same pixels on every machine.
        QGuiApplication::setDesktopSettingsAware(false);
        if (argc > 0 && argv) {
            // QApplication holds a reference to the count, so it is copied to a variable that
            // outlives this call. The array argv is not copied and has to stay valid by itself.
            static int s_argc;
            s_argc = argc;
            new QApplication(s_argc, argv);
        } else {
            new QApplication(g_argc, g_argv);
        }
    }
    g_style = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(g_style);
    // Read back so that the pointer is the style the application really uses; setStyle() takes
    // over ownership of the one passed in.
    g_style = QApplication::style();
    g_palette = g_style->standardPalette();
    QApplication::setPalette(g_palette);
    int font_id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    // A negative id means the font file could not be loaded, and Qt's own default font then stays.
    // The size is set in pixels, not points, so text does not grow with the screen's resolution.
    if (font_id >= 0) {
        QFont f(QFontDatabase::applicationFontFamilies(font_id).value(0, QStringLiteral("DejaVu Sans")));
        f.setPixelSize(12);
        QApplication::setFont(f);
    }
    // The desktop shows this icon for the workspace and finds the program's entry by name.
    QGuiApplication::setDesktopFileName(QStringLiteral("tervaly"));
    const QIcon icon(QString::fromStdString(resource_dir() + "/icons/128x128/tervaly.png"));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    g_wake = new QTimer;
    g_wake->setSingleShot(true);
    g_workspace = new Workspace;
    // Turns Qt's application state into suspend and resume events. Every state other than active
    // counts as suspended, and a change between two such states queues nothing. The kind of event
    // goes into the top byte of the message, and bit 0 is 1 for resume and 0 for suspend.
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
    // Sets the starting point the state handler compares with: the program begins as active, and
    // the first event it gets of this kind is for a change away from that.
    st().app_active = true;
}

// Lets most calls work without an explicit start(). It starts with the built-in arguments, so a
// program that wants Qt to see its own must call start() before anything that leads here.
void detail::ensure()
{
    if (!g_state) start(0, nullptr);
}

// ---------------------------------------------------------------------------------
// Screens and the workspace

int16_t menu_bar_height()
{
    ensure();
    return st().full_screen ? 0 : menu_bar_height_fixed;
}

// The program's global coordinates are those of the workspace widget: it counts as one screen with
// its origin at (0, 0), whatever the real monitors are. A non-empty test list replaces it.
std::vector<Rect> screens()
{
    ensure();
    if (!st().test_screens.empty()) return st().test_screens;
    return {from_q(QRect(QPoint(0, 0), g_workspace->size()))};
}

// The menu bar is taken off the first screen only. A top already below the bar is kept, and an
// index past the end gives an empty rectangle.
Rect screen_available(size_t index)
{
    std::vector<Rect> all = screens();
    if (index >= all.size()) return Rect{};
    Rect r = all[index];
    if (index == 0) r.top = int16_t(std::max<int>(r.top, menu_bar_height()));
    return r;
}

// The result tells whether this call made the change, so a caller that gets false knows full
// screen was already on and may leave ending it to whoever began it.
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

// Renders the widget and its menu bar straight into an image, so other programs' windows that
// cover it do not show. The menus are brought up to date first.
bool workspace_save_png(const std::string& path)
{
    ensure();
    sync_menus();
    QImage image(g_workspace->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    g_workspace->render(&image);
    return image.save(QString::fromStdString(path), "PNG");
}

// ---------------------------------------------------------------------------------
// The workspace's place between runs

namespace {

constexpr int k_default_width = 1280, k_default_height = 800;

// The rectangle fitted into the available area: no larger, and moved onto it.
QRect fitted(QRect r, const QRect& available)
{
    // The size is cut before the position is corrected, so that the moves can succeed on both
    // sides. A 1280 x 800 rectangle at (1000, 700) in a 1920 x 1080 area keeps its size and moves
    // to (640, 280).
    r.setWidth(std::min(r.width(), available.width()));
    r.setHeight(std::min(r.height(), available.height()));
    if (r.right() > available.right()) r.moveRight(available.right());
    if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
    if (r.left() < available.left()) r.moveLeft(available.left());
    if (r.top() < available.top()) r.moveTop(available.top());
    return r;
}

// A point on no screen, such as one saved for a monitor since unplugged, falls back to the primary
// screen, and with no screen at all to the default size.
QRect available_area_at(const QPoint& p)
{
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, k_default_width, k_default_height);
}

} // namespace

std::string workspace_geometry_path()
{
    return user_state_dir() + "/workspace-geometry";
}

// While maximised or in full screen the widget's geometry is that of the screen, so the size to
// return to is reported instead, with the maximised state kept as a separate flag.
WorkspaceGeometry workspace_geometry()
{
    ensure();
    const QRect r = g_workspace->isMaximized() || g_workspace->isFullScreen() ? g_workspace->normalGeometry()
                                                                              : g_workspace->geometry();
    WorkspaceGeometry g;
    g.x = r.x();
    g.y = r.y();
    g.width = r.width();
    g.height = r.height();
    g.maximised = g_workspace->isMaximized();
    return g;
}

// Writes a second file and renames it over the old one. On POSIX the rename replaces the target in
// one step, so a failure during writing leaves the previous geometry intact. The content is one
// line, such as \"100 80 1280 800 0\".
bool workspace_geometry_save()
{
    const WorkspaceGeometry g = workspace_geometry();
    if (g.width <= 0 || g.height <= 0) return false;
    const std::string path = workspace_geometry_path();
    const std::string temporary = path + ".new";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) return false;
    bool written = std::fprintf(out, "%d %d %d %d %d\n", int(g.x), int(g.y), int(g.width), int(g.height),
                                g.maximised ? 1 : 0) > 0;
    // Buffered output may fail only when it is flushed on closing, so the result of fclose()
    // counts too. It stands first in the expression so that the file is closed even after a failed
    // write.
    written = std::fclose(out) == 0 && written;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

// Accepts the saved line only if all five numbers are there and in range; otherwise the default
// size is centred on the available area. The position is not range-checked, since the fitting
// below brings it back onto a screen.
void workspace_geometry_restore()
{
    ensure();
    int x = 0, y = 0, width = 0, height = 0, maximised = 0;
    bool known = false;
    if (FILE* in = std::fopen(workspace_geometry_path().c_str(), "r")) {
        known = std::fscanf(in, "%d %d %d %d %d", &x, &y, &width, &height, &maximised) == 5 && width > 0 &&
                height > 0 && width < 100000 && height < 100000 && (maximised == 0 || maximised == 1);
        std::fclose(in);
    }
    QRect wanted;
    if (known) {
        wanted = QRect(x, y, width, height);
    } else {
        const QRect available = available_area_at(QPoint(0, 0));
        wanted = QRect(QPoint(0, 0), QSize(k_default_width, k_default_height));
        wanted.moveCenter(available.center());
        maximised = 0;
    }
    if (g_workspace->isMaximized() || g_workspace->isFullScreen()) {
        g_workspace->showNormal();
        // The normal state's own geometry arrives with the state change; it must not
        // come after the one set here.
        QCoreApplication::processEvents();
    }
    // The frame the desktop puts around the workspace must fit on the screen as well.
    const QRect frame = g_workspace->frameGeometry(), inside = g_workspace->geometry();
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                           frame.bottom() - inside.bottom());
    // Fits the rectangle with its frame, then takes the frame off again. With a frame of 30 pixels
    // on top and 1 elsewhere, a 1280 x 800 workspace wanted at (0, 0) on a screen of that size
    // ends up at (1, 30) with 1278 x 769.
    const QRect r = fitted(wanted + margins, available_area_at(wanted.center())) - margins;
    g_workspace->setGeometry(r);
    // Comes after setGeometry() so that the rectangle set there is the one the workspace returns
    // to when it is no longer maximised.
    if (maximised) g_workspace->showMaximized();
}

// A string that breaks the strict URL rules or has no scheme, such as a bare file name, is refused
// before the desktop is asked.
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

// The new window goes to the back of the order and is not highlighted, even when shown at once;
// window_select() brings it forward and activates it. The windows map owns the object and the
// order list holds its id, so both must change together, as they do here and in window_dispose().
int32_t window_create(const Rect& content_global, const std::string& title, bool visible,
                      const WindowStyle& style, intptr_t reference)
{
    ensure();
    auto w = std::make_unique<Window>();
    w->id = st().next_id++;
    w->reference = reference;
    w->style = style;
    w->content = to_q(content_global);
    // A rectangle with its sides swapped gives a negative size; the window then becomes empty in
    // both directions.
    if (w->content.width() < 0 || w->content.height() < 0) w->content.setSize(QSize(0, 0));
    w->user = content_global;
    w->title = QString::fromStdString(title);
    const int32_t id = w->id;
    st().windows[id] = std::move(w);
    st().order.push_back(id);
    if (visible) window_show(id);
    return id;
}

// The area is marked while the window still knows its place, and the map entry goes last because
// erasing it destroys the object w points to. A Window pointer held across this call is stale,
// which is why the tracking loops look theirs up again.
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

// Gives the window a fresh backing image in its background colour and makes all of it invalid, so
// the program is due to redraw everything. The place in the stacking order and the highlight stay
// as they were. Showing a visible window again does nothing and keeps its pixels.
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

// In the window's own coordinates, where the content begins at (0, 0); the fields run top, left,
// bottom, right, so the height comes before the width.
Rect window_port_bounds(int32_t id)
{
    Window* w = win(id);
    if (!w) return Rect{};
    return Rect{0, 0, int16_t(w->content.height()), int16_t(w->content.width())};
}

// The Rect holds four thicknesses, not a place: a document window gives 21, 1, 1, 1.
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

// Marks the old place and the new one. The backing image and the invalid region are in window
// coordinates, so they move along unchanged and the program has nothing to redraw.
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
    // Controls waiting to be drawn go into the old image now, so that the copy below carries them
    // over.
    detail::controls_pending_draw(id);
    if (w->visible) update_window(*w);
    w->content.setSize(QSize(width, height));
    if (w->visible) {
        // The old pixels stay where they were; only the new area needs drawing.
        QImage next(w->content.size(), QImage::Format_ARGB32_Premultiplied);
        next.fill(w->background);
        if (!w->backing.isNull()) {
            QPainter p(&next);
            // Copies the pixels as they are, alpha included, instead of blending them with the
            // background just filled in.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, w->backing);
        }
        w->backing = next;
        // Growing from 200 x 100 to 250 x 100 makes the strip of columns 200 to 249 invalid. When
        // the window shrinks nothing is fresh, and the intersection drops invalid parts that now
        // lie outside.
        QRegion fresh = QRegion(QRect(QPoint(0, 0), w->content.size())) - QRegion(QRect(QPoint(0, 0), old));
        w->invalid = (w->invalid + fresh) & QRegion(QRect(QPoint(0, 0), w->content.size()));
        update_window(*w);
    }
}

// Moves nothing by itself; it changes what zoom_part() compares the content with, and so whether
// the next click on the box zooms in or out.
void window_user_rect_set(int32_t id, const Rect& r)
{
    if (Window* w = win(id)) w->user = r;
}

Rect window_user_rect(int32_t id)
{
    Window* w = win(id);
    return w ? w->user : Rect{};
}

// The components are 16 bits wide. The colour is used by later fills, in window_show(),
// window_size() and window_erase(); pixels already in the backing image keep the old one.
void window_background_set(int32_t id, const Rgb& c)
{
    if (Window* w = win(id)) w->background = QColor::fromRgba64(c.red, c.green, c.blue);
}

std::vector<int32_t> windows_front_to_back()
{
    ensure();
    return st().order;
}

// An id of 0 asks for the frontmost window, and 0 comes back after the last one or for an unknown
// id, so a loop can start and end with 0. Hidden windows are included.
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

// The window's id goes into both the message and the window field, and the active bit is set or
// cleared without touching the other modifiers.
void activate_event(int32_t id, bool active)
{
    Event e = make_event(event_activate, st().mouse);
    e.message = uint32_t(id);
    e.window = id;
    e.modifiers = uint16_t((e.modifiers & ~mod_active) | (active ? mod_active : 0));
    queue(e);
}

} // namespace

// Moves the window to the front and leaves it the only highlighted one. Deactivate events are
// queued before the activate event, so the program sees the old window go inactive first. A window
// already highlighted gets no second activate event but still moves to the front.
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
    // Without the second test a window placed behind itself would be removed from the list, not be
    // found there, and land at the back.
    if (!w || id == other) return;
    auto& o = st().order;
    o.erase(std::remove(o.begin(), o.end(), id), o.end());
    // The search follows the removal because erasing shifts the elements. With the order 5, 6, 7,
    // sending 5 behind 6 gives 6, 5, 7. An other of 0, or one not in the list, means the very
    // back. The highlight does not change.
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
    // The mirror of window_send_behind(): 0 or an unknown window means the very front. With the
    // order 5, 6, 7, bringing 7 in front of 6 gives 5, 7, 6.
    if (other == 0 || it == o.end()) o.insert(o.begin(), id);
    else o.insert(it, id);
    update_window(*w);
}

// Changes only the look of this window: unlike window_select() it queues no activate event and
// leaves the other windows and the order alone.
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

// Records what the program has to redraw, clipped to the content; it does not repaint the screen.
// Hidden windows are skipped because showing one makes all of it invalid anyway.
void window_invalidate(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w || !w->visible || rect_empty(local)) return;
    w->invalid += to_q(local) & QRect(QPoint(0, 0), w->content.size());
}

// A null pointer clears the whole region, whereas an empty rectangle clears nothing.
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

// Moves the invalid region aside and empties it before the program draws. Whatever is invalidated
// during the drawing therefore collects for the next update instead of being lost when this one
// ends. Pair it with window_end_update().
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
    // Puts the bounds of the redrawn region on the screen, moved from window to workspace
    // coordinates. Drawing outside these bounds needs a window_present() of its own.
    update_area(w->update_area.boundingRect().translated(w->content.topLeft()));
    w->update_area = QRegion();
    w->in_update = false;
}

bool window_rect_needs_update(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w) return false;
    // Outside an update there is no region to compare with, so everything counts as needing to be
    // drawn. Inside one the test uses the exact region, so a rectangle in a gap between two
    // invalid parts is not needed.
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

// Hands out the image's own memory, without a copy. The pointer holds only until the image is
// replaced or dropped, as by window_size(), window_hide() or window_dispose(). Pixels written
// through it reach the screen after window_present().
PixelBuffer window_backing(int32_t id)
{
    PixelBuffer b;
    Window* w = win(id);
    if (!w || w->backing.isNull()) return b;
    detail::controls_pending_draw(id);
    b.pixels = w->backing.bits();
    b.width = w->backing.width();
    b.height = w->backing.height();
    b.row_bytes = int32_t(w->backing.bytesPerLine());
    return b;
}

// The area is clipped to the image, so the picture may be smaller than asked for. On failure
// *bytes is left untouched.
bool window_backing_png(int32_t id, const Rect& local, std::string* bytes)
{
    Window* w = win(id);
    if (!bytes || !w || w->backing.isNull()) return false;
    detail::controls_pending_draw(id);
    const QRect area = to_q(local) & w->backing.rect();
    if (area.isEmpty()) return false;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !w->backing.copy(area).save(&buffer, "PNG")) return false;
    bytes->assign(encoded.constData(), size_t(encoded.size()));
    return true;
}

namespace {

// Clips to the content before moving to workspace coordinates. With content at (100, 80), 300 x
// 200, a local rectangle at (250, 0) of 100 x 50 becomes (350, 80), 50 x 50.
QRect present_area(const Window& w, const Rect& local)
{
    return (to_q(local) & QRect(QPoint(0, 0), w.content.size())).translated(w.content.topLeft());
}

} // namespace

void window_present(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w || !w->visible || rect_empty(local)) return;
    update_area(present_area(*w, local));
}

void window_present_now(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w || !w->visible || rect_empty(local) || !g_workspace) return;
    const QRect area = present_area(*w, local);
    if (area.isEmpty()) return;
    // repaint() composes and flushes the area at once and runs no other event; a paint
    // cannot nest, so inside one the area waits for the next.
    if (g_workspace->isVisible() && !g_workspace->testAttribute(Qt::WA_WState_InPaintEvent))
        g_workspace->repaint(area);
    else update_area(area);
}

// Shifts the pixels inside the rectangle and makes the strip they leave invalid. With columns 0 to
// 99 and dh = 10, columns 0 to 89 move to 10 to 99, and 0 to 9 are left to be redrawn. A shift as
// large as the area moves nothing and makes all of it invalid.
void window_scroll_rect(int32_t id, const Rect& local, int16_t dh, int16_t dv)
{
    Window* w = win(id);
    if (!w || w->backing.isNull() || rect_empty(local)) return;
    detail::controls_pending_draw(id);
    const QRect area = to_q(local) & w->backing.rect();
    if (area.isEmpty() || (dh == 0 && dv == 0)) return;
    const QRect moved = area.translated(dh, dv) & area;
    if (!moved.isEmpty()) {
        // The source and the target usually overlap, so the pixels are copied out before they are
        // drawn back into the same image.
        const QImage piece = w->backing.copy(moved.translated(-dh, -dv));
        QPainter p(&w->backing);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(moved.topLeft(), piece);
    }
    // What was still to be drawn inside the area moves with the pixels.
    const QRegion pending = w->invalid & QRegion(area);
    // The pending parts are taken out at their old place and added at the new one, cut off at the
    // area's edge. Left where they were, they would have the wrong spot redrawn and the shifted
    // one missed.
    w->invalid -= QRegion(area);
    w->invalid += pending.translated(dh, dv) & QRegion(area);
    if (w->visible) w->invalid += QRegion(area) - QRegion(moved);
    window_present(id, local);
}

// Fills with the background colour and schedules the area for painting. The invalid region is
// unchanged, so an erased part still waiting for an update stays due.
void window_erase(int32_t id, const Rect& local)
{
    Window* w = win(id);
    if (!w || w->backing.isNull() || rect_empty(local)) return;
    detail::controls_pending_draw(id);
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
    // The menu bar wins over windows lying beneath it. In full screen its height is 0, so this
    // test fails and the windows get the point.
    if (global.v >= 0 && global.v < menu_bar_height()) {
        f.part = part_menu_bar;
        return f;
    }
    // Walks from front to back, and the first visible window whose structure holds the point
    // decides. The tests then run from small to large: the boxes lie within the title bar and the
    // grow box within the content, so asking for the larger part first would hide them.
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

// With content at left 100 and top 80, the global point v 95, h 130 becomes v 15, h 30. For an
// unknown window the point is returned unchanged.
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
    // The release event carries the place where the button went up, which is preferred to the
    // current mouse position, as that may have moved on. If no such event comes, the button state
    // alone can still end the loop.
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
    // Joining QRects gives the rectangle around them all, so with screens of different sizes the
    // space between them belongs to the limit too.
    for (size_t i = 0; i < s.size(); ++i) all |= to_q(screen_available(i));
    return all.adjusted(4, 0, -4, -4);
}

} // namespace

// Moves the window itself while the mouse moves, the release point included. Every position is
// computed from the starting place, not from the previous step, so a window held at the limit
// follows the pointer again as soon as the pointer comes back. The result tells whether the window
// ended up elsewhere.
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
        // The window may be disposed of while the step waits for events, so the pointer is looked
        // up afresh each time.
        w = win(id);
        if (!w) return false;
        QPoint to = origin + (QPoint(p.h, p.v) - QPoint(start.h, start.v));
        // The title bar stays on the screens' available area, where it can be taken again.
        const int width = w->content.width() + m.left + m.right;
        const int min_top = limit.top() + m.top;
        // For a document frame this is limit.bottom() - 20 + 21, which leaves all 20 rows of the
        // title bar just inside the limit. std::clamp() requires the lower bound not to exceed the
        // upper, hence the std::max() here and for max_left.
        const int max_top = std::max(min_top, limit.bottom() - std::max(m.title, 4) + m.top);
        // Sideways, 24 pixels of the window's outer width stay in view: at this leftmost place its
        // last column is limit.left() + 23.
        const int min_left = limit.left() + 24 - width + m.left;
        const int max_left = std::max(min_left, limit.right() - 24 + m.left);
        to.setY(std::clamp(to.y(), min_top, max_top));
        to.setX(std::clamp(to.x(), min_left, max_left));
        window_move(id, int16_t(to.x()), int16_t(to.y()));
        if (released) break;
    }
    return win(id) && win(id)->content.topLeft() != origin;
}

// Leaves the window as it is and draws only a dashed outline; the caller applies the returned
// size. Both outputs are 0 whenever the result is false, which is also the case when the size
// ended as it began.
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
        // The size is the original one plus the way the mouse has gone: 300 wide, pressed at h 400
        // and now at 450, gives 350, or 320 if that is the maximum. A maximum below the minimum is
        // raised to it, as std::clamp() needs ordered bounds.
        size = QSize(std::clamp<int>(original.width() + p.h - start.h, min_w, std::max(min_w, max_w)),
                     std::clamp<int>(original.height() + p.v - start.v, min_h, std::max(min_h, max_h)));
        // The old outline's area is marked before the outline changes and the new one's after, so
        // the old dashes are wiped and the new ones drawn.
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

// Shows the box pressed while the pointer is over it and reports whether the button was released
// there. Closing, zooming or collapsing is left to the caller. A window without that box gives
// false at once.
bool window_track_box(int32_t id, Point start, int16_t part)
{
    Window* w = win(id);
    if (!w) return false;
    // Both zoom parts share one box on the title bar, so they are reduced to one value for
    // measuring and drawing.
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

namespace {
uint32_t g_raises = 0;
}

void detail::workspace_raise()
{
    ensure();
    ++g_raises;
    // Clears only the minimised flag, so a workspace that was maximised or in full screen comes
    // back that way.
    if (g_workspace->isMinimized()) g_workspace->setWindowState(g_workspace->windowState() & ~Qt::WindowMinimized);
    g_workspace->show();
    g_workspace->raise();
    g_workspace->activateWindow();
}

uint32_t test_workspace_raise_count() { return g_raises; }

// Unlike workspace_raise() this neither starts the workspace nor shows a hidden one, and it does
// nothing when the workspace is already active.
void detail::workspace_reactivate()
{
    if (!g_workspace || !g_workspace->isVisible() || g_workspace->isActiveWindow()) return;
    g_workspace->raise();
    g_workspace->activateWindow();
}

uint32_t test_workspace_paint_count() { return g_paints; }

// Converts in place from workspace coordinates, the program's global ones, to those of the real
// desktop. Both pointers are read and written, so neither may be null.
void detail::workspace_to_screen(int* x, int* y)
{
    ensure();
    QPoint p = g_workspace->mapToGlobal(QPoint(*x, *y));
    *x = p.x();
    *y = p.y();
}

} // namespace pl
