// Figure documents: files from older versions upgraded on open, damaged files refused,
// unused figure documents closed, the skeletons of documents, and the names a dance's
// figures are written under.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "dsk_document_skeletons.h"
#include "em_error_mgr.h"
#include "figures_fixture.h"
#include "fuzz_figure_document.h"
#include "mm_memory_mgr.h"
#include "tv_test_support.h"
#include "sdc_skeleton_document.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skj_joint_data.h"

namespace {

// A two-joint figure: a root and one child.
DT_DATA_DIRECTORY_TYPE_STRUCT** two_joints()
{
    // Joint indexes follow creation order, so both joints must exist before joint 1 can be linked
    // under joint 0. The caller owns the result and has to dispose it or hand it on.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    skj_joint_create_f(skeleton);
    skj_joint_create_f(skeleton);
    skj_joint_parent_set_e(skeleton, 1, 0);
    return skeleton;
}

} // namespace

// Gives the tests a way to turn a skeleton built in memory into a file that can be opened. saved()
// consumes the skeleton, so a test that still needs it must not pass it in.
class FigureDocumentTest : public FiguresTest {
protected:
    // Saves the skeleton as a figure file in the test's folder and disposes it.
    FM_FILE_IDENTIFIER_TYPE saved(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const std::string& name)
    {
        // EXPECT is used because an ASSERT can only return from a void function. After a failed
        // save the skeleton is still disposed and the identifier still returned, so the failure
        // shows here first.
        FM_FILE_IDENTIFIER_TYPE file = file_at(root_ + "/" + name);
        EXPECT_FALSE(sdc_skeleton_file_save_e(skeleton, &file)) << error_message();
        dt_data_dispose(skeleton);
        return file;
    }
};

TEST_F(FigureDocumentTest, VersionOneFigureIsUpgradedOnOpen)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** old = two_joints();
    // 16384 units make 1.0, so these stand for 1.0, -0.5 (-8192 / 16384) and 0.
    UN_COORD3 units {16384, -8192, 0};
    skj_joint_offset_units_set_e(old, 1, &units);
    // The float offset deliberately disagrees with the units. If the upgrade kept the floats, the
    // checks below would read 9 instead of 1, -0.5 and 0.
    coord3 stale {9.0f, 9.0f, 9.0f};
    skj_joint_offset_set_e(old, 1, &stale);
    // A fresh skeleton already has the current version, so it must be marked as version 1 before
    // saving for the open to take the upgrade path.
    sk_skeleton_version_set(old, 1);
    FM_FILE_IDENTIFIER_TYPE file = saved(old, "old.ovs");

    DT_DATA_DIRECTORY_TYPE_STRUCT** opened = sdc_skeleton_get_by_file_identifier_f(&file);
    ASSERT_NE(opened, nullptr) << error_message();
    coord3 offset {};
    skj_joint_offset_get_e(opened, 1, &offset);
    // Exact comparison works here because dividing by 16384, a power of two, loses nothing in a
    // float.
    EXPECT_EQ(offset.x, 1.0f);
    EXPECT_EQ(offset.y, -0.5f);
    EXPECT_EQ(offset.z, 0.0f);
    EXPECT_EQ(sk_skeleton_version_get_f(opened), 3);
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(opened);
    EXPECT_FLOAT_EQ(info->max_height, 2.4610744f);
    EXPECT_FLOAT_EQ(info->max_width, 2.4610744f);
    EXPECT_FLOAT_EQ(info->max_depth, 2.4610744f);
    EXPECT_FLOAT_EQ(info->reset_width, 1.7272727f);
    EXPECT_FLOAT_EQ(info->reset_depth, 1.7272727f);
    // The human layout's default colours, kept to the figure's own joints: the root blue.
    uint16_t color[4] = {};
    // The 8 is the byte size of the four 16-bit values. The read is asserted because a failed one
    // would leave the zeros and make the next check misleading.
    ASSERT_TRUE(skj_skeleton_joint_data_get_f(opened, 0, SKJ_DATA_KIND_COLOR, color, 8));
    EXPECT_EQ(color[2], 48000);
    // The skeleton has two joints, so a table of any other length would leave colours without a
    // joint or a joint without a colour.
    EXPECT_EQ(dt_data_element_count_get_f(skj_skeleton_joints_color_table_get_f(opened)), 2);
}

