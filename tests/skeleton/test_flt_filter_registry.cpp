// The filter registry's loading and calling: plug-in records load their library on
// demand and count their loads, a kind's filters are called in turn (the probable format
// first), failed attempts are kept quiet while the next is tried, and plug-in files
// register their formats.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "figures_fixture.h"
#include "flt_filters.h"
#include "lib_host_functions.h"
#include "lib_library.h"
#include "pl_libraries.h"
#include "st_strings.h"

namespace fs = std::filesystem;

namespace {

// The kind most tests here register under. It is one of the kinds whose names get the word Import,
// as NamesTakeTheirKindsWord checks.
constexpr int32_t kKind = 2;
// PLUG is registered only as a plug-in record.
// ProbableFormatIsCalledFirstThenTheOthersInTableOrder leaves it out on purpose, to have a
// probable format that no record matches.
const int32_t kAAAA = int32_t(fourcc("AAAA")), kBBBB = int32_t(fourcc("BBBB")), kCCCC = int32_t(fourcc("CCCC")),
              kPLUG = int32_t(fourcc("PLUG"));

// The built-in filters of the tests: which one was called, in order; each answers as set.
std::vector<std::string> g_called;
// An answer of 0 means the filter read the file and ends the probable-format search; 2 means it
// did not, and the search goes on to the next filter.
int32_t g_answer_a = 2, g_answer_b = 2, g_answer_c = 2;
// Makes filter B post an error besides its answer, so that a test can follow what becomes of the
// error of a failed attempt.
bool g_b_posts_error = false;

// The built-in filters ignore the selector and all the words, so callers may pass nulls. A call
// shows only in g_called and in the answer.
int32_t filter_a(int32_t, void*, void*, void*, void*, void*, void*, void*, void*)
{
    g_called.push_back("A");
    return g_answer_a;
}
int32_t filter_b(int32_t, void*, void*, void*, void*, void*, void*, void*, void*)
{
    g_called.push_back("B");
    if (g_b_posts_error) em_error_report_with_string("filter B cannot read this");
    return g_answer_b;
}
int32_t filter_c(int32_t, void*, void*, void*, void*, void*, void*, void*, void*)
{
    g_called.push_back("C");
    return g_answer_c;
}

// What the test plug-in sends back through the host function it binds.
std::vector<int32_t> g_plugin_selectors;
std::vector<intptr_t> g_plugin_first_words;
// Each call pushes one entry to both vectors, so index i in one belongs to index i in the other.
// Clear them together or the pairs no longer match.
void selector_note(int32_t selector, intptr_t w1, intptr_t)
{
    g_plugin_selectors.push_back(selector);
    g_plugin_first_words.push_back(w1);
}

// Counts since the vectors were last cleared, not since the last call under test. Each comparison
// adds 0 or 1.
int32_t count_of(int32_t selector)
{
    int32_t n = 0;
    for (int32_t s : g_plugin_selectors) n += s == selector;
    return n;
}

// Gives each test an empty registry, default hooks and fresh recordings. These are globals that
// outlive a test, so whatever a new test changes in them must be reset here as well.
class FilterRegistryTest : public FiguresTest {
protected:
    void SetUp() override
    {
        FiguresTest::SetUp();
        flt_test_reset();
        flt_hooks = flt_hooks_type {};
        g_called.clear();
        g_answer_a = g_answer_b = g_answer_c = 2;
        g_b_posts_error = false;
        g_plugin_selectors.clear();
        g_plugin_first_words.clear();
        // Plug-ins load only from the plug-ins folder; the test plug-in reports what it is
        // sent through a host function of the test.
        fs::create_directories(root_ + "/plug-ins");
        pl::plugins_dir_set_for_tests(root_ + "/plug-ins");
        saved_head_ = ect_callback_function_table;
        // The entry's first field is the former list head, so making this entry the new head puts
        // it in front while the functions already in the table stay reachable behind it. The
        // plug-in finds selector_note by the name given here, so the two must agree.
        note_entry_ = {saved_head_, "tv_test_selector_note", reinterpret_cast<ect_function_type>(&selector_note), 0};
        ect_callback_function_table = &note_entry_;
    }
    void TearDown() override
    {
        // note_entry_ is a member of the fixture, so the global head must stop pointing at it
        // before the fixture is destroyed.
        ect_callback_function_table = saved_head_;
        pl::plugins_dir_set_for_tests("");
        flt_test_reset();
        flt_hooks = flt_hooks_type {};
        FiguresTest::TearDown();
    }
    // A, B, C registered in this order: the table lists C, B, A.
    void three_register()
    {
        flt_filter_format_register_e(kKind, kAAAA, 0, 0, "A", filter_a, 0, 0, nullptr);
        flt_filter_format_register_e(kKind, kBBBB, 0, 0, "B", filter_b, 0, 0, nullptr);
        flt_filter_format_register_e(kKind, kCCCC, 0, 0, "C", filter_c, 0, 0, nullptr);
    }
    // The format is passed by address because the call both reads it, as the one to try first, and
    // writes back the format that succeeded. Selector 1 has no meaning to the built-in filters.
    int32_t probable_call(int32_t* probable)
    {
        return flt_filter_load_and_call_all_filters_with_probable_format_f(kKind, probable, 1, nullptr, nullptr,
                                                                           nullptr, nullptr, nullptr, nullptr,
                                                                           nullptr, nullptr);
    }
    // Puts a built library into the only folder plug-ins load from, under a name of the test's
    // choosing, since the name itself matters to registration (a leading dot, for example). A file
    // already there under that name is replaced.
    FM_FILE_IDENTIFIER_TYPE plugin_copy(const char* built, const std::string& name)
    {
        fs::create_directories(root_ + "/plug-ins");
        std::string path = root_ + "/plug-ins/" + name;
        fs::copy_file(built, path, fs::copy_options::overwrite_existing);
        return file_at(path);
    }
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE note_entry_ {};
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* saved_head_ = nullptr;

