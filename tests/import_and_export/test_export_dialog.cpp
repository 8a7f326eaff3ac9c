// The export dialog (which groups of items each kind of format asks for, what the typed
// fields store, the frame-range alert, the file name a new format forgets, the render
// settings the export uses) and the preferences dialog (what it lists, what it selects
// first, and the preference commands that open it), on the program's own templates.
#include <cstring>
#include <string>
#include <vector>

#include "amv_animation_view.h"
#include "rb_rotate_bar.h"
#include "bdv_border_view.h"
#include "jts_joint_selection.h"
#include "kca_component_manager.h"
#include "pmc_popup_menu.h"
#include "qc_compression_dialog.h"
#include "qm_quicktime_movie.h"
#include "recording_renderer.h"
#include "rrd_renderer_dialog.h"
#include "dn_dance.h"
#include "dt_data.h"
#include "edc_export_file_dialog.h"
#include "ef_export_file.h"
#include "efo_export_file_options.h"
#include "flt_filters.h"
#include "fpc_filter_panel.h"
#include "pdc_preferences_dialog.h"
#include "pdm_dialog_items.h"
#include "pf_preferences.h"
#include "pff_preference_filters.h"
#include "rst_render_settings.h"
#include "sc_scroll_bar.h"
#include "shell_commands_fixture.h"
#include "tev_text_edit_view.h"

namespace {

// The kinds under which formats are registered. A format code alone does not name one entry: the
// preferences fixture registers kNative under kExport and again under kImport, so lookups there
// compare the kind as well.
constexpr int32_t kExport = 1;
constexpr int32_t kImport = 4;
const int32_t kRecorder = EDC_FILTER_KIND_IMAGE_RECORDER;
const int32_t kMovie = EDC_FORMAT_MOVIE;
const int32_t kPictures = int32_t(fourcc("PICs"));
const int32_t kNative = int32_t(fourcc("DAN2"));
const int32_t kScript = int32_t(fourcc("SCRP"));
const int32_t kInfo = int32_t(fourcc("INFO"));
const int32_t kGather = int32_t(fourcc("GATH"));
const int32_t kPanelled = int32_t(fourcc("PANL"));
const int32_t kBvh = int32_t(fourcc("BVHx"));
const int32_t kFailed = int32_t(fourcc("FAIL"));
const int32_t kFlfr = EDC_SELECTOR_FRAME_RANGE_SHOWN;

// The answers of three kinds of export formats to "picture size?" (5), "no in-betweens?"
// (7) and "frame range?" ('FLFR'); 5 is "not handled".
int32_t picture_filter(int32_t selector, void*, void*, void*, void*, void*, void*, void*, void*)
{
    if (selector == 5) return 1;
    // This question is put negatively, so 0 leaves the in-betweens shown, whereas a 0 to selector
    // 5 takes the picture size away. Swapping the two answers would hide the wrong group.
    if (selector == 7) return 0;
    return 5;
}
int32_t data_filter(int32_t selector, void*, void*, void*, void*, void*, void*, void*, void*)
{
    if (selector == 5) return 0;
    if (selector == 7) return 1;
    // The frame range question is left unanswered here, and the dialog then shows the range. That
    // default is why the Dance and Script rows of the test table expect the range although this
    // function never mentions it.
    return 5;
}
int32_t no_frames_filter(int32_t selector, void*, void*, void*, void*, void*, void*, void*, void*)
{
    if (selector == 5) return 0;
    if (selector == 7) return 1;
    // An explicit 0 is what hides the frame range. Falling through to 5 would show it, since an
    // unhandled question counts as yes for this group.
    if (selector == EDC_SELECTOR_FRAME_RANGE_SHOWN) return 0;
    return 5;
}
int32_t silent_filter(int32_t, void*, void*, void*, void*, void*, void*, void*, void*)
{
    // Answering nothing brings out the dialog's defaults: the picture size and the range are shown
    // and the in-betweens are not. The preferences tests use it too, for formats of which only the
    // registration matters.
    return 5;
}

// Fixture with seven registered formats and one directory holding the export options. Every dialog
// a test opens works on that same directory, so what one dialog stores is what the next one starts
// from. Tests that need a fresh start write the options again themselves.
class ExportDialogTest : public ShellCommandsTest {
protected:
    void SetUp() override
    {
        ShellCommandsTest::SetUp();
        // Read as top, left, bottom, right, this is a screen 900 high and 1440 wide, the same size
        // as screen_height and screen_width in the options below. Change the two together.
        pl::test_set_screens({pl::Rect{0, 0, 900, 1440}});
        pl::test_set_mouse(pl::Point{300, 500}, false);
        tev_template_hooks_install();
        sc_scroll_bar_hooks_install();
        pdm_panel_hooks_install();
        efo_export_file_options_types_register();
        rst_render_settings_types_register();
        ef_test_reset();
        // The hooks are global. A test that installs a render settings dialog would otherwise
        // leave it to the next test, where the Render Settings button is expected to be disabled
        // at first.
        edc_hooks = edc_hooks_type{};
        // The registry has to be emptied before the formats are added, because tests compare the
        // complete list of rows and not just the presence of a few.
        flt_test_reset();
        // The order of these calls is part of the fixture: the lists show formats of a kind in the
        // order they were registered. Dance is the first export format, so it is the row selected
        // when no format is stored, and the preferences test expects this sequence literally.
        flt_filter_format_register_e(kRecorder, kMovie, 0, 0, "Movie", &picture_filter, 0, 0, nullptr);
        flt_filter_format_register_e(kRecorder, kPictures, 0, 0, "Pictures", &picture_filter, 0, 0, nullptr);
        flt_filter_format_register_e(kExport, kNative, 0, 0, "Dance", &data_filter, 0, 0, nullptr);
        flt_filter_format_register_e(kExport, kScript, 0, 0, "Script", &data_filter, 0, 0, nullptr);
        flt_filter_format_register_e(kExport, kInfo, 0, 0, "Model Info", &no_frames_filter, 0, 0, nullptr);
        flt_filter_format_register_e(kExport, kGather, 0, 0, "Gather Media Files", &no_frames_filter, 0, 0,
                                     nullptr);
        // A format with an option panel (the units page's template serves as one) that
        // answers nothing: range and picture size shown, in-betweens hidden.
        flt_filter_format_register_e(kExport, kPanelled, 0, 0, "Panelled", &silent_filter, 2351, 0, nullptr);
        // The registrations above drop their results, so this one check of the error state stands
        // for the whole batch. A fatal failure in SetUp makes GoogleTest skip the test body but
        // still run TearDown.
        ASSERT_FALSE(em_error_occurred_f());
        directory_ = ef_export_file_options_directory_create_f();
        ASSERT_NE(directory_, nullptr);
        // Frames are stored from zero, so 0 to 19 is a dance of 20 frames that the fields show as
        // 1 to 20. The window size of 300 by 400 differs from the screen size of 900 by 1440 in
        // both numbers, which lets a test tell which button filled the fields.
        efo_options_hndl o = options();
        (*o)->all_frames = 1;
        (*o)->start_frame = 0;
        (*o)->end_frame = 19;
        (*o)->last_key_frame = 19;
        (*o)->inbetween_frames = 2;
        (*o)->demensions_kind = EFO_DIMENSIONS_WINDOW;
        (*o)->height = 300;
        (*o)->width = 400;
        (*o)->window_height = 300;
        (*o)->window_width = 400;
        (*o)->screen_height = 900;
        (*o)->screen_width = 1440;
        (*o)->file_format = kNative;
        // A name that is not empty is needed to see whether it is kept or forgotten when the
        // format changes. It goes with the Dance format stored above.
        std::strcpy((*o)->file_name, "walk.dan");
    }
    void TearDown() override
    {
        // A test that stops at a fatal assertion leaves its dialog open. The windows are closed
        // before the directory is disposed because the dialogs were opened on that directory and
        // must not outlive it.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        dt_data_dispose(directory_);
        edc_hooks = edc_hooks_type{};
        ef_test_reset();
        ShellCommandsTest::TearDown();
    }

    // Looks the options up in the directory at each call, so a check made after a dialog has run
    // sees the current block and not a pointer kept from before.
    efo_options_hndl options() { return ef_export_file_options_hndl_get_f(directory_); }

