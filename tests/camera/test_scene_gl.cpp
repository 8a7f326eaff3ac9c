// A dance frame through the built-in renderer: the submitters drive OpenGL for real, the
// figure shows where its box projects, and a pick there names its dancer and joint. Joint
// textures go the whole way: a pixmap written as PNG keeps its pixels, a figure textured
// from that file shows it, and a damaged picture leaves the joint plain.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "solid_figure.h"
#include "amv_animation_view.h"
#include "bench_figure.h"
#include "da_dance_animate.h"
#include "dn_test_dance.h"
#include "dn_test_figure.h"
#include "drf_dancer_frame.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fm_files.h"
#include "hms_human_skeleton.h"
#include "ief_image_file_write.h"
#include "iif_image_files.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "pix_pixmap.h"
#include "qt_quaternion.h"
#include "render_test_util.h"
#include "sub_submitters.h"
#include "tv_test_support.h"
#include "uq_quaternion.h"

using namespace dn_test;

namespace {

// Three joints in a chain, 1/8 apart, each with a solid box 1/8 high.
DT_DATA_DIRECTORY_TYPE_STRUCT** boxes_chain(int16_t n)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (int16_t j = 0; j < n; ++j) add_joint(skeleton, int16_t(j - 1), {0, int16_t(j == 0 ? 0 : 2048), 0});
    sk_skeleton_hndl_edit_end_f(skeleton);
    pob_part_object_types_register();
    for (int16_t j = 0; j < n; ++j) solid_figure::give_solid_box(skeleton, j, 1.0f / 16, 1.0f / 8);
    sk_skeleton_height_calculate(skeleton);
    return skeleton;
}

// The column and row where a point of the scene lands in a 200 x 200 view: the camera
// sits at the origin looking along +z under a vertical field of one radian.
int column_of(const coord3& p) { return int(std::lround(100 + 100 * p.x / (p.z * std::tan(0.5)))); }
int row_of(const coord3& p) { return int(std::lround(100 - 100 * p.y / (p.z * std::tan(0.5)))); }

} // namespace

class SceneGl : public DanceTest {};

