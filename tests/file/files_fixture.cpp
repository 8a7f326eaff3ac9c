/*
 * Builds and removes the private surroundings of a test. SetUp runs two reset hooks, makes one
 * temporary folder the default folder and another the value of $TMPDIR, then opens the string
 * resources; TearDown puts the variable back and deletes both folders. The helpers between them
 * resolve names below dir_, so they work only after SetUp has filled it, and the last two read the
 * newest record of the shared error stack.
 */
#include "files_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fp_file_path.h"
#include "pl_files.h"
#include "pl_resources.h"
#include "tv_test_support.h"

void FilesTest::SetUp()
{
    ffr_test_reset();
    fp_file_path_test_reset();
    dir_ = std::filesystem::canonical(tv_test_temp_dir()).string();
    pl::default_folder_set(dir_);
    const char* tmpdir = std::getenv("TMPDIR");
    // An unset variable is kept apart from an empty one, so TearDown knows whether to restore or
    // unset it. The value is copied before setenv, which may invalidate getenv's pointer.
    had_tmpdir_ = tmpdir != nullptr;
    if (had_tmpdir_) old_tmpdir_ = tmpdir;
    tmp_ = std::filesystem::canonical(tv_test_temp_dir()).string();
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    int16_t error = 0;
    std::string message;
    resources_ = pl::res_file_open(std::string(TV_FILES_RESOURCE_DIR) + "/src_string_resources_files.json",
                                   &error, &message);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_GT(resources_, 0) << message;
}

void FilesTest::TearDown()
{
    if (had_tmpdir_) ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else ::unsetenv("TMPDIR");
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    std::filesystem::remove_all(tmp_, ignored);
}

FM_FILE_IDENTIFIER_TYPE FilesTest::in_dir(const std::string& name, const std::string& sub) const
{
    FM_FILE_IDENTIFIER_TYPE folder_id;
    fmi_file_identifier_null_set(&folder_id);
    std::string folder = sub.empty() ? dir_ : dir_ + "/" + sub;
    int16_t volume = 0;
    int32_t id = 0;
    // The folder must exist, but name need not.
    EXPECT_TRUE(pl::folder_id_get(folder, volume, id).ok()) << folder;
    FM_FILE_IDENTIFIER_TYPE identifier;
    fmi_file_identifier_null_set(&identifier);
    identifier.volume_ref_num = volume;
    identifier.directory_id = id;
    snprintf(identifier.file_name, sizeof identifier.file_name, "%s", name.c_str());
    return identifier;
}

void FilesTest::write_file(const std::string& relative, const std::string& bytes) const
{
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once.
    std::ofstream(dir_ + "/" + relative, std::ios::binary) << bytes;
}

std::string FilesTest::read_file(const std::string& relative) const
{
    std::ifstream in(dir_ + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void FilesTest::make_dir(const std::string& relative) const
{
    std::filesystem::create_directories(dir_ + "/" + relative);
}

int32_t FilesTest::last_code() const
{
    return em_number_of_errors > 0 ? em_error_stack[em_number_of_errors - 1].code : 0;
}

std::string FilesTest::last_message() const
{
    return em_number_of_errors > 0 ? em_error_stack[em_number_of_errors - 1].message : "";
}
