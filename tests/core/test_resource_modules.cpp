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
