// The file-format registry: the built-in formats, lookups by extension, editing a
// format's extensions and icons, the format of a file on disk, and a registry that
// cannot be made.
#include <string>
#include <vector>

#include "dt_data.h"
#include "files_fixture.h"
#include "fmh_file_hooks.h"
#include "mm_memory_mgr.h"
#include "st_strings.h"

namespace {

// The array reference of size 5 lets the compiler refuse a literal that is not four characters and
// a terminator. The cast gives the signed type in which the registry functions take and return
// formats.
int32_t code(const char (&text)[5])
{
    return int32_t(fourcc(text));
}

// Icons as the graphics layer would give them: here their ids stand for them.
void* scripted_icon(int32_t id)
{
    // The id itself becomes the pointer value, so the result must not be dereferenced. Going
    // through intptr_t widens the id to pointer size first. An id of 0 would look like no icon.
    return reinterpret_cast<void*>(intptr_t(id));
}

// Undoes scripted_icon, so that a failed check prints an id and not an address.
intptr_t icon_id(void* icon)
{
    return reinterpret_cast<intptr_t>(icon);
}

// Lists the extensions in registry order, with the default one at index 0. An unregistered format
// has a count of 0, so it gives the same empty list as a registered format without extensions.
std::vector<std::string> extensions_of(int32_t format)
{
    std::vector<std::string> list;
    for (int32_t i = 0; i < ffr_file_format_extension_count_get_f(format); ++i) {
        char out[FM_EXTENSION_SIZE];
        EXPECT_TRUE(ffr_file_format_extension_get_f(format, i, out));
        list.push_back(out);
    }
    return list;
}

} // namespace

// The registry tests get their own suite name; the set-up is that of FilesTest.
class RegistryTest : public FilesTest {};

