// The message-number layer: windows and items of kinds without a class of their own
// get their behaviour from their kind's message table; kinds and messages without a
// table row fall back to the base behaviour and sends answer 0.
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dt_data.h"
#include "en_environment.h"
#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "pl_graphics.h"
#include "vi_view_item.h"
#include "vio_view_item_old.h"
#include "views_fixture.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"
#include "vwo_view_window_old.h"

namespace {

std::vector<std::string>& log_() { return views_log(); }

// The tables hold one generic function pointer type for handlers of different signatures. Such a
// pointer may only be called after it has been cast back to its real type, so a window handler
// must go in a window table and an item handler in an item table.
fn_function_ptr_type as_fn(vw_window_function_type f) { return reinterpret_cast<fn_function_ptr_type>(f); }
fn_function_ptr_type as_fn(vi_item_function_type f) { return reinterpret_cast<fn_function_ptr_type>(f); }

// A null window gives "none" instead of a crash. The open handler needs this, because it runs
// before there is a window.
std::string who(vwc_view_window_class* w) { return w ? std::to_string(w->id_get_f()) : "none"; }

// ---- window handlers ----
void on_create(vwc_view_window_class* w, void*) { log_().push_back("create " + who(w)); }
void on_dispose(vwc_view_window_class* w, void*) { log_().push_back("dispose " + who(w)); }
void on_activate(vwc_view_window_class* w, void*) { log_().push_back("activate " + who(w)); }
void on_deactivate(vwc_view_window_class* w, void*) { log_().push_back("deactivate " + who(w)); }
void on_moved_first(vwc_view_window_class* w, void*) { log_().push_back("moved first " + who(w)); }
void on_moved_second(vwc_view_window_class* w, void*) { log_().push_back("moved second " + who(w)); }
void on_save_data(vwc_view_window_class* w, void*) { log_().push_back("save data " + who(w)); }
// The block has a separate member for each kind of message, and a handler must read the one that
// belongs to its own message, here draw.
void on_draw(vwc_view_window_class* w, void* b)
{
    log_().push_back("draw " + who(w) + " all " +
                     std::to_string(static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b)->draw.all));
}
// Whether the window is the current view goes into the line as well, so a test can check that the
// sender made it current before asking for the clear.
void on_clear(vwc_view_window_class* w, void* b)
{
    const bool current = ve_view_class::current_view_get_f() == w;
    log_().push_back("clear " + who(w) + " " + rect_text(static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b)->clear.rect) +
                     (current ? " current" : " not current"));
}
// The vertical coordinate is logged first, matching the order in which the tests initialise a
// point: {10, 20} appears as "at 10,20".
void on_click(vwc_view_window_class* w, void* b)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b);
    log_().push_back("click " + who(w) + " at " + std::to_string(p->mouse.point.y) + "," +
                     std::to_string(p->mouse.point.x) + " mods " + std::to_string(p->mouse.modifiers));
}
// Closes its own window: the enclosure's click handling must not run on it afterwards.
void on_click_close(vwc_view_window_class* w, void*)
{
    // The line is logged before the dispose because w must not be used once the window is gone.
    log_().push_back("click closes " + who(w));
    vw_view_window_dispose(w->id_get_f());
}
void on_cursor(vwc_view_window_class* w, void*) { log_().push_back("cursor " + who(w)); }
// The answer travels back through the block, not through a return value. 42 differs from the 0
// that a window without this handler reports, so the test can tell the two apart.
void on_selection_size(vwc_view_window_class*, void* b)
{
    static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b)->selection_size.size = 42;
}
// Only two of the four limits are written. The other two must come back as the base filled them
// in, which the test checks against a window without a table.
void on_size_limits(vwc_view_window_class*, void* b)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b);
    p->size_limits.min_width = 123;
    p->size_limits.max_height = 456;
}
void on_save(vwc_view_window_class* w, void* b) { log_().push_back("save " + who(w) + (b ? " record" : " null")); }
void on_restore(vwc_view_window_class* w, void* b)
{
    log_().push_back("restore " + who(w) + (b ? " record" : " null"));
}
// The new window's index is handed back in open.window_index. It is made as kind 9 although the
// test asks for kind 6, so the resulting kind proves that this handler did the creating.
void on_open(vwc_view_window_class* w, void* b)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b);
    log_().push_back("open " + who(w) + " document " + std::to_string(p->open.document_id));
    p->open.window_index = vw_view_window_create_f(9, p->open.document_id, p->open.rect, 0, "Opened");
}

