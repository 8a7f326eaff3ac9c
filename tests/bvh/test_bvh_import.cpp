// The BVH import plug-in, loaded from a plug-ins folder of the test's own and called as
// the registry calls it: recognition, the hierarchy (names, End Sites, several figures,
// the bounds), the motion (rates, root positions, channel orders, motion cut short) and
// the refusals with their answers, checked on the new dance's own keys.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "amf_animation_file.h"
#include "bvh_test_host.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dnd_dance_document.h"
#include "em_error_mgr.h"
#include "fgf_frame_api.h"
#include "fig_figure_api.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "jtm_joint_maps.h"
#include "lib_host_functions.h"
#include "mdh_model_file_hooks.h"
#include "mm_memory_mgr.h"
#include "dr_dancer.h"
#include "pl_clock.h"
#include "pl_libraries.h"
#include "pl_window.h"
#include "pob_part_object.h"
#include "sdc_skeleton_document.h"
#include "sjm_skeleton_joint_maps.h"
#include "hms_human_skeleton.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "stw_status_window.h"
#include "tv_test_support.h"

namespace fs = std::filesystem;

namespace {

const int32_t kImport = 4;
const int32_t kBvh = int32_t(fourcc("BVHF"));
const int32_t kIMPA = int32_t(fourcc("IMPA"));
const int32_t kFFFG = int32_t(fourcc("FFFG"));

struct import_result {
    int32_t answer = -99;
    int32_t document = -99;
};

class BvhImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(bvh_test_host_start(root_)) << message();
    }
    void TearDown() override { bvh_test_host_stop(); }
    static FM_FILE_IDENTIFIER_TYPE file_at(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE file {};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
        return file;
    }
    std::string write(const std::string& text, const std::string& name = "motion.bvh")
    {
        const std::string path = root_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // 'IMPA' straight to the BVH filter, as the registry calls it.
    import_result import(const std::string& text, const std::string& name = "motion.bvh")
    {
        import_result r;
        r.answer = bvh_test_import(root_ + "/" + name, text, &r.document);
        return r;
    }
    static std::string message()
    {
        char text[512] = "";
        em_error_message_get(text, sizeof text);
        return text;
    }
    static fig_figure_hndl figure(int32_t document, int32_t index = 0)
    {
        return dn_dancer_hndl_indexed_get_f(document, index);
    }
    static QUATERNION orientation(int32_t document, int32_t frame, int16_t joint, int32_t index = 0)
    {
        QUATERNION q {};
        fgf_frame_joint_orientation_get(figure(document, index), frame, joint, &q, 0);
        return q;
    }
    // Both joints' orientations and the root's floor x, height and floor z at a frame.
    static std::vector<float> two_joint_keys(int32_t document, int32_t frame)
    {
        std::vector<float> keys;
        for (int16_t joint = 0; joint < 2; ++joint) {
            const QUATERNION q = orientation(document, frame, joint);
            keys.insert(keys.end(), {q.w, q.axis.x, q.axis.y, q.axis.z});
        }
        for (int32_t channel : {1, 2, 3}) keys.push_back(fgf_frame_value_get_f(figure(document), frame, channel));
        return keys;
    }
    static std::string joint_name(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        char name[256] = "";
        skj_joint_name_get_e(skeleton, joint, name);
        return name;
    }

    std::string root_;
};

void expect_quat(const QUATERNION& q, float w, float x, float y, float z, const std::string& what)
{
    // The same rotation may come back with the opposite sign.
    const float s = (q.w * w + q.axis.x * x + q.axis.y * y + q.axis.z * z) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(s * q.w, w, 2e-3) << what;
    EXPECT_NEAR(s * q.axis.x, x, 2e-3) << what;
    EXPECT_NEAR(s * q.axis.y, y, 2e-3) << what;
    EXPECT_NEAR(s * q.axis.z, z, 2e-3) << what;
}

// A root with the usual six channels and one child with three rotations, then a frame
// time and the motion lines given.
std::string two_joints(const std::string& child_channels, const std::string& frame_time,
                       const std::vector<std::string>& lines, const char* eol = "\n")
{
    std::string t = std::string("HIERARCHY") + eol + "ROOT Hips" + eol + "{" + eol + "\tOFFSET 0 0 0" + eol +
                    "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation" + eol +
                    "\tJOINT Chest" + eol + "\t{" + eol + "\t\tOFFSET 0 10 0" + eol + "\t\tCHANNELS 3 " +
                    child_channels + eol + "\t\tEnd Site" + eol + "\t\t{" + eol + "\t\t\tOFFSET 0 5 0" + eol +
                    "\t\t}" + eol + "\t}" + eol + "}" + eol + "MOTION" + eol +
                    "Frames: " + std::to_string(lines.size()) + eol + "Frame Time: " + frame_time + eol;
    for (const std::string& line : lines) t += line + eol;
    return t;
}

const float kHalf = float(std::sqrt(0.5));

} // namespace

TEST_F(BvhImport, TheFilterRegistersAndRecognisesTheTextByItsFirstWord)
{
    EXPECT_EQ(flt_filter_count_get_f(kImport), 1);
    EXPECT_EQ(flt_filter_format_get_by_index_f(kImport, 0), kBvh);
    char name[256] = "";
    ASSERT_TRUE(ffr_file_format_name_get_f(kBvh, name, sizeof name));
    EXPECT_STREQ(name, "BioVision bvh");
    char extension[256] = "";
    ASSERT_TRUE(ffr_file_format_extension_default_get_f(kBvh, extension));
    EXPECT_STREQ(extension, "bvh");

    const std::string text = two_joints("Zrotation Xrotation Yrotation", "0.033333", {"0 0 0 0 0 0 0 0 0"});
    struct {
        std::string name, text;
        int32_t answer, format;
    } cases[] = {
        {"plain.bvh", text, 0, kBvh},
        {"no_extension.txt", text, 0, kBvh},
        {"other.bvh", "SKELETON\n{\n}\n", 2, 0},
    };
    for (const auto& c : cases) {
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE file = file_at(write(c.text, c.name));
        int32_t format = -1;
        EXPECT_EQ(flt_filter_load_and_call_f(kImport, kBvh, kFFFG, &file, &format, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr),
                  c.answer)
            << c.name;
        if (c.answer == 0) {
            EXPECT_EQ(format, c.format) << c.name;
        }
    }
    // Not a BVH text: the header's message says what came instead.
    EXPECT_NE(message().find("Expected HIERARCHY, got SKELETON at line 1"), std::string::npos) << message();
}

TEST_F(BvhImport, AFileWithoutTheExtensionIsNotOpenedByTheImport)
{
    const std::string text = two_joints("Zrotation Xrotation Yrotation", "0.033333", {"0 0 0 0 0 0 0 0 0"});
    import_result r = import(text, "motion.txt");
    EXPECT_EQ(r.answer, 2);
    EXPECT_EQ(r.document, -1);
    EXPECT_FALSE(em_error_occurred_f()) << message();
    EXPECT_EQ(import(text, "MOTION.BVH").answer, 0) << message();
}

