// Remembered file paths: the record and its fields, round trips between identifiers,
// records and colon path texts, names longer than the stored fields, finding a file
// again after a new run and after it moved, the searches and the folder menu, and
// directories of paths.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dt_data.h"
#include "files_fixture.h"
#include "fm_internal.h"
#include "fp_file_path.h"
#include "fmh_file_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_files.h"
#include "st_strings.h"

namespace {

// Views a path handle as a handle to its data header, so that the general dt_data calls can work
// on it. This relies on the header lying at the very start of the path record.
DT_DATA_HEADER_TYPE_STRUCT** record_of(fp_file_path_hndl path)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
}

// A path record that the test owns and gives back.
struct path_holder {
    fp_file_path_hndl path = fp_file_path_create_f();
    // Runs also when a failed ASSERT returns early from a test, so the record is given back on
    // that way out too.
    ~path_holder() { dt_data_dispose(record_of(path)); }
};

// Takes the element bytes by their count instead of stopping at the first zero, so zeros inside
// and at the end take part in comparisons. An empty folder path therefore gives a string of length
// 1, not 0.
std::string elements_of(fp_file_path_hndl path)
{
    int32_t count = dt_data_element_count_get_f(record_of(path));
    return std::string(dt_data_element_index_ptr_get_f(record_of(path), 0), size_t(count));
}

// Reads at most FP_NAME_SIZE bytes, so a field that is filled to its end without a closing zero is
// not read past. Taking the array by reference lets only fields of exactly that size be passed.
std::string field(const char (&text)[FP_NAME_SIZE])
{
    return std::string(text, strnlen(text, FP_NAME_SIZE));
}

// A fresh run: the file layer hands out new numbers and the paths a new stamp.
void next_run()
{
    // Both steps belong together here. Tests that call only fp_file_path_initialize change the
    // stamp but keep the folder numbers of the file layer valid.
    pl::files_test_reset();
    fp_file_path_initialize();
}

} // namespace

// Adds helpers that work out the expected texts from where the test's folder really lies, so the
// tests do not depend on one mount point or temporary folder.
class RememberedPathsTest : public FilesTest {
protected:
    // The name of the volume that holds the test's folder, and the folder text of a
    // sub-folder from that volume's root (":tmp:...:A:B").
    std::string volume_name() const
    {
        // Goes from the folder to its volume number and from there to the name. The checks are
        // EXPECT because ASSERT can only be used in functions that return nothing.
        int16_t volume = 0;
        int32_t id = 0;
        EXPECT_TRUE(pl::folder_id_get(dir_, volume, id).ok());
        pl::volume_info info;
        EXPECT_TRUE(pl::volume_info_get(volume, info).ok());
        return info.name;
    }
    std::string folders_of(const std::string& sub) const
    {
        std::string mount = volume_name();
        std::string path = sub.empty() ? dir_ : dir_ + "/" + sub;
        // Cuts off the mount point but keeps the slash that follows it. With mount "/mnt" the path
        // "/mnt/t/A" becomes "/t/A" and then ":t:A". With mount "/" nothing is cut, as its only
        // slash is already the leading separator: "/t/A" also gives ":t:A".
        std::string below = mount == "/" ? path : path.substr(mount.size());
        for (char& c : below)
            if (c == '/') c = ':';
        return below;
    }
    // True when the identifier names `name` inside the sub-folder of the test's folder.
    bool names(const FM_FILE_IDENTIFIER_TYPE& identifier, const std::string& name, const std::string& sub = "") const
    {
        // The comparison leaves the file kind out of account, so a match says that volume, folder
        // and name agree, not that the kinds do.
        FM_FILE_IDENTIFIER_TYPE expected = in_dir(name, sub);
        return fm_file_identifiers_equal(&identifier, &expected);
    }
    std::string contents_at(const FM_FILE_IDENTIFIER_TYPE& identifier) const
    {
        // Resolves the identifier to a full path and strips the test's folder and one slash,
        // because read_file takes a path relative to that folder. The file must lie below it:
        // substr would throw or cut wrongly for one that does not.
        char path[1024];
        EXPECT_TRUE(fm_file_identifier_path_get_f(&identifier, path, sizeof path));
        std::string relative = std::string(path).substr(dir_.size() + 1);
        return read_file(relative);
    }
};

