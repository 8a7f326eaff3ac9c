// Swivel 3D models read as figures: models written as their resource forks (in an
// AppleDouble sidecar or a MacBinary archive) from the record table, read through the
// reader, its filter and the model-file reader; shapes of every form; damaged models.
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fuzz_swivel_import.h"
#include "fp_file_path.h"
#include "mdf_model_files.h"
#include "mdh_model_file_hooks.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "sw_swivel_import.h"
#include "swivel_records.h"
#include "tv_test_support.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

using tv_test::bytes;
using tv_test::swivel_object;

constexpr float kLength = 1.3563368e-5f;   // one file unit in the system's lengths
constexpr int32_t kUnit = 73728;           // file units of one system length

enum class holder { sidecar, macbinary };

std::string newest_error()
{
    char message[256] = "";
    em_error_message_get(message, sizeof message);
    return message;
}

swivel_object object(int16_t id, int16_t parent, const char* name)
{
    swivel_object o;
    o.id = id;
    o.parent = parent;
    o.name = name;
    return o;
}

class SwivelImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tv_test_reset_program_state();
        ffr_test_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sk_skeleton_types_register();
        pob_part_object_types_register();
        um_initialize();
        flt_test_reset();
        dir_ = std::filesystem::canonical(tv_test_temp_dir()).string();
    }
    void TearDown() override
    {
        for (auto* list : lists_) dt_data_dispose(list);
        mdf_hooks = mdf_hooks_type {};
        flt_hooks = flt_hooks_type {};
        flt_test_reset();
        em_error_reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void write(const std::string& name, const bytes& content) const
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    // A model file of the objects: a data file with its sidecar, or a MacBinary archive.
    FM_FILE_IDENTIFIER_TYPE model(const std::vector<swivel_object>& objects, holder how = holder::sidecar,
                                  const std::string& name = "Robot")
    {
        return model_of_fork(tv_test::swivel_fork(objects), how, name);
    }
    FM_FILE_IDENTIFIER_TYPE model_of_fork(const bytes& fork, holder how, const std::string& name)
    {
        const uint32_t type = tv_test::code("SMDL"), creator = tv_test::code("SWVL");
        if (how == holder::sidecar) {
            write(name, {});
            write("._" + name, tv_test::apple_container_build(false, type, creator, fork));
        } else {
            write(name, tv_test::macbinary_build(name, type, creator, fork));
        }
        FM_FILE_IDENTIFIER_TYPE file {};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/" + name).c_str()));
        return file;
    }
    DT_DATA_HEADER_TYPE_STRUCT** read(const FM_FILE_IDENTIFIER_TYPE& file, bool shapes = false)
    {
        DT_DATA_HEADER_TYPE_STRUCT** list = sw_swivel_file_read_f(&file, shapes, nullptr);
        if (list) lists_.push_back(list);
        return list;
    }
    std::string dir_;
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> lists_;
};

std::string joint_name(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    char name[SKJ_JOINT_NAME_SIZE] = "";
    skj_joint_name_get_e(skeleton, joint, name);
    return name;
}

int16_t joint_parent(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    int16_t parent = -2;
    skj_joint_parent_get_e(skeleton, joint, &parent);
    return parent;
}

int32_t object_index(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    int32_t index = -999;
    skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_DATA_KIND_OBJECT_INDEX, &index, 4);
    return index;
}

coord3 object_scale(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    coord3 scale {0, 0, 0};
    skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_DATA_KIND_OBJECT_SCALE, &scale, int16_t(sizeof scale));
    return scale;
}

coord3 joint_offset(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    coord3 offset {0, 0, 0};
    skj_joint_offset_get_e(skeleton, joint, &offset);
    return offset;
}

