// Folders and volumes: virtual folders, standard places, paths inside folders,
// enumeration, creation and the walks over volumes and desktops.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "pl_files.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The name is kept as a bare pointer, so the string must outlive this object; the tests below
    // pass literals.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // The text that getenv points to may change once setenv runs, so the old value is copied
        // into old_ before the variable is overwritten.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again, because setting it to an empty string
    // would leave it present.
    ~ScopedEnv()
    {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// EXPECT_TRUE is used since the fatal ASSERT macros need a function that returns void. After a
// failure the folder is still returned, so a test carries on and may report further mismatches
// that stem from the first one.
DIR_DIRECTORY_IDENTIFIER_TYPE folder_of(const FM_FILE_IDENTIFIER_TYPE& identifier)
{
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    EXPECT_TRUE(dir_file_to_directory_identifier_f(&identifier, &folder)) << identifier.file_name;
    return folder;
}

} // namespace

class FoldersTest : public FilesTest {};

TEST_F(FoldersTest, TheComputerFolderRoundTrip)
{
    DIR_DIRECTORY_IDENTIFIER_TYPE computer;
    EXPECT_TRUE(dir_desktop_directory_get_f(&computer));
    FM_FILE_IDENTIFIER_TYPE identifier;
    fmi_file_identifier_null_set(&identifier);
    ASSERT_TRUE(dir_directory_to_file_identifier_f(&computer, &identifier));
    EXPECT_STREQ(identifier.file_name, "Computer");
    // The unary plus makes a temporary from the field, so EXPECT_EQ binds its reference to that
    // copy and not to the field itself.
    EXPECT_EQ(+identifier.volume_ref_num, 0);
    EXPECT_EQ(+identifier.directory_id, 11);
    DIR_DIRECTORY_IDENTIFIER_TYPE back = folder_of(identifier);
    EXPECT_TRUE(dir_directory_equal_f(&back, &computer));
    // The computer folder has directory id 11 but answers with index 1. The places checked below
    // give back their own number, 12 to 14.
    EXPECT_EQ(dir_directory_index_get_f(&computer), 1);
    EXPECT_TRUE(vol_desktop_indentifier_check_f(&identifier));
    EXPECT_TRUE(dir_directory_virtual_id_f(&computer));
    EXPECT_TRUE(dir_directory_virtual_file_id_f(&identifier));

    const struct {
        int32_t number;
        const char* name;
    } others[] = {{12, "Network"}, {13, "Recent Places"}, {14, "Favourites"}};
    for (const auto& other : others) {
        DIR_DIRECTORY_IDENTIFIER_TYPE place{0, other.number};
        ASSERT_TRUE(dir_directory_to_file_identifier_f(&place, &identifier));
        EXPECT_STREQ(identifier.file_name, other.name);
        EXPECT_EQ(dir_directory_index_get_f(&place), other.number);
    }
    // Number 5 on volume 0 stands for no place, so the conversion has to fail and not make up a
    // name.
    DIR_DIRECTORY_IDENTIFIER_TYPE unknown{0, 5};
    EXPECT_FALSE(dir_directory_to_file_identifier_f(&unknown, &identifier));
}