// The tables are handed over without a count, so the row with -1 must stay last to mark the end.
const FN_TABLE_RECORD_TYPE kStageTable[] = {
    {VW_MESSAGE_CREATE, as_fn(on_create)},
    {VW_MESSAGE_DISPOSE, as_fn(on_dispose)},
    {VW_MESSAGE_SELECTION_SIZE, as_fn(on_selection_size)},
    {VW_MESSAGE_ACTIVATE, as_fn(on_activate)},
    {VW_MESSAGE_DEACTIVATE, as_fn(on_deactivate)},
    {VW_MESSAGE_DRAW, as_fn(on_draw)},
    {VW_MESSAGE_CLEAR, as_fn(on_clear)},
    {VW_MESSAGE_CLICK, as_fn(on_click)},
    {VW_MESSAGE_CURSOR, as_fn(on_cursor)},
    {VW_MESSAGE_SIZE_LIMITS, as_fn(on_size_limits)},
    {VW_MESSAGE_SAVE, as_fn(on_save)},
    {VW_MESSAGE_RESTORE, as_fn(on_restore)},
    {VW_MESSAGE_SAVE_DATA, as_fn(on_save_data)},
    {-1, nullptr},
};
// The same number listed twice: only the first row is reached.
const FN_TABLE_RECORD_TYPE kPaletteTable[] = {
    {VW_MESSAGE_CREATE, as_fn(on_create)},
    {VW_MESSAGE_MOVED, as_fn(on_moved_first)},
    {VW_MESSAGE_MOVED, as_fn(on_moved_second)},
    {-1, nullptr},
};
// The dispose row is there so that the log shows the window going away while its click is still
// being handled.
const FN_TABLE_RECORD_TYPE kClosingTable[] = {
    {VW_MESSAGE_CLICK, as_fn(on_click_close)},
    {VW_MESSAGE_DISPOSE, as_fn(on_dispose)},
    {-1, nullptr},
};
// The open handler belongs to the kind being asked for; the window it makes answers to the table
// of its own kind.
const FN_TABLE_RECORD_TYPE kOpenTable[] = {
    {VW_MESSAGE_OPEN, as_fn(on_open)},
    {-1, nullptr},
};
// There is no create row, so making a window of this kind logs nothing and the open handler's line
// stays first in the log.
const FN_TABLE_RECORD_TYPE kPictureTable[] = {
    {VW_MESSAGE_RESTORE, as_fn(on_restore)},
    {VW_MESSAGE_SAVE_DATA, as_fn(on_save_data)},
    {-1, nullptr},
};

// ---- item handlers ----
int32_t g_zoom_value = 0;
// Reads what on_value_set stored. Both use one global, so the value belongs to the test and not to
// a particular item, and reset_all has to zero it.
int32_t on_value_get(ve_view_class*, void* b)
{
    static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b)->value.value = g_zoom_value;
    return 0;
}
int32_t on_value_set(ve_view_class*, void* b)
{
    g_zoom_value = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b)->value.value;
    return 0;
}
// The item is compared with the current item at the moment of the call, which shows whether the
// sender pushed it before calling the handler.
int32_t on_item_idle(ve_view_class* item, void*)
{
    log_().push_back("idle item " + std::to_string(item->id_get_f()) +
                     (vi_current_item_get_f() == item ? " current" : " not current"));
    return 0;
}
// Clearing handled lets the caller see that the handler worked on the caller's own block: the test
// sends it with 1 and expects 0 afterwards.
int32_t on_item_key(ve_view_class* item, void* b)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b);
    log_().push_back("key item " + std::to_string(item->id_get_f()) + " char " + std::to_string(p->key.character));
    p->key.handled = 0;
    return 0;
}
const FN_TABLE_RECORD_TYPE kZoomBarTable[] = {
    {VI_MESSAGE_VALUE_SET, as_fn(on_value_set)},
    {VI_MESSAGE_VALUE_GET, as_fn(on_value_get)},
    {-1, nullptr},
};
const FN_TABLE_RECORD_TYPE kStanceEditTable[] = {
    {VI_MESSAGE_KEY, as_fn(on_item_key)},
    {VI_MESSAGE_IDLE, as_fn(on_item_idle)},
    {-1, nullptr},
};

class MessageLayerTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // Leftovers of an earlier test are dropped before the hooks are installed and the
        // environment is made active, so the reset cannot undo either step.
        reset_all();
        vw_view_window_hooks_install();
        en_active_set(1);
    }
    void TearDown() override
    {
        // Every slot is disposed, whether or not a test filled it. This happens before the reset,
        // while the function tables are still set, so windows left open go through their normal
        // dispose path.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        reset_all();
        ViewsTest::TearDown();
    }
    // Window, hook, document and command state is global, as is g_zoom_value. It is reset both
    // before and after each test, so the order in which tests run does not matter.
    static void reset_all()
    {
        vw_view_window_test_reset();
        vwh_test_reset();
        dc_test_reset();
        cm_test_reset();
        g_zoom_value = 0;
    }
    static int32_t create(int16_t kind, int32_t document = -1)
    {
        gm_2d_rect_type r = {60, 40, 260, 340};
        return vw_view_window_create_f(kind, document, &r, 0, "Window");
    }
    // Matches a whole line, not a part of one. It serves where other lines may be in the log too;
    // the stricter checks compare the complete log.
    static bool logged(const std::string& line)
    {
        for (const auto& l : log_())
            if (l == line) return true;
        return false;
    }
};

TEST_F(MessageLayerTest, DefaultFactoryMakesTheMessageTableClass)
{
    const int32_t index = create(7);
    ASSERT_NE(index, -1);
    // No table has been set for kind 7 in this test, so the class comes from the default factory
    // and not from a registered handler.
    EXPECT_NE(dynamic_cast<vwo_view_window_old_class*>(vw_view_window_obj_get_f(index)), nullptr);
}

TEST_F(MessageLayerTest, SendReachesTheKindsTableOnly)
{
    ASSERT_TRUE(vw_function_table_set(3, kPaletteTable));
    EXPECT_FALSE(vw_function_table_set(7, kPaletteTable));  // kind 7 has no row
    const int32_t palette = create(3);
    const int32_t panel = create(7);
    ASSERT_NE(palette, -1);
    ASSERT_NE(panel, -1);
    EXPECT_TRUE(logged("create " + std::to_string(palette)));
    // The create line is dropped here so that the comparisons below can cover the entire log.
    log_().clear();

    EXPECT_EQ(vw_view_window_send(palette, VW_MESSAGE_MOVED, nullptr), 1);
    // The palette table has two rows for this message, yet a single line appears, so the lookup
    // stops at the first match.
    EXPECT_EQ(log_(), std::vector<std::string>{"moved first " + std::to_string(palette)});
    // No table for the kind, no row for the message, no window: not handled.
    EXPECT_EQ(vw_view_window_send(panel, VW_MESSAGE_MOVED, nullptr), 0);
    // This kind has a table but no row for the message, unlike the panel above, which has no table
    // at all.
    EXPECT_EQ(vw_view_window_send(palette, VW_MESSAGE_SAVE_DATA, nullptr), 0);
    EXPECT_EQ(vw_view_window_send(69, VW_MESSAGE_MOVED, nullptr), 0);
    EXPECT_EQ(vw_view_window_send(-1, VW_MESSAGE_MOVED, nullptr), 0);
    EXPECT_EQ(vw_window_function_get_f(-1, VW_MESSAGE_MOVED), nullptr);
    // The one line is still that of the first send, so none of the unhandled sends reached a
    // handler.
    EXPECT_EQ(log_().size(), 1u);
}