TEST_F(BvhImport, RootPositionsAndTurnsAreKeyedInMetresWithTheZAxisMirrored)
{
    import_result r = import(two_joints("Zrotation Xrotation Yrotation", "0.033333",
                                        {"10 20 30 90 0 0 0 0 0", "-5 40 -10 0 90 0 90 90 0"}));
    ASSERT_EQ(r.answer, 0) << message();
    ASSERT_GE(r.document, 0);
    ASSERT_EQ(dn_dancer_count_get_f(r.document), 1);
    fig_figure_hndl f = figure(r.document);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(f);
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 2);   // End Sites make no joint
    EXPECT_EQ(joint_name(skeleton, 0), "Hips");
    EXPECT_EQ(joint_name(skeleton, 1), "Chest");

    // Inches to metres; Z negated.
    EXPECT_NEAR(fgf_frame_value_get_f(f, 0, 1), 0.254f, 1e-4);
    EXPECT_NEAR(fgf_frame_value_get_f(f, 0, 3), -0.762f, 1e-4);
    EXPECT_NEAR(fgf_frame_value_get_f(f, 1, 1), -0.127f, 1e-4);
    EXPECT_NEAR(fgf_frame_value_get_f(f, 1, 3), 0.254f, 1e-4);

    // Z keeps its sign, X and Y turn the other way.
    expect_quat(orientation(r.document, 0, 0), kHalf, 0, 0, kHalf, "root, 90 about Z");
    expect_quat(orientation(r.document, 1, 0), kHalf, -kHalf, 0, 0, "root, 90 about X");
    // Z then X on the right: Rz(90) x Rx(-90) = (0.5, -0.5, -0.5, 0.5); the other
    // order would give +0.5 for y.
    expect_quat(orientation(r.document, 1, 1), 0.5f, -0.5f, -0.5f, 0.5f, "chest, ZXY");
    expect_quat(orientation(r.document, 0, 1), 1, 0, 0, 0, "chest at rest");
}

// Values are read the same whatever runs of separators lie between them, however long
// the numbers are, and when the last one ends the file.
TEST_F(BvhImport, ValuesReadTheSameAcrossSeparatorsAndLongNumbers)
{
    const char* channels = "Zrotation Xrotation Yrotation";
    auto keyed = [&](const std::string& text) {
        import_result r = import(text);
        EXPECT_EQ(r.answer, 0) << message();
        std::vector<float> values;
        if (r.answer != 0 || r.document < 0) return values;
        for (int32_t frame = 0; frame < 2; ++frame) {
            for (int16_t joint = 0; joint < 2; ++joint) {
                const QUATERNION q = orientation(r.document, frame, joint);
                values.insert(values.end(), {q.w, q.axis.x, q.axis.y, q.axis.z});
            }
            for (int32_t channel : {1, 2, 3}) values.push_back(fgf_frame_value_get_f(figure(r.document), frame, channel));
        }
        return values;
    };
    const std::vector<float> plain =
        keyed(two_joints(channels, "0.033333", {"10 20 30 90 0 0 0 0 0", "-5 40 -10 0 90 0 90 90 0"}));
    ASSERT_EQ(plain.size(), 22u);
    struct Case {
        const char* name;
        std::string text;
    };
    std::string unended = two_joints(channels, "0.033333", {"10 20 30 90 0 0 0 0 0", "-5 40 -10 0 90 0 90 90 0"});
    while (!unended.empty() && (unended.back() == '\n' || unended.back() == '\r')) unended.pop_back();
    const Case cases[] = {
        {"tabs and runs of spaces",
         two_joints(channels, "0.033333", {"10\t20  30 \t 90 0\t\t0 0 0 0", "  -5 40 -10 0 90 0 90 90 0 \t"})},
        {"numbers longer than sixteen bytes",
         two_joints(channels, "0.033333",
                    {"10.000000000000000000000000 20 30.0000000000000000000000000000000 90 0 0 0 0 0",
                     "-5.00000000000000000000000000000000000000000000000 40 -10 0 90 0 90 90 0"})},
        {"carriage returns", two_joints(channels, "0.033333",
                                        {"10 20 30 90 0 0 0 0 0", "-5 40 -10 0 90 0 90 90 0"}, "\r\n")},
        {"the last value at the end of the file", unended},
    };
    for (const Case& c : cases) {
        const std::vector<float> values = keyed(c.text);
        ASSERT_EQ(values.size(), plain.size()) << c.name;
        EXPECT_EQ(std::memcmp(values.data(), plain.data(), plain.size() * sizeof(float)), 0) << c.name;
    }
}

// Plain decimals (the reader's one-pass path) key the same bits as the same numbers
// written with an exponent (read by the general reader): signs, zeros of both signs,
// numbers without an integer or a fraction part, up to sixteen significant digits and
// up to 22 digits after the point, rotations and root positions alike.
TEST_F(BvhImport, PlainDecimalsKeyWhatTheSameNumbersWithExponentsKey)
{
    std::mt19937 random(57);
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) d += char('0' + random() % 10);
        return d;
    };
    const char* fixed[] = {"0", "-0", "0.0000", "-0.0000", "7.", "-7.", ".5", "-.25", "180", "-90.000000",
                           "359.99999999999999", "0.0000000000000000000001", "1234567890123456", "-0.000001"};
    std::vector<std::string> plain_lines, exponent_lines;
    size_t next_fixed = 0;
    for (int frame = 0; frame < 60; ++frame) {
        std::string plain, exponent;
        for (int value = 0; value < 9; ++value) {
            std::string text;
            if (next_fixed < std::size(fixed) && random() % 3 == 0) {
                text = fixed[next_fixed++];
            } else {
                const int whole = int(random() % 4), fraction = int(random() % 13);
                text = std::string(random() % 2 ? "-" : "") + digits(whole) + (fraction ? "." : "") + digits(fraction);
                if (whole == 0 && fraction == 0) text += "0";
            }
            // The same number as its digits and a power of ten: 12.345 is 12345e-3.
            const bool negative = text[0] == '-';
            std::string mantissa;
            int after_point = 0;
            bool point = false;
            for (char c : text.substr(negative ? 1 : 0)) {
                if (c == '.') point = true;
                else mantissa += c, after_point += point ? 1 : 0;
            }
            plain += (value ? " " : "") + text;
            exponent += std::string(value ? " " : "") + (negative ? "-" : "") + mantissa + "e-" + std::to_string(after_point);
        }
        plain_lines.push_back(plain);
        exponent_lines.push_back(exponent);
    }
    ASSERT_EQ(next_fixed, std::size(fixed));
    auto keyed = [&](const std::vector<std::string>& lines) {
        import_result r = import(two_joints("Zrotation Xrotation Yrotation", "0.033333", lines));
        EXPECT_EQ(r.answer, 0) << message();
        std::vector<float> values;
        for (int32_t frame = 0; r.answer == 0 && r.document >= 0 && frame < int32_t(lines.size()); ++frame) {
            const std::vector<float> keys = two_joint_keys(r.document, frame);
            values.insert(values.end(), keys.begin(), keys.end());
        }
        bvh_test_documents_dispose();
        return values;
    };
    const std::vector<float> plain = keyed(plain_lines);
    const std::vector<float> exponent = keyed(exponent_lines);
    ASSERT_EQ(plain.size(), 60u * 11u);
    ASSERT_EQ(exponent.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(std::memcmp(&plain[i], &exponent[i], sizeof(float)), 0)
            << "frame " << i / 11 << " value " << i % 11 << ": " << plain_lines[i / 11];
}