TEST_F(RememberedPathsTest, RecordLayoutAndFields)
{
    path_holder holder;
    fp_file_path_hndl path = holder.path;
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(record_of(path)), DT_DATA_KIND_FILE_PATH);
    // The unary plus hands over a plain value, since EXPECT_EQ binds its arguments by reference,
    // which is not possible for every record field.
    EXPECT_EQ(+(*path)->data_header.fixed_size, 160);
    EXPECT_EQ(elements_of(path), std::string(1, '\0'));   // the empty folder path

    make_dir("A/B");
    write_file("A/B/walk.ova", "x");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova", "A/B");
    // fp_file_path_set_e returns zero on success, so success is asserted as false.
    ASSERT_FALSE(fp_file_path_set_e(path, &walk));
    EXPECT_EQ(field((*path)->file_name), "walk.ova");
    EXPECT_EQ(field((*path)->volume_name), volume_name());
    EXPECT_EQ(+(*path)->volume_ref_num, +walk.volume_ref_num);
    EXPECT_EQ(+(*path)->directory_id, +walk.directory_id);
    EXPECT_EQ(+(*path)->file_kind, 0);
    EXPECT_EQ(elements_of(path), folders_of("A/B") + std::string(1, '\0'));
    char folders[256];
    fp_file_path_directory_path_get(path, folders, int16_t(sizeof folders));
    EXPECT_EQ(std::string(folders), folders_of("A/B"));

    // Pointing it somewhere again takes a new stamp only in a new run.
    int32_t stamp = (*path)->time_stamp;
    // Only the stamp is renewed, so the identifier made above still holds valid numbers and can be
    // set a second time.
    fp_file_path_initialize();
    ASSERT_FALSE(fp_file_path_set_e(path, &walk));
    EXPECT_NE(+(*path)->time_stamp, stamp);
}