TEST_F(SceneGl, AFigureIsDrawnWhereItsBoxProjectsAndAPickNamesItsJoint)
{
    bound_renderer b(200, 200);
    ASSERT_EQ(b.bind_status, 0);
    colour4f white{1, 1, 1, 1};
    ASSERT_EQ(b.r->ambient_light_create_f(0.8f, &white), 0);
    const int32_t doc = new_dance();
    ASSERT_NE(dn_dancer_add_f(doc, boxes_chain(3)), nullptr);
    ASSERT_NE(dn_dancer_add_f(doc, boxes_chain(3)), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 1);
    dr_dancer_pin_to_floor_set(dancer, false);
    dr_dancer_pin_to_floor_set(dn_dancer_hndl_indexed_get_f(doc, 0), false);
    // Dancer 0 stays out of sight behind the camera.
    drf_dancer_frame_location_set(dn_dancer_hndl_indexed_get_f(doc, 0), 0, 0.0f, -5.0f, 1);
    // Dancer 1's box is centred on (1.5, 0, 5), right of the view's centre.
    drf_dancer_frame_location_set(dancer, 0, 0.0f, 0.0f, 1);
    coord3 box[2];
    ASSERT_TRUE(drf_dancer_frame_bounding_box_get_f(dancer, 0.0f, box));
    const coord3 centre{(box[0].x + box[1].x) / 2, (box[0].y + box[1].y) / 2, (box[0].z + box[1].z) / 2};
    drf_dancer_frame_location_set(dancer, 0, 1.5f - centre.x, 5.0f - centre.z, 1);
    drf_dancer_frame_altitude_set(dancer, 0, -centre.y, 1);
    ASSERT_TRUE(drf_dancer_frame_bounding_box_get_f(dancer, 0.0f, box));
    const coord3 middle{(box[0].x + box[1].x) / 2, (box[0].y + box[1].y) / 2, (box[0].z + box[1].z) / 2};
    ASSERT_NEAR(middle.x, 1.5, 1e-3);
    ASSERT_NEAR(middle.z, 5.0, 1e-3);

    asb_animation_submit_class frame(b.r.get(), doc);
    ASSERT_TRUE(frame.submit_f());
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    const int x = column_of(middle), y = row_of(middle);
    EXPECT_NEAR(x, 155, 1);
    const bgra figure = pixel_at(pixmap, x, y);
    EXPECT_GT(figure.r + figure.g + figure.b, 150) << "the lit grey figure";
    // Its mirror image left of the centre, and the corners, show the background.
    for (const auto& [px, py] : {std::pair{200 - x, y}, std::pair{5, 5}, std::pair{194, 194}}) {
        const bgra empty = pixel_at(pixmap, px, py);
        EXPECT_LT(empty.r + empty.g + empty.b, 30) << px << "," << py;
    }

    // A pick at that pixel.
    ASSERT_EQ(b.r->selection_start_f(), 0);
    ASSERT_EQ(b.r->click_f(int16_t(x), int16_t(y), 0, 0), 0);
    ASSERT_TRUE(frame.submit_f());
    int32_t count = 0;
    int32_t* names = nullptr;
    ASSERT_EQ(b.r->selection_end_f(&count, &names), 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(names, nullptr);
    int32_t figure_id = -1, joint = -1;
    figure_selection_decode(names[0], &figure_id, &joint);
    mm_pointer_dispose(reinterpret_cast<char*>(names));
    EXPECT_EQ(figure_id, dr_dancer_id_get_f(dancer));
    // The joint whose own box holds the middle of the figure.
    int16_t expected = -1;
    for (int16_t j = 0; j < 3; ++j) {
        coord3 part[2];
        ASSERT_TRUE(drf_dancer_frame_joint_bounding_box_get_f(dancer, 0.0f, j, part));
        if (part[0].y <= middle.y && middle.y < part[1].y) expected = j;
    }
    EXPECT_EQ(joint, expected);
}

namespace {

// The mean column of the pixels brighter than the background, -1 when none.
double lit_mean_column(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap)
{
    double sum = 0;
    int64_t count = 0;
    for (int32_t y = 0; y < pixmap->height; ++y)
        for (int32_t x = 0; x < pixmap->width; ++x) {
            const bgra p = pixel_at(pixmap, x, y);
            if (p.r + p.g + p.b > 60) {
                sum += x;
                ++count;
            }
        }
    return count ? sum / double(count) : -1.0;
}

} // namespace

TEST_F(SceneGl, PlaybackDrawsEachFrameThroughTheSubmittersAndTheFiguresMove)
{
    bound_renderer b(200, 200);
    ASSERT_EQ(b.bind_status, 0);
    colour4f white{1, 1, 1, 1};
    ASSERT_EQ(b.r->ambient_light_create_f(0.8f, &white), 0);
    const int32_t doc = new_dance();
    for (int d = 0; d < 2; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, boxes_chain(3));
        ASSERT_NE(dancer, nullptr);
        dr_dancer_pin_to_floor_set(dancer, false);
        // From the left half to the right, one a little higher than the other.
        drf_dancer_frame_location_set(dancer, 0, -1.2f + 0.4f * float(d), 5.0f, 1);
        drf_dancer_frame_location_set(dancer, 8, 0.8f + 0.4f * float(d), 5.0f, 1);
        drf_dancer_frame_altitude_set(dancer, 0, -0.2f + 0.1f * float(d), 1);
        drf_dancer_frame_turn_set(dancer, 0, 0.0f, 1);
        drf_dancer_frame_turn_set(dancer, 8, 90.0f, 1);
    }
    dn_dance_frame_rate_set(doc, 3600);
    amv_figure_submit_sink_class sink;
    da_animate_data_hndl_type record = dn_dance_animate_initialize_f(doc, &sink, nullptr, 0, 8, nullptr, false);
    ASSERT_NE(record, nullptr);
    da_animate_data_get(record)->head.use_timer = 0;
    da_animate_data_get(record)->frame_number_updates = 0;
    da_dance_animate_frame_rate_set(record, 3600, 1.0f);
    da_dance_animate_renderer_set(record, b.r.get());
    const char* folder = std::getenv("TV_SCENE_FRAMES_DIR");
    std::vector<double> columns;
    int16_t result = DA_FRAME_DRAWN;
    for (int calls = 0; result == DA_FRAME_DRAWN && calls < 100; ++calls) {
        ASSERT_EQ(b.r->rendering_start_f(), 0);
        result = daf_dance_animate_frame_f(record, nullptr, daf_current_time_get_f(record));
        ASSERT_EQ(b.r->rendering_stop_f(), 0);
        if (result != DA_FRAME_DRAWN && result != DA_FRAME_LAST) break;
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
        ASSERT_NE(pixmap, nullptr);
        columns.push_back(lit_mean_column(pixmap));
        if (folder) {
            QImage image(static_cast<const uchar*>(pixmap->pixels), pixmap->width, pixmap->height,
                         pixmap->row_bytes, QImage::Format_RGB32);
            image.save(QString::fromStdString(std::string(folder) + "/frame_" + std::to_string(calls) + ".png"));
        }
    }
    da_dance_animate_renderer_set(record, nullptr);
    da_dance_animate_data_dispose(record);
    ASSERT_GE(columns.size(), 6u);
    for (double c : columns) EXPECT_GE(c, 0.0) << "every frame shows the figures";
    // Both figures travel two metres to the right at five metres: about 73 columns.
    EXPECT_NEAR(columns.back() - columns.front(), 73.0 * double(columns.size() - 2) / 8.0, 25.0);
    for (size_t i = 1; i < columns.size(); ++i) EXPECT_GE(columns[i], columns[i - 1] - 0.5) << i;
}

