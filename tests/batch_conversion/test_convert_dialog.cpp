// The convert dialog on the program's own template: the front-dance option, the mapping
// model's chooser, a destination deleted since it was chosen, and the native format the
// destination list shows only while the Convert command runs the dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anm_animation_api.h"
#include "bdv_border_view.h"
#include "bof_output_filters.h"
#include "cvd_convert_dialog.h"
#include "dc_documents.h"
#include "dm_dialog_mgr.h"
#include "dt_data.h"
#include "ef_export_file.h"
#include "efo_export_file_options.h"
#include "en_environment.h"
#include "flt_filters.h"
#include "fpc_filter_panel.h"
#include "pdm_dialog_items.h"
#include "pl_presenters.h"
#include "psp_paste_params.h"
#include "sc_scroll_bar.h"
#include "shell_commands_fixture.h"
#include "tev_text_edit_view.h"

namespace fs = std::filesystem;

namespace {

// Runs the dialog against a settings directory that belongs to the test. The tests send item
// messages directly to the dialog, then compare three things: the variable in settings_, the value
// of the item and its visibility. Because settings_ outlives a dialog, a test can dispose one and
// open the next on the same stored choices.
class ConvertDialogTest : public ShellCommandsTest {
protected:
    void SetUp() override
    {
        ShellCommandsTest::SetUp();
        pl::test_set_screens({pl::Rect{0, 0, 900, 1440}});
        pl::test_set_mouse(pl::Point{300, 500}, false);
        tev_template_hooks_install();
        sc_scroll_bar_hooks_install();
        pdm_panel_hooks_install();
        efo_export_file_options_types_register();
        ef_test_reset();
        flt_test_reset();
        // Registered after the resets. The last test looks this filter up again under the native
        // output format once the Convert command is done.
        gmf_gather_media_files_export_filter_register();
        settings_ = ef_export_file_options_directory_create_f();
        ASSERT_NE(settings_, nullptr);
        ASSERT_TRUE(dtv_data_variable_store_add_f(settings_, DTV_TYPE_LONG, 0));
        dt_data_kind_set(settings_, EFO_CONVERT_DIRECTORY_KIND);
    }
    void TearDown() override
    {
        // Windows that a failed test left open go first, since their dialogs were opened on
        // settings_, which is freed next.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        if (settings_) dt_data_dispose(settings_);
        ef_test_reset();
        ShellCommandsTest::TearDown();
    }

    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
        return file;
    }
    // A failed open is recorded but still returns null, so callers assert on the result before
    // they use it. The caller also disposes the dialog.
    cvd_convert_dialog_class* open(const FM_FILE_IDENTIFIER_TYPE* front = nullptr)
    {
        cvd_convert_dialog_class* dialog = cvd_convert_dialog_class::open_f(front, settings_);
        EXPECT_NE(dialog, nullptr);
        EXPECT_FALSE(em_error_occurred_f());
        if (dialog) dialog->show();
        return dialog;
    }
    // Calls the dialog's message handler with the item's view, without a mouse event or a hit
    // test. An item that is hidden can therefore be used too, which the front-dance test relies
    // on.
    static void use(cvd_convert_dialog_class* dialog, int16_t item)
    {
        dialog->childs_message_f(dialog->child_find_f(item), 0, 0);
    }
    static bool visible(cvd_convert_dialog_class* dialog, int16_t item) { return dialog->item_is_visible_f(item) != 0; }
    // The result is cleared first, so an OK left from an earlier press cannot count. True means
    // that the dialog accepted the press and would close; false means it stayed open.
    static bool press_ok(cvd_convert_dialog_class* dialog)
    {
        dialog->modal_result_set(0);
        dialog->childs_message_f(dialog->child_find_f(dialog->item_id_ok_get_f()), 0, 0);
        return dialog->modal_result_get_f() == dialog->item_id_ok_get_f();
    }
    // The default is 0, so a variable that was never stored reads the same as one switched off.
    char variable(int32_t id) { return dtv_data_variable_char_get_f(settings_, id, 0); }

    DT_DATA_DIRECTORY_TYPE_STRUCT** settings_ = nullptr;
};

