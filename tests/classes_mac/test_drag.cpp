// Drops on the view windows: files from the file manager, text into fields, and the
// tracking messages while a drag moves over a window.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "drg_drag.h"
#include "en_environment.h"
#include "fm_files.h"
#include "mm_memory_mgr.h"
#include "pl_drag.h"
#include "pl_graphics.h"
#include "pl_text_edit.h"
#include "sr_scrap.h"
#include "vr_version.h"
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
        veh_hooks.drag_view_acceptable = nullptr;
        veh_hooks.drag_hilite_show = nullptr;
        veh_hooks.drag_hilite_hide = nullptr;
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

// A drop on a window whose views take no file opens the files, as a drop on the bare
// workspace does: the drop is never swallowed.
TEST_F(DragTest, FilesDroppedOnAWindowThatTakesNoFileAreOpened)
{
    DropWindow* window = open_drop_window();
    window->files = false;
    drg_drag_initialize_e();
    en_mac_apple_events = 1;
    // The launch's own request has come and gone.
    en_open_request_handle_e(pl::request_open_application, nullptr, 0);
    static std::vector<std::string> opened;
    opened.clear();
    in_hooks.file_open = [](const FM_FILE_IDENTIFIER_TYPE* file, uint8_t) {
        opened.push_back(file->file_name);
        return false;
    };
    const std::string a = make_file("one.bvh"), b = make_file("two.bvh");
    pl::test_drop_files({a, b}, pl::Point{150, 160});
    pump_updates();
    en_mac_apple_events = 0;
    in_hooks.file_open = nullptr;
    EXPECT_TRUE(window->log.empty());
    EXPECT_EQ(opened, (std::vector<std::string>{"one.bvh", "two.bvh"}));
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

TEST_F(DragTest, TheDropCaretFollowsThePointerAndGoesWhenTheDragLeaves)
{
    RecordingWindow* window = open_window();
    drg_drag_initialize_e();
    // Offsets 3 and 4 lie between spaces, where nothing else is drawn.
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "ab    cd", 1);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->keyboard_focus_set_f());
    const pl::Point p3 = pl::text_edit_point_of(field->text_edit_hndl_get_f(), 3);
    const pl::Point p4 = pl::text_edit_point_of(field->text_edit_hndl_get_f(), 4);
    field->keyboard_focus_clear_f(0);
    ASSERT_GT(p4.h, p3.h + 1);
    const int32_t w = window->window_id_get_f();
    const int y = p3.v - 2;  // inside the line, above its base line
    auto dark = [&](const pl::Point& p) { return (pixel(w, p.h - 1, y) & 0xFFFFFFu) == 0; };

    drg_drag_type drag = text_drag("XY");
    field->drag_tracking_enter(&drag);
    gm_2d_point_type at = {int16_t(y), p3.h};
    field->drag_track(&drag, &at);
    EXPECT_EQ(field->drag_caret_get_f(), 3);
    EXPECT_TRUE(dark(p3));
    EXPECT_FALSE(dark(p4));
    EXPECT_FALSE(pl::text_edit_caret_shown(field->text_edit_hndl_get_f())) << "only the drop caret shows";

    at.x = p4.h;
    field->drag_track(&drag, &at);
    EXPECT_EQ(field->drag_caret_get_f(), 4);
    EXPECT_FALSE(dark(p3));
    EXPECT_TRUE(dark(p4));

    field->drag_tracking_leave(&drag);
    EXPECT_EQ(field->drag_caret_get_f(), -1);
    EXPECT_FALSE(dark(p3));
    EXPECT_FALSE(dark(p4));
    char text[64];
    field->string_get(text, sizeof text);
    EXPECT_STREQ(text, "ab    cd") << "passing over the field changes nothing";
}

