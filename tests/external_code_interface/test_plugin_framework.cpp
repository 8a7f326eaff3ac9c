// Plug-ins built on the framework, loaded by the filter registry from a plug-ins folder
// of the test's own: registration at the scan, recognition, binding by name, failures,
// load counts, options records, and the answers of a filter that has no function.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "dn_dance_types.h"
#include "dnd_dance_document.h"
#include "dt_data.h"
#include "efo_export_file_options.h"
#include "fp_file_path.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "dch_document_hooks.h"
#include "lib_host_functions.h"
#include "mm_memory_mgr.h"
#include "pl_libraries.h"
#include "pob_part_object_faces.h"
#include "sk_skeleton.h"
#include "um_matrix.h"
#include "tv_test_framework_plugin.h"
#include "tv_test_support.h"
#include "vr_version.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kImport = 4;
constexpr int32_t kFailed = 11;
const int32_t kFFFG = int32_t(fourcc("FFFG"));

struct note {
    int32_t what;
    intptr_t value;
};
std::vector<note> g_notes;
void note_take(int32_t what, intptr_t value)
{
    g_notes.push_back({what, value});
}

int32_t notes_of(int32_t what)
{
    int32_t n = 0;
    for (const note& x : g_notes) n += x.what == what;
    return n;
}

void* w(const void* p)
{
    return const_cast<void*>(p);
}

int32_t call(int32_t format, int32_t selector, const void* a1 = nullptr, const void* a2 = nullptr)
{
    return flt_filter_load_and_call_f(kImport, format, selector, w(a1), w(a2), nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

class PluginFramework : public ::testing::Test {
protected:
    void SetUp() override
    {
        tv_test_reset_program_state();
        flt_test_reset();
        flt_hooks = flt_hooks_type {};
        g_notes.clear();
        root_ = tv_test_temp_dir();
        folder_ = root_ + "/plug-ins";
        fs::create_directories(folder_);
        pl::plugins_dir_set_for_tests(folder_);
        saved_head_ = ect_callback_function_table;
        note_entry_ = {saved_head_, kTestNoteName, reinterpret_cast<ect_function_type>(&note_take), 0};
        ect_callback_function_table = &note_entry_;
    }
    void TearDown() override
    {
        ect_callback_function_table = saved_head_;
        pl::plugins_dir_set_for_tests("");
        flt_test_reset();
        flt_hooks = flt_hooks_type {};
    }
    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& path) const
    {
        FM_FILE_IDENTIFIER_TYPE file {};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
        return file;
    }
    // The test plug-in under a name with two extensions, as bundles are named.
    void plugin_install(const std::string& name = "tv_test_formats.plugin.so")
    {
        fs::copy_file(TV_TEST_FORMATS_PLUGIN, folder_ + "/" + name, fs::copy_options::overwrite_existing);
    }
    void folder_scan()
    {
        FM_FILE_IDENTIFIER_TYPE folder_file = file_at(folder_);
        DIR_DIRECTORY_IDENTIFIER_TYPE folder;
        ASSERT_TRUE(dir_file_to_directory_identifier_f(&folder_file, &folder));
        flt_directory_filter_files_register(&folder);
    }
    FTL_FILTER_DATA_TYPE data_of(int32_t kind, int32_t format)
    {
        FTL_FILTER_DATA_TYPE data {};
        EXPECT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(kind, format), &data));
        return data;
    }
    static std::string error_message()
    {
        char text[256] = "";
        em_error_message_get(text, sizeof text);
        return text;
    }

    std::string root_, folder_;
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE note_entry_ {};
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* saved_head_ = nullptr;
};

} // namespace

