// The BVH export plug-in, loaded from a plug-ins folder of the test's own beside the
// import plug-in and called through the program's export path: the exact text of a
// small dance, dances written and read back by our import, several figures, frame
// rates, the user's locale, the answers of the export message and an independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "amf_animation_file.h"
#include "anm_animation_api.h"
#include "bvh_test_host.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "dt_data.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "fgf_frame_api.h"
#include "fig_figure_api.h"
#include "flt_filters.h"
#include "qt_quaternion.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "skl_skeleton_api.h"
#include "tv_test_support.h"

namespace fs = std::filesystem;

namespace {

const int32_t kExportKind = 1;
const int32_t kBvh = int32_t(fourcc("BVHF"));

// The five option flags in their order in the options record.
struct options {
    uint8_t divide_by_scale = 0;
    uint8_t no_axis_signs = 0;
    uint8_t keep_metres = 0;
    uint8_t file_per_figure = 1;
    uint8_t underscores = 1;
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string message()
{
    char text[512] = "";
    em_error_message_get(text, sizeof text);
    return text;
}

class BvhExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(bvh_test_host_start(root_, true)) << message();
    }
    void TearDown() override { bvh_test_host_stop(); }

    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& name) const
    {
        FM_FILE_IDENTIFIER_TYPE file {};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/" + name).c_str())) << name;
        return file;
    }

    // The dance's own export options set to the frames and flags given.
    static DT_DATA_DIRECTORY_TYPE_STRUCT** options_set(int32_t document, int32_t start, int32_t end,
                                                       const options& flags)
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(document);
        EXPECT_NE(directory, nullptr);
        efo_options_hndl o = ef_export_file_options_hndl_get_f(directory);
        ef_export_file_options_hndl_initialize(o, document, -1);
        o = ef_export_file_options_hndl_get_f(directory);
        (*o)->all_frames = 0;
        (*o)->start_frame = start;
        (*o)->end_frame = end;
        DT_DATA_HEADER_TYPE_STRUCT** record = fdt_filter_data_get_f(directory, kBvh, 0);
        if (!record) record = fdt_filter_data_add_f(directory, kBvh, 0, 68, 0);
        EXPECT_NE(record, nullptr);
        uint8_t data[68] = {flags.divide_by_scale, flags.no_axis_signs, flags.keep_metres, flags.file_per_figure,
                            flags.underscores};
        dt_data_fixed_size_data_set_f(record, data, 68);
        return directory;
    }

    // Exports through the program's save-as path; the export message's answer.
    int32_t export_dance(int32_t document, const std::string& name, int32_t start, int32_t end,
                         const options& flags = options())
    {
        em_error_reset();
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_set(document, start, end, flags);
        FM_FILE_IDENTIFIER_TYPE file = file_at(name);
        return anm_animation_save_as_f(document, &file, kBvh, directory);
    }

    // Imports a file of the folder; the new dance, or -1.
    int32_t import_file(const std::string& name)
    {
        int32_t document = -99;
        const int32_t answer = bvh_test_import(root_ + "/" + name, read_file(root_ + "/" + name), &document);
        EXPECT_EQ(answer, 0) << name << ": " << message();
        return answer == 0 ? document : -1;
    }

    int32_t import_text(const std::string& text, const std::string& name = "source.bvh")
    {
        int32_t document = -99;
        const int32_t answer = bvh_test_import(root_ + "/" + name, text, &document);
        EXPECT_EQ(answer, 0) << message();
        return answer == 0 ? document : -1;
    }

    std::string root_;
};