    // Returns a snapshot of the record. Loading and unloading change the record and not the
    // snapshot, so tests must call this again after each step before they check counts or
    // pointers.
    FTL_FILTER_DATA_TYPE data_of(int32_t kind, int32_t format)
    {
        FTL_FILTER_DATA_TYPE data {};
        EXPECT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(kind, format), &data));
        return data;
    }
};

} // namespace

// The table runs C, B, A, newest first. With C probable and only A answering 0, C is tried first,
// then B and A, and the format becomes AAAA. With B probable and nobody reading, the order is B,
// C, A: B is not tried a second time, the result is 1 and the format stays BBBB. An unregistered
// probable format costs no call, and the search simply starts at C.
TEST_F(FilterRegistryTest, ProbableFormatIsCalledFirstThenTheOthersInTableOrder)
{
    three_register();
    struct probable_case {
        const char* what;
        int32_t probable;
        int32_t a, b, c;          // answers
        int32_t result;
        int32_t probable_after;
        std::vector<std::string> called;
    } cases[] = {
        {"the probable one reads it", kAAAA, 0, 2, 2, 0, kAAAA, {"A"}},
        {"no probable format: the first that reads it", 0, 0, 0, 2, 0, kBBBB, {"C", "B"}},
        {"the probable one fails, another reads it", kCCCC, 0, 2, 2, 0, kAAAA, {"C", "B", "A"}},
        {"none reads it: no component filter matches", kBBBB, 2, 2, 2, 1, kBBBB, {"B", "C", "A"}},
        {"an unregistered probable format", kPLUG, 2, 0, 2, 0, kBBBB, {"C", "B"}},
    };
    for (const probable_case& c : cases) {
        g_called.clear();
        g_answer_a = c.a;
        g_answer_b = c.b;
        g_answer_c = c.c;
        // A copy, because the call overwrites it and the case table is const here.
        int32_t probable = c.probable;
        EXPECT_EQ(probable_call(&probable), c.result) << c.what;
        EXPECT_EQ(probable, c.probable_after) << c.what;
        EXPECT_EQ(g_called, c.called) << c.what;
    }
}

