// File identifiers: the null identifier, comparison and extensions.
#include <cstring>
#include <string>

#include "files_fixture.h"

namespace {

// Nulling first gives every field a defined value, so file_kind, which has no parameter here,
// starts at -1. The strcpy does not check the length: name must fit file_name with its terminator.
FM_FILE_IDENTIFIER_TYPE named(const char* name, int16_t volume, int32_t folder)
{
    FM_FILE_IDENTIFIER_TYPE identifier;
    fmi_file_identifier_null_set(&identifier);
    std::strcpy(identifier.file_name, name);
    identifier.volume_ref_num = volume;
    identifier.directory_id = folder;
    return identifier;
}

} // namespace

TEST(FileIdentifiers, ExtensionOfName)
{
    // The text after the last dot counts, so "a.b.c" gives "c". Blanks around the extension are
    // dropped, letter case is kept, and more than nine bytes are cut: "abcdefghijkl" becomes
    // "abcdefghi". A dot with nothing after it counts as no extension.
    struct Case {
        const char* name;
        const char* extension;
        bool has;
    } cases[] = {
        {"a.b.c", "c", true},
        {"photo.", "", false},
        {"photo", "", false},
        {"x. txt", "txt", true},
        {"x.txt ", "txt", true},
        {"clip.abcdefghijkl", "abcdefghi", true},
        {".ova", "ova", true},
        {"Walk.OVA", "OVA", true},
    };
    for (const Case& c : cases) {
        // The buffer starts with "junk" so that the rows without an extension prove that the
        // function writes the empty text, not only that it returns false.
        char out[FM_EXTENSION_SIZE] = "junk";
        EXPECT_EQ(fme_file_extension_get_f(c.name, out), c.has) << c.name;
        EXPECT_STREQ(out, c.extension) << c.name;
    }
}

TEST(FileIdentifiers, ExtensionRemoveAndAdd)
{
    // Only the last extension goes, whatever its length. "photo." keeps its dot because nothing
    // follows it, while ".ova" is all extension and leaves an empty base.
    struct Case {
        const char* name;
        const char* base;
    } removes[] = {
        {"file.verylongext", "file"},
        {".ova", ""},
        {"walk", "walk"},
        {"photo.", "photo."},
        {"a.b.c", "a.b"},
    };
    for (const auto& c : removes) {
        char out[256];
        fme_file_extension_remove(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.base) << c.name;
    }
    // A base that does not fit in size - 2 gives the empty text.
    char small[5];
    // The limit here is 5 - 2 = 3 bytes and the base "abcd" has 4, so the result is empty and not
    // a shortened "abc".
    fme_file_extension_remove("abcd.ova", small, sizeof small);
    EXPECT_STREQ(small, "");

    char out[256];
    // The extension may come with or without its dot; both calls must put exactly one dot between
    // name and extension.
    fme_file_extension_add(out, sizeof out, "name", ".ova");
    EXPECT_STREQ(out, "name.ova");
    fme_file_extension_add(out, sizeof out, "name", "ova");
    EXPECT_STREQ(out, "name.ova");
}

TEST(FileIdentifiers, ExtensionSetAndCompare)
{
    FM_FILE_IDENTIFIER_TYPE walk = named("Walk.ova", -1, 5);
    fmi_file_identifier_extension_set_f(&walk, "ovs");
    EXPECT_STREQ(walk.file_name, "Walk.ovs");
    FM_FILE_IDENTIFIER_TYPE bare = named("Walk", -1, 5);
    // With no extension to replace, the new one is appended together with a dot.
    fmi_file_identifier_extension_set_f(&bare, "ovs");
    EXPECT_STREQ(bare.file_name, "Walk.ovs");

    EXPECT_TRUE(fme_file_extension_equal_f("Walk.OVA", "ova"));
    // This relies on the change made above: walk is called "Walk.ovs" by now, and the comparison
    // ignores case.
    EXPECT_TRUE(fme_file_extension_equal_identifier_f(&walk, "OVS"));
    EXPECT_FALSE(fme_file_extension_equal_f("Walk.ova", ".ova"));   // compared literally
    // A name without an extension matches the empty extension.
    EXPECT_TRUE(fme_file_extension_equal_f("Walk", ""));
    EXPECT_FALSE(fme_file_extension_equal_f("Walk.ova", "ovs"));
}

TEST(FileIdentifiers, NamesCompareExactly)
{
    // Two files on a case-sensitive file system, not one.
    FM_FILE_IDENTIFIER_TYPE upper = named("Walk.OVA", -1, 7);
    FM_FILE_IDENTIFIER_TYPE lower = named("walk.ova", -1, 7);
    FM_FILE_IDENTIFIER_TYPE same = named("walk.ova", -1, 7);
    // Same name and volume as lower but another folder, so only directory_id can make the two
    // differ.
    FM_FILE_IDENTIFIER_TYPE elsewhere = named("walk.ova", -1, 8);
    EXPECT_FALSE(fm_file_identifiers_equal(&upper, &lower));
    EXPECT_TRUE(fm_file_identifiers_equal(&lower, &same));
    EXPECT_FALSE(fm_file_identifiers_equal(&lower, &elsewhere));
}