TEST_F(FoldersTest, Parents)
{
    DIR_DIRECTORY_IDENTIFIER_TYPE application, parent;
    ASSERT_TRUE(dir_directory_find_by_index_f(&application, DIR_INDEX_APPLICATION_FOLDER));
    DIR_DIRECTORY_IDENTIFIER_TYPE recent{0, 13};
    ASSERT_TRUE(dir_directory_parent_get_f(&recent, &parent));
    EXPECT_TRUE(dir_directory_equal_f(&parent, &application));
    // The computer folder is the top of the tree, so asking for its parent fails.
    DIR_DIRECTORY_IDENTIFIER_TYPE computer{0, 11};
    EXPECT_FALSE(dir_directory_parent_get_f(&computer, &parent));

    make_dir("a/b");
    DIR_DIRECTORY_IDENTIFIER_TYPE b = folder_of(in_dir("b", "a")), a = folder_of(in_dir("a"));
    DIR_DIRECTORY_IDENTIFIER_TYPE walk = b;
    ASSERT_TRUE(dir_directory_parent_get_f(&walk, &walk));   // the same record for both
    EXPECT_TRUE(dir_directory_equal_f(&walk, &a));

    // Up to the volume's root, which has no parent.
    int steps = 0;
    while (dir_directory_parent_get_f(&walk, &walk) && steps < 100) ++steps;
    // The 100-step limit ends the walk even if the parents form a circle. The last call fails with
    // walk as its output too, so this check also needs a failed call to leave the root's id 2 in
    // the record.
    EXPECT_EQ(+walk.directory_id, 2);
    FM_FILE_IDENTIFIER_TYPE root;
    fmi_file_identifier_null_set(&root);
    ASSERT_TRUE(dir_directory_to_file_identifier_f(&walk, &root));
    // A file identifier holds the id of the folder that contains the item. The root is folder 2,
    // and as an item it lies in folder 1.
    EXPECT_EQ(+root.directory_id, 1);
    EXPECT_TRUE(dir_file_exists_f(&root));
    EXPECT_TRUE(dir_directory_file_identifier_f(&root));
}

TEST_F(FoldersTest, PathsInsideAFolder)
{
    make_dir("Models");
    write_file("Models/walk.ova", "x");
    // The test folder is looked up as an item of its own parent, which gives the directory
    // identifier that the calls below start from.
    DIR_DIRECTORY_IDENTIFIER_TYPE here = folder_of(in_dir(std::filesystem::path(dir_).filename().string(), ".."));
    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    FM_FILE_IDENTIFIER_TYPE expected = in_dir("walk.ova", "Models");

    ASSERT_TRUE(dir_directory_child_file_identifier_get_f(&here, "Models:walk.ova", &found));
    EXPECT_TRUE(fm_file_identifiers_equal(&found, &expected));
    EXPECT_TRUE(fm_file_exists_f(&found));

    // Through an alias of the folder.
    std::filesystem::create_symlink(dir_ + "/Models", dir_ + "/Shortcut");
    // The spaces around the colon are dropped and the link is followed, so the result names the
    // item in Models and not one in Shortcut.
    ASSERT_TRUE(dir_directory_child_file_identifier_get_f(&here, "Shortcut : walk.ova", &found));
    EXPECT_TRUE(fm_file_identifiers_equal(&found, &expected));

    // No plain.ova was written: a name without a colon is accepted as an item of the starting
    // folder whether or not it exists.
    ASSERT_TRUE(dir_directory_child_file_identifier_get_f(&here, "plain.ova", &found));
    EXPECT_STREQ(found.file_name, "plain.ova");
    EXPECT_EQ(+found.directory_id, +here.directory_id);

    // ".." never climbs out of the folder.
    ASSERT_TRUE(dir_directory_child_file_identifier_get_f(&here, "..:..:etc", &found));
    // The call itself succeeds for such a path, so success does not mean that the item exists; a
    // caller has to test for that.
    EXPECT_FALSE(fm_file_exists_f(&found));
    EXPECT_EQ(+found.directory_id, +here.directory_id);
}