TEST_F(ConvertDialogTest, TheFrontDanceOptionExistsOnlyWithAFrontFileAndANewSourceTurnsItOff)
{
    cvd_convert_dialog_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(visible(dialog, CVD_ITEM_FRONT_ONLY));
    // The item is hidden but still receives the message. Without a front file the dialog has to
    // ignore it, not merely hide it.
    use(dialog, CVD_ITEM_FRONT_ONLY);
    EXPECT_EQ(variable(CVD_VARIABLE_FRONT_ONLY), 0);
    dialog->dispose();

    const std::string front_path = dir_ + "/front.ova";
    std::ofstream(front_path) << "";
    const FM_FILE_IDENTIFIER_TYPE front = file_at(front_path);
    dialog = open(&front);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(visible(dialog, CVD_ITEM_FRONT_ONLY));
    use(dialog, CVD_ITEM_FRONT_ONLY);
    EXPECT_EQ(variable(CVD_VARIABLE_FRONT_ONLY), 1);
    EXPECT_EQ(dialog->item_value_get_f(CVD_ITEM_FRONT_ONLY), 1);
    // Switching the option on also fills in the source: the path becomes the front file and the
    // source format becomes native.
    FM_FILE_IDENTIFIER_TYPE source{};
    ASSERT_TRUE(fpd_file_path_directory_file_id_get_f(settings_, CVD_PATH_SOURCE, &source));
    EXPECT_TRUE(fmi_file_identifiers_equal_f(&source, &front));
    EXPECT_EQ(dtv_data_variable_long_get_f(settings_, CVD_VARIABLE_SOURCE_FORMAT, 0), EF_FORMAT_NATIVE);

    // A folder chosen as the source switches the option off.
    fs::create_directories(dir_ + "/motions");
    // The answer is queued before the item is used, because the chooser runs inside that call and
    // takes it from there.
    pl::PresenterAnswer chosen;
    chosen.files = {dir_ + "/motions"};
    pl::presenter_answer_next(chosen);
    use(dialog, CVD_ITEM_SOURCE_CHOOSE);
    EXPECT_EQ(variable(CVD_VARIABLE_FRONT_ONLY), 0);
    EXPECT_EQ(dialog->item_value_get_f(CVD_ITEM_FRONT_ONLY), 0);
    ASSERT_TRUE(fpd_file_path_directory_file_id_get_f(settings_, CVD_PATH_SOURCE, &source));
    EXPECT_STREQ(source.file_name, "motions");
    dialog->dispose();
}

TEST_F(ConvertDialogTest, TheGroupsAreFramedAndTheModelsFrameShowsWithItsOption)
{
    cvd_convert_dialog_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The cast gives null both for a missing item and for a view of another class, so this checks
    // the item's existence as well as its type.
    auto framed = [&](int16_t item) { return dynamic_cast<bdv_border_view*>(dialog->child_find_f(item)) != nullptr; };
    for (int16_t item : {CVD_ITEM_SOURCE_BORDER, CVD_ITEM_DESTINATION_BORDER, CVD_ITEM_LOG_BORDER}) {
        EXPECT_TRUE(framed(item)) << item;
        EXPECT_TRUE(visible(dialog, item)) << item;
    }
    ASSERT_TRUE(framed(CVD_ITEM_MODEL_BORDER));
    EXPECT_FALSE(visible(dialog, CVD_ITEM_MODEL_BORDER));
    // A stored path is enough for the option to show its frame without running a chooser, so the
    // test's own folder serves as the model.
    const FM_FILE_IDENTIFIER_TYPE model = file_at(dir_);
    fpd_file_path_directory_file_id_set(settings_, CVD_PATH_MODEL, &model);
    use(dialog, CVD_ITEM_MODEL_USE);
    EXPECT_TRUE(visible(dialog, CVD_ITEM_MODEL_BORDER));
    dialog->dispose();
}