// ---- the reference figure ----
//
// The generated figure stands one body height (1.7272727 m, 16384 table units) tall on
// the floor, facing -z. The expected places below come from its joint table, summed by
// hand: joint 19 (thorax_1) sits 13514 units up; the right sternum drops 242, so the
// right shoulder is at (-1744, 13272, 0); the upper arm is 3102 long and the forearm
// 2617; the vertex tops the head at 16368. The camera is a fresh animation view's: eye
// depth origin / 2000 - 10 with origin 5000 (-7.5), pans (0, -1), under a vertical field
// of one radian.

namespace {

constexpr double kMetresPerUnit = 1.7272727 / 16384.0;
constexpr int16_t kFigureView = 400;

// A figure-space point (table units) of a dancer standing at floor place (x, z) metres.
coord3 figure_point(double x_units, double y_units, float at_x, float at_z)
{
    return {float(at_x + x_units * kMetresPerUnit), float(y_units * kMetresPerUnit), at_z};
}

// Where a scene point lands in the square view under the fresh view's camera.
std::pair<int, int> fresh_view_pixel(const coord3& p)
{
    const double depth = double(p.z) + 7.5;
    const double half = kFigureView / 2.0;
    const double scale = half / (depth * std::tan(0.5));
    return {int(std::lround(half + double(p.x) * scale)), int(std::lround(half - (double(p.y) - 1.0) * scale))};
}

void fresh_view_camera(llri_low_level_renderer_intf* r)
{
    r->camera_translate_f(LLR_AXIS_Z, 5000.0f / 2000.0f - 10.0f);
    r->camera_translate_f(LLR_AXIS_X, 0.0f);
    r->camera_translate_f(LLR_AXIS_Y, -1.0f);
}

bool lit(const bgra& p) { return p.r + p.g + p.b > 60; }

// Every joint at rest but the listed ones, turned about z by the given degrees.
std::vector<UQ_QUATERNION> pose_of(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   std::initializer_list<std::pair<int16_t, double>> turned)
{
    std::vector<UQ_QUATERNION> units(size_t(ky_key_frame_joint_count_get_f(dancer)));
    quaternion rest{1.0f, {0.0f, 0.0f, 0.0f}};
    for (UQ_QUATERNION& u : units) uq_convert_float_to_unit(&u, &rest);
    for (const auto& [joint, degrees] : turned) {
        quaternion q;
        qt_rotatez(&q, float(degrees * M_PI / 180.0));
        uq_convert_float_to_unit(&units[size_t(joint)], &q);
    }
    return units;
}

void save_frame(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap, const char* folder, const std::string& name)
{
    if (!folder) return;
    QImage image(static_cast<const uchar*>(pixmap->pixels), pixmap->width, pixmap->height, pixmap->row_bytes,
                 QImage::Format_RGB32);
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"))) << name;
}

} // namespace

class ReferenceFigureGl : public SceneGl {
protected:
    void SetUp() override
    {
        SceneGl::SetUp();
        ASSERT_TRUE(bench_reference_figure_ready());
        human_ = hms_human_skeleton_get_f();
        ASSERT_NE(human_, nullptr);
    }
    void TearDown() override
    {
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        em_error_reset();
        SceneGl::TearDown();
    }
    DT_DATA_HEADER_TYPE_STRUCT** add_figure(int32_t document)
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, dt_data_duplicate_f(human_));
        EXPECT_NE(dancer, nullptr);
        return dancer;
    }
    DT_DATA_HEADER_TYPE_STRUCT** human_ = nullptr;
};

