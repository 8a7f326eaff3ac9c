// The window registry: slots and window indices, creation by kind from the kind
// tables, searches in slot and on-screen order, kind hiding, layering upkeep, idle
// dispatch, the redraw-interrupt timer and the answers it gives the shell and the
// documents module.
#include <cstring>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "en_environment.h"
#include "ct_command_tables.h"
#include "ut_utilities.h"
#include "views_fixture.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"

namespace {

// A window whose contents can fail and whose calls are logged.
class LoggedWindow : public vwc_view_window_class {
public:
    // Static, since create_e runs inside the creation call, before a test has any object to set a
    // flag on. It stays set across windows until reset_registry clears it.
    static inline bool fail_create = false;
    static inline int32_t dispose_in_idle = -1;  // disposes this index from its idle call
    static inline int32_t refuse_close = -1;     // this index refuses to close
    uint8_t close_f(uint8_t option) override
    {
        // Refuses before the base class is asked, so nothing of the window is taken down. The
        // default -1 matches no window.
        if (id_get_f() == refuse_close) return 0;
        return vwc_view_window_class::close_f(option);
    }
    // There is no return value; the reported error is what tells the creation code that the
    // contents failed.
    void create_e() override
    {
        if (fail_create) em_error_report(-108, EM_CLASS_MEMORY_MGR);
    }
    void idle() override
    {
        // Logged before the disposal below, so the log shows the order in which the windows were
        // reached.
        views_log().push_back("idle " + std::to_string(id_get_f()));
        if (dispose_in_idle != -1) {
            const int32_t victim = dispose_in_idle;
            // Cleared before the disposal, so windows called later in the same walk don't dispose
            // the index again. The copy in victim keeps the number for the call.
            dispose_in_idle = -1;
            vw_view_window_dispose(victim);
        }
    }
    void activate() override
    {
        vwc_view_window_class::activate();
        // The base class goes first, so the entry appears after the window has been activated.
        views_log().push_back("activate " + std::to_string(id_get_f()));
    }
};

// The factory put into the kind tables by SetUp. The registry calls it when a window of one of
// those kinds is created.
vwc_view_window_class* logged_window_new()
{
    return new LoggedWindow;
}

class WindowRegistryTest : public ViewsTest {
protected:
    void SetUp() override
    {
        // The reset comes before the hooks and class functions for the same reason as in any
        // fixture with shared state: the registry is global, and a reset afterwards could remove
        // what was just installed.
        ViewsTest::SetUp();
        reset_registry();
        vw_view_window_hooks_install();
        // Every kind the tests create gets the logged class.
        for (int16_t kind : {1, 2, 14, 15, 7, 41}) vw_class_function_new_set(kind, logged_window_new);
        en_active_set(1);
    }
    void TearDown() override
    {
        // Disposal needs the registry, so it comes before the reset, which would otherwise forget
        // windows that still have a platform window.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        reset_registry();
        ViewsTest::TearDown();
    }
    static void reset_registry()
    {
        vw_view_window_test_reset();
        vwh_test_reset();
        dc_test_reset();
        cm_test_reset();
        // These switches belong to the class and outlive a test, so one left set would make
        // creation, idle or closing misbehave in the next.
        LoggedWindow::fail_create = false;
        LoggedWindow::dispose_in_idle = -1;
        LoggedWindow::refuse_close = -1;
    }

    // A window of a kind with the logged class (kinds 1, 2, 7, 14, 15, 41).
    int32_t create(int16_t kind, int32_t document = -1, int16_t left = 40)
    {
        // The sum left + 300 is computed as an int, and a braced initialiser doesn't accept the
        // narrowing without the cast. The window is 200 high and 300 wide.
        gm_2d_rect_type r = {60, left, 260, int16_t(left + 300)};
        return vw_view_window_create_f(kind, document, &r, 0, "Window");
    }

    // Collects the indices front to back by passing the last one found back in until the search
    // gives -1. Windows that aren't visible are included, which lets the tests check stacking
    // without showing anything.
    static std::vector<int32_t> on_screen()
    {
        std::vector<int32_t> order;
        for (int32_t i = vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 1); i != -1;
             i = vw_view_window_find_f(-1, -1, i, 1))
            order.push_back(i);
        return order;
    }
};

