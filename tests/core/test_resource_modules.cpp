#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "pl_user_folders.h"
#include "rm_resources.h"
#include "st_strings.h"
#include "tv_test_support.h"
#include "tv_types.h"

namespace {

constexpr uint32_t kIcon = fourcc("ICON");

std::string write_file(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int16_t open_file(const std::string& path)
{
    int16_t error = 0;
    std::string message;
    int16_t module = pl::res_file_open(path, &error, &message);
    EXPECT_GT(module, 0) << message;
    return module;
}

// The code of the only error on the stack, 0 when the stack holds none or several.
int32_t only_error_code()
{
    if (em_error_count_get_f() != 1) return 0;
    int32_t code = 0;
    int16_t error_class = -1, level = 0;
    em_error_get(&code, &error_class, &level);
    return error_class == EM_CLASS_PLATFORM ? code : 0;
}

std::string bytes_of(char** handle)
{
    return std::string(*handle, size_t(mm_handle_size_get_f(handle)));
}

// A resource file of the user's own, as the program would write one.
class UserResourceFile : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        path_ = pl::user_config_dir() + "/" + test->name() + "/resources.json";
        write_file(path_, R"({"_about": "kept", "STR ": [{"id": 7, "text": "seven"}],
                              "ICON": [{"id": 1, "name": "one", "hex": "00ff7f80"}]})");
        module_ = open_file(path_);
    }

    // Reads the file again as a new module, which becomes current.
    void reopen()
    {
        pl::res_file_close(module_);
        module_ = open_file(path_);
    }

    std::string path_;
    int16_t module_ = -1;
};

