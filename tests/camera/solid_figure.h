// Figures for picking tests: joints carrying closed boxes that the renderer draws as
// solid faces, and the pixels a view's frame covers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "amv_animation_view.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_test_figure.h"
#include "dn_test_keys.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "pob_part_object.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"

namespace solid_figure {

// A closed box of six square faces standing on its joint, `half` wide each side and
// `high` high (skeleton units).
inline void give_solid_box(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, float half, float high)
{
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    ASSERT_NE(object, nullptr);
    const float w = half;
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
    const UN_COORD3 units[2] = {{int16_t(-w * 16384), 0, int16_t(-w * 16384)},
                                {int16_t(w * 16384), int16_t(high * 16384), int16_t(w * 16384)}};
    o3_object_unit_bounds_set(object, units);
    const coord3 bounds[2] = {c[0], c[6]};
    o3_object_bounds_set(object, bounds);
    skj_joint_object_3d_set_e(skeleton, joint, object);
}

// A figure of three joints 1/2 apart, each carrying a box 1/4 wide and 1/2 high.
inline DT_DATA_DIRECTORY_TYPE_STRUCT** tall_figure()
{
    pob_part_object_types_register();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    dn_test::add_joint(skeleton, -1, {0, 0, 0});
    dn_test::add_joint(skeleton, 0, {0, 8192, 0});
    dn_test::add_joint(skeleton, 1, {0, 8192, 0});
    sk_skeleton_hndl_edit_end_f(skeleton);
    for (int16_t j = 0; j < 3; ++j) give_solid_box(skeleton, j, 0.125f, 0.5f);
    sk_skeleton_height_calculate(skeleton);
    return skeleton;
}

// A dance document of one tall figure standing at (x, z) half a unit up, unpinned,
// turning from frame 0 to `last_key`.
inline int32_t figure_dance(float x = 0.0f, float z = 0.0f, int32_t last_key = 8)
{
    const int32_t doc = dc_document_allocate_f(0);
    EXPECT_GE(doc, 0);
    DT_DATA_HEADER_TYPE_STRUCT** record = dn_dance_create_f(doc);
    dc_document_data_hndl_set(doc, dt_data_mm_hndl(record));
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, tall_figure());
    EXPECT_NE(dancer, nullptr);
    dr_dancer_pin_to_floor_set(dancer, false);
    drf_dancer_frame_location_set(dancer, 0, x, z, 1);
    drf_dancer_frame_altitude_set(dancer, 0, 0.5f, 1);
    dn_test::put_turn(dancer, 0, 0);
    dn_test::put_turn(dancer, last_key, 0x2000);
    dn_dance_number_of_frames_update_f(doc);
    return doc;
}

// The view's pixels that differ from its top-left corner (window coordinates), from a
// frame drawn and read back: what the figures cover.
inline std::vector<gm_2d_point_type> drawn_figure_pixels(amv_animation_view_class* v)
{
    v->current_view_push_set();
    EXPECT_TRUE(v->submit_f());
    ve_view_class::current_view_pop();
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = v->renderer_get_f()->pixmap_get_f();
    std::vector<gm_2d_point_type> found;
    if (!pixmap) return found;
    gm_2d_rect_type b{};
    v->bounds_get(&b);
    const uint8_t* corner = static_cast<const uint8_t*>(pixmap->pixels);
    for (int32_t y = 0; y < pixmap->height; ++y)
        for (int32_t x = 0; x < pixmap->width; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(pixmap->pixels) + y * pixmap->row_bytes + x * 4;
            if (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 60) {
                gm_2d_point_type at{};
                at.x = int16_t(b.left + x);
                at.y = int16_t(b.top + y);
                found.push_back(at);
            }
        }
    return found;
}

} // namespace solid_figure
