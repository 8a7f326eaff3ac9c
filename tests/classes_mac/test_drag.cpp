// Drops on the view windows: files from the file manager, text into fields, and the
// tracking messages while a drag moves over a window.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "drg_drag.h"
#include "fm_files.h"
#include "pl_text_edit.h"
#include "tev_text_edit_view.h"
#include "toolbox_fixture.h"

namespace {

// A window that takes every file dropped on it, or only data flavours, and logs what
// it hears.
class DropWindow : public RecordingWindow {
public:
    bool files = true;
    std::vector<std::string> log;
    uint8_t interaction_seen = 2;
    uint8_t drag_file_acceptable_f(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE*) override { return files; }
    bool drag_file_receive_e(void*, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override
    {
        interaction_seen = en_interaction_with_user_flag_get_f();
        log.push_back(std::string("file ") + file->file_name + " at " + std::to_string(point->x) + "," +
                      std::to_string(point->y));
        return false;
    }
    uint8_t drag_data_acceptable_f(void*, gm_2d_point_type*, int32_t) override { return !files; }
    bool drag_data_receive_kind_e(void*, gm_2d_point_type*, int32_t, void* data, int32_t size) override
    {
        log.push_back("data " + std::string(static_cast<const char*>(data), size_t(size)));
        return false;
    }
    void drag_tracking_enter(void*) override { log.push_back("enter"); }
    void drag_track(void*, gm_2d_point_type* point) override
    {
        log.push_back("track " + std::to_string(point->x) + "," + std::to_string(point->y));
    }
    void drag_tracking_leave(void*) override { log.push_back("leave"); }
};

class DragTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        char pattern[] = "/tmp/tervaly-drag-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        en_interaction_with_user_flag_set(1);
    }
    void TearDown() override
    {
        hk_hooks.drag_view_acceptable = nullptr;
        in_hooks.files_drop = nullptr;
        ToolboxTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string make_file(const std::string& name)
    {
        std::ofstream(dir_ + "/" + name) << "x";
        return dir_ + "/" + name;
    }
    DropWindow* open_drop_window()
    {
        auto* window = new DropWindow;
        gm_2d_rect_type r = {100, 100, 300, 400};
        EXPECT_NE(window->init_view_window(2, -1, &r, 0, "Drops", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
        vw_view_window_select(window->id_get_f());
        pump_updates();
        return window;
    }
    static drg_drag_type text_drag(const std::string& text)
    {
        drg_drag_type drag;
        drag.attributes = DRG_ATTRIBUTE_LEFT_SOURCE;
        drag.items.push_back(drg_drag_item_type{{drg_drag_flavor_type{DRG_FLAVOR_TEXT, 0, text}}});
        return drag;
    }
    std::string dir_;
};

TEST_F(DragTest, DroppedFilesReachTheWindowInOrderWithLinksFollowed)
{
    DropWindow* window = open_drop_window();
    const std::string a = make_file("a.txt"), b = make_file("b.txt"), target = make_file("target.txt");
    ASSERT_EQ(symlink(target.c_str(), (dir_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/gone").c_str(), (dir_ + "/dangling").c_str()), 0);

    const gm_2d_point_type at = {20, 30};
    EXPECT_EQ(drg_files_drop_receive(window->id_get_f(), {a, dir_ + "/dangling", b, dir_ + "/link"}, &at), 0);
    // The link to nothing is skipped without an error; the other arrives as its target.
    EXPECT_EQ(window->log, (std::vector<std::string>{"file a.txt at 30,20", "file b.txt at 30,20",
                                                     "file target.txt at 30,20"}));
    EXPECT_FALSE(em_error_occurred_f());
    // Nothing may ask the user while the window receives; afterwards it may again.
    EXPECT_EQ(window->interaction_seen, 0);
    EXPECT_EQ(en_interaction_with_user_flag_get_f(), 1);
}

TEST_F(DragTest, FilesDroppedFromTheFileManagerOnAWindowGoToIt)
{
    DropWindow* window = open_drop_window();
    drg_drag_initialize_e();
    en_mac_apple_events = 1;
    const std::string a = make_file("one.txt"), b = make_file("two.txt"), c = make_file("three.txt");
    // The window's content starts at (100, 100) of the workspace.
    pl::test_drop_files({a, b, c}, pl::Point{150, 160});
    pump_updates();
    en_mac_apple_events = 0;
    EXPECT_EQ(window->log, (std::vector<std::string>{"file one.txt at 60,50", "file two.txt at 60,50",
                                                     "file three.txt at 60,50"}));
}

TEST_F(DragTest, OnlyFilesCountWhileTrackingButDataIsReceivedOnTheDrop)
{
    DropWindow* window = open_drop_window();
    window->files = false;
    auto* child = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "", 1);
    drg_drag_type drag = text_drag("moved");
    gm_2d_point_type at = {10, 10};
    EXPECT_EQ(drg_drag_view_acceptable_f(&drag, &at, child), 0);
    bool accepted = false;
    EXPECT_EQ(drg_receive_handler_do(window, &drag, &at, false, &accepted), 0);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(window->log, (std::vector<std::string>{"data moved"}));

    // Kinds: every item must carry the flavour (or a flagged 'DATA' one).
    drag.items.push_back(drg_drag_item_type{{drg_drag_flavor_type{DRG_FLAVOR_DATA, 1, ""}}});
    EXPECT_TRUE(drg_drag_kind_available_f(&drag, DRG_FLAVOR_TEXT));
    drag.items.push_back(drg_drag_item_type{{drg_drag_flavor_type{DRG_FLAVOR_DATA, 0, ""}}});
    EXPECT_FALSE(drg_drag_kind_available_f(&drag, DRG_FLAVOR_TEXT));
    drg_drag_type empty;
    EXPECT_TRUE(drg_drag_kind_available_f(&empty, DRG_FLAVOR_TEXT));
}

TEST_F(DragTest, TrackingStartsOnlyOnceTheDragHasLeftItsOwnWindow)
{
    DropWindow* window = open_drop_window();
    drg_drag_type drag = text_drag("t");
    drag.attributes = 0;
    const gm_2d_point_type at = {5, 6};
    drg_tracking_handler(DRG_TRACKING_ENTER_WINDOW, window->id_get_f(), &drag, &at);
    drg_tracking_handler(DRG_TRACKING_IN_WINDOW, window->id_get_f(), &drag, &at);
    drag.attributes = DRG_ATTRIBUTE_LEFT_SOURCE;
    drg_tracking_handler(DRG_TRACKING_IN_WINDOW, window->id_get_f(), &drag, &at);
    drg_tracking_handler(DRG_TRACKING_LEAVE_WINDOW, window->id_get_f(), &drag, &at);
    drg_tracking_handler(DRG_TRACKING_IN_WINDOW, -1, &drag, &at);  // no window: nothing
    EXPECT_EQ(window->log, (std::vector<std::string>{"enter", "track 6,5", "leave"}));
}

TEST_F(DragTest, TextDroppedOnAFieldLandsAtTheDropPoint)
{
    RecordingWindow* window = open_window();
    drg_drag_initialize_e();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "hello", 1);
    ASSERT_NE(field, nullptr);
    // Where offset 2 lies, found through a record over the same text.
    ASSERT_TRUE(field->keyboard_focus_set_f());
    const pl::Point p = pl::text_edit_point_of(field->text_edit_hndl_get_f(), 2);
    field->keyboard_focus_clear_f(0);
    gm_2d_point_type at = {int16_t(p.v - 2), p.h};

    drg_drag_type drag = text_drag("XY");
    EXPECT_EQ(field->drag_acceptable_f(&drag, &at), 1);
    field->drag_tracking_enter(&drag);
    EXPECT_EQ(field->drag_caret_get_f(), -1);
    field->drag_track(&drag, &at);
    EXPECT_EQ(field->drag_caret_get_f(), 2);
    window->messages.clear();
    EXPECT_EQ(drg_receive_handler(window->id_get_f(), &drag, &at), 0);
    char text[64];
    field->string_get(text, sizeof text);
    EXPECT_STREQ(text, "heXYllo");
    EXPECT_EQ(field->drag_caret_get_f(), -1);
    EXPECT_FALSE(window->messages.empty());

    // Files and other kinds are not the field's.
    drg_drag_type files;
    files.items.push_back(drg_drag_item_type{{drg_drag_flavor_type{DRG_FLAVOR_FILE, 0, "/tmp"}}});
    EXPECT_EQ(field->drag_acceptable_f(&files, &at), 0);
    EXPECT_EQ(field->drag_data_acceptable_f(&drag, &at, int32_t(DRG_FLAVOR_FILE)), 0);
    EXPECT_EQ(field->drag_data_preferred_kind_f(&drag, &at), int32_t(DRG_FLAVOR_TEXT));
}

TEST_F(DragTest, TextDraggedFromOneWindowsFieldToAnothersLandsAtTheReleasePoint)
{
    RecordingWindow* from = open_window();
    auto* source = tev_text_edit_view::text_edit_view_create_f(from, 7, 20, 20, 40, 200, "abc", 1);
    RecordingWindow* to = open_window();
    vw_view_window_move(to->id_get_f(), 500, 100);
    auto* target = tev_text_edit_view::text_edit_view_create_f(to, 8, 20, 20, 40, 200, "hello", 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    drg_drag_initialize_e();
    pump_updates();
    ASSERT_TRUE(target->keyboard_focus_set_f());
    const pl::Point offset_3 = pl::text_edit_point_of(target->text_edit_hndl_get_f(), 3);
    target->keyboard_focus_clear_f(0);
    const pl::Point release = pl::local_to_global(to->window_id_get_f(), pl::Point{int16_t(offset_3.v - 2), offset_3.h});

    // The button comes up over the other window's field: that window takes the drop.
    pl::test_set_mouse(release, false);
    drg_drag_type drag = text_drag("abc");
    drag.attributes = 0;
    EXPECT_EQ(drg_drag_do_f(&drag, from->id_get_f()), to->id_get_f());
    EXPECT_EQ(drag.attributes & DRG_ATTRIBUTE_LEFT_SOURCE, DRG_ATTRIBUTE_LEFT_SOURCE);
    char text[64];
    target->string_get(text, sizeof text);
    EXPECT_STREQ(text, "helabclo");

    // Released over no window: nobody receives anything.
    pl::test_set_mouse(pl::Point{700, 1000}, false);
    EXPECT_EQ(drg_drag_do_f(&drag, from->id_get_f()), -1);
    target->string_get(text, sizeof text);
    EXPECT_STREQ(text, "helabclo");
}

} // namespace
