/*
 * Checks how reported errors are stacked, levelled and worded, and how the start-up log, the debug
 * output and the tracing hooks behave. Most tests report one or more errors and then read the
 * global stack directly or through its query calls. Expected wordings are mostly looked up in the
 * same string lists that the error manager uses, so they follow changes to the text. The stack,
 * user level, hooks and log switches are globals that tests change without putting them back.
 * Tests that expect a count of 1 after one report therefore need an empty stack and default
 * settings when they start.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <fstream>
#include <sstream>
#include <string>

#include "em_error_mgr.h"
#include "hk_hooks.h"
#include "pl_resources.h"
#include "st_strings.h"

namespace {

struct Top {
    int32_t code;
    int16_t error_class;
    int16_t level;
};

// The stack must hold at least one record. On an empty one the check fails but the test goes on
// with zeros, as GoogleTest's ASSERT macros cannot be used in a function that returns a value.
Top top()
{
    Top t{};
    EXPECT_TRUE(em_error_get(&t.code, &t.error_class, &t.level));
    return t;
}

TEST(ErrorStack, EleventhReportOverwritesTheTenth)
{
    // The codes run from -1001 to -1011. The first nine stay in slots 0 to 8, while slot 9 takes
    // -1010 and then -1011, so the count stays at 10.
    for (int32_t code = 1; code <= 11; ++code) em_error_report(-1000 - code, EM_CLASS_PLATFORM);
    ASSERT_EQ(em_error_count_get_f(), 10);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(em_error_stack[i].code, -1001 - i) << i;
    EXPECT_EQ(em_error_stack[9].code, -1011);
}

TEST(ErrorStack, EmptyStackQueries)
{
    // The 77s are markers: a query that returns false has to leave its outputs untouched.
    int32_t code = 77;
    int16_t error_class = 77, level = 77;
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(em_error_level_get_f(), 9);
    EXPECT_FALSE(em_error_first_get(&code, &error_class, &level));
    EXPECT_FALSE(em_error_get(&code, &error_class, &level));
    EXPECT_EQ(code, 77);
    EXPECT_EQ(error_class, 77);
    EXPECT_EQ(level, 77);
    EXPECT_FALSE(em_error_show_user_get());
    em_error_level_set(3);  // nothing to change
    em_error_show_user_set(1);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(ErrorStack, CountRestoreForgetsAnOptionalStepsFailures)
{
    em_error_report(-43, EM_CLASS_PLATFORM);
    {
        // The guard remembers the count of 1 and restores it at the end of the block, so the count
        // goes from 1 to 3 and back to 1, and -43 is on top again.
        em_error_count_guard guard;
        em_error_report(-108, EM_CLASS_PLATFORM);
        em_error_report(-34, EM_CLASS_PLATFORM);
        EXPECT_EQ(em_error_count_get_f(), 3);
    }
    ASSERT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(top().code, -43);
    // Setting the count to 0 is enough to empty the stack.
    em_error_count_set(0);
    EXPECT_FALSE(em_error_occurred_f());
}

// (code, class) -> level, shown, expert index and user index that the tables give.
struct TableCase {
    int32_t code;
    int16_t error_class;
    int16_t level;
    uint8_t shown;
    // The wording used at user level 1; the pair below is for level 2.
    int16_t expert_list, expert_index;
    int16_t user_list, user_index;  // -2: no message
};

// GoogleTest finds this function by the type of its argument and names a failing case with it
// instead of printing raw bytes.
void PrintTo(const TableCase& c, std::ostream* out)
{
    *out << "code " << c.code << " class " << c.error_class;
}

class ErrorTable : public testing::TestWithParam<TableCase> {};

// Gives the wording a record should carry. Index -2 stands for an empty message, and an entry that
// cannot be found fails the test with its list and index.
std::string entry(int16_t list, int16_t index)
{
    if (index == -2) return "";
    char text[256];
    EXPECT_NE(st_indexed_str_get_f(list, index, text), nullptr) << list << "/" << index;
    return text;
}

TEST_P(ErrorTable, LevelShowAndWording)
{
    const TableCase& c = GetParam();
    // The same error is reported at both user levels, and only the message may differ. The reset
    // in each round keeps the record in slot 0.
    for (int16_t user_level : {int16_t(1), int16_t(2)}) {
        em_error_reset();
        en_user_level = user_level;
        em_error_report(c.code, c.error_class);
        ASSERT_EQ(em_error_count_get_f(), 1);
        const EM_ERROR_STACK_TYPE& record = em_error_stack[0];
        EXPECT_EQ(record.code, c.code);
        EXPECT_EQ(record.error_class, c.error_class);
        EXPECT_EQ(record.level, c.level);
        EXPECT_EQ(record.show_user, c.shown);
        EXPECT_EQ(record.seen, 0);
        std::string expected = user_level == 1 ? entry(c.expert_list, c.expert_index)
                                               : entry(c.user_list, c.user_index);
        EXPECT_EQ(std::string(record.message), expected) << "user level " << user_level;
    }
}

// As an example of a row, code -43 of class 0 has level 1 and is shown, with entry 19 of list 300
// at user level 1 and entry 9 of list 301 at level 2. A code that its class does not list, such as
// 99 of class 3, gets level -2 and entry 0.
INSTANTIATE_TEST_SUITE_P(
    Classes, ErrorTable,
    testing::Values(
        TableCase{-199, 0, 1, 1, 300, 1, 301, 1},      // first row of the platform table
        TableCase{-43, 0, 1, 1, 300, 19, 301, 9},
        TableCase{-108, 0, 1, 1, 300, 53, 301, 3},
        TableCase{-2824, 0, 1, 1, 300, 127, 301, 26},  // last row
        TableCase{-128, 0, 1, 0, 300, 0, 301, 1},      // the user's cancel is not shown
        TableCase{-31999, 0, -2, 1, 300, 0, 301, 0},   // not listed: the default item
        TableCase{2, 3, -1, 1, 150, 2, 151, 2},
        TableCase{4, 3, -1, 0, 150, 4, 151, 4},
        TableCase{99, 3, -2, 1, 150, 0, 151, 0},
        TableCase{2, 5, -1, 1, 400, 2, 401, 2},        // the file manager shares the table
        TableCase{1, 6, 1, 0, 550, 1, 551, -2},
        TableCase{1, 7, 1, 0, 250, 1, 251, -2},
        TableCase{5, 9, 1, 1, 700, 5, 701, 5},
        TableCase{4, 9, 1, 1, 700, 4, 701, -2},
        TableCase{1, 9, 1, 1, 700, 1, 701, 1},
        TableCase{2, 10, 1, 1, 850, 2, 851, 1},
        TableCase{1, 10, 0, 1, 850, 1, 851, -2},
        TableCase{1, 11, 1, 1, 750, 1, 751, 1},
        TableCase{3, 12, 1, 1, 800, 3, 801, -2},
        TableCase{1, 13, 1, 1, 2700, 1, 2701, 1},
        TableCase{0, 13, -2, 1, 2700, 0, 2701, 0}));

TEST(ErrorStack, DefaultItemOfTheDocumentClassWordsByCode)
{
    // The document class's default item names its expert entry by code: the default's code
    // is 0, so every unlisted code takes expert entry 0.
    en_user_level = 1;
    em_error_report(42, EM_CLASS_DOCUMENT);
    EXPECT_EQ(std::string(em_error_stack[0].message), entry(700, 0));
    EXPECT_EQ(em_error_stack[0].level, -2);
}

// The report is replaced, not added to: -43 of class 20 leaves a single record with code 2 and
// class 3. Class 20 lies above the table's range and -1 below it.
TEST(ErrorStack, ClassOutsideTheTableBecomesErrorTwoOfClassThree)
{
    em_error_report(-43, 20);
    ASSERT_EQ(em_error_count_get_f(), 1);
    Top t = top();
    EXPECT_EQ(t.code, 2);
    EXPECT_EQ(t.error_class, 3);
    em_error_report(1, -1);
    EXPECT_EQ(top().code, 2);
}

TEST(ErrorStack, UserCancelIsRecognisedOnlyAsTheFirstRecord)
{
    em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
    EXPECT_TRUE(em_user_cancelled_f());
    EXPECT_FALSE(em_error_show_user_get());
    // A later error does not hide a cancel that came first. After the reset the order is turned
    // round, and the cancel on top of an error no longer counts.
    em_error_report(-43, EM_CLASS_PLATFORM);
    EXPECT_TRUE(em_user_cancelled_f());
    em_error_reset();
    em_error_report(-43, EM_CLASS_PLATFORM);
    em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
    EXPECT_FALSE(em_user_cancelled_f());
}

TEST(ErrorStack, OverrideReplacesOnlyValuesOtherThanOneHundred)
{
    // The last three values are the entry for the user wording, the level and the show flag;
    // EM_KEEP leaves what the table gives. The message is expected from list 301, so the test
    // depends on starting at a user level other than 1.
    em_error_report_override(-43, EM_CLASS_PLATFORM, EM_KEEP, 13, 7, 0);
    const EM_ERROR_STACK_TYPE& record = em_error_stack[0];
    EXPECT_EQ(record.level, 7);
    EXPECT_EQ(record.show_user, 0);
    EXPECT_EQ(std::string(record.message), entry(301, 13));
    // With everything kept, the table's own values return: level 1 and entry 9.
    em_error_report_override(-43, EM_CLASS_PLATFORM, EM_KEEP, EM_KEEP, EM_KEEP, EM_KEEP);
    EXPECT_EQ(em_error_stack[1].level, 1);
    EXPECT_EQ(std::string(em_error_stack[1].message), entry(301, 9));
}

TEST(ErrorStack, MessageFormatsTheCallersArguments)
{
    en_user_level = 1;
    // The wording in the string list is itself a format, and the file name passed here fills it.
    em_error_report(EM_ERROR_LOG_FILE, EM_CLASS_ERROR_MGR, "debug.log");
    EXPECT_NE(std::strstr(em_error_stack[0].message, "\"debug.log\""), nullptr)
        << em_error_stack[0].message;
    EXPECT_EQ(em_error_stack[0].level, -1);
    EXPECT_EQ(em_error_stack[0].show_user, 0);

    // In the user wording this error has no message.
    en_user_level = 2;
    // The earlier record is still there, so this one is in slot 1. Its message is empty even
    // though an argument was passed.
    em_error_report(EM_ERROR_LOG_FILE, EM_CLASS_ERROR_MGR, "debug.log");
    EXPECT_STREQ(em_error_stack[1].message, "");
}

TEST(ErrorStack, MissingTextNamesTheListAndEntry)
{
    // List 301 has no entry 200.
    em_error_report_override(-43, EM_CLASS_PLATFORM, EM_KEEP, 200, EM_KEEP, EM_KEEP);
    EXPECT_EQ(em_error_stack[0].code, -43);
    char expected[256];
    char format[256];
    // Entry 1 of list 150 is the format for a missing text and takes the list and the entry, here
    // 301 and 200. The record keeps its own code, -43.
    ASSERT_NE(st_indexed_str_get_f(150, 1, format), nullptr);
    std::snprintf(expected, sizeof expected, format, 301, 200);
    EXPECT_STREQ(em_error_stack[0].message, expected);
}

TEST(ErrorStack, ReportWithStringCutsTheMessageTo199Characters)
{
    // Of the 250 characters 199 are kept, followed by the final zero. A report made from a plain
    // string is recorded as code 1 of class 1 at level 1 and is shown.
    std::string long_text(250, 'x');
    em_error_report_with_string("%s", long_text.c_str());
    Top t = top();
    EXPECT_EQ(t.code, 1);
    EXPECT_EQ(t.error_class, 1);
    EXPECT_EQ(t.level, 1);
    EXPECT_EQ(em_error_stack[0].show_user, 1);
    EXPECT_EQ(std::strlen(em_error_stack[0].message), 199u);
}

TEST(ErrorStack, ReportWithIndexedString)
{
    // The index becomes the record's code and the list its class. An index without an entry, such
    // as 40, still adds a record, with an empty message.
    em_error_report_with_indexed_string(2, 162);
    Top t = top();
    EXPECT_EQ(t.code, 2);
    EXPECT_EQ(t.error_class, 162);
    EXPECT_STREQ(em_error_stack[0].message, "open");
    em_error_report_with_indexed_string(40, 162);
    EXPECT_STREQ(em_error_stack[1].message, "");
}

TEST(ErrorStack, ReportWithStringResourceFallsBack)
{
    em_error_report_with_string_resource(31000);
    char fallback[256];
    // String 15035 replaces an id that has no string. It is read here while the resource files are
    // still open, as the reset below removes them.
    ASSERT_NE(st_string_get_f(fallback, 15035), nullptr);
    EXPECT_STREQ(em_error_stack[0].message, fallback);
    EXPECT_EQ(em_error_stack[0].code, 1);

    // With no resource files at all, the message says which id was missing.
    pl::res_reset();
    em_error_report_with_string_resource(31000);
    EXPECT_STREQ(em_error_stack[1].message, "Unknown error 31000 has occurred");
    EXPECT_EQ(em_error_stack[1].code, 1);
    EXPECT_EQ(em_error_stack[1].error_class, 1);
}

TEST(ErrorStack, StrSetReplacesTheTopMessage)
{
    em_error_report(-43, EM_CLASS_PLATFORM);
    em_error_report(-34, EM_CLASS_PLATFORM);
    // em_error_str_set takes a va_list, which only a function with variable arguments can make, so
    // the lambda wraps the call.
    auto set = [](int16_t list, int16_t index, ...) {
        va_list arguments;
        va_start(arguments, index);
        em_error_str_set(list, index, arguments);
        va_end(arguments);
    };
    set(int16_t(162), int16_t(1));
    EXPECT_STREQ(em_error_stack[1].message, "save");
    // Only the newest record is reworded; the one below keeps its text.
    EXPECT_STRNE(em_error_stack[0].message, "save");
}

TEST(ErrorStack, ActionAndResetAndMessageGet)
{
    em_error_action_set(1);
    // The object's name is cut from 300 characters to 255.
    std::string name(300, 'n');
    em_error_action_object_set(name.c_str());
    EXPECT_EQ(std::strlen(em_error_action_object_str), 255u);
    em_error_report_with_string("first");
    em_error_report_with_string("second");
    // Four bytes hold three characters and the final zero, so "fir" shows both the cut and that
    // the message comes from the first record, not the newest.
    char message[4];
    EXPECT_STREQ(em_error_message_get(message, sizeof message), "fir");
    em_error_reset();
    EXPECT_EQ(em_error_count_get_f(), 0);
    // The reset clears the action and its object along with the stack.
    EXPECT_EQ(em_error_action_number, 0);
    EXPECT_STREQ(em_error_action_object_str, "");
}

// The scripted display returns 3, which differs from the 1 given when no hook is installed, so the
// result shows which path ran.
int16_t g_display_calls;
int16_t scripted_display()
{
    ++g_display_calls;
    return 3;
}

TEST(ErrorStack, DisplayGoesThroughTheHookAndKeepsTheStack)
{
    em_error_report(-43, EM_CLASS_PLATFORM);
    EXPECT_EQ(em_error_display(), 1);  // nothing installed: logged, button 1
    g_display_calls = 0;
    hk_hooks.error_display = scripted_display;
    EXPECT_EQ(em_error_display(), 3);
    EXPECT_EQ(g_display_calls, 1);
    // Displaying does not empty the stack; that is left to the caller.
    EXPECT_EQ(em_error_count_get_f(), 1);
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ErrorLog, StartUpLogAppendsLinesAndNeverUsesTextAsFormat)
{
    std::string path = std::string(em_log_folder_get()) + "/OV log 2";
    // The log is appended to, so a file left by an earlier run would spoil the comparison.
    std::remove(path.c_str());
    em_log_printf("Start up");
    // The text travels as an argument, so its own percent signs reach the file unchanged.
    em_log_printf("%s", "100% %s %n");
    EXPECT_EQ(read_file(path), "Start up\n100% %s %n\n");
}

TEST(ErrorLog, StartUpLogPastOneMegabyteKeepsItsNewestHalf)
{
    std::string path = std::string(em_log_folder_get()) + "/OV log 2";
    // Old lines of 40 bytes each ("line 00000" padded with dots and a newline).
    auto old_log = [](int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) {
            // Five characters of "line ", five digits, 29 dots and the newline make 40, and the
            // array has one more for the final zero. Line n therefore starts at byte n * 40.
            char line[41];
            std::snprintf(line, sizeof line, "line %05d%s\n", i, std::string(29, '.').c_str());
            text += line;
        }
        return text;
    };
    struct Case {
        const char* what;
        int old_lines;
        int first_kept;  // -1: nothing trimmed
    } cases[] = {
        {"1,200,000 bytes: the second half, lines 15000 on", 30000, 15000},
        {"1,048,560 bytes, under the limit: all of it", 26214, 0},
        {"1,048,600 bytes, just over: from line 13108", 26215, 13108},
    };
    for (const Case& c : cases) {
        // The manager's state is reset before the old file is written and again before the result
        // is read, so nothing carries over between cases.
        em_test_reset();
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << old_log(c.old_lines);
        }
        em_log_printf("Start up");
        em_test_reset();
        std::string text = read_file(path);
        std::string expected = old_log(c.old_lines).substr(size_t(c.first_kept) * 40) + "Start up\n";
        EXPECT_EQ(text.size(), expected.size()) << c.what;
        // A plain truth check keeps a failure short: it prints the first 40 characters instead of
        // two texts of about a megabyte.
        EXPECT_TRUE(text == expected) << c.what << ": starts with " << text.substr(0, 40);
    }
    // The side file with this suffix must not be left behind once the log has been trimmed.
    EXPECT_FALSE(std::ifstream(path + ".trimming").good());
    std::remove(path.c_str());
}

TEST(ErrorLog, InitializeCreatesTheDebugLogOnlyWhenSwitchedOn)
{
    std::string path = std::string(em_log_folder_get()) + "/Orvanta log";
    std::remove(path.c_str());
    // False means that initialization succeeded. With the switch off it sets the names but creates
    // no file.
    EXPECT_FALSE(em_error_mgr_initialize_e());
    EXPECT_STREQ(em_log_file_name, "Orvanta log");
    EXPECT_STREQ(em_log_port_name, ".AOut");
    EXPECT_FALSE(std::ifstream(path).good());
    en_log_file_flag = 1;
    {
        // Old text is put in place to show that initialization with the switch on empties the
        // debug log, where the start-up log would keep it.
        std::ofstream(path) << "old contents";
    }
    EXPECT_FALSE(em_error_mgr_initialize_e());
    EXPECT_EQ(read_file(path), "");
}

std::string g_alert_text;
// The returned 2 is what em_debug_error_display is expected to pass on to its caller.
int16_t scripted_alert(const char* text)
{
    g_alert_text = text;
    return 2;
}

TEST(ErrorLog, DebugOutputFollowsTheSwitches)
{
    hk_hooks.debug_alert = scripted_alert;
    g_alert_text.clear();
    // This call relies on en_debug being 0 at the start: the alert must not run, so the text stays
    // empty until the switch is set.
    em_debug_printf("value %d", 5);
    EXPECT_EQ(g_alert_text, "");
    en_debug = 1;
    em_debug_printf("value %d", 5);
    EXPECT_EQ(g_alert_text, "value 5");

    EXPECT_EQ(em_debug_error_display("Loading", -43, EM_CLASS_PLATFORM), 2);
    // The caller's text and the error's user wording are joined by a space, a carriage return and
    // a space.
    EXPECT_EQ(g_alert_text, "Loading \r " + entry(301, 9));
    EXPECT_EQ(em_error_count_get_f(), 0);  // the stack is not touched
}

TEST(Tracing, HooksAreInert)
{
    EXPECT_TRUE(scaf_assert_action_f(nullptr, 0));
    scaf_set_print_action(12);
    EXPECT_EQ(g_scaf_print_action, 12);
    scaf_traceflag = 1;
    { scaf_trace_class trace("function"); }
    EXPECT_FALSE(em_error_occurred_f());
}

} // namespace