TEST_F(DragTest, TheCaretAfterAFinalReturnStandsOnTheEmptyLastLineAndASecondDrawHidesIt)
{
    RecordingWindow* window = open_window();
    const int32_t w = window->window_id_get_f();
    // The view reaches 10 pixels left of the text, so a caret at the left edge shows.
    const gm_2d_rect_type destination = {10, 30, 90, 200}, view = {10, 20, 90, 200};
    const int32_t record = te_text_edit_create_f(w, &destination, &view);
    ASSERT_NE(record, 0);
    ASSERT_FALSE(te_text_edit_text_set_e(record, "ab\r", 3));
    te_text_edit_update(record);
    const int lh = pl::text_edit_line_height(record);
    ASSERT_GT(lh, 4);
    const int first_line = 10 + lh / 2, second_line = 10 + lh + lh / 2;
    ASSERT_EQ(pixel(w, 29, second_line) & 0xFFFFFFu, 0xFFFFFFu);

    te_text_edit_caret_draw(record, 3);
    EXPECT_EQ(pixel(w, 29, second_line) & 0xFFFFFFu, 0u);
    EXPECT_EQ(pixel(w, 29, first_line) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(pixel(w, 30, second_line) & 0xFFFFFFu, 0xFFFFFFu) << "one pixel wide";
    EXPECT_EQ(pixel(w, 29, second_line) >> 24, 0xFFu) << "the image stays opaque";
    te_text_edit_caret_draw(record, 3);
    EXPECT_EQ(pixel(w, 29, second_line) & 0xFFFFFFu, 0xFFFFFFu);

    // Offset 0 stands on the first line.
    te_text_edit_caret_draw(record, 0);
    EXPECT_EQ(pixel(w, 29, first_line) & 0xFFFFFFu, 0u);
    EXPECT_EQ(pixel(w, 29, second_line) & 0xFFFFFFu, 0xFFFFFFu);
    te_text_edit_caret_draw(record, 0);
    EXPECT_EQ(pixel(w, 29, first_line) & 0xFFFFFFu, 0xFFFFFFu);
    te_text_edit_dispose(record);
}

// A view that takes every drag and shows the base's drop highlight.
class DropTarget : public ve_view_class {
public:
    uint8_t drag_acceptable_f(void*, gm_2d_point_type*) override { return 1; }
};

TEST_F(DragTest, AViewADragEntersShowsAFrameInsideItUntilTheDragLeaves)
{
    RecordingWindow* window = open_window();
    drg_drag_initialize_e();
    auto* target = new DropTarget;
    gm_2d_rect_type anchors = {40, 50, 100, 150};
    target->init_view(100, 9, &anchors);
    ASSERT_FALSE(window->child_add_e(target));
    target->bounds_calc();
    gm_2d_rect_type b;
    target->bounds_get(&b);
    ASSERT_EQ(b.top, 40);
    ASSERT_EQ(b.left, 50);
    const int32_t w = window->window_id_get_f();
    struct Spot {
        int x, y;
        bool framed;
    } spots[] = {
        {50, 70, true},    // the frame's outer column
        {51, 70, true},    // two pixels wide
        {52, 70, false},   // the inside stays
        {100, 41, true},   // its top
        {149, 99, true},   // the far corner, inverted once
        {100, 70, false},
        {49, 70, false},   // outside the view
        {150, 99, false},
    };
    std::vector<uint32_t> before;
    for (const Spot& s : spots) before.push_back(pixel(w, s.x, s.y));

    drg_drag_type drag = text_drag("t");
    gm_2d_point_type at = {70, 100};
    window->drag_tracking_enter(&drag);
    window->drag_track(&drag, &at);
    for (size_t i = 0; i < std::size(spots); ++i) {
        const uint32_t expected = spots[i].framed ? (before[i] ^ 0xFFFFFFu) : before[i];
        EXPECT_EQ(pixel(w, spots[i].x, spots[i].y), expected) << spots[i].x << "," << spots[i].y;
    }
    // Moving off the view takes the frame away.
    at = {150, 250};
    window->drag_track(&drag, &at);
    for (size_t i = 0; i < std::size(spots); ++i)
        EXPECT_EQ(pixel(w, spots[i].x, spots[i].y), before[i]) << spots[i].x << "," << spots[i].y;
    // Hiding with nothing shown does nothing.
    drg_drag_hilite_hide(&drag, nullptr);
    for (size_t i = 0; i < std::size(spots); ++i) EXPECT_EQ(pixel(w, spots[i].x, spots[i].y), before[i]);
}

} // namespace

