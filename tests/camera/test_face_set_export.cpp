// Face sets as plug-ins receive them: a figure joint's part object as a plain struct in
// metres, with normals, triangles and the weights with which joints move its vertices.
#include <cmath>
#include <cstring>
#include <vector>

#include "api_test_util.h"
#include "dn_test_dance.h"
#include "dn_test_figure.h"
#include "em_error_mgr.h"
#include "fig_figure_api.h"
#include "ifs_indexed_face_set_export.h"
#include "jat_joint_attributes.h"
#include "pix_pixmap.h"
#include "pob_part_object_api.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"

namespace {

class FaceSetExport : public dn_test::DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        pob_part_object_types_register();
        jat_joint_attributes_types_register();
        pix_pixmap_types_register();
        figure = dn_test::lone_dancer(3);
        ASSERT_NE(figure, nullptr);
    }
    void TearDown() override
    {
        dt_data_dispose(figure);
        DanceTest::TearDown();
    }
    // A unit square standing in the XY plane from y 0.1 to 0.3, on joint 1.
    void square_on_joint_1()
    {
        O3_OBJECT_3D_TYPE_STRUCT** object = pob_part_object_obj_create_f(0);
        ASSERT_NE(object, nullptr);
        COORD3 corners[4] = {{0, 0.1f, 0}, {0.2f, 0.1f, 0}, {0.2f, 0.3f, 0}, {0, 0.3f, 0}};
        ASSERT_EQ(pob_part_object_polygon_add(object, corners, 4), 1);
        ASSERT_EQ(skl_skeleton_part_object_attach_f(fig_figure_get_skel(figure), 1, object), 1);
    }

    DT_DATA_HEADER_TYPE_STRUCT** figure = nullptr;
};

TEST_F(FaceSetExport, AJointsPartObjectArrivesTriangulatedInMetres)
{
    square_on_joint_1();
    ifs_indexed_face_set_struct plain;
    std::memset(&plain, 0, sizeof plain);
    ASSERT_TRUE(ifs_indexed_face_set_export_build_f(figure, 1, &plain, 0, 1));
    ASSERT_NE(plain.set, nullptr);
    EXPECT_EQ(plain.num_vertices, 4);
    EXPECT_EQ(plain.num_normals, 4);
    EXPECT_EQ(plain.num_faces, 2) << "the square is fanned into two triangles";
    EXPECT_EQ(plain.num_uv_coords, 0);
    EXPECT_EQ(plain.uv_coords, nullptr);
    ASSERT_NE(plain.vertices, nullptr);
    ASSERT_NE(plain.normals, nullptr);
    ASSERT_NE(plain.faces, nullptr);

    // Every corner comes back where it was put, and every vertex is one of them.
    const COORD3 corners[4] = {{0, 0.1f, 0}, {0.2f, 0.1f, 0}, {0.2f, 0.3f, 0}, {0, 0.3f, 0}};
    for (const COORD3& c : corners) {
        bool found = false;
        for (int32_t v = 0; v < plain.num_vertices; ++v) {
            const COORD3& p = plain.vertices[v];
            if (std::abs(p.x - c.x) < 1e-3f && std::abs(p.y - c.y) < 1e-3f && std::abs(p.z - c.z) < 1e-3f)
                found = true;
        }
        EXPECT_TRUE(found) << c.x << ", " << c.y;
    }
    // A flat square in the XY plane: every vertex normal lies along Z.
    for (int32_t v = 0; v < plain.num_normals; ++v) {
        EXPECT_NEAR(std::abs(plain.normals[v].z), 1.0f, 1e-4f);
        EXPECT_NEAR(plain.normals[v].x, 0.0f, 1e-4f);
    }
    for (int32_t f = 0; f < plain.num_faces; ++f) {
        ASSERT_EQ(plain.faces[f].num_indices, 3);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_GE(plain.faces[f].indices[k], 0);
            EXPECT_LT(plain.faces[f].indices[k], plain.num_vertices);
        }
    }
    EXPECT_TRUE(ifs_deallocate_struct(&plain));
}

TEST_F(FaceSetExport, WithoutAPartObjectTheStructIsLeftAsItWas)
{
    square_on_joint_1();
    ifs_indexed_face_set_struct plain;
    std::memset(&plain, 0x5a, sizeof plain);
    ifs_indexed_face_set_struct before;
    std::memcpy(&before, &plain, sizeof plain);
    // Joint 2 has none; joint 7 does not exist; no figure at all.
    EXPECT_FALSE(ifs_indexed_face_set_export_build_f(figure, 2, &plain, 1, 1));
    EXPECT_FALSE(ifs_indexed_face_set_export_build_f(figure, 7, &plain, 1, 1));
    EXPECT_FALSE(ifs_indexed_face_set_export_build_f(figure, -1, &plain, 1, 1));
    EXPECT_FALSE(ifs_indexed_face_set_export_build_f(nullptr, 1, &plain, 1, 1));
    EXPECT_EQ(std::memcmp(&plain, &before, sizeof plain), 0);
}

TEST_F(FaceSetExport, VertexWeightsFollowTheJointsRange)
{
    skl_skeleton_hndl skeleton = fig_figure_get_skel(figure);
    const int16_t base = 0;
    for (int16_t j = 0; j < 3; ++j)
        skl_skeleton_joint_data_set_e(skeleton, j, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT,
                                      const_cast<int16_t*>(&base), 2);
    // Joint 1 sits 0.1 above the chain's base and joint 2 at 0.2 (along +Y): joint 1
    // moves what lies between, joint 2 what lies above.
    COORD3 points[3] = {{0, 0.05f, 0}, {0, 0.15f, 0}, {0, 0.25f, 0}};
    ifs_indexed_face_set_struct plain;
    std::memset(&plain, 0, sizeof plain);
    plain.num_vertices = 3;
    plain.vertices = points;
    struct Case {
        int16_t joint;
        int32_t vertex;
        float weight;
    };
    const Case cases[] = {{1, 1, 1}, {1, 0, 0}, {1, 2, 0}, {2, 2, 1}, {2, 1, 0}, {0, 0, 1},
                          // vertices the set does not have weigh nothing
                          {1, 3, 0}, {1, -1, 0}, {0, 100000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "joint " << c.joint << " vertex " << c.vertex);
        EXPECT_EQ(ifs_indexed_face_set_joint_point_weight_get_f(figure, c.joint, &plain, c.vertex), c.weight);
    }
    EXPECT_EQ(ifs_indexed_face_set_joint_point_weight_get_f(figure, 1, nullptr, 0), 0.0f);
}

} // namespace