// Covers both calling styles: the probable-format call, which drops the errors of failed attempts
// once a filter succeeds, and the all-filters call, whose last argument decides whether it stops
// at the first success.
TEST_F(FilterRegistryTest, FailedAttemptsAreQuietUnlessNothingSucceeds)
{
    three_register();
    g_b_posts_error = true;
    // B fails with an error and A reads the file: nothing is left pending.
    g_answer_a = 0;
    int32_t probable = kBBBB;
    EXPECT_EQ(probable_call(&probable), 0);
    EXPECT_FALSE(em_error_occurred_f());
    // Nobody reads it: B's error is pending again at the end.
    g_answer_a = 2;
    // Must be set again, since the successful call above wrote AAAA into it and B would no longer
    // be the first one tried.
    probable = kBBBB;
    EXPECT_EQ(probable_call(&probable), 1);   // and no component filter matches
    char message[256] = "";
    em_error_message_get(message, sizeof message);
    EXPECT_STREQ(message, "filter B cannot read this");
    em_error_reset();

    // The all-filters call answers C's success when no component filter takes the call.
    g_called.clear();
    // C now succeeds while B still posts its error and A still answers 2. With a last argument of
    // 0 all three are called anyway, the result is C's 0, and B's error is left pending.
    g_answer_c = 0;
    EXPECT_EQ(flt_filter_load_and_call_all_filters_f(kKind, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, 0),
              0);
    EXPECT_EQ(g_called, (std::vector<std::string> {"C", "B", "A"}));
    EXPECT_TRUE(em_error_occurred_f());   // B's, remembered last
    em_error_reset();
    // The same answers with a last argument of 1: the search ends at C, so B is never called and
    // there is no error to remember.
    g_called.clear();
    EXPECT_EQ(flt_filter_load_and_call_all_filters_f(kKind, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, 1),
              0);
    EXPECT_EQ(g_called, std::vector<std::string> {"C"});
    EXPECT_FALSE(em_error_occurred_f());
}

// The table lists C, "A too", A. The last two share filter_a and stand next to each other, so they
// make one group and one call. Both built-in functions answer 2, so the component hook is asked
// and its 9 becomes the result.
TEST_F(FilterRegistryTest, AllFiltersCallsABuiltInFunctionOncePerGroupAndAsksTheComponentsLast)
{
    // Two adjacent formats of one function, then another.
    flt_filter_format_register_e(kKind, kAAAA, 0, 0, "A", filter_a, 0, 0, nullptr);
    flt_filter_format_register_e(kKind, kBBBB, 0, 0, "A too", filter_a, 0, 0, nullptr);
    flt_filter_format_register_e(kKind, kCCCC, 0, 0, "C", filter_c, 0, 0, nullptr);
    // Static so that the hook below can write to it without a capture.
    static int32_t component_format = -1;
    // The initialiser above runs only once per process, so the value is set again in case the test
    // is repeated.
    component_format = -1;
    flt_hooks.component_filters_call = [](int32_t, int32_t format, int32_t, void*, void*, void*, void*, void*, void*,
                                          void*, void*) {
        component_format = format;
        return int32_t(9);
    };
    EXPECT_EQ(flt_filter_load_and_call_all_filters_f(kKind, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, 0),
              9);
    EXPECT_EQ(g_called, (std::vector<std::string> {"C", "A"}));
    // The hook receives the format of the last record in the table, which is the first one
    // registered.
    EXPECT_EQ(component_format, kAAAA);
    // A kind without formats asks only the component filters, with format 0.
    EXPECT_EQ(flt_filter_load_and_call_all_filters_f(7, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, 0),
              9);
    // The value was AAAA after the first call, so 0 also proves that the hook was asked again.
    EXPECT_EQ(component_format, 0);
}