TEST_F(WindowRegistryTest, IndicesOutsideTheRegistryGiveNeutralAnswers)
{
    EXPECT_EQ(vw_view_window_obj_get_f(-1), nullptr);
    // The registry has seventy slots, so 69 is the last index and 70 the first one outside. Index
    // 5 below is inside but empty; both cases must give an answer without reading an object.
    EXPECT_EQ(vw_view_window_obj_get_f(70), nullptr);
    EXPECT_EQ(vw_view_window_kind_get_f(5), -1);
    EXPECT_EQ(vw_view_window_document_id_get_f(5), -1);
    EXPECT_EQ(vw_view_window_visable_get_f(5), 0);
    EXPECT_EQ(vw_view_window_close_f(5, 0), 0);
    EXPECT_EQ(vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 0), -1);
    EXPECT_EQ(vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 1), -1);
}

TEST_F(WindowRegistryTest, CreationTakesTheKindRowAndTheLowestFreeSlot)
{
    const int32_t a = create(2);
    const int32_t b = create(7);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    vwc_view_window_class* w = vw_view_window_obj_get_f(b);
    EXPECT_EQ(w->id_get_f(), b);
    // The platform window carries the registry index as its reference, which leads from a platform
    // window back to its object.
    EXPECT_EQ(pl::window_reference(w->window_id_get_f()), b);
    EXPECT_EQ(vw_view_window_layer_get_f(b), 3);
    EXPECT_EQ(vw_view_window_visable_get_f(b), 1);  // the control panel row is initially visible
    EXPECT_EQ(vw_view_window_visable_get_f(a), 0);  // the stage row is not
    int16_t min_w, min_h, max_w, max_h;
    // The limits come from the kind row through the four pointers. Kind 2 may be resized; kind 7
    // below answers 0.
    EXPECT_EQ(vw_view_window_resizable_f(a, &min_w, &min_h, &max_w, &max_h), 1);
    EXPECT_EQ(min_w, 20);
    EXPECT_EQ(min_h, 40);
    EXPECT_EQ(max_w, 8000);
    EXPECT_EQ(vw_view_window_resizable_f(b, &min_w, &min_h, &max_w, &max_h), 0);

    vw_view_window_dispose(a);
    EXPECT_EQ(vw_view_window_obj_get_f(a), nullptr);
    // Slot 1 is still taken by b, so the new window gets 0 and not the next number after the
    // highest.
    EXPECT_EQ(create(2), 0);  // the freed slot is taken again
}

TEST_F(WindowRegistryTest, AKindWithoutAClassOfItsOwnGetsTheDefaultClassAndItsRow)
{
    gm_2d_rect_type r = {60, 40, 160, 240};
    const int32_t palette = vw_view_window_create_f(VW_KIND_STANCE_PALETTE, -1, &r, 77, "Palette");
    ASSERT_NE(palette, -1);
    vwc_view_window_class* w = vw_view_window_obj_get_f(palette);
    // A null result from the cast shows that the object isn't a LoggedWindow: SetUp gave this kind
    // no class function, so the default class is used.
    EXPECT_EQ(dynamic_cast<LoggedWindow*>(w), nullptr);
    EXPECT_EQ(w->window_layer_get_f(), 4);
    EXPECT_EQ(w->resizeable_get_f(), 0);
    EXPECT_EQ(vw_view_window_user_data_get_f(palette), 77);
    EXPECT_FALSE(pl::window_style(w->window_id_get_f()).grow_box);  // definition 52: a floating window
    EXPECT_EQ(pl::window_title(w->window_id_get_f()), "Palette");
}

TEST_F(WindowRegistryTest, KindsOutsideTheTableCreateNothing)
{
    gm_2d_rect_type r = {60, 40, 160, 240};
    // Kind 42 is just past the end of the table, whose last row is 41. The negative kind checks
    // the other end, and neither may leave a window behind.
    EXPECT_EQ(vw_view_window_create_f(42, -1, &r, 0, ""), -1);
    EXPECT_EQ(vw_view_window_create_f(-3, -1, &r, 0, ""), -1);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 0), -1);
    // Both calls would write a mark into a row, so they have to check the kind before touching the
    // table.
    vw_view_windows_hide(500);  // no row to mark
    vw_view_windows_show(-1);
}

