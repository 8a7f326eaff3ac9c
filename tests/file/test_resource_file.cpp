/*
 * Opens resource files by file identifier and checks what becomes of them: one with resources
 * becomes the current module, one without any or a missing one gives -1 and an error, and one
 * opened read-only refuses additions.
 */
#include <string>

#include "files_fixture.h"
#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "pl_user_folders.h"
#include "rm_resource_file.h"
#include "rm_resources.h"
#include "st_strings.h"

namespace {

using ResourceFileTest = FilesTest;

TEST_F(ResourceFileTest, OpensAFileByIdentifierAndMakesItCurrent)
{
    write_file("extra.json", R"({"STR ": [{"id": 21000, "text": "from the file"}]})");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("extra.json");
    int16_t module = rm_resource_file_open_f(&file, RM_OPEN_READ_WRITE);
    ASSERT_GT(module, 0);
    EXPECT_EQ(rm_resource_module_current_get_f(), module);
    char text[256];
    // The lookup names no module, so it finds the text through the current one.
    EXPECT_STREQ(st_string_get_f(text, 21000), "from the file");
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(ResourceFileTest, AFileWithoutResourcesGivesMinusOneAndOneError)
{
    write_file("plain.txt", "just text");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("plain.txt");
    // Cleared first so that the count of one belongs to the open call alone.
    em_error_reset();
    EXPECT_EQ(rm_resource_file_open_f(&file, RM_OPEN_READ_ONLY), -1);
    ASSERT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(em_error_stack[0].error_class, EM_CLASS_PLATFORM);
    EXPECT_EQ(+em_error_stack[0].code, pl::RES_MAP_READ_ERROR);

    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE missing = in_dir("missing.json");
    EXPECT_EQ(rm_resource_file_open_f(&missing, RM_OPEN_READ_WRITE), -1);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(ResourceFileTest, AReadOnlyModuleIsNeverWritten)
{
    // Even in the user's own folders, where writing is otherwise allowed.
    std::string path = pl::user_config_dir() + "/readonly.json";
    {
        std::FILE* out = std::fopen(path.c_str(), "w");
        std::fputs(R"({"STR ": [{"id": 21001, "text": "kept"}]})", out);
        // Closing writes the text out, which must happen before the file is opened as a module.
        std::fclose(out);
    }
    FM_FILE_IDENTIFIER_TYPE file;
    ASSERT_TRUE(fm_file_identifier_path_set_f(&file, path.c_str()));
    int16_t module = rm_resource_file_open_f(&file, RM_OPEN_READ_ONLY);
    ASSERT_GT(module, 0);
    char** handle = mm_handle_from_ptr_f("x", 1);
    // The call returns true for failure. The handle was not taken over, so the test still has to
    // dispose of it.
    EXPECT_TRUE(rm_resource_add_e(handle, fourcc("ICON"), 5, nullptr));
    EXPECT_EQ(+em_error_stack[em_error_count_get_f() - 1].code, -61);
    mm_handle_dispose(handle);
}

} // namespace