TEST_F(PluginFramework, AScannedPlugInRegistersItsFormatsMadeByIndexNewestFirst)
{
    plugin_install();
    folder_scan();
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    ASSERT_EQ(flt_filter_count_get_f(kImport), 2);
    EXPECT_EQ(flt_filter_format_get_by_index_f(kImport, 0), kTestFormatB);
    EXPECT_EQ(flt_filter_format_get_by_index_f(kImport, 1), kTestFormatA);
    for (int32_t format : {kTestFormatA, kTestFormatB}) {
        FTL_FILTER_DATA_TYPE data = data_of(kImport, format);
        EXPECT_STREQ(data.name, "tv_test_formats");   // the file's name without its two extensions
        EXPECT_EQ(data.external, 1);
        EXPECT_EQ(data.second_id, 1);
        EXPECT_EQ(data.kind, kImport);
        EXPECT_STREQ(data.file.file_name, "tv_test_formats.plugin.so");
        // Registered, then unloaded: nothing of the plug-in is held.
        EXPECT_EQ(data.function, nullptr);
        EXPECT_EQ(data.library, nullptr);
        EXPECT_EQ(data.load_count, 0);
    }
    // Each object made by index registered its format and was deleted; the library object
    // went at 'LIBD'.
    EXPECT_EQ(notes_of(TEST_NOTE_REGISTER), 2);
    EXPECT_EQ(notes_of(TEST_NOTE_OBJECT_GONE), 3);
    // Only the first format names an extension.
    EXPECT_EQ(ffr_file_extension_format_get_f("tvfa"), kTestFormatA);
    char name[256] = "";
    ffr_file_format_name_get_f(kTestFormatA, name, sizeof name);
    EXPECT_STREQ(name, "tv_test_formats");
}

TEST_F(PluginFramework, RecognitionAnswersTheFormatOrNotThisFormat)
{
    plugin_install();
    folder_scan();
    std::ofstream(root_ + "/walk.tvfa") << "x";
    std::ofstream(root_ + "/walk.txt") << "x";
    FM_FILE_IDENTIFIER_TYPE ours = file_at(root_ + "/walk.tvfa");
    FM_FILE_IDENTIFIER_TYPE other = file_at(root_ + "/walk.txt");
    int32_t format = -7;
    EXPECT_EQ(call(kTestFormatA, kFFFG, &ours, &format), 0);
    EXPECT_EQ(format, kTestFormatA);
    format = -7;
    EXPECT_EQ(call(kTestFormatA, kFFFG, &other, &format), 2);
    EXPECT_EQ(format, -7);   // untouched
    // Every load made a fresh library object whose first selector was 'LIBR', so its host
    // functions were bound before it existed; every unload deleted it.
    ASSERT_EQ(notes_of(TEST_NOTE_OBJECT_MADE), 3);
    for (const note& n : g_notes)
        if (n.what == TEST_NOTE_OBJECT_MADE) {
            EXPECT_EQ(n.value, int32_t(fourcc("LIBR")));
        }
    EXPECT_EQ(data_of(kImport, kTestFormatA).load_count, 0);
}

TEST_F(PluginFramework, HostFunctionsAreBoundByNameAtCBIN)
{
    plugin_install();
    folder_scan();
    test_binding_report r {};
    ASSERT_EQ(call(kTestFormatA, kTestSelectorBindingReport, &r), 0);
    // Before 'CBIN' nothing was bound and a late lookup answered null.
    EXPECT_TRUE(r.late_lookup_null_before);
    EXPECT_TRUE(r.bound_pointer_null_before);
    EXPECT_EQ(r.em_error_occurred, reinterpret_cast<intptr_t>(&em_error_occurred_f));
    EXPECT_EQ(r.mm_handle_lock_permenent, reinterpret_cast<intptr_t>(&mm_handle_lock_permenent));
    EXPECT_EQ(r.bcopy, reinterpret_cast<intptr_t>(&tv::bcopy));
    // A name the host does not offer yet holds the host's missing-name default, and the
    // framework sees that it is missing.
    EXPECT_EQ(r.pending, reinterpret_cast<intptr_t>(&exf_export_function_null_default_f));
    EXPECT_EQ(r.marker, r.pending);
    EXPECT_TRUE(r.em_implemented);
    EXPECT_FALSE(r.pending_implemented);
    // The options dialog is the host's: with no preferences to edit here it cannot
    // open, answers 0 and leaves the reason on the error stack.
    EXPECT_TRUE(r.dialog_do_answer_zero);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_count_set(0);
    // A second binding gives every pointer the same value.
    EXPECT_TRUE(r.rebinding_same);
    // Names of another plug-in family stay unbound.
    EXPECT_EQ(r.job_pointer, 0);
    EXPECT_EQ(r.resource_module, 0);   // the plug-in has no resource file
}

