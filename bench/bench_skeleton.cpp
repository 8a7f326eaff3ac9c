// The skeleton model's quadratic paths: joining the polylines of an outline section
// (every pair is tried again after each join) and cutting a skin mesh's faces by one
// joint's control points (every corner is looked up in the whole list); and the
// per-frame path of a posed figure, the matrix of every joint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "em_error_mgr.h"
#include "gmt_geometry.h"
#include "mm_memory_mgr.h"
#include "mx_matrix.h"
#include "pob_part_object.h"
#include "pob_part_object_contours.h"
#include "sjv_joints_values.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "skg_skeleton_geometry.h"
#include "um_matrix.h"

namespace {

// An outline of `pieces` polylines of four points that chain end to start, stored in an
// order that makes the joins search: odd pieces first, then even ones.
void outline_fill(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t pieces)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_POINTS);
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_GEOM_INFO);
    dt_data_element_count_set_e(points, 0);
    dt_data_element_count_set_e(list, 0);
    for (int32_t pass = 1; pass >= 0; --pass) {
        for (int32_t piece = pass; piece < pieces; piece += 2) {
            o3_object_outline_geom_add_e(object, dt_data_element_count_get_f(points));
            UN_COORD3 run[4];
            for (int16_t k = 0; k < 4; ++k) run[k] = {int16_t(piece * 30 + k * 10), int16_t(k & 1), 0};
            dt_data_elements_insert_e(points, run, -1, 4);
        }
    }
    o3_object_outline_point_count_set(object);
}

void BM_OutlineSimplify(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    pob_part_object_types_register();
    const int32_t pieces = int32_t(state.range(0));
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    for (auto _ : state) {
        state.PauseTiming();
        outline_fill(object, pieces);
        state.ResumeTiming();
        o3s_object_outline_simplify_e(object, 0, pieces - 1);
    }
    state.counters["strokes_left"] = o3_object_outline_geom_count_get_f(object);
    state.SetItemsProcessed(state.iterations() * pieces);
    dt_data_dispose(object);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_OutlineSimplify)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// A strip of quads over a grid of `rows` x 100 control points, cut by the control points
// of a band of rows (about one joint's share).
void BM_FaceSetIntersection(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    const int32_t rows = int32_t(state.range(0));
    const int32_t columns = 100;
    std::vector<pob_part_face_type> faces;
    std::vector<std::vector<int32_t>> corners;
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c)
            corners.push_back({r * columns + c, r * columns + c + 1, (r + 1) * columns + c + 1, (r + 1) * columns + c});
    for (auto& face : corners) faces.push_back({4, face.data()});
    std::vector<COORD3> points(size_t(rows * columns), COORD3{0, 0, 0});
    pob_indexed_face_set_type set = {int32_t(faces.size()), faces.data(), int32_t(points.size()), points.data()};
    std::vector<int32_t> band;
    for (int32_t i = 0; i < columns * rows / 5; ++i) band.push_back(columns * rows / 2 + i);
    for (auto _ : state) {
        pob_indexed_face_set_type* cut = gmt_index_face_set_intersection_f(&set, band.data(), int32_t(band.size()), 1);
        benchmark::DoNotOptimize(cut);
        pob_delete_indexed_face_set(cut);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(faces.size()));
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_FaceSetIntersection)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// A figure of `count` joints: a root with a chain for the back and head, two arms
// hanging from the upper back and two legs from the root, every chain a fifth or so of
// the joints (depths up to about 18).
DT_DATA_DIRECTORY_TYPE_STRUCT** pose_figure_make(int16_t count)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    skj_joint_create_f(skeleton);
    const int16_t chain = int16_t((count - 1) / 5);
    auto grow = [&](int16_t from, int16_t length, coord3 step) {
        int16_t parent = from;
        for (int16_t k = 0; k < length && skj_joint_count_get_f(skeleton) < count; ++k) {
            int16_t joint = skj_joint_create_f(skeleton);
            skj_joint_parent_set_e(skeleton, joint, parent);
            skj_joint_offset_set_e(skeleton, joint, &step);
            parent = joint;
        }
        return parent;
    };
    grow(0, chain, {0.0f, 0.06f, 0.0f});
    int16_t shoulders = int16_t(chain * 2 / 3);
    grow(shoulders, chain, {-0.05f, -0.04f, 0.0f});
    grow(shoulders, chain, {0.05f, -0.04f, 0.0f});
    grow(0, chain, {-0.02f, -0.08f, 0.0f});
    grow(0, int16_t(count), {0.02f, -0.08f, 0.01f});
    return skeleton;
}