TEST_F(RememberedPathsTest, IdentifierRecordAndTextRoundTrips)
{
    make_dir("Models");
    write_file("Models/walk.ova", "x");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova", "Models");
    // Differs from the -1 that a null identifier carries, so the checks below can tell that the
    // kind is neither handed back from the record nor compared between identifiers.
    walk.file_kind = 1;
    path_holder holder;
    ASSERT_FALSE(fp_file_path_set_e(holder.path, &walk));

    FM_FILE_IDENTIFIER_TYPE back;
    fmi_file_identifier_null_set(&back);
    EXPECT_FALSE(fp_file_identifier_set_e(holder.path, &back));
    EXPECT_TRUE(fm_file_identifiers_equal(&back, &walk));
    EXPECT_EQ(+back.file_kind, -1);   // left as it was

    // A copy of the record (as a document's tree would carry it) names the same file.
    auto copy = reinterpret_cast<fp_file_path_hndl>(dt_data_duplicate_f(record_of(holder.path)));
    ASSERT_NE(copy, nullptr);
    fmi_file_identifier_null_set(&back);
    EXPECT_EQ(fp_file_path_indentifier_get_f(copy, &back), FP_FOUND);
    EXPECT_TRUE(fm_file_identifiers_equal(&back, &walk));
    // The duplicate is a record of its own that no path_holder looks after, so it has to be
    // disposed of here.
    dt_data_dispose(record_of(copy));

    // The colon path text goes back to the same identifier.
    char text[256];
    ASSERT_TRUE(fm_file_id_to_path_name_f(&walk, text));
    // The parts are volume, folder path, separator and name. For a test folder /tmp/t on volume
    // "/" the text is "/:tmp:t:Models:walk.ova".
    EXPECT_EQ(std::string(text), volume_name() + folders_of("Models") + ":walk.ova");
    FM_FILE_IDENTIFIER_TYPE parsed;
    fmi_file_identifier_null_set(&parsed);
    EXPECT_EQ(fm_file_path_to_identifier_f(text, &parsed), 0);
    EXPECT_TRUE(fm_file_identifiers_equal(&parsed, &walk));

    // At a volume's root the folder path is empty: "volume:name".
    FM_FILE_IDENTIFIER_TYPE at_root = walk;
    // No walk.ova is written at the root. Making the text and setting the record work from the
    // identifier alone and do not need the file to exist.
    at_root.directory_id = FM_ROOT_DIRECTORY;
    ASSERT_TRUE(fm_file_id_to_path_name_f(&at_root, text));
    EXPECT_EQ(std::string(text), volume_name() + ":walk.ova");
    ASSERT_FALSE(fp_file_path_set_e(holder.path, &at_root));
    EXPECT_EQ(elements_of(holder.path), std::string(1, '\0'));

    // Nothing to name: the null identifier, and an item on no mounted volume.
    FM_FILE_IDENTIFIER_TYPE null_identifier;
    fmi_file_identifier_null_set(&null_identifier);
    EXPECT_FALSE(fm_file_id_to_path_name_f(&null_identifier, text));
    // A failed call empties the buffer, which still held the text of the root case, so a caller
    // cannot take an old path for the new one.
    EXPECT_STREQ(text, "");
    FM_FILE_IDENTIFIER_TYPE nowhere = walk;
    nowhere.volume_ref_num = 12345;
    EXPECT_FALSE(fm_file_id_to_path_name_f(&nowhere, text));
    // Having nothing to name is answered by the return value alone and leaves no error behind.
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RememberedPathsTest, NamesLongerThanTheStoredFieldsAreKeptWhole)
{
    // The name has 55 bytes, and its first 31 are "a figure file whose name is wel". Both are
    // legal file names, so the two files can lie side by side in one folder.
    const std::string name = "a figure file whose name is well past the old limit.ovs";
    const std::string cut = name.substr(0, 31);
    make_dir("Long");
    write_file("Long/" + name, "whole");
    write_file("Long/" + cut, "cut");   // the file the cut name would find
    FM_FILE_IDENTIFIER_TYPE whole = in_dir(name, "Long");
    path_holder holder;
    fp_file_path_hndl path = holder.path;
    ASSERT_FALSE(fp_file_path_set_e(path, &whole));

    // The fixed fields keep their 31 bytes; the whole names follow the folder path.
    EXPECT_EQ(field((*path)->file_name), cut);
    std::string folders = folders_of("Long");
    // With short names the elements hold only the folder path and its zero. Here one long name
    // brings in both names, the volume's as well, each closed by its own zero, in the order folder
    // path, volume, file.
    EXPECT_EQ(elements_of(path), folders + '\0' + volume_name() + '\0' + name + '\0');
    char out[256];
    fp_file_path_file_name_get(path, out, int16_t(sizeof out));
    EXPECT_EQ(std::string(out), name);
    fp_file_path_directory_path_get(path, out, int16_t(sizeof out));
    EXPECT_EQ(std::string(out), folders);

    // The folder numbers in the record are worthless from here on, so the search has to go by the
    // stored texts.
    next_run();
    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    ASSERT_EQ(fp_file_path_indentifier_get_f(path, &found), FP_FOUND);
    EXPECT_EQ(std::string(found.file_name), name);
    // The contents tell the two files apart: a search by the 31-byte field would have read "cut".
    EXPECT_EQ(contents_at(found), "whole");
    ASSERT_TRUE(fm_file_id_to_path_name_f(&found, out));
    EXPECT_EQ(std::string(out), volume_name() + folders + ":" + name);

    // A writer that knows only the fixed fields may have changed the name: whole names
    // that no longer agree with the fields are not used.
    st_str_copy_f((*path)->file_name, "other.ovs", FP_NAME_SIZE);
    fp_file_path_file_name_get(path, out, int16_t(sizeof out));
    EXPECT_STREQ(out, "other.ovs");

    // A cut never splits a character: 20 two-byte letters keep 15 in 30 bytes.
    std::string accents;
    for (int i = 0; i < 20; ++i) accents += "\xC3\xA9";
    // No file of this name is written, as only the way the name is stored and read back matters
    // here.
    FM_FILE_IDENTIFIER_TYPE accented = in_dir(accents, "Long");
    ASSERT_FALSE(fp_file_path_set_e(path, &accented));
    EXPECT_EQ(field((*path)->file_name), accents.substr(0, 30));
    fp_file_path_file_name_get(path, out, int16_t(sizeof out));
    EXPECT_EQ(std::string(out), accents);
}