TEST_F(FoldersTest, EnumerationWithAnExtension)
{
    for (const char* name : {"a.ovs", "b.txt", "c", "d.OVS", "e.ovs.bak"}) write_file(name, "");
    make_dir("f.ovs");
    DIR_DIRECTORY_IDENTIFIER_TYPE here = folder_of(in_dir(std::filesystem::path(dir_).filename().string(), ".."));

    std::vector<std::string> all, matching;
    std::vector<int32_t> counters;
    FM_FILE_IDENTIFIER_TYPE item;
    fmi_file_identifier_null_set(&item);
    // An arbitrary kind is set beforehand to show that the enumeration leaves this field alone.
    item.file_kind = 9;
    // Zero starts a new search, and the call moves the counter on, so it must be set back to zero
    // before the second walk.
    int32_t search = 0;
    while (dir_file_next_get_f(&here, &search, nullptr, &item)) all.push_back(item.file_name);
    // The list is expected in name order, with the folder f.ovs among the files.
    EXPECT_EQ(all, (std::vector<std::string>{"a.ovs", "b.txt", "c", "d.OVS", "e.ovs.bak", "f.ovs"}));
    search = 0;
    while (dir_file_next_get_f(&here, &search, "ovs", &item)) {
        matching.push_back(item.file_name);
        counters.push_back(search);
    }
    dir_directory_search_ref_dispose(search);
    // The match ignores case and looks at the last extension, so d.OVS is in and e.ovs.bak is out.
    EXPECT_EQ(matching, (std::vector<std::string>{"a.ovs", "d.OVS", "f.ovs"}));
    // The counter is the item's one-based place in the unfiltered list: d.OVS is fourth, after
    // b.txt and c were passed over.
    EXPECT_EQ(counters, (std::vector<int32_t>{1, 4, 6}));   // the skipped items still count
    EXPECT_EQ(+item.file_kind, 9);
    EXPECT_EQ(+item.directory_id, +here.directory_id);
}

TEST_F(FoldersTest, CreateFolders)
{
    FM_FILE_IDENTIFIER_TYPE folder = in_dir("New Folder");
    EXPECT_FALSE(dir_file_exists_f(&folder));
    EXPECT_TRUE(dir_directory_create_f(&folder));
    EXPECT_TRUE(dir_file_exists_f(&folder));
    EXPECT_TRUE(dir_directory_file_identifier_f(&folder));
    EXPECT_TRUE(dir_directory_create_f(&folder));   // already there: success
    EXPECT_FALSE(em_error_occurred_f());

    // This identifier is made while New Folder exists and used after its removal. Creation must
    // then fail and not bring the missing parent back.
    FM_FILE_IDENTIFIER_TYPE nowhere = in_dir("x", "New Folder");
    std::filesystem::remove(dir_ + "/New Folder");
    EXPECT_FALSE(dir_directory_create_f(&nowhere));
    EXPECT_EQ(last_code(), FM_ERROR_NOT_FOUND);
    // The reset makes sure that the next code read belongs to the next call.
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE unsafe = in_dir("../outside");
    EXPECT_FALSE(dir_directory_create_f(&unsafe));
    EXPECT_EQ(last_code(), FM_ERROR_BAD_NAME);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_).parent_path() / "outside"));
}

TEST_F(FoldersTest, StandardPlaces)
{
    make_dir("config");
    make_dir("home/Documents");
    make_dir("desk");
    ScopedEnv config("XDG_CONFIG_HOME", dir_ + "/config");
    ScopedEnv home("HOME", dir_ + "/home");
    ScopedEnv documents("XDG_DOCUMENTS_DIR", "");
    ScopedEnv desktop("XDG_DESKTOP_DIR", dir_ + "/desk");

    auto path_of = [](dir_directory_index_type index) {
        DIR_DIRECTORY_IDENTIFIER_TYPE folder;
        std::string path;
        // The explicit std::string gives both returns the same type, which the lambda needs to
        // deduce its result.
        if (!dir_directory_find_by_index_f(&folder, index)) return std::string("(none)");
        EXPECT_EQ(dir_directory_index_get_f(&folder), index == 11 ? 1 : index);
        pl::folder_path_get(folder.volume_ref_num, folder.directory_id, path);
        return path;
    };
    EXPECT_EQ(path_of(DIR_INDEX_PREFERENCES), dir_ + "/config/tervaly");
    EXPECT_EQ(path_of(DIR_INDEX_USER), dir_ + "/home");
    EXPECT_EQ(path_of(DIR_INDEX_DOCUMENTS), dir_ + "/home/Documents");
    // The folder desk lies outside home, so this path shows that the environment variable was
    // followed.
    EXPECT_EQ(path_of(DIR_INDEX_DESKTOP), dir_ + "/desk");
    for (dir_directory_index_type none : {3, 4, 5, 7, 9, 10, 17, -2}) EXPECT_EQ(path_of(none), "(none)");

    // The temporary folder is made afresh for the run and is the user's alone.
    std::string temporary = path_of(DIR_INDEX_TEMPORARY);
    // Searching backwards from position 0 can match at the start alone, so a result of 0 means
    // that the path has this prefix.
    EXPECT_EQ(temporary.rfind(tmp_ + "/tervaly-", 0), 0u) << temporary;
    struct stat info;
    ASSERT_EQ(::stat(temporary.c_str(), &info), 0);
    // The mask strips the file type bits from the mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second request must give the same folder and not make another.
    EXPECT_EQ(path_of(DIR_INDEX_TEMPORARY), temporary);
}