// A file far longer than what the reader holds at a time reads the same wherever the
// pieces it is read in happen to end: inside a number, between the CR and LF of a line
// end, or in a number longer than a whole piece; and a motion without channels still
// counts its lines to the file's end.
TEST_F(BvhImport, ALongFileReadsTheSameWhereverItsPiecesEnd)
{
    const char* channels = "Zrotation Xrotation Yrotation";
    constexpr int32_t kFrames = 20000;
    auto line = [](int32_t k) {
        return std::to_string(k % 13) + ".25 " + std::to_string(k % 7) + " -3.5 " + std::to_string(k % 90) + " " +
               std::to_string((3 * k) % 45) + ".5 -" + std::to_string(k % 11) + " 0.125 " +
               std::to_string(k % 60) + " -" + std::to_string((7 * k) % 80);
    };
    auto keys = [&](const std::string& text) {
        import_result r = import(text);
        EXPECT_EQ(r.answer, 0) << message();
        std::vector<float> values;
        if (r.answer != 0 || r.document < 0) return values;
        for (int32_t frame = 0; frame < kFrames; frame += 1 + frame % 5) {
            for (int16_t joint = 0; joint < 2; ++joint) {
                const QUATERNION q = orientation(r.document, frame, joint);
                values.insert(values.end(), {q.w, q.axis.x, q.axis.y, q.axis.z});
            }
            for (int32_t channel : {1, 2, 3}) values.push_back(fgf_frame_value_get_f(figure(r.document), frame, channel));
        }
        bvh_test_documents_dispose();
        return values;
    };
    std::vector<std::string> lines;
    for (int32_t k = 0; k < kFrames; ++k) lines.push_back(line(k));
    const std::string text = two_joints(channels, "0.033333", lines);
    ASSERT_GT(text.size(), 2u * 256u * 1024u);
    const std::vector<float> plain = keys(text);
    ASSERT_FALSE(plain.empty());

    // Each line padded by a different run of blanks, so that the pieces end at every kind
    // of place; CRLF line ends; and one value of half a megabyte of digits.
    std::vector<std::string> padded;
    for (int32_t k = 0; k < kFrames; ++k) padded.push_back(std::string(size_t(k % 23), ' ') + line(k));
    std::vector<std::string> long_value = lines;
    long_value[1] = std::to_string(1 % 13) + ".25" + std::string(512 * 1024, '0') + long_value[1].substr(4);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"padded lines", two_joints(channels, "0.033333", padded)},
        {"CRLF line ends", two_joints(channels, "0.033333", padded, "\r\n")},
        {"a value longer than the pieces", two_joints(channels, "0.033333", long_value)},
    };
    for (const Case& c : cases) {
        const std::vector<float> values = keys(c.text);
        ASSERT_EQ(values.size(), plain.size()) << c.name;
        EXPECT_EQ(std::memcmp(values.data(), plain.data(), plain.size() * sizeof(float)), 0) << c.name;
    }

    // No channels: 200,000 line ends after the frame time, CRLF and lone CR in turn.
    std::string lines_only = "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tJOINT Chest\n\t{\n\t\tOFFSET 0 10 0\n"
                             "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 5 0\n\t\t}\n\t}\n}\nMOTION\nFrames: 2000000000\n"
                             "Frame Time: 0.04";
    for (int32_t k = 0; k < 100000; ++k) lines_only += "\r\n\r";
    import_result r = import(lines_only);
    ASSERT_EQ(r.answer, 0) << message();
    ASSERT_GT(lines_only.size(), 256u * 1024u);
    EXPECT_EQ(fig_figure_max_frames_get(figure(r.document)), 200000 - 2);
    bvh_test_documents_dispose();

    // Lines are counted right where a piece ends between a CR and its LF: 200,000 CRLF
    // lines, once with the CRs at odd places in the file and once at even ones.
    for (const char* after : {"", " "}) {
        std::string blank_lines = std::string("HIERARCHY") + after;
        for (int32_t k = 0; k < 200000; ++k) blank_lines += "\r\n";
        blank_lines += "ROOT Hips\r\n{\r\n\tOFFSET 0 nan 0\r\n}\r\n";
        import_result bad = import(blank_lines);
        EXPECT_EQ(bad.answer, 3) << message();
        EXPECT_NE(message().find("at line 200003"), std::string::npos) << '"' << after << "\": " << message();
    }
}

TEST_F(BvhImport, FrameTimesBecomeWholeFramesPerMinute)
{
    struct {
        const char* time;
        int32_t per_minute;
    } cases[] = {
        {"0.033333", 1800}, {"0.0083333", 7200}, {"0.016667", 3600}, {"inf", 1800}, {"0.04", 1500},
    };
    for (const auto& c : cases) {
        import_result r = import(two_joints("Zrotation Xrotation Yrotation", c.time, {"0 0 0 0 0 0 0 0 0"}));
        ASSERT_EQ(r.answer, 0) << c.time << ": " << message();
        EXPECT_EQ(dn_dance_frame_rate_get_f(r.document), c.per_minute) << c.time;
    }
}

TEST_F(BvhImport, AFrameTimeThatGivesNoRateIsRefused)
{
    for (const char* time : {"0", "-0.01", "nan", "-inf", "1e-320", "1e-12", "abc"}) {
        import_result r = import(two_joints("Zrotation Xrotation Yrotation", time, {"0 0 0 0 0 0 0 0 0"}));
        EXPECT_EQ(r.answer, 3) << time;
        EXPECT_EQ(r.document, -1) << time;
        EXPECT_EQ(dn_dancer_count_get_f(0), 0) << time;
    }
    import(two_joints("Zrotation Xrotation Yrotation", "0", {"0 0 0 0 0 0 0 0 0"}));
    EXPECT_NE(message().find("frame time at line 18"), std::string::npos) << message();
}

TEST_F(BvhImport, LineNumbersCountEveryKindOfLineEnd)
{
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        std::string text = two_joints("Zrotation Xrotation Yrotation", "0.04", {"0 0 0 0 0 0 0 0 0"}, eol);
        const std::string broken = text.replace(text.find("End Site"), 8, "End Spot");
        import_result r = import(broken);
        EXPECT_EQ(r.answer, 3) << int(eol[0]);
        EXPECT_NE(message().find("Expected Site, got Spot at line 10 "), std::string::npos)
            << int(eol[0]) << ": " << message();
    }
}

TEST_F(BvhImport, MotionCutShortKeepsTheCompleteFrames)
{
    struct {
        const char* what;
        std::vector<std::string> lines;
        int32_t frames_declared;
    } cases[] = {
        {"text ends mid-line", {"0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0", "0 0 0"}, 5},
        {"text ends after a line", {"0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 0", ""}, 3},
    };
    for (const auto& c : cases) {
        std::string text = two_joints("Zrotation Xrotation Yrotation", "0.04", c.lines);
        text.replace(text.find("Frames: 3"), 9, "Frames: " + std::to_string(c.frames_declared));
        // The second frame turns the chest so that the kept frame is recognisable.
        text.replace(text.find("0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0"), 35,
                     "0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 90 0 0");
        bvh_test_shown_messages();
        import_result r = import(text);
        ASSERT_EQ(r.answer, 0) << c.what << ": " << message();
        EXPECT_FALSE(em_error_occurred_f()) << c.what << ": " << message();
        // The user is told how much of the motion the dance holds.
        const std::string said = "The motion ended after 2 of the " + std::to_string(c.frames_declared) +
                                 " frames the file declares; the dance keeps those 2 frames.";
        EXPECT_EQ(bvh_test_shown_messages(), std::vector<std::string> {said}) << c.what;
        expect_quat(orientation(r.document, 1, 1), kHalf, 0, 0, kHalf, c.what);
        // The broken third line keys nothing: the last key is at frame 1.
        EXPECT_EQ(fig_figure_max_frames_get(figure(r.document)), 1) << c.what;
    }
    // A whole motion, and values beyond the last frame declared, say nothing.
    for (const char* extra : {"", "0 0 0 0 0 0 0 0 0\n"}) {
        const std::string text =
            two_joints("Zrotation Xrotation Yrotation", "0.04", {"0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 90 0 0"}) + extra;
        import_result r = import(text);
        ASSERT_EQ(r.answer, 0) << message();
        EXPECT_TRUE(bvh_test_shown_messages().empty()) << extra;
        EXPECT_EQ(fig_figure_max_frames_get(figure(r.document)), 1);
    }
}

namespace {
// A root with one rotation over `joints` children without channels, and `frames` motion
// lines of one value: two bytes a frame that key every joint.
std::string many_keys_from_few_bytes(int joints, int frames)
{
    std::string t = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 1 Zrotation\n";
    for (int i = 0; i < joints; ++i)
        t += "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n";
    t += "}\nMOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: 0.04\n";
    for (int f = 0; f < frames; ++f) t += "0\n";
    return t;
}
} // namespace