TEST_F(RememberedPathsTest, FoundAfterItsFileMovedIntoAnEqualFolderTree)
{
    make_dir("Show/A/B");
    write_file("Show/A/B/walk.ova", "right");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova", "Show/A/B");
    path_holder holder;
    fp_file_path_hndl path = holder.path;
    ASSERT_FALSE(fp_file_path_set_e(path, &walk));
    // Kept in a variable because the record's own number is replaced once the file is found again.
    int32_t stale_id = (*path)->directory_id;

    // The folders are replaced by an equal tree holding the same file, and in the new
    // run the stale folder id names another folder with a file of the same name.
    std::filesystem::rename(dir_ + "/Show/A", dir_ + "/Show/Old");
    make_dir("Show/A/B");
    std::filesystem::rename(dir_ + "/Show/Old/B/walk.ova", dir_ + "/Show/A/B/walk.ova");
    next_run();
    int16_t volume = 0;
    int32_t id = 0;
    // In the new run the folder numbers climb as folders are asked for, so one decoy after another
    // is made until one receives the stale number. The limit of 1000 only stops an endless loop;
    // the ASSERT below ends the test if the number was not met exactly.
    for (int i = 0; id < stale_id && i < 1000; ++i) {
        std::string decoy = "Decoy" + std::to_string(i);
        make_dir(decoy);
        write_file(decoy + "/walk.ova", "wrong");
        ASSERT_TRUE(pl::folder_id_get(dir_ + "/" + decoy, volume, id).ok());
    }
    ASSERT_EQ(id, stale_id);

    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    ASSERT_EQ(fp_file_path_indentifier_get_f(path, &found), FP_FOUND);
    // Trusting the stale number would lead into the decoy and read "wrong", so this shows that the
    // folder path text decided.
    EXPECT_EQ(contents_at(found), "right");
    EXPECT_TRUE(names(found, "walk.ova", "Show/A/B"));
    // The record now belongs to this run.
    EXPECT_EQ(fp_file_path_update_e(path), FP_FOUND);
    // Finding the file also renews the folder number inside the record, not only in the identifier
    // handed out.
    EXPECT_EQ(+(*path)->directory_id, +found.directory_id);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RememberedPathsTest, AnEarlierRunsVolumeReferenceIsFoundAgainByName)
{
    write_file("walk.ova", "x");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova");
    path_holder holder;
    fp_file_path_hndl path = holder.path;
    ASSERT_FALSE(fp_file_path_set_e(path, &walk));
    int32_t old_stamp = (*path)->time_stamp;
    (*path)->volume_ref_num = 12345;   // what the volume was called then
    // The file layer is not reset, so the folder number stays good. Only the stamp differs, which
    // marks the made-up volume number 12345 as one from another run that must be looked up by the
    // volume's name.
    fp_file_path_initialize();
    EXPECT_EQ(fp_file_path_update_e(path), FP_FOUND);
    EXPECT_EQ(+(*path)->volume_ref_num, +walk.volume_ref_num);
    EXPECT_NE(+(*path)->time_stamp, old_stamp);
}

TEST_F(RememberedPathsTest, AFileThatIsGoneIsNotFoundAndTheRecordKeepsItsValues)
{
    write_file("walk.ova", "x");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova");
    path_holder holder;
    fp_file_path_hndl path = holder.path;
    ASSERT_FALSE(fp_file_path_set_e(path, &walk));
    std::filesystem::remove(dir_ + "/walk.ova");
    next_run();
    // Copies of the record's contents are taken before the search, so that a failed search can be
    // shown to change neither the texts nor the numbers.
    std::string before = elements_of(path);
    int32_t stamp = (*path)->time_stamp, folder = (*path)->directory_id;

    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    EXPECT_EQ(fp_file_path_indentifier_get_f(path, &found), FP_NOT_FOUND);
    // The identifier is marked as naming no real file, yet it still carries the name, so a caller
    // can say which file is missing.
    EXPECT_TRUE(fmi_file_identifier_not_real_file_f(&found));
    EXPECT_STREQ(found.file_name, "walk.ova");
    EXPECT_EQ(elements_of(path), before);
    EXPECT_EQ(+(*path)->time_stamp, stamp);
    EXPECT_EQ(+(*path)->directory_id, folder);
    EXPECT_FALSE(em_error_occurred_f());

    // Something that is no path record is refused, not read.
    DT_DATA_HEADER_TYPE_STRUCT** other = dt_data_directory_create_f(DT_DATA_KIND_FILE_PATH);
    // The directory was created with the very kind of a path record, so the kind alone is not
    // enough for the two calls to tell it from a real one.
    auto wrong = reinterpret_cast<fp_file_path_hndl>(other);
    EXPECT_EQ(fp_file_path_update_e(wrong), FP_NOT_FOUND);
    EXPECT_TRUE(fp_file_path_set_e(wrong, &walk));
    EXPECT_EQ(last_code(), -50);
    dt_data_dispose(other);
}

TEST_F(RememberedPathsTest, QuickTriesAroundTheDefaultFolder)
{
    make_dir("Old/Scenes");
    write_file("Old/Scenes/walk.ova", "x");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova", "Old/Scenes");
    path_holder holder;
    fp_file_path_hndl path = holder.path;
    ASSERT_FALSE(fp_file_path_set_e(path, &walk));

    // Moved into a folder of the same name inside the default folder.
    make_dir("Work/Scenes");
    std::filesystem::rename(dir_ + "/Old/Scenes/walk.ova", dir_ + "/Work/Scenes/walk.ova");
    // The record's last folder is called Scenes, and the default folder Work holds a folder of
    // that name, so Work/Scenes/walk.ova is tried and found.
    pl::default_folder_set(dir_ + "/Work");
    EXPECT_EQ(fp_file_path_locate_file_f(path), FP_FOUND);
    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    // Reads the place back from the record, because fp_file_path_locate_file_f returns only an
    // outcome and stores what it found in the record itself.
    fp_file_identifier_set_e(path, &found);
    EXPECT_TRUE(names(found, "walk.ova", "Work/Scenes"));

    // Moved into the default folder itself.
    std::filesystem::rename(dir_ + "/Work/Scenes/walk.ova", dir_ + "/Work/walk.ova");
    // The record now names Work/Scenes, which the file has just left, so the search has to fall
    // back on the default folder itself.
    EXPECT_EQ(fp_file_path_locate_file_f(path), FP_FOUND);
    EXPECT_EQ(fp_file_path_update_e(path), FP_FOUND);
    fp_file_identifier_set_e(path, &found);
    EXPECT_TRUE(names(found, "walk.ova", "Work"));
}

