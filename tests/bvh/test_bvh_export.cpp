// The BVH export plug-in, loaded from a plug-ins folder of the test's own beside the
// import plug-in and called through the program's export path: the exact text of a
// small dance, dances written and read back by our import, several figures, frame
// rates, the user's locale, the answers of the export message and an independent reader.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anm_animation_api.h"
#include "bvh_test_host.h"
#include "dn_dance.h"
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
    const std::string written = read_file(root_ + "/small.bvh");
    EXPECT_EQ(written, expected);
    if (std::getenv("TV_BVH_DUMP")) std::ofstream(std::getenv("TV_BVH_DUMP"), std::ios::binary) << written;
}

} // namespace