TEST_F(SwivelImportTest, EveryTopLevelObjectIsAFigureWithItsObjectsInResourceOrder)
{
    std::vector<swivel_object> objects = {
        object(3, 2, "Robot"), object(7, 3, "Arm"),   object(4, 7, "Hand"),
        object(6, 3, "Leg"),   object(9, 2, "Lamp"),  object(10, 9, "Shade"),
    };
    objects[1].position[1] = kUnit;          // the arm one length along the file's second axis
    objects[1].color[0] = 0xFFFF;
    objects[1].color[3] = 0x1234;
    objects[1].name = "Arm  \t\r";           // trailing blanks are dropped
    for (holder how : {holder::sidecar, holder::macbinary}) {
        SCOPED_TRACE(how == holder::sidecar ? "sidecar" : "MacBinary");
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE file = model(objects, how, how == holder::sidecar ? "Robot" : "Robot.bin");
        DT_DATA_HEADER_TYPE_STRUCT** list = read(file);
        ASSERT_NE(list, nullptr) << newest_error();
        EXPECT_FALSE(em_error_occurred_f()) << newest_error();
        ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 2);

        DT_DATA_DIRECTORY_TYPE_STRUCT** robot = sk_skeleton_list_skeleton_get_f(list, 0);
        ASSERT_EQ(skj_joint_count_get_f(robot), 4);
        const struct {
            const char* name;
            int16_t parent;
            int32_t index;
        } expected[] = {{"Robot", -1, -1}, {"Arm", 0, 0}, {"Hand", 1, 1}, {"Leg", 0, 2}};
        for (int16_t j = 0; j < 4; ++j) {
            EXPECT_EQ(joint_name(robot, j), expected[j].name) << j;
            EXPECT_EQ(joint_parent(robot, j), expected[j].parent) << j;
            EXPECT_EQ(object_index(robot, j), expected[j].index) << j;
        }
        EXPECT_EQ(sk_skeleton_model_creator_get_f(robot), SW_SWIVEL_FORMAT);
        coord3 arm = joint_offset(robot, 1);
        EXPECT_NEAR(arm.x, 0.0f, 1e-6f);
        EXPECT_NEAR(arm.y, -1.0f, 1e-5f);
        EXPECT_NEAR(arm.z, 0.0f, 1e-6f);
        uint16_t color[4] = {};
        ASSERT_TRUE(skj_skeleton_joint_data_get_f(robot, 1, SKJ_DATA_KIND_COLOR, color, SKJ_COLOR_SIZE));
        EXPECT_EQ(color[0], 0xFFFF);
        EXPECT_EQ(color[3], 0x1234);

        DT_DATA_DIRECTORY_TYPE_STRUCT** lamp = sk_skeleton_list_skeleton_get_f(list, 1);
        ASSERT_EQ(skj_joint_count_get_f(lamp), 2);
        EXPECT_EQ(joint_name(lamp, 0), "Lamp");
        EXPECT_EQ(joint_name(lamp, 1), "Shade");
        EXPECT_EQ(joint_parent(lamp, 1), 0);
        EXPECT_EQ(object_index(lamp, 1), 4);
    }
}

TEST_F(SwivelImportTest, TheScaleFollowsTheVersionAndMultipliesDownTheHierarchy)
{
    const struct {
        int16_t version;
        int32_t scale;
        float expected;
    } cases[] = {
        {131, 1024, 1.0f}, {132, 65536, 1.0f}, {132, 1024, 1.0f / 64}, {131, 2048, 2.0f}, {131, 65536, 64.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.scale);
        swivel_object top = object(3, 2, "Top");
        top.version = c.version;
        top.scale = c.scale;
        swivel_object child = object(4, 3, "Child");
        child.position[1] = kUnit;
        DT_DATA_HEADER_TYPE_STRUCT** list = read(model({top, child}));
        ASSERT_NE(list, nullptr) << newest_error();
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_list_skeleton_get_f(list, 0);
        coord3 scale = object_scale(skeleton, 0);
        EXPECT_FLOAT_EQ(scale.x, c.expected);
        EXPECT_FLOAT_EQ(scale.y, c.expected);
        EXPECT_FLOAT_EQ(scale.z, c.expected);
        EXPECT_FLOAT_EQ(object_scale(skeleton, 1).x, 1.0f);
        // The child's offset carries its parent's scale.
        EXPECT_NEAR(joint_offset(skeleton, 1).y, -c.expected, 1e-4f * c.expected);
    }
}

