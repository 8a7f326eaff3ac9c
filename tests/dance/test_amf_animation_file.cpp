// Animation files: the program's own dance files open as they are; any other file goes to
// the animation-import filters of the registry, its own format's filter first, and what a
// filter brings back is made into a proper dance (named after the file, long enough for
// its keys, its figures remembering where they came from, joint channels united).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "amf_animation_file.h"
#include "chn_channels.h"
#include "dn_test_dance.h"
#include "dnd_dance_document.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "mdf_model_files.h"
#include "mdh_model_file_hooks.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"

using namespace dn_test;

namespace {

const int32_t kOwnFormat = int32_t(fourcc("ANMA"));
const int32_t kOtherFormat = int32_t(fourcc("ANMB"));
const int32_t kThirdFormat = int32_t(fourcc("ANMC"));

// Three in-process import filters; each logs its calls and answers as it is told.
struct fake_filter {
    const char* tag;
    int32_t answer;
    bool posts_error;
    bool makes_dance;
};
fake_filter g_filters[3];
std::vector<std::string> g_calls;
void* g_words[8];

UQ_QUATERNION about_x(int16_t s)
{
    return UQ_QUATERNION{int16_t(s == 0 ? 16384 : 11585), {s, 0, 0}};
}

// A dance as an importer leaves it: two dancers whose body angles are still split into
// joint channels (keys at 0 and 140), the second one's figure made by another program.
int32_t imported_dance()
{
    int32_t id = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id)) return DC_DOCUMENT_NONE;
    for (int d = 0; d < 2; ++d) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = chain_skeleton(3);
        if (d == 1) sk_skeleton_model_creator_set(skeleton, int32_t(fourcc("OTHR")));
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(id, skeleton);
        if (!dancer) return id;
        put_angles(dancer, 0, {about_x(0), about_x(0), about_x(0)});
        put_angles(dancer, 140, {about_x(0), about_x(11585), about_x(0)});
        chn_channels_orientation_separate_e(dancer, dancer);
    }
    return id;
}

int32_t filter_call(int index, int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                    void* a7, void* a8)
{
    if (selector != AMF_SELECTOR_IMPORT_ANIMATION) return 5;
    const fake_filter& f = g_filters[index];
    g_calls.push_back(f.tag);
    void* words[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    std::copy(words, words + 8, g_words);
    if (f.makes_dance) *static_cast<int32_t*>(a3) = imported_dance();
    if (f.posts_error) em_error_report_with_string("%s cannot read it", f.tag);
    return f.answer;
}
int32_t filter_0(int32_t s, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, void* a7, void* a8)
{
    return filter_call(0, s, a1, a2, a3, a4, a5, a6, a7, a8);
}
int32_t filter_1(int32_t s, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, void* a7, void* a8)
{
    return filter_call(1, s, a1, a2, a3, a4, a5, a6, a7, a8);
}
int32_t filter_2(int32_t s, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, void* a7, void* a8)
{
    return filter_call(2, s, a1, a2, a3, a4, a5, a6, a7, a8);
}

const fake_filter kFails {"", 2, true, false};
const fake_filter kReads {"", 0, false, true};

class AnimationFiles : public DanceTest {
protected:
    void SetUp() override
    {
        dc_test_reset();
        DanceTest::SetUp();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        dnd_dance_document_kind_install();
        flt_test_reset();
        mdh_model_file_hooks_install();
        root_ = tv_test_temp_dir();
        g_calls.clear();
        for (int32_t format : {kOwnFormat, kOtherFormat, kThirdFormat}) ffr_file_format_add_f(format, "motion");
        ffr_file_format_extension_set_f(kOwnFormat, "anma");
        ffr_file_format_extension_set_f(kOtherFormat, "anmb");
        ffr_file_format_extension_set_f(kThirdFormat, "anmc");
    }
    void TearDown() override
    {
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        flt_test_reset();
        mdf_hooks = mdf_hooks_type {};
        amf_hooks = amf_hooks_type {};
        dc_test_reset();
        em_error_reset();
        DanceTest::TearDown();
    }

    // Registers the three fake filters; the registry lists the newest first, so the
    // table reads ANMA, ANMB, ANMC.
    void filters_register(fake_filter own, fake_filter other, fake_filter third)
    {
        g_filters[0] = own;
        g_filters[0].tag = "ANMA";
        g_filters[1] = other;
        g_filters[1].tag = "ANMB";
        g_filters[2] = third;
        g_filters[2].tag = "ANMC";
        flt_filter_format_register_e(AMF_FILTER_KIND_ANIMATION_IMPORT, kThirdFormat, 0, 0, "C", filter_2, 0, 0,
                                     nullptr);
        flt_filter_format_register_e(AMF_FILTER_KIND_ANIMATION_IMPORT, kOtherFormat, 0, 0, "B", filter_1, 0, 0,
                                     nullptr);
        flt_filter_format_register_e(AMF_FILTER_KIND_ANIMATION_IMPORT, kOwnFormat, 0, 0, "A", filter_0, 0, 0,
                                     nullptr);
        ASSERT_EQ(flt_filter_format_get_by_index_f(AMF_FILTER_KIND_ANIMATION_IMPORT, 0), kOwnFormat);
        ASSERT_EQ(flt_filter_format_get_by_index_f(AMF_FILTER_KIND_ANIMATION_IMPORT, 2), kThirdFormat);
    }

    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& name, const char* contents = "motion data\n") const
    {
        if (contents) std::ofstream(root_ + "/" + name) << contents;
        FM_FILE_IDENTIFIER_TYPE file {};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/" + name).c_str()));
        return file;
    }

    // A dance file of one dancer, saved and closed.
    FM_FILE_IDENTIFIER_TYPE dance_file(const std::string& name)
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id));
        EXPECT_NE(dn_dancer_add_f(id, chain_skeleton(4)), nullptr);
        FM_FILE_IDENTIFIER_TYPE file = file_at(name, nullptr);
        EXPECT_FALSE(dc_document_save_as_file_e(id, &file)) << error_text();
        dc_document_dispose(id);
        return file;
    }

    static std::string error_text()
    {
        char text[256] = "";
        if (em_error_occurred_f()) em_error_message_get(text, sizeof text);
        return text;
    }

    static int32_t open_dances()
    {
        int32_t n = 0;
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id) && dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE) ++n;
        return n;
    }

    std::string root_;
};