TEST(ResourceModules, AResourceComesAsTheCallersOwnMarkedCopy)
{
    char** handle = rm_get_resource_f(fourcc("STR "), 15035);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(bytes_of(handle), std::string("\x16" "An error has occurred."));
    int16_t state = 0;
    mm_handle_state_get(handle, &state);
    EXPECT_TRUE(state & MM_STATE_RESOURCE);
    char** again = rm_get_resource_f(fourcc("STR "), 15035);
    EXPECT_NE(again, handle);
    mm_handle_dispose(handle);
    mm_handle_dispose(again);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(ResourceModules, AMissingResourcePostsTheResourceErrorUnlessItIsAText)
{
    EXPECT_EQ(rm_get_resource_f(kIcon, 999), nullptr);
    EXPECT_EQ(only_error_code(), pl::RES_NOT_FOUND);

    em_error_reset();
    EXPECT_EQ(rm_get_resource_f(fourcc("STR "), 31999), nullptr);
    EXPECT_EQ(rm_get_resource_f(fourcc("STR#"), 31999), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(ResourceModules, CurrentAndEnglishModules)
{
    int16_t core = rm_resource_module_current_get_f();
    EXPECT_GT(core, 0);
    std::string dir = tv_test_temp_dir();
    int16_t extra = open_file(write_file(dir + "/extra.json", R"({"ICON": [{"id": 3, "hex": "01"}]})"));
    EXPECT_EQ(rm_resource_module_current_get_f(), extra);

    // The file opened later is not searched while an earlier one is current.
    rm_resource_module_current_set(core);
    EXPECT_EQ(rm_resource_module_current_get_f(), core);
    EXPECT_EQ(rm_get_resource_f(kIcon, 3), nullptr);
    rm_resource_module_current_set(extra);
    char** handle = rm_get_resource_f(kIcon, 3);
    ASSERT_NE(handle, nullptr);
    mm_handle_dispose(handle);

    // Unknown modules, and values that no 16-bit module has, change nothing.
    rm_resource_module_current_set(core + 0x10000);
    rm_resource_module_current_set(999);
    EXPECT_EQ(rm_resource_module_current_get_f(), extra);

    EXPECT_EQ(rm_resource_module_english_get_f(), -1);
    rm_resource_module_english_set(core);
    EXPECT_EQ(rm_resource_module_english_get_f(), core);
}

TEST_F(UserResourceFile, AnAddedResourceIsWrittenAndReadBack)
{
    char** handle = mm_handle_from_ptr_f("\x00\x01\xfe\xff\"}", 6);
    ASSERT_FALSE(rm_resource_add_e(handle, kIcon, -5, "made \"here\""));
    EXPECT_TRUE(mm_handle_valid_f(handle));  // the handle stays the caller's

    reopen();
    char** read = rm_get_resource_f(kIcon, -5);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(bytes_of(read), std::string("\x00\x01\xfe\xff\"}", 6));
    const pl::res_entry* entry = pl::res_find(kIcon, -5);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "made \"here\"");

    // What the file held before is still there, comments included.
    char** seven = rm_get_resource_f(fourcc("STR "), 7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(bytes_of(seven), "\x05seven");
    char** one = rm_get_resource_f(kIcon, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(bytes_of(one), std::string("\x00\xff\x7f\x80", 4));
    EXPECT_NE(read_file(path_).find("\"_about\": \"kept\""), std::string::npos);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(UserResourceFile, AddingATakenIdOrNoBlockIsRefused)
{
    std::string before = read_file(path_);
    char** handle = mm_handle_from_ptr_f("abc", 3);
    EXPECT_TRUE(rm_resource_add_e(handle, kIcon, 1, nullptr));
    EXPECT_EQ(only_error_code(), pl::RES_ADD_FAILED);

    em_error_reset();
    EXPECT_TRUE(rm_resource_add_e(nullptr, kIcon, 2, nullptr));
    EXPECT_EQ(only_error_code(), pl::RES_ADD_FAILED);
    EXPECT_EQ(read_file(path_), before);

    // An empty block is a block.
    em_error_reset();
    char** empty = mm_handle_create_f(0);
    EXPECT_FALSE(rm_resource_add_e(empty, kIcon, 2, ""));
    reopen();
    char** read = rm_get_resource_f(kIcon, 2);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(mm_handle_size_get_f(read), 0);
}

TEST_F(UserResourceFile, ADeletedResourceIsGoneFromTheFile)
{
    rm_resource_delete(kIcon, 1);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(pl::res_find(kIcon, 1), nullptr);
    reopen();  // the type's last entry went with its list, so the file still reads
    EXPECT_EQ(pl::res_find(kIcon, 1), nullptr);
    EXPECT_NE(pl::res_find(fourcc("STR "), 7), nullptr);

    // Deleting what no module holds does nothing.
    std::string before = read_file(path_);
    rm_resource_delete(kIcon, 1);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(read_file(path_), before);
}

TEST_F(UserResourceFile, OnlyTheCurrentModulesResourcesAreDeleted)
{
    std::string second_path = pl::user_state_dir() + "/OnlyTheCurrentModules.json";
    int16_t second = open_file(write_file(second_path, R"({"ICON": [{"id": 9, "hex": "09"}]})"));
    std::string first_before = read_file(path_);
    ASSERT_NE(pl::res_find(kIcon, 1), nullptr);  // found in the file opened first
    rm_resource_delete(kIcon, 1);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_NE(pl::res_find(kIcon, 1), nullptr);
    EXPECT_EQ(read_file(path_), first_before);

    rm_resource_delete(kIcon, 9);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(rm_resource_module_current_get_f(), second);
    EXPECT_EQ(pl::res_find(kIcon, 9), nullptr);
    EXPECT_EQ(read_file(second_path).find("\"09\""), std::string::npos);
}

TEST(ResourceModules, TheProgramsOwnFilesAreNeverWritten)
{
    // The core texts lie beside the program, outside the user's folders.
    rm_resource_module_current_set(pl::res_file_of(fourcc("STR "), 15035));
    char** handle = mm_handle_from_ptr_f("x", 1);
    EXPECT_TRUE(rm_resource_add_e(handle, kIcon, 1, nullptr));
    EXPECT_EQ(only_error_code(), -61);
    EXPECT_EQ(pl::res_find(kIcon, 1), nullptr);

    em_error_reset();
    rm_resource_delete(fourcc("STR "), 15035);
    EXPECT_EQ(only_error_code(), -61);
    EXPECT_NE(pl::res_find(fourcc("STR "), 15035), nullptr);
}

TEST(ResourceModules, ALinkFromTheUsersFolderToElsewhereIsNotWritten)
{
    std::string outside = write_file(tv_test_temp_dir() + "/outside.json",
                                     R"({"ICON": [{"id": 1, "hex": "01"}]})");
    std::string link = pl::user_config_dir() + "/linked.json";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(outside, link);
    open_file(link);
    char** handle = mm_handle_from_ptr_f("x", 1);
    EXPECT_TRUE(rm_resource_add_e(handle, kIcon, 2, nullptr));
    EXPECT_EQ(only_error_code(), -61);
    em_error_reset();
    rm_resource_delete(kIcon, 1);
    EXPECT_EQ(only_error_code(), -61);
    EXPECT_EQ(read_file(outside), R"({"ICON": [{"id": 1, "hex": "01"}]})");
}

TEST_F(UserResourceFile, AFailedWriteLeavesTheModuleAsItWas)
{
    // The file's folder goes away, so no new copy can be made beside it.
    std::filesystem::remove_all(std::filesystem::path(path_).parent_path());
    char** handle = mm_handle_from_ptr_f("x", 1);
    EXPECT_TRUE(rm_resource_add_e(handle, kIcon, 2, nullptr));
    EXPECT_EQ(only_error_code(), pl::RES_IO_ERROR);
    EXPECT_EQ(pl::res_find(kIcon, 2), nullptr);

    em_error_reset();
    rm_resource_delete(kIcon, 1);
    EXPECT_EQ(only_error_code(), pl::RES_IO_ERROR);
    const pl::res_entry* kept = pl::res_find(kIcon, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->name, "one");
    EXPECT_EQ(std::string(kept->data.begin(), kept->data.end()), std::string("\x00\xff\x7f\x80", 4));
}

TEST(ResourceFilesRaw, RawEntriesAreReadForAnyTypeAndCheckedStrictly)
{
    std::string dir = tv_test_temp_dir();
    open_file(write_file(dir + "/raw.json", R"({"PICT": [{"id": 4, "hex": "0aB0"}],
                                                "STR ": [{"id": 4, "hex": "0141"}]})"));
    char** picture = rm_get_resource_f(fourcc("PICT"), 4);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(bytes_of(picture), "\x0a\xb0");
    char** text = rm_get_resource_f(fourcc("STR "), 4);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(bytes_of(text), "\x01" "A");

    const char* bad[] = {
        R"({"PICT": [{"id": 4, "hex": "0a0"}]})",   // odd count of digits
        R"({"PICT": [{"id": 4, "hex": "0g"}]})",    // not a digit
        R"({"PICT": [{"id": 4, "hex": 12}]})",      // not a text
        R"({"PICT": [{"id": 4, "data": "0a"}]})",   // a type without a reader needs "hex"
        R"({"PICT": []})",
        R"({"PICTURE": [{"id": 4, "hex": "0a"}]})", // a type is four characters
    };
    for (const char* json : bad) {
        int16_t error = 0;
        EXPECT_EQ(pl::res_file_open(write_file(dir + "/bad.json", json), &error, nullptr), -1) << json;
        EXPECT_EQ(error, pl::RES_MAP_READ_ERROR) << json;
    }
}

} // namespace

// ---- texts used as formats ----

namespace {

constexpr int32_t kVersionWarning = 15094;   // "%s This document was made with version %s; ..."

// A resource file opened after the program's, as a plug-in's resource file is.
int16_t plugin_file(const std::string& json)
{
    return open_file(write_file(tv_test_temp_dir() + "/plug-in.json", json));
}

// A file of the program's own whose entries are not what the build checked.
int16_t program_file(const std::string& json)
{
    int16_t module = open_file(write_file(tv_test_temp_dir() + "/program.json", json));
    pl::res_file_mark_program(module);
    return module;
}

// The two error lists of the platform class (300 and 301), each entry `entry`.
std::string platform_error_lists(const std::string& entry)
{
    std::string entries;
    for (int i = 0; i < 200; ++i) entries += (i ? "," : "") + entry;
    return R"({"STR#": [{"id": 300, "entries": [)" + entries + R"(]}, {"id": 301, "entries": [)" + entries +
           "]}]}";
}

} // namespace

TEST(FormatTexts, APlugInsTextNeverReplacesTheProgramsFormat)
{
    char program_text[256];
    ASSERT_NE(st_format_string_get_f(program_text, kVersionWarning, "string,string"), nullptr);
    // The plug-in's text of the same id would read past the two arguments given.
    plugin_file(R"({"STR ": [{"id": 15094, "text": "%s%s%s%s%s", "args": ["string", "string", "string",
                                                                      "string", "string"]}]})");
    char plain[256];
    ASSERT_NE(st_string_get_f(plain, kVersionWarning), nullptr);
    EXPECT_STREQ(plain, "%s%s%s%s%s");   // as a plain text the current file still comes first
    char format[256];
    ASSERT_NE(st_format_string_get_f(format, kVersionWarning, "string,string"), nullptr);
    EXPECT_STREQ(format, program_text);

    // Through the error stack: the message is the program's text with the arguments.
    em_error_reset();
    em_error_report_with_string_resource(15093, "Old.", "3.0");
    ASSERT_EQ(em_error_count_get_f(), 1);
    EXPECT_STREQ(em_error_stack[0].message,
                 "Old. This document needs version 3.0 or later of the program and cannot be opened.");
}