    // Opens the dialog without running its modal loop, so a test can work the items one by one.
    // frame_formats decides whether the movie and picture formats are listed. The caller ends the
    // dialog with dispose(). The checks are EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    edc_export_file_dialog_class* open(bool frame_formats, int32_t document = DC_DOCUMENT_NONE)
    {
        auto* dialog = new edc_export_file_dialog_class;
        EXPECT_NE(dialog->export_dialog_init_e(document, directory_, frame_formats), -1);
        EXPECT_FALSE(em_error_occurred_f());
        dialog->show();
        return dialog;
    }
    // Collects the formats in row order. A row without filter data is entered as 0 instead of
    // being skipped, so the size of the result is still the number of rows.
    static std::vector<int32_t> listed(fdc_filter_dialog_class* dialog)
    {
        std::vector<int32_t> formats;
        ftl_filter_list_class* list = dialog->format_list_view_get_f();
        for (int32_t row = 0; row < list->row_count_get_f(); ++row) {
            DT_DATA_HEADER_TYPE_STRUCT** filter = list->row_filter_format_data_hndl_get_f(row);
            formats.push_back(filter ? dt_data_kind_get_f(filter) : 0);
        }
        return formats;
    }
    static void pick(fdc_filter_dialog_class* dialog, int32_t format)
    {
        ftl_filter_list_class* list = dialog->format_list_view_get_f();
        list->row_selected_set(list->format_row_find_f(format));
        // The row is set by code, so the dialog is told of the new selection by hand, as the list
        // would do after a click. This message is what makes it show the format's groups and write
        // the format into the options.
        dialog->childs_selection_changed(list, list, 0);
    }
    // What the user does to an item: types a text into it (when given), and the item
    // reports to the dialog.
    static void use(edc_export_file_dialog_class* dialog, int16_t item, const char* text = nullptr)
    {
        if (text) {
            // The setter is handed a writable copy and not the literal itself. The buffer has room
            // for 255 characters and the closing null, so test texts must stay below that.
            char copy[256];
            std::strcpy(copy, text);
            EXPECT_FALSE(dialog->item_string_set_e(item, copy));  // the error flag
        }
        // The message goes out with or without a text. Without one it stands for a click; the
        // value of the item is not changed here, so for a check box the test sets the value first.
        dialog->childs_message_f(dialog->child_find_f(item), 0, 0);
    }
    static std::string text_of(edc_export_file_dialog_class* dialog, int16_t item)
    {
        // Starting with an empty string keeps the result well defined if the getter writes
        // nothing.
        char text[256] = "";
        dialog->item_string_get(item, text, sizeof text);
        return text;
    }
    // Presses OK: the values are checked and stored; whether the dialog ended.
    static bool press_ok(edc_export_file_dialog_class* dialog)
    {
        // The result is cleared first so that one left from an earlier press cannot pass for a new
        // one. If a value is refused, the result does not become the OK item's id and the function
        // returns false, with the dialog still open.
        dialog->modal_result_set(0);
        dialog->childs_message_f(dialog->child_find_f(dialog->item_id_ok_get_f()), 0, 0);
        return dialog->modal_result_get_f() == dialog->item_id_ok_get_f();
    }

    // Owned by the fixture: created in SetUp and disposed in TearDown. It holds the options and,
    // after some tests, a reference to render settings or a movie compression record.
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory_ = nullptr;
};

} // namespace

// One dialog walks through all the formats, so each row also checks the change from the groups of
// the row before. After Pictures shows everything, Model Info must hide everything; after Gather,
// Dance must bring back the range alone.
TEST_F(ExportDialogTest, EachKindOfFormatShowsTheGroupsItsExportUses)
{
    // The flag is needed here because the movie and picture rows are not in the list without it.
    edc_export_file_dialog_class* dialog = open(true);
    struct Case {
        int32_t format;
        bool range, dimensions, inbetweens;
    } cases[] = {
        {kMovie, true, true, true},         {kPictures, true, true, true},
        {kInfo, false, false, false},       {kGather, false, false, false},
        {kNative, true, false, false},      {kScript, true, false, false},
        {kPanelled, true, true, false},
    };
    for (const Case& c : cases) {
        pick(dialog, c.format);
        // Stops the test if the pick did not take, since the visibility checks below would then
        // describe the previous format.
        ASSERT_EQ(dialog->format_get_f(), c.format);
        // The format reaches the options as soon as it is picked, before OK. The unary plus passes
        // a copy of the field, so the macro does not bind a reference to a member inside the
        // block.
        EXPECT_EQ(+(*options())->file_format, c.format);
        for (int16_t item : {EDC_ITEM_FRAMES_BORDER, EDC_ITEM_ALL_FRAMES, EDC_ITEM_FRAME_RANGE,
                             EDC_ITEM_FIRST_FRAME, EDC_ITEM_LAST_FRAME})
            EXPECT_EQ(dialog->item_is_visible_f(item) != 0, c.range) << c.format << " item " << item;
        // The render settings box and button belong to the picture size group: a format that
        // produces no picture has no use for them, and they come and go with height and width.
        for (int16_t item : {EDC_ITEM_DIMENSIONS_BORDER, EDC_ITEM_HEIGHT, EDC_ITEM_WIDTH, EDC_ITEM_SCREEN_SIZE,
                             EDC_ITEM_CUSTOM_SIZE, EDC_ITEM_USE_EXPORT_SETTINGS, EDC_ITEM_RENDER_SETTINGS})
            EXPECT_EQ(dialog->item_is_visible_f(item) != 0, c.dimensions) << c.format << " item " << item;
        for (int16_t item : {EDC_ITEM_INBETWEENS_LABEL, EDC_ITEM_INBETWEENS})
            EXPECT_EQ(dialog->item_is_visible_f(item) != 0, c.inbetweens) << c.format << " item " << item;
        // Only the panelled format brings a panel, framed by its titled border.
        EXPECT_EQ(dialog->panel_get_f() != nullptr, c.format == kPanelled) << c.format;
        // The border is looked up by id among the dialog's children, so a format without a panel
        // must have it removed and not merely left empty. In this table the panelled format comes
        // last and follows formats without one.
        EXPECT_EQ(dialog->child_find_f(FDC_PANEL_BORDER_ID) != nullptr, c.format == kPanelled) << c.format;
        EXPECT_TRUE(dialog->item_is_enabled_f(dialog->item_id_ok_get_f()));
    }
    // The last case was the panelled format, whose filter leaves the range question unanswered, so
    // the range is still shown at this point.
    EXPECT_TRUE(dialog->frame_range_visable_f());
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

// Covers three openings on the same options: without the flag, with it, and with a stored format
// that the dialog cannot select at the start.
TEST_F(ExportDialogTest, MovieAndImageFormatsAreOfferedOnlyWithTheFlagAndTheStoredFormatIsSelected)
{
    edc_export_file_dialog_class* without = open(false);
    const std::vector<int32_t> data_only = listed(without);
    // Seven formats are registered and two of them belong to the recorder kind, which leaves five.
    EXPECT_EQ(data_only.size(), 5u);
    for (int32_t format : data_only) {
        EXPECT_NE(format, kMovie);
        EXPECT_NE(format, kPictures);
    }
    // The stored format is selected and its groups are shown from the start.
    EXPECT_EQ(without->format_get_f(), kNative);
    // The stored Dance format says no to the picture size and nothing about the range, so a frame
    // field is visible and the height is not, without any pick.
    EXPECT_TRUE(without->item_is_visible_f(EDC_ITEM_FIRST_FRAME));
    EXPECT_FALSE(without->item_is_visible_f(EDC_ITEM_HEIGHT));
    without->dispose();

    edc_export_file_dialog_class* with = open(true);
    const std::vector<int32_t> all = listed(with);
    // One row for the movie, five export formats and one for the pictures. An eighth row would
    // mean that the movie had been listed a second time with its kind.
    ASSERT_EQ(all.size(), 7u);
    // The movie heads the list and is not listed again with the other recorder formats.
    EXPECT_EQ(all.front(), kMovie);
    EXPECT_EQ(all.back(), kPictures);
    with->dispose();

    // A stored movie format is not among the export formats: nothing is selected, no
    // group is shown and OK waits for a choice.
    (*options())->file_format = kMovie;
    edc_export_file_dialog_class* movie = open(true);
    // Format 0 stands for no selection. This is why the tests that need the movie pick it after
    // opening, even when it is already the stored format.
    EXPECT_EQ(movie->format_get_f(), 0);
    EXPECT_FALSE(movie->item_is_enabled_f(movie->item_id_ok_get_f()));
    for (int16_t item : {EDC_ITEM_FIRST_FRAME, EDC_ITEM_HEIGHT, EDC_ITEM_INBETWEENS})
        EXPECT_FALSE(movie->item_is_visible_f(item)) << item;
    movie->dispose();
}

// Each case types three texts, presses OK and compares the stored numbers. For "3" to "12" the
// stored frames are 2 and 11. For "10" to "5" the last frame is raised to the first, so both are
// stored as 9 and no alert comes up.
TEST_F(ExportDialogTest, FieldsShowFramesFromOneAndStoreThemFromZero)
{
    struct Case {
        const char* first;
        const char* last;
        const char* inbetweens;
        int32_t start, end;
        int16_t stored_inbetweens;
        bool stored;
    } cases[] = {
        {"3", "12", "4", 2, 11, 4, true},
        {"10", "5", "0", 9, 9, 0, true},      // a last frame before the first is the first
        {"1", "20", "300", 0, 19, 300, true},
        {"20", "20", "abc", 19, 19, 2, false},   // in-betweens that do not parse are kept
    };
    // The options are written again for every case because the case before has stored its own
    // frames and cleared all_frames in the shared directory.
    for (const Case& c : cases) {
        (*options())->all_frames = 1;
        (*options())->start_frame = 0;
        (*options())->end_frame = 19;
        (*options())->inbetween_frames = 2;
        edc_export_file_dialog_class* dialog = open(false);
        // The stored frames 0 and 19 appear with one added to each.
        EXPECT_EQ(text_of(dialog, EDC_ITEM_FIRST_FRAME), "1");
        EXPECT_EQ(text_of(dialog, EDC_ITEM_LAST_FRAME), "20");
        EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_ALL_FRAMES), 1);
        // Typing a frame switches to the range.
        use(dialog, EDC_ITEM_FIRST_FRAME, c.first);
        use(dialog, EDC_ITEM_LAST_FRAME, c.last);
        // The stored format is Dance, which hides the in-betweens. The hidden field still counts:
        // its text is read on OK, 4 and 300 are stored, and a text such as "abc" keeps the dialog
        // from ending.
        use(dialog, EDC_ITEM_INBETWEENS, c.inbetweens);
        EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_ALL_FRAMES), 0);
        EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_FRAME_RANGE), 1);
        // In the last case OK is refused because of the in-betweens, yet the frames 19 and 19 are
        // in the options afterwards. The frames are stored before the in-betweens are read, so a
        // refused OK is not the same as nothing stored.
        EXPECT_EQ(press_ok(dialog), c.stored) << c.first << ".." << c.last;
        EXPECT_EQ(+(*options())->all_frames, 0);
        EXPECT_EQ(+(*options())->start_frame, c.start) << c.first << ".." << c.last;
        EXPECT_EQ(+(*options())->end_frame, c.end) << c.first << ".." << c.last;
        EXPECT_EQ(+(*options())->inbetween_frames, c.stored_inbetweens);
        dialog->dispose();
    }

    // All Frames puts the whole dance back in the fields.
    edc_export_file_dialog_class* dialog = open(false);
    // The loop has left the range 19 to 19 in the options with all_frames off, so this dialog
    // opens on frame 20 only. The click on All Frames must therefore take its 1 and 20 from the
    // length of the dance, not from the range that was stored.
    use(dialog, EDC_ITEM_FIRST_FRAME, "5");
    use(dialog, EDC_ITEM_ALL_FRAMES);
    EXPECT_EQ(text_of(dialog, EDC_ITEM_FIRST_FRAME), "1");
    EXPECT_EQ(text_of(dialog, EDC_ITEM_LAST_FRAME), "20");
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_ALL_FRAMES), 1);
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_FRAME_RANGE), 0);
    EXPECT_TRUE(press_ok(dialog));
    EXPECT_EQ(+(*options())->all_frames, 1);
    // The whole dance is stored as explicit frames besides the all_frames flag, from 0 to the last
    // key frame, 19.
    EXPECT_EQ(+(*options())->start_frame, 0);
    EXPECT_EQ(+(*options())->end_frame, 19);
    dialog->dispose();
}