// A dance built through the program's own functions: a root and two leaves, one named
// with a blank and one without a name, neither with a part object; one key at frame 0.
int32_t small_dance()
{
    intptr_t animation = anm_animation_create_f();
    skl_skeleton_hndl skeleton = skl_skeleton_skel_create_f(const_cast<char*>(""));
    const int16_t hips = skl_skeleton_joint_create_f(skeleton, const_cast<char*>("Hips"));
    const int16_t chest = skl_skeleton_joint_create_f(skeleton, const_cast<char*>("Upper Chest"));
    const int16_t unnamed = skl_skeleton_joint_create_f(skeleton, const_cast<char*>(""));
    skl_skeleton_parent_set(skeleton, chest, hips);
    skl_skeleton_parent_set(skeleton, unnamed, hips);
    skl_skeleton_root_set(skeleton, hips);
    skl_skeleton_offset_set(skeleton, chest, COORD3 {0.1f, 0.254f, -0.0508f});
    skl_skeleton_offset_set(skeleton, unnamed, COORD3 {0.0f, -0.127f, 0.0f});
    EXPECT_EQ(skl_skeleton_skel_completed_f(skeleton, nullptr), 1) << message();
    fig_figure_hndl figure = anm_animation_figure_add_f(animation, skeleton, 0);
    EXPECT_NE(figure, nullptr) << message();
    fig_figure_pin_to_floor_set(figure, 0);
    anm_animation_frame_rate_set(animation, 30.0f);
    fgf_frame_value_set_f(figure, 0, FGF_CHANNEL_POSITION_X, 0.254f);
    fgf_frame_value_set_f(figure, 0, FGF_CHANNEL_ALTITUDE, 0.5f);
    fgf_frame_value_set_f(figure, 0, FGF_CHANNEL_POSITION_Z, -0.0254f);
    const float h = std::sqrt(0.5f);
    QUATERNION about_x {h, {h, 0.0f, 0.0f}};
    fgf_frame_joint_orientation_set(figure, 0, chest, &about_x);
    EXPECT_FALSE(em_error_occurred_f()) << message();
    return int32_t(animation);
}

TEST_F(BvhExport, ASmallDanceIsWrittenExactly)
{
    const int32_t document = small_dance();
    ASSERT_GE(document, 0);
    ASSERT_EQ(export_dance(document, "small.bvh", 0, 1), 0) << message();
    EXPECT_FALSE(em_error_occurred_f()) << message();
    const std::string expected = read_file(tv_test_source_dir() + "/bvh/data/export_small.bvh");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(read_file(root_ + "/small.bvh"), expected);
}