TEST_F(PluginFramework, APlugInMakesSavesAndReopensADanceThroughTheBoundAnimationFunctions)
{
    dc_test_reset();
    dc_initialize();
    dn_dance_types_register();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    dnd_dance_document_kind_install();
    efo_export_file_options_types_register();
    plugin_install();
    folder_scan();
    const std::string path = root_ + "/made.ova";
    FM_FILE_IDENTIFIER_TYPE file = file_at(path);
    test_animation_report r {};
    ASSERT_EQ(call(kTestFormatA, kTestSelectorAnimation, &file, &r), 0) << error_message();
    EXPECT_GE(r.created, 0);
    EXPECT_EQ(r.saved, 1);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_GE(r.reopened, 0);
    EXPECT_FLOAT_EQ(r.reopened_rate, 24.0f);
    EXPECT_EQ(r.reopened_figures, 0);
    // No output filter writes the format: the plug-in gets 1 and an error saying so.
    EXPECT_EQ(r.unknown_format_answer, 1);
    EXPECT_EQ(r.unknown_format_error, 1);
    // Everything the plug-in made is gone again.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) EXPECT_EQ(dc_document_hndl_get_f(id), nullptr) << id;
    dc_test_reset();
}

TEST_F(PluginFramework, APlugInMakesATwoFigureDanceThatReadsBackTheSameFromItsFile)
{
    dc_test_reset();
    dc_initialize();
    dn_dance_types_register();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    dnd_dance_document_kind_install();
    efo_export_file_options_types_register();
    sk_skeleton_types_register();
    pob_part_object_types_register();
    um_initialize();
    plugin_install();
    folder_scan();
    const std::string path = root_ + "/duet.ova";
    FM_FILE_IDENTIFIER_TYPE file = file_at(path);
    test_duet_report r {};
    ASSERT_EQ(call(kTestFormatA, kTestSelectorDuet, &file, &r), 0) << error_message();
    EXPECT_EQ(r.built, 1) << error_message();
    EXPECT_EQ(r.saved, 1);
    EXPECT_TRUE(fs::exists(path));
    ASSERT_GE(r.reopened, 0);
    EXPECT_EQ(r.figures, 2);
    EXPECT_FLOAT_EQ(r.rate, 30.0f);

    struct Expected {
        const char* name;
        float x0, x10, turn10;
        float orientation5[4];
        const char* note;
        int32_t note_value;
    };
    const float h = 0.70710678f;
    const Expected expected[2] = {{"Ann", 0.0f, 2.0f, 90.0f, {h, 0, 0, h}, "step", 7},
                                  {"Ben", 1.0f, -3.0f, 45.0f, {0, 1, 0, 0}, "leap", -8}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "figure " << i);
        const test_duet_figure& f = r.figure[i];
        const Expected& e = expected[i];
        EXPECT_STREQ(f.name, e.name);
        EXPECT_EQ(f.joints, 2);
        EXPECT_NEAR(f.x0, e.x0, 1e-3f);
        EXPECT_NEAR(f.x10, e.x10, 1e-3f);
        EXPECT_NEAR(f.turn10, e.turn10, 0.02f);
        // A quaternion and its negation are the same turn.
        const float sign = f.orientation5[0] * e.orientation5[0] + f.orientation5[1] * e.orientation5[1] +
                                   f.orientation5[2] * e.orientation5[2] + f.orientation5[3] * e.orientation5[3] <
                               0
                           ? -1.0f
                           : 1.0f;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(sign * f.orientation5[k], e.orientation5[k], 1e-3f) << k;
        EXPECT_EQ(f.note_found, 1);
        EXPECT_STREQ(f.note, e.note);
        EXPECT_EQ(f.note_value, e.note_value);
    }
    // Everything the plug-in made is gone again.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) EXPECT_EQ(dc_document_hndl_get_f(id), nullptr) << id;

    // The file open as the host's own document: the plug-in's open answers that
    // document, and its one dispose leaves it open.
    const int32_t own = dc_document_read_f(&file, DC_OPEN_READ_WRITE);
    ASSERT_GE(own, 0) << error_message();
    test_duet_report shared {};
    shared.share_only = 1;
    ASSERT_EQ(call(kTestFormatA, kTestSelectorDuet, &file, &shared), 0) << error_message();
    EXPECT_EQ(shared.reopened, own);
    EXPECT_EQ(shared.figures, 2);
    EXPECT_NE(dc_document_hndl_get_f(own), nullptr);
    EXPECT_EQ(dc_document_reference_count_get_f(own), 1);
    dc_document_dispose(own);
    dc_test_reset();
}