TEST_F(ReferenceFigureGl, APosedFigureIsDrawnWhereItsJointsStandAndAPickNamesTheForearm)
{
    bound_renderer b(kFigureView, kFigureView);
    ASSERT_EQ(b.bind_status, 0);
    colour4f white{1, 1, 1, 1};
    ASSERT_EQ(b.r->ambient_light_create_f(0.8f, &white), 0);
    fresh_view_camera(b.r.get());
    const int32_t doc = new_dance();
    add_figure(doc);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = add_figure(doc);
    ASSERT_NE(dancer, nullptr);
    // The first dancer stands behind the camera; the second 3 m in front of it, its right
    // arm raised out sideways (the right shoulder turned -90 degrees about z).
    drf_dancer_frame_location_set(dn_dancer_hndl_indexed_get_f(doc, 0), 0, 0.0f, -12.0f, 1);
    const float at_x = 0.0f, at_z = -4.5f;
    drf_dancer_frame_location_set(dancer, 0, at_x, at_z, 1);
    put_angles(dancer, 0, pose_of(dancer, {{10, -90.0}}));

    asb_animation_submit_class frame(b.r.get(), doc);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    ASSERT_TRUE(frame.submit_f());
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    save_frame(pixmap, std::getenv("TV_SCENE_FRAMES_DIR"), "posed_figure");

    // Middle of the raised right forearm: x -1744 - 3102 - 2617 / 2, at shoulder height.
    const auto forearm = fresh_view_pixel(figure_point(-6154.5, 13272, at_x, at_z));
    struct place {
        const char* what;
        std::pair<int, int> pixel;
        bool drawn;
    };
    const place places[] = {
        {"the raised right forearm", forearm, true},
        {"the right upper arm, out sideways", fresh_view_pixel(figure_point(-1744 - 1551, 13272, at_x, at_z)), true},
        {"the left forearm, hanging", fresh_view_pixel(figure_point(1744, (10170 + 7553) / 2.0, at_x, at_z)), true},
        {"the chest", fresh_view_pixel(figure_point(0, 12000, at_x, at_z)), true},
        {"the head", fresh_view_pixel(figure_point(0, 15500, at_x, at_z)), true},
        {"the right shank", fresh_view_pixel(figure_point(-824, 2500, at_x, at_z)), true},
        {"where a raised left forearm would be", fresh_view_pixel(figure_point(6154.5, 13272, at_x, at_z)), false},
        {"where the right forearm hangs at rest", fresh_view_pixel(figure_point(-2300, 8861.5, at_x, at_z)), false},
        {"above the head", fresh_view_pixel(figure_point(0, 17300, at_x, at_z)), false},
        // The fingertip reaches 7463 + 678 + 824 = 8965 out from the middle.
        {"beyond the right fingertip", fresh_view_pixel(figure_point(-10000, 13272, at_x, at_z)), false},
    };
    for (const place& p : places) {
        const auto [x, y] = p.pixel;
        ASSERT_TRUE(x >= 2 && x < kFigureView - 2 && y >= 2 && y < kFigureView - 2) << p.what;
        // Within a pixel's tolerance: the sample or one of its four neighbours.
        int hits = 0;
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
            hits += lit(pixel_at(pixmap, x + dx, y + dy)) ? 1 : 0;
        if (p.drawn) EXPECT_GT(hits, 0) << p.what << " at " << x << "," << y;
        else EXPECT_EQ(hits, 0) << p.what << " at " << x << "," << y;
    }

    // A pick at the raised forearm names the second dancer and the joint whose part is
    // the forearm: the right elbow, 11.
    ASSERT_EQ(b.r->selection_start_f(), 0);
    ASSERT_EQ(b.r->click_f(int16_t(forearm.first), int16_t(forearm.second), 0, 0), 0);
    ASSERT_TRUE(frame.submit_f());
    int32_t count = 0;
    int32_t* names = nullptr;
    ASSERT_EQ(b.r->selection_end_f(&count, &names), 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(names, nullptr);
    int32_t figure_id = -1, joint = -1;
    figure_selection_decode(names[0], &figure_id, &joint);
    EXPECT_EQ(names[0], dr_dancer_id_get_f(dancer) * 32000 + 11);
    mm_pointer_dispose(reinterpret_cast<char*>(names));
    EXPECT_EQ(figure_id, dr_dancer_id_get_f(dancer));
    EXPECT_EQ(joint, 11);
}

// Two figures with keys, played through the submitters and the real renderer: the left
// one walks 0.8 m to the right, the right one raises both arms out sideways. With
// TV_SCENE_FRAMES_DIR set, every frame is written there as a PNG.
TEST_F(ReferenceFigureGl, APlayedDanceOfTwoFiguresShowsTheWalkAndTheRaisedArms)
{
    bound_renderer b(kFigureView, kFigureView);
    ASSERT_EQ(b.bind_status, 0);
    colour4f white{1, 1, 1, 1};
    ASSERT_EQ(b.r->ambient_light_create_f(0.8f, &white), 0);
    fresh_view_camera(b.r.get());
    const int32_t doc = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** walker = add_figure(doc);
    DT_DATA_HEADER_TYPE_STRUCT** raiser = add_figure(doc);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(raiser, nullptr);
    const float z = -4.5f, walk_from = -1.2f, walk_to = -0.4f, raiser_x = 0.6f;
    drf_dancer_frame_location_set(walker, 0, walk_from, z, 1);
    drf_dancer_frame_location_set(walker, 8, walk_to, z, 1);
    drf_dancer_frame_location_set(raiser, 0, raiser_x, z, 1);
    drf_dancer_frame_location_set(raiser, 8, raiser_x, z, 1);
    put_angles(raiser, 0, pose_of(raiser, {}));
    put_angles(raiser, 8, pose_of(raiser, {{10, -90.0}, {15, 90.0}}));

    dn_dance_frame_rate_set(doc, 3600);
    amv_figure_submit_sink_class sink;
    da_animate_data_hndl_type record = dn_dance_animate_initialize_f(doc, &sink, nullptr, 0, 8, nullptr, false);
    ASSERT_NE(record, nullptr);
    da_animate_data_get(record)->head.use_timer = 0;
    da_animate_data_get(record)->frame_number_updates = 0;
    da_dance_animate_frame_rate_set(record, 3600, 1.0f);
    da_dance_animate_renderer_set(record, b.r.get());
    const char* folder = std::getenv("TV_SCENE_FRAMES_DIR");

    // Each drawn frame, by its number: what the sampled places showed.
    struct sampled {
        int32_t frame;
        bool walker_at_start, walker_at_end, right_arm_raised, left_arm_raised, left_arm_hanging;
    };
    const auto chest = [&](float x) { return fresh_view_pixel(figure_point(0, 12000, x, z)); };
    const auto raised = [&](double side) { return fresh_view_pixel(figure_point(side * 6154.5, 13272, raiser_x, z)); };
    const auto hanging = fresh_view_pixel(figure_point(1744, (10170 + 7553) / 2.0, raiser_x, z));
    std::vector<sampled> frames;
    int16_t result = DA_FRAME_DRAWN;
    for (int calls = 0; result == DA_FRAME_DRAWN && calls < 100; ++calls) {
        ASSERT_EQ(b.r->rendering_start_f(), 0);
        // One tick a call at 3600 frames a minute: the tick is the frame whose pose is drawn.
        const int32_t number = daf_current_time_get_f(record);
        result = daf_dance_animate_frame_f(record, nullptr, number);
        ASSERT_EQ(b.r->rendering_stop_f(), 0);
        if (result != DA_FRAME_DRAWN && result != DA_FRAME_LAST) break;
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
        ASSERT_NE(pixmap, nullptr);
        const auto at = [&](std::pair<int, int> p) { return lit(pixel_at(pixmap, p.first, p.second)); };
        frames.push_back({number, at(chest(walk_from)), at(chest(walk_to)), at(raised(-1)), at(raised(1)), at(hanging)});
        save_frame(pixmap, folder, "dance_frame_" + std::to_string(number));
    }
    da_dance_animate_renderer_set(record, nullptr);
    da_dance_animate_data_dispose(record);

    // Frames 0 to 8, each drawn once.
    ASSERT_EQ(frames.size(), 9u);
    const sampled& first = frames.front();
    const sampled& last = frames.back();
    EXPECT_EQ(first.frame, 0);
    EXPECT_EQ(last.frame, 8);
    // Frame 0: the walker at its start, arms down; frame 8: walked, arms out.
    EXPECT_TRUE(first.walker_at_start);
    EXPECT_FALSE(first.walker_at_end);
    EXPECT_FALSE(first.right_arm_raised);
    EXPECT_FALSE(first.left_arm_raised);
    EXPECT_TRUE(first.left_arm_hanging);
    EXPECT_FALSE(last.walker_at_start);
    EXPECT_TRUE(last.walker_at_end);
    EXPECT_TRUE(last.right_arm_raised);
    EXPECT_TRUE(last.left_arm_raised);
    EXPECT_FALSE(last.left_arm_hanging);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i].frame, frames[i - 1].frame);
}