// The limits in the alert depend on the other field. With 12 as the last frame the first may be 1
// to 12; with 3 as the first the last may be 3 to 20, the length of the dance. A text that is no
// number gets the same alert as a number out of range.
TEST_F(ExportDialogTest, AFrameOutsideTheDanceKeepsTheDialogOpenWithTheFrameAlert)
{
    struct Case {
        const char* first;
        const char* last;
        const char* alert_text;
    } cases[] = {
        {"0", "12", "“From Frame” must be a whole number from 1 to 12."},
        {"abc", "12", "“From Frame” must be a whole number from 1 to 12."},
        {"3", "21", "“To Frame” must be a whole number from 3 to 20."},
    };
    for (const Case& c : cases) {
        // A copy by value, not a pointer, since it has to keep the old frames while the dialog
        // works on the block itself.
        const EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT before = **options();
        edc_export_file_dialog_class* dialog = open(false);
        use(dialog, EDC_ITEM_FIRST_FRAME, c.first);
        use(dialog, EDC_ITEM_LAST_FRAME, c.last);
        // Without this the id and text of the previous case's alert would satisfy the checks even
        // if no alert came up.
        dm_alert_last_reset();
        // The key must be waiting before OK is pressed: the alert is shown inside that call and
        // does not return until something dismisses it.
        post_key(13, pl::key_return);
        EXPECT_FALSE(press_ok(dialog)) << c.first;
        EXPECT_EQ(dm_alert_last_id_get_f(), RSC_ALERT_EXPORT_FRAME_RANGE) << c.first;
        EXPECT_EQ(dm_alert_last_text_get_f(), c.alert_text);
        // Nothing was stored.
        EXPECT_EQ(+(*options())->start_frame, +before.start_frame);
        EXPECT_EQ(+(*options())->end_frame, +before.end_frame);
        dialog->dispose();
    }
    // A number the user mistypes is answered with an alert and must not leave the program's error
    // state set.
    EXPECT_FALSE(em_error_occurred_f());
}

// The size kind is written to the options at the click, while height and width are stored on OK.
// The two halves of the test look at these moments separately.
TEST_F(ExportDialogTest, PictureSizeButtonsFillTheFieldsAndTypingMakesTheSizeCustom)
{
    (*options())->file_format = kMovie;
    edc_export_file_dialog_class* dialog = open(true);
    // Having the movie stored is not enough for the dialog to select it, so it is picked here; the
    // size items are hidden until then.
    pick(dialog, kMovie);
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_WINDOW_SIZE), 1);
    use(dialog, EDC_ITEM_SCREEN_SIZE);
    EXPECT_EQ(+(*options())->demensions_kind, EFO_DIMENSIONS_SCREEN);
    EXPECT_EQ(text_of(dialog, EDC_ITEM_HEIGHT), "900");
    EXPECT_EQ(text_of(dialog, EDC_ITEM_WIDTH), "1440");
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_SCREEN_SIZE), 1);
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_WINDOW_SIZE), 0);
    // Only the height is typed. The kind becomes custom and the width keeps the 1440 that the
    // screen button filled in, so OK stores 480 by 1440, a mix of both sources.
    use(dialog, EDC_ITEM_HEIGHT, "480");
    EXPECT_EQ(+(*options())->demensions_kind, EFO_DIMENSIONS_CUSTOM);
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_SCREEN_SIZE), 0);
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_CUSTOM_SIZE), 1);
    EXPECT_TRUE(press_ok(dialog));
    EXPECT_EQ(+(*options())->height, 480);
    EXPECT_EQ(+(*options())->width, 1440);
    dialog->dispose();

    dialog = open(true);
    pick(dialog, kMovie);
    // The options now hold the custom size from the first dialog. The button must fill in the
    // window's 300 by 400 from window_height and window_width, not from the height and width just
    // stored.
    use(dialog, EDC_ITEM_WINDOW_SIZE);
    EXPECT_EQ(text_of(dialog, EDC_ITEM_HEIGHT), "300");
    EXPECT_EQ(text_of(dialog, EDC_ITEM_WIDTH), "400");
    // OK is not pressed for this dialog, which shows that the kind is stored by the click alone.
    EXPECT_EQ(+(*options())->demensions_kind, EFO_DIMENSIONS_WINDOW);
    dialog->dispose();
}

// The stored name belongs to the stored format. The first dialog confirms Dance again and keeps
// the name; the second confirms Script, and the name must be empty so that a name ending in ".dan"
// is not offered for a script.
TEST_F(ExportDialogTest, AnotherFormatForgetsTheFileNameTheSameFormatKeepsIt)
{
    // The same format keeps the name the user typed last.
    edc_export_file_dialog_class* dialog = open(false);
    EXPECT_TRUE(press_ok(dialog));
    EXPECT_STREQ((*options())->file_name, "walk.dan");
    dialog->dispose();

    dialog = open(false);
    pick(dialog, kScript);
    EXPECT_TRUE(press_ok(dialog));
    EXPECT_EQ(+(*options())->file_format, kScript);
    EXPECT_STREQ((*options())->file_name, "");
    dialog->dispose();
}

TEST_F(ExportDialogTest, TheExportUsesTheRenderSettingsTheBoxChooses)
{
    int32_t dance = DC_DOCUMENT_NONE;
    // A real document is needed here, unlike in the tests above, because the render settings are
    // looked up in the dance by id: 0 for the screen's and 1 for the export's own.
    ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance), 0);
    std::vector<int32_t> opened;
    // The hook below captures nothing, which lets it be stored as a plain function pointer, so it
    // reaches the local vector through this static pointer. The pointer is valid only while the
    // test runs; TearDown clears the hook.
    static std::vector<int32_t>* s_opened = nullptr;
    s_opened = &opened;
    edc_export_file_dialog_class* dialog = open(true, dance);
    pick(dialog, kMovie);
    // No render settings chosen yet: the export's own (id 1); the button waits for its dialog.
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_USE_EXPORT_SETTINGS), 1);
    EXPECT_FALSE(dialog->item_is_enabled_f(EDC_ITEM_RENDER_SETTINGS));
    dialog->dispose();

    // Stands in for the render settings dialog: it records the id of the settings it was given and
    // reports success. With a hook in place the button becomes usable.
    edc_hooks.render_settings_dialog_do = [](DT_DATA_DIRECTORY_TYPE_STRUCT** settings, int32_t) {
        s_opened->push_back(dt_data_id_get_f(settings));
        return true;
    };
    // The dialog is opened again after the hook is set, so that the state of the button is worked
    // out with the hook present.
    dialog = open(true, dance);
    pick(dialog, kMovie);
    EXPECT_TRUE(dialog->item_is_enabled_f(EDC_ITEM_RENDER_SETTINGS));
    use(dialog, EDC_ITEM_RENDER_SETTINGS);
    EXPECT_EQ(opened, std::vector<int32_t>{1});
    // Turning the box off disables the button and the export takes the screen's settings.
    dialog->item_value_set_e(EDC_ITEM_USE_EXPORT_SETTINGS, 0);
    // The box needs both steps: the value is set as a click would toggle it, then the dialog is
    // told and reads it.
    use(dialog, EDC_ITEM_USE_EXPORT_SETTINGS);
    EXPECT_FALSE(dialog->item_is_enabled_f(EDC_ITEM_RENDER_SETTINGS));
    // The message is sent to the disabled button on purpose. The dialog must ignore it, so the
    // list of opened settings still has one entry.
    use(dialog, EDC_ITEM_RENDER_SETTINGS);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(press_ok(dialog));
    dialog->dispose();
    // The directory holds the chosen settings as a child of this kind, and the export finds them
    // by kind.
    DT_DATA_HEADER_TYPE_STRUCT** held = dt_data_field_hndl_get_f(directory_, RST_DATA_KIND_SETTINGS);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(dt_data_id_get_f(held), 0);
    // The handles are compared and not their contents: the directory must refer to the dance's own
    // settings, so that later changes on the screen reach the export. A copy with the same id
    // would fail here.
    EXPECT_EQ(held, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(rst_render_settings_dir_get_with_elements_f(dance, 0)));

    // Opened again, the box shows that choice; turned on, the one reference is replaced.
    dialog = open(true, dance);
    pick(dialog, kMovie);
    EXPECT_EQ(dialog->item_value_get_f(EDC_ITEM_USE_EXPORT_SETTINGS), 0);
    dialog->item_value_set_e(EDC_ITEM_USE_EXPORT_SETTINGS, 1);
    use(dialog, EDC_ITEM_USE_EXPORT_SETTINGS);
    EXPECT_TRUE(press_ok(dialog));
    dialog->dispose();
    // The children are counted because a lookup by kind gives back a single one and would not show
    // a leftover. Adding the new reference without removing the old one would give 2.
    int32_t settings_children = 0;
    for (int32_t i = 0; i < dt_data_element_count_get_f(directory_); ++i)
        if (dt_data_kind_get_f(dt_data_element_hndl_get_f(directory_, i)) == RST_DATA_KIND_SETTINGS)
            ++settings_children;
    EXPECT_EQ(settings_children, 1);
    EXPECT_EQ(dt_data_id_get_f(dt_data_field_hndl_get_f(directory_, RST_DATA_KIND_SETTINGS)), 1);
    EXPECT_FALSE(em_error_occurred_f());
}