TEST_F(MessageLayerTest, OperationsOfTheOldWindowRaiseItsMessages)
{
    ASSERT_TRUE(vw_function_table_set(2, kStageTable));
    const int32_t stage = create(2);
    const int32_t panel = create(7);
    ASSERT_NE(stage, -1);
    const std::string s = std::to_string(stage);
    vwc_view_window_class* w = vw_view_window_obj_get_f(stage);
    w->show();
    EXPECT_TRUE(logged("create " + s));

    // Activation messages only on a change of state.
    vw_view_window_deactivate(stage);
    // The deactivate above puts the window into a known inactive state whatever show() did, and
    // the clear drops any message it raised. The four calls that follow then contain exactly two
    // changes of state.
    log_().clear();
    vw_view_window_activate(stage);
    vw_view_window_activate(stage);
    vw_view_window_deactivate(stage);
    vw_view_window_deactivate(stage);
    EXPECT_EQ(log_(), (std::vector<std::string>{"activate " + s, "deactivate " + s}));

    // Results come back through the block; without a handler the base answers.
    EXPECT_EQ(vw_view_window_selection_size_get_f(stage), 42);
    // The panel's kind has no table, so this is the base answer and shows that 42 came from the
    // handler.
    EXPECT_EQ(vw_view_window_selection_size_get_f(panel), 0);
    int16_t min_w = 0, min_h = 0, max_w = 0, max_h = 0;
    w->size_limits_get_f(&min_w, &min_h, &max_w, &max_h);
    EXPECT_EQ(min_w, 123);
    EXPECT_EQ(max_h, 456);
    int16_t base_min_h = 0, base_max_w = 0;
    // The two limits that are not wanted are passed as null. The panel's values serve as the
    // reference for the two limits the stage handler did not touch.
    vw_view_window_obj_get_f(panel)->size_limits_get_f(nullptr, &base_min_h, &base_max_w, nullptr);
    EXPECT_EQ(min_h, base_min_h);  // fields the handler left alone keep the base limits
    EXPECT_EQ(max_w, base_max_w);

    // Draw: message 0 with the flag, then the clear message with the window current.
    log_().clear();
    vw_view_window_draw(stage, 1);
    // This has to be an ASSERT because the next lines index the log. More than two lines are
    // allowed, since only the first two are of interest.
    ASSERT_GE(log_().size(), 2u);
    EXPECT_EQ(log_()[0], "draw " + s + " all 1");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The far corner of the rectangle depends on the window's size and is left out of the
    // comparison.
    EXPECT_EQ(log_()[1].rfind("clear " + s + " 0,0,", 0), 0u) << log_()[1];
    EXPECT_NE(log_()[1].find(" current"), std::string::npos);
    // The check above would also accept "not current", because that text contains " current" too.
    // Only both checks together prove that the window was current.
    EXPECT_EQ(log_()[1].find("not current"), std::string::npos);

    gm_2d_rect_type part = {5, 6, 7, 8};
    log_().clear();
    vw_view_window_clear(stage, &part);
    // A clear of a part passes on exactly the given rectangle, while the draw above cleared from
    // the 0,0 corner.
    EXPECT_EQ(log_(), std::vector<std::string>{"clear " + s + " 5,6,7,8 current"});

    // Click and cursor carry the point and modifiers.
    log_().clear();
    gm_2d_point_type p{10, 20};
    vw_view_window_click(stage, &p, 0x100, 7);
    vw_view_window_cursor_set(stage, &p, 0, 7);
    // The modifiers 0x100 appear as 256 in decimal. The cursor handler logs only its window, so
    // for the cursor this line proves the delivery and not the point.
    EXPECT_EQ(log_(), (std::vector<std::string>{"click " + s + " at 10,20 mods 256", "cursor " + s}));

    // Save and restore pass the window-save record after the base.
    log_().clear();
    DT_DATA_HEADER_TYPE_STRUCT** save =
        reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(dt_data_directory_create_f(DT_DATA_KIND_WINDOW_SAVE));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(vw_view_window_save(stage, save));
    EXPECT_FALSE(vw_view_window_restore(stage, save));
    EXPECT_EQ(log_(), (std::vector<std::string>{"save " + s + " record", "restore " + s + " record"}));
    EXPECT_NE(dt_data_field_hndl_get_q_f(save, DT_DATA_KIND_WINDOW_USER_RECT), nullptr);  // the base saved too
    // The test created the save record and disposes it itself; the window only writes to it and
    // reads from it.
    dt_data_dispose(save);

    // Dispose tells the handler before the window goes.
    log_().clear();
    vw_view_window_dispose(stage);
    // The text in s was made while the window existed, so it can still be compared after the
    // dispose.
    EXPECT_EQ(log_(), std::vector<std::string>{"dispose " + s});
    EXPECT_EQ(vw_view_window_obj_get_f(stage), nullptr);
}

