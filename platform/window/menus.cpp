// Menus and the menu bar: the program's menus kept here and mirrored into the workspace's
// Qt menu bar; a chosen item becomes a menu-choice event.
#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>
#include <cstring>

#include "pl_window_internal.h"

namespace pl {

// Keeps the program's menus as records in the window state and builds Qt menus from them. Setters
// edit the records and raise one of two dirty flags; sync_menus later rebuilds the whole bar or
// refreshes the existing actions in place. Items count from 1, and 0 means no item or, in the
// enable calls, the menu itself. A choice, from a Qt action or a program-drawn area, is queued as
// an event with the menu in the high 16 bits and the item in the low 16. These two maps tie the
// numbers to live Qt objects and are emptied at each rebuild.
std::map<std::pair<int16_t, int16_t>, QAction*> detail::g_actions;
std::map<int16_t, QMenu*> detail::g_qmenus;

using namespace detail;

// ---------------------------------------------------------------------------------
// Menus

namespace {

// Null for an unknown number; the lookup never creates a menu, unlike the menus[menu] in menu_set.
Menu* menu_of(int16_t id)
{
    ensure();
    auto it = st().menus.find(id);
    return it == st().menus.end() ? nullptr : &it->second;
}

// With three items, numbers 1 to 3 give elements 0 to 2, while 0 and 4 give null. The pointer must
// not be kept across an insert or delete in the same menu.
MenuItem* item_of(int16_t menu, int16_t item)
{
    Menu* m = menu_of(menu);
    if (!m || item < 1 || item > int16_t(m->items.size())) return nullptr;
    return &m->items[size_t(item - 1)];
}

MenuDrawHooks g_draw_hooks;

// The area of a menu the program draws: its pixels come from the render hook, the item
// under the mouse from the hit hook.
class DrawnMenuArea : public QWidget {
public:
    // The size is fixed here, so a new size from the size hook shows only after the menus are
    // rebuilt.
    DrawnMenuArea(int16_t menu, QSize size, void (*chosen)(int16_t, int16_t, void*), void* user, QWidget* parent)
        : QWidget(parent), menu_(menu), chosen_(chosen), user_(user)
    {
        setFixedSize(size);
        // Without tracking, Qt reports moves only while a button is down, and the highlight would
        // not follow a plain hover.
        setMouseTracking(true);
        // paintEvent covers the whole area, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("drawn_menu_area"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        // The hook may leave pixels untouched; the fill keeps them from showing uninitialised
        // memory.
        image.fill(Qt::white);
        // The buffer borrows the image's memory, so it is valid only during the render call.
        const PixelBuffer buffer{image.bits(), image.width(), image.height(), int32_t(image.bytesPerLine())};
        if (g_draw_hooks.render) g_draw_hooks.render(menu_, hilited_, buffer);
        QPainter(this).drawImage(0, 0, image);
    }
    void mouseMoveEvent(QMouseEvent* e) override { hilite(item_at(e->position().toPoint())); }
    void leaveEvent(QEvent*) override { hilite(0); }
    // Accepted so that Qt does not pass the press on to the menu around this area; the choice
    // falls on the release.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        choose(item_at(e->position().toPoint()));
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // With nothing highlighted this chooses item 0, which does nothing.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) choose(hilited_);
        else QWidget::keyPressEvent(e);
    }

private:
    // During a drag Qt keeps sending positions from outside the widget, hence the bounds test. The
    // hook's Point takes the vertical first: x 40, y 12 becomes {12, 40}.
    int16_t item_at(QPoint p) const
    {
        if (!rect().contains(p) || !g_draw_hooks.hit) return 0;
        return g_draw_hooks.hit(menu_, Point{int16_t(p.y()), int16_t(p.x())});
    }
    void hilite(int16_t item)
    {
        if (item == hilited_) return;
        hilited_ = item;
        update();
    }
    void choose(int16_t item)
    {
        // A release over no item (a gap, a disabled cell) leaves the menu open.
        if (item == 0) return;
        // Closes each menu up the parent chain, so a choice in a drawn submenu also closes the
        // menus that led to it. The callback runs after they are hidden.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* m = qobject_cast<QMenu*>(w)) m->hide();
        hilited_ = 0;
        if (chosen_) chosen_(menu_, item, user_);
    }