TEST_F(PluginFramework, APlugInBuildsASkeletonThroughTheBoundFunctions)
{
    plugin_install();
    folder_scan();
    sk_skeleton_types_register();
    pob_part_object_types_register();
    um_initialize();  // completion unitizes through the fixed-point matrices
    DT_DATA_HEADER_TYPE_STRUCT** list = sk_skeleton_list_create_f();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(call(kTestFormatA, kTestSelectorSkeleton, list), 0) << error_message();
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_list_skeleton_get_f(list, 0);
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 2);
    EXPECT_EQ(skj_first_child_get_f(skeleton, 0), 1);
    coord3 offset;
    ASSERT_FALSE(skj_joint_offset_get_e(skeleton, 1, &offset));
    // Completion unitized the skeleton: its offsets are in units of the unitize factor.
    EXPECT_FLOAT_EQ(offset.y * sk_skeleton_unitize_scale_factor_get_f(skeleton), 1.0f);
    // Completed: the box is held in fixed point only, and reads back over its 8 corners.
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_POINTS)), 0);
    pob_indexed_face_set_type set {};
    ASSERT_EQ(pob_indexed_faces_with_scale_get_f(object, 1.0f, &set, 1), 1);
    EXPECT_EQ(set.num_points, 8);
    EXPECT_EQ(set.num_faces, 6);
    pob_free_face_type(set.faces, set.num_faces);
    mm_pointer_dispose(reinterpret_cast<char*>(set.points));
    dt_data_dispose(list);
}

TEST_F(PluginFramework, AnExceptionInThePlugInIsPostedAndAnswersFailed)
{
    plugin_install();
    folder_scan();
    EXPECT_EQ(call(kTestFormatA, kTestSelectorThrow), 3);
    ASSERT_TRUE(em_error_occurred_f());
    EXPECT_NE(error_message().find("the test plug-in gave up"), std::string::npos) << error_message();
    EXPECT_EQ(data_of(kImport, kTestFormatA).load_count, 0);
}

TEST_F(PluginFramework, AFileThatIsNoPlugInIsListedUnderKind11EachTime)
{
    std::ofstream(folder_ + "/broken.so") << "this is no shared object";
    FM_FILE_IDENTIFIER_TYPE broken = file_at(folder_ + "/broken.so");
    EXPECT_EQ(flt_filter_file_register_f(&broken), 0);
    EXPECT_EQ(flt_filter_file_register_f(&broken), 0);
    EXPECT_FALSE(em_error_occurred_f());   // start-up goes on
    ASSERT_EQ(flt_filter_count_get_f(kFailed), 2);
    EXPECT_EQ(flt_filter_format_get_by_index_f(kFailed, 0), 1);
    EXPECT_EQ(flt_filter_format_get_by_index_f(kFailed, 1), 0);
    FTL_FILTER_DATA_TYPE data = data_of(kFailed, 0);
    EXPECT_EQ(std::string(data.name).rfind("broken.so :", 0), 0u) << data.name;
    EXPECT_GT(std::strlen(data.name), std::strlen("broken.so :"));
    EXPECT_EQ(data.external, 0);
    EXPECT_EQ(data.icon_id, 4600);
    EXPECT_EQ(data.panel_template_id, 4600);
    EXPECT_EQ(data.function, nullptr);
    EXPECT_EQ(flt_filter_count_get_f(kImport), 0);
}