TEST(FormatTexts, APlugInsErrorListIsNotUsedForErrorMessages)
{
    em_error_reset();
    em_error_report(-43, EM_CLASS_PLATFORM);
    ASSERT_EQ(em_error_count_get_f(), 1);
    const std::string program_message = em_error_stack[0].message;
    ASSERT_FALSE(program_message.empty());

    // The platform class's two error lists (expert and user wording), every entry a
    // format that reads an argument the report never passes.
    plugin_file(platform_error_lists(R"({"text": "%s", "args": ["string"]})"));
    em_error_reset();
    em_error_report(-43, EM_CLASS_PLATFORM);
    ASSERT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(em_error_stack[0].message, program_message);
}

TEST(FormatTexts, AFormatIsRefusedUnlessItTakesTheKindsItsEntryDeclares)
{
    program_file(R"({"STR ": [
        {"id": 30001, "text": "%s has %d frames", "args": ["string", "int"]},
        {"id": 30002, "text": "%s has %d frames", "args": ["string"]},
        {"id": 30003, "text": "%s has frames"},
        {"id": 30004, "text": "no arguments at all"},
        {"id": 30005, "text": "%n was written", "args": ["int"]},
        {"id": 30006, "text": "%ld frames", "args": ["long"]}],
      "STR#": [{"id": 30010, "entries": [{"text": "%d of %d", "args": ["int", "int"]},
                                         {"text": "%d of %d", "args": ["int", "string"]}]}]})");
    struct Case {
        const char* what;
        int32_t id;
        const char* kinds;   // what the caller passes; null: whatever the entry declares
        const char* expected;   // null: refused
    } cases[] = {
        {"declared and passed alike", 30001, "string,int", "%s has %d frames"},
        {"declared, caller unchecked", 30001, nullptr, "%s has %d frames"},
        {"the caller passes other kinds", 30001, "string,string", nullptr},
        {"declares fewer than it takes", 30002, nullptr, nullptr},
        {"takes a text but declares nothing", 30003, nullptr, nullptr},
        {"no conversions, none passed", 30004, "", "no arguments at all"},
        {"a conversion the program never uses", 30005, nullptr, nullptr},
        {"a long", 30006, "long", "%ld frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char text[256] = "untouched";
        const char* got = st_format_string_get_f(text, c.id, c.kinds);
        if (c.expected) {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(text, c.expected);
        } else {
            EXPECT_EQ(got, nullptr);
            EXPECT_STREQ(text, "");
        }
    }
    char text[256];
    EXPECT_NE(st_format_indexed_str_get_f(30010, 0, text, "int,int"), nullptr);
    EXPECT_EQ(st_format_indexed_str_get_f(30010, 1, text, nullptr), nullptr);
    EXPECT_EQ(st_format_indexed_str_get_f(30010, 2, text, nullptr), nullptr);   // past the list
}