namespace {

uint32_t big_endian_at(const char* bytes, size_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes) + at;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

TEST_F(DragTest, DragsAreAvailableFromTheSystemVersionThatBroughtThem)
{
    struct Case {
        int16_t version;
        bool enabled;
    } cases[] = {{0x0606, false}, {0x0607, true}, {0x1058, true}};
    const int16_t kept = en_mac_system_version;
    for (const Case& c : cases) {
        en_mac_system_version = c.version;
        in_hooks.files_drop = nullptr;
        EXPECT_EQ(drg_drag_enabled_f(), c.enabled) << c.version;
        drg_drag_initialize_e();
        EXPECT_EQ(in_hooks.files_drop != nullptr, c.enabled) << c.version;
    }
    en_mac_system_version = kept;
}

TEST_F(DragTest, AViewItemsPictureAndItsPictureOnTheClipboard)
{
    DropWindow* window = open_drop_window();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "Picture me", 1);
    ASSERT_NE(field, nullptr);
    pump_updates();

    EXPECT_EQ(vs_view_item_to_picture_e(nullptr), nullptr);
    char** picture = vs_view_item_to_picture_e(field);
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(mm_handle_size_get_f(picture), int32_t(pl::picture_header_size)) << "the item's drawing was recorded";
    mm_handle_dispose(picture);

    sr_scrap_zero();
    vs_view_item_to_scrap_e(field);
    char** png = sr_scrap_get_f(int32_t(fourcc("PICT")));
    ASSERT_NE(png, nullptr);
    ASSERT_GT(mm_handle_size_get_f(png), 24);
    EXPECT_EQ(std::string(*png + 1, 3), "PNG");
    // The item's bounds with the left edge one pixel in.
    gm_2d_rect_type bounds{};
    field->bounds_get(&bounds);
    EXPECT_EQ(big_endian_at(*png, 16), uint32_t(bounds.right - bounds.left - 1));
    EXPECT_EQ(big_endian_at(*png, 20), uint32_t(bounds.bottom - bounds.top));
    mm_handle_dispose(png);
    EXPECT_FALSE(em_error_occurred_f());
}

} // namespace

namespace {

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes a drag out offers under a MIME type; empty when it offers none.
std::string offered(const pl::DragContent& content, const std::string& type)
{
    for (const auto& [mime, bytes] : content.formats)
        if (mime == type) return bytes;
    return {};
}

} // namespace