TEST_F(FigureDocumentTest, CurrentFigureOpensUnchangedButForItsNestedCopy)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = two_joints();
    // 2.5 has an exact float form, so the value can be compared with plain equality after the
    // round trip through the file.
    sk_skeleton_units_per_meter_set(figure, 2.5f);
    // The duplicate is taken before the insertion, so the nested copy has no copy inside itself.
    // Inserting at the element count appends it, and from then on it goes with the figure when
    // saved() disposes that.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(figure);
    dt_data_element_hndl_insert_e(figure, copy, dt_data_element_count_get_f(figure));
    FM_FILE_IDENTIFIER_TYPE file = saved(figure, "current.ovs");
    DT_DATA_DIRECTORY_TYPE_STRUCT** opened = sdc_skeleton_get_by_file_identifier_f(&file);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(sk_skeleton_units_per_meter_get_f(opened), 2.5f);
    EXPECT_EQ(sk_skeleton_version_get_f(opened), 3);
    // The direct children are all checked, since the copy's position in the opened figure is not
    // assumed. It was in the file, so its absence shows that opening removed it.
    for (int32_t i = 0; i < dt_data_element_count_get_f(opened); ++i)
        EXPECT_NE(dt_data_kind_get_f(dt_data_element_hndl_get_f(opened, i)), DT_DATA_KIND_SKELETON);
}

// Each case spoils one thing in a good two-joint figure. Saving must still succeed, as saved()
// checks, so the refusal has to come from opening.
TEST_F(FigureDocumentTest, DamagedFiguresAreRefusedTable)
{
    // The lambdas capture nothing, which lets them convert to the plain function pointer held
    // here.
    struct damage_case {
        const char* what;
        void (*damage)(DT_DATA_DIRECTORY_TYPE_STRUCT**);
    } cases[] = {
        {"twin past the joints", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { skj_joint_ptr_get_f(s, 1)->mirror = 40; }},
        {"child link past the joints", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { skj_joint_ptr_get_f(s, 1)->first_child_id = 7; }},
        {"a loop", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { skj_joint_ptr_get_f(s, 1)->first_child_id = 0; }},
        {"axis code 9", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { skj_joint_ptr_get_f(s, 0)->axis = 9; }},
        {"id not its index", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { skj_joint_ptr_get_f(s, 1)->id = 5; }},
        {"range past the joints", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) {
             // A valid range is added first so that the table has an element 0 to overwrite. The
             // raw write then puts 300 in a range of a figure whose last joint is 1.
             sjr_skeleton_joint_range_add_e(s, 0, 1);
             JTR_JOINT_RANGE_TYPE bad {0, 300};
             dt_data_element_set(dt_data_field_hndl_get_f(s, SJR_DATA_KIND_JOINT_RANGES), reinterpret_cast<const char*>(&bad), 0);
         }},
        {"root past the joints", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { sk_skeleton_root_joint_set(s, 12); }},
    };
    // The cases share one file name, each save writing over the last. A document left open by a
    // refused case would therefore carry into the next, which is why each pass checks that none
    // remains.
    for (const damage_case& c : cases) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** figure = two_joints();
        c.damage(figure);
        FM_FILE_IDENTIFIER_TYPE file = saved(figure, "damaged.ovs");
        // Cleared just before the open, so that an error seen afterwards can only come from this
        // open.
        em_error_reset();
        EXPECT_EQ(sdc_skeleton_get_by_file_identifier_f(&file), nullptr) << c.what;
        EXPECT_TRUE(em_error_occurred_f()) << c.what;
        EXPECT_EQ(sdc_skeleton_document_find_f(), DC_DOCUMENT_NONE) << c.what;
        // The file on disk is left as it was.
        EXPECT_TRUE(std::filesystem::exists(root_ + "/damaged.ovs")) << c.what;
        // The expected error is cleared so that it does not carry into the next case.
        em_error_reset();
    }
}