TEST_F(ConvertDialogTest, TheModelOptionWithoutAModelAsksForOneAndCancellingTurnsItOff)
{
    // Taken as the starting value, because the later checks compare the count with it and do not
    // expect it to be zero.
    const int32_t unanswered = pl::presenters_unanswered();
    cvd_convert_dialog_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(visible(dialog, CVD_ITEM_MODEL_PATH));
    pl::PresenterAnswer cancelled;
    cancelled.ok = false;
    pl::presenter_answer_next(cancelled);
    use(dialog, CVD_ITEM_MODEL_USE);
    EXPECT_EQ(pl::presenters_unanswered(), unanswered);   // the chooser was asked and cancelled
    EXPECT_EQ(variable(CVD_VARIABLE_MODEL), 0);
    EXPECT_EQ(dialog->item_value_get_f(CVD_ITEM_MODEL_USE), 0);
    for (int16_t item : {CVD_ITEM_MODEL_PATH, CVD_ITEM_MODEL_CHOOSE, CVD_ITEM_MAPS_ALWAYS, CVD_ITEM_MAPS_NEVER,
                         CVD_ITEM_PASTE_OPTIONS})
        EXPECT_FALSE(visible(dialog, item)) << item;

    // With a model stored, the option only shows the model's items.
    const std::string model_path = dir_ + "/model.ova";
    // The file is empty and holds no dancer, yet the option turns on below: a model that is
    // already stored is not checked at this point. A newly chosen one is, as the next test shows.
    std::ofstream(model_path) << "";
    const FM_FILE_IDENTIFIER_TYPE model = file_at(model_path);
    fpd_file_path_directory_file_id_set(settings_, CVD_PATH_MODEL, &model);
    use(dialog, CVD_ITEM_MODEL_USE);
    // No answer was queued for this second use, so the unchanged count stands for a chooser that
    // was not run.
    EXPECT_EQ(pl::presenters_unanswered(), unanswered);
    EXPECT_EQ(variable(CVD_VARIABLE_MODEL), 1);
    for (int16_t item : {CVD_ITEM_MODEL_PATH, CVD_ITEM_MODEL_CHOOSE, CVD_ITEM_MAPS_ALWAYS, CVD_ITEM_MAPS_NEVER,
                         CVD_ITEM_PASTE_OPTIONS})
        EXPECT_TRUE(visible(dialog, item)) << item;
    // The joint-map buttons keep one mode.
    struct row {
        int16_t item;
        int32_t mode;
    };
    // The stored mode does not follow the order of the buttons. Using CVD_ITEM_MAPS_WHEN_NONE, for
    // example, has to store 3, set that button to 1 and put the other three back to 0. The default
    // of -1 matches no row, so a variable that is missing fails the check.
    for (const row& r : {row{CVD_ITEM_MAPS_ALWAYS, 1}, row{CVD_ITEM_MAPS_WHEN_NONE, 3}, row{CVD_ITEM_MAPS_ON_SHIFT, 0},
                         row{CVD_ITEM_MAPS_NEVER, 2}}) {
        use(dialog, r.item);
        EXPECT_EQ(dtv_data_variable_long_get_f(settings_, CVD_VARIABLE_JOINT_MAP_MODE, -1), r.mode);
        for (int16_t other : {CVD_ITEM_MAPS_ALWAYS, CVD_ITEM_MAPS_WHEN_NONE, CVD_ITEM_MAPS_ON_SHIFT, CVD_ITEM_MAPS_NEVER})
            EXPECT_EQ(dialog->item_value_get_f(other), other == r.item ? 1 : 0) << r.item;
    }
    dialog->dispose();
}