TEST_F(SwivelImportTest, SineAndCosinePairsGiveTheDefaultOrientation)
{
    const float h = std::sqrt(0.5f);
    const struct {
        const char* label;
        int32_t y[2], x[2], z[2];
        quaternion expected;   // up to its sign
    } cases[] = {
        {"identity", {0, 65536}, {0, 65536}, {0, 65536}, {1, {0, 0, 0}}},
        {"Y pair (65536, 0): -90 about Y", {65536, 0}, {0, 65536}, {0, 65536}, {h, {0, -h, 0}}},
        {"X pair (65536, 0): +90 about X", {0, 65536}, {65536, 0}, {0, 65536}, {h, {h, 0, 0}}},
        {"Z pair (65536, 0): +90 about Z", {0, 65536}, {0, 65536}, {65536, 0}, {h, {0, 0, h}}},
        {"Y pair (0, -65536): a half turn", {0, -65536}, {0, 65536}, {0, 65536}, {0, {0, 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        swivel_object top = object(3, 2, "Top");
        for (int i = 0; i < 2; ++i) {
            top.sin_cos_y[i] = c.y[i];
            top.sin_cos_x[i] = c.x[i];
            top.sin_cos_z[i] = c.z[i];
        }
        DT_DATA_HEADER_TYPE_STRUCT** list = read(model({top}));
        ASSERT_NE(list, nullptr) << newest_error();
        uq_quaternion stored;
        ASSERT_FALSE(skj_joint_orientation_default_get_e(sk_skeleton_list_skeleton_get_f(list, 0), 0, &stored));
        quaternion q;
        uq_convert_unit_to_float(&q, &stored);
        const float sign = (q.w * c.expected.w + q.axis.x * c.expected.axis.x + q.axis.y * c.expected.axis.y +
                            q.axis.z * c.expected.axis.z) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * q.w, c.expected.w, 2e-3f);
        EXPECT_NEAR(sign * q.axis.x, c.expected.axis.x, 2e-3f);
        EXPECT_NEAR(sign * q.axis.y, c.expected.axis.y, 2e-3f);
        EXPECT_NEAR(sign * q.axis.z, c.expected.axis.z, 2e-3f);
    }
}

TEST_F(SwivelImportTest, TheFirstSkeletonNamedObjectsIsNoFigure)
{
    // Only "Objects": an empty list, not a failure.
    DT_DATA_HEADER_TYPE_STRUCT** list = read(model({object(3, 2, "Objects"), object(4, 3, "Inside")}));
    ASSERT_NE(list, nullptr) << newest_error();
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 0);
    // Only the first one goes.
    list = read(model({object(3, 2, "Robot"), object(4, 2, "Objects"), object(5, 2, "Objects")}, holder::sidecar,
                      "Second"));
    ASSERT_NE(list, nullptr) << newest_error();
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 2);
    EXPECT_EQ(joint_name(sk_skeleton_list_skeleton_get_f(list, 0), 0), "Robot");
    EXPECT_EQ(joint_name(sk_skeleton_list_skeleton_get_f(list, 1), 0), "Objects");
    // The skeleton taken out is let go with all it holds. (The first read may make the
    // records the program keeps to its end, so the second is measured.)
    FM_FILE_IDENTIFIER_TYPE only = model({object(3, 2, "Objects"), object(4, 3, "Inside")}, holder::sidecar, "Only");
    dt_data_dispose(sw_swivel_file_read_f(&only, 1, nullptr));
    const int64_t live = mm_test_live_bytes_get();
    dt_data_dispose(sw_swivel_file_read_f(&only, 1, nullptr));
    EXPECT_EQ(mm_test_live_bytes_get(), live);
}

// Objects 1 and 2 are never joints of a figure: their own parents are not followed, so
// a parent of theirs that names no object does not make the model damaged.
TEST_F(SwivelImportTest, TheParentsOfObjectsOneAndTwoAreNotFollowed)
{
    DT_DATA_HEADER_TYPE_STRUCT** list =
        read(model({object(1, 0, "World"), object(2, 77, "Camera"), object(3, 2, "Robot"), object(4, 3, "Arm")}));
    ASSERT_NE(list, nullptr) << newest_error();
    EXPECT_FALSE(em_error_occurred_f()) << newest_error();
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** robot = sk_skeleton_list_skeleton_get_f(list, 0);
    ASSERT_EQ(skj_joint_count_get_f(robot), 2);
    EXPECT_EQ(joint_name(robot, 1), "Arm");
    // A chain through object 1 is still walked: object 1 must lead to a top-level object.
    em_error_reset();
    EXPECT_EQ(read(model({object(1, 0, "World"), object(3, 2, "Robot"), object(4, 1, "Arm")}, holder::sidecar,
                         "Through")),
              nullptr);
    EXPECT_NE(newest_error().find("object 1 names a parent that is no object"), std::string::npos) << newest_error();
}

