// The folder pop-up as a real combo box: its rows are the box's menu items, a chosen
// row turns back into its file, text rows stay paired with their record, and the
// volume watch reaches the parent window over a scripted mount list and the fake clock.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dcb_directory_combo_box_class.h"
#include "fm_files.h"
#include "mn_menus.h"
#include "pl_clock.h"
#include "../classes/scripted_volumes.h"
#include "pl_presenters.h"
#include "toolbox_fixture.h"

namespace {

// The parent: every (message, argument), and the volume a 'DCBN' names, resolved
// while the message is being handled.
class FolderWindow : public vwc_view_window_class {
public:
    std::vector<std::pair<int32_t, int32_t>> messages;
    std::vector<std::string> announced;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        messages.emplace_back(message, argument);
        if (message == DCB_MESSAGE_VOLUME_NEW) {
            FM_FILE_IDENTIFIER_TYPE volume;
            auto* box = dynamic_cast<dcb_directory_combo_box_class*>(child);
            if (box && box->announced_volume_get_f(argument, &volume)) announced.emplace_back(volume.file_name);
        }
        return 1;
    }
};

class DirectoryComboBox : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        pl::presenters_use_script();
        pl::clock_use_fake(true);
        scripted_mounts().clear();
        root_ = tv_test_temp_dir() + "/folder_box";
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ + "/B/C");
        std::ofstream(root_ + "/B/C/D.ova") << "x";
    }
    void TearDown() override
    {
        dcb_directory_rows::volumes_traverse_set(nullptr);
        pl::clock_use_fake(false);
        ToolboxTest::TearDown();
    }
    FolderWindow* open()
    {
        auto* window = new FolderWindow;
        gm_2d_rect_type r = {100, 100, 300, 400};
        const int32_t index = window->init_view_window(2, -1, &r, 0, "Folders", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        EXPECT_NE(index, -1);
        vw_view_window_select(index);
        pump_updates();
        return window;
    }
    static FM_FILE_IDENTIFIER_TYPE identifier(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE id;
        fmi_file_identifier_null_set(&id);
        EXPECT_TRUE(fm_file_identifier_path_set_f(&id, path.c_str())) << path;
        return id;
    }
    static uint8_t choose(dcb_directory_combo_box_class* box, int16_t item)
    {
        pl::PresenterAnswer a;
        a.item = item;
        pl::presenter_answer_next(a);
        const pl::Rect b = pl::control_bounds(box->control_get_f());
        gm_2d_point_type p = {int16_t((b.top + b.bottom) / 2), int16_t(b.right - 8)};
        return box->click_f(&p, 0, 0);
    }
    static std::string row_text(dcb_directory_combo_box_class* box, int16_t row)
    {
        char text[256];
        return box->row_string_get(row, text, sizeof text) ? std::string(text) : std::string("<none>");
    }
    static void advance(int32_t ticks)
    {
        pl::clock_advance(ticks);
    }

    std::string root_;
};