// ---- joint textures: PNG files and the textured figure ----

namespace {

// A PNG decoder written from the file format alone (chunks, zlib data, the five row
// filters), so that what the image writer produced is read without the platform's
// image plug-ins. Eight-bit grey, grey with alpha, RGB and RGBA, not interlaced.
struct decoded_png {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // R, G, B, A per pixel, top row first
};

uint32_t big_endian_word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Empty when decoded; otherwise what is wrong.
std::string png_decode(const std::string& path, decoded_png& out)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return "no PNG signature";
    int colour_type = -1, channels = 0;
    std::vector<uint8_t> compressed;
    bool ended = false;
    for (size_t at = 8; !ended;) {
        if (at + 12 > file.size()) return "truncated chunk";
        const uint32_t length = big_endian_word(&file[at]);
        if (length > file.size() - at - 12) return "chunk longer than the file";
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = type + 4;
        if (crc32(crc32(0, nullptr, 0), type, length + 4) != big_endian_word(data + length)) return "bad chunk CRC";
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            if (length != 13) return "bad IHDR";
            out.width = int32_t(big_endian_word(data));
            out.height = int32_t(big_endian_word(data + 4));
            colour_type = data[9];
            if (data[8] != 8 || data[12] != 0) return "not 8-bit non-interlaced";
            channels = colour_type == 0 ? 1 : colour_type == 4 ? 2 : colour_type == 2 ? 3 : colour_type == 6 ? 4 : 0;
            if (!channels) return "colour type " + std::to_string(colour_type);
        } else if (name == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!channels || out.width <= 0 || out.height <= 0) return "no header";
    const size_t stride = size_t(out.width) * size_t(channels);
    std::vector<uint8_t> raw((stride + 1) * size_t(out.height));
    uLongf raw_size = uLongf(raw.size());
    if (uncompress(raw.data(), &raw_size, compressed.data(), uLong(compressed.size())) != Z_OK || raw_size != raw.size())
        return "bad image data";
    std::vector<uint8_t> previous(stride, 0), row(stride);
    out.rgba.clear();
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* line = &raw[size_t(y) * (stride + 1)];
        const uint8_t filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= size_t(channels) ? row[i - size_t(channels)] : 0;
            const int b = previous[i];
            const int c = i >= size_t(channels) ? previous[i - size_t(channels)] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: predicted = 0; break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: return "row filter " + std::to_string(filter);
            }
            row[i] = uint8_t(line[i + 1] + predicted);
        }
        for (int32_t x = 0; x < out.width; ++x) {
            const uint8_t* p = &row[size_t(x) * size_t(channels)];
            if (channels <= 2) out.rgba.insert(out.rgba.end(), {p[0], p[0], p[0], channels == 2 ? p[1] : uint8_t(255)});
            else out.rgba.insert(out.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t(255)});
        }
        previous = row;
    }
    return {};
}