TEST_F(BvhImport, HostileInputsAreRefusedWithTheirReasonWithinAMemoryCeiling)
{
    const std::string good = two_joints("Zrotation Xrotation Yrotation", "0.04",
                                        {"0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 90 0 0", "0 0 0 0 0 0 0 0 0"});
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string line_2 = "0 0 0 0 0 0 90 0 0";
    // The motion lines are lines 19 to 21; the Chest's offset is on line 8.
    const struct {
        const char* what;
        std::string text;
        std::string said;
    } cases[] = {
        {"frames beyond a 32-bit count", changed("Frames: 3", "Frames: 2147483648"),
         "The count at line 17 is too large."},
        {"frames with too many digits", changed("Frames: 3", "Frames: 99999999999"),
         "The count at line 17 has too many digits."},
        {"frames not a count", changed("Frames: 3", "Frames: many"), "Expected a count, got many at line 17"},
        {"frames signed", changed("Frames: 3", "Frames: -3"), "Expected a count, got -3 at line 17"},
        {"a NaN offset", changed("OFFSET 0 10 0", "OFFSET 0 nan 0"),
         "The value \"nan\" at line 8 is not a finite number."},
        {"an infinite offset", changed("OFFSET 0 10 0", "OFFSET -inf 10 0"),
         "The value \"-inf\" at line 8 is not a finite number."},
        {"an offset beyond a float", changed("OFFSET 0 10 0", "OFFSET 0 10 1e300"),
         "The value \"1e300\" at line 8 is not a finite number."},
        {"an offset cut off", good.substr(0, good.find("0 10 0")), "Expected a number, got end of file at line 8"},
        {"a NaN motion value", changed(line_2, "0 0 0 0 nan 0 90 0 0"),
         "The value \"nan\" at line 20 is not a finite number."},
        {"an infinite motion value", changed(line_2, "0 0 0 0 0 0 90 -inf 0"),
         "The value \"-inf\" at line 20 is not a finite number."},
        {"a motion value beyond a float", changed(line_2, "1e300 0 0 0 0 0 90 0 0"),
         "The value \"1e300\" at line 20 is not a finite number."},
        {"a word among the values", changed(line_2, "0 0 0 0 x 0 90 0 0"),
         "The value \"x\" at line 20 is not a finite number."},
        {"a long word is cut in the message", changed(line_2, "0 0 0 0 " + std::string(5000, 'x') + " 0 90 0 0"),
         "The value \"" + std::string(39, 'x') + "\" at line 20 is not a finite number."},
        // A binary file puts no raw bytes into the alert; a word of text in another
        // script is shown whole, and a long one is cut between characters.
        {"bytes that are not text", std::string("HIERARCHY\n\x01\x9f\xffYE&9S\x07 rest"),
         "Expected ROOT, got something that is not text at line 2"},
        {"a hierarchy with no figure", "HIERARCHY\nMOTION\nFrames: 1\nFrame Time: 0.04\n0\n",
         "Expected ROOT, got MOTION at line 2"},
        {"a word in another script", changed(line_2, "0 0 0 0 \xc3\xa9t\xc3\xa9 0 90 0 0"),
         "The value \"\xc3\xa9t\xc3\xa9\" at line 20 is not a finite number."},
        {"a long word cut between characters",
         changed(line_2, "0 0 0 0 x" + [] { std::string e; for (int i = 0; i < 40; ++i) e += "\xc3\xa9"; return e; }() + " 0 90 0 0"),
         "The value \"x" + [] { std::string e; for (int i = 0; i < 19; ++i) e += "\xc3\xa9"; return e; }() + "\" at line 20"},
        {"seven channels", changed("CHANNELS 3 Zrotation", "CHANNELS 7 Zrotation"),
         "Expected at most 6 channels, got 7 at line 9"},
        {"an unknown channel", changed("Xrotation Yrotation\n", "Xrotation Wrotation\n"),
         "Expected a channel name, got Wrotation at line 5"},
        {"an unknown keyword", changed("JOINT Chest", "BONE Chest"), "Expected JOINT, End Site or }, got BONE at line 6"},
        {"the hierarchy cut off", good.substr(0, good.find("End Site")), "Expected }, got end of file at line 9"},
        {"a frame time not a number", changed("Frame Time: 0.04", "Frame Time: soon"), "frame time at line 18"},
        // Each two-byte line keys 1,001 joints: 640 MB of keys from a 140 KB file.
        {"keys far beyond the file's size", many_keys_from_few_bytes(1000, 40000),
         "The motion at line 8009 declares more keys than a file of this size can hold."},
    };
    // The ceiling: none of these may take more than 64 MB of the program's memory on the
    // way to its refusal (the memory error would stand in the message's place).
    mm_test_byte_limit_set(mm_test_live_bytes_get() + 64 * 1024 * 1024);
    for (const auto& c : cases) {
        import_result r = import(c.text);
        EXPECT_EQ(r.answer, 3) << c.what << ": " << message();
        EXPECT_EQ(r.document, -1) << c.what;
        EXPECT_NE(message().find(c.said), std::string::npos) << c.what << ": " << message();
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            EXPECT_FALSE(dc_document_hndl_get_f(id) && dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE) << c.what;
    }
    mm_test_byte_limit_set(-1);
    // The same keys from a file that holds them in its values are imported.
    import_result fine = import(many_keys_from_few_bytes(20, 1000));
    EXPECT_EQ(fine.answer, 0) << message();
}

TEST_F(BvhImport, AnAllocationFailureAnywhereIsAnErrorAndLeavesNoDance)
{
    const std::string text = two_joints("Zrotation Xrotation Yrotation", "0.04",
                                        {"0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 90 0 0", "0 0 0 0 0 0 0 0 0"});
    int refused = 0;
    for (int32_t allocation = 1; allocation < 400; allocation += 3) {
        mm_test_fail_after(allocation);
        import_result r = import(text);
        mm_test_fail_after(0);
        SCOPED_TRACE(allocation);
        SCOPED_TRACE(message());
        if (r.answer == 0) {
            // Failed past the import's last allocation: a whole dance.
            EXPECT_GE(r.document, 0);
            bvh_test_documents_dispose();
            continue;
        }
        ++refused;
        // The registry's own failure before the plug-in runs leaves the word untouched.
        EXPECT_LT(r.document, 0);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_FALSE(message().empty());
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            EXPECT_FALSE(dc_document_hndl_get_f(id) && dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE);
        bvh_test_documents_dispose();
    }
    EXPECT_GT(refused, 0);
    // And the host is whole afterwards: the same file imports.
    import_result after = import(text);
    EXPECT_EQ(after.answer, 0) << message();
}

TEST_F(BvhImport, ManyRootsAreDancersNumberedInOrder)
{
    // Dancers added one by one keep their ids and colours in list order, as a dance made
    // whole at once would have them.
    std::string t = "HIERARCHY\n";
    const int kRoots = 300;
    for (int i = 0; i < kRoots; ++i) t += "ROOT r" + std::to_string(i) + "\n{\nOFFSET 0 0 0\nCHANNELS 1 Zrotation\n}\n";
    t += "MOTION\nFrames: 1\nFrame Time: 0.04\n";
    for (int i = 0; i < kRoots; ++i) t += i ? " 0" : "0";
    t += "\n";
    import_result r = import(t);
    ASSERT_EQ(r.answer, 0) << message();
    ASSERT_EQ(dn_dancer_count_get_f(r.document), kRoots);
    for (int i = 0; i < kRoots; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(r.document, i);
        EXPECT_EQ(dr_dancer_id_get_f(dancer), i);
        EXPECT_EQ(dr_dancer_color_index_get_f(dancer), i + 5);
    }
}