// The matrix of every joint of a pose, each on a fresh level of the matrix stack, as the
// drawing of a posed figure asks for them: poses per second.
void BM_PoseJointMatrices(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    sk_skeleton_types_register();
    um_initialize();
    const int16_t count = int16_t(state.range(0));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = pose_figure_make(count);
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sjv_joints_values_create_f(skeleton);
    for (int16_t j = 0; j < count; ++j) {
        quaternion q = {std::cos(0.01f * j), {std::sin(0.01f * j) * 0.6f, std::sin(0.01f * j) * 0.8f, 0.0f}};
        sjv_joint_orientation_float_set(pose, j, &q);
    }
    float matrix[4][4];
    for (auto _ : state) {
        for (int16_t j = 0; j < count; ++j) {
            mx_push();
            mx_identity();
            sjv_joint_transform_matrix_setup(pose, j);
            mx_get(matrix);
            mx_pop();
            benchmark::DoNotOptimize(matrix);
        }
    }
    state.counters["joints"] = count;
    state.counters["poses_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * count);
    if (skj_joint_count_get_f(skeleton) != count) state.SkipWithError("the figure has the wrong size");
    sjv_joints_values_dispose(pose);
    sk_skeleton_hndl_dispose(skeleton);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_PoseJointMatrices)->Arg(60)->Unit(benchmark::kMicrosecond);

// Rigid skinning of one skin mesh per played frame: the joint frames of the pose, then
// every control point carried by its joint's link group. Arguments: control points and
// joints; items are control points, and frames_per_second counts whole skinned frames.
void BM_SkinMeshFrame(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    sk_skeleton_types_register();
    gmt_geometry_types_register();
    um_initialize();
    const int32_t points = int32_t(state.range(0));
    const int16_t count = int16_t(state.range(1));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = pose_figure_make(count);
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sjv_joints_values_create_f(skeleton);
    for (int16_t j = 0; j < count; ++j) {
        quaternion q = {std::cos(0.01f * j), {std::sin(0.01f * j) * 0.6f, std::sin(0.01f * j) * 0.8f, 0.0f}};
        sjv_joint_orientation_float_set(pose, j, &q);
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = gmt_geometry_mesh_create_f("Skin");
    std::vector<coord3> source(static_cast<size_t>(points));
    for (int32_t i = 0; i < points; ++i) source[size_t(i)] = {0.001f * float(i % 97), 0.0001f * float(i), 0.01f};
    gmt_geometry_control_points_set_f(mesh, source.data(), points);
    // Each joint's group takes a contiguous share of the points, bound at its rest frame.
    skg_skeleton_joint_transform_type* rest = skg_skeleton_geometry_joint_transforms_create_f(skeleton, nullptr, 0);
    for (int16_t j = 0; j < count; ++j) {
        std::vector<int32_t> share;
        for (int32_t i = j; i < points; i += count) share.push_back(i);
        GMT_INDEX_ARRAY_TYPE_STRUCT** indexes = gmt_geometry_joint_link_control_point_index_array_add_f(mesh, 0, j, "");
        dt_data_elements_insert_e(indexes, share.data(), 0, int32_t(share.size()));
        DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_by_joint_id_f(mesh, j);
        GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** info = gmt_geometry_joint_link_group_info_get_or_add_f(group);
        std::memcpy(reinterpret_cast<char*>(*info) + offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_link_matrix),
                    rest[j].matrix, sizeof rest[j].matrix);
    }
    mm_pointer_dispose(reinterpret_cast<char*>(rest));
    std::vector<coord3> skinned(static_cast<size_t>(points));
    for (auto _ : state) {
        skg_skeleton_joint_transform_type* transforms = skg_skeleton_geometry_joint_transforms_create_f(skeleton, pose, 0);
        skg_skeleton_geometry_deform__points_f(mesh, skeleton, source.data(), skinned.data(), transforms, 0);
        mm_pointer_dispose(reinterpret_cast<char*>(transforms));
        benchmark::DoNotOptimize(skinned.data());
    }
    state.counters["joints"] = count;
    state.counters["control_points"] = points;
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * points);
    gmt_geometry_dispose(mesh);
    sjv_joints_values_dispose(pose);
    sk_skeleton_hndl_dispose(skeleton);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_SkinMeshFrame)->Args({10000, 60})->Unit(benchmark::kMicrosecond);

