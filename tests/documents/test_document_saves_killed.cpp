// Saves that the system ends at any point: a child process saves and kills itself
// (SIGKILL) after its k-th change to a file, for every k until a save completes; the
// parent then looks at what is on the disk.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "documents_fixture.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "pl_files.h"

namespace {

using SavesKilled = DocumentsTest;

constexpr int kMostChanges = 5000;   // far above what one save makes

enum class ending { killed, completed, failed };

// Runs `save` in a child process that kills itself after `changes` changes to files
// (never, when negative), and tells how the child ended.
ending in_child(int64_t changes, const std::function<uint8_t()>& save)
{
    pid_t child = ::fork();
    if (child == 0) {
        pl::files_test_kill_after(changes);
        _exit(save() ? 3 : 0);
    }
    if (child < 0) return ending::failed;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return ending::failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ending::killed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ending::completed;
    return ending::failed;
}

std::vector<std::string> temporaries_in(const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    for (const auto& name : names)
        if (name.find(".saving-") != std::string::npos) found.push_back(name);
    return found;
}

// Changes the generic document so that its next image differs from the saved one in
// its stamp and its length.
void document_change(int32_t id)
{
    dc_document_undo_set(id, 0x0A0B0C0D);
    DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_hndl(dc_document_data_hndl_get_f(id));
    if (DT_DATA_HEADER_TYPE_STRUCT** general = dt_data_field_hndl_get_f(tree, DT_DATA_KIND_PREFERENCES))
        dt_data_element_data_hndl_delete(tree, general);
    dc_document_changed_set(id);
}

TEST_F(SavesKilled, ASaveKilledAnywhereLeavesTheOldOrTheNewFileAndNothingThatBlocks)
{
    int32_t id = generic_document_saved("walk.rec");
    const std::string old_image = read_bytes("walk.rec");
    document_change(id);
    auto save = [id] { return dc_document_save_existing_e(id); };

    ASSERT_EQ(in_child(-1, save), ending::completed);
    const std::string new_image = read_bytes("walk.rec");
    ASSERT_NE(new_image, old_image);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"walk.rec"});

    int kills = 0, left_behind = 0;
    for (int64_t k = 0; k < kMostChanges; ++k) {
        write_bytes("walk.rec", old_image);
        ending end = in_child(k, save);
        ASSERT_NE(end, ending::failed) << "save killed after change " << k;
        const std::string on_disk = read_bytes("walk.rec");
        EXPECT_TRUE(on_disk == old_image || on_disk == new_image) << "after change " << k;
        if (end == ending::completed) break;
        ++kills;
        // Leftovers stay from one kill to the next, as they would on a user's disk;
        // the following save must get through them.
        left_behind += !temporaries_in(folder_names()).empty();
        ASSERT_EQ(in_child(-1, save), ending::completed) << "the save after a kill at change " << k << " failed";
        EXPECT_EQ(read_bytes("walk.rec"), new_image);
        EXPECT_EQ(folder_names(), std::vector<std::string>{"walk.rec"}) << "after a kill at change " << k;
    }
    EXPECT_GT(kills, 8);          // a save makes many changes: each was a place to die
    EXPECT_GT(left_behind, 0);    // and some kills did leave a temporary behind
}

// A damaged file set aside, killed at any change: the file is whole under its own name or
// under "….damaged", never an empty "….damaged" beside it.
TEST_F(SavesKilled, ADamagedFileSetAsideAndKilledAnywhereIsWholeUnderOneName)
{
    const std::string damaged(300, '\x7f');
    const FM_FILE_IDENTIFIER_TYPE resume = file_in_dir("Resume");
    auto keep = [&resume] {
        char kept[256] = "";
        return uint8_t(!dc_damaged_file_keep_f(&resume, kept, sizeof kept));
    };
    for (const bool earlier_copy : {false, true}) {
        SCOPED_TRACE(earlier_copy ? "over an earlier damaged copy" : "first damaged copy");
        bool completed = false;
        for (int64_t k = 0; k < kMostChanges && !completed; ++k) {
            ::unlink(path_of("Resume.damaged").c_str());
            if (earlier_copy) write_bytes("Resume.damaged", "old");
            write_bytes("Resume", damaged);
            const ending end = in_child(k, keep);
            ASSERT_NE(end, ending::failed) << "after change " << k;
            completed = end == ending::completed;
            const std::vector<std::string> names = folder_names();
            if (std::find(names.begin(), names.end(), "Resume") == names.end()) {
                EXPECT_EQ(read_bytes("Resume.damaged"), damaged) << "after change " << k;
            } else {
                EXPECT_FALSE(completed);
                EXPECT_EQ(read_bytes("Resume"), damaged) << "after change " << k;
                if (earlier_copy)
                    EXPECT_EQ(read_bytes("Resume.damaged"), "old") << "after change " << k;
                else
                    EXPECT_EQ(names, std::vector<std::string>{"Resume"}) << "after change " << k;
            }
        }
        EXPECT_TRUE(completed);
    }
}