TEST_F(WindowRegistryTest, The71stWindowFailsAndLeavesTheSeventyUntouched)
{
    std::vector<int32_t> platform_windows;
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) {
        // An empty registry fills from slot 0 upwards, so the index equals the loop counter.
        ASSERT_EQ(create(2), i);
        // Remembered so that the end of the test can tell an untouched window from one that was
        // replaced in the same slot.
        platform_windows.push_back(vw_view_window_obj_get_f(i)->window_id_get_f());
    }
    const size_t windows_before = pl::windows_front_to_back().size();
    EXPECT_EQ(create(2), -1);
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    // Reads the first report, the root of the failure, and not a later one that may follow from
    // it.
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(code, VW_ERROR_NO_FREE_SLOT);
    EXPECT_EQ(error_class, EM_CLASS_VIEW_WINDOW);
    // The count is unchanged, so the failed creation left no platform window without a registry
    // entry.
    EXPECT_EQ(pl::windows_front_to_back().size(), windows_before);
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) {
        ASSERT_NE(vw_view_window_obj_get_f(i), nullptr);
        EXPECT_EQ(vw_view_window_obj_get_f(i)->window_id_get_f(), platform_windows[size_t(i)]);
    }
}

TEST_F(WindowRegistryTest, FailingContentsLeaveNoSlotAndNoPlatformWindow)
{
    LoggedWindow::fail_create = true;
    // The contents are made after the window has begun to exist, so the failure has to undo both
    // the slot and the platform window.
    EXPECT_EQ(create(2), -1);
    EXPECT_EQ(vw_view_window_obj_get_f(0), nullptr);
    EXPECT_TRUE(pl::windows_front_to_back().empty());
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    // Two errors are reported here: create_e's -108 comes first and the registry's own follows.
    // Reading the latest therefore gives the registry's code.
    ASSERT_TRUE(em_error_get(&code, &error_class, &level));  // the latest report
    EXPECT_EQ(code, VW_ERROR_CONTENTS_FAILED);
    EXPECT_EQ(error_class, EM_CLASS_VIEW_WINDOW);
}

TEST_F(WindowRegistryTest, WindowNumbersCountPerDocumentAndKind)
{
    const int32_t a = create(2, 3);
    const int32_t b = create(2, 3);
    const int32_t c = create(2, 4);
    const int32_t d = create(15, 3);
    // The number belongs to the pair of document and kind: a and b share document 3 and kind 2 and
    // get 1 and 2, while c differs in document and d in kind, so both start at 1.
    EXPECT_EQ(vw_view_window_number_get_f(a), 1);
    EXPECT_EQ(vw_view_window_number_get_f(b), 2);
    EXPECT_EQ(vw_view_window_number_get_f(c), 1);
    EXPECT_EQ(vw_view_window_number_get_f(d), 1);
    // Without a document the search matches every document of the kind.
    EXPECT_EQ(vw_view_window_number_get_f(create(2, -1)), 3);
    EXPECT_EQ(vw_view_window_number_highest_get_f(4, 2), 1);
    // No window belongs to document 9, and 0 says so; real numbers start at 1.
    EXPECT_EQ(vw_view_window_number_highest_get_f(9, 2), 0);
}

TEST_F(WindowRegistryTest, SearchesInSlotOrderAndOnScreenOrder)
{
    const int32_t doc_a = create(2, 1);   // slot 0
    const int32_t palette = create(14);   // slot 1, layer 4
    const int32_t doc_b = create(2, 2);   // slot 2
    const int32_t panel = create(7);      // slot 3, layer 3
    // Slot order.
    EXPECT_EQ(vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 0), doc_a);
    // The arguments are document, kind, the index to continue after, and the order, where 0 means
    // slots and 1 the screen. A -1 for document or kind matches anything. The palette in slot 1 is
    // passed over because its kind is 14.
    EXPECT_EQ(vw_view_window_find_f(-1, 2, doc_a, 0), doc_b);
    // The panel sits in the last used slot, so nothing follows it.
    EXPECT_EQ(vw_view_window_find_f(-1, -1, panel, 0), -1);
    EXPECT_EQ(vw_view_window_find_f(2, -1, VW_FIND_FROM_START, 0), doc_b);
    // Passes over the palette in slot 1, which has no document, and reaches the next window that
    // has one.
    EXPECT_EQ(vw_view_window_document_find_f(-1, -1, doc_a, 0), doc_b);
    // On screen: layers first (3, 4, then the documents, the newest in front).
    EXPECT_EQ(on_screen(), (std::vector<int32_t>{panel, palette, doc_b, doc_a}));
    EXPECT_EQ(vw_view_window_find_layer_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT), doc_b);
    EXPECT_EQ(vw_view_window_find_layer_f(-1, -1, doc_b, 1, VW_WINDOW_LAYER_DOCUMENT), doc_a);
    // The stage rows are not initially visible: no visible document window yet.
    EXPECT_EQ(vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT), -1);
    vw_view_window_show(doc_a);
    // Window doc_b is in front but still hidden, so the search goes past it to doc_a.
    EXPECT_EQ(vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT), doc_a);
    // Continuing after an index without a window finds nothing.
    EXPECT_EQ(vw_view_window_find_f(-1, -1, 40, 1), -1);
}