// A ring of `faces` four-sided faces standing round the y axis, stored odd faces first,
// then even ones, so that chaining the section's segments has to search for each next one.
O3_OBJECT_3D_TYPE_STRUCT** contour_ring_make(int32_t faces)
{
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    o3_object_points_count_set_e(object, faces * 4);
    UN_COORD3* points = o3_object_unit_points_get_f(object);
    auto corner = [&](int32_t i, int16_t y) {
        double a = 2.0 * M_PI * double(i % faces) / faces;
        return UN_COORD3{int16_t(std::lround(8000.0 * std::cos(a))), y,
                         int16_t(std::lround(8000.0 * std::sin(a)))};
    };
    int32_t at = 0;
    for (int32_t pass = 1; pass >= 0; --pass)
        for (int32_t face = pass; face < faces; face += 2) {
            o3_object_geom_add_e(object, at, O3_OBJECT_GEOM_KIND_POLYGON);
            points[at++] = corner(face, -1000);
            points[at++] = corner(face + 1, -1000);
            points[at++] = corner(face + 1, 1000);
            points[at++] = corner(face, 1000);
        }
    o3_object_geom_point_count_set(object);
    const UN_COORD3 box[2] = {{-8000, -1000, -8000}, {8000, 1000, 8000}};
    o3_object_unit_bounds_set(object, box);
    return object;
}

// One section through a ring of faces: cutting every face, then chaining the segments
// (the chain's search is quadratic in the segments of one section at worst).
void BM_ContourSectionOfRing(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    pob_part_object_types_register();
    const int32_t faces = int32_t(state.range(0));
    O3_OBJECT_3D_TYPE_STRUCT** object = contour_ring_make(faces);
    UN_COORD3 middle = {0, 0, 0};
    for (auto _ : state) o3_object_geom_to_one_contour_given_offset(0, 0, 0, 1, object, &middle);
    state.counters["points_out"] = o3_object_contour_points_count_get_f(object);
    state.SetItemsProcessed(state.iterations() * faces);
    dt_data_dispose(object);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_ContourSectionOfRing)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The contours and outlines of a whole figure of box part objects, as a finished
// skeleton gets them.
void BM_SkeletonContoursAndOutlines(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    pob_part_object_types_register();
    sk_skeleton_types_register();
    um_initialize();
    const int16_t joints = int16_t(state.range(0));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_unlinked_create_f(joints);
    for (auto _ : state) {
        sk_skeleton_contours_add_e(skeleton);
        state.PauseTiming();
        // Outlines are added to what is there: start each round from none.
        for (int16_t joint = 0; joint < joints; ++joint) {
            O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
            dt_data_element_count_set_e(dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_GEOM_INFO), 0);
            o3_object_outline_points_count_set_e(object, 0);
        }
        state.ResumeTiming();
        sk_skeleton_outlines_add_e(skeleton);
    }
    state.SetItemsProcessed(state.iterations() * joints);
    sk_skeleton_hndl_dispose(skeleton);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_SkeletonContoursAndOutlines)->Arg(15)->Arg(60)->Unit(benchmark::kMicrosecond);

} // namespace
