// The filter registry's records and the figure-file filters reached through it: a
// figure file imported as a dance, and a dance's figures written beside its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "figures_fixture.h"
#include "flt_filters.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace fs = std::filesystem;

namespace {

// Looks at the selector alone: 3 gives 7, anything else gives 5. A 7 coming back through the
// registry therefore shows that this procedure was the one called and that the selector reached it
// unchanged.
int32_t answer_seven(int32_t selector, void*, void*, void*, void*, void*, void*, void*, void*)
{
    return selector == 3 ? 7 : 5;
}

// The dances the fake dance subsystem knows: dancer names and skeletons.
struct fake_dancer {
    // Both handles belong to the list and are disposed in TearDown. Either may be null, as for a
    // dancer without a skeleton or without colours of its own.
    std::string name;
    DT_DATA_HEADER_TYPE_STRUCT** skeleton;
    DT_DATA_HEADER_TYPE_STRUCT** colors;
};
// The hooks below capture nothing, so they reach the test's dancers and keep the imported
// skeletons through these two lists.
std::vector<fake_dancer> g_dancers;
std::vector<DT_DATA_HEADER_TYPE_STRUCT**> g_imported;

// Joint 0 is the root and each later joint hangs directly from it. The tests tell figures apart by
// their joint count alone, so the shape does not matter.
DT_DATA_DIRECTORY_TYPE_STRUCT** figure_of(int16_t joints)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (int16_t j = 0; j < joints; ++j) {
        skj_joint_create_f(skeleton);
        if (j > 0) skj_joint_parent_set_e(skeleton, j, 0);
    }
    return skeleton;
}

class FigureFiltersTest : public FiguresTest {
protected:
    // The registry is emptied before the figure filters are registered, so what another test left
    // there cannot take index 0 from them.
    void SetUp() override
    {
        FiguresTest::SetUp();
        flt_test_reset();
        flr_filters_register_e();
        g_dancers.clear();
        g_imported.clear();
        sdc_hooks.dancer_count = [](int32_t) { return int32_t(g_dancers.size()); };
        sdc_hooks.dancer_get = [](int32_t, int32_t index, char* name, DT_DATA_HEADER_TYPE_STRUCT*** skeleton,
                                  DT_DATA_HEADER_TYPE_STRUCT*** colors, DT_DATA_HEADER_TYPE_STRUCT*** attributes) {
            if (index < 0 || index >= int32_t(g_dancers.size())) return false;
            const fake_dancer& dancer = g_dancers[size_t(index)];
            // The copy is limited to SKJ_JOINT_NAME_SIZE, so a dancer's name longer than that does
            // not reach the caller whole.
            st_str_copy_f(name, dancer.name.c_str(), SKJ_JOINT_NAME_SIZE);
            *skeleton = dancer.skeleton;
            *colors = dancer.colors;
            *attributes = nullptr;
            return true;
        };
        // The skeleton is kept so that the test can look at it and TearDown can dispose it. The
        // document number is taken after the push: the first import gives 40 + 1 = 41.
        sdc_hooks.dance_with_figure_create = [](DT_DATA_HEADER_TYPE_STRUCT** skeleton) {
            g_imported.push_back(skeleton);
            return int32_t(40 + g_imported.size());
        };
    }
    void TearDown() override
    {
        // The skeletons are disposed before the base fixture is torn down, and the hooks are put
        // back to their defaults so that later tests do not reach these lists.
        for (fake_dancer& dancer : g_dancers) {
            dt_data_dispose(dancer.skeleton);
            dt_data_dispose(dancer.colors);
        }
        g_dancers.clear();
        for (auto** skeleton : g_imported) dt_data_dispose(skeleton);
        g_imported.clear();
        sdc_hooks = sdc_hooks_type {};
        flt_test_reset();
        FiguresTest::TearDown();
    }
    // Passes a2 and a3 in the second and third argument places after the selector and null in the
    // others. An import takes the file and the document to fill in, an export the dance and the
    // file.
    int32_t call(int32_t kind, int32_t selector, void* a2, void* a3)
    {
        return flt_filter_load_and_call_f(kind, SDC_FIGURE_FILE_FORMAT, selector, nullptr, a2, a3, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
};

} // namespace

// Runs without the fixture, so it empties the registry itself, both before and after.
TEST(FilterRegistry, NewestFormatComesFirstAndLookupsFindIt)
{
    flt_test_reset();
    EXPECT_EQ(flt_filter_count_get_f(9), 0);
    flt_filter_format_register_e(9, int32_t(fourcc("AAAA")), 0, 0, "first", answer_seven, 0, 0, nullptr);
    flt_filter_format_register_e(9, int32_t(fourcc("BBBB")), 0, 0, "second", nullptr, 0, 0, nullptr);
    EXPECT_EQ(flt_filter_count_get_f(9), 2);
    EXPECT_EQ(flt_filter_format_get_by_index_f(9, 0), int32_t(fourcc("BBBB")));
    EXPECT_EQ(flt_filter_format_get_by_index_f(9, 1), int32_t(fourcc("AAAA")));
    // An index past the last format gives 0 rather than an error, as does the count of a kind with
    // nothing registered.
    EXPECT_EQ(flt_filter_format_get_by_index_f(9, 2), 0);
    EXPECT_EQ(flt_filter_count_get_f(3), 0);
    FTL_FILTER_DATA_TYPE data {};
    ASSERT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(9, int32_t(fourcc("AAAA"))), &data));
    EXPECT_STREQ(data.name, "first");
    EXPECT_EQ(data.kind, 9);
    struct call_case {
        int32_t format;
        // Three outcomes of a call: the procedure's own answer, 5 for a format registered with a
        // null procedure, and 1 for a format that is not registered at all.
        int32_t answer;
    } cases[] = {{int32_t(fourcc("AAAA")), 7}, {int32_t(fourcc("BBBB")), 5}, {int32_t(fourcc("CCCC")), 1}};
    for (const call_case& c : cases)
        EXPECT_EQ(flt_filter_load_and_call_f(9, c.format, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr),
                  c.answer);
    flt_filter_unregister(9, int32_t(fourcc("BBBB")));
    EXPECT_EQ(flt_filter_count_get_f(9), 1);
    flt_test_reset();
}