    int16_t menu_;
    int16_t hilited_ = 0;
    void (*chosen_)(int16_t, int16_t, void*);
    void* user_;
};

// The callback for drawn menus in the bar; it queues the same event as the triggered handler in
// build_menu.
void bar_choice(int16_t menu, int16_t item, void*)
{
    if (!g_state) return;
    Event e = make_event(event_menu_choice, st().mouse);
    // The casts through uint16_t keep a negative number's sign bits out of the other half: menu
    // 128, item 3 gives 0x00800003.
    e.message = uint32_t(uint16_t(menu)) << 16 | uint16_t(item);
    queue(e);
}

// Text for display, empty when there is no key. Key 'n' with command and shift gives
// "Ctrl+Shift+N".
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

// Qt takes a single & as the mark of an underlined letter, so "Cut & Paste" must be passed as "Cut
// && Paste" to show its ampersand.
QString escaped(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return s;
}

// Sets each property afresh, so one action can be refreshed repeatedly; a null icon removes the
// earlier one.
void apply_item(QAction* a, const Menu& m, const MenuItem& it)
{
    QString text = escaped(it.text);
    QString keys = shortcut_text(it.key, it.key_modifiers);
    // QMenu shows what follows the tab in its shortcut column. No QAction shortcut is set, so
    // these keys do not trigger the action through Qt.
    if (!keys.isEmpty()) text += QLatin1Char('\t') + keys;
    a->setText(text);
    a->setEnabled(m.enabled && it.enabled);
    a->setCheckable(it.mark != 0);
    a->setChecked(it.mark != 0);
    a->setIcon(it.icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(it.icon)));
}

