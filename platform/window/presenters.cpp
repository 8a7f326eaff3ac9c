/*
 * Puts the program's questions to the user (files, folders, colours, pop-up menus, page setup,
 * printing) and hands back the answers. Each question is first recorded, then settled in one of
 * two ways: in scripted mode the next queued answer is taken and nothing opens, otherwise pump()
 * runs and a modal Qt dialog or menu blocks until it closes. A false or 0 result means nothing was
 * chosen. The script flag, the queue and the recorded requests are shared by all the functions
 * here, and one printer object carries page and print settings between the two printing dialogs.
 */
#include "pl_presenters.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <deque>

#include "pl_window_internal.h"

namespace pl {

namespace {

// A dialog of its own takes the keys and the activation from the workspace; once it
// closes they go back there, as a window manager gives them back to the dialog's owner
// (without one, or where it does not, the program would stay inactive until clicked).
struct WorkspaceBack {
    WorkspaceBack() = default;
    // A copy would reactivate the workspace a second time when it was destroyed.
    WorkspaceBack(const WorkspaceBack&) = delete;
    WorkspaceBack& operator=(const WorkspaceBack&) = delete;
    // Working from the destructor covers every return path of a presenter, cancelled dialogs
    // included.
    ~WorkspaceBack() { detail::workspace_reactivate(); }
};

bool g_scripted = false;
// Answers carry no mark of the question they belong to, so they must be queued in the order the
// program will ask.
std::deque<PresenterAnswer> g_answers;
// Counts questions that found the queue empty; a queued answer whose ok is false is a deliberate
// cancel and is not counted.
int32_t g_unanswered = 0;
std::string g_last_request;
// Written by the file and folder questions alone: a later colour, menu or print question leaves it
// as it was.
FileDialogRequest g_last_file_request;

// The next scripted answer; a missing one is a cancel.
bool scripted(PresenterAnswer* out)
{
    if (g_answers.empty()) {
        ++g_unanswered;
        return false;
    }
    *out = g_answers.front();
    g_answers.pop_front();
    // The answer has left the queue even when it is a cancel, so one entry is used up per
    // question.
    return out->ok;
}

// Notes the request of a dialog that chooses one item and, when a script answers,
// takes its first file; true when the script answered (the answer in *result).
bool single_file_request(const FileDialogRequest& r, std::string* chosen, bool* result)
{
    // The title is noted as given, without the fallback to the prompt that caption() makes.
    g_last_request = r.title;
    g_last_file_request = r;
    chosen->clear();
    // *result stays untouched here; the caller goes on to its Qt dialog.
    if (!g_scripted) return false;
    // An ok answer that lists no files counts as a cancel too.
    PresenterAnswer a;
    *result = scripted(&a) && !a.files.empty();
    if (*result) *chosen = a.files.front();
    return true;
}

// A format's name may already end in its patterns ("FBX ascii (*.fbx)"): the dialog
// adds them itself, so that tail is left off rather than shown twice.
QString label_without_patterns(const std::string& label)
{
    QString text = QString::fromStdString(label).trimmed();
    if (!text.endsWith(QLatin1Char(')'))) return text;
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    // Covers both a missing bracket (-1) and a label that is nothing but brackets (0), where
    // cutting would leave no name.
    if (open <= 0) return text;
    // For "FBX ascii (*.fbx)" the bracket is at 10 and the length is 17, so 5 characters from 11
    // are taken: "*.fbx". The result is then "FBX ascii".
    const QStringList tokens =
        text.mid(open + 1, text.size() - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.isEmpty()) return text;
    // One word that is not a pattern keeps the whole tail, so "Text (plain)" stays as it is.
    for (const QString& token : tokens)
        if (!token.startsWith(QLatin1Char('*'))) return text;
    return text.left(open).trimmed();
}

// The text is also a key: present_open_files compares it with the filter Qt reports back, so the
// same filter must give the same text each time.
QString type_filter_of(const FileDialogRequest::TypeFilter& f)
{
    // The dialog matches names whatever their case, so one lower-case pattern per
    // extension lists "a.fbx" and "B.FBX" alike.
    QStringList patterns;
    for (const auto& e : f.extensions) {
        const QString pattern = e == "*" ? QStringLiteral("*")
                                         : QStringLiteral("*.") + QString::fromStdString(e).toLower();
        // "fbx" and "FBX" both become "*.fbx", which is listed once.
        if (!patterns.contains(pattern)) patterns << pattern;
    }
    // A filter without extensions shows every file.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    return label_without_patterns(f.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

QString filter_of(const FileDialogRequest& r)
{
    // Named filters win over the plain extension list, which is used only when there are none. Qt
    // splits the filters at ";;".
    if (!r.filters.empty()) {
        QStringList all;
        for (const auto& f : r.filters) all << type_filter_of(f);
        return all.join(QStringLiteral(";;"));
    }
    if (r.extensions.empty()) return {};
    QStringList patterns;
    for (const auto& e : r.extensions) patterns << QStringLiteral("*.") + QString::fromStdString(e);
    return patterns.join(QLatin1Char(' '));
}

QString caption(const FileDialogRequest& r)
{
    return QString::fromStdString(r.title.empty() ? r.prompt : r.title);
}

QPrinter& printer()
{
    // Made on first use, and never deleted, so it is not torn down among the static objects at
    // exit.
    static QPrinter* p = new QPrinter(QPrinter::HighResolution);
    return *p;
}

void apply_format(const PageFormat& f)
{
    // All measures are in points. Width and height describe the unturned sheet and the orientation
    // turns it: a landscape 612 by 792 page is still passed as 612 by 792.
    QPageLayout layout(QPageSize(QSizeF(f.paper_width, f.paper_height), QPageSize::Point),
                       f.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(f.margin_left, f.margin_top, f.margin_right, f.margin_bottom), QPageLayout::Point);
    printer().setPageLayout(layout);
}

} // namespace

void detail::presenters_reset()
{
    g_scripted = false;
    g_answers.clear();
    g_unanswered = 0;
    g_last_request.clear();
    g_last_file_request = FileDialogRequest{};
}

bool present_open_files(const FileDialogRequest& r, std::vector<std::string>* chosen, int32_t* chosen_filter)
{
    g_last_request = r.title;
    g_last_file_request = r;
    chosen->clear();
    const int32_t filter_count = int32_t(r.filters.size());
    // An index out of range, or a request without filters, falls back to 0.
    const int32_t asked = (r.selected_filter >= 0 && r.selected_filter < filter_count) ? r.selected_filter : 0;
    if (chosen_filter) *chosen_filter = asked;
    if (g_scripted) {
        PresenterAnswer a;
        bool ok = scripted(&a);
        // The scripted filter is taken over before the cancel test, so a cancel can still report a
        // changed filter; an index out of range keeps the one asked for.
        if (chosen_filter && a.filter >= 0 && a.filter < filter_count) *chosen_filter = a.filter;
        if (!ok) return false;
        *chosen = a.files;
        return !chosen->empty();
    }
    pump();
    // Made after the scripted branch, so scripted answers do not touch the activation.
    const WorkspaceBack back;
    const QString folder = QString::fromStdString(r.folder);
    // Goes in as the filter to preselect and comes back as the one the user left selected.
    QString selected = filter_count ? type_filter_of(r.filters[size_t(asked)]) : QString();
    QStringList files;
    if (r.multiple) {
        files = QFileDialog::getOpenFileNames(nullptr, caption(r), folder, filter_of(r), &selected);
    } else {
        QString one = QFileDialog::getOpenFileName(nullptr, caption(r), folder, filter_of(r), &selected);
        if (!one.isEmpty()) files << one;
    }
    // Turns the filter text back into its index. Without a match the filter asked for stands; if
    // two filters give the same text, the later one is reported.
    if (chosen_filter)
        for (int32_t i = 0; i < filter_count; ++i)
            if (type_filter_of(r.filters[size_t(i)]) == selected) *chosen_filter = i;
    for (const QString& f : files) chosen->push_back(f.toStdString());
    return !chosen->empty();
}

std::string file_type_filter_text(const FileDialogRequest::TypeFilter& filter)
{
    return type_filter_of(filter).toStdString();
}

FileDialogRequest presenters_last_file_request()
{
    return g_last_file_request;
}

bool present_save_file(const FileDialogRequest& r, std::string* chosen)
{
    bool answer = false;
    if (single_file_request(r, chosen, &answer)) return answer;
    pump();
    const WorkspaceBack back;
    // Folder "/tmp" and name "a.txt" start the dialog at "/tmp/a.txt"; without a folder the name
    // stands alone.
    QString start = QString::fromStdString(r.folder);
    if (!r.default_name.empty())
        start = start.isEmpty() ? QString::fromStdString(r.default_name)
                                : start + QLatin1Char('/') + QString::fromStdString(r.default_name);
    QString f = QFileDialog::getSaveFileName(nullptr, caption(r), start, filter_of(r));
    if (f.isEmpty()) return false;
    *chosen = f.toStdString();
    return true;
}

bool present_choose_folder(const FileDialogRequest& r, std::string* chosen)
{
    bool answer = false;
    if (single_file_request(r, chosen, &answer)) return answer;
    pump();
    const WorkspaceBack back;
    QString f = QFileDialog::getExistingDirectory(nullptr, caption(r), QString::fromStdString(r.folder));
    if (f.isEmpty()) return false;
    *chosen = f.toStdString();
    return true;
}

namespace {

// A file dialog that accepts a folder as well as a file: the accept button takes the
// selected item whatever it is, while double-clicking a folder still opens it.
class ItemDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Stays empty unless the override below accepted an existing item.
    QString item;

protected:
    void accept() override
    {
        const QStringList selected = selectedFiles();
        // A typed name that does not exist goes to Qt's own accept, which deals with it as usual.
        if (!selected.isEmpty() && QFileInfo(selected.first()).exists()) {
            item = selected.first();
            // Skips QFileDialog::accept, which would enter a selected folder instead of closing
            // with it.
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

bool present_choose_item(const FileDialogRequest& r, std::string* chosen)
{
    bool answer = false;
    if (single_file_request(r, chosen, &answer)) return answer;
    pump();
    const WorkspaceBack back;
    // Declared after the guard, so the dialog is destroyed before the workspace is activated
    // again.
    ItemDialog dialog(nullptr, caption(r), QString::fromStdString(r.folder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A native dialog would apply its own rule for folders and bypass the accept override.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    QString f = dialog.item.isEmpty() && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                           : dialog.item;
    if (f.isEmpty()) return false;
    *chosen = f.toStdString();
    return true;
}

bool present_color(const std::string& prompt, const Rgb& initial, Rgb* chosen)
{
    g_last_request = prompt;
    if (g_scripted) {
        PresenterAnswer a;
        if (!scripted(&a)) return false;
        *chosen = a.color;
        return true;
    }
    pump();
    const WorkspaceBack back;
    // The 64-bit form keeps all 16 bits of each channel, where the usual QColor constructor takes
    // 8. Cancelling gives an invalid colour, and *chosen is then left alone.
    QColor c = QColorDialog::getColor(QColor::fromRgba64(initial.red, initial.green, initial.blue), nullptr,
                                      QString::fromStdString(prompt));
    if (!c.isValid()) return false;
    QRgba64 v = c.rgba64();
    *chosen = Rgb{v.red(), v.green(), v.blue()};
    return true;
}

namespace {

// Fills a Qt menu from the model's menu, its submenus as Qt submenus; each action
// carries its menu and item number.
void popup_fill(QMenu* q, int16_t menu, int16_t current, QAction** at, int depth)
{
    const int16_t n = menu_item_count(menu);
    // Items count from 1, and a separator uses up its number, so the items after it keep theirs.
    for (int16_t i = 1; i <= n; ++i) {
        std::string text = menu_item_text(menu, i);
        if (text == "-") {
            q->addSeparator();
            continue;
        }
        QString label = QString::fromStdString(text);
        // Qt reads a single & as a shortcut mark; "Cut & Paste" must be passed as "Cut && Paste".
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const int16_t sub = menu_item_submenu(menu, i);
        // The depth limit ends menus that contain each other in a circle. An item whose submenu is
        // refused here becomes an ordinary item that can be chosen.
        if (sub != 0 && sub != menu && depth < 8 && menu_exists(sub)) {
            QMenu* child = q->addMenu(label);
            child->setEnabled(menu_item_enabled(menu, 0) && menu_item_enabled(menu, i));
            // The current item belongs to the top menu only; 0 matches no item in a submenu.
            popup_fill(child, sub, 0, nullptr, depth + 1);
            continue;
        }
        QAction* a = q->addAction(label);
        // The menu goes in the upper half and the item in the lower: menu 5, item 3 gives 327683.
        // The unsigned cast keeps the item's sign from spreading into the menu's half.
        a->setData(int((int32_t(menu) << 16) | uint16_t(i)));
        // Item 0 stands for the menu as a whole, so a disabled menu disables all its items.
        a->setEnabled(menu_item_enabled(menu, 0) && menu_item_enabled(menu, i));
        a->setCheckable(i == current || menu_item_mark(menu, i) != 0);
        a->setChecked(a->isCheckable());
        if (at && i == current) *at = a;
    }
}

} // namespace

int16_t present_popup_menu(int16_t menu, Point where, int16_t current)
{
    int16_t chosen_menu = 0;
    const int16_t item = present_popup_menu_choice(menu, where, current, &chosen_menu);
    // An item number alone cannot say that it belongs to a submenu, so a choice made there is
    // reported as 0.
    return chosen_menu == menu ? item : int16_t(0);
}

namespace {

// A pop-up takes the mouse while it is open: the release that chose an item (or closed
// the menu) goes to the menu, never to the workspace. A press that opened the pop-up
// would otherwise stay down for ever in the program's eyes.
void button_state_after_popup()
{
    // Asks Qt for the real buttons, so one that is still held after the menu closes stays down.
    detail::st().button_down = QGuiApplication::mouseButtons() != Qt::NoButton;
}

} // namespace

int16_t present_popup_menu_choice(int16_t menu, Point where, int16_t current, int16_t* chosen_menu)
{
    g_last_request = std::to_string(menu);
    if (chosen_menu) *chosen_menu = 0;
    if (g_scripted) {
        PresenterAnswer a;
        if (!scripted(&a)) return 0;
        // A scripted answer names a submenu through its menu field; 0 means the menu that was
        // asked for. An item outside that menu counts as no choice.
        const int16_t in = a.menu != 0 ? a.menu : menu;
        if (a.item < 1 || a.item > menu_item_count(in)) return 0;
        if (chosen_menu) *chosen_menu = in;
        return a.item;
    }
    pump();
    QMenu q;
    QAction* at = nullptr;
    int16_t drawn_choice = 0;
    // The callback is a plain function pointer, so the lambda captures nothing and writes through
    // the user pointer to drawn_choice, which stays 0 if the menu closes without a choice.
    if (detail::drawn_menu_area_add(
            &q, menu, [](int16_t, int16_t item, void* user) { *static_cast<int16_t*>(user) = item; },
            &drawn_choice)) {
        // The program places its own area: kept inside the screen's available area.
        Rect area{where.v, where.h, where.v, where.h};
        const MenuDrawHooks& hooks = menu_draw_hooks();
        if (hooks.place) hooks.place(menu, where, current, &area);
        int x = area.left, y = area.top;
        detail::workspace_to_screen(&x, &y);
        q.exec(QPoint(x, y));
        button_state_after_popup();
        if (chosen_menu && drawn_choice != 0) *chosen_menu = menu;
        return drawn_choice;
    }
    popup_fill(&q, menu, current, &at, 0);
    // The pop-up opens on the workspace, where global coordinates begin.
    int x = where.h, y = where.v;
    detail::workspace_to_screen(&x, &y);
    QPoint screen_point(x, y);
    // With an action in `at`, Qt opens the menu so that this item lies at the point; with null,
    // the menu's corner goes there.
    QAction* chosen = q.exec(screen_point, at);
    // Comes before the null test because a dismissed menu has taken the mouse release as well.
    button_state_after_popup();
    if (!chosen) return 0;
    // Undoes the packing of popup_fill: 327683 gives menu 5 and item 3.
    const int32_t data = chosen->data().toInt();
    if (chosen_menu) *chosen_menu = int16_t(data >> 16);
    return int16_t(data & 0xFFFF);
}

bool present_page_setup(PageFormat* format)
{
    g_last_request = "page setup";
    if (g_scripted) {
        PresenterAnswer a;
        if (!scripted(&a)) return false;
        *format = a.format;
        return true;
    }
    pump();
    const WorkspaceBack back;
    apply_format(*format);
    QPageSetupDialog dialog(&printer());
    if (dialog.exec() != QDialog::Accepted) return false;
    QPageLayout l = printer().pageLayout();
    QSizeF size = l.pageSize().size(QPageSize::Point);
    QMarginsF m = l.margins(QPageLayout::Point);
    format->landscape = l.orientation() == QPageLayout::Landscape;
    // Fractions of a point are dropped, so 595.3 becomes 595.
    format->paper_width = int32_t(size.width());
    format->paper_height = int32_t(size.height());
    format->margin_top = int32_t(m.top());
    format->margin_left = int32_t(m.left());
    format->margin_bottom = int32_t(m.bottom());
    format->margin_right = int32_t(m.right());
    return true;
}

bool present_print(const PageFormat& format, PrintSettings* settings)
{
    g_last_request = "print";
    if (g_scripted) {
        PresenterAnswer a;
        if (!scripted(&a)) return false;
        *settings = a.print;
        return true;
    }
    pump();
    const WorkspaceBack back;
    // The page format goes in one way: layout changes made in the print dialog are not passed
    // back.
    apply_format(format);
    printer().setCopyCount(settings->copies);
    printer().setFromTo(settings->first_page, settings->last_page);
    QPrintDialog dialog(&printer());
    if (dialog.exec() != QDialog::Accepted) return false;
    settings->copies = printer().copyCount();
    // Qt reports 0 when no page range is set; that becomes pages 1 to 9999.
    settings->first_page = printer().fromPage() ? printer().fromPage() : 1;
    settings->last_page = printer().toPage() ? printer().toPage() : 9999;
    settings->output_file = printer().outputFileName().toStdString();
    return true;
}

void presenters_use_script()
{
    // The queue is left alone, so answers may be added before or after this call.
    g_scripted = true;
}

void presenter_answer_next(const PresenterAnswer& answer)
{
    g_answers.push_back(answer);
}

int32_t presenters_unanswered()
{
    return g_unanswered;
}

std::string presenters_last_request()
{
    return g_last_request;
}

} // namespace pl