TEST_F(RegistryTest, ExtensionLookupsAfterStartUp)
{
    fm_file_kind_formats_register();
    // One leading dot is dropped and case is ignored. Only one: "..ova" is looked up as ".ova" and
    // finds nothing. The whole extension must match, so "ov" and "ovaa" fail as well. Format 0
    // stands for none.
    const struct {
        const char* extension;
        int32_t format;
    } cases[] = {
        {"ova", code("DAN2")},   {".ova", code("DAN2")},  {"OVA", code("DAN2")},  {"qxa", code("DAN2")},
        {"ovp", code("STN2")},   {"qxp", code("STN2")},   {"ovm", code("STMN")},  {"ovs", code("OVHS")},
        {"ovjob", code("JOB ")}, {"script", code(".scp")}, {"mov", code("MooV")}, {"mod", code("PPIC")},
        {"DLL", code("shlb")},   {"so", code("shlb")},    {".SO", code("shlb")},  {"exe", code("APPL")},
        {"app", code("APPL")},   {"cdda", code("trak")},  {"txt", 0},             {"", 0},
        {"mid", code("Midi")},   {"MIDI", code("Midi")},  {"kar", code("Midi")},
        {"..ova", 0},            {"ov", 0},               {"ovaa", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ffr_file_extension_format_get_f(c.extension), c.format) << c.extension;

    // Kind 1 comes first, and the older dance format lists the same extension after it.
    EXPECT_EQ(ffr_file_format_get_by_index_f(0, 0), code("DAN2"));
    EXPECT_EQ(extensions_of(code("DAN2")), (std::vector<std::string>{"ova", "qxa"}));
    EXPECT_EQ(extensions_of(code("DANC")), (std::vector<std::string>{"ova"}));
    EXPECT_EQ(extensions_of(code("shlb")), (std::vector<std::string>{"DLL", "so"}));
    EXPECT_EQ(extensions_of(code("RPLV")), std::vector<std::string>{});
    // This asks whether the given format lists the extension, not which format the lookup prefers.
    // That is why it holds for "DANC", although looking up "ova" gives "DAN2".
    EXPECT_TRUE(ffr_file_extension_and_format_equal_f("OVA", code("DANC")));
    EXPECT_FALSE(ffr_file_extension_and_format_equal_f(".ova", code("DAN2")));   // taken literally
    EXPECT_FALSE(ffr_file_extension_and_format_equal_f("ova", code("zzzz")));

    int32_t count = ffr_file_format_count_get_f();
    EXPECT_EQ(count, 20 + 20);   // the kinds, then the formats that are no kind
    EXPECT_EQ(ffr_file_format_get_by_index_f(0, count - 1), code("ALL!"));
    // An index equal to the count is already outside and gives 0, as a negative one does.
    EXPECT_EQ(ffr_file_format_get_by_index_f(0, count), 0);
    EXPECT_EQ(ffr_file_format_get_by_index_f(0, -1), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RegistryTest, NamesOfTheBuiltInFormats)
{
    fm_file_kind_formats_register();
    // Format 0 has a name of its own, "Unknown", so it is a registered entry here, unlike an
    // unlisted code such as "zzzz" below.
    const struct {
        int32_t format;
        const char* name;
    } cases[] = {
        {code("DAN2"), "Dance"},         {code("DANC"), "Dance (older version)"}, {code("OVHS"), "Figure"},
        {code("shlb"), "Plug-in"},       {code("fdrp"), "Folder"},  {0, "Unknown"},
        {code("APPL"), "Application"},   {code("hdsk"), "Hard Disk"}, {code("CDRM"), "CD-ROM"},
        {code("trak"), "CD Audio Track"}, {code("****"), "All Files"}, {code("ALL!"), "All Known Files"},
        {code("Midi"), "MIDI File"},
    };
    for (const auto& c : cases) {
        char name[256];
        EXPECT_TRUE(ffr_file_format_name_get_f(c.format, name, int16_t(sizeof name))) << c.name;
        EXPECT_STREQ(name, c.name);
    }
    // The old text shows that a failed lookup empties the buffer instead of leaving the last name
    // in it.
    char name[256] = "left over";
    EXPECT_FALSE(ffr_file_format_name_get_f(code("zzzz"), name, int16_t(sizeof name)));
    EXPECT_STREQ(name, "");
    // Room for four characters and the terminator: "All Known Files" is cut to "All " with its
    // blank, and the call still reports success.
    char small[5];
    EXPECT_TRUE(ffr_file_format_name_get_f(code("ALL!"), small, int16_t(sizeof small)));
    EXPECT_STREQ(small, "All ");
}

TEST_F(RegistryTest, IconsComeFromTheGraphicsHook)
{
    // The hook is put in place before the formats are registered, so that registration can get the
    // small icons through it.
    fmh_hooks.icon_get = scripted_icon;
    fm_file_kind_formats_register();
    // For the kinds "DAN2" and "OVHS" the icon id is 300 plus the kind: 1 gives 301 and 19 gives
    // 319.
    EXPECT_EQ(icon_id(ffr_file_format_icon_small_get_f(code("DAN2"))), 301);
    EXPECT_EQ(icon_id(ffr_file_format_icon_small_get_f(code("OVHS"))), 319);
    // "DANC" is kind 13, which by the same sum would be 313; the later setting gives it the icon
    // of the current dance format.
    EXPECT_EQ(icon_id(ffr_file_format_icon_small_get_f(code("DANC"))), 301);   // set again after the kinds
    EXPECT_EQ(icon_id(ffr_file_format_icon_small_get_f(code("fdna"))), 360);
    EXPECT_EQ(icon_id(ffr_file_format_icon_small_get_f(code("****"))), 351);   // none of its own: "Unknown"'s
    EXPECT_EQ(icon_id(ffr_file_format_icon_small_get_f(code("shlb"))), 351);
    // The fallback icon is for registered formats only; an unknown code gets no icon at all.
    EXPECT_EQ(ffr_file_format_icon_small_get_f(code("zzzz")), nullptr);
    // Registration gives "DAN2" no large icon; it has none until one is set explicitly.
    EXPECT_EQ(ffr_file_format_icon_large_get_f(code("DAN2")), nullptr);
    ffr_file_format_icon_large_set(code("DAN2"), scripted_icon(900));
    ffr_file_format_icon_large_set(code("zzzz"), scripted_icon(901));
    EXPECT_EQ(icon_id(ffr_file_format_icon_large_get_f(code("DAN2"))), 900);
    EXPECT_EQ(ffr_file_format_icon_large_get_f(code("zzzz")), nullptr);
    EXPECT_EQ(ffr_file_format_extension_table_hndl_get_f(code("zzzz")), nullptr);   // setting registers nothing
}

TEST_F(RegistryTest, WithoutIconsTheFormatsAreStillRegistered)
{
    // No icon hook is set in this test, so the formats get null icons. That must neither raise an
    // error nor stop the extensions from being registered.
    fm_file_kind_formats_register();
    EXPECT_EQ(ffr_file_format_icon_small_get_f(code("DAN2")), nullptr);
    EXPECT_EQ(ffr_file_extension_format_get_f("ovs"), code("OVHS"));
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RegistryTest, EditingExtensions)
{
    const int32_t test = code("TEST");
    // Inserting into a format that is not there yet registers it, and index -1 means append.
    EXPECT_TRUE(ffr_file_format_extension_insert_f(test, "a", -1));
    EXPECT_TRUE(ffr_file_format_extension_insert_f(test, ".b", -1));   // stored without its dot
    EXPECT_EQ(extensions_of(test), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(ffr_file_format_extension_default_set_f(test, "b"));
    // Setting the default inserts a copy at the front and does not move the old entry, so "b" is
    // now listed twice.
    EXPECT_EQ(extensions_of(test), (std::vector<std::string>{"b", "a", "b"}));
    // The comparison with the current default ignores case; without that, "B" would go in front as
    // a fourth entry.
    EXPECT_TRUE(ffr_file_format_extension_default_set_f(test, "B"));   // already the default
    EXPECT_EQ(ffr_file_format_extension_count_get_f(test), 3);

    // Setting appends only what this format does not already own first.
    EXPECT_TRUE(ffr_file_format_extension_set_f(test, ".A"));
    // ".A" loses its dot and matches "a" without regard to case. The lookup finds this very format
    // as the first owner, so nothing is appended.
    EXPECT_EQ(ffr_file_format_extension_count_get_f(test), 3);
    const int32_t other = code("OTHR");
    // The first owner of "a" is test, not other, so other gets an entry of its own. The lookup
    // still answers test, which was registered earlier.
    EXPECT_TRUE(ffr_file_format_extension_set_f(other, "a"));
    EXPECT_EQ(extensions_of(other), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ffr_file_extension_format_get_f("a"), test);
    // A null extension is refused through the result alone; the last check of this test shows that
    // no error is recorded for it.
    EXPECT_FALSE(ffr_file_format_extension_set_f(other, nullptr));

    // Format 0 answers for itself, though the lookup says 0 for "none" as well.
    EXPECT_TRUE(ffr_file_format_extension_set_f(0, "zero"));
    EXPECT_EQ(extensions_of(0), (std::vector<std::string>{"zero"}));
    // A lookup of "zero" returns 0 whether or not the extension is there, so it cannot settle the
    // matter. The count of 1 below shows that the second call did not append again.
    EXPECT_TRUE(ffr_file_format_extension_set_f(0, "zero"));
    EXPECT_EQ(ffr_file_format_extension_count_get_f(0), 1);

    // An extension keeps at most 9 bytes.
    EXPECT_TRUE(ffr_file_format_extension_insert_f(other, "verylongext", 0));
    char out[FM_EXTENSION_SIZE];
    EXPECT_TRUE(ffr_file_format_extension_default_get_f(other, out));
    EXPECT_STREQ(out, "verylonge");
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RegistryTest, ExtensionIndexesOutsideTheList)
{
    const int32_t test = code("TEST");
    // Adds the format by name only, so it starts with an empty extension list and has no default.
    ASSERT_TRUE(ffr_file_format_add_f(test, "Test"));
    char out[FM_EXTENSION_SIZE] = "x";
    EXPECT_FALSE(ffr_file_format_extension_default_get_f(test, out));   // registered without any
    EXPECT_STREQ(out, "");
    ffr_file_format_extension_insert_f(test, "t", -1);
    // The list now holds one entry, so 0 is the only valid index and 1, the count, is the first
    // one past the end. -1 means append when inserting, but it is no index when reading.
    const int32_t bad[] = {-1, 1, 1000};
    for (int32_t index : bad) {
        // The buffer is filled again for each index, so that an empty text must come from the call
        // just made.
        st_str_copy_f(out, "x", sizeof out);
        EXPECT_FALSE(ffr_file_format_extension_get_f(test, index, out)) << index;
        EXPECT_STREQ(out, "") << index;
    }
    st_str_copy_f(out, "x", sizeof out);
    EXPECT_FALSE(ffr_file_format_extension_get_f(code("zzzz"), 0, out));
    EXPECT_STREQ(out, "x");   // an unregistered format leaves it alone
    EXPECT_EQ(ffr_file_format_extension_count_get_f(code("zzzz")), 0);

    // Inserting beyond the end is refused with an error; the list is unchanged.
    EXPECT_FALSE(ffr_file_format_extension_insert_f(test, "u", 5));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(extensions_of(test), (std::vector<std::string>{"t"}));
}

TEST_F(RegistryTest, FormatOfAFile)
{
    // The formats must be registered first: without them no type or extension would be known, and
    // the cases below would have nothing to match.
    fm_file_kind_formats_register();
    write_file("walk.ova", "x");
    write_file("clip.dat", "x");
    write_file("odd.ova", "x");
    write_file("figure", "x");
    write_file("notes.txt", "x");
    make_dir("Folder");
    make_dir("Tool.app");
    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova"), clip = in_dir("clip.dat"), odd = in_dir("odd.ova");
    // Types are set on the files just written, so this has to follow the writes. These calls
    // return an error flag, and ASSERT stops the test because the cases below depend on the types.
    ASSERT_FALSE(fm_file_type_and_creator_set_e(&walk, code("TEXT"), code("ttxt")));
    ASSERT_FALSE(fm_file_type_and_creator_set_e(&clip, code("MooV"), code("TVOD")));
    ASSERT_FALSE(fm_file_type_and_creator_set_e(&odd, code("abcd"), 0));
    FM_FILE_IDENTIFIER_TYPE figure = in_dir("figure");
    // The kind is set only in this identifier, not on disk, so the format found for "figure" can
    // come only from what the caller passes in.
    figure.file_kind = 19;
    FM_FILE_IDENTIFIER_TYPE volume;
    fmi_file_identifier_null_set(&volume);
    // Turns volume into the identifier of the volume that holds walk, for the hard disk case.
    vol_file_volume_indentifier_get_f(&walk, &volume);

    // The cases follow the order in which the evidence counts for a file: a registered type, then
    // the extension, then the kind in the identifier. "notes.txt" has none of these and gives 0.
    // Folders and volumes have formats of their own.
    const struct {
        FM_FILE_IDENTIFIER_TYPE identifier;
        int32_t format;
    } cases[] = {
        {walk, code("DAN2")},                 // a text type leaves it to the extension
        {clip, code("MooV")},                 // a registered type decides
        {odd, code("DAN2")},                  // an unregistered type gives way to the extension
        {figure, code("OVHS")},               // no type, no extension: the identifier's kind
        {in_dir("notes.txt"), 0},
        {in_dir("Folder"), code("fdrp")},
        {in_dir("Tool.app"), code("APPL")},   // an application bundle
        {volume, code("hdsk")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ffr_file_format_get_f(&c.identifier), c.format) << c.identifier.file_name;
    int32_t type = 0, creator = 0;
    FM_FILE_IDENTIFIER_TYPE tool = in_dir("Tool.app");
    // No type was set for this folder; the application type reported here comes from its being a
    // bundle.
    EXPECT_FALSE(fm_file_type_and_creator_get_e(&tool, &type, &creator));
    EXPECT_EQ(type, code("APPL"));
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RegistryTest, ARegistryThatCannotBeMadeAnswersNothing)
{
    // From here until mm_test_fail_after(0) the registry cannot get the memory it needs, so each
    // call below runs without one.
    mm_test_fail_after(1);
    EXPECT_FALSE(ffr_file_format_add_f(code("DAN2"), "Dance"));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(ffr_file_format_extension_directory_hndl_get_f(), nullptr);
    // Without a registry the lookups answer as an empty one would, with 0 or null, so callers need
    // no separate check for this state.
    EXPECT_EQ(ffr_file_format_count_get_f(), 0);
    EXPECT_EQ(ffr_file_extension_format_get_f("ova"), 0);
    EXPECT_FALSE(ffr_file_format_extension_insert_f(code("DAN2"), "ova", -1));
    EXPECT_EQ(ffr_file_format_icon_small_get_f(0), nullptr);
    // Allocation has to work again before the second half, and the errors caused on purpose are
    // cleared with it.
    mm_test_fail_after(0);
    em_error_reset();

    // Made on a later use once memory is there; a format record that cannot be made
    // leaves the registry as it was.
    ASSERT_TRUE(ffr_file_format_add_f(code("DAN2"), "Dance"));
    mm_test_fail_after(1);
    EXPECT_FALSE(ffr_file_format_add_f(code("STN2"), "Stance Palette"));
    mm_test_fail_after(0);
    // The count must not include the record that failed, and "DAN2" must still be there.
    EXPECT_EQ(ffr_file_format_count_get_f(), 1);
    EXPECT_EQ(ffr_file_format_extension_table_hndl_get_f(code("STN2")), nullptr);
}