TEST_F(BvhImport, AHierarchyWithoutChannelsHasAsManyFramesAsMotionLines)
{
    // No joint has a channel, so every motion line is empty: the frames are the lines
    // after the frame time's, whatever "Frames:" claims (a count in the billions once
    // kept the import keying the rest pose for hours).
    const struct {
        const char* what;
        const char* frames;
        const char* after_frame_time;
        int32_t last_key;
    } cases[] = {
        {"billions over three lines", "2000000000", "\n\n\n\n", 2},
        {"billions over no line: only the rest pose at 0", "2000000000", "\n", 0},
        {"billions, CRLF and lone CR", "2000000000", "\r\n\r\n\r", 1},
        {"fewer than the lines", "2", "\n\n\n\n\n\n", 1},
        {"as many as the lines", "3", "\n\n\n\n", 2},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tJOINT Chest\n\t{\n"
                                             "\t\tOFFSET 0 10 0\n\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 5 0\n\t\t}\n"
                                             "\t}\n}\nMOTION\nFrames: ") +
                                 c.frames + "\nFrame Time: 0.04" + c.after_frame_time;
        import_result r = import(text);
        ASSERT_EQ(r.answer, 0) << c.what << ": " << message();
        EXPECT_EQ(fig_figure_max_frames_get(figure(r.document)), c.last_key) << c.what;
        bvh_test_documents_dispose();
    }
}

TEST_F(BvhImport, HierarchyFormsOfRealFiles)
{
    // Blanks in names, tab indents, trailing blanks, an XYZ order, a joint without End
    // Site, and a second figure whose values follow the first figure's on each line.
    const std::string text =
        "HIERARCHY \nROOT Hips\t\n{\n  OFFSET 0 0 0 \n  CHANNELS 6 Xposition Yposition Zposition Xrotation Yrotation "
        "Zrotation\n  JOINT Left Up Leg\n  {\n    OFFSET 3 0 0\n    CHANNELS 3 Xrotation Yrotation Zrotation\n    "
        "JOINT LeftFoot\n    {\n      OFFSET 0 -15 0\n      CHANNELS 3 Xrotation Yrotation Zrotation\n      JOINT "
        "LeftToe\n      {\n        OFFSET 0 0 4\n        CHANNELS 3 Xrotation Yrotation Zrotation\n        End Site\n"
        "        {\n          OFFSET 0 0 1\n        }\n      }\n    }\n  }\n}\nROOT Second\n{\n  OFFSET 0 0 0\n"
        "  CHANNELS 3 Zrotation Xrotation Yrotation\n  JOINT Arm\n  {\n    OFFSET 0 1 0\n    CHANNELS 1 Zrotation\n"
        "    End Site\n    {\n      OFFSET 0 1 0\n    }\n  }\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n"
        "0 0 0 90 0 0  0 0 0  0 0 0  0 0 0  90 0 0  -90  \n";
    import_result r = import(text);
    ASSERT_EQ(r.answer, 0) << message();
    ASSERT_EQ(dn_dancer_count_get_f(r.document), 2);
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = fig_figure_get_skel(figure(r.document, 0));
    ASSERT_EQ(skj_joint_count_get_f(first), 4);
    EXPECT_EQ(joint_name(first, 1), "Left Up Leg");
    EXPECT_EQ(joint_name(first, 3), "LeftToe");
    expect_quat(orientation(r.document, 0, 0, 0), kHalf, -kHalf, 0, 0, "first root");
    expect_quat(orientation(r.document, 0, 3, 0), 1, 0, 0, 0, "toe");
    DT_DATA_DIRECTORY_TYPE_STRUCT** second = fig_figure_get_skel(figure(r.document, 1));
    ASSERT_EQ(skj_joint_count_get_f(second), 2);
    expect_quat(orientation(r.document, 0, 0, 1), kHalf, 0, 0, kHalf, "second root");
    expect_quat(orientation(r.document, 0, 1, 1), kHalf, 0, 0, -kHalf, "second arm");
}

TEST_F(BvhImport, ChannelsThatBelongToNoJointStillTakeTheirValues)
{
    // A JOINT closed right after its CHANNELS line, and an End Site with a CHANNELS line:
    // their values are skipped, so the joint after them reads its own.
    const std::string text =
        "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
        "JOINT Stub\n{\nOFFSET 0 1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n}\n"
        "JOINT Arm\n{\nOFFSET 1 0 0\nCHANNELS 1 Zrotation\nEnd Site\n{\nOFFSET 1 0 0\nCHANNELS 2 Xrotation "
        "Yrotation\n}\n}\nJOINT Leg\n{\nOFFSET 0 -1 0\nCHANNELS 1 Zrotation\nEnd Site\n{\nOFFSET 0 -1 0\n}\n}\n}\n"
        "MOTION\nFrames: 1\nFrame Time: 0.04\n0 0 0  11 22 33  90  44 55  -90\n";
    import_result r = import(text);
    ASSERT_EQ(r.answer, 0) << message();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(figure(r.document));
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 3);
    EXPECT_EQ(joint_name(skeleton, 1), "Arm");
    EXPECT_EQ(joint_name(skeleton, 2), "Leg");
    expect_quat(orientation(r.document, 0, 1), kHalf, 0, 0, kHalf, "arm");
    expect_quat(orientation(r.document, 0, 2), kHalf, 0, 0, -kHalf, "leg");
}

TEST_F(BvhImport, SyntaxErrorsAnswerThreeAndLeaveNoDocument)
{
    const std::string good = two_joints("Zrotation Xrotation Yrotation", "0.04", {"0 0 0 0 0 0 0 0 0"});
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"seven channels", changed("CHANNELS 3 Zrotation", "CHANNELS 7 Zrotation")},
        {"lower-case channel", changed("Zrotation Xrotation Yrotation", "zrotation Xrotation Yrotation")},
        {"signed count", changed("CHANNELS 3", "CHANNELS +3")},
        {"long count", changed("CHANNELS 3", "CHANNELS 00000000003")},
        {"non-numeric offset", changed("OFFSET 0 10 0", "OFFSET 0 ten 0")},
        {"text ends in the hierarchy", good.substr(0, good.find("End Site"))},
        {"bad frame count", changed("Frames: 1", "Frames: many")},
        {"frame count in the billions", changed("Frames: 1", "Frames: 99999999999")},
        {"frame count beyond 32 bits", changed("Frames: 1", "Frames: 2147483648")},
        {"a NaN offset", changed("OFFSET 0 10 0", "OFFSET 0 nan 0")},
        {"unknown keyword", changed("JOINT Chest", "BONE Chest")},
    };
    for (const auto& c : cases) {
        import_result r = import(c.text);
        EXPECT_EQ(r.answer, 3) << c.what;
        EXPECT_EQ(r.document, -1) << c.what;
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            EXPECT_FALSE(dc_document_hndl_get_f(id) && dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE) << c.what;
    }
}

TEST_F(BvhImport, HostileSizesEndInAnErrorNotACrash)
{
    std::string deep = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\n";
    for (int i = 0; i < 100000; ++i) deep += "JOINT j\n{\nOFFSET 0 1 0\n";
    import_result r = import(deep);
    EXPECT_EQ(r.answer, 3);
    EXPECT_NE(message().find("nest too deep"), std::string::npos) << message();

    // "Frames:" far beyond the text: the frames there are kept.
    std::string many = two_joints("Zrotation Xrotation Yrotation", "0.04", {"0 0 0 0 0 0 0 0 0"});
    many.replace(many.find("Frames: 1"), 9, "Frames: 2000000000");
    import_result big = import(many);
    EXPECT_EQ(big.answer, 0) << message();
    EXPECT_EQ(dn_dancer_count_get_f(big.document), 1);
}

