// The dance document's windows: titles by window kind and number, and the windows a
// dance opens with.
#include <cstring>
#include <string>

#include "dn_test_dance.h"
#include "dnd_dance_document.h"
#include "ds_dance_selection.h"
#include "vr_version.h"

namespace {

using dn_test::DanceTest;

// Shared between the tests and the hooks: the first fields are answers that a test sets before a
// call, and the created_, reopened and warning fields record what the dance code passed in.
struct Windows {
    int16_t highest = 1;
    int16_t number = 1;
    bool recording = false;
    std::string renderer;
    DT_DATA_HEADER_TYPE_STRUCT** selection = nullptr;
    int32_t open_windows = 0;
    int16_t front_kind = -1;
    // Any value that is not negative will do as a window; a test sets -1 to make creation fail.
    int32_t create_answer = 7;
    int16_t created_kind = 0;
    gm_2d_rect_type created_rect{};
    std::string created_title;
    DT_DATA_HEADER_TYPE_STRUCT** reopened = nullptr;
    bool confirm = true;
    std::string warning;
};
// At namespace scope because the hooks are lambdas without captures and could not reach a member
// of the fixture.
Windows w;

class DanceWindows : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        // The global outlives each test, so answers and records of the previous one are dropped
        // before the hooks are installed.
        w = Windows{};
        dn_hooks.window_kind_name_get = [](int16_t kind, char* out) {
            // Indexed by window kind, with a blank for 0. Kind 15 lies outside the table and is
            // answered separately, and other kinds get an empty name.
            const char* names[] = {"", "Figure Editor", "Stage", "Stance Palette", "Time Line"};
            std::strcpy(out, kind >= 1 && kind <= 4 ? names[kind] : kind == 15 ? "Camera" : "");
        };
        dn_hooks.window_number_highest_get = [](int32_t, int16_t) { return w.highest; };
        dn_hooks.window_number_get = [](int32_t) { return w.number; };
        dn_hooks.window_recording_get = [](int32_t) { return w.recording; };
        dn_hooks.window_renderer_name_get = [](int32_t, char* out) {
            std::strcpy(out, w.renderer.c_str());
            // False for an empty renderer name makes the title fall back on the name of the window
            // kind, as the camera titles show.
            return !w.renderer.empty();
        };
        dn_hooks.window_selection_get = [](int32_t) { return w.selection; };
        // Reports only a count and leaves the caller's arrays unfilled, which is enough for
        // deciding whether a window is already open.
        dc_hooks.document_windows_get = [](int32_t, int32_t*, int16_t*, int32_t) { return w.open_windows; };
        dn_hooks.front_document_window_kind_get = []() { return w.front_kind; };
        dn_hooks.window_create = [](int16_t kind, int32_t, gm_2d_rect_type* rect, const char* title) {
            w.created_kind = kind;
            // The rectangle and title are copied because the caller's storage need not last beyond
            // the call.
            w.created_rect = *rect;
            w.created_title = title;
            return w.create_answer;
        };
        dn_hooks.document_windows_open = [](DT_DATA_HEADER_TYPE_STRUCT** array, int32_t) { w.reopened = array; };
        dn_hooks.version_warning_confirm = [](const char* text) {
            w.warning = text;
            return w.confirm;
        };
    }
    void TearDown() override
    {
        // dc_hooks is global, so the window count installed by this fixture would otherwise go on
        // answering in later tests.
        dc_hooks = dc_hooks_type{};
        DanceTest::TearDown();
    }

    // The buffer is filled beforehand, so a call that writes no title comes back as "unchanged"
    // and not as stray bytes.
    std::string title(int32_t document, int16_t kind)
    {
        char out[256];
        std::strcpy(out, "unchanged");
        dn_dance_window_title_get(document, 3, kind, "Duet", out);
        return out;
    }
};

