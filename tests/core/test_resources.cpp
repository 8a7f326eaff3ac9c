/*
 * Checks how JSON resource files are opened, searched and closed, and what a refused file leaves
 * behind. The tests write small files into a temporary directory, open them with pl::res_file_open
 * and read texts back through the st_string getters, which start at the current file and go on to
 * those opened before it. The current file is shared state, so tests that open a file close it
 * again. Id 15035 must already be provided by the core file when the first test starts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pl_resources.h"
#include "st_strings.h"
#include "tv_test_support.h"

namespace {

std::string write_file(const std::string& dir, const std::string& name, const std::string& text)
{
    std::string path = dir + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller opens the path.
    std::ofstream(path) << text;
    return path;
}

TEST(ResourceFiles, LaterFilesAreSearchedFirstAndTheChainRestores)
{
    std::string dir = tv_test_temp_dir();
    int16_t core = pl::res_current_get();
    // Id 15035 also exists in the core file and so shows which file wins; 20000 exists only here.
    std::string path = write_file(dir, "extra.json",
                                  R"({"STR ": [{"id": 15035, "text": "overridden"},
                                               {"id": 20000, "text": "only here"}]})");
    int16_t error = 1;
    int16_t extra = pl::res_file_open(path, &error, nullptr);
    ASSERT_GT(extra, 0);
    EXPECT_EQ(error, pl::RES_OK);
    char text[256];
    EXPECT_STREQ(st_string_get_f(text, 15035), "overridden");
    EXPECT_STREQ(st_string_get_f(text, 20000), "only here");

    // With the core file current, the file opened after it is not searched.
    EXPECT_STREQ(st_string_get_from_resource_module_f(text, 15035, core), "An error has occurred.");
    EXPECT_EQ(st_string_get_from_resource_module_f(text, 20000, core), nullptr);
    // Both lookups above named the core file, yet they must leave the newer file current.
    EXPECT_EQ(pl::res_current_get(), extra);

    pl::res_file_close(extra);
    EXPECT_EQ(pl::res_current_get(), core);
    EXPECT_STREQ(st_string_get_f(text, 15035), "An error has occurred.");
}

TEST(ResourceFiles, BadFilesAreRefusedWithAReason)
{
    std::string dir = tv_test_temp_dir();
    struct Case {
        const char* json;
        int16_t error;
    } cases[] = {
        {"not json", pl::RES_MAP_READ_ERROR},
        {R"({"XXXX": []})", pl::RES_MAP_READ_ERROR},
        {R"({"STR ": [{"text": "no id"}]})", pl::RES_MAP_READ_ERROR},
        {R"({"STR ": [{"id": 1, "text": "a"}, {"id": 1, "text": "b"}]})", pl::RES_MAP_READ_ERROR},
        {R"({"STR#": [{"id": 1, "entries": "not a list"}]})", pl::RES_MAP_READ_ERROR},
        {R"({"STR ": [{"id": 70000, "text": "a"}]})", pl::RES_MAP_READ_ERROR},
    };
    int16_t before = pl::res_current_get();
    for (const auto& c : cases) {
        // The name is the same for each case; opening the stream truncates the file, so nothing of
        // the previous case remains.
        std::string path = write_file(dir, "bad.json", c.json);
        int16_t error = 0;
        std::string message;
        EXPECT_EQ(pl::res_file_open(path, &error, &message), -1) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
        EXPECT_FALSE(message.empty());
        // A refused file must not become current, or later lookups would start in the wrong place.
        EXPECT_EQ(pl::res_current_get(), before);
    }
    int16_t error = 0;
    EXPECT_EQ(pl::res_file_open(dir + "/missing.json", &error, nullptr), -1);
    EXPECT_EQ(error, pl::RES_FILE_NOT_FOUND);
}

TEST(ResourceFiles, LongTextsAreRefused)
{
    // One byte more than the 255 that fit a 256-byte buffer with its terminator; the error text
    // has to name that limit.
    std::string text(256, 'x');
    std::vector<pl::res_entry> entries;
    std::string error;
    EXPECT_FALSE(pl::res_parse(R"({"STR ": [{"id": 1, "text": ")" + text + "\"}]}", entries, error));
    EXPECT_NE(error.find("255"), std::string::npos);
}

TEST(ResourceFiles, ReferencesOutlastManyOpens)
{
    // More opens and closes than a 16-bit reference can count.
    std::string path = tv_test_temp_dir() + "/small.json";
    std::ofstream(path) << R"({"STR ": [{"id": 1, "text": "x"}]})";
    int16_t error = 0;
    int16_t kept = pl::res_file_open(path, &error, nullptr);
    ASSERT_GT(kept, 0);
    for (int i = 0; i < 33000; ++i) {
        // A signed 16-bit reference ends at 32767, so 33000 opens must reuse numbers while still
        // avoiding the one that is held open.
        int16_t reference = pl::res_file_open(path, &error, nullptr);
        ASSERT_GT(reference, 0) << "open " << i;
        ASSERT_NE(reference, kept);
        pl::res_file_close(reference);
    }
    pl::res_file_close(kept);
}

} // namespace