TEST_F(MessageLayerTest, ClickHandlerThatClosesItsWindowEndsTheClick)
{
    ASSERT_TRUE(vw_function_table_set(5, kClosingTable));
    const int32_t index = create(5);
    ASSERT_NE(index, -1);
    log_().clear();
    gm_2d_point_type p{10, 20};
    vw_view_window_click(index, &p, 0, 0);
    // The handler logs its own line and then disposes the window, which raises the dispose message
    // from inside the click. Nothing may follow those two lines, since any further click handling
    // would work on a window that no longer exists.
    EXPECT_EQ(log_(), (std::vector<std::string>{"click closes " + std::to_string(index),
                                                "dispose " + std::to_string(index)}));
    EXPECT_EQ(vw_view_window_obj_get_f(index), nullptr);
}

TEST_F(MessageLayerTest, SaveDataReachesEveryWindowOfTheDocument)
{
    ASSERT_TRUE(vw_function_table_set(2, kStageTable));
    ASSERT_TRUE(vw_function_table_set(9, kPictureTable));
    const int32_t a_stage = create(2, 5);
    const int32_t a_picture = create(9, 5);
    const int32_t a_panel = create(7, 5);  // no table: skipped quietly
    const int32_t b_stage = create(2, 6);
    ASSERT_NE(a_panel, -1);
    log_().clear();
    // The document side reaches the windows through this hook, which must be in place before it is
    // called; a null pointer here would crash the test instead of failing it.
    ASSERT_NE(dc_hooks.document_windows_broadcast, nullptr);
    dc_hooks.document_windows_broadcast(5, DC_WINDOW_MESSAGE_SAVE_DATA);
    // The windows answer in the order they were made. The panel of document 5 has no handler, and
    // the stage of document 6 is passed over because its document differs.
    EXPECT_EQ(log_(), (std::vector<std::string>{"save data " + std::to_string(a_stage),
                                                "save data " + std::to_string(a_picture)}));

    // By kind only.
    log_().clear();
    // With -1 for the document, windows of any document qualify, so both stages answer although
    // they belong to documents 5 and 6. The picture window has a handler for the message too, but
    // kind 9 does not match.
    vw_view_window_broadcast(-1, 2, 0, VW_MESSAGE_SAVE_DATA, nullptr);
    EXPECT_EQ(log_(), (std::vector<std::string>{"save data " + std::to_string(a_stage),
                                                "save data " + std::to_string(b_stage)}));
}

TEST_F(MessageLayerTest, OpenUsesTheKindsOpenHandlerWhenThereIsOne)
{
    ASSERT_TRUE(vw_function_table_set(6, kOpenTable));
    ASSERT_TRUE(vw_function_table_set(9, kPictureTable));
    gm_2d_rect_type r = {60, 40, 260, 340};
    const int32_t index = vw_view_window_open_f(6, 4, &r, nullptr);
    ASSERT_NE(index, -1);
    // The handler ran with no window and made a kind 9 window, which is then restored.
    EXPECT_EQ(vw_view_window_kind_get_f(index), 9);
    EXPECT_EQ(vw_view_window_document_id_get_f(index), 4);
    // Only the first line is compared, because the restore that follows the opening logs as well.
    // "none" shows that the handler was called without a window.
    EXPECT_EQ(log_().front(), "open none document 4");
    EXPECT_TRUE(vw_view_window_visable_get_f(index));

    // Without an open handler the window is created from the kind tables.
    const int32_t plain = vw_view_window_open_f(7, -1, &r, nullptr);
    // The -1 document is accepted on this path too, and the kind asked for is the kind that
    // results.
    ASSERT_NE(plain, -1);
    EXPECT_EQ(vw_view_window_kind_get_f(plain), 7);
}