TEST_F(DirectoryComboBox, APathsRowsAreTheMenuItemsAndAChosenRowIsItsFile)
{
    FolderWindow* window = open();
    dcb_directory_combo_box_class* box =
        dcb_directory_combo_box_class::directory_combo_box_create_f(window, 7, 20, 20, 40, 220);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(pl::control_definition(box->control_get_f()), PMC_POPUP_MENU_PROCEDURE);
    EXPECT_EQ(box->rows().volume_count_get_f(), 0);

    const FM_FILE_IDENTIFIER_TYPE d = identifier(root_ + "/B/C/D.ova");
    EXPECT_EQ(box->current_file_change_f(&d), 1);
    const int16_t count = box->row_count_get_f();
    ASSERT_GE(count, 5) << "D, C, B, the folders above up to the volume, the Computer";
    EXPECT_EQ(box->rows().row_count_get_f(), count) << "one record element per menu item";
    EXPECT_EQ(row_text(box, 0), "D.ova");
    EXPECT_EQ(row_text(box, 1), "C");
    EXPECT_EQ(row_text(box, 2), "B");
    EXPECT_EQ(row_text(box, 3), "folder_box");
    EXPECT_EQ(box->row_selected_get_f(), 0);
    char shown[256];
    box->string_get(shown, sizeof shown);
    EXPECT_STREQ(shown, "D.ova");

    // The third item (row 2, folder B) chosen through the pop-up.
    window->messages.clear();
    EXPECT_EQ(choose(box, 3), 1);
    EXPECT_EQ(window->messages, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
    FM_FILE_IDENTIFIER_TYPE chosen;
    ASSERT_EQ(box->file_selected_get_f(&chosen), 1);
    const FM_FILE_IDENTIFIER_TYPE b = identifier(root_ + "/B");
    EXPECT_TRUE(fm_file_identifiers_equal(&chosen, &b));

    // The last row is the Computer.
    FM_FILE_IDENTIFIER_TYPE computer;
    ASSERT_EQ(box->file_get_f(&computer, count - 1), 1);
    EXPECT_EQ(+computer.directory_id, DIR_VIRTUAL_COMPUTER);

    // A text row appended through the box's own operation is a text row of the
    // record too; emptying clears both.
    EXPECT_EQ(box->row_append_string_f("Recent"), count + 1);
    EXPECT_EQ(row_text(box, count), "Recent");
    EXPECT_EQ(box->row_kind_get_f(count), DCB_ROW_TEXT);
    EXPECT_EQ(box->file_get_f(&chosen, count), 0);
    box->empty_list();
    EXPECT_EQ(box->row_count_get_f(), 0);
    EXPECT_EQ(box->rows().row_count_get_f(), 0);
    EXPECT_EQ(box->row_kind_get_f(0), -1);

    const int16_t menu = box->menu_id_get_f();
    box->dispose();
    EXPECT_FALSE(pl::menu_exists(menu));
}

TEST_F(DirectoryComboBox, TheVolumeWatchTellsTheParentThroughTheControl)
{
    dcb_directory_rows::volumes_traverse_set(scripted_volumes_traverse);
    scripted_mounts() = {"Alpha", "Beta"};
    FolderWindow* window = open();
    dcb_directory_combo_box_class* box =
        dcb_directory_combo_box_class::directory_combo_box_create_f(window, 8, 20, 20, 40, 220);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->volumes_add_f(), 1);
    EXPECT_EQ(box->row_count_get_f(), 2);
    EXPECT_EQ(row_text(box, 0), "Alpha");
    EXPECT_EQ(row_text(box, 1), "Beta");

    // Choosing the second volume's row: (1, 0) and the row's file is that volume.
    window->messages.clear();
    EXPECT_EQ(choose(box, 2), 1);
    EXPECT_EQ(window->messages, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    FM_FILE_IDENTIFIER_TYPE chosen;
    ASSERT_EQ(box->file_selected_get_f(&chosen), 1);
    EXPECT_STREQ(chosen.file_name, "Beta");

    // A volume mounted: nothing before 600 ticks have passed, 'DCBN' after, with an
    // argument that the parent turns back into the new volume.
    box->idle();  // the first check notes the time
    window->messages.clear();
    scripted_mounts() = {"Alpha", "Beta", "Gamma", "Delta"};
    advance(600);
    box->idle();
    EXPECT_TRUE(window->messages.empty()) << "600 ticks are not more than 600";
    advance(1);
    box->idle();
    const std::vector<std::pair<int32_t, int32_t>> two_new = {{DCB_MESSAGE_VOLUME_NEW, 0},
                                                              {DCB_MESSAGE_VOLUME_NEW, 1}};
    EXPECT_EQ(window->messages, two_new);
    EXPECT_EQ(window->announced, (std::vector<std::string>{"Gamma", "Delta"}));
    FM_FILE_IDENTIFIER_TYPE volume;
    EXPECT_TRUE(box->announced_volume_get_f(1, &volume));
    EXPECT_STREQ(volume.file_name, "Delta");
    EXPECT_FALSE(box->announced_volume_get_f(2, &volume));
    EXPECT_FALSE(box->announced_volume_get_f(-1, &volume));
    EXPECT_EQ(box->row_count_get_f(), 2) << "the box leaves its rows to the parent";

    // A listed volume gone: the activation checks at once and sends 'DCBG' with 0.
    window->messages.clear();
    window->announced.clear();
    scripted_mounts() = {"Alpha"};
    box->activate();
    EXPECT_EQ(window->messages, (std::vector<std::pair<int32_t, int32_t>>{{DCB_MESSAGE_VOLUME_GONE, 0}}));
    EXPECT_FALSE(box->announced_volume_get_f(0, &volume)) << "a new check forgets the last one's volumes";

    box->dispose();
}

TEST_F(DirectoryComboBox, ABoxWithoutVolumesDoesNotWatchAndTemplatesNeedTheItem)
{
    dcb_directory_rows::volumes_traverse_set(scripted_volumes_traverse);
    scripted_mounts() = {"Alpha"};
    FolderWindow* window = open();
    dcb_directory_combo_box_class* box =
        dcb_directory_combo_box_class::directory_combo_box_create_f(window, 9, 20, 20, 40, 220);
    ASSERT_NE(box, nullptr);
    const FM_FILE_IDENTIFIER_TYPE d = identifier(root_ + "/B/C/D.ova");
    box->current_file_change_f(&d);
    scripted_mounts() = {"Beta"};
    box->activate();
    advance(700);
    box->idle();
    EXPECT_TRUE(window->messages.empty());
    box->dispose();

    // No template item: no box, no error.
    EXPECT_EQ(dcb_directory_combo_box_class::directory_combo_box_create_from_template_f(window, 42), nullptr);
    EXPECT_EQ(dcb_directory_combo_box_class::directory_combo_box_create_from_template_f(nullptr, 1), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

} // namespace