TEST_F(WindowRegistryTest, FirstDocumentWindowOnlyYieldsOneWindowPerDocument)
{
    const int32_t a1 = create(2, 1);
    const int32_t a2 = create(2, 1);
    const int32_t b1 = create(2, 2);
    const int32_t loose = create(2, -1);
    std::vector<int32_t> found;
    // Both passes hand in document -1, kind 2, slot order and any layer; the last argument
    // switches the strict mode. Window a2 is left out because a1 already stands for document 1,
    // while the loose window counts by itself.
    for (int32_t i = vw_view_window_find_first_document_window_only_f(-1, 2, VW_FIND_FROM_START, 0, -1, 0); i != -1;
         i = vw_view_window_find_first_document_window_only_f(-1, 2, i, 0, -1, 0))
        found.push_back(i);
    EXPECT_EQ(found, (std::vector<int32_t>{a1, b1, loose}));
    (void)a2;
    // Strict: a window without a document counts only when it is the first of all.
    EXPECT_EQ(vw_view_window_find_first_document_window_only_f(-1, 2, b1, 0, -1, 1), -1);
}

TEST_F(WindowRegistryTest, BringToFrontKeepsSmallerLayersInFront)
{
    const int32_t doc_a = create(2);
    const int32_t panel = create(7);
    const int32_t doc_b = create(2);
    ASSERT_EQ(on_screen(), (std::vector<int32_t>{panel, doc_b, doc_a}));
    // Selecting moves doc_a to the front of its own layer only; the panel in layer 3 stays ahead
    // of the documents.
    vw_view_window_select(doc_a);
    EXPECT_EQ(on_screen(), (std::vector<int32_t>{panel, doc_a, doc_b}));
    // With -1 instead of a window the target goes to the back.
    vw_view_window_send_behind(doc_a, -1);
    EXPECT_EQ(on_screen(), (std::vector<int32_t>{panel, doc_b, doc_a}));
    vw_view_window_send_behind(doc_a, doc_b);  // directly in front of doc_b
    EXPECT_EQ(on_screen(), (std::vector<int32_t>{panel, doc_a, doc_b}));
}

TEST_F(WindowRegistryTest, HidingAKindTwiceHidesOnceAndShowingKeepsTheStackingOrder)
{
    gm_2d_rect_type r = {60, 40, 160, 240};
    std::vector<int32_t> palettes;
    for (int i = 0; i < 3; ++i) {
        palettes.push_back(vw_view_window_create_f(VW_KIND_STANCE_PALETTE, -1, &r, 0, "P"));
        vw_view_window_show(palettes.back());
    }
    const int32_t doc = create(2);
    // The newest palette is in front after creation, so the order is 2, 1, 0. Selecting the middle
    // one makes it 1, 2, 0, an order that plain re-creation in slot order wouldn't produce.
    vw_view_window_select(palettes[1]);
    const std::vector<int32_t> before = on_screen();
    ASSERT_EQ(before, (std::vector<int32_t>{palettes[1], palettes[2], palettes[0], doc}));

    // Besides hiding the windows this marks the ones it hid, so that the matching show knows which
    // to bring back.
    vw_view_windows_hide(VW_KIND_STANCE_PALETTE);
    for (int32_t p : palettes) {
        EXPECT_EQ(vw_view_window_visable_get_f(p), 0);
        EXPECT_EQ(vw_view_window_kind_hidden(p), 1);
    }
    // A second hide marks nothing again: a palette shown meanwhile stays shown.
    vw_view_window_show(palettes[0]);
    vw_view_windows_hide(VW_KIND_STANCE_PALETTE);
    EXPECT_EQ(vw_view_window_visable_get_f(palettes[0]), 1);
    // Hides the palette by hand again, so all three are hidden before the kind is shown.
    vw_view_window_hide(palettes[0]);

    vw_view_windows_show(VW_KIND_STANCE_PALETTE);
    // The mark on the kind's row has to go too, or the next hide would take the kind as already
    // hidden and do nothing.
    EXPECT_EQ(vwt_view_window_template_array[VW_KIND_STANCE_PALETTE].kind_hidden, 0);
    for (int32_t p : palettes) {
        EXPECT_EQ(vw_view_window_visable_get_f(p), 1);
        EXPECT_EQ(vw_view_window_kind_hidden(p), 0);
    }
    // Showing several windows one after another could easily bring the last one to the front, so
    // the whole order is compared with the one before the hide.
    EXPECT_EQ(on_screen(), before);
}