TEST(FormatTexts, AMisdeclaredErrorTextGivesTheMissingTextMessageInstead)
{
    // The program's own error list of class 0, made wrong after the build checked it:
    // its entry would read an argument that the report never passes.
    em_error_reset();
    em_error_report(-43, EM_CLASS_PLATFORM);
    ASSERT_EQ(em_error_count_get_f(), 1);
    const std::string good = em_error_stack[0].message;
    program_file(platform_error_lists(R"("%s")"));
    em_error_reset();
    em_error_report(-43, EM_CLASS_PLATFORM);
    ASSERT_EQ(em_error_count_get_f(), 1);
    // The missing-text message names the list and the entry.
    const std::string message = em_error_stack[0].message;
    EXPECT_NE(message, good);
    EXPECT_NE(message.find("30"), std::string::npos) << message;
}

TEST(FormatTexts, APlugInsOwnErrorTextIsShownAsItStands)
{
    plugin_file(R"({"STR#": [{"id": 31000, "entries": ["Walker: %s%s%s%n could not step", "Walker: tired"]}]})");
    struct Case { int32_t index; const char* message; } cases[] = {
        {0, "Walker: %s%s%s%n could not step"},
        {1, "Walker: tired"},
    };
    for (const Case& c : cases) {
        em_error_reset();
        em_error_report_with_indexed_string(c.index, 31000);
        ASSERT_EQ(em_error_count_get_f(), 1);
        EXPECT_STREQ(em_error_stack[0].message, c.message);
    }
}