namespace {

struct search_script {
    int16_t poll_answer = 0;
    int shown = 0, polls = 0, disposed = 0, alerts = 0;
    FM_FILE_IDENTIFIER_TYPE choice{};
    bool choose = false;
};
// The hook functions capture nothing, so they reach the running test's script through this
// pointer. The script is a local variable of that test, so the pointer is good only until the test
// ends.
search_script* g_script = nullptr;

void search_hooks_install(search_script& script)
{
    g_script = &script;
    fmh_hooks.modeless_dialog_show = [](int16_t id, const char* name) -> uint8_t {
        EXPECT_EQ(id, FP_SEARCH_DIALOG);
        // The expected name is fixed, so these hooks fit only searches for "gone.ova" wherever the
        // dialog is shown.
        EXPECT_STREQ(name, "gone.ova");
        ++g_script->shown;
        return 1;
    };
    fmh_hooks.modeless_dialog_poll = [](int16_t) -> int16_t {
        ++g_script->polls;
        return g_script->poll_answer;
    };
    fmh_hooks.modeless_dialog_dispose = [](int16_t) { ++g_script->disposed; };
    fmh_hooks.caution_alert = [](int16_t, const char*) -> int16_t {
        ++g_script->alerts;
        return 2;
    };
    fmh_hooks.any_file_choose = [](FM_FILE_IDENTIFIER_TYPE* chosen) -> uint8_t {
        // Returning 0 without touching the identifier plays a user who cancels the open dialog.
        if (!g_script->choose) return 0;
        *chosen = g_script->choice;
        return 1;
    };
}

} // namespace

TEST_F(RememberedPathsTest, TheSearchDialogEndsTheSearchOrHandsOverToTheUser)
{
    FM_FILE_IDENTIFIER_TYPE gone = in_dir("gone.ova");
    write_file("chosen.ova", "x");
    path_holder holder;
    fp_file_path_hndl path = holder.path;
    // The file never existed, so the quick tries cannot succeed and the search has to reach its
    // dialog.
    ASSERT_FALSE(fp_file_path_set_e(path, &gone));

    search_script script;
    search_hooks_install(script);
    script.poll_answer = 2;   // cancel before anything is searched
    EXPECT_EQ(fp_file_path_locate_file_f(path), FP_CANCELLED);
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(script.polls, 1);
    // The dialog is taken down on the cancel path too, once for the one time it was shown.
    EXPECT_EQ(script.disposed, 1);
    EXPECT_EQ(script.alerts, 0);

    script.poll_answer = 1;   // locate by hand: the user cancels the open dialog
    // The script's choose flag is still false, so the open dialog gives nothing. The outcome is a
    // cancel and not FP_NOT_FOUND.
    EXPECT_EQ(fp_file_path_locate_file_f(path), FP_CANCELLED);
    script.choose = true;     // then chooses a file
    script.choice = in_dir("chosen.ova");
    EXPECT_EQ(fp_file_path_locate_file_f(path), FP_FOUND);
    char name[256];
    fp_file_path_file_name_get(path, name, int16_t(sizeof name));
    EXPECT_STREQ(name, "chosen.ova");
    // The chosen file has replaced gone.ova in the record, so a plain update now finds it without
    // a dialog.
    EXPECT_EQ(fp_file_path_update_e(path), FP_FOUND);

    // Without an open dialog nothing can be chosen.
    fmh_hooks.any_file_choose = nullptr;
    EXPECT_FALSE(fp_file_path_manual_locate_f(path));
}