// Small hostile figure files, made from a good one: each is refused with its reason,
// within a memory ceiling tied to the file's size (a reader that asked for more would
// be refused for memory instead), and leaves no document and no memory behind.
TEST_F(FigureDocumentTest, HostileFigureFilesAreRefusedWithinAMemoryCeiling)
{
    // Only the bytes on disk matter here, so the returned identifier is dropped.
    saved(two_joints(), "good.ovs");
    std::vector<char> good;
    {
        std::ifstream in(root_ + "/good.ovs", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The largest edit below touches the byte 28 past the header, so a shorter file would be
    // written out of bounds.
    ASSERT_GT(good.size(), size_t(DC_FILE_HEADER_SIZE + 32));
    // A case sets either tree or bytes and leaves the other null. The message is matched as a part
    // of the error text, so a fragment is enough.
    struct Case {
        const char* what;
        DT_DATA_DIRECTORY_TYPE_STRUCT** (*tree)();           // saved as the figure
        void (*bytes)(std::vector<char>&);                     // applied to the good file
        const char* message;
    };
    // The first two cases are well-formed files whose content is wrong, and the others spoil the
    // bytes themselves. One byte is enough for a huge size: 0x7f at the top of a 32-bit value
    // gives at least 0x7f000000, about 2.1 billion.
    const Case cases[] = {
        {"a record of another kind where the figure should be",
         [] { return dt_data_directory_create_f(0); }, nullptr,
         "The figure file is damaged: its joints do not link up."},
        {"a twin past the joints",
         [] {
             DT_DATA_DIRECTORY_TYPE_STRUCT** s = two_joints();
             skj_joint_ptr_get_f(s, 1)->mirror = 40;
             return s;
         },
         nullptr, "The figure file is damaged: its joints do not link up."},
        {"the file cut in half", nullptr, [](std::vector<char>& b) { b.resize(b.size() / 2); },
         "does not fit in the"},
        {"the file cut inside its header", nullptr, [](std::vector<char>& b) { b.resize(6); }, "(end of file)"},
        {"nothing after the header", nullptr, [](std::vector<char>& b) { b.resize(DC_FILE_HEADER_SIZE); },
         "(end of file)"},
        {"an absurd element count in the root", nullptr,
         [](std::vector<char>& b) { b[DC_FILE_HEADER_SIZE + 28] = 0x7f; }, "its sizes do not describe its bytes"},
        {"a root size of two gigabytes", nullptr,
         [](std::vector<char>& b) { b[DC_FILE_HEADER_SIZE] = 0x7f; }, "does not fit"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "hostile" + std::to_string(n++) + ".ovs";
        // A tree goes through the normal save, while edited bytes are written directly because no
        // save would produce them.
        if (c.tree) {
            saved(c.tree(), name);
        } else {
            std::vector<char> bytes = good;
            c.bytes(bytes);
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before its size is read below.
            std::ofstream(root_ + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        }
        const int64_t file_size = int64_t(std::filesystem::file_size(root_ + "/" + name));
        FM_FILE_IDENTIFIER_TYPE file = file_at(root_ + "/" + name);
        em_error_reset();
        // The baseline is taken after saved() has disposed the tree and after old errors are
        // cleared, so it counts nothing that belongs to this case's setup.
        const int64_t live = mm_test_live_bytes_get();
        // The allowance grows with the file and has a fixed part for small ones: a 6-byte file may
        // use 96 + 262144 = 262240 bytes above the baseline.
        mm_test_byte_limit_set(live + 16 * file_size + 256 * 1024);
        const int32_t id = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
        // The limit is lifted straight after the open, so the checks and their messages are not
        // held to it.
        mm_test_byte_limit_set(-1);
        EXPECT_EQ(id, DC_DOCUMENT_NONE);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_NE(error_message().find(c.message), std::string::npos) << error_message();
        EXPECT_EQ(sdc_skeleton_document_find_f(), DC_DOCUMENT_NONE);
        em_error_reset();
        // Compared last, once the error is cleared, against the count from before the open.
        EXPECT_EQ(mm_test_live_bytes_get(), live);
    }
}

TEST_F(FigureDocumentTest, UnusedFigureDocumentsAreClosedTogether)
{
    FM_FILE_IDENTIFIER_TYPE a = saved(two_joints(), "a.ovs");
    FM_FILE_IDENTIFIER_TYPE b = saved(two_joints(), "b.ovs");
    FM_FILE_IDENTIFIER_TYPE c = saved(two_joints(), "c.ovs");
    ASSERT_NE(sdc_skeleton_get_by_file_identifier_f(&a), nullptr);
    ASSERT_NE(sdc_skeleton_get_by_file_identifier_f(&b), nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** kept = sdc_skeleton_get_by_file_identifier_f(&c);
    ASSERT_NE(kept, nullptr);
    int32_t doc_a = dc_document_find_by_file_idenitier_f(&a);
    int32_t doc_b = dc_document_find_by_file_idenitier_f(&b);
    // The two unused documents have neighbouring ids, so the purge has to close two in a row. A
    // sweep that skipped one after closing another would leave b open.
    EXPECT_EQ(doc_b, doc_a + 1);
    // This extra reference is the only difference between c and the other two, so it alone must
    // keep c's document open.
    dt_data_reference_add_f(kept, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);   // a dancer holds it
    sdc_skeleton_documents_unused_purge();
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&a), DC_DOCUMENT_NONE);
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&b), DC_DOCUMENT_NONE);
    EXPECT_NE(dc_document_find_by_file_idenitier_f(&c), DC_DOCUMENT_NONE);
    // Gives back the reference added above.
    dt_data_dispose(kept);
}

TEST_F(FigureDocumentTest, DocumentSkeletonsSkipNestedCopies)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = two_joints();
    dt_data_element_hndl_insert_e(figure, dt_data_duplicate_f(figure), dt_data_element_count_get_f(figure));
    int32_t id = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_SKELETON, &id));
    // The document holds the figure from here on, and the test does not dispose it.
    sdc_skeleton_document_skeleton_set(id, figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = dsk_document_skeletons_get_f(id);
    ASSERT_NE(list, nullptr);
    // The figure and its nested copy are two skeletons, but only the outer one is listed.
    EXPECT_EQ(dt_data_element_count_get_f(list), 1);
    // The list is the caller's to dispose. The document's figure must outlive it, because the
    // search below still has to find a match.
    dt_data_dispose(list);

    // A separate skeleton built the same way, so a match has to come from comparing content and
    // not handles.
    DT_DATA_DIRECTORY_TYPE_STRUCT** probe = two_joints();
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = dsk_documents_skeleton_search_f(probe, DC_DOCUMENT_NONE, 1);
    ASSERT_NE(found, nullptr);
    // The result is a copy the caller must dispose, not the document's own figure. Its joint count
    // shows that it is complete.
    EXPECT_NE(found, figure);
    EXPECT_EQ(skj_joint_count_get_f(found), 2);
    dt_data_dispose(found);
    EXPECT_EQ(dsk_documents_skeleton_search_f(probe, id, 6), nullptr);
    dt_data_dispose(probe);
}