// Follows one record through its life: registering stores only the file, the first load brings in
// the library and its function, further loads just raise the count, and the library goes when the
// count is back at 0.
TEST_F(FilterRegistryTest, APluginRecordLoadsOnDemandAndCountsItsLoads)
{
    FM_FILE_IDENTIFIER_TYPE plugin = plugin_copy(TV_TEST_PLUGIN, "test.so");
    flt_filter_format_register_external_e(kKind, kPLUG, "Plug", &plugin, 0, 0);
    FTL_FILTER_DATA_TYPE data = data_of(kKind, kPLUG);
    EXPECT_EQ(data.external, 1);
    EXPECT_EQ(data.second_id, 1);
    // Zeros were passed for the last two arguments, yet the record shows the default icon for
    // external filters.
    EXPECT_EQ(data.icon_id, FLT_ICON_EXTERNAL_DEFAULT);
    EXPECT_EQ(data.function, nullptr);
    EXPECT_EQ(data.library, nullptr);

    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_load_f(kKind, kPLUG);
    ASSERT_NE(filter, nullptr);
    flt_filter_load_f(kKind, kPLUG);
    data = data_of(kKind, kPLUG);
    EXPECT_EQ(data.load_count, 2);
    EXPECT_NE(data.function, nullptr);
    EXPECT_EQ(count_of(LIB_SELECTOR_CBIN), 1);   // one library for both loads
    // The count drops from 2 to 1, so the library and the function pointer must stay usable for
    // the remaining load.
    flt_filter_unload(kKind, kPLUG);
    data = data_of(kKind, kPLUG);
    EXPECT_EQ(data.load_count, 1);
    EXPECT_NE(data.library, nullptr);
    EXPECT_NE(data.function, nullptr);
    // This unload matches the first load. The count reaches 0, both pointers are cleared, and the
    // plug-in is sent its one LIBD.
    flt_filter_unload(kKind, kPLUG);
    data = data_of(kKind, kPLUG);
    EXPECT_EQ(data.load_count, 0);
    EXPECT_EQ(data.library, nullptr);
    EXPECT_EQ(data.function, nullptr);
    EXPECT_EQ(count_of(LIB_SELECTOR_LIBD), 1);

    // One call: loaded, called with the words, unloaded.
    g_plugin_selectors.clear();
    g_plugin_first_words.clear();
    // Only its address matters: it is passed as the first word and must come back unchanged
    // through selector_note.
    int marker = 0;
    EXPECT_EQ(flt_filter_load_and_call_f(kKind, kPLUG, 1234, &marker, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr),
              5);
    ASSERT_EQ(count_of(1234), 1);
    for (size_t i = 0; i < g_plugin_selectors.size(); ++i) {
        if (g_plugin_selectors[i] == 1234) EXPECT_EQ(g_plugin_first_words[i], intptr_t(&marker));
    }
    EXPECT_EQ(count_of(LIB_SELECTOR_LIBD), 1);
    EXPECT_EQ(data_of(kKind, kPLUG).library, nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(FilterRegistryTest, APluginThatCannotLoadLeavesItsRecordUnloaded)
{
    FM_FILE_IDENTIFIER_TYPE broken = plugin_copy(TV_TEST_PLUGIN_UNRESOLVED, "broken.so");
    flt_filter_format_register_external_e(kKind, kPLUG, "Broken", &broken, 0, 0);
    // The record's handle comes back even though the library did not load, so a non-null result is
    // no proof of a usable filter; the pending error and the load count tell.
    EXPECT_NE(flt_filter_load_f(kKind, kPLUG), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    FTL_FILTER_DATA_TYPE data = data_of(kKind, kPLUG);
    // A failed load is not counted, so no unload is owed for it.
    EXPECT_EQ(data.load_count, 0);
    EXPECT_EQ(data.library, nullptr);
    EXPECT_EQ(data.function, nullptr);
    em_error_reset();
    // A call through it is not handled.
    EXPECT_EQ(flt_filter_load_and_call_f(kKind, kPLUG, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr),
              FLT_NOT_HANDLED);
    em_error_reset();
    // Not registered at all.
    EXPECT_EQ(flt_filter_load_f(kKind, kCCCC), nullptr);
    EXPECT_EQ(flt_filter_load_and_call_f(kKind, kCCCC, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr),
              FLT_NOT_REGISTERED);
}

// Tells apart the files that are skipped and those that fail: a hidden file and a text file answer
// 0 and leave no record, while a plug-in that cannot load also answers 0 but is listed under the
// load-failed kind.
TEST_F(FilterRegistryTest, PluginFilesRegisterOrAreListedAsFailed)
{
    FM_FILE_IDENTIFIER_TYPE good = plugin_copy(TV_TEST_PLUGIN, "good.so");
    FM_FILE_IDENTIFIER_TYPE broken = plugin_copy(TV_TEST_PLUGIN_UNRESOLVED, "broken.so");
    FM_FILE_IDENTIFIER_TYPE hidden = plugin_copy(TV_TEST_PLUGIN, ".hidden.so");
    std::string text_path = root_ + "/plug-ins/notes.txt";
    { FILE* f = std::fopen(text_path.c_str(), "w"); std::fputs("not a plug-in", f); std::fclose(f); }
    FM_FILE_IDENTIFIER_TYPE text = file_at(text_path);

    // The plug-in is sent 'FREG' with its file and unloaded; its answer's low byte.
    EXPECT_EQ(flt_filter_file_register_f(&good), 5);
    EXPECT_EQ(count_of(FLT_SELECTOR_REGISTER), 1);
    EXPECT_EQ(count_of(LIB_SELECTOR_LIBD), 1);
    // The same library as good.so, so only the leading dot of its name can be the reason it is
    // passed over. The FREG count stays at 1.
    EXPECT_EQ(flt_filter_file_register_f(&hidden), 0);
    EXPECT_EQ(count_of(FLT_SELECTOR_REGISTER), 1);
    EXPECT_EQ(flt_filter_file_register_f(&text), 0);
    EXPECT_EQ(flt_filter_count_get_f(FLT_FILTER_KIND_LOAD_FAILED), 0);

    // A file that fails to load, twice: two records of kind 11, formats 0 and 1.
    EXPECT_EQ(flt_filter_file_register_f(&broken), 0);
    // The failure is kept in the record's name instead of as a pending error, so one bad plug-in
    // does not disturb what follows.
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(flt_filter_file_register_f(&broken), 0);
    ASSERT_EQ(flt_filter_count_get_f(FLT_FILTER_KIND_LOAD_FAILED), 2);
    // Formats are numbered in the order of failure, but the table lists the newest first, so index
    // 0 holds format 1.
    EXPECT_EQ(flt_filter_format_get_by_index_f(FLT_FILTER_KIND_LOAD_FAILED, 0), 1);
    EXPECT_EQ(flt_filter_format_get_by_index_f(FLT_FILTER_KIND_LOAD_FAILED, 1), 0);
    FTL_FILTER_DATA_TYPE data = data_of(FLT_FILTER_KIND_LOAD_FAILED, 0);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix. The next check asks for more text after it, the reason for the failure.
    EXPECT_EQ(std::string(data.name).rfind("broken.so :", 0), 0u) << data.name;
    EXPECT_GT(std::strlen(data.name), std::strlen("broken.so :"));
    EXPECT_EQ(data.icon_id, FLT_ICON_LOAD_FAILED);
    EXPECT_EQ(data.panel_template_id, FLT_ICON_LOAD_FAILED);
    EXPECT_STREQ(data.file.file_name, "broken.so");
}

// Runs the same folder twice, first with the option key reported down and then up. The second
// pass, with one plug-in registered and one listed as failed, shows that the first found nothing
// only because of the key.
TEST_F(FilterRegistryTest, HoldingOptionRegistersNoPluginOfTheFolder)
{
    plugin_copy(TV_TEST_PLUGIN, "good.so");
    plugin_copy(TV_TEST_PLUGIN_UNRESOLVED, "broken.so");
    // The folder's identifier is taken from a file inside it, so good.so has to be copied first.
    FM_FILE_IDENTIFIER_TYPE inside = file_at(root_ + "/plug-ins/good.so");
    DIR_DIRECTORY_IDENTIFIER_TYPE folder {};
    ASSERT_TRUE(dir_file_identifier_directory_get_f(&inside, &folder));
    flt_hooks.option_key_down = [] { return true; };
    flt_directory_filter_files_register(&folder);
    EXPECT_EQ(count_of(FLT_SELECTOR_REGISTER), 0);
    EXPECT_EQ(flt_filter_count_get_f(FLT_FILTER_KIND_LOAD_FAILED), 0);
    flt_hooks.option_key_down = [] { return false; };
    flt_directory_filter_files_register(&folder);
    EXPECT_EQ(count_of(FLT_SELECTOR_REGISTER), 1);
    EXPECT_EQ(flt_filter_count_get_f(FLT_FILTER_KIND_LOAD_FAILED), 1);
}

// The last argument of flt_filter_name_get chooses between the bare name (0) and the name with its
// kind's word (1). Kinds 2 and 4 add Import, 1 and 6 add Export, and 10 and 11 add nothing.
TEST_F(FilterRegistryTest, NamesTakeTheirKindsWord)
{
    struct name_case {
        int32_t kind;
        const char* expected;
    } cases[] = {{2, "Swivel Import"}, {4, "Swivel Import"}, {1, "Swivel Export"}, {6, "Swivel Export"},
                 {10, "Swivel"},       {11, "Swivel"}};
    for (const name_case& c : cases) {
        // The format is the same in each round; the kind alone keeps the records apart.
        flt_filter_format_register_e(c.kind, kAAAA, 0, 0, "Swivel", filter_a, 0, 0, nullptr);
        char text[256] = "unchanged";
        flt_filter_name_get(c.kind, kAAAA, text, 1);
        EXPECT_STREQ(text, c.expected) << c.kind;
        flt_filter_name_get(c.kind, kAAAA, text, 0);
        EXPECT_STREQ(text, "Swivel") << c.kind;
    }
    char text[256] = "unchanged";
    // Nothing is registered under kind 3, so the caller's buffer is left as it was. Callers must
    // fill it beforehand if they show it regardless.
    flt_filter_name_get(3, kBBBB, text, 1);
    EXPECT_STREQ(text, "unchanged");
    // A file whose format is registered under a kind.
    FM_FILE_IDENTIFIER_TYPE figure = file_at(root_ + "/Walk.ovs");
    // The file check looks up the file's own format under the given kind, so it holds for kind 4
    // and fails for kind 5, where no format is registered.
    flt_filter_format_register_e(4, int32_t(fourcc("OVHS")), 0, 0, "Figure", filter_a, 0, 0, nullptr);
    EXPECT_TRUE(flt_filter_kind_file_check_f(&figure, 4));
    EXPECT_FALSE(flt_filter_kind_file_check_f(&figure, 5));
}

// No library is copied for any.so, so registering needs only the file's identifier. The last
// argument, 77, becomes the panel template id.
TEST_F(FilterRegistryTest, APlugInRegistrationMakesAnExternalRecordWithoutAFunction)
{
    // As a plug-in calls it while it answers 'FREG'.
    FM_FILE_IDENTIFIER_TYPE plugin = file_at(root_ + "/plug-ins/any.so");
    flt_filter_format_register_external_e(4, kPLUG, "Plug", &plugin, 0, 77);
    FTL_FILTER_DATA_TYPE data = data_of(4, kPLUG);
    EXPECT_EQ(data.external, 1);
    EXPECT_EQ(data.panel_template_id, 77);
    EXPECT_STREQ(data.file.file_name, "any.so");
}