TEST_F(RememberedPathsTest, FindingAFileInGivenFolders)
{
    make_dir("Project/Sounds");
    write_file("Project/Sounds/beat.mov", "x");
    FM_FILE_IDENTIFIER_TYPE beat = in_dir("beat.mov", "Project/Sounds");
    path_holder holder;
    fp_file_path_hndl path = holder.path;
    ASSERT_FALSE(fp_file_path_set_e(path, &beat));

    // The project moved; one given folder holds the file, another its former folder.
    make_dir("Elsewhere");
    make_dir("Copy/Sounds");
    std::filesystem::rename(dir_ + "/Project/Sounds/beat.mov", dir_ + "/Copy/Sounds/beat.mov");
    FM_FILE_IDENTIFIER_TYPE given[] = {in_dir("Elsewhere"), in_dir("Copy")};
    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    // Elsewhere is tried first and has no such file. In Copy the record's last folder name,
    // Sounds, leads to Copy/Sounds/beat.mov.
    ASSERT_TRUE(fp_file_path_file_find_f(path, given, 2, &found));
    EXPECT_TRUE(names(found, "beat.mov", "Copy/Sounds"));
    // The search has also moved the record to the new place, since the old one in Project/Sounds
    // no longer holds the file.
    EXPECT_EQ(fp_file_path_update_e(path), FP_FOUND);

    // A given file stands for its own folder.
    std::filesystem::rename(dir_ + "/Copy/Sounds/beat.mov", dir_ + "/Elsewhere/beat.mov");
    write_file("Elsewhere/other.txt", "x");
    FM_FILE_IDENTIFIER_TYPE sibling = in_dir("other.txt", "Elsewhere");
    // Elsewhere has no Sounds folder, so the hit shows that the file is looked for directly in the
    // folder as well.
    ASSERT_TRUE(fp_file_path_file_find_f(path, &sibling, 1, &found));
    EXPECT_TRUE(names(found, "beat.mov", "Elsewhere"));

    std::filesystem::remove(dir_ + "/Elsewhere/beat.mov");
    EXPECT_FALSE(fp_file_path_file_find_f(path, given, 2, &found));
    // A null path is answered with false, just like a file that cannot be found.
    EXPECT_FALSE(fp_file_path_file_find_f(nullptr, given, 2, &found));
}

TEST_F(RememberedPathsTest, SearchingTheFoldersOfOtherPaths)
{
    make_dir("Music");
    make_dir("Moves");
    write_file("Music/song.mov", "x");
    write_file("Moves/walk.ova", "x");
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_directory_create_f(fourcc("RFDL"));
    ASSERT_NE(directory, nullptr);
    FM_FILE_IDENTIFIER_TYPE song = in_dir("song.mov", "Music"), walk = in_dir("walk.ova", "Moves");
    fpd_file_path_directory_file_id_set(directory, 1, &song);
    fpd_file_path_directory_file_id_set(directory, 2, &walk);
    // The handle belongs to the directory that holds the record. It is not disposed of here and is
    // no longer valid once the directory is.
    auto song_path = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_find_f(directory, DT_DATA_KIND_FILE_PATH, 1));
    ASSERT_NE(song_path, nullptr);

    std::filesystem::rename(dir_ + "/Music/song.mov", dir_ + "/Moves/song.mov");
    // The song has left its own folder, Music. The walk's record in the same directory names
    // Moves, and the song is found there and written into its own record.
    EXPECT_TRUE(fp_file_path_search_array_for_file_f(song_path, directory));
    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    fp_file_identifier_set_e(song_path, &found);
    EXPECT_TRUE(names(found, "song.mov", "Moves"));
    std::filesystem::remove(dir_ + "/Moves/song.mov");
    EXPECT_FALSE(fp_file_path_search_array_for_file_f(song_path, directory));
    dt_data_dispose(directory);
}