TEST_F(MessageLayerTest, ItemsWithoutClassesRouteThroughTheItemTable)
{
    ASSERT_TRUE(vi_function_table_set(10, kZoomBarTable));
    ASSERT_TRUE(vi_function_table_set(14, kStanceEditTable));
    // Kind 5 has no place in the item directory, so its table is refused. Later tests use this
    // kind for items without any handlers.
    EXPECT_FALSE(vi_function_table_set(5, kZoomBarTable));
    const int32_t index = create(7);
    ASSERT_NE(index, -1);
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    TestView* zoom = make_view<TestView>(w, 31, {0, 0, 20, 100}, "zoom", 10);
    TestView* frame = make_view<TestView>(w, 32, {20, 0, 40, 100}, "frame", 7);
    TestView* edit = make_view<TestView>(w, 33, {40, 0, 60, 100}, "edit", 14);

    EXPECT_EQ(vi_view_item_hndl_get_f(index, 31), zoom);
    EXPECT_EQ(vi_view_item_hndl_get_f(index, 99), nullptr);
    EXPECT_EQ(vi_view_item_hndl_get_f(68, 31), nullptr);
    EXPECT_EQ(vi_view_item_kind_get_f(edit), 14);
    // Indexes count from 0 in the order the items were added, so the second of the three views has
    // index 1. They are separate from the ids 31 to 33.
    EXPECT_EQ(vi_view_item_index_get_f(frame), 1);
    EXPECT_EQ(vi_view_item_index_get_f(nullptr), -1);

    // Values go through messages 19 and 18; a kind without them answers 0.
    vi_view_item_value_set(zoom, 77);
    EXPECT_EQ(vi_view_item_value_get_f(zoom), 77);
    vi_view_item_value_set(frame, 5);
    // The value 5 is dropped because kind 7 has no handler to store it. The answer is 0 and not
    // the 77 still held in g_zoom_value, so no other kind's handler was reached.
    EXPECT_EQ(vi_view_item_value_get_f(frame), 0);
    EXPECT_EQ(vi_view_item_value_get_f(nullptr), 0);

    // Other messages reach the handler with the item current, and the stack is left
    // as it was, handler or not.
    const int16_t depth = ve_view_class::current_view_depth_get_f();
    log_().clear();
    vi_view_item_send(index, 33, VI_MESSAGE_IDLE, nullptr);
    VW_FUNCTION_PARAMETER_TYPE key{};
    key.key.character = 'a';
    key.key.handled = 1;
    vi_view_item_send(index, 33, VI_MESSAGE_KEY, &key);
    vi_view_item_send(index, 32, VI_MESSAGE_IDLE, nullptr);
    vi_view_item_send(index, 99, VI_MESSAGE_IDLE, nullptr);
    // Four sends give two lines: item 32 has no table and item 99 does not exist. The character is
    // 97, the code of 'a'.
    EXPECT_EQ(log_(), (std::vector<std::string>{"idle item 33 current", "key item 33 char 97"}));
    EXPECT_EQ(key.key.handled, 0);
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), depth);

    // Message 0 redraws the item rather than calling a handler.
    log_().clear();
    VW_FUNCTION_PARAMETER_TYPE draw{};
    draw.draw.all = 1;
    vi_view_item_send(index, 32, VI_MESSAGE_DRAW, &draw);
    // The line comes from the view's own update. Kind 7 has no table, so the redraw cannot depend
    // on a handler.
    EXPECT_EQ(log_(), std::vector<std::string>{"frame.update"});
}

TEST_F(MessageLayerTest, ItemInterfaceReachesTheItemAndItsWindow)
{
    const int32_t index = create(7, 3);
    ASSERT_NE(index, -1);
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    TestView* item = make_view<TestView>(w, 40, {0, 0, 20, 100}, "item", 9);
    EXPECT_EQ(vi_view_item_owner_window_id_get_f(item), index);
    // The item reports the document of the window it lies in, here the 3 given when the window was
    // made.
    EXPECT_EQ(vi_view_item_document_id_get_f(item), 3);
    EXPECT_EQ(vi_view_item_owner_window_id_get_f(nullptr), -1);
    EXPECT_EQ(vi_view_item_document_id_get_f(nullptr), -1);
    vi_view_item_user_data_set(item, 1234);
    EXPECT_EQ(vi_view_item_user_data_get_f(item), 1234);

    // Wanting idle time reaches the window's flag, and giving it up clears it again.
    vi_view_item_idle_set(item, 30);
    EXPECT_EQ(item->idle_flag_get_f(), 1);
    EXPECT_EQ(item->idle_time_get_f(), 30);
    // The request is made on the item but read back from its window, which shows that it was
    // passed upwards.
    EXPECT_EQ(vw_view_window_idle_get(index), 1);
    vi_view_item_idle_clear(item);
    EXPECT_EQ(item->idle_flag_get_f(), 0);
    EXPECT_EQ(vw_view_window_idle_get(index), 0);
}

} // namespace

