// File kinds: the table, the kind of a file from its type or name, and the type a
// kind gives to a file.
#include <string>

#include "files_fixture.h"

// The fixture adds nothing to FilesTest, but its own name gives these tests a suite of their own.
class KindsTest : public FilesTest {};

namespace {

// Packs four characters with the first in the highest byte, so "APPL" becomes 0x4150504C. The
// uint8_t casts keep a character above 0x7F from being sign-extended into the other bytes. The
// text must have at least four bytes, since no length is checked.
uint32_t code_of(const char* text)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

} // namespace

TEST(FileKinds, FormatsAndKinds)
{
    const struct {
        int16_t kind;
        const char* format;
    } rows[] = {{0, "APPL"}, {1, "DAN2"}, {2, "STN2"}, {3, "STMN"}, {12, "MooV"}, {13, "DANC"},
                {14, "STNC"}, {15, ".scp"}, {18, "pref"}, {19, "OVHS"}, {20, "JOB "}};
    for (const auto& row : rows) {
        uint32_t code = code_of(row.format);
        EXPECT_EQ(uint32_t(fm_file_kind_format_get_f(row.kind)), code) << row.kind;
        // Kind 0 has a format but cannot be found from it, so only the positive kinds are checked
        // in both directions.
        if (row.kind > 0) {
            EXPECT_EQ(fm_file_format_kind_get_f(int32_t(code)), row.kind) << row.format;
        }
    }
    EXPECT_EQ(fm_file_format_kind_get_f(int32_t(fourcc("APPL"))), -1);   // kind 0 is never given
    EXPECT_EQ(fm_file_format_kind_get_f(int32_t(fourcc("zzzz"))), -1);
    // Kinds on either side of the table give format 0 instead of an entry.
    EXPECT_EQ(fm_file_kind_format_get_f(21), 0);
    EXPECT_EQ(fm_file_kind_format_get_f(-1), 0);
}

TEST(FileKinds, KindOfAName)
{
    // Only the last extension counts and case is ignored, so "walk.ova.bak" has no kind. "ova"
    // without a dot is a plain name, while ".ova" is an extension with an empty base.
    const struct {
        const char* name;
        int16_t kind;
    } cases[] = {
        {"walk.ova", 1},     {"WALK.OVA", 1}, {"pose.ovp", 2},   {"menu.ovm", 3},  {"clip.mov", 12},
        {"run.script", 15},  {"model.mod", 17}, {"figure.ovs", 19}, {"batch.ovjob", 20},
        {".ova", 1},         {"ova", -1},     {"notes.txt", -1}, {"walk.ova.bak", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(fm_file_kind_get_f(c.name, 0), c.kind) << c.name;
    // A text type leaves the decision to the name.
    EXPECT_EQ(fm_file_kind_get_f("walk.ova", int32_t(fourcc("TEXT"))), 1);
}

TEST_F(KindsTest, NamesAndExtensionsFromTheResources)
{
    char out[256];
    // ASSERT guards the text comparison: out is uninitialized and has no meaning unless the call
    // succeeds.
    ASSERT_NE(fm_file_kind_name_get_f(1, out), nullptr);
    EXPECT_STREQ(out, "Dance");
    ASSERT_NE(fm_file_kind_name_get_f(19, out), nullptr);
    EXPECT_STREQ(out, "Figure");
    ASSERT_NE(fm_file_kind_default_extension_get_f(15, out), nullptr);
    EXPECT_STREQ(out, ".script");
    EXPECT_EQ(fm_file_kind_default_extension_get_f(0, out), nullptr);   // none
    // Checks the two sources of extensions against each other for every kind. The returned pointer
    // is ignored on purpose, because a kind without an extension must still leave the empty text
    // in listed.
    for (int16_t kind = 0; kind < FM_FILE_KIND_COUNT; ++kind) {
        const char* extension = fm_file_extention_directory[kind];
        char listed[256];
        fm_file_kind_default_extension_get_f(kind, listed);
        EXPECT_STREQ(listed, extension ? extension : "") << kind;
    }
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(KindsTest, KindOfAFileOnDisk)
{
    write_file("walk.ova", "x");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("walk.ova");
    // The result is an error flag, so false means that the kind was retrieved.
    EXPECT_FALSE(fm_file_identifier_file_kind_retrieve_e(&file));
    EXPECT_EQ(+file.file_kind, 1);

    make_dir("folder.ova");
    FM_FILE_IDENTIFIER_TYPE folder = in_dir("folder.ova");
    EXPECT_FALSE(fm_file_identifier_file_kind_retrieve_e(&folder));
    EXPECT_EQ(+folder.file_kind, 1);   // a folder's pseudo type is no kind's: the name decides

    // Without the kinds' type resources no type belongs to a kind.
    EXPECT_EQ(fm_file_type_get_f(1), 0);
    EXPECT_EQ(fm_file_type_get_f(40), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(KindsTest, SettingTheKindOfAMissingFileFails)
{
    FM_FILE_IDENTIFIER_TYPE missing = in_dir("missing.ova");
    missing.file_kind = 1;
    EXPECT_TRUE(fm_file_kind_set_e(&missing));
    // The failure leaves two entries: the cause at index 0, then the file manager's own error,
    // code 1, on top of it. ASSERT keeps the checks below from reading entries that were not
    // written.
    ASSERT_EQ(em_number_of_errors, 2);
    EXPECT_EQ(+em_error_stack[0].code, FM_ERROR_NOT_FOUND);
    EXPECT_EQ(+em_error_stack[1].code, 1);
    EXPECT_EQ(+em_error_stack[1].error_class, EM_CLASS_FILE_MGR);

    em_error_reset();
    // With kind -1 there is nothing to set, so the call succeeds even though the file is still
    // missing.
    missing.file_kind = -1;
    EXPECT_FALSE(fm_file_kind_set_e(&missing));
}