TEST_F(BvhImport, WithoutFramesTheFiguresComeWithoutMotion)
{
    std::string text = two_joints("Zrotation Xrotation Yrotation", "0.04", {});
    text.erase(text.find("Frames:"));
    import_result r = import(text + "Framez: 2\n");
    ASSERT_EQ(r.answer, 0);
    ASSERT_GE(r.document, 0);
    EXPECT_EQ(dn_dancer_count_get_f(r.document), 1);
    EXPECT_NE(message().find("Expected Frames:, got Framez: at line"), std::string::npos) << message();
}

TEST_F(BvhImport, AChildlessRootIsAOneJointFigureWithASphere)
{
    import_result r = import("HIERARCHY\nROOT Lone\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n}\n"
                             "MOTION\nFrames: 1\nFrame Time: 0.04\n1 2 3\n");
    ASSERT_EQ(r.answer, 0) << message();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(figure(r.document));
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 1);
    EXPECT_NE(skj_joint_object_3d_get_f(skeleton, 0), nullptr);
    EXPECT_NEAR(fgf_frame_value_get_f(figure(r.document), 0, 3), -0.0762f, 1e-4);
}

TEST_F(BvhImport, TheDefaultJointMapAsksForTheEditorOnlyWhenAJointIsLeftOver)
{
    const char* names[] = {"Hips",       "Chest",        "Neck",       "Head",          "LeftCollar",
                           "LeftShoulder", "LeftElbow",  "LeftWrist",  "RightCollar",   "RightShoulder",
                           "RightElbow", "RightWrist",   "LeftHip",    "LeftKnee",      "LeftAnkle",
                           "RightHip",   "RightKnee",    "RightAnkle"};
    auto skeleton_text = [&](const std::vector<std::string>& joint_names) {
        // A chain is enough for the map: it goes by names.
        std::string t = "HIERARCHY\nROOT " + joint_names[0] + "\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation "
                                                              "Yrotation\n";
        for (size_t i = 1; i < joint_names.size(); ++i)
            t += "JOINT " + joint_names[i] + "\n{\nOFFSET 0 1 0\nCHANNELS 1 Zrotation\n";
        t += "End Site\n{\nOFFSET 0 1 0\n}\n";
        for (size_t i = 0; i < joint_names.size(); ++i) t += "}\n";
        t += "MOTION\nFrames: 0\nFrame Time: 0.04\n";
        return t;
    };
    std::vector<std::string> exact(std::begin(names), std::end(names));
    std::vector<std::string> extra = exact;
    extra.push_back("LeftToe");
    std::vector<std::string> lower = exact;
    lower[3] = "head";
    struct {
        const char* what;
        std::vector<std::string> names;
        bool editor;
        bool head_mapped;
    } cases[] = {
        {"the 18 names", exact, false, true},
        {"an extra joint", extra, true, true},
        {"a lower-case name", lower, true, false},
    };
    DT_DATA_HEADER_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    for (const auto& c : cases) {
        import_result r = import(skeleton_text(c.names));
        ASSERT_EQ(r.answer, 0) << c.what << ": " << message();
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(figure(r.document));
        JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_find_f(skeleton, human, 0);
        ASSERT_NE(map, nullptr) << c.what;
        EXPECT_EQ(jtm_joint_map_show_editor_get_f(map) != 0, c.editor) << c.what;
        // The reference skeleton's joint 1 is driven by the joint named "Head".
        const int32_t index = jtm_joint_map_dest_joint_find_f(map, human, 1);
        ASSERT_GE(index, 0) << c.what;
        JTM_JOINT_MAP_TYPE_STRUCT entry {};
        jtm_joint_map_entry_get(map, index, &entry);
        EXPECT_EQ(entry.source.start_joint, c.head_mapped ? 3 : -1) << c.what;
    }
}

TEST_F(BvhImport, TheOpenCommandsPathReadsTheDanceThroughTheRegistry)
{
    // Under a comma-decimal locale: numbers are still read with a point.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string before = saved ? saved : "C";
    struct locale_back {
        std::string name;
        ~locale_back() { std::setlocale(LC_NUMERIC, name.c_str()); }
    } back {before};
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing (tools/install-deps installs locales-all)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    FM_FILE_IDENTIFIER_TYPE file = file_at(std::string(TV_TEST_BVH_DATA) + "/cmu_style.bvh");
    em_error_reset();
    const int32_t document = amf_animation_file_read_f(&file, 1, 0);
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_GE(document, 0) << message();
    EXPECT_FALSE(em_error_occurred_f()) << message();
    EXPECT_EQ(dn_dance_frame_rate_get_f(document), 7200);
    ASSERT_EQ(dn_dancer_count_get_f(document), 1);
    fig_figure_hndl f = figure(document);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(f);
    EXPECT_EQ(joint_name(skeleton, 0), "hip");
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 9);
    // Frame 2: root at (2.5, 35.5, 4.25) inches in the file, the root turned 30 degrees about Y.
    EXPECT_NEAR(fgf_frame_value_get_f(f, 2, 1), 2.5f * 0.0254f, 1e-4);
    EXPECT_NEAR(fgf_frame_value_get_f(f, 2, 3), -4.25f * 0.0254f, 1e-4);
    QUATERNION q {};
    fgf_frame_joint_orientation_get(f, 2, 0, &q, 0);
    const float c = std::cos(float(M_PI) / 12), s = std::sin(float(M_PI) / 12);
    expect_quat(q, c, 0, -s, 0, "root at frame 2");
}

namespace {
// The altitude fix written plainly, frame by frame through the frame API: the height
// channel (which finds the lowest point through a pose of its own) and the altitude at
// every altitude key. The fix the import runs must give these keys bit for bit.
void altitude_fix_frame_by_frame(fig_figure_hndl f)
{
    const int32_t last = fig_figure_max_frames_get(f);
    for (int32_t frame = 0; frame <= last; ++frame) {
        if (!fgf_frame_value_key_f(f, frame, FGF_CHANNEL_ALTITUDE)) continue;
        const float height = fgf_frame_value_get_f(f, frame, FGF_CHANNEL_HEIGHT);
        const float altitude = fgf_frame_value_get_f(f, frame, FGF_CHANNEL_ALTITUDE);
        fgf_frame_value_set_f(f, frame, FGF_CHANNEL_ALTITUDE, altitude - (height - altitude));
    }
}

// The altitude keys as (frame, bits).
std::vector<std::pair<int32_t, uint32_t>> altitude_keys(fig_figure_hndl f)
{
    std::vector<std::pair<int32_t, uint32_t>> keys;
    for (int32_t frame = 0; frame <= fig_figure_max_frames_get(f); ++frame) {
        if (!fgf_frame_value_key_f(f, frame, FGF_CHANNEL_ALTITUDE)) continue;
        const float value = fgf_frame_value_get_f(f, frame, FGF_CHANNEL_ALTITUDE);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        keys.emplace_back(frame, bits);
    }
    return keys;
}

void altitude_keys_set(fig_figure_hndl f, const std::vector<std::pair<int32_t, uint32_t>>& keys)
{
    for (const auto& [frame, bits] : keys) {
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        fgf_frame_value_set_f(f, frame, FGF_CHANNEL_ALTITUDE, value);
    }
}
} // namespace