TEST_F(WindowRegistryTest, Command67TogglesThePalettesAndItsMenuText)
{
    int16_t menu = 0, item = 0;
    ASSERT_TRUE(cm_command_menu_find_f(VW_COMMAND_PALETTES_HIDE, &menu, &item));
    // The menu is built just long enough to contain the command's item, with a known text in the
    // places added, so that a changed text can be told from one left alone.
    pl::menu_set(menu, "Palettes");
    while (pl::menu_item_count(menu) < item) pl::menu_item_append(menu, "unchanged");
    char text[256];
    // The last argument selects what the call does: 0 only asks whether the command is available
    // and refreshes the menu text, 1 carries it out. With no palette open it answers 0 and leaves
    // the text alone.
    EXPECT_EQ(vw_view_windows_command_function_hide(VW_COMMAND_PALETTES_HIDE, 0, 0, 0), 0);  // no palette
    cm_command_string_get_f(VW_COMMAND_PALETTES_HIDE, text, 256);
    EXPECT_STREQ(text, "unchanged");
    gm_2d_rect_type r = {60, 40, 160, 240};
    const int32_t p = vw_view_window_create_f(VW_KIND_STANCE_PALETTE, -1, &r, 0, "P");
    vw_view_window_show(p);

    EXPECT_EQ(vw_view_windows_command_function_hide(VW_COMMAND_PALETTES_HIDE, 0, 0, 0), 1);
    cm_command_string_get_f(VW_COMMAND_PALETTES_HIDE, text, 256);
    EXPECT_STREQ(text, "Hide Stance Palettes");
    // Carrying out the command switches the palettes and renames the item in the same call, so the
    // text already names the opposite action without another query.
    EXPECT_EQ(vw_view_windows_command_function_hide(VW_COMMAND_PALETTES_HIDE, 0, 0, 1), 1);
    EXPECT_EQ(vw_view_window_visable_get_f(p), 0);
    cm_command_string_get_f(VW_COMMAND_PALETTES_HIDE, text, 256);
    EXPECT_STREQ(text, "Show Stance Palettes");
    EXPECT_EQ(vw_view_windows_command_function_hide(VW_COMMAND_PALETTES_HIDE, 0, 0, 1), 1);
    EXPECT_EQ(vw_view_window_visable_get_f(p), 1);
    cm_command_string_get_f(VW_COMMAND_PALETTES_HIDE, text, 256);
    EXPECT_STREQ(text, "Hide Stance Palettes");
    // An option other than 0 and 1 is answered with 255.
    EXPECT_EQ(vw_view_windows_command_function_hide(VW_COMMAND_PALETTES_HIDE, 0, 0, 2), 255);
}

TEST_F(WindowRegistryTest, UpkeepActivatesTheFrontWindowOfEveryLayer)
{
    const int32_t doc_a = create(2);
    const int32_t doc_b = create(2);
    const int32_t panel = create(7);
    const int32_t browser = create(14);
    // The panel isn't in the list because its kind is visible from the start.
    for (int32_t i : {doc_a, doc_b, browser}) vw_view_window_show(i);
    // This only sets a mark; the next call does the work and clears the mark. Several changes can
    // so share one pass.
    vw_view_window_layer_maintain();
    vw_view_window_layer_maintain_do();
    EXPECT_EQ(vw_view_window_active_get_f(panel), 1);
    EXPECT_EQ(vw_view_window_active_get_f(browser), 1);
    // Windows doc_a and doc_b share a layer. The later one is in front and gets activated, and the
    // platform highlight checked below follows the same choice.
    EXPECT_EQ(vw_view_window_active_get_f(doc_b), 1);
    EXPECT_EQ(vw_view_window_active_get_f(doc_a), 0);
    EXPECT_TRUE(pl::window_hilited(vw_view_window_obj_get_f(doc_b)->window_id_get_f()));
    EXPECT_FALSE(pl::window_hilited(vw_view_window_obj_get_f(doc_a)->window_id_get_f()));
    EXPECT_EQ(vw_view_window_layer_maintain_flag_get_f(), 0);
}