TEST_F(ConvertDialogTest, AModelFileWithoutADancerIsRefusedAndNotStored)
{
    // A dance that holds no dancer cannot carry anything over.
    const std::string model_path = dir_ + "/empty.ova";
    std::ofstream(model_path) << "";
    // The animation's number also serves as its document id, which is why it can be passed to the
    // save. It is disposed before the dialog opens, so the model is judged by the saved file.
    const intptr_t empty = anm_animation_create_f();
    ASSERT_GE(empty, 0);
    const FM_FILE_IDENTIFIER_TYPE model = file_at(model_path);
    dc_document_save_as_file_e(int32_t(empty), &model);
    ASSERT_FALSE(em_error_occurred_f());
    anm_animation_dispose(empty);

    cvd_convert_dialog_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    pl::PresenterAnswer chosen;
    chosen.files = {model_path};
    pl::presenter_answer_next(chosen);
    use(dialog, CVD_ITEM_MODEL_USE);
    // The refusal arrives on the error stack instead of as a return value. It is cleared once
    // read, so that it does not linger into the remaining steps.
    char text[256] = "";
    em_error_message_get(text, int16_t(sizeof text));
    EXPECT_STREQ(text, "That file holds no figure.");
    em_error_reset();
    // A refusal has to leave no trace: no stored path, the variable and the button at 0, and the
    // model's items still hidden.
    FM_FILE_IDENTIFIER_TYPE stored{};
    EXPECT_FALSE(fpd_file_path_directory_file_id_get_f(settings_, CVD_PATH_MODEL, &stored));
    EXPECT_EQ(variable(CVD_VARIABLE_MODEL), 0);
    EXPECT_EQ(dialog->item_value_get_f(CVD_ITEM_MODEL_USE), 0);
    EXPECT_FALSE(visible(dialog, CVD_ITEM_MODEL_PATH));
    dialog->dispose();
}

TEST_F(ConvertDialogTest, TheLogOptionAsksForAFileAndShowsItsButtonOnlyWhileOn)
{
    struct row {
        const char* what;
        bool chosen;
        char log;
        bool button;
    };
    // Both rows share settings_. The cancelled row comes first and must leave the log off, so the
    // chosen row starts from an option that is off and its single use turns it on.
    for (const row& r : {row{"cancelled", false, 0, false}, row{"chosen", true, 1, true}}) {
        cvd_convert_dialog_class* dialog = open();
        ASSERT_NE(dialog, nullptr);
        pl::PresenterAnswer answer;
        answer.ok = r.chosen;
        // The file is named in the cancelled answer too, so that row also proves that a cancelled
        // chooser's file is ignored.
        answer.files = {dir_ + "/batch.log"};
        pl::presenter_answer_next(answer);
        use(dialog, CVD_ITEM_LOG_USE);
        EXPECT_EQ(variable(CVD_VARIABLE_LOG), r.log) << r.what;
        EXPECT_EQ(dialog->item_value_get_f(CVD_ITEM_LOG_USE), r.log) << r.what;
        EXPECT_EQ(visible(dialog, CVD_ITEM_LOG_CHOOSE), r.button) << r.what;
        char text[256] = "";
        dialog->item_string_get(CVD_ITEM_LOG_PATH, text, sizeof text);
        // Compares two truths: the path has to appear when the file was chosen and must not appear
        // when the chooser was cancelled.
        EXPECT_EQ(std::string(text) == dir_ + "/batch.log", r.chosen) << r.what << ": " << text;
        dialog->dispose();
    }
}

TEST_F(ConvertDialogTest, ADestinationDeletedSinceItWasChosenKeepsTheDialogOpen)
{
    en_active_set(1);
    fs::create_directories(dir_ + "/motions");
    fs::create_directories(dir_ + "/gone");
    // Both identifiers are made while their folders exist. The destination is removed only
    // afterwards, which leaves the settings with a path that was valid when it was stored.
    const FM_FILE_IDENTIFIER_TYPE source = file_at(dir_ + "/motions");
    const FM_FILE_IDENTIFIER_TYPE destination = file_at(dir_ + "/gone");
    fpd_file_path_directory_file_id_set(settings_, CVD_PATH_SOURCE, &source);
    fpd_file_path_directory_file_id_set(settings_, CVD_PATH_DESTINATION, &destination);
    fs::remove(dir_ + "/gone");

    cvd_convert_dialog_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Clears the text of any earlier alert, so the comparison below can only see the one raised by
    // this press.
    dm_alert_last_reset();
    // The alert runs inside press_ok, so the Return key that dismisses it has to be waiting before
    // the call.
    post_key(13, pl::key_return);
    EXPECT_FALSE(press_ok(dialog));
    EXPECT_EQ(dm_alert_last_text_get_f(),
              "The destination folder “" + dir_ + "/gone” cannot be found. Choose it again.");

    // Once it is there again, OK closes the dialog.
    fs::create_directories(dir_ + "/gone");
    // No key is posted this time, as an accepted destination raises no alert.
    EXPECT_TRUE(press_ok(dialog));
    dialog->dispose();
}

