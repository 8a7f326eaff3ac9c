// Calls and state shared between the parts of the windows-and-events layer (not for the
// program): the queue and Qt's input, the workspace and its window manager, the menus and
// the test controls each live in a file of their own and meet here.
#pragma once

#include <QColor>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pl_qt_geometry.h"
#include "pl_window.h"

class QAction;
class QMimeData;
class QStyle;
class QTimer;

namespace pl::detail {

// Queues a high-level event for an open request ('oapp', 'odoc', 'pdoc', 'quit').
void queue_open_request(uint32_t kind, std::vector<std::string> files);
void queue_open_request(OpenRequest request);
// Forgets the scripted presenter answers and goes back to the Qt presenters.
void presenters_reset();
// Brings the workspace forward (out of minimised) and activates it.
void workspace_raise();
// Activates the shown workspace again when it is not the active window (after a dialog
// of the toolkit's own closed); a hidden workspace stays hidden.
void workspace_reactivate();
// Turns a global point of the program into a point of the display.
void workspace_to_screen(int* x, int* y);
// Draws the controls of the window (or of every window) that wait to be drawn late
// (controls_draw_late): called before anything uses a window's image.
void controls_pending_draw(int32_t window);
void controls_pending_draw_all();

// ---------------------------------------------------------------------------------
// State

inline Point from_qp(const QPointF& p) { return Point{int16_t(qFloor(p.y())), int16_t(qFloor(p.x()))}; }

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
    QImage icon;                  // null: none
    bool has_color = false;
    uint16_t color[3] = {0, 0, 0};
};

struct Menu {
    std::string title;
    bool enabled = true;
    bool drawn_by_program = false;  // one area drawn through the menu draw hooks
    QImage title_icon;              // shown with the title where the menu is offered
    std::vector<MenuItem> items;
};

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

// The top-level widget: menu bar, desktop and the program's windows composed on it.
// Its Qt input handlers (events.cpp) turn Qt's input into the program's events.
class Workspace : public QWidget {
public:
    Workspace();

    QMenuBar* bar = nullptr;

    // Paints the desktop, the windows back to front and the grow outline.
    void compose(QPainter& p);

protected:
    // No focus chain: Tab and Shift+Tab are the program's keys.
    bool focusNextPrevChild(bool) override { return false; }
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent* pe) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    static std::vector<std::string> local_files(const QMimeData* data);
    void press(QMouseEvent* e);
};

extern State* g_state;
extern Workspace* g_workspace;
extern QTimer* g_wake;
extern QStyle* g_style;
extern QPalette g_palette;
// The menu bar's Qt actions by (menu, item), rebuilt by sync_menus.
extern std::map<std::pair<int16_t, int16_t>, QAction*> g_actions;
// The Qt menus by menu id, bar menus and their submenus, rebuilt with them.
extern std::map<int16_t, QMenu*> g_qmenus;

inline State& st() { return *g_state; }

inline Window* win(int32_t id)
{
    if (!g_state) return nullptr;
    auto it = st().windows.find(id);
    return it == st().windows.end() ? nullptr : it->second.get();
}

// Starts the layer when a call comes before start().
void ensure();

// The queue (events.cpp).
void queue(Event e);
Event make_event(uint16_t what, Point where);

// The window manager (workspace.cpp).
int32_t window_at(Point p);

// Brings the Qt menu bar up to date with the menus (menus.cpp).
void sync_menus();

// Puts the area of a menu the program draws itself into a Qt menu: one action holding
// a widget that shows the menu's pixels, highlights the item under the mouse and, on a
// release over an item, closes the menus it lies in and hands the item to `chosen`.
// False (nothing added) when the menu is not drawn by the program or the hooks give
// it no size.
bool drawn_menu_area_add(QMenu* into, int16_t menu, void (*chosen)(int16_t menu, int16_t item, void* user),
                         void* user);

} // namespace pl::detail