TEST(FileIdentifiers, NullIdentifierIsKnownByVolumeAndFolder)
{
    // All the fields start with values other than the null ones, so each check below shows that
    // the reset wrote that field.
    FM_FILE_IDENTIFIER_TYPE identifier = named("anything", 3, 9);
    identifier.file_kind = 4;
    fmi_file_identifier_null_set(&identifier);
    EXPECT_STREQ(identifier.file_name, "");
    // The unary plus hands EXPECT_EQ a temporary value instead of a reference to the struct
    // member.
    EXPECT_EQ(+identifier.volume_ref_num, 20000);
    EXPECT_EQ(+identifier.directory_id, -1);
    EXPECT_EQ(+identifier.file_kind, -1);
    // A name alone does not make the identifier real, since volume 20000 and folder -1 are still
    // in place. Changing just the folder to 2 is enough to end the null state, even with the
    // volume untouched.
    std::strcpy(identifier.file_name, "named");
    EXPECT_TRUE(fmi_file_identifier_not_real_file_f(&identifier));
    identifier.directory_id = 2;
    EXPECT_FALSE(fmi_file_identifier_not_real_file_f(&identifier));
}

TEST(FileIdentifiers, CopyAndNames)
{
    FM_FILE_IDENTIFIER_TYPE source = named("dance.ova", -2, 44);
    source.file_kind = 1;
    FM_FILE_IDENTIFIER_TYPE copy;
    fmi_file_identifier_null_set(&copy);
    fmi_file_identifier_copy_e(&source, &copy);
    // memcmp covers the whole struct, including the bytes of file_name after the terminator, so
    // this asks for more than equal names and numbers.
    EXPECT_EQ(std::memcmp(&source, &copy, sizeof copy), 0);

    // Five bytes hold four characters and the terminator. A cut name still counts as success, so a
    // caller cannot learn from the result that "dance.ova" was shortened.
    char out[5];
    EXPECT_TRUE(fmi_file_identifier_name_get_f(&source, out, sizeof out));
    EXPECT_STREQ(out, "danc");
}

TEST(FileIdentifiers, NameLongerThan255BytesIsRefused)
{
    FM_FILE_IDENTIFIER_TYPE identifier = named("kept", -1, 5);
    // 255 bytes is the longest name taken. One byte more is refused, and the first letter, still
    // 'a', shows that a refused name leaves the earlier one in place.
    EXPECT_EQ(fmi_file_identifier_name_set_f(&identifier, std::string(255, 'a').c_str()), 0);
    EXPECT_EQ(std::strlen(identifier.file_name), 255u);
    EXPECT_EQ(fmi_file_identifier_name_set_f(&identifier, std::string(256, 'b').c_str()), FM_ERROR_BAD_NAME);
    EXPECT_EQ(identifier.file_name[0], 'a');
    // ASSERT stops the test here if no error was recorded, because the stack entry read next would
    // mean nothing.
    ASSERT_TRUE(em_error_occurred_f());
    EXPECT_EQ(+em_error_stack[0].code, -37);
    EXPECT_NE(std::string(em_error_stack[0].message).find("255 bytes"), std::string::npos);
}

TEST_F(FilesTest, FolderNamedTwoWaysIsEqual)
{
    // The virtual application folder (0, 0) and the folder that holds the program,
    // named by its own name in its parent, are one folder.
    FM_FILE_IDENTIFIER_TYPE virtual_folder = named("", 0, 0);
    DIR_DIRECTORY_IDENTIFIER_TYPE holder;
    ASSERT_TRUE(dir_directory_find_by_index_f(&holder, DIR_INDEX_APPLICATION_FOLDER));
    FM_FILE_IDENTIFIER_TYPE by_name;
    fmi_file_identifier_null_set(&by_name);
    ASSERT_TRUE(dir_directory_to_file_identifier_f(&holder, &by_name));
    // The plain comparison looks at the fields as they stand, and these differ. The second one
    // must work out which folder each identifier leads to, which is why it finds them equal.
    EXPECT_FALSE(fm_file_identifiers_equal(&virtual_folder, &by_name));
    EXPECT_TRUE(fmi_file_identifiers_equal_f(&virtual_folder, &by_name));

    make_dir("A");
    make_dir("B");
    // Two existing folders with the same parent must stay different, so the resolving comparison
    // cannot simply compare parents.
    FM_FILE_IDENTIFIER_TYPE a = in_dir("A"), b = in_dir("B");
    EXPECT_FALSE(fmi_file_identifiers_equal_f(&a, &b));
}
