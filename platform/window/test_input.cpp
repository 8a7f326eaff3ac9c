// The layer's test controls: resetting it between tests and feeding it Qt input
// (mouse, wheel, keys, composed text, drops) as the desktop would.
#include "pl_window_cycle.h"
#include <QApplication>
#include <QKeyEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QDropEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <QMenuBar>

#include <cstring>

#include "pl_window_internal.h"

namespace pl {

using namespace detail;

// ---------------------------------------------------------------------------------
// Test controls

void window_layer_reset()
{
    // This runs before the state check, so the cycle setting is put back even when there is no
    // layer state yet.
    window_cycle_set(false);
    if (!g_state) return;
    State& s = st();
    s.windows.clear();
    s.order.clear();
    s.next_id = 1;
    s.test_screens.clear();
    full_screen_end();
    // The maximized state has to go first, so that the fixed 1280 by 800 rectangle applies to a
    // normal window.
    if (g_workspace->isMaximized()) g_workspace->showNormal();
    g_workspace->setGeometry(QRect(0, 0, 1280, 800));
    s.grow_outline = QRect();
    s.menus.clear();
    s.bar.clear();
    // The menu lists are emptied and marked dirty before sync_menus runs, so that call works from
    // the empty state.
    s.menus_structure_dirty = true;
    s.requests.clear();
    s.next_request = 1;
    sync_menus();
    s.button_down = false;
    s.modifiers = 0;
    s.mouse = Point{};
    // Events still posted from the previous test, or caused by the steps above, are delivered here
    // and whatever they add to the queue is dropped on the next line. In the other order they
    // would show up in the next test.
    QCoreApplication::processEvents();
    s.queue.clear();
    detail::presenters_reset();
}

namespace {

// Each bit is mapped on its own, so combinations carry over, and bits outside these four are
// dropped.
Qt::KeyboardModifiers qt_mods(uint32_t m)
{
    Qt::KeyboardModifiers out;
    if (m & test_mod_ctrl) out |= Qt::ControlModifier;
    if (m & test_mod_shift) out |= Qt::ShiftModifier;
    if (m & test_mod_alt) out |= Qt::AltModifier;
    if (m & test_mod_super) out |= Qt::MetaModifier;
    return out;
}

// 2 is the right button and 3 the middle one; every other value, 0 and 1 included, gives the left.
Qt::MouseButton qt_button(int b)
{
    return b == 2 ? Qt::RightButton : b == 3 ? Qt::MiddleButton : Qt::LeftButton;
}

// The point is in workspace coordinates. The event is posted, so nothing reacts until the event
// loop runs, and it must come from the heap because Qt's queue takes ownership and deletes it.
void send_mouse(QEvent::Type type, Point g, Qt::MouseButton b, Qt::MouseButtons held, uint32_t mods)
{
    // The half pixel aims at the middle of the pixel: h 10 becomes 10.5, which stays inside pixel
    // 10 if a mapping rounds slightly.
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

// No button causes a move, so the button is NoButton and a drag shows in the held set alone, as
// the left button.
void test_move(Point g, uint32_t mods, bool down)
{
    ensure();
    send_mouse(QEvent::MouseMove, g, Qt::NoButton, down ? Qt::LeftButton : Qt::NoButton, mods);
}

// Qt reports the held buttons as they are after the event, so a release names its button but holds
// none.
void test_release(Point g, uint32_t mods, int b)
{
    ensure();
    send_mouse(QEvent::MouseButtonRelease, g, qt_button(b), Qt::NoButton, mods);
}

// The point is converted once, before any of the posted events is handled, so the second click
// lands on the same workspace spot even if the first one moves the window.
void test_click(int32_t id, Point local, uint32_t mods, int b, bool double_click)
{
    ensure();
    Point g = local_to_global(id, local);
    test_press(g, mods, b);
    test_release(g, mods, b);
    if (double_click) {
        // Qt replaces the second press of a double click with this event, so the full sequence is
        // press, release, double click, release.
        send_mouse(QEvent::MouseButtonDblClick, g, qt_button(b), qt_button(b), mods);
        test_release(g, mods, b);
    }
}

void test_wheel(Point g, int16_t dy, int16_t dx, uint32_t mods)
{
    ensure();
    QPointF local(g.h + 0.5, g.v + 0.5);
    // The amounts go in as the angle delta, where one notch of a common wheel is 120, and the
    // pixel delta stays empty. QPoint takes x first, hence dx before dy.
    auto* e = new QWheelEvent(local, g_workspace->mapToGlobal(local), QPoint(), QPoint(dx, dy), Qt::NoButton,
                              qt_mods(mods), Qt::NoScrollPhase, false);
    QCoreApplication::postEvent(g_workspace, e);
}

// The target is picked when this is called, not when the event is delivered. If a click still
// waiting in the queue is meant to move the focus, process events before sending the key.
void test_key(int qt_key, uint32_t mods, const std::string& text, bool auto_repeat, bool release)
{
    ensure();
    const QString t = QString::fromStdString(text);
    // Keys go where the desktop sends them: to an open menu, else to the widget with the
    // focus (the menu bar while it is in its keyboard mode), else to the workspace.
    QWidget* target = QApplication::activePopupWidget();
    if (!target) {
        target = QApplication::focusWidget();
        if (!target || target->window() != g_workspace) target = g_workspace;
    }
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qt_key, qt_mods(mods), t, auto_repeat));
    if (release)
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qt_key, qt_mods(mods), t));
}