// Save As to a new name, through the dialog's path and the direct one.
TEST_F(SavesKilled, ASaveAsKilledAnywhereNeverLeavesAnEmptyOrPartFile)
{
    struct operation {
        const char* name;
        uint8_t (*save)(int32_t, const FM_FILE_IDENTIFIER_TYPE*);
    };
    static const operation operations[] = {
        {"save to file", [](int32_t id, const FM_FILE_IDENTIFIER_TYPE* file) -> uint8_t {
             dc_document_save_to_file_e(id, file);
             return em_error_occurred_f();
         }},
        {"save as file", dc_document_save_as_file_e},
    };
    int32_t id = generic_document_saved("walk.rec");
    const std::string old_image = read_bytes("walk.rec");
    document_change(id);
    const FM_FILE_IDENTIFIER_TYPE chosen = file_in_dir("new.rec");

    for (const operation& op : operations) {
        SCOPED_TRACE(op.name);
        auto save = [id, &chosen, &op] { return op.save(id, &chosen); };
        ::unlink(path_of("new.rec").c_str());
        ASSERT_EQ(in_child(-1, save), ending::completed);
        const std::string new_image = read_bytes("new.rec");
        ASSERT_GT(new_image.size(), 10u);

        int kills = 0;
        for (int64_t k = 0; k < kMostChanges; ++k) {
            ::unlink(path_of("new.rec").c_str());
            ending end = in_child(k, save);
            ASSERT_NE(end, ending::failed) << "save killed after change " << k;
            struct stat info;
            if (::stat(path_of("new.rec").c_str(), &info) == 0)
                EXPECT_EQ(read_bytes("new.rec"), new_image) << "after change " << k;
            else
                EXPECT_NE(end, ending::completed);
            EXPECT_EQ(read_bytes("walk.rec"), old_image);
            if (end == ending::completed) break;
            ++kills;
        }
        EXPECT_GT(kills, 8);
        ::unlink(path_of("new.rec").c_str());
        ASSERT_EQ(in_child(-1, save), ending::completed);
        EXPECT_EQ(folder_names(), (std::vector<std::string>{"new.rec", "walk.rec"}));
    }
}

void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(SavesKilled, LeftoverTemporariesNeverBlockASaveAndGoOnceItIsDone)
{
    struct leftovers {
        const char* name;
        void (*make)(const std::string& folder, const std::string& image);
        std::vector<std::string> staying;   // what the save must leave alone
    };
    static const leftovers cases[] = {
        {"every name taken",
         [](const std::string& folder, const std::string&) {
             for (int n = 0; n <= 100; ++n) put(folder + "/.walk.rec.saving-" + std::to_string(n), "half a save");
         },
         {".walk.rec.saving-100"}},   // beyond the names a save takes
        {"a complete image not yet renamed",
         [](const std::string& folder, const std::string& image) { put(folder + "/.walk.rec.saving-0", image); },
         {}},
        {"one without write permission",
         [](const std::string& folder, const std::string&) {
             put(folder + "/.walk.rec.saving-0", "half a save");
             ::chmod((folder + "/.walk.rec.saving-0").c_str(), 0444);
         },
         {}},
        {"a link to a file elsewhere",
         [](const std::string& folder, const std::string&) {
             put(folder + "/elsewhere", "not the program's");
             ASSERT_EQ(::symlink((folder + "/elsewhere").c_str(), (folder + "/.walk.rec.saving-0").c_str()), 0);
         },
         {".walk.rec.saving-0", "elsewhere"}},
        {"a folder",
         [](const std::string& folder, const std::string&) {
             ASSERT_EQ(::mkdir((folder + "/.walk.rec.saving-0").c_str(), 0755), 0);
         },
         {".walk.rec.saving-0"}},
    };
    for (const leftovers& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = generic_document_saved("walk.rec");
        c.make(dir_, read_bytes("walk.rec"));
        document_change(id);
        ASSERT_EQ(dc_document_save_existing_e(id), 0) << error_text();
        EXPECT_FALSE(dc_document_changed_get_f(id));
        std::vector<std::string> expected = c.staying;
        expected.push_back("walk.rec");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder_names(), expected);
        FM_FILE_IDENTIFIER_TYPE file = file_in_dir("walk.rec");
        dc_document_dispose(id);
        EXPECT_EQ(dc_file_document_kind_get_f(&file), DC_DOCUMENT_KIND_GENERIC);
        if (std::find(expected.begin(), expected.end(), "elsewhere") != expected.end()) {
            EXPECT_EQ(read_bytes("elsewhere"), "not the program's");
        }
        std::error_code ignored;
        for (const auto& name : folder_names()) std::filesystem::remove_all(path_of(name), ignored);
    }
}

TEST_F(SavesKilled, ATemporaryThatASaveHoldsIsNeitherTakenNorRemoved)
{
    int32_t id = generic_document_saved("walk.rec");
    // Saves elsewhere (another copy of the program) hold the first names.
    std::vector<int32_t> held;
    for (int n = 0; n < 3; ++n) {
        FM_FILE_IDENTIFIER_TYPE temporary = file_in_dir(".walk.rec.saving-" + std::to_string(n));
        bool busy = true;
        held.push_back(fm_file_temporary_claim_f(&temporary, &busy));
        ASSERT_GE(held.back(), 0) << error_text();
        ASSERT_EQ(fm_file_write_f(held.back(), "mine", 4), 4);
    }
    document_change(id);
    ASSERT_EQ(dc_document_save_existing_e(id), 0) << error_text();
    EXPECT_EQ(folder_names(), (std::vector<std::string>{".walk.rec.saving-0", ".walk.rec.saving-1",
                                                         ".walk.rec.saving-2", "walk.rec"}));
    for (int n = 0; n < 3; ++n) EXPECT_EQ(read_bytes(".walk.rec.saving-" + std::to_string(n)), "mine");

    // Once they are let go, they are leftovers like any other.
    for (int32_t reference : held) fm_file_close(reference);
    dc_document_changed_set(id);
    ASSERT_EQ(dc_document_save_existing_e(id), 0) << error_text();
    EXPECT_EQ(folder_names(), std::vector<std::string>{"walk.rec"});
}

}   // namespace