// ---- shapes ----

bytes mesh(int32_t rows, int32_t columns, const std::vector<std::array<int32_t, 3>>& vertices)
{
    bytes shape;
    tv_test::shape_put32(shape, rows);
    tv_test::shape_put32(shape, columns);
    for (const auto& v : vertices)
        for (int32_t value : v) tv_test::shape_put32(shape, value);
    return shape;
}

bytes polygons(const std::vector<std::vector<std::array<int32_t, 3>>>& list, bool normals, int16_t end = 0)
{
    bytes shape;
    for (const auto& polygon : list) {
        tv_test::shape_put16(shape, int32_t(polygon.size()));
        for (const auto& v : polygon)
            for (int32_t value : v) tv_test::shape_put32(shape, value);
        if (normals)
            for (size_t i = 0; i < polygon.size(); ++i)
                for (int k = 0; k < 3; ++k) tv_test::shape_put32(shape, 99999);
    }
    tv_test::shape_put16(shape, end);
    return shape;
}

// Path-form arrays: A to D of n rows, E of the columns; each array behind its header.
bytes path(const std::vector<std::array<int16_t, 2>>& a, const std::vector<std::array<int16_t, 2>>& b,
           const std::vector<std::array<int16_t, 2>>& c, const std::vector<std::array<int16_t, 2>>& d,
           const std::vector<std::array<int16_t, 2>>& e)
{
    bytes shape;
    for (const auto* array : {&a, &b, &c, &d, &e}) {
        tv_test::shape_put16(shape, 0);
        tv_test::shape_put16(shape, int32_t(array->size() * 4));
        for (const auto& entry : *array) {
            tv_test::shape_put16(shape, entry[0]);
            tv_test::shape_put16(shape, entry[1]);
        }
    }
    return shape;
}

struct shape_case {
    const char* label;
    int16_t form;
    bytes shape;
    std::vector<coord3> points;
    std::vector<std::pair<char, int32_t>> elements;   // kind, first point
    uint16_t path_flags = 0;
    int32_t origin[3] = {0, 0, 0};
};