// A start frame equal to the end frame: a count of 1 and one motion line, the values of
// that frame.
TEST_F(BvhExport, OneFrameRangeWritesOneLine)
{
    const int32_t document = small_dance();
    ASSERT_EQ(export_dance(document, "one.bvh", 1, 1), 0) << message();
    const std::string text = read_file(root_ + "/one.bvh");
    const size_t motion = text.find("MOTION\nFrames: 1\nFrame Time: ");
    ASSERT_NE(motion, std::string::npos) << text;
    const std::string after = text.substr(text.find('\n', text.find("Frame Time:")) + 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << after;
    EXPECT_EQ(after.substr(0, 39), "   10.000000    19.685040     1.000000 ");
}

// The figures of the round trips: blanks in names, a root with two branches, a figure
// whose joints turn on every axis, and a second figure in the same file.
const char* const kTwoFigures =
    "HIERARCHY\n"
    "ROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "\tJOINT Left Up Leg\n\t{\n\t\tOFFSET 3.5 -1 0.25\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
    "\t\tJOINT Left Foot\n\t\t{\n\t\t\tOFFSET 0 -15 1\n\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
    "\t\t\tEnd Site\n\t\t\t{\n\t\t\t\tOFFSET 0 0 4\n\t\t\t}\n\t\t}\n\t}\n"
    "\tJOINT Spine\n\t{\n\t\tOFFSET 0 5 -0.5\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
    "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 6 0\n\t\t}\n\t}\n}\n"
    "ROOT Prop\n{\n\tOFFSET 0 0 0\n\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "\tJOINT Handle\n\t{\n\t\tOFFSET 1 2 3\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
    "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 1 0\n\t\t}\n\t}\n}\n"
    "MOTION\nFrames: 4\nFrame Time: 0.033333\n"
    "1 30 -2  10 20 30  -40 50 -60  170 -80 95  12 -34 56  0.5 1 1.5  5 6 7  100 0 -100\n"
    "2 31 -3  20 25 -30  -45 55 -65  175 -85 100  0 0 0  1 1 1  -5 -6 -7  110 10 -110\n"
    "3 32 -4  30 30 -170  -50 60 -70  -175 -89 105  45 45 45  2 2 2  15 16 17  120 20 -120\n"
    "4 33 -5  40 35 179  -55 65 -75  -170 -60 110  -90 10 0  3 3 3  25 26 27  0 0 90\n";

// Two steps of a fixed-point key part, as an angle in radians.
const double kKeyResolution = 4.0 / 16384.0;

// The angle between two rotations; fixed-point keys are only nearly unit length.
double distance(const QUATERNION& a, const QUATERNION& b)
{
    auto norm = [](const QUATERNION& q) {
        return std::sqrt(double(q.w) * q.w + double(q.axis.x) * q.axis.x + double(q.axis.y) * q.axis.y +
                         double(q.axis.z) * q.axis.z);
    };
    const double dot = std::fabs(double(a.w) * b.w + double(a.axis.x) * b.axis.x + double(a.axis.y) * b.axis.y +
                                 double(a.axis.z) * b.axis.z) /
                       (norm(a) * norm(b));
    return 2.0 * std::acos(std::min(1.0, dot));
}

std::string joint_name(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    char name[256] = "";
    skj_joint_name_get_e(skeleton, joint, name);
    return name;
}

int16_t joint_by_name(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const std::string& name)
{
    for (int16_t j = 0; j < skj_joint_count_get_f(skeleton); ++j)
        if (joint_name(skeleton, j) == name) return j;
    return -1;
}

std::string underscored(std::string name)
{
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// How a written and read-back figure relates to the one written.
struct expectation {
    double length = 1.0;     // lengths and positions are multiplied by this
    bool mirrored = false;   // Z negated, and rotations mirrored through the XY plane
    bool blanks_kept = false;
};

// Compares figure `index` of two dances joint by joint (matched by name) over `frames`
// frames, `shift` frames later in the source.
void expect_same_figure(int32_t source, int32_t index, int32_t copy, int32_t copy_index, int32_t frames,
                        const expectation& e, int32_t shift = 0)
{
    fig_figure_hndl a = dn_dancer_hndl_indexed_get_f(source, index);
    fig_figure_hndl b = dn_dancer_hndl_indexed_get_f(copy, copy_index);
    ASSERT_TRUE(a && b);
    DT_DATA_DIRECTORY_TYPE_STRUCT** sa = fig_figure_get_skel(a);
    DT_DATA_DIRECTORY_TYPE_STRUCT** sb = fig_figure_get_skel(b);
    ASSERT_EQ(skj_joint_count_get_f(sa), skj_joint_count_get_f(sb));
    const double z_sign = e.mirrored ? -1.0 : 1.0;
    for (int16_t ja = 0; ja < skj_joint_count_get_f(sa); ++ja) {
        const std::string name = joint_name(sa, ja);
        const bool root = ja == skl_skeleton_root_id_get_f(sa);
        const std::string written = e.blanks_kept && !root ? name : underscored(name);
        const int16_t jb = joint_by_name(sb, written);
        ASSERT_GE(jb, 0) << written;
        SCOPED_TRACE(written);
        const int16_t pa = skl_skeleton_joint_parent_get_e(sa, ja);
        const int16_t pb = skl_skeleton_joint_parent_get_e(sb, jb);
        if (pa < 0) {
            EXPECT_LT(pb, 0);
        } else {
            ASSERT_GE(pb, 0);
            EXPECT_EQ(joint_name(sb, pb), e.blanks_kept && pa != skl_skeleton_root_id_get_f(sa)
                                             ? joint_name(sa, pa)
                                             : underscored(joint_name(sa, pa)));
        }
        COORD3 oa {}, ob {};
        fig_figure_joint_offset_get(a, ja, &oa);
        fig_figure_joint_offset_get(b, jb, &ob);
        EXPECT_NEAR(ob.x, oa.x * e.length, 1e-4);
        EXPECT_NEAR(ob.y, oa.y * e.length, 1e-4);
        EXPECT_NEAR(ob.z, oa.z * e.length * z_sign, 1e-4);
        for (int32_t f = 0; f < frames; ++f) {
            QUATERNION qa {}, qb {};
            fgf_frame_joint_orientation_get(a, f + shift, ja, &qa, 0);
            fgf_frame_joint_orientation_get(b, f, jb, &qb, 0);
            if (e.mirrored) qa = QUATERNION {qa.w, {-qa.axis.x, -qa.axis.y, qa.axis.z}};
            // Keys hold quaternions in 16-bit fixed point (a step of 1/16384 in each
            // part): the angles written are exact to 1e-6 degrees, but the key read back
            // may round to the neighbouring step, about 0.007 degrees away.
            EXPECT_LT(distance(qa, qb), kKeyResolution) << "frame " << f;
        }
    }
    for (int32_t f = 0; f < frames; ++f) {
        EXPECT_NEAR(fgf_frame_value_get_f(b, f, FGF_CHANNEL_POSITION_X),
                    fgf_frame_value_get_f(a, f + shift, FGF_CHANNEL_POSITION_X) * e.length, 1e-4);
        EXPECT_NEAR(fgf_frame_value_get_f(b, f, FGF_CHANNEL_HEIGHT),
                    fgf_frame_value_get_f(a, f + shift, FGF_CHANNEL_HEIGHT) * e.length, 1e-4);
        EXPECT_NEAR(fgf_frame_value_get_f(b, f, FGF_CHANNEL_POSITION_Z),
                    fgf_frame_value_get_f(a, f + shift, FGF_CHANNEL_POSITION_Z) * e.length * z_sign, 1e-4);
    }
}

// Several figures in one file come back as the same figures, values in the same frames.
TEST_F(BvhExport, FiguresInOneFileReadBackAsWritten)
{
    const int32_t source = import_text(kTwoFigures);
    ASSERT_GE(source, 0);
    ASSERT_EQ(dn_dancer_count_get_f(source), 2);
    options one_file;
    one_file.file_per_figure = 0;
    ASSERT_EQ(export_dance(source, "both.bvh", 0, 3, one_file), 0) << message();
    const std::string text = read_file(root_ + "/both.bvh");
    EXPECT_NE(text.find("ROOT Hips\n"), std::string::npos);
    EXPECT_NE(text.find("ROOT Prop\n"), std::string::npos);
    EXPECT_NE(text.find("\tJOINT Left_Up_Leg\n"), std::string::npos);
    const int32_t copy = import_file("both.bvh");
    ASSERT_GE(copy, 0);
    ASSERT_EQ(dn_dancer_count_get_f(copy), 2);
    EXPECT_EQ(fig_figure_max_frames_get(dn_dancer_hndl_indexed_get_f(copy, 0)), 3);
    expect_same_figure(source, 0, copy, 0, 4, expectation());
    expect_same_figure(source, 1, copy, 1, 4, expectation());
}

// One file per figure: the chosen name without its extension, an underscore, the index
// and the extension; each file holds its figure alone.
TEST_F(BvhExport, OneFilePerFigureNamesTheFilesByIndex)
{
    const int32_t source = import_text(kTwoFigures);
    ASSERT_GE(source, 0);
    ASSERT_EQ(export_dance(source, "dance.bvh", 0, 3), 0) << message();
    EXPECT_FALSE(fs::exists(root_ + "/dance.bvh"));
    for (int32_t i = 0; i < 2; ++i) {
        const std::string name = "dance_" + std::to_string(i) + ".bvh";
        ASSERT_TRUE(fs::exists(root_ + "/" + name)) << name;
        const int32_t copy = import_file(name);
        ASSERT_GE(copy, 0);
        ASSERT_EQ(dn_dancer_count_get_f(copy), 1);
        expect_same_figure(source, i, copy, 0, 4, expectation());
    }
    // Nothing but the two files is left in the folder by the export.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root_))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("dance", 0) == 0) ++files;
        else if (entry.is_regular_file()) EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
    EXPECT_EQ(files, 2);
}

// The options on lengths, signs and names, each read back through the import, which
// undoes only the default conversions.
TEST_F(BvhExport, OptionsChangeLengthsSignsAndNamesAsReadBack)
{
    struct option_case {
        const char* what;
        options flags;
        float scale;
        expectation e;
    };
    options divide, no_signs, metres, blanks;
    divide.divide_by_scale = 1;
    no_signs.no_axis_signs = 1;
    metres.keep_metres = 1;
    blanks.underscores = 0;
    const option_case cases[] = {
        {"defaults", options(), 1.0f, {1.0, false, false}},
        {"defaults at scale 2", options(), 2.0f, {1.0, false, false}},
        {"divided by scale 2", divide, 2.0f, {0.5, false, false}},
        {"no axis signs", no_signs, 1.0f, {1.0, true, false}},
        {"metres read as inches", metres, 1.0f, {0.0254, false, false}},
        {"blanks kept", blanks, 1.0f, {1.0, false, true}},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t source = import_text(kTwoFigures);
        ASSERT_GE(source, 0);
        fig_figure_hndl figure = dn_dancer_hndl_indexed_get_f(source, 0);
        if (c.scale != 1.0f) fig_figure_scale_set(figure, c.scale);
        ASSERT_EQ(export_dance(source, "options.bvh", 0, 3, c.flags), 0) << message();
        const int32_t copy = import_file("options_0.bvh");
        ASSERT_GE(copy, 0);
        expect_same_figure(source, 0, copy, 0, 4, c.e);
        bvh_test_documents_dispose();
    }
}

// A range inside the dance: the first frame written is the start frame.
TEST_F(BvhExport, ARangeStartsAtItsStartFrame)
{
    const int32_t source = import_text(kTwoFigures);
    ASSERT_GE(source, 0);
    options one_file;
    one_file.file_per_figure = 0;
    ASSERT_EQ(export_dance(source, "part.bvh", 1, 2, one_file), 0) << message();
    EXPECT_NE(read_file(root_ + "/part.bvh").find("MOTION\nFrames: 2\n"), std::string::npos);
    const int32_t copy = import_file("part.bvh");
    ASSERT_GE(copy, 0);
    expect_same_figure(source, 0, copy, 0, 2, expectation(), 1);
    expect_same_figure(source, 1, copy, 1, 2, expectation(), 1);
}

// Rates read back exactly: the frame time has enough digits for the import to find the
// whole frames per minute again.
TEST_F(BvhExport, FrameRatesReadBackExactly)
{
    struct rate {
        float per_second;
        const char* frame_time;
    };
    const rate rates[] = {{24, "0.04166666667"}, {25, "0.04"},           {30, "0.03333333333"},
                          {50, "0.02"},          {60, "0.01666666667"}, {120, "0.008333333333"}};
    for (const rate& r : rates) {
        SCOPED_TRACE(r.per_second);
        const int32_t source = small_dance();
        anm_animation_frame_rate_set(source, r.per_second);
        ASSERT_EQ(export_dance(source, "rate.bvh", 0, 1), 0) << message();
        EXPECT_NE(read_file(root_ + "/rate.bvh").find(std::string("\nFrame Time: ") + r.frame_time + "\n"),
                  std::string::npos);
        const int32_t copy = import_file("rate.bvh");
        ASSERT_GE(copy, 0);
        EXPECT_EQ(dn_dance_frame_rate_get_f(copy), int32_t(r.per_second * 60));
        bvh_test_documents_dispose();
    }
}

// A user whose numbers carry a decimal comma still gets points in the file.
TEST_F(BvhExport, NumbersCarryPointsWhateverTheLocale)
{
    const int32_t document = small_dance();
    ASSERT_EQ(export_dance(document, "c.bvh", 0, 1), 0) << message();
    const std::string in_c = read_file(root_ + "/c.bvh");
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            comma = name;
            break;
        }
    if (!comma) {
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP() << "this machine has no locale with a decimal comma (de_DE, fr_FR, nl_NL, ru_RU); "
                        "the check needs one installed";
    }
    const int32_t answer = export_dance(document, "comma.bvh", 0, 1);
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(answer, 0) << message();
    const std::string in_comma = read_file(root_ + "/comma.bvh");
    EXPECT_EQ(in_comma.find(','), std::string::npos) << comma;
    EXPECT_EQ(in_comma, in_c) << comma;
}


std::vector<std::string> leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".part") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// The export message answers 0 when the files were written and 4 with the reason on the
// error stack when not; whatever stood at the destination stays as it was.
TEST_F(BvhExport, FailuresAnswerFourAndKeepWhatWasThere)
{
    const std::string old_text = "an older file\n";
    struct failure {
        const char* what;
        int32_t start, end;
        bool empty_dance;
        const char* reason;
    };
    const failure cases[] = {
        {"no figures", 0, 1, true, "no figures"},
        {"range backwards", 3, 1, false, "end before they start"},
        {"range before the dance", -2, 1, false, "end before they start"},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(root_ + "/kept.bvh", std::ios::binary) << old_text;
        const int32_t document = c.empty_dance ? int32_t(anm_animation_create_f()) : small_dance();
        ASSERT_GE(document, 0);
        EXPECT_EQ(export_dance(document, "kept.bvh", c.start, c.end), 4);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_NE(message().find(c.reason), std::string::npos) << message();
        EXPECT_EQ(read_file(root_ + "/kept.bvh"), old_text);
        EXPECT_TRUE(leftovers(root_).empty());
        bvh_test_documents_dispose();
    }

    // Without an options directory the export cannot know its frames or flags.
    const int32_t document = small_dance();
    FM_FILE_IDENTIFIER_TYPE file = file_at("kept.bvh");
    em_error_reset();
    EXPECT_EQ(flt_filter_load_and_call_f(kExportKind, kBvh, 6, nullptr, reinterpret_cast<void*>(intptr_t(document)),
                                         &file, nullptr, nullptr, nullptr, nullptr, nullptr),
              4);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(read_file(root_ + "/kept.bvh"), old_text);
}

// A destination that cannot be created or replaced: the text written beside it goes
// again and the error says so.
TEST_F(BvhExport, ADestinationThatCannotBeWrittenLeavesNoPartFile)
{
    const int32_t document = small_dance();
    // A folder that went away after the name was chosen.
    fs::create_directories(root_ + "/gone");
    FM_FILE_IDENTIFIER_TYPE lost = file_at("gone/lost.bvh");
    fs::remove_all(root_ + "/gone");
    options_set(document, 0, 1, options());
    em_error_reset();
    EXPECT_EQ(anm_animation_save_as_f(document, &lost, kBvh, ef_export_file_options_directory_get_f(document)), 4);
    EXPECT_TRUE(em_error_occurred_f());

    // A folder standing where the file would go: everything is written, then the rename
    // is refused.
    fs::create_directories(root_ + "/taken.bvh");
    EXPECT_EQ(export_dance(document, "taken.bvh", 0, 1), 4);
    EXPECT_NE(message().find("could not be put in place of taken.bvh: "), std::string::npos) << message();
    EXPECT_TRUE(fs::is_directory(root_ + "/taken.bvh"));
    EXPECT_TRUE(leftovers(root_).empty());
}

// A file replaced by an export keeps its permissions.
TEST_F(BvhExport, AReplacedFileKeepsItsPermissions)
{
    const std::string path = root_ + "/shared.bvh";
    std::ofstream(path, std::ios::binary) << "old\n";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(export_dance(small_dance(), "shared.bvh", 0, 1), 0) << message();
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(read_file(path).substr(0, 10), "HIERARCHY\n");
}

// The option panel: set-up shows the five flags from the record (made with the defaults
// when missing), a hit on one of the five toggles its flag, anything else changes nothing.
TEST_F(BvhExport, PanelItemsToggleTheirFlags)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_create_f();
    ASSERT_NE(directory, nullptr);
    auto call = [&](int32_t selector, int16_t* item) {
        return flt_filter_load_and_call_f(kExportKind, kBvh, selector, directory, nullptr,
                                          reinterpret_cast<void*>(intptr_t(1)), item, nullptr, nullptr, nullptr,
                                          nullptr);
    };
    auto flags = [&]() {
        uint8_t data[68] = {};
        DT_DATA_HEADER_TYPE_STRUCT** record = fdt_filter_data_get_f(directory, kBvh, 0);
        EXPECT_NE(record, nullptr);
        if (record) EXPECT_EQ(dt_data_fixed_size_data_get_f(record, data, 68), 68);
        return std::vector<int>(data, data + 5);
    };
    EXPECT_EQ(call(1, nullptr), 1);
    EXPECT_EQ(flags(), (std::vector<int> {0, 0, 0, 1, 1}));
    struct hit {
        int16_t item;
        int32_t answer;
        std::vector<int> after;
    };
    const hit hits[] = {
        {1, 1, {1, 0, 0, 1, 1}}, {4, 1, {1, 0, 0, 0, 1}}, {5, 1, {1, 0, 0, 0, 0}},
        {6, 0, {1, 0, 0, 0, 0}}, {0, 0, {1, 0, 0, 0, 0}}, {1, 1, {0, 0, 0, 0, 0}},
        {2, 1, {0, 1, 0, 0, 0}}, {3, 1, {0, 1, 1, 0, 0}},
    };
    for (const hit& h : hits) {
        int16_t item = h.item;
        EXPECT_EQ(call(4, &item), h.answer) << h.item;
        EXPECT_EQ(flags(), h.after) << h.item;
    }
    // The size items are hidden for this format.
    EXPECT_EQ(call(5, nullptr), 0);
    dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(directory));
}