// A joint texture's pixmap: words 0x00RRGGBB (the alpha byte of a texture is clear), top row
// first.
pix_pixmap_hndl texture_pixmap(int32_t width, int32_t height, const std::vector<uint32_t>& words)
{
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    EXPECT_NE(pixmap, nullptr);
    if (!pixmap) return nullptr;
    EXPECT_TRUE(pix_pixmap_set(pixmap, width, height, 32, 0));
    pix_pixel_component_type* image = pix_pixmap_image_lock_f(pixmap);
    for (size_t i = 0; i < words.size(); ++i) image[i] = pix_pixel_component_type(words[i]);
    pix_pixmap_image_unlock(pixmap);
    return pixmap;
}

std::vector<uint32_t> words_of(pix_pixmap_hndl pixmap)
{
    std::vector<uint32_t> out;
    pix_pixel_component_type* image = pix_pixmap_image_lock_f(pixmap);
    if (!image) return out;
    for (int32_t i = 0; i < (*pixmap)->width * (*pixmap)->height; ++i) out.push_back(uint32_t(image[i]));
    pix_pixmap_image_unlock(pixmap);
    return out;
}

const int32_t kPngFormat = int32_t(fourcc("PNG "));

} // namespace

// The image formats of the platform, registered as at start-up, and a private folder for
// the files.
class TexturedFigureGl : public ReferenceFigureGl {
protected:
    void SetUp() override
    {
        ReferenceFigureGl::SetUp();
        pix_pixmap_types_register();
        jat_joint_attributes_types_register();
        flt_test_reset();
        iif_image_import_filters_register();
        ASSERT_TRUE(qtg_export_file_formats_register_f());
        folder_ = tv_test_temp_dir();
    }
    void TearDown() override
    {
        flt_test_reset();
        ReferenceFigureGl::TearDown();
    }
    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& name)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (folder_ + "/" + name).c_str()));
        return file;
    }
    std::string folder_;
};