TEST_F(SwivelImportTest, EachShapeFormGivesItsPoints)
{
    const float k = kLength;
    // Path rows whose first values agree (z = 576/576 = 1) and whose second values make
    // x = e0·k and y = e1·k: A = (576, -4), B = (576, 4), C = (576, 4), D = (576, -4).
    const std::array<int16_t, 2> pa {576, -4}, pb {576, 4}, pc {576, 4}, pd {576, -4};
    std::vector<shape_case> cases;
    cases.push_back({"mesh 2x2", 129,
                     mesh(2, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {kUnit, 0, -kUnit}}),
                     {{-3 * k, -2 * k, -1 * k}, {-6 * k, -5 * k, -4 * k}, {-9 * k, -8 * k, -7 * k}, {1, 0, -1}},
                     {{O3_OBJECT_GEOM_KIND_POLY_MESH, 0}}});
    cases.push_back({"mesh of 0 rows", 129, mesh(0, 5, {}), {}, {}});
    shape_case poly {"polygons with an origin", 127,
                     polygons({{{kUnit, 0, 0}, {0, kUnit, 0}, {0, 0, kUnit}}, {{0, 0, 0}, {kUnit, kUnit, kUnit}}}, false),
                     {{-1, -2, -3}, {-1, -3, -2}, {-2, -2, -2}, {-1, -2, -2}, {-2, -3, -3}},
                     {{O3_OBJECT_GEOM_KIND_POLYGON, 0}, {O3_OBJECT_GEOM_KIND_POLYGON, 3}}};
    poly.origin[0] = 2 * kUnit;
    poly.origin[1] = 2 * kUnit;
    poly.origin[2] = kUnit;
    cases.push_back(poly);
    cases.push_back({"polygons that start with a count of 0", 127, polygons({}, false), {}, {}});
    cases.push_back({"polygons with normals", 126, polygons({{{kUnit, 0, 0}, {0, 0, kUnit}}}, true, -1),
                     {{0, 0, -1}, {-1, 0, 0}},
                     {{O3_OBJECT_GEOM_KIND_POLYGON, 0}}});
    cases.push_back({"path form", 128, path({pa, pa}, {pb, pb}, {pc, pc}, {pd, pd}, {{100, 200}, {-300, -400}}),
                     {{-100 * k, 200 * k, 1}, {300 * k, -400 * k, 1}, {-100 * k, 200 * k, 1}, {300 * k, -400 * k, 1}},
                     {{O3_OBJECT_GEOM_KIND_POLY_MESH, 0}}});
    // Skip-first (4) and drop-last (8): of three rows only the middle one stays.
    shape_case flagged {"path form without its first and last rows", 128,
                        path({{576, -8}, pa, {576, -8}}, {{576, 8}, pb, {576, 8}}, {{576, 8}, pc, {576, 8}},
                             {{576, -8}, pd, {576, -8}}, {{100, 200}}),
                        {{-100 * k, 200 * k, 1}},
                        {{O3_OBJECT_GEOM_KIND_POLY_MESH, 0}}};
    flagged.path_flags = 4 | 8;
    cases.push_back(flagged);
    cases.push_back({"no shape", 0, {}, {}, {}});

    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.label);
        swivel_object o = object(3, 2, "Shape");
        o.form = c.form;
        o.shape = c.shape;
        o.path_flags = c.path_flags;
        for (int i = 0; i < 3; ++i) o.origin[i] = c.origin[i];
        bytes record = tv_test::swivel_record(o);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
        ASSERT_GE(skj_joint_create_f(skeleton), 0);
        ASSERT_TRUE(read_object(skeleton, 0, record.data(), uint32_t(record.size()), "Shapes", 3)) << newest_error();
        auto* part = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(skeleton, 0));
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(o3_object_points_count_get_f(part), int32_t(c.points.size()));
        const coord3* points = o3_object_points_get_f(part);
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.points[i].x, 1e-5f) << i;
            EXPECT_NEAR(points[i].y, c.points[i].y, 1e-5f) << i;
            EXPECT_NEAR(points[i].z, c.points[i].z, 1e-5f) << i;
        }
        ASSERT_EQ(o3_object_geom_count_get_f(part), int32_t(c.elements.size()));
        for (size_t e = 0; e < c.elements.size(); ++e) {
            EXPECT_EQ(o3_object_geom_kind_get_f(part, int32_t(e)), c.elements[e].first);
        }
        dt_data_dispose(skeleton);
    }
}