TEST_F(RememberedPathsTest, DirectoriesOfPathsByRecordId)
{
    make_dir("Models");
    write_file("Models/walk.ova", "x");
    write_file("run.ova", "x");
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_directory_create_f(fourcc("RFDL"));
    ASSERT_NE(directory, nullptr);
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova", "Models"), run = in_dir("run.ova");
    fpd_file_path_directory_file_id_set(directory, 5, &walk);
    fpd_file_path_directory_file_id_set(directory, 6, &walk);
    // Id 5 now stands for run.ova, so walk.ova is left under id 6 alone. That is why the search by
    // identifier below must come back with record 6.
    fpd_file_path_directory_file_id_set(directory, 5, &run);   // replaces, does not add
    EXPECT_EQ(dt_data_element_count_get_f(directory), 2);

    FM_FILE_IDENTIFIER_TYPE got;
    fmi_file_identifier_null_set(&got);
    EXPECT_TRUE(fpd_file_path_directory_file_id_get_f(directory, 5, &got));
    EXPECT_TRUE(fm_file_identifiers_equal(&got, &run));
    EXPECT_FALSE(fpd_file_path_directory_file_id_get_f(directory, 7, &got));

    fp_file_path_hndl match = fpd_file_path_directory_file_identifier_find_f(directory, &walk);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(dt_data_id_get_f(record_of(match)), 6);
    FM_FILE_IDENTIFIER_TYPE missing = in_dir("missing.ova");
    EXPECT_EQ(fpd_file_path_directory_file_identifier_find_f(directory, &missing), nullptr);

    char text[256];
    ASSERT_TRUE(fpd_file_path_directory_file_path_string_get_f(directory, 6, text));
    EXPECT_EQ(std::string(text), volume_name() + folders_of("Models") + ":walk.ova");
    EXPECT_FALSE(fpd_file_path_directory_file_path_string_get_f(directory, 9, text));
    // The buffer held the path of record 6 before this call, so an unknown id is seen to empty it.
    EXPECT_STREQ(text, "");
    dt_data_dispose(directory);
    // Unknown ids and identifiers that match no record are ordinary answers and leave no error.
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RememberedPathsTest, FolderMenuOfAPath)
{
    struct menu_item {
        std::string text;
        int enabled = -1;
        intptr_t icon = 0;
    };
    // Static because the hook functions below capture nothing and can still use it. It therefore
    // keeps its contents when the test is run again in one process and has to be cleared first.
    static std::vector<menu_item> items;
    static int chopped_to = -1;
    items.clear();
    // Each icon is simply its id dressed up as a pointer, which lets the checks below compare icon
    // ids. It must never be followed.
    fmh_hooks.icon_get = [](int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); };
    fmh_hooks.menu_chop = [](int16_t, int16_t keep) { chopped_to = keep; };
    fmh_hooks.menu_item_append = [](int16_t menu, const char* text) {
        EXPECT_EQ(menu, 60);
        items.push_back({text});
    };
    fmh_hooks.menu_item_enable_set = [](int16_t, int16_t item, uint8_t enable) {
        // Menu items count from 1, the vector from 0. A call for item 0 has no entry here and is
        // passed over, as the index would wrap to a huge value and at() would throw.
        if (item > 0) items.at(size_t(item - 1)).enabled = enable;
    };
    fmh_hooks.menu_item_icon_set = [](int16_t, int16_t item, void* icon) {
        items.at(size_t(item - 1)).icon = reinterpret_cast<intptr_t>(icon);
    };
    fm_file_kind_formats_register();

    // A colon is an ordinary character in a folder name on disk but separates folders in the
    // stored path text, so this name would fall into two folders if it were split plainly.
    make_dir("A/B:C");
    write_file("A/B:C/walk.ova", "x");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova", "A/B:C");
    path_holder holder;
    ASSERT_FALSE(fp_file_path_set_e(holder.path, &walk));
    fp_file_path_menu_build(holder.path, 60, 0);

    EXPECT_EQ(chopped_to, 0);
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].text, "walk.ova");
    EXPECT_EQ(items[0].enabled, 1);
    EXPECT_EQ(items[0].icon, 301);   // a dance file
    EXPECT_EQ(items[1].text, "B:C");  // a folder name that holds the separator
    EXPECT_EQ(items[2].text, "A");
    EXPECT_EQ(items[1].enabled, 0);
    EXPECT_EQ(items[1].icon, 350);
    EXPECT_EQ(items.back().text, volume_name());
    EXPECT_EQ(items.back().icon, 354);
    std::string mount = volume_name();
    std::string below = (mount == "/" ? dir_ : dir_.substr(mount.size())) + "/A/B:C";
    // One item for the file, one for the volume and one for each folder between. For /tmp/t on
    // volume "/" the text is "/tmp/t/A/B:C" with four slashes, so six items. The colon adds none.
    EXPECT_EQ(items.size(), size_t(2 + std::count(below.begin(), below.end(), '/')));

    // The folder path keeps that name as one item, and it leads back to the folder.
    char parent[256];
    fp_file_path_parent_directory_name_get_f(holder.path, parent, sizeof parent);
    EXPECT_STREQ(parent, "B:C");
    next_run();
    EXPECT_EQ(fp_file_path_update_e(holder.path), FP_FOUND);
}