TEST_F(BvhImport, TheAltitudeFixGivesTheFrameByFrameKeysBitForBit)
{
    struct {
        const char* file;
        uint8_t pinned;
        bool keys_move;  // whether the fix moves the keys at all
    } cases[] = {
        // The walk's lowest point leaves the floor; the short motion's stays on it.
        {"six_channel_walk.bvh", 1, true},
        {"six_channel_walk.bvh", 0, false},
        {"cmu_style.bvh", 1, false},
        {"cmu_style.bvh", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.pinned ? " pinned" : " off the floor"));
        FM_FILE_IDENTIFIER_TYPE file = file_at(std::string(TV_TEST_BVH_DATA) + "/" + c.file);
        em_error_reset();
        const int32_t document = amf_animation_file_read_f(&file, 1, 0);
        ASSERT_GE(document, 0) << message();
        fig_figure_hndl f = figure(document);
        fig_figure_pin_to_floor_set(f, c.pinned);
        const auto imported = altitude_keys(f);
        ASSERT_GT(imported.size(), 2u);

        altitude_fix_frame_by_frame(f);
        const auto expected = altitude_keys(f);
        altitude_keys_set(f, imported);
        ASSERT_EQ(altitude_keys(f), imported);
        EXPECT_EQ(fig_figure_altitude_fix(f), fig_figure_max_frames_get(f) + 1);
        EXPECT_EQ(altitude_keys(f), expected);
        if (c.keys_move) EXPECT_NE(expected, imported);
        else EXPECT_EQ(expected, imported);
        bvh_test_documents_dispose();
    }
}

TEST_F(BvhImport, ABodyUnderAFixedReferenceRootTravelsByItsHips)
{
    // A reference ROOT whose channels never move, and the hips below it with position
    // channels around their OFFSET (0 35 0).
    auto text = [](const std::string& root_line_start, const std::vector<std::string>& hips) {
        std::string t = "HIERARCHY\nROOT Reference\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition "
                        "Zrotation Xrotation Yrotation\nJOINT Hips\n{\nOFFSET 0 35 0\nCHANNELS 6 Xposition "
                        "Yposition Zposition Zrotation Xrotation Yrotation\nJOINT Spine\n{\nOFFSET 0 5 0\n"
                        "CHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET 0 5 0\n}\n}\n}\n}\nMOTION\n"
                        "Frames: " +
                        std::to_string(hips.size()) + "\nFrame Time: 0.04\n";
        for (size_t i = 0; i < hips.size(); ++i) {
            std::string root = root_line_start;
            // A moving root takes a step of 1 inch a frame along X.
            if (root == "moving") root = std::to_string(i) + " 0 0 0 0 0";
            t += root + " " + hips[i] + " 0 0 0\n";
        }
        return t;
    };
    const std::vector<std::string> travel = {"0 35 0 0 0 0", "10 35 0 0 0 0", "10 35 -20 0 0 0"};
    const float in = 0.0254f;
    struct {
        const char* what;
        std::string text;
        float x[3], z[3];
    } cases[] = {
        {"fixed root", text("0 0 0 0 0 0", travel), {0, 10 * in, 10 * in}, {0, 0, 20 * in}},
        // The root turned 90 degrees about the file's Y, which is -90 about ours: the
        // travel (0.254, 0, 0.508) m in our frame turns into (-0.508, 0, 0.254).
        {"fixed root turned", text("0 0 0 0 0 90", travel), {0, 0, -20 * in}, {0, 10 * in, 10 * in}},
        // A root that moves keeps its own keys; the hips' positions are dropped.
        {"moving root", text("moving", travel), {0, 1 * in, 2 * in}, {0, 0, 0}},
        // Hips positions that only repeat the OFFSET change nothing.
        {"hips at rest", text("3 0 0 0 0 0", {"0 35 0 0 0 0", "0 35 0 0 0 0"}), {3 * in, 3 * in, 3 * in}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        import_result r = import(c.text);
        ASSERT_EQ(r.answer, 0) << c.what << ": " << message();
        fig_figure_hndl f = figure(r.document);
        const int frames = std::string(c.what) == "hips at rest" ? 2 : 3;
        for (int frame = 0; frame < frames; ++frame) {
            EXPECT_NEAR(fgf_frame_value_get_f(f, frame, 1), c.x[frame], 1e-3) << c.what << " frame " << frame;
            EXPECT_NEAR(fgf_frame_value_get_f(f, frame, 3), c.z[frame], 1e-3) << c.what << " frame " << frame;
        }
    }
}

TEST_F(BvhImport, EveryJointGetsOneBoneTowardsEachChild)
{
    import_result r = import("HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
                             "JOINT A\n{\nOFFSET 0 1 0\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n"
                             "JOINT B\n{\nOFFSET 1 0 0\nEnd Site\n{\nOFFSET 1 0 0\n}\n}\n"
                             "JOINT C\n{\nOFFSET -1 0 0\nEnd Site\n{\nOFFSET -1 0 0\n}\n}\n}\n"
                             "MOTION\nFrames: 0\nFrame Time: 0.04\n");
    ASSERT_EQ(r.answer, 0) << message();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(figure(r.document));
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 4);
    // A bone is eight triangles, stored as 24 corners: three children give the root 72,
    // an End Site 24.
    const int32_t expected[] = {72, 24, 24, 24};
    for (int16_t joint = 0; joint < 4; ++joint) {
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
        ASSERT_NE(object, nullptr) << joint;
        EXPECT_EQ(o3_object_points_count_get_f(object), expected[joint]) << joint;
    }
}

// A body under a fixed reference ROOT at the origin, every joint with six channels whose
// positions repeat its OFFSET, lengths in centimetres: the reference point is no part of
// the body and gets no bone, which would stand from the floor to the hips over the legs
// (drawn, the legs were one column); every other joint keeps one bone towards each child.
TEST_F(BvhImport, AFixedReferenceRootIsNoPartOfTheBody)
{
    std::ifstream in(std::string(TV_TEST_BVH_DATA) + "/six_channel_walk.bvh", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    import_result r = import(text.str());
    ASSERT_EQ(r.answer, 0) << message();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(figure(r.document));
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 16);
    EXPECT_EQ(joint_name(skeleton, 0), "Root");
    // Its part object is there (the figure is drawn from the root down) and empty.
    DT_DATA_HEADER_TYPE_STRUCT** reference = skj_joint_object_3d_get_f(skeleton, 0);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(o3_object_points_count_get_f(reference), 0);
    // The hips: bones to both legs and the spine; the chest: neck and both arms.
    for (int16_t joint : {1, 9}) {
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
        ASSERT_NE(object, nullptr) << joint;
        EXPECT_EQ(o3_object_points_count_get_f(object), 72) << joint;
    }
    for (int16_t joint = 2; joint < 16; ++joint) {
        if (joint != 9) {
            EXPECT_NE(skj_joint_object_3d_get_f(skeleton, joint), nullptr) << joint;
        }
    }
    // The hips carry the travel: 5 cm a frame along the file's Z.
    EXPECT_NEAR(fgf_frame_value_get_f(figure(r.document), 7, 3) - fgf_frame_value_get_f(figure(r.document), 0, 3),
                -35 * 0.0254f, 1e-3);

    // A ROOT that moves, one with more than one child, or one away from the origin is a
    // part of the body and keeps its bone.
    const struct {
        const char* what;
        const char* root;
    } kept[] = {
        {"channels", "OFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"},
        {"away from the origin", "OFFSET 0 1 0\nCHANNELS 0\n"},
        {"two children", "OFFSET 0 0 0\nJOINT Other\n{\nOFFSET 1 0 0\nEnd Site\n{\nOFFSET 1 0 0\n}\n}\n"},
    };
    for (const auto& c : kept) {
        import_result k = import(std::string("HIERARCHY\nROOT Root\n{\n") + c.root +
                                 "JOINT Hips\n{\nOFFSET 0 35 0\nEnd Site\n{\nOFFSET 0 5 0\n}\n}\n}\n"
                                 "MOTION\nFrames: 0\nFrame Time: 0.04\n");
        ASSERT_EQ(k.answer, 0) << c.what << ": " << message();
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(fig_figure_get_skel(figure(k.document)), 0);
        ASSERT_NE(object, nullptr) << c.what;
        EXPECT_GE(o3_object_points_count_get_f(object), 24) << c.what;
    }
}