TEST_F(SwivelImportTest, FindCenterZTakesTheCommonestValueElseTheMean)
{
    const struct {
        int16_t values[4];
        int expected;
    } cases[] = {
        {{5, 5, 5, 5}, 5}, {{1, 2, 2, 3}, 2}, {{1, 1, 2, 2}, 1}, {{7, 3, 9, 7}, 7}, {{1, 2, 3, 7}, 3}, {{-1, -2, -3, 1}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindCenterZ(c.values, 1), c.expected);
    // The stride steps between the arrays' corresponding entries.
    const int16_t spread[] = {4, 0, 4, 0, 9, 0, 4, 0};
    EXPECT_EQ(FindCenterZ(spread, 2), 4);
}

TEST_F(SwivelImportTest, ShapesComeWithTheFigureWhenAsked)
{
    swivel_object top = object(3, 2, "Body");
    top.form = 129;
    top.shape = mesh(2, 2, {{0, 0, 0}, {kUnit, 0, 0}, {0, kUnit, 0}, {kUnit, kUnit, 0}});
    FM_FILE_IDENTIFIER_TYPE file = model({top});
    DT_DATA_HEADER_TYPE_STRUCT** without = read(file, false);
    ASSERT_NE(without, nullptr) << newest_error();
    EXPECT_EQ(skj_joint_object_3d_get_f(sk_skeleton_list_skeleton_get_f(without, 0), 0), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** with = read(file, true);
    ASSERT_NE(with, nullptr) << newest_error();
    auto* part = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(
        skj_joint_object_3d_get_f(sk_skeleton_list_skeleton_get_f(with, 0), 0));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(o3_object_geom_count_get_f(part), 1);
    EXPECT_EQ(o3_object_geom_points_count_get_f(part, 0), 4);
}

// ---- damaged models ----

TEST_F(SwivelImportTest, DamagedModelsGiveAClearErrorAndNoFigure)
{
    auto cut = [](swivel_object o, size_t length) {
        bytes record = tv_test::swivel_record(o);
        record.resize(length);
        return record;
    };
    auto fork_of = [](const std::vector<bytes>& records, const std::vector<int16_t>& ids) {
        std::vector<tv_test::fork_resource> resources;
        for (size_t i = 0; i < records.size(); ++i) resources.push_back({tv_test::code("SWIV"), ids[i], records[i], ""});
        return tv_test::resource_fork_build(resources);
    };
    swivel_object top = object(3, 2, "Top");
    swivel_object huge_mesh = top;
    huge_mesh.form = 129;
    huge_mesh.shape = mesh(0x7FFFFFFF, 0x7FFFFFFF, {});
    // 2147380029 x 715862424 vertices of 12 bytes are 11,936 bytes once the product wraps
    // around 2^64: a record holding that many bytes of vertices must still be refused.
    swivel_object wrapping_mesh = top;
    wrapping_mesh.form = 129;
    wrapping_mesh.shape = mesh(2147380029, 715862424, {});
    wrapping_mesh.shape.resize(wrapping_mesh.shape.size() + 11936);
    swivel_object negative_mesh = top;
    negative_mesh.form = 129;
    negative_mesh.shape = mesh(-1, -1, {});
    swivel_object long_polygon = top;
    long_polygon.form = 127;
    long_polygon.shape = polygons({{{0, 0, 0}}}, false);
    long_polygon.shape[1] = 50;   // a count of 50 with one vertex there
    swivel_object negative_polygon = top;
    negative_polygon.form = 127;
    negative_polygon.shape = polygons({}, false, -3);
    swivel_object endless_polygons = top;
    endless_polygons.form = 127;
    endless_polygons.shape = polygons({{{0, 0, 0}}}, false);
    endless_polygons.shape.resize(endless_polygons.shape.size() - 2);   // no count of 0
    swivel_object odd_path = top;
    odd_path.form = 128;
    odd_path.shape = path({{1, 1}}, {{1, 1}}, {{1, 1}}, {{1, 1}}, {{1, 1}});
    odd_path.shape[3] = 5;        // A's length 5 bytes
    swivel_object short_path = top;
    short_path.form = 128;
    short_path.shape = path({{1, 1}}, {{1, 1}}, {{1, 1}}, {{1, 1}}, {{1, 1}});
    short_path.shape[3] = 0x40;   // A claims 16 entries
    std::vector<tv_test::fork_resource> too_many;
    for (int16_t id = 0; id < 1024; ++id) too_many.push_back({tv_test::code("SWIV"), id, tv_test::swivel_record(object(id, 2, "x")), ""});

    const struct {
        const char* label;
        bytes fork;
        bool shapes;
        const char* message;
    } cases[] = {
        {"record shorter than its fixed fields", fork_of({cut(top, 1000)}, {3}), false, "the record of object 3 is cut short"},
        {"record shorter than the parent's field", fork_of({cut(top, 100)}, {3}), false, "the record of object 3 is cut short"},
        {"id 5000", fork_of({tv_test::swivel_record(top)}, {5000}), false, "an object with the id 5000"},
        {"negative id", fork_of({tv_test::swivel_record(top)}, {-7}), false, "an object with the id -7"},
        {"two objects of one id", fork_of({tv_test::swivel_record(top), tv_test::swivel_record(top)}, {3, 3}), false,
         "two objects have the id 3"},
        {"1024 objects", tv_test::resource_fork_build(too_many), false, "more than 1023 objects"},
        {"parent cycle", tv_test::swivel_fork({top, object(4, 5, "A"), object(5, 4, "B")}), false,
         "the parents of object 4 form a cycle"},
        {"parent names no object", tv_test::swivel_fork({top, object(4, 8, "A")}), false,
         "object 4 names a parent that is no object"},
        {"parent out of range", tv_test::swivel_fork({top, object(4, -300, "A")}), false,
         "object 4 names a parent that is no object"},
        {"mesh R x C beyond the record", tv_test::swivel_fork({huge_mesh}), true, "the record of object 3 is cut short"},
        {"mesh R x C x 12 wrapping round to the record's length", tv_test::swivel_fork({wrapping_mesh}), true,
         "the record of object 3 is cut short"},
        {"negative mesh counts", tv_test::swivel_fork({negative_mesh}), true, "negative or odd count"},
        {"polygon count beyond the record", tv_test::swivel_fork({long_polygon}), true, "is cut short"},
        {"negative polygon count", tv_test::swivel_fork({negative_polygon}), true, "negative or odd count"},
        {"polygon list without its end", tv_test::swivel_fork({endless_polygons}), true, "is cut short"},
        {"odd path array length", tv_test::swivel_fork({odd_path}), true, "negative or odd count"},
        {"path arrays beyond the record", tv_test::swivel_fork({short_path}), true, "is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE file = model_of_fork(c.fork, holder::sidecar, "Broken");
        EXPECT_EQ(read(file, c.shapes), nullptr);
        ASSERT_TRUE(em_error_occurred_f());
        const std::string message = newest_error();
        EXPECT_NE(message.find("“Broken”"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST_F(SwivelImportTest, FilesWithoutASoundForkAreRefused)
{
    FM_FILE_IDENTIFIER_TYPE plain = model({object(3, 2, "Top")});
    std::filesystem::remove(dir_ + "/._Robot");
    EXPECT_EQ(read(plain), nullptr);
    EXPECT_NE(newest_error().find("has no resource fork"), std::string::npos) << newest_error();

    em_error_reset();
    bytes fork = tv_test::swivel_fork({object(3, 2, "Top")});
    tv_test::put32(fork, 12, 0x7FFFFFF0);   // the map's length
    FM_FILE_IDENTIFIER_TYPE damaged = model_of_fork(fork, holder::sidecar, "Damaged");
    EXPECT_EQ(read(damaged), nullptr);
    EXPECT_NE(newest_error().find("“Damaged” cannot be read"), std::string::npos) << newest_error();
}

TEST_F(SwivelImportTest, TheFilterReadsOnlyFilesTypedAsModels)
{
    sw_swivel_import_register();
    ASSERT_EQ(flt_filter_count_get_f(MDF_FILTER_KIND_MODEL_IMPORT), 1);
    EXPECT_EQ(flt_filter_format_get_by_index_f(MDF_FILTER_KIND_MODEL_IMPORT, 0), SW_SWIVEL_FORMAT);

    DT_DATA_HEADER_TYPE_STRUCT** list = sk_skeleton_list_create_f();
    lists_.push_back(list);
    auto call = [&](int32_t selector, FM_FILE_IDENTIFIER_TYPE& file) {
        return flt_filter_load_and_call_f(MDF_FILTER_KIND_MODEL_IMPORT, SW_SWIVEL_FORMAT, selector, list, &file,
                                          reinterpret_cast<void*>(1), nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    write("notes.txt", {'h', 'i'});
    FM_FILE_IDENTIFIER_TYPE notes {};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&notes, (dir_ + "/notes.txt").c_str()));
    EXPECT_EQ(call(MDF_SELECTOR_IMPORT_MODEL, notes), 2);
    EXPECT_FALSE(em_error_occurred_f()) << newest_error();

    FM_FILE_IDENTIFIER_TYPE robot = model({object(3, 2, "Robot"), object(4, 3, "Arm")});
    EXPECT_EQ(call(int32_t(fourcc("EXPT")), robot), 5);
    EXPECT_EQ(call(MDF_SELECTOR_IMPORT_MODEL, robot), 0);
    EXPECT_FALSE(em_error_occurred_f()) << newest_error();
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 1);
    EXPECT_EQ(skj_joint_count_get_f(sk_skeleton_list_skeleton_get_f(list, 0)), 2);

    // A damaged model is answered 0 with its error pending.
    FM_FILE_IDENTIFIER_TYPE broken = model({object(3, 2, "Top"), object(4, 4, "Loop")}, holder::sidecar, "Loop");
    EXPECT_EQ(call(MDF_SELECTOR_IMPORT_MODEL, broken), 0);
    EXPECT_NE(newest_error().find("cycle"), std::string::npos) << newest_error();
}

TEST_F(SwivelImportTest, TheModelFileReaderOpensAModelAsItsFigures)
{
    sw_swivel_import_install();
    mdh_model_file_hooks_install();
    flr_filters_register_e();
    FM_FILE_IDENTIFIER_TYPE file = model({object(3, 2, "Robot"), object(4, 3, "Head")}, holder::macbinary, "Robot");
    DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&file, 1, nullptr, 0);
    ASSERT_NE(list, nullptr) << newest_error();
    lists_.push_back(list);
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 1);
    EXPECT_EQ(joint_name(sk_skeleton_list_skeleton_get_f(list, 0), 1), "Head");
}

} // namespace

// ---- the fuzz corpus ----

namespace {

// The seeds of the corpus, from the record table: a model with every shape form as a
// fork, as a MacBinary archive and as an AppleSingle file, and one record of each form.
std::vector<std::pair<std::string, bytes>> fuzz_seeds()
{
    swivel_object top = object(3, 2, "Robot");
    top.form = 129;
    top.shape = mesh(2, 2, {{0, 0, 0}, {kUnit, 0, 0}, {0, kUnit, 0}, {kUnit, kUnit, 0}});
    swivel_object arm = object(4, 3, "Arm");
    arm.form = 127;
    arm.shape = polygons({{{kUnit, 0, 0}, {0, kUnit, 0}, {0, 0, kUnit}}}, false);
    swivel_object hand = object(5, 4, "Hand");
    hand.form = 126;
    hand.shape = polygons({{{kUnit, 0, 0}, {0, kUnit, 0}, {0, 0, kUnit}}}, true);
    swivel_object lamp = object(6, 2, "Lamp");
    lamp.form = 128;
    lamp.path_flags = 4;
    lamp.shape = path({{576, -4}, {576, -4}}, {{576, 4}, {576, 4}}, {{576, 4}, {576, 4}}, {{576, -4}, {576, -4}},
                      {{100, 200}, {-300, -400}});
    const bytes fork = tv_test::swivel_fork({top, arm, hand, lamp});
    auto with_mode = [](uint8_t mode, const bytes& body) {
        bytes input {mode};
        input.insert(input.end(), body.begin(), body.end());
        return input;
    };
    swivel_object objects = object(3, 2, "Objects"), inside = object(4, 3, "Inside");
    inside.form = 127;
    inside.shape = arm.shape;
    swivel_object wrapping = object(3, 2, "Wrap");
    wrapping.form = 129;
    wrapping.shape = mesh(2147380029, 715862424, {});
    wrapping.shape.resize(wrapping.shape.size() + 11936);
    const uint32_t type = tv_test::code("SMDL"), creator = tv_test::code("SWVL");
    return {
        {"fork", with_mode(0, fork)},
        {"fork_without_shapes", with_mode(0x80, fork)},
        {"macbinary", with_mode(1, tv_test::macbinary_build("Robot", type, creator, fork))},
        {"applesingle", with_mode(1, tv_test::apple_container_build(true, type, creator, fork))},
        {"record_mesh", with_mode(2, tv_test::swivel_record(top))},
        {"record_polygons", with_mode(2, tv_test::swivel_record(arm))},
        {"record_normals", with_mode(2, tv_test::swivel_record(hand))},
        {"record_path", with_mode(2, tv_test::swivel_record(lamp))},
        // The skeleton named "Objects" is taken out and let go; a mesh whose R x C x 12
        // wraps round to the record's length is refused.
        {"fork_objects_only", with_mode(0, tv_test::swivel_fork({objects, inside}))},
        {"record_wrapping_mesh", with_mode(2, tv_test::swivel_record(wrapping))},
    };
}

} // namespace

TEST_F(SwivelImportTest, TheFuzzCorpusReadsWithoutBreakingARule)
{
    const std::string corpus = tv_test_source_dir() + "/import_and_export/data/fuzz_swivel";
    if (std::getenv("TV_FUZZ_SEEDS_WRITE")) {
        std::filesystem::create_directories(corpus);
        for (const auto& [name, input] : fuzz_seeds())
            std::ofstream(corpus + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
    }
    std::vector<std::string> files = tv_test_folder_files(corpus);
    ASSERT_FALSE(files.empty()) << corpus;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzz_swivel_import_one(input.data(), input.size());
    }
    // Every seed cut short at a spread of lengths reads the same way.
    for (const auto& [name, input] : fuzz_seeds())
        for (size_t cut = 1; cut < input.size(); cut += 1 + input.size() / 50)
            fuzz_swivel_import_one(input.data(), cut);
}