namespace {

// ---- handlers of an old item kind (8, the stance palette view's kind, stands in) ----
int32_t on_old_create(ve_view_class* item, void* b)
{
    // For the create message the block is a plain 32-bit number, the item's data, and not the
    // parameter block that the click and clear handlers receive. Casting it to that type here
    // would read the wrong memory.
    log_().push_back("create " + std::to_string(item->id_get_f()) + " data " +
                     std::to_string(*static_cast<int32_t*>(b)));
    return 0;
}
int32_t on_old_click(ve_view_class* item, void* b)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b);
    log_().push_back("click " + std::to_string(p->mouse.point.y) + "," + std::to_string(p->mouse.point.x) +
                     (vi_current_item_get_f() == item ? " current" : " not current"));
    return 0;
}
int32_t on_old_activate(ve_view_class*, void*)
{
    log_().push_back("activate");
    return 0;
}
int32_t on_old_deactivate(ve_view_class*, void*)
{
    log_().push_back("deactivate");
    return 0;
}
int32_t on_old_clear(ve_view_class*, void* b)
{
    log_().push_back("clear " + rect_text(static_cast<VW_FUNCTION_PARAMETER_TYPE*>(b)->clear.rect));
    return 0;
}
int32_t on_old_dispose(ve_view_class* item, void*)
{
    log_().push_back("dispose " + std::to_string(item->id_get_f()));
    return 0;
}
// There is deliberately no draw row: the test below relies on it when it expects updatable_f to
// answer 0 for this kind.
const FN_TABLE_RECORD_TYPE kOldItemTable[] = {
    {VI_MESSAGE_CREATE, as_fn(on_old_create)},
    {VI_MESSAGE_CLEAR, as_fn(on_old_clear)},
    {VI_MESSAGE_CLICK, as_fn(on_old_click)},
    {VI_MESSAGE_DEACTIVATE, as_fn(on_old_deactivate)},
    {VI_MESSAGE_ACTIVATE, as_fn(on_old_activate)},
    {VI_MESSAGE_DISPOSE, as_fn(on_old_dispose)},
    {-1, nullptr},
};

constexpr int16_t kDottedPattern = 4;
int32_t g_action_calls = 0;
// Each call gives a new value, 10 and then 20, so the result shows both that the action ran and
// that it ran once per request.
int32_t counted_action(vic_view_item_class*) { return ++g_action_calls * 10; }

