// A dance frame through the built-in renderer: the submitters drive OpenGL for real, the
// figure shows where its box projects, and a pick there names its dancer and joint.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "amv_animation_view.h"
#include "da_dance_animate.h"
#include "dn_test_dance.h"
#include "dn_test_figure.h"
#include "drf_dancer_frame.h"
#include "mm_memory_mgr.h"
#include "render_test_util.h"
#include "sub_submitters.h"

using namespace dn_test;

namespace {

// A part object that is a closed box of six square faces, 1/8 wide and deep and `high`
// high standing on its joint (skeleton units; points in 1/16384).
void give_solid_box(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, float high)
{
    pob_part_object_types_register();
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    ASSERT_NE(object, nullptr);
    const float w = 1.0f / 16;
    const coord3 c[8] = {{-w, 0, -w}, {w, 0, -w}, {w, high, -w}, {-w, high, -w},
                         {-w, 0, w},  {w, 0, w},  {w, high, w},  {-w, high, w}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    ASSERT_FALSE(o3_object_points_count_set_e(object, 24));
    o3_object_points_lock(object);
    coord3* p = o3_object_points_get_f(object);
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) p[f * 4 + k] = c[faces[f][k]];
    o3_object_points_unlock(object);
    for (int f = 0; f < 6; ++f) o3_object_geom_add_e(object, f * 4, O3_OBJECT_GEOM_KIND_POLYGON);
    o3_object_geom_point_count_set(object);
    o3_object_unitize(object, 1.0);
    const UN_COORD3 units[2] = {{int16_t(-1024), 0, int16_t(-1024)}, {1024, int16_t(high * 16384), 1024}};
    o3_object_unit_bounds_set(object, units);
    const coord3 bounds[2] = {c[0], c[6]};
    o3_object_bounds_set(object, bounds);
    skj_joint_object_3d_set_e(skeleton, joint, object);
}

// Three joints in a chain, 1/8 apart, each with a solid box 1/8 high.
DT_DATA_DIRECTORY_TYPE_STRUCT** boxes_chain(int16_t n)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (int16_t j = 0; j < n; ++j) add_joint(skeleton, int16_t(j - 1), {0, int16_t(j == 0 ? 0 : 2048), 0});
    sk_skeleton_hndl_edit_end_f(skeleton);
    for (int16_t j = 0; j < n; ++j) give_solid_box(skeleton, j, 1.0f / 8);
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
    amv_playback_hooks_install();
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
    da_animate_data_hndl_type record = dn_dance_animate_initialize_f(doc, nullptr, nullptr, 0, 8, nullptr, false);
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