// Runs the dialog through its modal entry point, do_f, which opens it, handles events until it
// ends and closes it. The keys that end it therefore have to be posted before each call.
TEST_F(ExportDialogTest, TheExportCommandRunsTheDialogAndCancelLeavesTheOptionsAsTheyWere)
{
    edc_export_dialog_install();
    // The export code reaches this dialog only through the hook, so the install call must have
    // filled it.
    ASSERT_NE(+ef_hooks.export_dialog_do, nullptr);
    (*options())->start_frame = 4;
    // No stored format: the dialog selects the first row and writes its format into the
    // options as it opens; Escape cancels and puts the options back.
    (*options())->file_format = 0;
    post_key(27, pl::key_escape);
    EXPECT_FALSE(edc_export_file_dialog_class::do_f(DC_DOCUMENT_NONE, directory_, false));
    // Opening has already written the first row's format over the 0, so finding 0 again proves
    // that cancel restored the options and did not merely skip the storing.
    EXPECT_EQ(+(*options())->file_format, 0);
    EXPECT_STREQ((*options())->file_name, "walk.dan");
    // A result of -1 means that no such window is found: the modal run has closed its dialog.
    EXPECT_EQ(vw_view_window_find_f(-1, 20, -2, 1), -1);
    // Return confirms: the format is kept, the frames stored, and the name of the
    // other format forgotten.
    post_key(13, pl::key_return);
    EXPECT_TRUE(edc_export_file_dialog_class::do_f(DC_DOCUMENT_NONE, directory_, false));
    EXPECT_EQ(+(*options())->file_format, kNative);
    // The stored format was 0 and the confirmed one is Dance, which counts as a change of format,
    // so the name goes although the user picked nothing.
    EXPECT_STREQ((*options())->file_name, "");
    // The all_frames flag is still on from the fixture, yet the 4 comes back as 4. OK stores what
    // the fields show, and only a click on All Frames sets them to the whole dance.
    EXPECT_EQ(+(*options())->start_frame, 4);
    EXPECT_EQ(+(*options())->end_frame, 19);
    EXPECT_FALSE(em_error_occurred_f());
}

// ---------------------------------------------------------------------------------
// The preferences dialog

namespace {

// Builds on the export fixture and its seven formats and adds the preference pages, two import
// formats and one failed plug-in. The expected lists of the tests below are the sum of both
// fixtures, so a format added to the base changes them as well.
class PreferencesDialogTest : public ExportDialogTest {
protected:
    void SetUp() override
    {
        ExportDialogTest::SetUp();
        // The preferences have to exist before the pages are shown, since the panels read their
        // values from them and tests write into them directly.
        ASSERT_EQ(pf_preferences_initialize_e(), 0);
        flt_filter_hooks_install();
        pdc_preferences_dialog_install();
        // The pages are registered after the seven export and recorder formats. That they still
        // head the list shows that the dialog moves them to the front and does not just follow the
        // registry.
        pff_preference_filters_register();
        // Neither import format has an option panel. The command test relies on this: Format
        // Options has nothing to list until a format with a panel is added.
        flt_filter_format_register_e(kImport, kBvh, 0, 0, "Motion", &silent_filter, 0, 0, nullptr);
        flt_filter_format_register_e(kImport, kNative, 0, 0, "Dance", &silent_filter, 0, 0, nullptr);
        flt_filter_format_register_e(FLT_FILTER_KIND_LOAD_FAILED, kFailed, 0, 0, "broken.so", &silent_filter, 0,
                                     0, nullptr);
        ASSERT_FALSE(em_error_occurred_f());
    }
    // A kind of 0 lists the kinds together, another value only that kind. With a file, the format
    // of that file is selected first; panel_formats_only leaves out formats that have no option
    // panel. The caller disposes of the dialog.
    pdc_preferences_dialog_class* open_preferences(int32_t kind, const FM_FILE_IDENTIFIER_TYPE* file = nullptr,
                                                   uint8_t panel_formats_only = 0, int32_t selected_format = 0)
    {
        auto* dialog = new pdc_preferences_dialog_class;
        EXPECT_NE(dialog->preferences_dialog_init_e(nullptr, kind, 0, 0, selected_format, DC_DOCUMENT_NONE, file,
                                                    0, nullptr, panel_formats_only),
                  -1);
        EXPECT_FALSE(em_error_occurred_f());
        dialog->show();
        return dialog;
    }
    // The (kind, format) pairs of the list's rows.
    static std::vector<std::pair<int32_t, int32_t>> rows(fdc_filter_dialog_class* dialog)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        ftl_filter_list_class* list = dialog->format_list_view_get_f();
        for (int32_t row = 0; row < list->row_count_get_f(); ++row) {
            DT_DATA_HEADER_TYPE_STRUCT** filter = list->row_filter_format_data_hndl_get_f(row);
            // Declared inside the loop so that it is zeroed for every row. If a lookup failed, the
            // row would show kind 0 and not the kind of the row before.
            FTL_FILTER_DATA_TYPE data {};
            flt_filter_data_get_f(filter, &data);
            out.emplace_back(data.kind, dt_data_kind_get_f(filter));
        }
        return out;
    }
};

} // namespace

// Opens the dialog on the mixed list, then with panels only, then on the failed plug-ins alone.
TEST_F(PreferencesDialogTest, WithNoKindThePagesComeFirstThenEachKindInTheRegistrysOrder)
{
    pdc_preferences_dialog_class* dialog = open_preferences(0);
    const auto listed = rows(dialog);
    // Fatal, because the lines below index the first four rows and start an iterator at the fifth.
    ASSERT_GE(listed.size(), 4u);
    // The four pages, then the kinds in the order they were first registered (each
    // kind's formats in the order they were registered), never a plug-in that failed to load.
    const std::vector<int32_t> page_formats = {int32_t(fourcc("GENE")), int32_t(fourcc("UNIT")),
                                               int32_t(fourcc("WIND")), int32_t(fourcc("jsmd"))};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(+listed[i].first, PFF_FILTER_KIND_PREFERENCES) << i;
        EXPECT_EQ(+listed[i].second, page_formats[i]) << i;
    }
    std::vector<std::pair<int32_t, int32_t>> rest(listed.begin() + 4, listed.end());
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {kRecorder, kMovie}, {kRecorder, kPictures}, {kExport, kNative}, {kExport, kScript},
        {kExport, kInfo},    {kExport, kGather},     {kExport, kPanelled}, {kImport, kBvh},
        {kImport, kNative},
    };
    // Comparing the whole remainder checks three things at once: the order of the kinds, the order
    // within each kind, and that the failed plug-in is not among them.
    EXPECT_EQ(rest, expected);
    // The first page is selected and shown in its panel, with the title of the Preferences command.
    EXPECT_EQ(dialog->format_get_f(), int32_t(fourcc("GENE")));
    // The panel must be there at once, without a click, because the dialog selects its first row
    // while it opens.
    EXPECT_NE(dialog->panel_get_f(), nullptr);
    char title[256] = "";
    dialog->title_get(title);
    EXPECT_STREQ(title, "Preferences…");
    dialog->dispose();

    // Only formats with a panel when asked: the pages and the panelled export format.
    dialog = open_preferences(0, nullptr, 1);
    // Of the nine formats outside the pages only the panelled one was registered with a panel
    // number, so four pages and one format remain.
    std::vector<int32_t> formats;
    for (const auto& r : rows(dialog)) formats.push_back(r.second);
    EXPECT_EQ(formats, (std::vector<int32_t>{int32_t(fourcc("GENE")), int32_t(fourcc("UNIT")),
                                             int32_t(fourcc("WIND")), int32_t(fourcc("jsmd")), kPanelled}));
    dialog->dispose();

    // Kind 11 asked for by itself lists its entries.
    dialog = open_preferences(FLT_FILTER_KIND_LOAD_FAILED);
    EXPECT_EQ(rows(dialog), (std::vector<std::pair<int32_t, int32_t>>{{FLT_FILTER_KIND_LOAD_FAILED, kFailed}}));
    dialog->dispose();
}