TEST_F(MessageLayerTest, AnOldItemRaisesItsKindsMessagesFromItsOperations)
{
    ASSERT_TRUE(vi_function_table_set(8, kOldItemTable));
    const int32_t index = create(7);
    ASSERT_NE(index, -1);
    log_().clear();
    // The 777 next to the end is the item's data, which comes back in the create line.
    ve_view_class* item = vi_view_item_create_f(index, 50, 8, 10, 20, 40, 120, 0, 0, 0, 0, 0, 777, "");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(vi_view_item_hndl_get_f(index, 50), item);
    EXPECT_EQ(vi_view_item_kind_get_f(item), 8);
    EXPECT_EQ(vi_view_item_create_f(68, 51, 8, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, ""), nullptr) << "no such window";

    const int16_t depth = ve_view_class::current_view_depth_get_f();
    gm_2d_point_type at = {15, 25};
    // The point 15,25 lies inside the item, which starts at 10,20 and ends at 40,120. The 1 means
    // that the click was handled.
    EXPECT_EQ(item->click_f(&at, 0, 0), 1);
    // The activate calls below log one message only if the item starts inactive, so this
    // precondition is checked first.
    ASSERT_EQ(item->active_get_f(), 0) << "an item starts inactive in a window in the back";
    item->activate();
    item->activate();  // already active: no second message
    item->deactivate();
    gm_2d_rect_type part = {12, 22, 18, 28};
    item->clear(&part);
    // Click and clear make the item current while their handlers run; the unchanged depth shows
    // that each of them took it off the stack again.
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), depth);
    EXPECT_EQ(log_(), (std::vector<std::string>{"create 50 data 777", "click 15,25 current", "activate",
                                                "deactivate", "clear " + rect_text(part)}));

    // The kind's table has no draw handler, so the item redraw passes it by; a kind the
    // directory does not list draws as any item.
    auto* old_item = dynamic_cast<vio_view_item_old_class*>(item);
    // updatable_f belongs to the old item class, so the general view pointer has to be cast before
    // it can be asked.
    ASSERT_NE(old_item, nullptr);
    EXPECT_EQ(old_item->updatable_f(), 0);
    vio_view_item_old_class* unlisted = view_item_create_f(vw_view_window_obj_get_f(index), 52, 5, 0, 0, 10, 10, 0, "");
    ASSERT_NE(unlisted, nullptr);
    EXPECT_EQ(unlisted->updatable_f(), 1);
    gm_2d_point_type nowhere = {1, 1};
    EXPECT_EQ(unlisted->click_f(&nowhere, 0, 0), 0) << "no click handler";

    log_().clear();
    vi_view_item_dispose(item);
    EXPECT_EQ(log_(), std::vector<std::string>{"dispose 50"});
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(MessageLayerTest, TheOldItemInterfaceKeepsTheItemsWordsBoundsAndAction)
{
    const int32_t index = create(7);
    ASSERT_NE(index, -1);
    ve_view_class* item = vi_view_item_create_f(index, 60, 5, 10, 20, 40, 120, 0, 0, 0, 0, 0, 0, "");
    ASSERT_NE(item, nullptr);

    // The null calls further down answer 0 without reporting an error, which the check at the end
    // of the test confirms.
    vi_view_item_machine_data_set(item, 0x5151);
    EXPECT_EQ(vi_view_item_machine_data_get_f(item), 0x5151);
    EXPECT_EQ(vi_view_item_machine_data_get_f(nullptr), 0);

    g_action_calls = 0;
    EXPECT_EQ(vi_view_item_action_do(item), 0) << "no action set";
    vi_view_item_action_set(item, counted_action);
    EXPECT_EQ(vi_view_item_action_do(item), 10);
    EXPECT_EQ(vi_view_item_action_do(item), 20);
    EXPECT_EQ(vi_view_item_action_do(nullptr), 0);

    vi_view_item_bounds_set(item, 5, 6, 50, 160, 300, 200);
    int16_t max_h = 0, max_v = 0;
    static_cast<vic_view_item_class*>(item)->max_get(&max_h, &max_v);
    // The first four numbers of the bounds call are the anchors and the last two the maximum size,
    // horizontal before vertical: 300 and then 200.
    EXPECT_EQ(max_h, 300);
    EXPECT_EQ(max_v, 200);
    gm_2d_rect_type anchors{};
    item->bound_relative_get(&anchors);
    EXPECT_EQ(rect_text(anchors), rect_text(gm_2d_rect_type{5, 6, 50, 160}));

    // The pattern lines up with the current view's origin.
    vi_current_item_push_set(item);
    int16_t h = 0, v = 0;
    item->origin_get(&h, &v);
    gm_pattern_and_line_style_aligned_set(kDottedPattern, h, v);
    const pl::Pattern aligned = pl::pen_pattern();
    // The pen is blanked after the expected pattern has been taken. Otherwise the second reading
    // could be the first pattern still in place, and the comparison would pass even if the call
    // under test did nothing.
    pl::pen_pattern_set(pl::Pattern{});
    vi_current_item_pattern_set(kDottedPattern);
    const pl::Pattern set = pl::pen_pattern();
    // Balances the push above; the item must stay current until the pattern has been set, because
    // the alignment uses its origin.
    vi_current_item_pop();
    bool any = false;
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(set.rows[row], aligned.rows[row]) << row;
        any = any || set.rows[row] != 0;
    }
    // Two blank patterns would also compare equal row by row, so at least one row must have a bit
    // set for the comparison to mean anything.
    EXPECT_TRUE(any) << "the pattern list has no pattern " << kDottedPattern;
    EXPECT_FALSE(em_error_occurred_f());
}

} // namespace