TEST_F(DanceWindows, TitlesByKindAndNumber)
{
    const int32_t document = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, dn_test::chain_skeleton(2));
    ASSERT_NE(dancer, nullptr);
    dr_dancer_name_set(dancer, "Ana");
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer), 0, 1);

    EXPECT_EQ(title(document, 2), "Duet:Stage");
    EXPECT_EQ(title(document, 4), "Duet:Time Line");
    // Kind 3 adds no name to the title, although the name hook has one for it.
    EXPECT_EQ(title(document, 3), "Duet");
    EXPECT_EQ(title(document, 1), "Duet::Figure Editor");  // no selection: no dancer
    w.selection = selection;
    // The dancer's name comes from the window's selection, which refers to her by id; without one
    // the place between the colons stays empty.
    EXPECT_EQ(title(document, 1), "Duet:Ana:Figure Editor");
    EXPECT_EQ(title(document, 15), "Duet:Camera");
    w.renderer = "OpenGL";
    EXPECT_EQ(title(document, 15), "Duet:OpenGL");
    // The second stage window gets its number; a figure editor never does.
    w.highest = 2;
    w.number = 2;
    EXPECT_EQ(title(document, 2), "Duet:Stage:2");
    EXPECT_EQ(title(document, 1), "Duet:Ana:Figure Editor");
    EXPECT_EQ(title(document, 3), "Duet:2");
    // The window number is still 2 here, but the next title carries none: a number appears only
    // while the highest number is above 1.
    w.highest = 1;
    w.recording = true;
    EXPECT_EQ(title(document, 4), "Duet:Time Line (recording)");
    dn_dance_selection_dispose(selection);
}

// A return of 1 means the dance has its windows, whether one was made now or was open already; 0
// means failure.
TEST_F(DanceWindows, ANewDanceOpensAStageWindowOrATimeLineAfterOne)
{
    const int32_t document = new_dance();
    EXPECT_EQ(dn_dance_function_windows_open_f(document), 1);
    EXPECT_EQ(w.created_kind, 2);
    EXPECT_EQ(w.created_rect.top, 30);
    EXPECT_EQ(w.created_rect.left, 80);
    EXPECT_EQ(w.created_rect.bottom, 300);
    EXPECT_EQ(w.created_rect.right, 500);
    char name[256];
    dc_document_name_get(document, name);
    EXPECT_EQ(w.created_title, name);
    // With a time line in front the new dance gets a time line too; with no front window (-1) it
    // got a stage.
    w.front_kind = 4;
    EXPECT_EQ(dn_dance_function_windows_open_f(document), 1);
    EXPECT_EQ(w.created_kind, 4);
    // Creation failing is the only failure; with a window already open none is made.
    w.create_answer = -1;
    EXPECT_EQ(dn_dance_function_windows_open_f(document), 0);
    // Cleared so that a later creation would show. The create hook still answers -1, so the return
    // of 1 below also proves that it was not needed.
    w.created_kind = 0;
    w.open_windows = 1;
    EXPECT_EQ(dn_dance_function_windows_open_f(document), 1);
    EXPECT_EQ(w.created_kind, 0);
    // A document without a record tree opens nothing.
    const int32_t empty = dc_document_allocate_f(0);
    EXPECT_EQ(dn_dance_function_windows_open_f(empty), 0);
}

// A saved array is used whatever its id while it is the only one. Once a second carries
// DND_WINDOW_SAVE_ID, that one wins even though it was added later. Handles are compared, so the
// very record must be passed on.
TEST_F(DanceWindows, SavedPlacementsAreReopenedNewestArrayFirst)
{
    const int32_t document = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(document));
    DT_DATA_HEADER_TYPE_STRUCT** older =
        dt_data_element_add_without_template_f(root, -1, DT_DATA_KIND_WINDOW_SAVE_ARRAY, 84, 4, 0);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(dn_dance_function_windows_open_f(document), 1);
    EXPECT_EQ(w.reopened, older);
    DT_DATA_HEADER_TYPE_STRUCT** newer =
        dt_data_element_add_without_template_f(root, -1, DT_DATA_KIND_WINDOW_SAVE_ARRAY, 84, 4, 0);
    ASSERT_NE(newer, nullptr);
    (*newer)->id = DND_WINDOW_SAVE_ID;
    EXPECT_EQ(dn_dance_function_windows_open_f(document), 1);
    EXPECT_EQ(w.reopened, newer);
}

TEST_F(DanceWindows, DecliningAVersionWarningIsAUserCancel)
{
    const int32_t document = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(document));
    VR_VERSION_TYPE_STRUCT future{99, 0, 0, 0};
    dtvr_data_version_add_f(root, DTVR_VERSION_ID_WARNING, &future, "made by a later version");
    w.confirm = false;
    // Refusing the warning stops before any window is made and leaves the error state as a user
    // cancel, which a caller can tell from a real failure.
    EXPECT_EQ(dn_dance_function_windows_open_f(document), 0);
    EXPECT_FALSE(w.warning.empty());
    EXPECT_TRUE(em_user_cancelled_f());
    EXPECT_EQ(w.created_kind, 0);
    // Resets the cancel so that it does not carry over into the next test.
    em_error_reset();
}

} // namespace