namespace {

struct Visits {
    std::vector<std::string> names;
    // Positions start at 0, so -1 matches none and the default accepts every item.
    int refuse_after = -1;   // refuse the item at this position
};

// The name is recorded before the answer is given, so a refused item still counts as visited. With
// refuse_after 0 the first call stores one name, finds 1 - 1 equal to 0 and returns 0.
unsigned char visit(FM_FILE_IDENTIFIER_TYPE* item, void* data)
{
    auto* visits = static_cast<Visits*>(data);
    visits->names.push_back(item->file_name);
    return int(visits->names.size()) - 1 != visits->refuse_after;
}

} // namespace

TEST_F(FoldersTest, VolumesAndDesktops)
{
    Visits volumes;
    EXPECT_TRUE(vol_volumes_traverse_f(visit, &volumes));
    ASSERT_FALSE(volumes.names.empty());
    EXPECT_EQ(volumes.names[0], "/");

    make_dir("desk");
    write_file("desk/one.ova", "");
    write_file("desk/two.ova", "");
    ScopedEnv desktop("XDG_DESKTOP_DIR", dir_ + "/desk");
    Visits all;
    EXPECT_TRUE(vol_desktop_traverse_f(visit, &all, 0));
    ASSERT_EQ(all.names.size(), volumes.names.size() + 2);
    EXPECT_EQ(all.names.back(), "two.ova");

    // Refusing the first desktop item ends that desktop only.
    Visits refused;
    // Volumes are visited first and take positions 0 to n - 1, so position n is the first desktop
    // item. With one volume that is position 1, one.ova.
    refused.refuse_after = int(volumes.names.size());
    EXPECT_TRUE(vol_desktop_traverse_f(visit, &refused, 0));
    EXPECT_EQ(refused.names.size(), volumes.names.size() + 1);

    Visits stop_at_volume;
    // Refusing a volume, unlike refusing a desktop item, ends the whole walk and makes it return
    // false.
    stop_at_volume.refuse_after = 0;
    EXPECT_FALSE(vol_desktop_traverse_f(visit, &stop_at_volume, 0));
    EXPECT_EQ(stop_at_volume.names.size(), 1u);

    Visits only;
    // A last argument of 1 limits the walk to the volumes, even though the desktop folder still
    // holds two files.
    EXPECT_TRUE(vol_desktop_traverse_f(visit, &only, 1));
    EXPECT_EQ(only.names, volumes.names);

    FM_FILE_IDENTIFIER_TYPE file = in_dir("any");
    FM_FILE_IDENTIFIER_TYPE volume;
    fmi_file_identifier_null_set(&volume);
    vol_file_volume_indentifier_get_f(&file, &volume);
    char label[256];
    EXPECT_TRUE(vol_volume_label_get_f(&volume, label, sizeof label));
    EXPECT_STREQ(label, volume.file_name);
    EXPECT_EQ(+volume.volume_ref_num, +file.volume_ref_num);
    EXPECT_FALSE(fm_file_is_alias_get_f(&volume));
    EXPECT_TRUE(fm_file_visable_get_f(&volume));
}