// An independent reader, assimp, reads every file we write: the joints by name and one
// animation with a key for every frame on every joint.
TEST_F(BvhExport, AssimpReadsWhatWeWrite)
{
    if (std::system("command -v assimp > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "assimp (Debian package assimp-utils) is not installed; the independent check needs it";
    const int32_t source = import_text(kTwoFigures);
    ASSERT_GE(source, 0);
    ASSERT_EQ(export_dance(source, "reader.bvh", 0, 3), 0) << message();
    ASSERT_EQ(export_dance(small_dance(), "small.bvh", 0, 1), 0) << message();
    struct file_case {
        const char* name;
        std::vector<std::string> joints;
        size_t frames;
    };
    const file_case files[] = {
        {"reader_0.bvh", {"Hips", "Left_Up_Leg", "Left_Foot", "Spine"}, 4},
        {"reader_1.bvh", {"Prop", "Handle"}, 4},
        {"small.bvh", {"Hips", "Upper_Chest", "joint2"}, 2},
    };
    for (const file_case& f : files) {
        SCOPED_TRACE(f.name);
        const std::string in = root_ + "/" + f.name, out = root_ + "/" + f.name + ".json";
        const std::string command = "assimp export '" + in + "' '" + out + "' -fassjson > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const nlohmann::json scene = nlohmann::json::parse(read_file(out));
        std::vector<std::string> nodes;
        std::vector<const nlohmann::json*> stack = {&scene["rootnode"]};
        while (!stack.empty()) {
            const nlohmann::json* node = stack.back();
            stack.pop_back();
            const std::string name = (*node)["name"];
            if (name.rfind("EndSite_", 0) != 0) nodes.push_back(name);
            if (node->contains("children"))
                for (const auto& child : (*node)["children"]) stack.push_back(&child);
        }
        std::vector<std::string> want = f.joints;
        std::sort(want.begin(), want.end());
        std::sort(nodes.begin(), nodes.end());
        EXPECT_EQ(nodes, want);
        ASSERT_EQ(scene["animations"].size(), 1u);
        const nlohmann::json& animation = scene["animations"][0];
        EXPECT_DOUBLE_EQ(animation["tickspersecond"].get<double>(), 30.0);
        EXPECT_EQ(animation["channels"].size(), f.joints.size());
        for (const auto& channel : animation["channels"])
            EXPECT_EQ(channel["rotationkeys"].size(), f.frames) << channel["name"];
    }
}

} // namespace

// As a user does it: the six-channel walk opened through the open command's path, played
// frame by frame, exported through Save As and opened again. Every joint stands where it
// stood at every frame, within what 16-bit keys explain.
TEST_F(BvhExport, AWalkOpensPlaysExportsAndOpensAgainWithItsJointsInPlace)
{
    FM_FILE_IDENTIFIER_TYPE source {};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&source, (std::string(TV_TEST_BVH_DATA) + "/six_channel_walk.bvh").c_str()));
    em_error_reset();
    const int32_t opened = amf_animation_file_read_f(&source, 1, 0);
    ASSERT_GE(opened, 0) << message();
    constexpr int32_t kFrames = 8;
    auto places = [](int32_t document) {
        std::map<std::string, std::vector<COORD3>> out;
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
        // Where the keys put the joints: without the lift that stands the lowest point of
        // each frame's shapes on the floor (the shapes are not what is compared).
        dr_dancer_pin_to_floor_set(dancer, false);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(dancer);
        for (int16_t j = 0; j < skj_joint_count_get_f(skeleton); ++j) {
            char name[256] = "";
            skj_joint_name_get_e(skeleton, j, name);
            for (int32_t frame = 0; frame < kFrames; ++frame) {
                COORD3 origin {}, at {};
                drf_dancer_frame_joint_position_get(dancer, float(frame), j, &origin, &at);
                out[name].push_back(at);
            }
        }
        return out;
    };
    const auto played = places(opened);
    ASSERT_EQ(played.size(), 16u);
    // The hips travel 5 cm a frame (inches in the file's reading) along the file's Z.
    EXPECT_NEAR(played.at("Hips")[7].z - played.at("Hips")[0].z, -35 * 0.0254f, 1e-3);
    ASSERT_EQ(export_dance(opened, "walk_again.bvh", 0, kFrames - 1), 0) << message();
    FM_FILE_IDENTIFIER_TYPE written = file_at("walk_again.bvh");
    em_error_reset();
    const int32_t again = amf_animation_file_read_f(&written, 1, 0);
    ASSERT_GE(again, 0) << message();
    EXPECT_EQ(dn_dance_frame_rate_get_f(again), dn_dance_frame_rate_get_f(opened));
    const auto back = places(again);
    ASSERT_EQ(back.size(), played.size());
    for (const auto& [name, frames] : played) {
        ASSERT_EQ(back.count(name), 1u) << name;
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            const COORD3 a = frames[size_t(frame)], b = back.at(name)[size_t(frame)];
            const float d = std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
            EXPECT_LT(d, 5e-3f) << name << " frame " << frame << " (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
        }
    }
}