TEST_F(RememberedPathsTest, FolderNamesAndTheOtherSystemsStyle)
{
    // Each row is a volume name and folder path with the expected style, 0 for colons and 1 for
    // backslashes, and the last folder's name.
    struct Case {
        const char* volume;
        const char* folders;
        int16_t style;
        const char* parent;
    } cases[] = {
        {"Disk", ":A:B", 0, "B"},
        {"Disk", "", 0, ""},
        {"C:", "\\Dances\\Show", 1, "Show"},
        {"", "D:\\Dances", 1, "Dances"},
        {"", ":A", 0, "A"},
    };
    for (const Case& c : cases) {
        path_holder holder;
        fp_file_path_hndl path = holder.path;
        // The record is filled by hand instead of through fp_file_path_set_e, because these
        // volumes and folders do not exist on the machine that runs the test.
        st_str_copy_f((*path)->volume_name, c.volume, FP_NAME_SIZE);
        std::string elements = std::string(c.folders) + '\0';
        ASSERT_FALSE(dt_data_element_count_set_e(record_of(path), int32_t(elements.size())));
        dt_data_elements_set(record_of(path), elements.data(), 0, int32_t(elements.size()));
        EXPECT_EQ(fp_file_path_os_get_f(path), c.style) << c.folders;
        EXPECT_EQ(fp_file_path_separator_get_f(path), c.style ? '\\' : ':') << c.folders;
        char parent[256];
        fp_file_path_parent_directory_name_get_f(path, parent, sizeof parent);
        EXPECT_STREQ(parent, c.parent) << c.folders;
    }
    char out[256];
    fp_file_path_parent_directory_name_get_from_string_f("a:b:c", ':', out, sizeof out);
    EXPECT_STREQ(out, "c");
    // Without a separator the whole text counts as the last name, and with one at the very end the
    // name is empty.
    fp_file_path_parent_directory_name_get_from_string_f("plain", ':', out, sizeof out);
    EXPECT_STREQ(out, "plain");
    fp_file_path_parent_directory_name_get_from_string_f("a:b:", ':', out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST_F(RememberedPathsTest, PathTextLeavesTheErrorStackAsItFoundIt)
{
    write_file("walk.ova", "x");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova");
    // Fills the stack to its last place with codes that differ by position, so that a lost,
    // replaced or shifted entry shows up at its index.
    for (int32_t i = 0; i < EM_STACK_SIZE; ++i) em_error_report(-1000 - i, EM_CLASS_PLATFORM);
    ASSERT_EQ(em_number_of_errors, EM_STACK_SIZE);

    // A step that fails inside (no memory for its record) must not overwrite what was
    // reported before, and the pending errors do not make it fail.
    char text[256];
    // Makes an allocation inside the next call fail. The setting has to be taken back with 0
    // before the second call, which is expected to succeed.
    mm_test_fail_after(1);
    EXPECT_FALSE(fm_file_id_to_path_name_f(&walk, text));
    mm_test_fail_after(0);
    ASSERT_EQ(em_number_of_errors, EM_STACK_SIZE);
    for (int32_t i = 0; i < EM_STACK_SIZE; ++i) EXPECT_EQ(em_error_stack[i].code, -1000 - i) << i;
    EXPECT_TRUE(fm_file_id_to_path_name_f(&walk, text));
    EXPECT_EQ(em_number_of_errors, EM_STACK_SIZE);
    EXPECT_EQ(em_error_stack[0].code, -1000);
}

TEST_F(RememberedPathsTest, DepthFirstSearchOfAFolder)
{
    // Name order, depth first: "a" and everything below it before "b"; a folder of the
    // name is no hit.
    make_dir("Root/a/deep/walk.ova");
    make_dir("Root/a/deeper/still");
    write_file("Root/a/deeper/still/walk.ova", "first");
    make_dir("Root/b");
    write_file("Root/b/walk.ova", "second");
    int16_t volume = 0;
    int32_t folder_id = 0;
    // The way goes through Root, a, deep, the folder called walk.ova, deeper and still, where the
    // first file lies. Folder b is never reached.
    ASSERT_EQ(fp_path_folder_search(dir_ + "/Root", "walk.ova", false, volume, folder_id), FP_FOUND);
    // The search hands back only the volume and folder of the hit, so they are put into an
    // identifier that already has the right name.
    FM_FILE_IDENTIFIER_TYPE found = in_dir("walk.ova");
    found.volume_ref_num = volume;
    found.directory_id = folder_id;
    EXPECT_EQ(contents_at(found), "first");
    EXPECT_EQ(fp_path_folder_search(dir_ + "/Root", "none.ova", false, volume, folder_id), FP_NOT_FOUND);

    // The dialog is polled before each folder; a click on its second item cancels.
    search_script script;
    // The hook that shows the dialog expects "gone.ova", so the test would also fail if this
    // search put up a dialog for "none.ova" by itself.
    search_hooks_install(script);
    static int polls_before_cancel;
    polls_before_cancel = 3;
    // Counts 3 down to 2, 1 and 0, so the first two polls let the search go on and the third
    // answers 2. The final 0 proves that no poll follows the cancel.
    fmh_hooks.modeless_dialog_poll = [](int16_t) -> int16_t { return --polls_before_cancel > 0 ? 0 : 2; };
    EXPECT_EQ(fp_path_folder_search(dir_ + "/Root", "none.ova", true, volume, folder_id), FP_CANCELLED);
    EXPECT_EQ(polls_before_cancel, 0);
}