TEST(DancerFileNames, NamesBesideTheDanceFileTable)
{
    // The dancer's name is used when it is short and fit for a file name, and otherwise the index
    // takes its place: "Bo" with index 1 gives "Dance Bo.ovs", but the long name with index 1
    // gives "Dance1.ovs". Separators, dots alone, control characters and an empty name fall back
    // too. A dance file without an extension still gets the final dot.
    struct name_case {
        const char* file;
        const char* dancer;
        int32_t index;
        const char* expected;
    } cases[] = {
        {"Dance.ovs", "Ann", 0, "Dance Ann.ovs"},
        {"Dance.ovs", "Bo", 1, "Dance Bo.ovs"},
        {"Dance.ovs", "A dancer with a long name", 1, "Dance1.ovs"},
        {"Dance", "Ann", 0, "Dance Ann."},
        {"Dance.ovs", "../../etc/x", 2, "Dance2.ovs"},
        {"Dance.ovs", "a/b", 3, "Dance3.ovs"},
        {"Dance.ovs", "..", 4, "Dance4.ovs"},
        {"Dance.ovs", "tab\there", 5, "Dance5.ovs"},
        {"Dance.ovs", "", 6, "Dance6.ovs"},
    };
    for (const name_case& c : cases) {
        char out[256];
        sdc_dancer_file_name_make(c.file, c.dancer, c.index, out);
        EXPECT_STREQ(out, c.expected) << c.dancer;
    }
}