// The format kNative exists both as an export and as an import format, so the format code cannot
// show which row was chosen. The checks read the kind of the selected row as well.
TEST_F(PreferencesDialogTest, AGivenFileSelectsItsFormatInTheFirstKindThatHasIt)
{
    ffr_file_format_add_f(kNative, "Dance");
    ffr_file_format_extension_set_f(kNative, "dan");
    // The text is no real dance. The file is recognised by its extension, registered just above,
    // and its contents play no part.
    write_text("steps.dan", "not read");
    const FM_FILE_IDENTIFIER_TYPE steps = file(path_of("steps.dan"));
    // A precondition: if the file were not recognised, the dialog would select the first row and
    // the checks below would fail for an unrelated reason.
    ASSERT_EQ(ffr_file_format_get_f(&steps), kNative);

    // All kinds: the export kind comes before the import kind.
    pdc_preferences_dialog_class* dialog = open_preferences(0, &steps);
    ftl_filter_list_class* list = dialog->format_list_view_get_f();
    FTL_FILTER_DATA_TYPE data {};
    ASSERT_TRUE(flt_filter_data_get_f(list->selected_filter_format_data_hndl_get_f(), &data));
    EXPECT_EQ(+data.kind, kExport);
    EXPECT_EQ(dialog->format_get_f(), kNative);
    dialog->dispose();

    // The file browser's way: the import kind only, the file's format selected.
    dialog = open_preferences(kImport, &steps);
    EXPECT_EQ(rows(dialog), (std::vector<std::pair<int32_t, int32_t>>{{kImport, kBvh}, {kImport, kNative}}));
    // The list belongs to its dialog, so it has to be fetched again after the old dialog was
    // disposed and a new one opened.
    list = dialog->format_list_view_get_f();
    ASSERT_TRUE(flt_filter_data_get_f(list->selected_filter_format_data_hndl_get_f(), &data));
    EXPECT_EQ(+data.kind, kImport);
    EXPECT_EQ(dialog->format_get_f(), kNative);
    dialog->dispose();

    // Without a file the first row.
    dialog = open_preferences(kImport);
    // The first import format is Motion, so here the result differs from the Dance format that the
    // file selected.
    EXPECT_EQ(dialog->format_get_f(), kBvh);
    EXPECT_EQ(dialog->list_row_selected_get_f(), 0);
    dialog->dispose();

    // A kind without formats: nothing to choose, nothing to confirm, no options to throw away.
    dialog = open_preferences(9);
    EXPECT_TRUE(rows(dialog).empty());
    // With no row there is no selection, and OK stays disabled as it does in the export dialog
    // when nothing is selected.
    EXPECT_FALSE(dialog->item_is_enabled_f(dialog->item_id_ok_get_f()));
    EXPECT_FALSE(dialog->item_is_visible_f(PDC_ITEM_DEFAULTS));
    EXPECT_EQ(dialog->panel_get_f(), nullptr);
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(PreferencesDialogTest, EachPageShowsThePreferencesOnItsPanelAndClicksChangeThem)
{
    // Points into the live preferences, not a copy. The values set here are what the pages must
    // show, and the same pointer is used at the end to see what a click stored.
    auto* general = reinterpret_cast<PF_PREFERENCES_TYPE*>(*pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES));
    // With units at 3.3 the second choice of the units page is on, which gives the pair 0 and 1 in
    // the table. The close setting of 2 turns on the third of three choices, which gives 0, 0, 1.
    general->units = 3.3;
    general->close_animations_on_open_and_create = 2;
    pdc_preferences_dialog_class* dialog = open_preferences(PFF_FILTER_KIND_PREFERENCES);
    struct Case {
        int32_t format;
        std::vector<int32_t> values;   // items 1 .. n of the page's panel
    } cases[] = {
        {int32_t(fourcc("UNIT")), {0, 1}},
        {int32_t(fourcc("GENE")), {0, 0, 1}},
        {int32_t(fourcc("WIND")), {1, 1, 1, 1, 1}},
        {int32_t(fourcc("jsmd")), {1, 1, 1}},
    };
    for (const Case& c : cases) {
        pick(dialog, c.format);
        // The panel is fetched anew for each page, since picking another format replaces it.
        fpc_filter_panel_class* panel = dialog->panel_get_f();
        ASSERT_NE(panel, nullptr) << c.format;
        // Panel items are numbered from 1, so value i belongs to item i + 1.
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(pdm_item_value_get_f(panel, int16_t(i + 1)), c.values[i]) << c.format << " item " << i + 1;
        // The page's panel sits under the border titled with its name.
        auto* border = dialog->child_find_f(FDC_PANEL_BORDER_ID);
        ASSERT_NE(border, nullptr);
        gm_2d_rect_type framed {}, inner {};
        border->bounds_get(&framed);
        panel->bounds_get(&inner);
        // The top is compared strictly, unlike the other three sides: the panel has to start below
        // the border's top edge, where the title is drawn.
        EXPECT_LT(+framed.top, inner.top) << c.format;
        EXPECT_LE(+framed.left, inner.left) << c.format;
        EXPECT_GE(+framed.bottom, inner.bottom) << c.format;
        EXPECT_GE(+framed.right, inner.right) << c.format;
        // A titled group box of the window, shown.
        auto* box = dynamic_cast<bdv_border_view*>(border);
        // The cast proves the type: a plain view with the right id and position would give null
        // here.
        ASSERT_NE(box, nullptr);
        char title[256] = "";
        box->title_get(title);
        EXPECT_STRNE(title, "") << c.format;
        ASSERT_NE(box->control_get_f(), 0);
        EXPECT_TRUE(pl::control_visible(box->control_get_f())) << c.format;
    }
    // The windows page names its boxes after the windows.
    pick(dialog, int32_t(fourcc("WIND")));
    char name[256] = "";
    // The name is compared with what the window code itself returns for that kind of window, so
    // the test holds when the wording changes. The check for an empty name is needed because two
    // empty strings would also be equal.
    pdm_item_str_get(dialog->panel_get_f(), 2, name);
    char timeline[256] = "";
    vw_view_window_kind_name_get_f(4, timeline);
    EXPECT_STREQ(name, timeline);
    EXPECT_STRNE(name, "");
    // A click on the units page's first choice stores metres.
    pick(dialog, int32_t(fourcc("UNIT")));
    fpc_filter_panel_class* panel = dialog->panel_get_f();
    // The click goes to the panel and not to the dialog, since the panel handles its own items.
    panel->childs_message_f(panel->child_find_f(1), 0, 0);
    // The preference changes at the click, with no OK pressed, and the two unit choices then
    // exclude each other.
    EXPECT_DOUBLE_EQ(+general->units, 1.0);
    EXPECT_EQ(pdm_item_value_get_f(panel, 1), 1);
    EXPECT_EQ(pdm_item_value_get_f(panel, 2), 0);
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(PreferencesDialogTest, ThePreferenceCommandsOpenTheDialogOnceInstalled)
{
    // The fixture has already installed the dialog, so the hook is taken out to see the command
    // without it. The last argument of the command function is 0 to ask whether the command is
    // available and 1 to run it.
    pf_hooks.preferences_dialog_do = nullptr;
    EXPECT_EQ(pf_preferences_command_function_dialog(111, 0, 0, 0), 0);
    pdc_preferences_dialog_install();
    for (int16_t command : {111, 276}) {
        EXPECT_EQ(pf_preferences_command_function_dialog(command, 0, 0, 0), 1) << command;
        // Cancelled at once, the preferences stay as they were and no dialog is left.
        post_key(27, pl::key_escape);
        // The Escape posted above ends the dialog inside this call; without it the modal loop
        // would have no event to end on.
        EXPECT_EQ(pf_preferences_command_function_dialog(command, 0, 0, 1), 1) << command;
        EXPECT_EQ(vw_view_window_find_f(-1, 38, -2, 1), -1) << command;
    }
    EXPECT_FALSE(em_error_occurred_f());
}

// The commands work out their state from the registry at each question, so the test registers
// formats between calls and asks again.
TEST_F(PreferencesDialogTest, AKindsCommandWithNothingToListIsDisabled)
{
    struct Case {
        const char* what;
        int16_t command;
        int32_t kind;
        int16_t panel;
        uint8_t enabled_after;
    };
    // Format Options lists only formats with an option panel; the failed plug-ins
    // command lists every failure. The fixture has import formats without panels and
    // one failed plug-in.
    const Case cases[] = {
        {"a format without options adds nothing", 274, kImport, 0, 0},
        {"a format with options is listed", 274, kImport, 2703, 1},
    };
    EXPECT_EQ(pf_preferences_command_function_dialog(274, 0, 0, 0), 0) << "only formats without options";
    EXPECT_EQ(pf_preferences_command_function_dialog(276, 0, 0, 0), 1) << "one plug-in failed";
    // Run while disabled, it opens no empty dialog.
    EXPECT_EQ(pf_preferences_command_function_dialog(274, 0, 0, 1), 1);
    // The run above returned 1 although the command was disabled, so the return value does not
    // tell whether a dialog came up. The search for a window that is still open does not rely on
    // it.
    EXPECT_EQ(vw_view_window_find_f(-1, 38, -2, 1), -1);
    // Counted up in the loop so that each added format has a code of its own and does not meet an
    // earlier entry of the same kind.
    int32_t format = int32_t(fourcc("TST0"));
    // The cases build on each other. The format without a panel stays registered when the second
    // is added, so it is the panel number, 2703 against 0, that enables the command and not the
    // number of formats.
    for (const Case& c : cases) {
        flt_filter_format_register_e(c.kind, format++, 0, 0, c.what, &silent_filter, c.panel, 0, nullptr);
        ASSERT_FALSE(em_error_occurred_f()) << c.what;
        EXPECT_EQ(pf_preferences_command_function_dialog(c.command, 0, 0, 0), c.enabled_after) << c.what;
    }
    EXPECT_EQ(pf_preferences_command_function_dialog(111, 0, 0, 0), 1) << "the preference pages are always there";
}

// ---------------------------------------------------------------------------------
// The render settings dialog the export dialog opens

namespace {

// A preview drawing through the test's recording renderer.
class recorded_preview : public amv_animation_view_class {
public:
    // Static because the dialog creates the preview itself and a test has no chance to hand over a
    // renderer in between. It must be set before a dialog opens. The preview does not own it; it
    // points to a member of the fixture.
    static llri_low_level_renderer_intf* next;
    llri_low_level_renderer_intf* renderer_choose_f(int32_t) override { return next; }
};
llri_low_level_renderer_intf* recorded_preview::next = nullptr;

class recorded_renderer_dialog : public rrd_renderer_dialog_class {
public:
    // Carries the dance to preview_create_f, whose parameters are only the preview's edges. The
    // fixture sets it before a dialog is opened.
    static int32_t document;

protected:
    amv_animation_view_class* preview_create_f(int16_t top, int16_t left, int16_t bottom, int16_t right) override
    {
        auto* view = new recorded_preview;
        // This init reports success as true, unlike the dialogs' init functions, which return -1
        // on failure. A view that failed is disposed here, so the caller gets either a ready
        // preview or null.
        if (!view->init_animation_view_e(this, RRD_ITEM_PREVIEW, top, left, bottom, right, document)) {
            view->dispose();
            return nullptr;
        }
        return view;
    }
};
int32_t recorded_renderer_dialog::document = DC_DOCUMENT_NONE;

// Opens the render settings dialog on the export's own settings of a real dance, with a preview
// that draws into a recording renderer. Tests count the recorded calls to see whether the preview
// was updated.
class RendererDialogTest : public ExportDialogTest {
protected:
    void SetUp() override
    {
        ExportDialogTest::SetUp();
        // Clears the component manager so that no renderer from elsewhere joins the list; the
        // first test expects exactly one row.
        kca_component_manager_test_reset();
        jts_joint_selection_types_register();
        ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance_), 0);
        settings_ = rst_render_settings_dir_get_with_elements_f(dance_, RST_SETTINGS_ID_EXPORT);
        ASSERT_NE(settings_, nullptr);
        recorded_preview::next = &renderer_;
        recorded_renderer_dialog::document = dance_;
    }
    void TearDown() override
    {
        // The windows go first because an open preview still draws through the pointer cleared on
        // the next line. The base class would close them too, but only after that.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        recorded_preview::next = nullptr;
        ExportDialogTest::TearDown();
    }
    recorded_renderer_dialog* open()
    {
        auto* dialog = new recorded_renderer_dialog;
        EXPECT_NE(dialog->renderer_dialog_init_e(settings_, dance_), -1);
        EXPECT_FALSE(em_error_occurred_f());
        dialog->show();
        return dialog;
    }
    // Returns a copy, so a value taken before a change keeps the old settings. To see a change,
    // call it again.
    RST_RENDER_ATTRIBUTES_TYPE attributes()
    {
        return *reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*rst_render_attributes_get_f(settings_));
    }

    int32_t dance_ = DC_DOCUMENT_NONE;
    rst_render_settings_hndl_type settings_ = nullptr;
    recording_renderer renderer_;
};

} // namespace