TEST_F(PluginFramework, HoldingOptionRegistersNothing)
{
    plugin_install();
    std::ofstream(folder_ + "/broken.so") << "this is no shared object";
    flt_hooks.option_key_down = [] { return true; };
    folder_scan();
    EXPECT_EQ(flt_filter_count_get_f(kImport), 0);
    EXPECT_EQ(flt_filter_count_get_f(kFailed), 0);
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(PluginFramework, ALibraryLoadedTwiceStaysUntilItsSecondUnload)
{
    plugin_install();
    folder_scan();
    g_notes.clear();
    DT_DATA_HEADER_TYPE_STRUCT** record = flt_filter_load_f(kImport, kTestFormatA);
    ASSERT_NE(record, nullptr);
    flt_filter_load_given_hndl_e(record);
    EXPECT_EQ(data_of(kImport, kTestFormatA).load_count, 2);
    flt_filter_unload_given_hndl(record);
    FTL_FILTER_DATA_TYPE once = data_of(kImport, kTestFormatA);
    EXPECT_EQ(once.load_count, 1);
    EXPECT_NE(once.library, nullptr);
    EXPECT_NE(once.function, nullptr);
    flt_filter_unload_given_hndl(record);
    FTL_FILTER_DATA_TYPE none = data_of(kImport, kTestFormatA);
    EXPECT_EQ(none.load_count, 0);
    EXPECT_EQ(none.library, nullptr);
    EXPECT_EQ(none.function, nullptr);
    // One library object for both loads, made at the real load and deleted at the last
    // unload.
    EXPECT_EQ(notes_of(TEST_NOTE_OBJECT_MADE), 1);
    EXPECT_EQ(notes_of(TEST_NOTE_OBJECT_GONE), 1);
}

TEST_F(PluginFramework, AShortOptionsRecordIsReplacedByAZeroFilledOne)
{
    plugin_install();
    folder_scan();
    DT_DATA_DIRECTORY_TYPE_STRUCT** options = dt_data_directory_create_f(int32_t(fourcc("OPTD")));
    ASSERT_NE(options, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** old = fdt_filter_data_add_f(options, kTestFormatA, kImport, 60, 0);
    ASSERT_NE(old, nullptr);
    char filled[60];
    std::memset(filled, 0xAB, sizeof filled);
    dt_data_fixed_size_data_set_f(old, filled, sizeof filled);

    DT_DATA_HEADER_TYPE_STRUCT** got = nullptr;
    ASSERT_EQ(call(kTestFormatA, kTestSelectorOptions, options, &got), 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(options), 1);   // the short one is gone
    EXPECT_EQ(dt_data_id_get_f(got), kImport);
    char contents[84];
    std::memset(contents, 0x55, sizeof contents);
    EXPECT_EQ(dt_data_fixed_size_data_get_f(got, contents, sizeof contents), 84);
    for (char c : contents) EXPECT_EQ(c, 0);
    // One long enough is kept.
    DT_DATA_HEADER_TYPE_STRUCT** again = nullptr;
    ASSERT_EQ(call(kTestFormatA, kTestSelectorOptions, options, &again), 0);
    EXPECT_EQ(again, got);
    dt_data_dispose(options);
}

namespace {

int32_t answer_zero(int32_t, void*, void*, void*, void*, void*, void*, void*, void*)
{
    return 0;
}
int32_t answer_two(int32_t, void*, void*, void*, void*, void*, void*, void*, void*)
{
    return 2;
}

} // namespace

TEST_F(PluginFramework, AllFiltersKeepARegisteredSuccessWhenNoComponentFilterTakesTheCall)
{
    const int32_t kind = 3;
    // No formats: only the component filters are asked, and there are none.
    EXPECT_EQ(flt_filter_load_and_call_all_filters_f(kind, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, 0),
              1);
    flt_filter_format_register_e(kind, int32_t(fourcc("ZERO")), 0, 0, "zero", answer_zero, 0, 0, nullptr);
    flt_filter_format_register_e(kind, int32_t(fourcc("TWOO")), 0, 0, "two", answer_two, 0, 0, nullptr);
    EXPECT_EQ(flt_filter_load_and_call_all_filters_f(kind, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, 0),
              0);
    flt_filter_unregister(kind, int32_t(fourcc("ZERO")));
    EXPECT_EQ(flt_filter_load_and_call_all_filters_f(kind, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, 0),
              1);
}

TEST_F(PluginFramework, AFilterWithoutFunctionGetsEachMessagesDefault)
{
    plugin_install();
    folder_scan();
    // Registered, not loaded: the record has no function.
    DT_DATA_HEADER_TYPE_STRUCT** record = flt_filter_format_data_hndl_get_f(kImport, kTestFormatA);
    ASSERT_NE(record, nullptr);
    int16_t item = 3;
    EXPECT_EQ(exc_external_function_call_f(nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr),
              5);
    EXPECT_NE(cfl_call_filter_dimensions_visable_f(record, nullptr), 0);            // shown
    EXPECT_NE(cfl_call_filter_inbetween_frames_not_visable_f(record, nullptr), 0);  // hidden
    EXPECT_EQ(cfl_call_filter_display_save_file_dialog_query_f(record), 1);        // the save dialog is shown
    EXPECT_EQ(cfl_call_filter_output_do_f(record, nullptr, 1, nullptr), 5);
    EXPECT_EQ(cfl_call_filter_dialog_initialize_f(record, nullptr, nullptr, 1, -1, nullptr, 0), 5);
    EXPECT_EQ(cfl_call_filter_dialog_item_hit_f(record, nullptr, nullptr, 1, &item), 5);
    cfl_call_filter_dialog_cleanup(nullptr, nullptr, nullptr, 1);   // nothing for no record
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(PluginFramework, OptionPanelMessagesReachTheLoadedFilterWithTheirWords)
{
    plugin_install();
    folder_scan();
    DT_DATA_HEADER_TYPE_STRUCT** record = flt_filter_load_f(kImport, kTestFormatA);
    ASSERT_NE(record, nullptr);
    int16_t item = 3;
    // The filter's base dialog hooks accept everything: 1 (true) for 1 and 4.
    EXPECT_EQ(cfl_call_filter_dialog_initialize_f(record, nullptr, nullptr, 1, -1, nullptr, 0), 1);
    EXPECT_EQ(cfl_call_filter_dialog_item_hit_f(record, nullptr, nullptr, 1, &item), 1);
    // Message 5 is not handled by an import filter: the dimensions show.
    EXPECT_EQ(cfl_call_filter_dimensions_visable_f(record, nullptr), 5);
    flt_filter_unload_given_hndl(record);
}

TEST_F(PluginFramework, TheCoresFilterHooksReachTheRegistry)
{
    dch_hooks_type saved = dch_hooks;
    flt_filter_hooks_install();
    const int32_t kind = 10;
    void* record = dch_hooks.filter_format_register(kind, int32_t(fourcc("GENE")), 0, 0, "General", nullptr, 0, 0,
                                                   nullptr);
    EXPECT_EQ(record, flt_filter_format_data_hndl_get_f(kind, int32_t(fourcc("GENE"))));
    dch_hooks.filter_format_register(kind, int32_t(fourcc("UNIT")), 0, 0, "Units", nullptr, 0, 0, nullptr);
    EXPECT_EQ(dch_hooks.filter_count_get(kind), 2);
    EXPECT_EQ(dch_hooks.filter_format_get_by_index(kind, 0), int32_t(fourcc("UNIT")));
    EXPECT_EQ(dch_hooks.filter_format_get_by_index(kind, 2), 0);
    dch_hooks = saved;
}

TEST_F(PluginFramework, StartUpScansThePlugInsFolderBesideTheProgram)
{
    // The folder beside this test program, named by the program's own list.
    FM_FILE_IDENTIFIER_TYPE program;
    fmi_file_identifier_current_application_get(&program);
    char path[4096] = "";
    ASSERT_TRUE(fm_file_identifier_path_get_f(&program, path, sizeof path));
    const std::string beside = fs::path(path).parent_path().string() + "/plug-ins";
    fs::remove_all(beside);
    fs::create_directories(beside);
    fs::copy_file(TV_TEST_FORMATS_PLUGIN, beside + "/tv_test_formats.so");
    pl::plugins_dir_set_for_tests(beside);
    flr_filter_register_external_files_e();
    EXPECT_EQ(flt_filter_count_get_f(kImport), 2);
    EXPECT_EQ(flt_filter_format_get_by_index_f(kImport, 1), kTestFormatA);
    fs::remove_all(beside);
    // Without the folder there is nothing to register, and no error.
    flt_test_reset();
    flr_filter_register_external_files_e();
    EXPECT_EQ(flt_filter_count_get_f(kImport), 0);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
}