TEST_F(FigureFiltersTest, FigureFiltersAreRegisteredForBothKinds)
{
    EXPECT_EQ(flt_filter_format_get_by_index_f(SKF_FILTER_KIND_EXPORT, 0), SDC_FIGURE_FILE_FORMAT);
    EXPECT_EQ(flt_filter_format_get_by_index_f(SKF_FILTER_KIND_IMPORT, 0), SDC_FIGURE_FILE_FORMAT);
    struct answer_case {
        int32_t kind, selector, answer;
    } cases[] = {
        {SKF_FILTER_KIND_EXPORT, 5, 0},
        {SKF_FILTER_KIND_EXPORT, 7, 1},
        {SKF_FILTER_KIND_EXPORT, int32_t(fourcc("FLFR")), 0},
        {SKF_FILTER_KIND_EXPORT, 99, 5},
        {SKF_FILTER_KIND_IMPORT, 7, 1},
        {SKF_FILTER_KIND_IMPORT, 5, 0},
        {SKF_FILTER_KIND_IMPORT, 99, 5},
    };
    // Both arguments are null here, so these selectors have to be answered without a file or a
    // document. The unknown selector 99 gives 5 for either kind.
    for (const answer_case& c : cases) EXPECT_EQ(call(c.kind, c.selector, nullptr, nullptr), c.answer) << c.selector;
}

TEST_F(FigureFiltersTest, ImportTurnsAFigureFileIntoADance)
{
    reference_ship(kReferenceFileName);
    FM_FILE_IDENTIFIER_TYPE figure = file_at(shipped_ + "/" + kReferenceFileName);
    // Starts at -1, which the creating hook never returns, so a document number that was written
    // can be told from one left alone.
    int32_t document = -1;
    EXPECT_EQ(call(SKF_FILTER_KIND_IMPORT, int32_t(fourcc("IMPA")), &figure, &document), 0);
    EXPECT_EQ(document, 41);
    ASSERT_EQ(g_imported.size(), 1u);
    EXPECT_EQ(skj_joint_count_get_f(g_imported[0]), 51);
    // The figure document was only borrowed.
    EXPECT_EQ(sdc_skeleton_document_find_f(), DC_DOCUMENT_NONE);

    // A file of another format: not this filter's.
    std::string dance_path = root_ + "/Dance.ova";
    fs::copy_file(generated_figure_path(), dance_path);
    FM_FILE_IDENTIFIER_TYPE dance = file_at(dance_path);
    document = -1;
    EXPECT_EQ(call(SKF_FILTER_KIND_IMPORT, int32_t(fourcc("IMPA")), &dance, &document), 2);
    EXPECT_EQ(document, -1);
}