TEST_F(ConvertDialogTest, PasteOptionsKeepTheirDirectoryInTheSettingsAndAnUnreadableModelOpensNothing)
{
    cvd_convert_dialog_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Counts the paste parameter directories among the direct children of settings_. A lookup
    // would find one of them but would not reveal a second.
    auto paste_directories = [&] {
        int32_t count = 0;
        for (int32_t i = 0; i < dt_data_element_count_get_f(settings_); ++i)
            if (dt_data_kind_get_f(dt_data_element_hndl_get_f(settings_, i)) == PSP_DATA_KIND_PARAM_DIR) ++count;
        return count;
    };
    EXPECT_EQ(paste_directories(), 0);
    use(dialog, CVD_ITEM_PASTE_OPTIONS);
    EXPECT_EQ(paste_directories(), 1);
    // A model file that is no dance: nothing is shown, nothing is left pending, and the
    // directory is not made twice.
    const std::string model_path = dir_ + "/notes.txt";
    std::ofstream(model_path) << "not a dance";
    const FM_FILE_IDENTIFIER_TYPE model = file_at(model_path);
    fpd_file_path_directory_file_id_set(settings_, CVD_PATH_MODEL, &model);
    // This is the second use with the same settings: the directory from the first use has to be
    // found again, and the failure to read the model must not stay on the error stack.
    use(dialog, CVD_ITEM_PASTE_OPTIONS);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(paste_directories(), 1);
    dialog->dispose();
}

TEST_F(ConvertDialogTest, TheDestinationListShowsTheNativeFormatOnlyWhileTheCommandRunsTheDialog)
{
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    cvd_convert_install();
    // The hook below captures nothing, so the lists it fills have to be static. They outlive the
    // test body and are therefore cleared before use.
    static std::vector<std::string> seen;
    static std::vector<flt_filter_function_type> functions;
    seen.clear();
    functions.clear();
    // Takes the place of the dialog run. It records each row's text and filter function while the
    // command is still active, then returns false without showing the dialog.
    ef_hooks.convert_dialog_do = [](const FM_FILE_IDENTIFIER_TYPE* front, DT_DATA_DIRECTORY_TYPE_STRUCT** settings) {
        cvd_convert_dialog_class* dialog = cvd_convert_dialog_class::open_f(front, settings);
        if (!dialog) return false;
        ftl_filter_list_class* list = dialog->format_list_view_get_f();
        for (int32_t row = 0; row < list->row_count_get_f(); ++row) {
            char text[256] = "";
            list->row_string_get(row, text, sizeof text);
            seen.emplace_back(text);
            FTL_FILTER_DATA_TYPE data{};
            flt_filter_data_get_f(list->row_filter_format_data_hndl_get_f(row), &data);
            functions.push_back(data.function);
        }
        dialog->dispose();
        return false;
    };
    // Rows of both calls are appended to the same lists, so index 0 is the first row recorded.
    EXPECT_EQ(ef_export_file_convert_command_function(EF_COMMAND_CONVERT, 0, 0, 0), 1);
    EXPECT_EQ(ef_export_file_convert_command_function(EF_COMMAND_CONVERT, 0, 0, 1), 1);
    char native[256] = "";
    ASSERT_TRUE(ffr_file_format_name_get_f(EF_FORMAT_NATIVE, native, int16_t(sizeof native)));
    ASSERT_FALSE(seen.empty());
    // rfind with position 0 tests for a prefix: the row has to begin with the native format's
    // name, and more text may follow it.
    EXPECT_EQ(seen[0].rfind(native, 0), 0u) << seen[0];
    EXPECT_EQ(functions[0], ovo_ova_output_filter_f);
    // The list saw ovo_ova_output_filter_f for the native format, but only for the length of the
    // command. Afterwards the registered entry has to hold the gather filter and its name again,
    // or other users of the output filters would get the wrong one.
    FTL_FILTER_DATA_TYPE after{};
    ASSERT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_OUTPUT, EF_FORMAT_NATIVE), &after));
    EXPECT_EQ(after.function, gmf_gather_media_files_filter_f);
    EXPECT_STREQ(after.name, "Gather Media Files");
}

} // namespace