TEST_F(WindowRegistryTest, UpkeepWithAModalUpLeavesOnlyItActive)
{
    const int32_t doc = create(2);
    const int32_t panel = create(7);
    vw_view_window_show(doc);
    vw_view_window_layer_maintain_do();
    ASSERT_EQ(vw_view_window_active_get_f(doc), 1);
    // Deactivated by hand, so that a pass which ran without the mark would show up by making it
    // active again.
    vw_view_window_deactivate(doc);
    vw_view_window_layer_maintain_do();  // not marked: nothing happens
    EXPECT_EQ(vw_view_window_active_get_f(doc), 0);

    gm_2d_rect_type r = {80, 80, 180, 280};
    const int32_t dialog = vw_view_window_create_f(21, -1, &r, 0, "Dialog");
    vw_view_window_show(dialog);
    vw_view_window_layer_maintain();
    vw_view_window_layer_maintain_do();
    EXPECT_EQ(vw_view_window_active_get_f(dialog), 1);
    // The panel is the front window of its layer and would be active without the dialog, as the
    // test above shows.
    EXPECT_EQ(vw_view_window_active_get_f(panel), 0);
    EXPECT_EQ(vw_view_window_active_get_f(doc), 0);
}

TEST_F(WindowRegistryTest, UpkeepDoesNothingWithTheWindowSwitcherInFront)
{
    const int32_t doc = create(2);
    vw_view_window_show(doc);
    gm_2d_rect_type r = {80, 80, 180, 280};
    const int32_t switcher = vw_view_window_create_f(VW_KIND_WINDOW_SWITCHER, -1, &r, 0, "");
    vw_view_window_show(switcher);
    vw_view_window_layer_maintain();
    vw_view_window_layer_maintain_do();
    EXPECT_EQ(vw_view_window_active_get_f(doc), 0);
    EXPECT_EQ(vw_view_window_active_get_f(switcher), 0);
    // The mark is cleared although no window was activated, so the request doesn't stay pending.
    EXPECT_EQ(vw_view_window_layer_maintain_flag_get_f(), 0);
}

TEST_F(WindowRegistryTest, UpkeepBringsTheFrontVisibleDocumentBeforeHiddenOnesAndKeepsNoError)
{
    const int32_t shown = create(2);
    const int32_t hidden = create(2);  // in front, not visible
    vw_view_window_show(shown);
    // The newer window is in front even though it is hidden; upkeep has to move the visible one
    // past it.
    ASSERT_EQ(on_screen().at(0), hidden);
    em_error_report(-108, EM_CLASS_MEMORY_MGR);
    // An error is already waiting before the pass. Comparing the count afterwards shows that
    // upkeep neither adds reports nor removes those of others.
    const int16_t errors = em_error_count_get_f();
    vw_view_window_layer_maintain();
    vw_view_window_layer_maintain_do();
    EXPECT_EQ(on_screen().at(0), shown);
    EXPECT_EQ(vw_view_window_active_get_f(shown), 1);
    EXPECT_EQ(em_error_count_get_f(), errors);
}

TEST_F(WindowRegistryTest, IdleGoesToTheLatestStampFirstThenToEveryOtherWindow)
{
    const int32_t a = create(2);
    const int32_t b = create(2);
    const int32_t c = create(2);
    // The count needs both the idle flag and visibility. Here the flags are missing, further down
    // the windows are hidden, and only after a is shown does it reach 1.
    EXPECT_EQ(vw_view_windows_idle_count_f(), 0);
    vw_view_window_obj_get_f(a)->idle_flag_set(1);
    vw_view_window_obj_get_f(b)->idle_flag_set(1);
    vw_view_window_obj_get_f(a)->idle_time_set(100);
    vw_view_window_obj_get_f(b)->idle_time_set(200);
    EXPECT_EQ(vw_view_windows_idle_count_f(), 0);  // none is visible
    vw_view_window_show(a);
    EXPECT_EQ(vw_view_windows_idle_count_f(), 1);

    views_log().clear();
    vw_view_window_idle();
    // Window b has the later stamp, 200 against 100, and goes first. The rest follow front to
    // back, c before a, and b isn't called twice. Window c gets its call without an idle flag, and
    // hidden windows are called too.
    EXPECT_EQ(views_log(), (std::vector<std::string>{"idle " + std::to_string(b), "idle " + std::to_string(c),
                                                     "idle " + std::to_string(a)}));
}

TEST_F(WindowRegistryTest, IdlePauseNestsAndExtraResumesStayAtZero)
{
    create(2);
    // If the counter went down to -1 here, the pause below would only bring it to 0 and the idle
    // call would still run.
    vw_view_window_idle_resume();  // below zero is not kept
    vw_view_window_idle_pause();
    views_log().clear();
    vw_view_window_idle();
    EXPECT_TRUE(views_log().empty());
    vw_view_window_idle_resume();
    vw_view_window_idle();
    // One window exists, so one entry shows that a single resume balanced the single pause.
    EXPECT_EQ(views_log().size(), 1u);
}