// Each dancer has a different number of joints, 2 to 5, so the count read back from a file shows
// whose figure it holds.
TEST_F(FigureFiltersTest, DancersFiguresAreWrittenBesideTheDanceFile)
{
    g_dancers.push_back({"Ann", figure_of(2), nullptr});
    g_dancers.push_back({"Bo", figure_of(3), nullptr});
    g_dancers.push_back({"Someone with a name far too long", figure_of(4), nullptr});
    g_dancers.push_back({"../../outside", figure_of(5), nullptr});
    FM_FILE_IDENTIFIER_TYPE file = file_at(root_ + "/Dance.ovs");
    // The dance's number travels in the pointer argument itself; it is not the address of a
    // number.
    EXPECT_EQ(call(SKF_FILTER_KIND_EXPORT, 6, reinterpret_cast<void*>(intptr_t(3)), &file), 0);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    struct written_case {
        // A usable name is put after the dance file's stem, as in "Dance Ann.ovs". The overlong
        // name and the one with path separators are replaced by the dancer's index, 2 and 3.
        const char* name;
        int16_t joints;
    } cases[] = {{"Dance Ann.ovs", 2}, {"Dance Bo.ovs", 3}, {"Dance2.ovs", 4}, {"Dance3.ovs", 5}};
    for (const written_case& c : cases) {
        FM_FILE_IDENTIFIER_TYPE written = file_at(root_ + "/" + c.name);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sdc_skeleton_get_by_file_identifier_f(&written);
        ASSERT_NE(skeleton, nullptr) << c.name;
        EXPECT_EQ(skj_joint_count_get_f(skeleton), c.joints) << c.name;
        int32_t type = 0, creator = 0;
        fm_file_type_and_creator_get_e(&written, &type, &creator);
        EXPECT_EQ(type, SDC_FIGURE_FILE_FORMAT) << c.name;
    }
    EXPECT_FALSE(fs::exists(root_ + "/Dance.ovs"));
    // Joined unchanged, the last name would give "Dance ../../outside.ovs", which resolves to
    // outside.ovs in the root folder.
    EXPECT_FALSE(fs::exists(root_ + "/outside.ovs"));
}

TEST_F(FigureFiltersTest, OneDancerWritesTheGivenFileWithItsOwnColours)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = figure_of(2);
    uint16_t grey[4] = {100, 100, 100, 0};
    skj_skeleton_joint_data_set_e(figure, 0, SKJ_DATA_KIND_COLOR, 8, grey);
    skj_skeleton_joint_data_set_e(figure, 1, SKJ_DATA_KIND_COLOR, 8, grey);
    // The dancer's table starts as a copy of the skeleton's, and only element 1 is then made red.
    // Joint 1 thus differs between the two tables: 65535 against 100 in the first component.
    DT_DATA_HEADER_TYPE_STRUCT** own = dt_data_duplicate_f(skj_skeleton_joints_color_table_get_f(figure));
    uint16_t red[4] = {65535, 0, 0, 0};
    dt_data_element_set(own, reinterpret_cast<const char*>(red), 1);
    g_dancers.push_back({"Solo", figure, own});
    FM_FILE_IDENTIFIER_TYPE file = file_at(root_ + "/Solo figure.ovs");
    // False is the answer here although the file is written, and also below where nothing is
    // written, so it does not tell the two cases apart.
    EXPECT_FALSE(sdc_dance_skeleton_files_save_e(3, &file));
    DT_DATA_DIRECTORY_TYPE_STRUCT** written = sdc_skeleton_get_by_file_identifier_f(&file);
    ASSERT_NE(written, nullptr);
    uint16_t color[4] = {};
    ASSERT_TRUE(skj_skeleton_joint_data_get_f(written, 1, SKJ_DATA_KIND_COLOR, color, 8));
    EXPECT_EQ(color[0], 65535);
    // The dancer's own skeleton keeps its colours.
    ASSERT_TRUE(skj_skeleton_joint_data_get_f(figure, 1, SKJ_DATA_KIND_COLOR, color, 8));
    EXPECT_EQ(color[0], 100);
}

// Covers a dancer whose skeleton is null, then no dancers and no hooks installed. Neither creates
// a file, and the first raises no error.
TEST_F(FigureFiltersTest, NothingIsWrittenWithoutDancersOrSkeletons)
{
    g_dancers.push_back({"Ghost", nullptr, nullptr});
    FM_FILE_IDENTIFIER_TYPE file = file_at(root_ + "/Ghost.ovs");
    EXPECT_FALSE(sdc_dance_skeleton_files_save_e(3, &file));
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_FALSE(fs::exists(root_ + "/Ghost.ovs"));
    g_dancers.clear();
    sdc_hooks = sdc_hooks_type {};
    EXPECT_FALSE(sdc_dance_skeleton_files_save_e(3, &file));
    EXPECT_FALSE(fs::exists(root_ + "/Ghost.ovs"));
}