// The fuzz target's rules over its corpus, the generated figure and small figures, each
// also cut short and with bytes changed: nothing crashes, leaks or opens half-read.
TEST_F(FigureDocumentTest, FuzzCorpusReplays)
{
    // Order matters at the end of this list: the generated figure and then the small one are added
    // last, and the seed writing below picks them by position from the back.
    std::vector<std::string> seeds;
    // The fuzz target takes the figure's record without the document header, so the header is cut
    // off. A file no longer than its header, or one that cannot be read, gives an empty string.
    auto body_of = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.size() > DC_FILE_HEADER_SIZE ? bytes.substr(DC_FILE_HEADER_SIZE) : std::string();
    };
    // Corpus files are already bare records and are read whole, unlike the two figure files added
    // afterwards.
    for (const auto& entry : std::filesystem::directory_iterator(tv_test_source_dir() + "/skeleton/data/fuzz_figure")) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    seeds.push_back(body_of(generated_figure_path()));
    DT_DATA_DIRECTORY_TYPE_STRUCT** small = two_joints();
    // The joint range gives the small seed a filled range table, so the cuts and flips can reach
    // that data as well.
    sjr_skeleton_joint_range_add_e(small, 0, 1);
    saved(small, "small.ovs");
    seeds.push_back(body_of(root_ + "/small.ovs"));
    // With TV_FUZZ_SEEDS_WRITE set, the figures become the fuzzers' seeds: the figure
    // document's, and the model-file target's (behind its mode byte of a figure document).
    if (getenv("TV_FUZZ_SEEDS_WRITE")) {
        const std::string data = tv_test_source_dir() + "/skeleton/data";
        // Second from the back is the generated figure, because only the small one was added after
        // it.
        std::ofstream(data + "/fuzz_figure/reference_figure.bin", std::ios::binary) << seeds[seeds.size() - 2];
        std::ofstream(data + "/fuzz_figure/small_figure.bin", std::ios::binary) << seeds.back();
        std::ofstream(data + "/fuzz_model/reference_figure.bin", std::ios::binary) << '\x80' << seeds[seeds.size() - 2];
    }

    std::vector<std::string> inputs;
    for (const std::string& seed : seeds) {
        inputs.push_back(seed);
        // A 100-byte seed is cut to 1, 33, 50 and 99 bytes. For an empty seed, size() - 1 wraps to
        // the largest value, and the length test below drops it along with the other cuts.
        for (size_t cut : {size_t(1), seed.size() / 3, seed.size() / 2, seed.size() - 1})
            if (cut < seed.size()) inputs.push_back(seed.substr(0, cut));
        // Spreads the changes over the whole seed: 1000 bytes give a step of 25 and 40 inputs.
        // Below 80 bytes the step is 1 and each byte gets its turn; the max keeps it from being 0,
        // which would never end.
        for (size_t at = 0; at < seed.size(); at += std::max<size_t>(1, seed.size() / 40)) {
            std::string flipped = seed;
            // XOR with a nonzero value always changes the byte, so no input here repeats its seed.
            flipped[at] = char(flipped[at] ^ 0x5a);
            inputs.push_back(flipped);
        }
    }
    for (const std::string& input : inputs)
        fuzz_figure_document_one(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Guards against a replay that tested next to nothing. An empty seed adds only itself, while
    // one of 40 bytes or more adds at least 45 inputs.
    EXPECT_GT(inputs.size(), 100u);
}