TEST_F(WindowRegistryTest, AnIdleCallThatDisposesAnotherWindowEndsNoWalkInFreedMemory)
{
    const int32_t a = create(2);
    const int32_t b = create(2);
    const int32_t c = create(2);
    vw_view_window_obj_get_f(a)->idle_flag_set(1);
    // The flag and stamp put a first, so b is disposed before the walk reaches the other windows.
    vw_view_window_obj_get_f(a)->idle_time_set(50);
    LoggedWindow::dispose_in_idle = b;
    views_log().clear();
    vw_view_window_idle();
    EXPECT_EQ(vw_view_window_obj_get_f(b), nullptr);
    // Window b is gone when its turn would come: it gets no call, and the walk still goes on to c.
    EXPECT_EQ(views_log(), (std::vector<std::string>{"idle " + std::to_string(a), "idle " + std::to_string(c)}));
}

TEST_F(WindowRegistryTest, CloseAllStopsAtTheFirstRefusal)
{
    const int32_t a = create(15);
    const int32_t b = create(15);
    const int32_t c = create(15);
    LoggedWindow::refuse_close = b;
    // The windows are closed in slot order: a goes, b refuses and ends the run with 0, and c isn't
    // asked.
    EXPECT_EQ(vw_view_window_close_all_f(15, 1), 0);
    EXPECT_EQ(vw_view_window_obj_get_f(a), nullptr);
    EXPECT_NE(vw_view_window_obj_get_f(b), nullptr);
    EXPECT_NE(vw_view_window_obj_get_f(c), nullptr);  // later windows stay open
    LoggedWindow::refuse_close = -1;
    // Kind -1 takes in all kinds. With the refusal switched off, the two remaining windows close
    // and the answer is 1.
    EXPECT_EQ(vw_view_window_close_all_f(-1, 1), 1);
    EXPECT_EQ(vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 0), -1);
    // Closing windows leaves the upkeep mark set, because the front window of a layer may have
    // changed.
    EXPECT_EQ(vw_view_window_layer_maintain_flag_get_f(), 1);
}

TEST_F(WindowRegistryTest, DocumentHooksAnswerFromTheRegistry)
{
    const int32_t a = create(2, 5);
    const int32_t b = create(15, 5);
    const int32_t other = create(2, 6);
    int32_t indexes[8];
    int16_t kinds[8];
    // The hook fills both arrays in step, in slot order, and answers the number of entries
    // written.
    ASSERT_EQ(dc_hooks.document_windows_get(5, indexes, kinds, 8), 2);
    EXPECT_EQ(indexes[0], a);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(indexes[1], b);
    EXPECT_EQ(kinds[1], 15);
    // The last argument is the room in the arrays: two windows match, but only one is written and
    // counted.
    EXPECT_EQ(dc_hooks.document_windows_get(5, indexes, kinds, 1), 1);
    // Here -1 isn't a wildcard as it is in the searches; windows without a document aren't handed
    // out.
    EXPECT_EQ(dc_hooks.document_windows_get(-1, indexes, kinds, 8), 0);

    vw_view_window_show(a);
    vw_view_window_show(other);
    int32_t documents[8];
    ASSERT_EQ(dc_hooks.visible_window_documents_get(VW_WINDOW_LAYER_DOCUMENT, documents, 8), 2);
    // Window other was created after a and stands in front of it, so its document 6 comes first.
    // Window b was not shown and adds nothing.
    EXPECT_EQ(documents[0], 6);  // front to back
    EXPECT_EQ(documents[1], 5);

    dc_hooks.window_title_set(a, "Dance 1:1");
    char title[VWC_TITLE_SIZE];
    vw_view_window_obj_get_f(a)->title_get(title);
    EXPECT_STREQ(title, "Dance 1:1");

    // Only the windows of document 5 go; the window of document 6 must survive until the call for
    // all windows.
    dc_hooks.document_windows_dispose(5);
    EXPECT_EQ(vw_view_window_obj_get_f(a), nullptr);
    EXPECT_EQ(vw_view_window_obj_get_f(b), nullptr);
    EXPECT_NE(vw_view_window_obj_get_f(other), nullptr);
    dc_hooks.all_windows_dispose();
    EXPECT_EQ(vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 0), -1);
    EXPECT_TRUE(pl::windows_front_to_back().empty());
}