// Each character becomes one test_key call. Both "a" and "A" send key code 65 with their own text,
// and "A" also adds shift; a character outside ASCII sends key 0 and is carried by its text.
void test_type(const std::string& text, uint32_t mods)
{
    ensure();
    const QString all = QString::fromStdString(text);
    for (int i = 0; i < all.size(); ++i) {
        // A character above U+FFFF takes two UTF-16 units. Both are taken together and the index
        // skips the second, since half a pair can't be turned into valid UTF-8.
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

// The text arrives as a finished commit with no preedit stage, and goes to the workspace whichever
// widget has the focus.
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
    // Both events are sent directly, so their handlers finish before this function goes on. That
    // lets the events live on the stack and the mime data be deleted at the end; a handler must
    // not keep the pointer.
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

// This writes the state directly and posts no event, so no mouse handler runs.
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

namespace {

// Null means either that no popup is open or that the open one has no child of this name.
QWidget* open_drawn_menu_area()
{
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return nullptr;
    return popup->findChild<QWidget*>(QStringLiteral("drawn_menu_area"));
}

} // namespace

// The point is relative to the drawn area. True says the move and release were delivered, not that
// an item was chosen.
bool test_drawn_menu_click(Point local)
{
    ensure();
    QWidget* area = open_drawn_menu_area();
    if (!area) return false;
    const QPointF at(local.h + 0.5, local.v + 0.5);
    const QPointF global = area->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(area, &release);
    return true;
}

void test_drawn_menu_size(int16_t* width, int16_t* height)
{
    ensure();
    QWidget* area = open_drawn_menu_area();
    *width = area ? int16_t(area->width()) : int16_t(0);
    *height = area ? int16_t(area->height()) : int16_t(0);
}

// The menus are synced first so that the lookup sees their current items; an unknown pair does
// nothing.
void test_menu_pick(int16_t menu, int16_t item)
{
    ensure();
    sync_menus();
    auto it = g_actions.find({menu, item});
    if (it != g_actions.end()) it->second->trigger();
}

// Kind 0 is a move, 1 a press and 2 a release. The event goes to the native window instead of the
// workspace widget, so Qt itself finds the widget under the point, and it is fully handled before
// the return.
void test_pointer(int kind, Point g, bool button_down)
{
    ensure();
    QWindow* window = g_workspace->windowHandle();
    if (!window) return;
    const QPointF local(g.h + 0.5, g.v + 0.5);
    const QPointF global = g_workspace->mapToGlobal(local);
    const QEvent::Type type = kind == 1 ? QEvent::MouseButtonPress
                              : kind == 2 ? QEvent::MouseButtonRelease
                                          : QEvent::MouseMove;
    const Qt::MouseButton button = kind == 0 ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = button_down ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, local, local, global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &e);
    QCoreApplication::processEvents();
}

bool test_menu_title_point(int16_t menu, Point* g)
{
    ensure();
    sync_menus();
    auto it = g_qmenus.find(menu);
    // A menu that isn't a direct child of the bar has no title there, so it fails here and the
    // output point is left as it was.
    if (it == g_qmenus.end() || it->second->parent() != g_workspace->bar) return false;
    const QRect r = g_workspace->bar->actionGeometry(it->second->menuAction());
    if (r.isEmpty()) return false;
    const QPoint at = g_workspace->mapFromGlobal(g_workspace->bar->mapToGlobal(r.center()));
    *g = Point{int16_t(at.y()), int16_t(at.x())};
    return true;
}

// Items have a place on screen only while their menu is open, so a hidden menu gives false.
bool test_menu_item_point(int16_t menu, int16_t item, Point* g)
{
    ensure();
    auto q = g_qmenus.find(menu);
    auto a = g_actions.find({menu, item});
    if (q == g_qmenus.end() || a == g_actions.end() || !q->second->isVisible()) return false;
    const QRect r = q->second->actionGeometry(a->second);
    if (r.isEmpty()) return false;
    const QPoint at = g_workspace->mapFromGlobal(q->second->mapToGlobal(r.center()));
    *g = Point{int16_t(at.y()), int16_t(at.x())};
    return true;
}

std::vector<uint32_t> test_backing_copy(int32_t id, int32_t* width, int32_t* height)
{
    std::vector<uint32_t> out;
    *width = *height = 0;
    Window* w = win(id);
    if (!w || w->backing.isNull()) return out;
    // Drawing still owed by controls is done first, so the copy includes it.
    controls_pending_draw(id);
    *width = w->backing.width();
    *height = w->backing.height();
    out.resize(size_t(*width) * size_t(*height));
    // Rows are copied one by one because the image finds its lines by stride, while the result is
    // packed: at width 100, pixel x 3 of row 2 is element 203.
    for (int y = 0; y < *height; ++y)
        std::memcpy(&out[size_t(y) * size_t(*width)], w->backing.constScanLine(y), size_t(*width) * 4);
    return out;
}

uint32_t test_workspace_pixel(Point g)
{
    ensure();
    sync_menus();
    QImage image(g_workspace->size(), QImage::Format_ARGB32_Premultiplied);
    // Black is what remains wherever the workspace paints nothing. A point outside the image
    // returns 0 below.
    image.fill(Qt::black);
    g_workspace->render(&image);
    if (!image.rect().contains(g.h, g.v)) return 0;
    return image.pixel(g.h, g.v);
}

} // namespace pl