TEST_F(TexturedFigureGl, ATexturePixmapWrittenAsPngKeepsItsPixelsInOrder)
{
    // Three columns, two rows, every byte different: a swapped channel, a mirrored row or a
    // flipped picture each changes what is read back.
    const std::vector<uint32_t> words = {0x00FF0000, 0x0000FF00, 0x000000FF,  // red, green, blue
                                         0x00123456, 0x00FFFFFF, 0x00A0B0C0};
    pix_pixmap_hndl pixmap = texture_pixmap(3, 2, words);
    ASSERT_NE(pixmap, nullptr);
    const FM_FILE_IDENTIFIER_TYPE file = file_at("texture.png");
    ASSERT_TRUE(ief_image_file_write_f(&file, pixmap, kPngFormat)) << em_error_occurred_f();

    decoded_png png;
    ASSERT_EQ(png_decode(folder_ + "/texture.png", png), "");
    ASSERT_EQ(png.width, 3);
    ASSERT_EQ(png.height, 2);
    const uint8_t expected[6][3] = {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF},
                                    {0x12, 0x34, 0x56}, {0xFF, 0xFF, 0xFF}, {0xA0, 0xB0, 0xC0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(png.rgba[size_t(i) * 4 + 0], expected[i][0]);
        EXPECT_EQ(png.rgba[size_t(i) * 4 + 1], expected[i][1]);
        EXPECT_EQ(png.rgba[size_t(i) * 4 + 2], expected[i][2]);
        // A texture's clear alpha byte is not coverage: the file's pixels are opaque.
        EXPECT_EQ(png.rgba[size_t(i) * 4 + 3], 255);
    }

    // Read back through the image-import filters: the same words, top row first.
    pix_pixmap_hndl back = iif_image_file_read_f(&file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ((*back)->width, 3);
    EXPECT_EQ((*back)->height, 2);
    EXPECT_EQ((*back)->row_bytes, 12);
    EXPECT_EQ(words_of(back), words);
    EXPECT_FALSE(em_error_occurred_f());
    pix_pixmap_dispose(back);
    pix_pixmap_dispose(pixmap);
}

namespace {

bool near_colour(const bgra& p, uint32_t rgb)
{
    return std::abs(p.r - int((rgb >> 16) & 0xFF)) <= 12 && std::abs(p.g - int((rgb >> 8) & 0xFF)) <= 12 &&
           std::abs(p.b - int(rgb & 0xFF)) <= 12;
}
bool same_colour(const bgra& a, const bgra& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The joint drawn in front at the pixel, -1 when none.
int32_t joint_picked_at(llri_low_level_renderer_intf* r, asb_animation_submit_class& frame, std::pair<int, int> at)
{
    if (r->selection_start_f() != 0 || r->click_f(int16_t(at.first), int16_t(at.second), 0, 0) != 0) return -1;
    if (!frame.submit_f()) return -1;
    int32_t count = 0;
    int32_t* names = nullptr;
    if (r->selection_end_f(&count, &names) != 0 || count < 1 || !names) return -1;
    int32_t figure = -1, joint = -1;
    figure_selection_decode(names[0], &figure, &joint);
    mm_pointer_dispose(reinterpret_cast<char*>(names));
    return joint;
}

} // namespace

// A figure textured from image files on two joints: each joint shows its own file's colour
// where it is drawn and the rest of the figure keeps its colours. A picture found damaged
// is reported, and from then on its joint is drawn in its own colour again while the
// other texture stays.
TEST_F(TexturedFigureGl, ATexturedFigureShowsEachPictureOnItsJointAndADamagedOneDrawsPlain)
{
    dtu_test_reset();
    bound_renderer b(kFigureView, kFigureView);
    ASSERT_EQ(b.bind_status, 0);
    colour4f white{1, 1, 1, 1};
    ASSERT_EQ(b.r->ambient_light_create_f(0.8f, &white), 0);
    fresh_view_camera(b.r.get());
    const int32_t doc = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = add_figure(doc);
    ASSERT_NE(dancer, nullptr);
    const float at_x = 0.0f, at_z = -4.5f;
    drf_dancer_frame_location_set(dancer, 0, at_x, at_z, 1);
    asb_animation_submit_class frame(b.r.get(), doc);
    const auto chest = fresh_view_pixel(figure_point(0, 12000, at_x, at_z));
    const auto head = fresh_view_pixel(figure_point(0, 15500, at_x, at_z));
    const auto shank = fresh_view_pixel(figure_point(-824, 2500, at_x, at_z));
    const char* folder = std::getenv("TV_SCENE_FRAMES_DIR");
    // Each drawn frame's colours at the three places.
    struct seen {
        bgra chest, head, shank;
    };
    const auto draw = [&](const char* name) -> seen {
        EXPECT_EQ(b.r->rendering_start_f(), 0);
        EXPECT_TRUE(frame.submit_f());
        EXPECT_EQ(b.r->rendering_stop_f(), 0);
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
        EXPECT_NE(pixmap, nullptr);
        if (!pixmap) return {};
        save_frame(pixmap, folder, name);
        return {pixel_at(pixmap, chest.first, chest.second), pixel_at(pixmap, head.first, head.second),
                pixel_at(pixmap, shank.first, shank.second)};
    };

    const seen plain = draw("untextured_figure");
    for (const bgra& p : {plain.chest, plain.head, plain.shank}) ASSERT_TRUE(lit(p));
    const int32_t chest_joint = joint_picked_at(b.r.get(), frame, chest);
    const int32_t head_joint = joint_picked_at(b.r.get(), frame, head);
    ASSERT_GE(chest_joint, 0);
    ASSERT_GE(head_joint, 0);
    ASSERT_NE(chest_joint, head_joint);

    // Two one-colour pictures, hand-picked and unlike the figure's own colours: a brick
    // red and a deep blue, written as PNG files and given to the joints from those files.
    const uint32_t brick = 0xC8281E, deep_blue = 0x1E32C8;
    ASSERT_FALSE(near_colour(plain.chest, brick));
    ASSERT_FALSE(near_colour(plain.head, deep_blue));
    struct picture {
        const char* file;
        uint32_t colour;
        int32_t joint;
    };
    for (const picture& p : {picture{"brick.png", brick, chest_joint}, picture{"deep_blue.png", deep_blue, head_joint}}) {
        pix_pixmap_hndl source = texture_pixmap(8, 8, std::vector<uint32_t>(64, p.colour));
        const FM_FILE_IDENTIFIER_TYPE file = file_at(p.file);
        ASSERT_TRUE(ief_image_file_write_f(&file, source, kPngFormat)) << p.file;
        pix_pixmap_dispose(source);
        pix_pixmap_hndl given = jot_joint_texture_set_from_file_f(dancer, int16_t(p.joint), &file);
        ASSERT_NE(given, nullptr) << p.file;
        EXPECT_EQ(words_of(given), std::vector<uint32_t>(64, p.colour)) << p.file;
    }
    ASSERT_FALSE(em_error_occurred_f());

    const seen textured = draw("textured_figure");
    EXPECT_TRUE(near_colour(textured.chest, brick)) << textured.chest.r << " " << textured.chest.g << " " << textured.chest.b;
    EXPECT_TRUE(near_colour(textured.head, deep_blue)) << textured.head.r << " " << textured.head.g << " " << textured.head.b;
    EXPECT_TRUE(same_colour(textured.shank, plain.shank));

    // The chest's stored picture now claims longer rows than its image holds. The frame
    // that meets it reports it and no longer shows the picture uploaded before; the frames
    // after draw the chest in its own colour.
    pix_pixmap_hndl chest_pixmap =
        jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer, int16_t(chest_joint)));
    ASSERT_NE(chest_pixmap, nullptr);
    (*chest_pixmap)->row_bytes = 8 * 4 + 4;
    const seen met = draw("damaged_texture_met");
    EXPECT_TRUE(em_error_occurred_f()) << "the dropped picture is reported";
    em_error_reset();
    EXPECT_TRUE(same_colour(met.chest, plain.chest)) << met.chest.r << " " << met.chest.g << " " << met.chest.b;
    const seen after = draw("damaged_texture_dropped");
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(same_colour(after.chest, plain.chest)) << after.chest.r << " " << after.chest.g << " " << after.chest.b;
    EXPECT_TRUE(near_colour(after.head, deep_blue));
    EXPECT_TRUE(same_colour(after.shank, plain.shank));
    EXPECT_EQ(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer, int16_t(chest_joint))), nullptr);
    EXPECT_NE(jot_joint_texture_get_from_dancer_f(dancer, int16_t(chest_joint)), nullptr) << "the texture record stays";

    // The head's texture taken away: the head is drawn in its own colour again, not with
    // the picture uploaded for it before.
    jat_joint_attrib_group_array_hndl_type head_group = jat_attrib_group_get_from_dancer_f(dancer, int16_t(head_joint));
    ASSERT_TRUE(jot_joint_texture_dispose_from_group_f(head_group, jot_joint_texture_get_f(head_group)));
    ASSERT_EQ(jot_joint_texture_get_f(head_group), nullptr);
    const seen removed = draw("texture_removed");
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(same_colour(removed.head, plain.head)) << removed.head.r << " " << removed.head.g << " " << removed.head.b;
    EXPECT_TRUE(same_colour(removed.chest, plain.chest));
}
