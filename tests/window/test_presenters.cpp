// Presenters answered by a script, as every test of a later subsystem uses them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "pl_presenters.h"
#include "pl_window.h"

namespace {

class Presenters : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
        pl::presenters_use_script();
    }
    void TearDown() override { pl::window_layer_reset(); }
};

TEST_F(Presenters, ScriptedAnswersComeInOrder)
{
    pl::PresenterAnswer open;
    open.files = {"/tmp/a.ova", "/tmp/b.ova"};
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::PresenterAnswer save;
    save.files = {"/tmp/out.ova"};
    pl::presenter_answer_next(open);
    pl::presenter_answer_next(cancel);
    pl::presenter_answer_next(save);

    pl::FileDialogRequest request;
    request.title = "Open";
    request.multiple = true;
    std::vector<std::string> chosen;
    ASSERT_TRUE(pl::present_open_files(request, &chosen));
    EXPECT_EQ(chosen, open.files);
    EXPECT_EQ(pl::presenters_last_request(), "Open");
    std::string one;
    EXPECT_FALSE(pl::present_choose_folder(request, &one));
    EXPECT_TRUE(one.empty());
    ASSERT_TRUE(pl::present_save_file(request, &one));
    EXPECT_EQ(one, "/tmp/out.ova");
    // Nothing scripted: a cancel, counted so that a test sees the unexpected dialog.
    EXPECT_FALSE(pl::present_save_file(request, &one));
    EXPECT_EQ(pl::presenters_unanswered(), 1);
}

TEST_F(Presenters, ColourPageSetupPrintAndPopUp)
{
    pl::PresenterAnswer colour;
    colour.color = pl::Rgb{65535, 0, 32768};
    pl::presenter_answer_next(colour);
    pl::Rgb out;
    ASSERT_TRUE(pl::present_color("Floor colour", pl::Rgb{}, &out));
    EXPECT_EQ(out.red, 65535);
    EXPECT_EQ(out.blue, 32768);

    pl::PresenterAnswer page;
    page.format.landscape = 1;
    pl::presenter_answer_next(page);
    pl::PageFormat format;
    ASSERT_TRUE(pl::present_page_setup(&format));
    EXPECT_EQ(format.landscape, 1);

    pl::PresenterAnswer print;
    print.print.copies = 3;
    print.print.output_file = "/tmp/score.pdf";
    pl::presenter_answer_next(print);
    pl::PrintSettings settings;
    ASSERT_TRUE(pl::present_print(format, &settings));
    EXPECT_EQ(settings.copies, 3);
    EXPECT_EQ(settings.output_file, "/tmp/score.pdf");

    pl::menu_set(120, "Pop");
    pl::menu_item_append(120, "One");
    pl::menu_item_append(120, "Two");
    pl::PresenterAnswer pick;
    pick.item = 2;
    pl::presenter_answer_next(pick);
    EXPECT_EQ(pl::present_popup_menu(120, pl::Point{100, 100}, 1), 2);
    // An answer naming no item of the menu chooses nothing.
    pick.item = 5;
    pl::presenter_answer_next(pick);
    EXPECT_EQ(pl::present_popup_menu(120, pl::Point{100, 100}, 1), 0);
}

TEST_F(Presenters, OpenDialogTypeFiltersReportTheOneLeftSelected)
{
    pl::FileDialogRequest request;
    request.filters = {{"Dances", {"ova"}}, {"All files", {"*"}}};
    request.selected_filter = 1;
    pl::PresenterAnswer picked;
    picked.files = {"/tmp/a.ova"};
    picked.filter = 0;
    pl::PresenterAnswer cancelled;
    cancelled.ok = false;
    pl::presenter_answer_next(picked);
    pl::presenter_answer_next(cancelled);

    std::vector<std::string> chosen;
    int32_t filter = -1;
    ASSERT_TRUE(pl::present_open_files(request, &chosen, &filter));
    EXPECT_EQ(filter, 0);
    EXPECT_EQ(pl::presenters_last_file_request().filters.size(), 2u);
    EXPECT_EQ(pl::presenters_last_file_request().selected_filter, 1);
    // A cancel leaves the filter that was asked for; one out of range falls back to the first.
    request.selected_filter = 7;
    EXPECT_FALSE(pl::present_open_files(request, &chosen, &filter));
    EXPECT_EQ(filter, 0);
}

TEST_F(Presenters, TypeFiltersShowTheirNameOnceAndLowerCasePatterns)
{
    struct Case {
        pl::FileDialogRequest::TypeFilter filter;
        const char* shown;
    } cases[] = {
        {{"Dances", {"ova", "qxa"}}, "Dances (*.ova *.qxa)"},
        // Names that carry their own patterns, as the FBX formats' do, keep them once.
        {{"FBX ascii (*.fbx)", {"FBX"}}, "FBX ascii (*.fbx)"},
        {{"FBX binary (*.fbx *.FBX)", {"fbx", "FBX"}}, "FBX binary (*.fbx)"},
        // Brackets that are not patterns belong to the name.
        {{"Poser (old)", {"pz3"}}, "Poser (old) (*.pz3)"},
        {{"Mixed (*.a b)", {"c"}}, "Mixed (*.a b) (*.c)"},
        {{"All Files", {"*"}}, "All Files (*)"},
        {{"Unnamed kinds", {}}, "Unnamed kinds (*)"},
    };
    for (const Case& c : cases) EXPECT_EQ(pl::file_type_filter_text(c.filter), c.shown) << c.filter.label;
}

TEST(PopupMenu, APressThatOpenedAPopUpIsOverWhenItCloses)
{
    pl::start(0, nullptr);
    pl::window_layer_reset();
    pl::menu_set(121, "Pop");
    pl::menu_item_append(121, "One");
    pl::menu_item_append(121, "Two");
    // The press that opened the pop-up is still held; the menu takes what ends it.
    const pl::Point where{100, 100};
    pl::test_set_mouse(where, true);
    QTimer::singleShot(200, [] { pl::test_key(Qt::Key_Escape, 0, "\x1b"); });
    EXPECT_EQ(pl::present_popup_menu(121, where, 1), 0);
    EXPECT_FALSE(pl::button());
    EXPECT_FALSE(pl::still_down());
    pl::window_layer_reset();
}

// Whether the program was last told it is active: the suspend and resume events the
// layer queued, the last one counting; `fallback` when none came.
bool last_told_active(bool fallback)
{
    bool active = fallback;
    pl::Event e;
    while (pl::event_get(pl::mask_os, &e))
        if ((e.message >> 24) == pl::os_suspend_resume) active = (e.message & 1u) != 0;
    return active;
}

// A file dialog of the toolkit's own, closed by the user: the program is active again
// afterwards, without a click on it first.
TEST(FileDialog, TheProgramIsActiveAgainWhenAFileDialogCloses)
{
    pl::start(0, nullptr);
    pl::window_layer_reset();
    pl::workspace_show();
    pl::pump();
    last_told_active(true);
    bool was_shown = false;
    QTimer::singleShot(300, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            was_shown = true;
            dialog->close();
        }
    });
    pl::FileDialogRequest request;
    request.title = "Save Map";
    std::string chosen;
    EXPECT_FALSE(pl::present_save_file(request, &chosen));
    EXPECT_TRUE(was_shown);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        pl::pump();
    }
    EXPECT_TRUE(last_told_active(false)) << "the program stays inactive after the dialog";
    pl::window_layer_reset();
}

} // namespace