TEST_F(AnimationFiles, ADanceFileOpensAsItIsWithoutAnyFilterWhateverTheFlags)
{
    filters_register(kReads, kReads, kReads);
    const FM_FILE_IDENTIFIER_TYPE file = dance_file("Tango.ova");
    for (unsigned char a : {0, 1})
        for (unsigned char b : {0, 1}) {
            const int32_t id = amf_animation_file_read_f(&file, a, b);
            ASSERT_NE(id, DC_DOCUMENT_NONE) << error_text();
            EXPECT_EQ(dc_document_kind_get_f(id), DC_DOCUMENT_KIND_DANCE);
            EXPECT_EQ(dn_dancer_count_get_f(id), 1);
            EXPECT_EQ(skj_joint_count_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(id, 0))), 4);
            dc_document_dispose(id);
        }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
}

TEST_F(AnimationFiles, WhenTheOwnFormatsFilterFailsAnotherThatReadsTheFileGivesTheDance)
{
    filters_register(kFails, kReads, kReads);
    const FM_FILE_IDENTIFIER_TYPE file = file_at("Walk.anma");
    const int32_t id = amf_animation_file_read_f(&file, 1, 0);
    ASSERT_NE(id, DC_DOCUMENT_NONE) << error_text();
    EXPECT_EQ(g_calls, (std::vector<std::string> {"ANMA", "ANMB"}));
    // The own filter's error went with its failure.
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
    // The words of the call: no record, the file, the id's place, the flags, no options.
    EXPECT_EQ(g_words[0], nullptr);
    EXPECT_STREQ(static_cast<FM_FILE_IDENTIFIER_TYPE*>(g_words[1])->file_name, "Walk.anma");
    EXPECT_EQ(intptr_t(g_words[3]), 1);
    EXPECT_EQ(intptr_t(g_words[4]), 0);
    EXPECT_EQ(intptr_t(g_words[5]), 0);
    EXPECT_EQ(g_words[6], nullptr);
    EXPECT_EQ(g_words[7], nullptr);

    char name[256] = "";
    dc_document_name_get(id, name);
    EXPECT_STREQ(name, "Walk.ova");
    // Keys up to frame 140, more than a new dance's 100 frames.
    EXPECT_GT(dn_dance_number_of_frames_get_f(id), 140);
    ASSERT_EQ(dn_dancer_count_get_f(id), 2);
    for (int32_t d = 0; d < 2; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(id, d);
        EXPECT_FALSE(chn_channels_orientation_separate_check_f(dancer)) << d;
        UQ_QUATERNION q[3];
        ASSERT_TRUE(sdt_sparse_data_element_data_get_f(keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES), 140, q,
                                                       int32_t(sizeof q)));
        EXPECT_EQ(q[1].axis.x, 11585) << d;
    }
    // Only the figure no other program claims remembers the file as its model file.
    EXPECT_NE(sk_skeleton_model_file_path_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(id, 0))),
              nullptr);
    EXPECT_EQ(sk_skeleton_model_file_path_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(id, 1))),
              nullptr);
    dc_document_dispose(id);

    // The extended read hands its flags and options over as they are.
    int32_t options_stand_in = 7;
    auto** options = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(&options_stand_in);
    g_calls.clear();
    const int32_t again = amf_animation_file_read_using_filter_extended_f(&file, 0, 1, 1, options);
    EXPECT_NE(again, DC_DOCUMENT_NONE);
    EXPECT_EQ(intptr_t(g_words[3]), 0);
    EXPECT_EQ(intptr_t(g_words[4]), 1);
    EXPECT_EQ(intptr_t(g_words[5]), 1);
    EXPECT_EQ(g_words[6], static_cast<void*>(options));
}

