// Pop-up menus at a point of the current port: the item chosen comes back, and a
// choice in a submenu runs as that menu's command.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cm_command_mgr.h"
#include "fm_files.h"
#include "lch_launch.h"
#include "mn_menus.h"
#include "pl_desktop.h"
#include "pl_presenters.h"
#include "toolbox_fixture.h"

namespace {

std::vector<std::pair<int16_t, int16_t>> g_ran;

uint8_t record_menu_function(int16_t menu, int16_t item, char mode)
{
    if (mode == CM_MODE_EXECUTE) g_ran.emplace_back(menu, item);
    return 1;
}

class PopupTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        g_ran.clear();
        pl::presenters_use_script();
        pl::menu_set(20, "Speed");
        for (const char* t : {"Slow", "Fast", "More"}) pl::menu_item_append(20, t);
        pl::menu_set(21, "More");
        for (const char* t : {"Faster", "Fastest"}) pl::menu_item_append(21, t);
        pl::menu_item_submenu_set(20, 3, 21);
        cm_menu_command_function_set(20, record_menu_function);
        cm_menu_command_function_set(21, record_menu_function);
    }
    void TearDown() override
    {
        cm_menu_command_function_set(20, nullptr);
        cm_menu_command_function_set(21, nullptr);
        ToolboxTest::TearDown();
    }
};

TEST_F(PopupTest, AChoiceInTheMenuComesBackAndOneInASubmenuRunsAsItsCommand)
{
    pl::PresenterAnswer a;
    a.item = 2;
    pl::presenter_answer_next(a);
    EXPECT_EQ(mn_pop_up_menu_select(20, 10, 20, 1), 2);
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(pl::presenters_last_request(), "20");

    a.item = 2;
    a.menu = 21;
    pl::presenter_answer_next(a);
    EXPECT_EQ(mn_pop_up_menu_handle_select(20, 10, 20, 1), 2);
    const std::vector<std::pair<int16_t, int16_t>> expected = {{21, 2}};
    EXPECT_EQ(g_ran, expected);

    // Dismissed: nothing chosen, nothing run.
    a.ok = false;
    a.item = 0;
    a.menu = 0;
    pl::presenter_answer_next(a);
    EXPECT_EQ(mn_pop_up_menu_select(20, 10, 20, 1), 0);
    EXPECT_EQ(g_ran.size(), 1u);
    // A menu that does not exist pops nothing up.
    EXPECT_EQ(mn_pop_up_menu_select(99, 10, 20, 1), 0);
}

} // namespace

namespace {

TEST_F(ToolboxTest, OpeningADocumentWithoutADesktopIsAClearErrorNeverASuccess)
{
    const std::string path = tv_test_temp_dir() + "/walk one.bvh";
    std::ofstream(path) << "HIERARCHY\n";
    FM_FILE_IDENTIFIER_TYPE document;
    ASSERT_TRUE(fm_file_identifier_from_path_f(&document, path.c_str()));
    // The tests run on the offscreen platform: no desktop session.
    EXPECT_FALSE(lch_launch_apprlication_with_documents_f(nullptr, &document, false, false));
    ASSERT_TRUE(em_error_occurred_f());
    char message[512] = {};
    em_error_message_get(message, sizeof message);
    EXPECT_NE(std::string(message).find("no desktop session"), std::string::npos) << message;
    em_error_reset();
    EXPECT_FALSE(lch_launch_apprlication_with_documents_f(nullptr, nullptr, false, false));
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
}

// With a recording opener first on PATH standing in for the desktop's: the document is
// handed over by its path as one argument, and a document no program takes is an error
// that names it, never a success.
TEST_F(ToolboxTest, ADocumentGoesToTheDesktopsOpenerWhichSaysWhetherAProgramTookIt)
{
    const std::string root = tv_test_temp_dir();
    const std::string path = root + "/help page.html";
    std::ofstream(path) << "<html></html>";
    std::filesystem::create_directories(root + "/bin");
    const std::string record = root + "/opened";
    const char* saved = std::getenv("PATH");
    const std::string saved_path = saved ? saved : "";
    setenv("PATH", (root + "/bin").c_str(), 1);
    pl::document_open_headless_allow(true);
    FM_FILE_IDENTIFIER_TYPE document;
    ASSERT_TRUE(fm_file_identifier_from_path_f(&document, path.c_str()));
    for (int status : {0, 4}) {
        SCOPED_TRACE(status);
        std::ofstream(root + "/bin/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << "'\nexit " << status
                                              << "\n";
        std::filesystem::permissions(root + "/bin/xdg-open", std::filesystem::perms::owner_all);
        EXPECT_EQ(lch_launch_apprlication_with_documents_f(nullptr, &document, false, false), status == 0);
        std::ifstream in(record);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, path);
        EXPECT_EQ(em_error_occurred_f(), status != 0);
        char message[512] = {};
        if (status != 0) em_error_message_get(message, sizeof message);
        EXPECT_EQ(std::string(message).find(path) != std::string::npos, status != 0) << message;
        em_error_reset();
    }
    pl::document_open_headless_allow(false);
    setenv("PATH", saved_path.c_str(), 1);
}

} // namespace