TEST_F(BvhImport, TheFuzzCorpusAndTheFixturesReplayCleanly)
{
    // Truncated and hostile files (counts in the billions, deep nesting, "Frames:" far
    // beyond the text, NUL bytes, numbers out of range) and the ordinary fixtures: each
    // gives a known answer and a dance exactly when it succeeds.
    int files = 0;
    for (const char* folder : {TV_TEST_BVH_DATA "/fuzz_bvh", TV_TEST_BVH_DATA}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().filename().string());
            fuzz_bvh_import_one(root_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++files;
        }
    }
    EXPECT_GT(files, 1);
}

namespace {
// A ROOT with the given number of child JOINTs side by side, each with three rotations
// and an End Site, and two motion lines.
std::string wide_skeleton(int children)
{
    std::string t = "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n"
                    "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
    for (int i = 0; i < children; ++i)
        t += "\tJOINT j" + std::to_string(i) +
             "\n\t{\n\t\tOFFSET 1 2 3\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
             "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 1 0\n\t\t}\n\t}\n";
    t += "}\nMOTION\nFrames: 2\nFrame Time: 0.04\n";
    for (int frame = 0; frame < 2; ++frame) {
        t += "10 20 30 0 0 0";
        for (int i = 0; i < children; ++i) t += frame == 0 ? " 0 0 0" : " 90 0 0";
        t += "\n";
    }
    return t;
}
} // namespace

TEST_F(BvhImport, AVeryWideSkeletonImportsUpToTheJointLimitAndIsRefusedBeyondIt)
{
    // A root with 32,766 children: 32,767 joints and channel records, the most a figure
    // holds. Every child's values are read in their place: the last one turns at frame 1.
    import_result wide = import(wide_skeleton(32766));
    ASSERT_EQ(wide.answer, 0) << message();
    fig_figure_hndl f = figure(wide.document);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(f);
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 32767);
    EXPECT_EQ(joint_name(skeleton, 32766), "j32765");
    expect_quat(orientation(wide.document, 0, 32766), 1, 0, 0, 0, "last child at frame 0");
    expect_quat(orientation(wide.document, 1, 32766), kHalf, 0, 0, kHalf, "last child at frame 1");
    expect_quat(orientation(wide.document, 1, 16000), kHalf, 0, 0, kHalf, "a middle child at frame 1");
    EXPECT_NEAR(fgf_frame_value_get_f(f, 1, 1), 10 * 0.0254f, 1e-5);
    bvh_test_documents_dispose();

    // One more child is one record too many: refused with the reason, no document.
    import_result over = import(wide_skeleton(32767));
    EXPECT_EQ(over.answer, 3);
    EXPECT_EQ(over.document, -1);
    EXPECT_NE(message().find("at most 32,767 joints"), std::string::npos) << message();
}

namespace {
// The progress window as a running import drives it. The host's calls, which the plug-in
// binds by name, are wrapped: every frame's pose key moves the fake tick clock on by one
// tick (a motion read at 60 frames a second), and every progress call is recorded with the
// tick it came at. At the given call a key press lands in the event queue, where the
// status window's own check finds it as the user's cancel.
struct progress_call {
    uint32_t tick;
    int32_t value;
};
std::vector<progress_call> g_progress;
size_t g_key_at_call = 0;
int32_t g_frames_keyed = 0;

bool progress_recorded(int32_t value)
{
    g_progress.push_back({pl::ticks(), value});
    if (g_progress.size() == g_key_at_call) {
        pl::Event e;
        e.what = pl::event_key_down;
        e.message = uint32_t('.');
        pl::post_event(e);
    }
    return stw_status_progress_update_e(value);
}

void pose_keyed_a_tick_later(fig_figure_hndl figure, float frame, QUATERNION* orientations)
{
    ++g_frames_keyed;
    pl::clock_advance(1);
    fgf_frame_all_joints_orientation_set(figure, frame, orientations);
}

// Wraps both calls while it lives; the silent status mode makes a waiting key or click
// the user's cancel.
class progress_watch {
public:
    progress_watch()
    {
        pl::clock_use_fake(true);
        pl::clock_advance(1000);
        progress_.next = ect_callback_function_table_link_f(&progress_);
        pose_.next = ect_callback_function_table_link_f(&pose_);
        stw_status_mode_set(2);
        g_progress.clear();
        g_key_at_call = 0;
        g_frames_keyed = 0;
    }
    ~progress_watch()
    {
        stw_status_mode_reset();
        ect_callback_function_table = ect_last_entry_ptr = progress_.next;
        pl::flush_events(pl::mask_key_down, 0);
        pl::clock_use_fake(false);
    }

private:
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE progress_ {nullptr, "stw_status_progress_update_e",
                                                      reinterpret_cast<ect_function_type>(&progress_recorded), 0};
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE pose_ {nullptr, "fgf_frame_all_joints_orientation_set",
                                                  reinterpret_cast<ect_function_type>(&pose_keyed_a_tick_later), 0};
};
} // namespace

TEST_F(BvhImport, TheProgressWindowRepaintsAtMostThirtyTimesASecondAndEndsFull)
{
    struct {
        int frames;
    } cases[] = {{1}, {2}, {3}, {100}, {601}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        std::vector<std::string> lines(size_t(c.frames), "1 2 3 10 20 30 5 6 7");
        const std::string text = two_joints("Zrotation Xrotation Yrotation", "0.04", lines);
        progress_watch watch;
        import_result r = import(text);
        ASSERT_EQ(r.answer, 0) << message();
        EXPECT_EQ(g_frames_keyed, c.frames);
        ASSERT_FALSE(g_progress.empty());
        // The last state is always shown, however soon it follows the one before.
        EXPECT_EQ(g_progress.back().value, c.frames);
        // Before it: the first frame at once, then no two repaints within 2 ticks (1/30
        // s), and no more than 2 ticks between them while frames keep coming.
        EXPECT_EQ(g_progress.front().value, 0);
        for (size_t i = 1; i + 1 < g_progress.size(); ++i) {
            EXPECT_EQ(g_progress[i].tick - g_progress[i - 1].tick, 2u) << i;
            EXPECT_GT(g_progress[i].value, g_progress[i - 1].value) << i;
        }
        // 60 frames a second: one repaint every other frame, and the full bar.
        EXPECT_EQ(g_progress.size(), size_t((c.frames + 1) / 2 + 1));
    }
}

TEST_F(BvhImport, TheUsersCancelHalfWayLeavesNoDocument)
{
    std::vector<std::string> lines(100, "1 2 3 10 20 30 5 6 7");
    const std::string text = two_joints("Zrotation Xrotation Yrotation", "0.04", lines);
    auto dance_open = [] {
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id) && dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE) return true;
        return false;
    };
    progress_watch watch;
    // Uncancelled, the file opens whole through the same wrappers.
    import_result whole = import(text);
    ASSERT_EQ(whole.answer, 0) << message();
    EXPECT_EQ(fig_figure_max_frames_get(figure(whole.document)), 99);
    const size_t whole_calls = g_progress.size();
    ASSERT_GT(whole_calls, 6u);
    bvh_test_documents_dispose();

    // The key arrives with the sixth progress call, half way through the frames.
    g_progress.clear();
    g_frames_keyed = 0;
    g_key_at_call = 6;
    import_result r = import(text);
    EXPECT_EQ(r.answer, 3);
    EXPECT_EQ(r.document, -1);
    EXPECT_TRUE(em_user_cancelled_f());
    // The call that saw the key was the last: no frame was read after it.
    EXPECT_EQ(g_progress.size(), 6u) << "the import went on after the cancel";
    EXPECT_EQ(g_frames_keyed, g_progress.back().value);
    EXPECT_FALSE(dance_open());
    em_error_reset();
}