TEST_F(AnimationFiles, AFileWithoutAFormatIsOfferedToEveryFilterInRegistryOrder)
{
    // Nobody reads it: -1, and only the last attempt's error is left.
    filters_register(kFails, kFails, kFails);
    // An extension nobody registered, and an identifier whose kind was never settled.
    FM_FILE_IDENTIFIER_TYPE file = file_at("Walk.motion");
    file.file_kind = FM_NO_FILE_KIND;
    ASSERT_EQ(ffr_file_format_get_f(&file), 0);
    EXPECT_EQ(amf_animation_file_read_f(&file, 1, 1), DC_DOCUMENT_NONE);
    EXPECT_EQ(g_calls, (std::vector<std::string> {"ANMA", "ANMB", "ANMC"}));
    EXPECT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(error_text(), "ANMC cannot read it");
    EXPECT_EQ(open_dances(), 0);

    // The second one reads it: the third is never asked, and no error is left.
    em_error_reset();
    g_calls.clear();
    g_filters[1] = kReads;
    g_filters[1].tag = "ANMB";
    const int32_t id = amf_animation_file_read_f(&file, 1, 1);
    EXPECT_NE(id, DC_DOCUMENT_NONE);
    EXPECT_EQ(g_calls, (std::vector<std::string> {"ANMA", "ANMB"}));
    EXPECT_FALSE(em_error_occurred_f()) << error_text();

}

TEST_F(AnimationFiles, ADanceReadWithAnErrorPendingIsHandedBackAsTheFilterLeftIt)
{
    filters_register(fake_filter {"", 0, true, true}, kReads, kReads);
    const FM_FILE_IDENTIFIER_TYPE file = file_at("Flawed.anma");
    const int32_t id = amf_animation_file_read_f(&file, 1, 1);
    ASSERT_NE(id, DC_DOCUMENT_NONE);
    EXPECT_EQ(g_calls, (std::vector<std::string> {"ANMA"}));
    EXPECT_EQ(error_text(), "ANMA cannot read it");
    // Neither lengthened nor united: the caller decides what to do with it.
    EXPECT_EQ(dn_dance_number_of_frames_get_f(id), 100);
    EXPECT_TRUE(chn_channels_orientation_separate_check_f(dn_dancer_hndl_indexed_get_f(id, 0)));
}

TEST_F(AnimationFiles, OnlyExistingFilesThatADanceOrAnImportFilterTakesAreAnimationFiles)
{
    filters_register(kReads, kReads, kReads);
    std::filesystem::create_directory(root_ + "/Moves.anma");
    struct check_case {
        FM_FILE_IDENTIFIER_TYPE file;
        unsigned char expected;
    } cases[] = {
        {dance_file("Tango.ova"), 1},
        {file_at("Walk.anma"), 1},
        {file_at("Run.anmc"), 1},
        {file_at("Notes.txt"), 0},
        {file_at("Missing.anma", nullptr), 0},
        {file_at("Moves.anma", nullptr), 0},
    };
    for (const check_case& c : cases) {
        EXPECT_EQ(amf_animation_file_check_f(&c.file, 0), c.expected) << c.file.file_name;
        EXPECT_EQ(amf_animation_file_check_f(&c.file, 1), c.expected) << c.file.file_name;
    }
    EXPECT_TRUE(g_calls.empty());   // checking reads nothing
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
}

TEST_F(AnimationFiles, AFigureFileComesInThroughTheFigureImportFilter)
{
    flr_filters_register_e();
    ASSERT_GT(flt_filter_count_get_f(AMF_FILTER_KIND_ANIMATION_IMPORT), 0);
    std::filesystem::copy_file(std::string(TV_TEST_FIGURES_DIR) + "/Human.ovs", root_ + "/Human.ovs");
    FM_FILE_IDENTIFIER_TYPE figure = file_at("Human.ovs", nullptr);
    EXPECT_TRUE(amf_animation_file_check_f(&figure, 0));

    const int32_t id = amf_animation_file_read_f(&figure, 1, 0);
    ASSERT_NE(id, DC_DOCUMENT_NONE) << error_text();
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
    ASSERT_EQ(dn_dancer_count_get_f(id), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(id, 0));
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 51);
    char name[256] = "";
    dc_document_name_get(id, name);
    EXPECT_STREQ(name, "Human.ova");
    dc_document_dispose(id);

    // The model files ask for an animation file's skeletons; the dance read for them is
    // gone again afterwards.
    ASSERT_NE(mdf_hooks.animation_file_skeletons_get, nullptr);
    auto** list = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(mdf_hooks.animation_file_skeletons_get(&figure));
    ASSERT_NE(list, nullptr) << error_text();
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 1);
    EXPECT_EQ(skj_joint_count_get_f(sk_skeleton_list_skeleton_get_f(list, 0)), 51);
    dt_data_dispose(list);
    EXPECT_EQ(open_dances(), 0);

    // A text file is no figure: no skeletons, nothing left open.
    FM_FILE_IDENTIFIER_TYPE text = file_at("Notes.txt");
    EXPECT_EQ(mdf_hooks.animation_file_skeletons_get(&text), nullptr);
    EXPECT_EQ(open_dances(), 0);
}

} // namespace