TEST_F(RendererDialogTest, WithTheBuiltInRendererOnlyTheListHoldsItAndItHasNothingToConfigure)
{
    recorded_renderer_dialog* dialog = open();
    ASSERT_NE(dialog->preview_get_f(), nullptr);
    cmb_combo_box_class* renderers = dialog->renderer_combo_get_f();
    ASSERT_NE(renderers, nullptr);
    EXPECT_EQ(renderers->row_count_get_f(), 1);
    char text[256] = "";
    renderers->string_get(text, sizeof text);
    EXPECT_STREQ(text, "Recording Renderer");
    EXPECT_FALSE(dialog->item_is_enabled_f(RRD_ITEM_CONFIGURE));
    // The settings name the renderer the preview uses, and the preview was given them.
    auto* name = reinterpret_cast<RST_RENDER_SETTINGS_NAME_TYPE*>(*rst_render_name_get_f(settings_));
    // The name comes from the renderer of the preview, so opening the dialog also fills in the
    // settings when no renderer was named in them.
    EXPECT_STREQ(name->name, "Recording Renderer");
    EXPECT_GE(renderer_.count("parameters_set_f"), 1);
    // The three shadings, by name.
    cmb_combo_box_class* shadings = dialog->shading_combo_get_f();
    ASSERT_NE(shadings, nullptr);
    ASSERT_EQ(shadings->row_count_get_f(), 3);
    std::vector<std::string> names;
    for (int16_t row = 0; row < 3; ++row) {
        char row_text[256] = "";
        shadings->row_string_get(row, row_text, sizeof row_text);
        names.push_back(row_text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Flat", "Smooth", "Phong"}));
    // The switches sit in their titled group.
    auto* group = dynamic_cast<bdv_border_view*>(dialog->child_find_f(RRD_ITEM_BORDER));
    ASSERT_NE(group, nullptr);
    char group_title[256] = "";
    group->title_get(group_title);
    EXPECT_STRNE(group_title, "");
    char title[256] = "";
    dialog->title_get(title);
    EXPECT_STREQ(title, "Export Settings…");
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RendererDialogTest, ChoosingAShadingOrASwitchChangesOnlyItsFieldAndRedrawsThePreview)
{
    // Taken before the dialog opens, so the comparison below covers what opening does to the other
    // fields as well as what the choice does.
    const RST_RENDER_ATTRIBUTES_TYPE before = attributes();
    recorded_renderer_dialog* dialog = open();
    // Opening already passes parameters to the renderer, so the count is taken afterwards and only
    // a rise above it proves a redraw.
    const int32_t given = renderer_.count("parameters_set_f");
    cmb_combo_box_class* shadings = dialog->shading_combo_get_f();
    ASSERT_NE(shadings, nullptr);
    shadings->row_selected_set(1);
    dialog->childs_message_f(shadings, 0, 0);
    RST_RENDER_ATTRIBUTES_TYPE after = attributes();
    // The shader is stored as the row number: row 1, Smooth, gives 1.
    EXPECT_EQ(+after.shader, 1);
    EXPECT_EQ(+after.textures, +before.textures);
    EXPECT_EQ(+after.antialias, +before.antialias);
    EXPECT_EQ(+after.transparency, +before.transparency);
    EXPECT_EQ(+after.backface_removal, +before.backface_removal);
    EXPECT_GT(renderer_.count("parameters_set_f"), given);

    struct Case {
        int16_t item;
        // A pointer to member lets one loop pair each switch with the field it must change.
        uint8_t RST_RENDER_ATTRIBUTES_TYPE::*field;
    } cases[] = {
        {RRD_ITEM_TEXTURES, &RST_RENDER_ATTRIBUTES_TYPE::textures},
        {RRD_ITEM_ANTIALIAS, &RST_RENDER_ATTRIBUTES_TYPE::antialias},
        {RRD_ITEM_TRANSPARENCY, &RST_RENDER_ATTRIBUTES_TYPE::transparency},
        {RRD_ITEM_BACKFACE_REMOVAL, &RST_RENDER_ATTRIBUTES_TYPE::backface_removal},
    };
    for (const Case& c : cases) {
        // The new value is the opposite of the current one, whatever the default is, so the check
        // cannot pass without a change.
        const uint8_t was = attributes().*c.field;
        dialog->item_value_set_e(c.item, was ? 0 : 1);
        dialog->childs_message_f(dialog->child_find_f(c.item), 0, 0);
        EXPECT_EQ(attributes().*c.field, was ? 0 : 1) << c.item;
        EXPECT_EQ(attributes().shader, 1) << c.item;
    }
    // The stage switch is kept in the settings' props block and not with the render attributes, so
    // it is tested outside the table. The pointer is to the live block, which is why the old value
    // is copied first.
    auto* props = reinterpret_cast<RST_RENDER_PROPS_TYPE*>(*rst_render_props_get_f(settings_));
    const uint8_t stage = props->stage;
    dialog->item_value_set_e(RRD_ITEM_STAGE, stage ? 0 : 1);
    dialog->childs_message_f(dialog->child_find_f(RRD_ITEM_STAGE), 0, 0);
    EXPECT_EQ(+props->stage, stage ? 0 : 1);
    dialog->dispose();
}

TEST_F(RendererDialogTest, CancelAfterTogglingTexturesPutsTheSettingsBack)
{
    const uint8_t textures = attributes().textures;
    recorded_renderer_dialog* dialog = open();
    dialog->item_value_set_e(RRD_ITEM_TEXTURES, textures ? 0 : 1);
    dialog->childs_message_f(dialog->child_find_f(RRD_ITEM_TEXTURES), 0, 0);
    // The change is in the settings before the dialog ends, because the preview draws from them.
    // Cancel therefore has to put the old values back.
    EXPECT_EQ(attributes().textures, textures ? 0 : 1);
    post_key(27, pl::key_escape);
    // modal_handle_f runs the event loop and returns the id of the item that ended it. It takes
    // the key already waiting in the queue.
    EXPECT_EQ(dialog->modal_handle_f(), dialog->item_id_cancel_get_f());
    EXPECT_EQ(attributes().textures, textures);
    dialog->dispose();

    // OK keeps the change.
    dialog = open();
    dialog->item_value_set_e(RRD_ITEM_TEXTURES, textures ? 0 : 1);
    dialog->childs_message_f(dialog->child_find_f(RRD_ITEM_TEXTURES), 0, 0);
    post_key(13, pl::key_return);
    EXPECT_EQ(dialog->modal_handle_f(), dialog->item_id_ok_get_f());
    EXPECT_EQ(attributes().textures, textures ? 0 : 1);
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

// ---------------------------------------------------------------------------------
// The movie format's option panel and the compression dialog it opens

namespace {

class MovieOptionsTest : public ExportDialogTest {
protected:
    void SetUp() override
    {
        ExportDialogTest::SetUp();
        // The real movie format in place of the stand-in.
        flt_filter_unregister(kRecorder, kMovie);
        qm_movie_format_register(pl::media_version());
        ASSERT_NE(flt_filter_format_data_hndl_get_f(kRecorder, kMovie), nullptr);
        (*options())->frames_per_second_float = 12.0f;
    }
    // Gives a pointer into the live record, or null when the directory has none yet, which is how
    // the tests see that no choice was stored.
    QM_COMPRESSION_PARAMS* stored_params()
    {
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(directory_, QM_COMPRESSION_PARAMS_KIND);
        return record ? reinterpret_cast<QM_COMPRESSION_PARAMS*>(*record) : nullptr;
    }
    qc_compression_dialog_class* open_compression(const qm_SCParams& params, const pl::still_image* picture)
    {
        auto* dialog = new qc_compression_dialog_class;
        EXPECT_NE(dialog->compression_dialog_init_e(params, picture), -1);
        EXPECT_FALSE(em_error_occurred_f());
        dialog->show();
        return dialog;
    }
    static void choose(qc_compression_dialog_class* dialog, cmb_combo_box_class* combo, int16_t row)
    {
        combo->row_selected_set(row);
        dialog->childs_message_f(combo, 0, 0);
    }
    // Finds the row by its text, because the encoders and their order depend on the FFmpeg in use
    // and row numbers cannot be fixed in a test.
    static int16_t row_of(cmb_combo_box_class* combo, const std::string& text)
    {
        return combo->string_find_f(text.c_str());
    }
    static std::string description_of(uint32_t codec_type)
    {
        for (const pl::movie_encoder_choice& encoder : pl::movie_encoders())
            if (encoder.codec_type == codec_type) return encoder.description;
        // An empty text means that this FFmpeg has no such encoder. The PNG test uses it to decide
        // whether to skip.
        return std::string();
    }
};

pl::still_image plain_picture(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    pl::still_image picture;
    picture.width = width;
    picture.height = height;
    // Four bytes for each pixel with no padding, in the order alpha, red, green, blue. A picture
    // 33 wide has rows of 132 bytes.
    picture.row_bytes = 4 * width;
    for (int32_t i = 0; i < width * height; ++i)
        picture.pixels.insert(picture.pixels.end(), {0xFF, red, green, blue});
    return picture;
}

} // namespace

TEST_F(MovieOptionsTest, ThePanelShowsTheMovieOptionsAndEachBoxTogglesItsOwn)
{
    (*options())->open_after_export = 1;
    edc_export_file_dialog_class* dialog = open(true);
    pick(dialog, kMovie);
    fpc_filter_panel_class* panel = dialog->panel_get_f();
    ASSERT_NE(panel, nullptr);
    // A dance without movie options gets them: no flattening, the soundtrack merged.
    EXPECT_EQ(pdm_item_value_get_f(panel, 2), 1);
    EXPECT_EQ(pdm_item_value_get_f(panel, 3), 0);
    EXPECT_EQ(pdm_item_value_get_f(panel, 4), 1);
    // Picking the format has created this record in the directory; the test adds none itself.
    QM_QUICKTIME_MOVIE_OPTIONS_TYPE** movie = qm_quicktime_movie_options_get_f(directory_);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ((*movie)->data_header.size, 116);

    // Each case starts from the state the one before left, beginning with 1, 0, 1. Item 2 gives 0,
    // 0, 1; item 3 gives 0, 1, 1; item 4 gives 0, 1, 0; item 3 again gives 0, 0, 0. A box that
    // also changed its neighbour would break the row.
    const struct {
        int16_t item;
        std::vector<int> after;  // open after export, flatten, merge soundtrack
    } cases[] = {
        {2, {0, 0, 1}},
        {3, {0, 1, 1}},
        {4, {0, 1, 0}},
        {3, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The message alone is enough here: the panel flips the stored value itself and then
        // updates the box, so the test sets no value first.
        panel->childs_message_f(panel->child_find_f(c.item), 0, 0);
        const std::vector<int> stored = {(*options())->open_after_export, (*movie)->flatten,
                                         (*movie)->merge_sound_track};
        EXPECT_EQ(stored, c.after) << "item " << c.item;
        for (int16_t item = 2; item <= 4; ++item)
            EXPECT_EQ(pdm_item_value_get_f(panel, item), c.after[size_t(item - 2)]) << "item " << item;
    }
    // The button's title ends with an ellipsis: it opens a dialog.
    char title[256] = "";
    pdm_item_str_get(panel, 1, title);
    // The ellipsis is one character but three bytes in UTF-8, hence the last three bytes of the
    // title.
    EXPECT_EQ(std::string(title).substr(std::strlen(title) - 3), "\u2026");
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(MovieOptionsTest, CancellingTheCompressionDialogChangesNothing)
{
    // No choice stored yet: none is stored afterwards.
    edc_export_file_dialog_class* dialog = open(true);
    pick(dialog, kMovie);
    fpc_filter_panel_class* panel = dialog->panel_get_f();
    ASSERT_NE(panel, nullptr);
    // Posted before the click, because the panel runs the compression dialog inside the message
    // call.
    post_key(27, pl::key_escape);
    panel->childs_message_f(panel->child_find_f(1), 0, 0);
    EXPECT_EQ(stored_params(), nullptr);
    EXPECT_EQ(vw_view_window_find_f(-1, 39, -2, 1), -1) << "the compression dialog is gone";

    // A stored choice stays as it was, byte for byte.
    bool made = false;
    // Makes a record with default choices, and the flag tells that it was not there before.
    // Changing the codec afterwards keeps the later comparison from passing on a record that was
    // merely filled with defaults again.
    ASSERT_NE(qm_compression_params_record_get_f(directory_, &made), nullptr);
    EXPECT_TRUE(made);
    stored_params()->params.theCodecType = int32_t(fourcc("png "));
    const QM_COMPRESSION_PARAMS before = *stored_params();
    post_key(27, pl::key_escape);
    panel->childs_message_f(panel->child_find_f(1), 0, 0);
    ASSERT_NE(stored_params(), nullptr);
    EXPECT_EQ(std::memcmp(stored_params(), &before, sizeof before), 0);
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(MovieOptionsTest, TheDialogOffersTheEncodersAMovieHoldsAndKeepsWhatIsChosen)
{
    qm_SCParams params = qm_compression_params_get_f(directory_);
    qc_compression_dialog_class* dialog = open_compression(params, nullptr);
    cmb_combo_box_class* compressors = dialog->compressor_combo_get_f();
    ASSERT_NE(compressors, nullptr);
    ASSERT_EQ(compressors->row_count_get_f(), int16_t(pl::movie_encoders().size()));
    ASSERT_GE(compressors->row_count_get_f(), 1);
    // H.264 is chosen, in millions of colours, which it cannot change.
    char text[256] = "";
    compressors->string_get(text, sizeof text);
    EXPECT_EQ(text, description_of(fourcc("avc1")));
    // H.264 has one depth only, so the depth box is disabled for it; PNG, chosen below, can hold
    // 24 or 32 bits.
    EXPECT_FALSE(dialog->item_is_enabled_f(QC_ITEM_DEPTH));
    EXPECT_EQ(dialog->quality_combo_get_f()->value_get_f(), 2) << "normal";
    EXPECT_EQ(dialog->quality_combo_get_f()->row_count_get_f(), QC_QUALITY_LEVELS);
    float rate = 0;
    EXPECT_TRUE(dialog->item_float_get_f(QC_ITEM_FRAME_RATE, &rate));
    // Each frame is followed by its in-betweens, so the rate is 12 × (2 + 1) = 36.
    EXPECT_FLOAT_EQ(rate, 36.0f) << "12 a second with 2 in-betweens";

    const std::string png = description_of(fourcc("png "));
    // Skipping returns from the test with the dialog still open; TearDown closes it.
    if (png.empty()) GTEST_SKIP() << "this FFmpeg has no PNG encoder";
    choose(dialog, compressors, row_of(compressors, png));
    EXPECT_TRUE(dialog->item_is_enabled_f(QC_ITEM_DEPTH)) << "PNG keeps an alpha plane on request";
    choose(dialog, dialog->depth_combo_get_f(), 1);
    choose(dialog, dialog->quality_combo_get_f(), 3);
    char typed[] = "15";
    dialog->item_string_set_e(QC_ITEM_FRAME_RATE, typed);
    char every[] = "6";
    dialog->item_string_set_e(QC_ITEM_KEY_FRAMES, every);
    post_key(13, pl::key_return);
    EXPECT_EQ(dialog->modal_handle_f(), dialog->item_id_ok_get_f());
    const qm_SCParams chosen = dialog->params_get_f();
    EXPECT_EQ(+chosen.theCodecType, int32_t(fourcc("png ")));
    EXPECT_EQ(+chosen.depth, 32);
    // The quality is stored as 256 for each row: row 3 gives 768.
    EXPECT_EQ(+chosen.spatialQuality, 768);
    // The rate is a fixed-point number with 16 bits after the point, so 15 frames a second is 15 ×
    // 65536 = 983040.
    EXPECT_EQ(+chosen.frameRate, 15 << 16);
    EXPECT_EQ(+chosen.keyFrameRate, 6);
    // The dialog has no item for this value, so it has to come through unchanged from the
    // parameters it was given.
    EXPECT_EQ(+chosen.temporalQuality, +params.temporalQuality);
    dialog->dispose();

    // Back with a codec that has no depth choice, the depth is millions of colours again.
    dialog = open_compression(chosen, nullptr);
    EXPECT_EQ(dialog->depth_combo_get_f()->value_get_f(), 1);
    compressors = dialog->compressor_combo_get_f();
    choose(dialog, compressors, row_of(compressors, description_of(fourcc("avc1"))));
    // The 32 bits chosen for PNG must not be carried over to H.264, which cannot store them, so
    // the depth falls back to 24 when the codec changes.
    EXPECT_EQ(+dialog->params_get_f().depth, 24);
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(MovieOptionsTest, ARateTypedInTheDialogHoldsUntilTheComputedRateChanges)
{
    // 12 frames a second with 2 in-betweens computes 36; the user types 15 over it.
    post_key(9, pl::key_tab);
    // The digits are queued as key strokes and reach the dialog one after another. The Tab before
    // them has moved to the frame rate field with its text selected, so they replace the 36.
    for (const char c : std::string("15")) post_key(uint8_t(c), 0);
    post_key(13, pl::key_return);
    EXPECT_TRUE(qm_compression_dialog_do_f(directory_, nullptr));
    QM_COMPRESSION_PARAMS* stored = stored_params();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(+stored->params.frameRate, 15 << 16);
    // The computed rate is stored beside the typed one. As long as the computation still gives 36,
    // the typed 15 holds; when it gives another number, the typed rate no longer applies.
    EXPECT_EQ(+stored->old_calculated_frame_rate, 36 << 16);
    EXPECT_EQ(+qm_compression_params_get_f(directory_).frameRate, 15 << 16);
    // One in-between fewer computes 24, which the export then uses.
    (*options())->inbetween_frames = 1;
    // Now 12 × (1 + 1) = 24, which differs from the remembered 36, so the computed rate wins over
    // the typed 15.
    EXPECT_EQ(+qm_compression_params_get_f(directory_).frameRate, 24 << 16);
    // And so does the dialog when it opens again; OK without a change keeps the record.
    post_key(13, pl::key_return);
    EXPECT_TRUE(qm_compression_dialog_do_f(directory_, nullptr));
    ASSERT_NE(stored_params(), nullptr);
    EXPECT_EQ(+stored_params()->params.frameRate, 24 << 16);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(MovieOptionsTest, ThePreviewShowsThePictureAsTheChosenEncoderGivesItBack)
{
    // Both sides are odd on purpose. Some video encoders work on even sizes, and the picture given
    // back must still be 33 by 25.
    const pl::still_image picture = plain_picture(33, 25, 0xC8, 0x64, 0x32);
    for (const pl::movie_encoder_choice& encoder : pl::movie_encoders()) {
        qm_SCParams params = qm_compression_params_get_f(directory_);
        params.theCodecType = int32_t(encoder.codec_type);
        pl::still_image out;
        std::string reason;
        ASSERT_TRUE(qc_encoded_picture_get_f(picture, params, out, &reason)) << encoder.name << ": " << reason;
        EXPECT_EQ(out.width, 33) << encoder.name;
        EXPECT_EQ(out.height, 25) << encoder.name;
        // The byte offset of the pixel in row 12, column 16, the centre of 33 by 25. It uses the
        // row length of the result, which need not be 132. The first byte there is alpha, so red,
        // green and blue are at +1, +2 and +3.
        const size_t middle = size_t(12 * out.row_bytes + 16 * 4);
        // The colours may differ by 8 because lossy encoders do not give back the exact values; a
        // plain picture keeps the difference small.
        EXPECT_NEAR(out.pixels[middle + 1], 0xC8, 8) << encoder.name;
        EXPECT_NEAR(out.pixels[middle + 2], 0x64, 8) << encoder.name;
        EXPECT_NEAR(out.pixels[middle + 3], 0x32, 8) << encoder.name;
    }
    // The dialog shows it, and shows it again for another choice.
    qc_compression_dialog_class* dialog = open_compression(qm_compression_params_get_f(directory_), &picture);
    EXPECT_EQ(dialog->preview_picture_get_f().width, 33);
    choose(dialog, dialog->quality_combo_get_f(), 0);
    EXPECT_EQ(dialog->preview_picture_get_f().width, 33);
    dialog->dispose();
    // Without a picture the preview is empty.
    dialog = open_compression(qm_compression_params_get_f(directory_), nullptr);
    EXPECT_TRUE(dialog->preview_picture_get_f().pixels.empty());
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RendererDialogTest, TheBarsAroundThePreviewTurnAndZoomIt)
{
    // Must come before the dialog is opened, since the rotate and zoom bars are created from these
    // item tables.
    rb_zb_item_tables_install();
    recorded_renderer_dialog* dialog = open();
    amv_animation_view_class* preview = dialog->preview_get_f();
    ASSERT_NE(preview, nullptr);
    auto* x_bar = dynamic_cast<rb_rotate_bar_class*>(dialog->child_find_f(RRD_ITEM_PREVIEW_X_BAR));
    auto* y_bar = dynamic_cast<rb_rotate_bar_class*>(dialog->child_find_f(RRD_ITEM_PREVIEW_Y_BAR));
    auto* zoom = dynamic_cast<zb_zoom_bar_class*>(dialog->child_find_f(RRD_ITEM_PREVIEW_ZOOM));
    ASSERT_NE(x_bar, nullptr);
    ASSERT_NE(y_bar, nullptr);
    ASSERT_NE(zoom, nullptr);
    EXPECT_NE(dialog->child_find_f(RRD_ITEM_PREVIEW_V_SCROLL), nullptr);
    EXPECT_NE(dialog->child_find_f(RRD_ITEM_PREVIEW_H_SCROLL), nullptr);
    // The bars lie outside the preview, inside the dialog.
    gm_2d_rect_type view{}, bar{}, window{};
    preview->bounds_get(&view);
    zoom->bounds_get(&bar);
    dialog->bounds_get(&window);
    // One pixel of overlap is allowed, so that the bar and the preview can share a border line.
    EXPECT_GE(bar.left, view.right - 1);
    EXPECT_LE(bar.right, window.right);

    struct Case {
        vic_view_item_class* control;
        // Axis -1 marks the zoom bar, which changes the third coordinate of the view's origin and
        // not a rotation. The same test decides the cast, so the marker must match the type of the
        // control.
        int16_t axis;  // the rotation axis it turns; -1: the depth
    } cases[] = {{x_bar, 0}, {y_bar, 1}, {zoom, -1}};
    for (const Case& c : cases) {
        const float turn = c.axis >= 0 ? preview->rotate_get_f(c.axis) : 0.0f;
        const int32_t depth = preview->origin_get_f(2);
        // Counted again for each bar, so the redraw caused by the bar before does not count for
        // this one.
        const int32_t drawn = renderer_.count("rendering_start_f");
        if (c.axis >= 0)
            static_cast<rb_rotate_bar_class*>(c.control)->arrow_step(4);
        else
            static_cast<zb_zoom_bar_class*>(c.control)->arrow_step(4);
        if (c.axis >= 0)
            EXPECT_NE(preview->rotate_get_f(c.axis), turn) << "axis " << c.axis;
        else
            EXPECT_NE(preview->origin_get_f(2), depth);
        EXPECT_GT(renderer_.count("rendering_start_f"), drawn) << "the preview is drawn again";
    }
    dialog->dispose();
    EXPECT_FALSE(em_error_occurred_f());
}