// Builds a menu and, by recursion, its submenus, recording each in g_qmenus and g_actions. The
// parent widget owns the result.
QMenu* build_menu(int16_t id, QWidget* parent, int depth)
{
    Menu* m = menu_of(id);
    // The depth limit ends the recursion when submenus refer to each other in a circle; the bar's
    // menus start at depth 0.
    if (!m || depth > 8) return nullptr;
    QMenu* q = new QMenu(escaped(m->title), parent);
    if (!m->title_icon.isNull()) q->setIcon(QIcon(QPixmap::fromImage(m->title_icon)));
    g_qmenus[id] = q;
    // A drawn menu holds just the one widget; its item records get no actions.
    if (drawn_menu_area_add(q, id, &bar_choice, nullptr)) {
        q->setEnabled(m->enabled);
        return q;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        // A separator uses up an item number but gets no g_actions entry: in "New", "-", "Quit",
        // the last is still item 3.
        if (it.text == "-" || it.text == "(-") {
            q->addSeparator();
            continue;
        }
        const int16_t item_no = int16_t(i + 1);
        if (it.submenu) {
            // When the submenu cannot be built, the item falls through and becomes an ordinary
            // one.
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
        // Captures the numbers rather than the records, which may have moved or gone by the time
        // the item is chosen.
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

// The underlined letter of each bar menu, as its place in the title: the first letter
// or digit that no menu before it has taken.
std::map<int16_t, int> bar_mnemonics()
{
    std::map<int16_t, int> out;
    QString taken;
    for (int16_t id : st().bar) {
        Menu* m = menu_of(id);
        if (!m) continue;
        const QString title = QString::fromStdString(m->title);
        for (int i = 0; i < title.size(); ++i) {
            const QChar c = title.at(i).toLower();
            if (!c.isLetterOrNumber() || taken.contains(c)) continue;
            out[id] = i;
            taken += c;
            break;
        }
    }
    return out;
}

// A bar menu's title with its letter marked for Qt to underline.
QString bar_title(const std::string& title, int mnemonic)
{
    QString plain = QString::fromStdString(title);
    if (mnemonic < 0 || mnemonic >= plain.size()) return escaped(title);
    return escaped(plain.left(mnemonic).toStdString()) + QLatin1Char('&') +
           escaped(plain.mid(mnemonic).toStdString());
}

// Once a bar menu is closed, keys go back to the program: the bar keeps no keyboard mode
// of its own, so one Escape closes the menu entirely. Taking the focus back is what ends
// the bar's keyboard mode and its highlighted title. The bar's active action is left
// alone: setting it, even to none, puts the bar in its open-menu state, where a title
// opens its menu as soon as the mouse passes over it and the first click on it then
// closes that menu again.
void menu_closed()
{
    // Deferred to the event loop because aboutToHide comes before the menu has closed. By then
    // another bar menu may be open, and taking the focus would disturb it; the workspace may also
    // be gone.
    QTimer::singleShot(0, [] {
        if (!g_workspace || QApplication::activePopupWidget()) return;
        if (!g_workspace->hasFocus()) g_workspace->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

// Answers false when the menu is not drawn by the program or the hooks give no usable size;
// build_menu then makes ordinary items.
bool detail::drawn_menu_area_add(QMenu* into, int16_t menu, void (*chosen)(int16_t, int16_t, void*), void* user)
{
    Menu* m = menu_of(menu);
    if (!m || !m->drawn_by_program || !g_draw_hooks.size || !g_draw_hooks.render) return false;
    int16_t width = 0, height = 0;
    if (!g_draw_hooks.size(menu, &width, &height) || width <= 0 || height <= 0) return false;
    auto* action = new QWidgetAction(into);
    // The widget action owns the area and the menu owns the action, so both go when the menu is
    // deleted.
    action->setDefaultWidget(new DrawnMenuArea(menu, QSize(width, height), chosen, user, into));
    into->addAction(action);
    return true;
}

void menu_draw_hooks_set(const MenuDrawHooks& hooks)
{
    g_draw_hooks = hooks;
    // Areas already built keep their old size, so they must be made again.
    if (g_state) st().menus_structure_dirty = true;
}

const MenuDrawHooks& menu_draw_hooks()
{
    return g_draw_hooks;
}

void menu_drawn_by_program_set(int16_t menu, bool on)
{
    Menu* m = menu_of(menu);
    if (!m || m->drawn_by_program == on) return;
    m->drawn_by_program = on;
    st().menus_structure_dirty = true;
}

bool menu_drawn_by_program(int16_t menu)
{
    Menu* m = menu_of(menu);
    return m && m->drawn_by_program;
}

// Does nothing until both the state and the workspace exist; the flags stay set for a later call.
void detail::sync_menus()
{
    if (!g_state || !g_workspace) return;
    State& s = st();
    if (s.menus_structure_dirty) {
        g_workspace->bar->clear();
        // Clearing the bar does not delete its menus. Only those parented to the bar are deleted
        // here, as submenus go with their parents; deletion waits for the event loop in case one
        // of them is still handling an event.
        for (auto& [id, q] : g_qmenus)
            if (q->parent() == g_workspace->bar) q->deleteLater();
        g_qmenus.clear();
        g_actions.clear();
        const std::map<int16_t, int> mnemonics = bar_mnemonics();
        for (int16_t id : s.bar) {
            if (QMenu* q = build_menu(id, g_workspace->bar, 0)) {
                auto it = mnemonics.find(id);
                q->setTitle(bar_title(s.menus[id].title, it == mnemonics.end() ? -1 : it->second));
                QObject::connect(q, &QMenu::aboutToHide, &menu_closed);
                g_workspace->bar->addMenu(q);
            }
        }
        s.menus_structure_dirty = false;
        // The rebuild read the current item records, so a pending item refresh is covered too.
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

namespace {

void structure_changed() { st().menus_structure_dirty = true; }
void items_changed() { st().menus_items_dirty = true; }

} // namespace

// Creates the menu or, if it exists, changes its title and keeps its items.
void menu_set(int16_t menu, const std::string& title)
{
    ensure();
    st().menus[menu].title = title;
    structure_changed();
}

// The bar must drop the number too. Items that name this menu as their submenu keep the number and
// are built as ordinary items.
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
    MenuItem item;
    item.text = text;
    m->items.push_back(item);
    structure_changed();
    return int16_t(m->items.size());
}

void menu_item_insert(int16_t menu, int16_t after, const std::string& text)
{
    Menu* m = menu_of(menu);
    if (!m) return;
    // With three items, after 1 makes the new one item 2, and after 99 makes it item 4. Items
    // behind it move up by one number.
    size_t at = std::clamp<int>(after, 0, int(m->items.size()));
    MenuItem item;
    item.text = text;
    m->items.insert(m->items.begin() + long(at), item);
    structure_changed();
}

// Later items move down by one number, so numbers the caller holds for them must be adjusted.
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
        // Separators have no entry in g_actions, so a change to or from "-" needs a rebuild, not a
        // refresh.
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

// Answers the item's own flag, which can be true while the whole menu is disabled and the item is
// shown dimmed.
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

// Submenus are made only in build_menu, hence the structure flag; submenu 0 makes the item
// ordinary again.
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

namespace {

// A colour image block (int16 width and height, then ARGB32 rows) as an image; null
// for a missing or damaged block.
QImage image_of_block(const char* block, size_t size)
{
    int16_t width = 0, height = 0;
    if (block && size >= 4) {
        std::memcpy(&width, block, 2);
        std::memcpy(&height, block + 2, 2);
    }
    // A 16 by 16 image needs 4 + 16 * 16 * 4 = 1028 bytes; extra bytes are ignored. A block too
    // short for its header leaves both sizes 0 and is refused here.
    if (width <= 0 || height <= 0 || size < 4 + size_t(width) * size_t(height) * 4) return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    // Copied row by row to the image's own row addresses; a failed allocation leaves the image
    // null and skips the loop.
    for (int y = 0; y < height && !image.isNull(); ++y)
        std::memcpy(image.scanLine(y), block + 4 + size_t(y) * size_t(width) * 4, size_t(width) * 4);
    return image;
}

} // namespace

// A missing or damaged block removes the icon the item had.
void menu_item_icon_set(int16_t menu, int16_t item, const char* block, size_t size)
{
    MenuItem* it = item_of(menu, item);
    if (!it) return;
    it->icon = image_of_block(block, size);
    items_changed();
}

void menu_title_icon_set(int16_t menu, const char* block, size_t size)
{
    Menu* m = menu_of(menu);
    if (!m) return;
    m->title_icon = image_of_block(block, size);
    // The title icon is set only in build_menu, so an item refresh would not show it.
    structure_changed();
}

bool menu_title_has_icon(int16_t menu)
{
    Menu* m = menu_of(menu);
    return m && !m->title_icon.isNull();
}

bool menu_item_has_icon(int16_t menu, int16_t item)
{
    MenuItem* it = item_of(menu, item);
    return it && !it->icon.isNull();
}

void menu_item_color_set(int16_t menu, int16_t item, bool on, uint16_t red, uint16_t green, uint16_t blue)
{
    MenuItem* it = item_of(menu, item);
    if (!it) return;
    it->has_color = on;
    it->color[0] = on ? red : 0;
    it->color[1] = on ? green : 0;
    it->color[2] = on ? blue : 0;
    items_changed();
}

// On false the three outputs are left untouched; on true they must all be valid pointers.
bool menu_item_color(int16_t menu, int16_t item, uint16_t* red, uint16_t* green, uint16_t* blue)
{
    MenuItem* it = item_of(menu, item);
    if (!it || !it->has_color) return false;
    *red = it->color[0];
    *green = it->color[1];
    *blue = it->color[2];
    return true;
}

void menu_bar_insert(int16_t menu, int16_t before)
{
    ensure();
    auto& bar = st().bar;
    // A menu already in the bar keeps its place.
    if (std::find(bar.begin(), bar.end(), menu) != bar.end()) return;
    auto it = std::find(bar.begin(), bar.end(), before);
    // Both 0 and a number not in the bar put the menu at the end.
    bar.insert(before == 0 ? bar.end() : it, menu);
    structure_changed();
}

// The menu's record and items remain, so it can be inserted again.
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

// Answers 0 when the menu has no letter or when the letter is outside ASCII.
char menu_bar_mnemonic(int16_t menu)
{
    ensure();
    const std::map<int16_t, int> mnemonics = bar_mnemonics();
    auto it = mnemonics.find(menu);
    if (it == mnemonics.end()) return 0;
    const QChar c = QString::fromStdString(st().menus[menu].title).at(it->second).toLower();
    return c.unicode() < 0x80 ? char(c.unicode()) : 0;
}

int16_t menu_bar_mnemonic_menu(char letter)
{
    ensure();
    const QChar wanted = QChar(QLatin1Char(letter)).toLower();
    // Each letter belongs to at most one bar menu, so the first match is the only one.
    for (const auto& [menu, place] : bar_mnemonics())
        if (QString::fromStdString(st().menus[menu].title).at(place).toLower() == wanted) return menu;
    return 0;
}

bool menu_bar_open(int16_t menu)
{
    ensure();
    // Pending changes are applied first, so the lookup below finds current Qt menus.
    sync_menus();
    if (menu == 0 && !st().bar.empty()) menu = st().bar.front();
    auto it = g_qmenus.find(menu);
    // The parent test turns away submenus, which are also in g_qmenus but have no title in the
    // bar.
    if (it == g_qmenus.end() || it->second->parent() != g_workspace->bar || !it->second->isEnabled()) return false;
    g_workspace->bar->setActiveAction(it->second->menuAction());
    return true;
}

int16_t menu_bar_open_menu()
{
    ensure();
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return 0;
    for (const auto& [id, q] : g_qmenus)
        if (q == popup && q->parent() == g_workspace->bar) return id;
    return 0;
}

void menu_bar_draw()
{
    ensure();
    sync_menus();
    g_workspace->bar->update();
}

} // namespace pl