TEST_F(WindowRegistryTest, ShellHooksAnswerFromTheRegistry)
{
    const int32_t doc = create(2, 3);
    const int32_t panel = create(7);
    vw_view_window_show(doc);
    EXPECT_EQ(in_hooks.view_windows_initialize, &vw_initialize);
    EXPECT_TRUE(ct_command_function_bound_f("vw_view_windows_command_function_hide"));
    // The arguments are kind, layer and whether the window must be visible. With -1 for the kind,
    // the layer alone decides.
    EXPECT_EQ(vwh_hooks.front_window_find(-1, VW_WINDOW_LAYER_DOCUMENT, 1), doc);
    EXPECT_EQ(vwh_hooks.front_window_find(7, -1, 0), panel);
    EXPECT_EQ(vwh_hooks.document_front_window_find(3, -1), doc);
    // The same rule as for the document hooks: no document means no window, although -1 would
    // match anything in the registry's own search.
    EXPECT_EQ(vwh_hooks.document_front_window_find(-1, -1), -1);
    EXPECT_EQ(vwh_hooks.exists(doc), 1);
    EXPECT_EQ(vwh_hooks.exists(69), 0);
    EXPECT_EQ(vwh_hooks.layer_get(panel), 3);
    EXPECT_EQ(vwh_hooks.platform_window_get(doc), vw_view_window_obj_get_f(doc)->window_id_get_f());
    // The four limits travel in one rectangle: the minimum sizes in left and top, the maximum
    // width in right.
    gm_2d_rect_type limits{};
    EXPECT_EQ(vwh_hooks.resizable(doc, &limits), 1);
    EXPECT_EQ(limits.left, 20);   // minimum width
    EXPECT_EQ(limits.top, 40);    // minimum height
    EXPECT_EQ(limits.right, 8000);
    EXPECT_EQ(vwh_hooks.close(panel, 0), 1);  // no document: the window alone goes
    EXPECT_EQ(vwh_hooks.exists(panel), 0);
}

TEST_F(WindowRegistryTest, KindNamesComeFromTheirStrings)
{
    char name[256];
    // The name is written into the caller's buffer and also returned, so the call can stand
    // directly inside a comparison.
    EXPECT_STREQ(vw_view_window_kind_name_get_f(VW_KIND_STANCE_PALETTE, name), "Stance Palette");
    EXPECT_STREQ(vw_view_window_kind_name_get_f(41, name), "Job");
    // A kind past the table gives an empty string and not null, so a caller can print the result
    // without a check.
    EXPECT_STREQ(vw_view_window_kind_name_get_f(42, name), "");
}

TEST_F(WindowRegistryTest, RedrawInterruptTimerAndMouseMovedTests)
{
    ut_ticks_get_f();
    // Returns the tick at which the timer runs out. The answer stays 0 until the clock has gone
    // past that tick, hence the waiting loop below.
    const int32_t expiry = vw_view_window_interupt_redraw_timer_set(0);
    EXPECT_EQ(vw_view_window_interupt_redraw(), 0);  // not before the next tick
    while (ut_ticks_get_f() <= expiry) {
    }
    EXPECT_EQ(vw_view_window_interupt_redraw(), 1);
    // A positive answer is also kept in this flag, which stays set until the clear call resets it.
    EXPECT_EQ(vw_user_interupt_redraw_flag, 1);
    vw_view_window_interupt_redraw_clear();
    EXPECT_EQ(vw_user_interupt_redraw_flag, 0);
    EXPECT_EQ(vw_view_window_interupt_redraw(), 0);  // nothing installed, no update

    // With a start point the timer alone is not enough: the mouse must have moved.
    pl::test_set_mouse(pl::Point{100, 100}, false);
    gm_2d_point_type start = {100, 100};
    vw_view_window_interupt_redraw_set(&start, 0);
    // The wait goes one tick beyond the current one, which makes sure that a delay of 0 has run
    // out before the next question.
    const int32_t later = ut_ticks_get_f() + 1;
    while (ut_ticks_get_f() <= later) {
    }
    // The time is up but the mouse is still at 100,100, so there is no interrupt.
    EXPECT_EQ(vw_view_window_interupt_redraw(), 0);
    // One pixel is enough to count as a move.
    pl::test_set_mouse(pl::Point{101, 100}, false);
    EXPECT_EQ(vw_view_window_interupt_redraw(), 1);
    vw_view_window_interupt_redraw_timer_clear();
}

} // namespace