// What a drag out of the program offers, by the flavours it carries: a picture goes as a
// PNG and as a PNG file named after the drag (a name the file manager can show); files
// go as their URLs; other flavours under the clipboard's MIME types.
TEST_F(DragTest, WhatADragOutOffersFollowsItsFlavours)
{
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    const std::string file = make_file("step.ova");
    const struct {
        const char* what;
        std::vector<pl::DragFlavour> flavours;
        std::string name;
        std::vector<std::string> types;  // in order
        std::string file_name;           // of the picture's file; empty: none written
    } cases[] = {
        {"a picture", {{uint32_t(fourcc("PICT")), png}}, "Stage - duet.ova", {"image/png", "text/uri-list"},
         "Stage - duet.ova.png"},
        {"a name with a folder in it", {{uint32_t(fourcc("PICT")), png}}, "../up/Stage", {"image/png", "text/uri-list"},
         "-up-Stage.png"},
        {"a hidden name", {{uint32_t(fourcc("PICT")), png}}, "..hidden", {"image/png", "text/uri-list"}, "hidden.png"},
        {"no name", {{uint32_t(fourcc("PICT")), png}}, "", {"image/png", "text/uri-list"}, "Picture.png"},
        {"text", {{DRG_FLAVOR_TEXT, "step"}}, "Stage", {"text/plain"}, ""},
        {"a file", {{DRG_FLAVOR_FILE, file}}, "Stage", {"text/uri-list"}, ""},
        {"the program's own data", {{uint32_t(fourcc("DANC")), "keys"}}, "Stage", {"application/x-tervaly-DANC"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pl::DragContent content;
        ASSERT_TRUE(pl::drag_out_content(c.flavours, c.name, &content));
        std::vector<std::string> types;
        for (const auto& format : content.formats) types.push_back(format.first);
        EXPECT_EQ(types, c.types);
        if (!c.file_name.empty()) {
            EXPECT_EQ(offered(content, "image/png"), png);
            ASSERT_EQ(content.files.size(), 1u);
            EXPECT_EQ(std::filesystem::path(content.files[0]).filename().string(), c.file_name);
            EXPECT_EQ(file_bytes(content.files[0]), png) << "the file holds the picture";
            EXPECT_EQ(offered(content, "text/uri-list").rfind("file:///", 0), 0u);
        }
    }
    pl::DragContent file_only;
    ASSERT_TRUE(pl::drag_out_content({{DRG_FLAVOR_FILE, file}}, "", &file_only));
    EXPECT_EQ(offered(file_only, "text/uri-list"), "file://" + file + "\r\n");
    pl::DragContent none;
    EXPECT_FALSE(pl::drag_out_content({}, "Stage", &none)) << "a drag of nothing offers nothing";
}

// A view item's picture drag: released inside the program it is the program's own drag
// (the window under the release point takes 'PICT'); pulled past the workspace's edge
// with the button held, the desktop's drag takes over with the item's picture, the same
// picture the copy command puts on the clipboard.
TEST_F(DragTest, AViewItemsPictureDragStaysInsideOrIsHandedToTheDesktop)
{
    DropWindow* from = open_drop_window();
    from->files = false;
    auto* field = tev_text_edit_view::text_edit_view_create_f(from, 7, 20, 20, 40, 200, "Picture me", 1);
    ASSERT_NE(field, nullptr);
    pump_updates();
    std::string expected;
    ASSERT_TRUE(vs_view_item_to_png_f(field, &expected));
    pl::test_drag_out_capture(true);

    // Released over its own window: the program's drop, no drag out.
    const pl::Point inside = pl::local_to_global(from->window_id_get_f(), pl::Point{150, 150});
    pl::test_set_mouse(inside, false);
    EXPECT_EQ(drg_view_item_picture_drag_f(field), from->id_get_f());
    ASSERT_FALSE(from->log.empty());
    EXPECT_EQ(from->log.back(), "data " + expected) << "the window received the picture as data";
    EXPECT_FALSE(pl::test_drag_out_last(nullptr));

    // Held past the workspace's edge: handed out.
    from->log.clear();
    const pl::Point outside{-20, -20};
    ASSERT_FALSE(pl::workspace_contains(outside));
    ASSERT_TRUE(pl::workspace_contains(inside));
    pl::test_set_mouse(outside, true);
    EXPECT_EQ(drg_view_item_picture_drag_f(field), -1);
    pl::DragContent content;
    ASSERT_TRUE(pl::test_drag_out_last(&content));
    EXPECT_EQ(offered(content, "image/png"), expected);
    ASSERT_EQ(content.files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(content.files[0]).filename().string(), "Drops.png");
    EXPECT_EQ(file_bytes(content.files[0]), expected);
    for (const std::string& line : from->log) EXPECT_NE(line.rfind("data", 0), 0u) << "nothing dropped inside";
    EXPECT_FALSE(pl::button()) << "the drop took the button";

    // Without an item in a window there is nothing to drag.
    EXPECT_EQ(drg_view_item_picture_drag_f(nullptr), -1);
    pl::test_drag_out_capture(false);
    EXPECT_FALSE(em_error_occurred_f());
}

// The program's own drags never leave it: a drag without a name for outside stays in
// the loop even past the workspace's edge.
TEST_F(DragTest, ADragWithoutAnOutsideNameStaysInsideTheProgram)
{
    DropWindow* window = open_drop_window();
    (void)window;
    pl::test_drag_out_capture(true);
    pl::test_set_mouse(pl::Point{-20, -20}, false);
    drg_drag_type drag = text_drag("abc");
    EXPECT_EQ(drg_drag_do_f(&drag, -1), -1);
    EXPECT_FALSE(pl::test_drag_out_last(nullptr));
    pl::test_drag_out_capture(false);
}
