// Skeleton copies: the as-built copy, the bounding-box copy and its sharing, the
// hierarchy duplicate, the property copies, and the copies in the disk image.
#include <fstream>
#include <string>
#include <vector>

#include "dt_image.h"
#include "fm_files.h"
#include "mm_memory_mgr.h"
#include "sk_skeleton_copy.h"
#include "sk_test_figure.h"
#include "skc_skeleton_compare.h"
#include "tv_test_support.h"

using namespace sk_test;

namespace {

// Copies of a skeleton are made here and checked for what they keep, what they drop and who holds
// them. The as-built copy and the bounding-box copy live as children of their skeleton under
// different ids and are made once, then found again on later calls. The hierarchy duplicate stands
// alone and belongs to the caller. The property copies move one joint property between two
// existing skeletons and refuse pairs that do not match. Helpers hang extra data on a figure
// first, so that leaving something out can be told from never having had it.
class SkeletonCopy : public SkeletonTest {};

bool has_child_of_kind(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind)
{
    return dt_data_field_hndl_get_f(record, kind) != nullptr;
}

// Joint data arrays the bounding-box copy and the hierarchy duplicate leave out.
void add_joint_data(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // The two copies drop different parts of this. The bounding-box copy leaves out the deformer
    // base and IK arrays but keeps colours, while the hierarchy duplicate leaves out scale, object
    // index and colour but keeps internal names and the deformer base.
    int16_t base = NECK;
    skj_skeleton_joint_data_set_e(skeleton, HEAD, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT,
                                  sizeof base, &base);
    int32_t ik[2] = {1, 2};
    skj_skeleton_joint_data_set_e(skeleton, HEAD, SKJ_DATA_KIND_IK_INFO, sizeof ik, ik);
    coord3 scale = {2.0f, 2.0f, 2.0f};
    skj_skeleton_joint_data_set_e(skeleton, HEAD, SKJ_DATA_KIND_OBJECT_SCALE, sizeof scale, &scale);
    int32_t index = 3;
    skj_skeleton_joint_data_set_e(skeleton, HEAD, SKJ_DATA_KIND_OBJECT_INDEX, sizeof index, &index);
    uint16_t colour[4] = {1, 2, 3, 4};
    skj_skeleton_joint_data_set_e(skeleton, HEAD, SKJ_DATA_KIND_COLOR, SKJ_COLOR_SIZE, colour);
    char internal[] = "HEAD";
    skj_joint_internal_name_set_e(skeleton, HEAD, internal);
}

// Caches and maps hung on the skeleton and on one part object.
void add_caches(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // These children are tiny blank records, because the tests look at whether a kind is present
    // and not at its contents.
    for (int32_t kind : {SK_DATA_KIND_JOINT_ATTRIBUTES, SK_DATA_KIND_QUICK_DRAW,
                         SK_DATA_KIND_JOINT_MAPS, SK_DATA_KIND_SKSM})
        dt_data_element_add_without_template_f(skeleton, -1, kind, DT_DATA_SMALL_HEADER_SIZE, 4,
                                               DT_ELEMENT_KIND_GENERIC);
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, CHEST);
    for (int32_t kind : {SK_DATA_KIND_OBJECT_DEFORM_DIRECTORY, SK_DATA_KIND_OBJECT_DEFORM_LIST,
                         SK_DATA_KIND_FACE_SET_CACHE})
        dt_data_element_add_without_template_f(object, -1, kind, DT_DATA_SMALL_HEADER_SIZE, 4,
                                               DT_ELEMENT_KIND_GENERIC);
    // A fatal failure here leaves just this helper, and the calling test carries on.
    ASSERT_FALSE(em_error_occurred_f());
}

TEST_F(SkeletonCopy, TheAsBuiltCopyIsMadeOnceAndKeepsTheFigureAsBuilt)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    add_caches(skeleton);
    DT_DATA_DIRECTORY_TYPE_STRUCT** built = sk_skeleton_unmodified_get_or_create_f(skeleton);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(sk_skeleton_unmodified_get_or_create_f(skeleton), built);
    EXPECT_EQ(dt_data_element_hndl_find_f(skeleton, DT_DATA_KIND_SKELETON, 0), built);
    EXPECT_EQ(dt_data_id_get_f(built), 0);
    // The one hold belongs to the skeleton. Unlike the bounding-box copy, this handle is borrowed,
    // and a caller who disposed it would take the copy away from the skeleton.
    EXPECT_EQ(dt_data_reference_count_get_f(built), 1);
    EXPECT_TRUE(skc_skeletons_equal_f(skeleton, built));
    // The skeleton kind is in this list because the copy must not contain a copy of its own.
    for (int32_t kind : {DT_DATA_KIND_SKELETON, SK_DATA_KIND_JOINT_ATTRIBUTES, SK_DATA_KIND_QUICK_DRAW,
                         SK_DATA_KIND_JOINT_MAPS, SK_DATA_KIND_SKSM})
        EXPECT_FALSE(has_child_of_kind(built, kind)) << kind;
    // Part objects are its own: they keep their deformation lists.
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(built, CHEST);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object, skj_joint_object_3d_get_f(skeleton, CHEST));
    EXPECT_TRUE(has_child_of_kind(object, SK_DATA_KIND_OBJECT_DEFORM_LIST));
    // Later edits leave it as it was.
    coord3 offset = {0.0f, 0.5f, 0.0f};
    // The offset is stored twice, as floats and in fixed-point units, so both are changed to keep
    // the joint consistent.
    skj_joint_offset_set_e(skeleton, HEAD, &offset);
    UN_COORD3 units = units_of(offset);
    skj_joint_offset_units_set_e(skeleton, HEAD, &units);
    EXPECT_EQ(skc_skeleton_compare_f(skeleton, built), 1);
    // Even after the edit the call hands back the first copy. A fresh one would hold the edited
    // figure and lose the state as built.
    EXPECT_EQ(sk_skeleton_unmodified_get_or_create_f(skeleton), built);
    EXPECT_FALSE(em_error_occurred_f());
    sk_skeleton_hndl_dispose(skeleton);
}

// The box faces as written down for the format: n = minimum, x = maximum, per x, y, z.
const char* const kBoxFaces[6][4] = {
    {"nnn", "nnx", "nxx", "nxn"}, {"nnn", "nxn", "xxn", "xnn"}, {"nnn", "xnn", "xnx", "nnx"},
    {"xxx", "xxn", "xnn", "xnx"}, {"xxx", "xnx", "nnx", "nxx"}, {"xxx", "nxx", "nxn", "xxn"},
};

TEST_F(SkeletonCopy, TheBoundingBoxCopyTurnsEveryPartObjectIntoItsBox)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    add_joint_data(skeleton);
    add_caches(skeleton);
    // The as-built copy has to exist before the box copy is made, otherwise its absence from the
    // box copy would prove nothing.
    ASSERT_NE(sk_skeleton_unmodified_get_or_create_f(skeleton), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** original = skj_joint_object_3d_get_f(skeleton, CHEST);
    // The bounds are set by hand with a different size per axis. The box corners must come from
    // these stored bounds and not from the object's points, and a swapped axis would show.
    const UN_COORD3 bounds[2] = {{-100, -200, -300}, {100, 200, 300}};
    o3_object_unit_bounds_set(original, bounds);
    // The contour and outline are given points and an entry so that the counts of zero in the copy
    // mean they were removed.
    o3_object_contour_points_count_set_e(original, 3);
    o3_object_contour_geom_add_e(original, 0);
    o3_object_outline_points_count_set_e(original, 2);
    o3_object_outline_geom_add_e(original, 0);
    // The 24 points are copied by value, since the pointer leads into the live record and would
    // show a change on both sides of the later comparison.
    std::vector<UN_COORD3> original_units(o3_object_unit_points_get_f(original),
                                          o3_object_unit_points_get_f(original) + 24);

    DT_DATA_DIRECTORY_TYPE_STRUCT** box = sk_skeleton_bounding_box_duplicate_f(skeleton);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dt_data_id_get_f(box), SK_SKELETON_ID_BOUNDING_BOX);
    // Both copies are children of the same kind, so the id is what tells the box copy from the
    // as-built one, whose id is 0.
    EXPECT_EQ(dt_data_element_hndl_find_f(skeleton, DT_DATA_KIND_SKELETON, SK_SKELETON_ID_BOUNDING_BOX),
              box);
    EXPECT_FALSE(has_child_of_kind(box, DT_DATA_KIND_SKELETON)) << "the as-built copy is dropped";
    for (int32_t kind : {SK_DATA_KIND_JOINT_ATTRIBUTES, SK_DATA_KIND_QUICK_DRAW,
                         SK_DATA_KIND_JOINT_MAPS, SK_DATA_KIND_SKSM})
        EXPECT_FALSE(has_child_of_kind(box, kind)) << kind;
    EXPECT_EQ(skj_skeleton_joint_data_hndl_get_f(box, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT), nullptr);
    EXPECT_EQ(skj_skeleton_joint_data_hndl_get_f(box, SKJ_DATA_KIND_IK_INFO), nullptr);
    // Colours stay so that the boxes can still be shown in the colours of their joints.
    EXPECT_NE(skj_skeleton_joint_data_hndl_get_f(box, SKJ_DATA_KIND_COLOR), nullptr);
    EXPECT_EQ(name_of(box, HEAD), "Head");

    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(box, CHEST);
    ASSERT_NE(object, nullptr);
    for (int32_t kind : {SK_DATA_KIND_OBJECT_DEFORM_DIRECTORY, SK_DATA_KIND_OBJECT_DEFORM_LIST,
                         SK_DATA_KIND_FACE_SET_CACHE})
        EXPECT_FALSE(has_child_of_kind(object, kind)) << kind;
    EXPECT_EQ(o3_object_contour_geom_count_get_f(object), 0);
    EXPECT_EQ(o3_object_contour_points_count_get_f(object), 0);
    EXPECT_EQ(o3_object_outline_geom_count_get_f(object), 0);
    EXPECT_EQ(o3_object_outline_points_count_get_f(object), 0);
    ASSERT_EQ(o3_object_geom_count_get_f(object), 6);
    for (int32_t f = 0; f < 6; ++f) {
        O3_OBJECT_GEOM_TYPE face;
        ASSERT_TRUE(dt_data_element_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_GEOM_INFO),
                                          &face, f, sizeof face));
        EXPECT_EQ(face.kind, O3_OBJECT_GEOM_KIND_POLYGON);
        // Faces share no points: face f owns the four starting at 4 * f, so face 3 uses points 12
        // to 15.
        EXPECT_EQ(+face.point_index, 4 * f);
        EXPECT_EQ(+face.point_count, 4);
        EXPECT_EQ(+face.geom_info.mesh_info.nu, 0);
    }
    ASSERT_EQ(dt_data_element_count_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_UNIT_POINTS)),
              24);
    const UN_COORD3* points = o3_object_unit_points_get_f(object);
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            const char* corner = kBoxFaces[f][k];
            // For face 3 and corner 1 this is point 13, written "xxn" in the table, which must be
            // (100, 200, -300).
            const UN_COORD3& p = points[4 * f + k];
            EXPECT_EQ(p.x, corner[0] == 'x' ? 100 : -100) << f << "," << k;
            EXPECT_EQ(p.y, corner[1] == 'x' ? 200 : -200) << f << "," << k;
            EXPECT_EQ(p.z, corner[2] == 'x' ? 300 : -300) << f << "," << k;
        }
    EXPECT_EQ(points[0].x, -100);
    EXPECT_EQ(points[12].z, 300);
    // The float points stay; the skeleton's own object is untouched.
    EXPECT_EQ(dt_data_element_count_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_POINTS)), 24);
    EXPECT_EQ(o3_object_contour_points_count_get_f(original), 3);
    const UN_COORD3* kept = o3_object_unit_points_get_f(original);
    // The box copy must have its own part objects; writing box corners into a shared one would
    // flatten the real figure.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(kept[i].y, original_units[size_t(i)].y) << i;
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(box);
    sk_skeleton_hndl_dispose(skeleton);
}

// The skeleton holds the copy and each call gives the caller one more hold, so a call has to be
// matched by a dispose.
TEST_F(SkeletonCopy, TheBoundingBoxCopyIsSharedWithTheSkeleton)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    DT_DATA_DIRECTORY_TYPE_STRUCT** box = sk_skeleton_bounding_box_duplicate_f(skeleton);
    ASSERT_NE(box, nullptr);
    // One hold is the skeleton's and one is the caller's.
    EXPECT_EQ(dt_data_reference_count_get_f(box), 2);
    EXPECT_EQ(dt_data_store_references_on_disk_get_f(box), DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    dt_data_dispose(box);
    // The caller's dispose leaves the copy alive in the skeleton.
    EXPECT_EQ(dt_data_kind_get_f(box), DT_DATA_KIND_SKELETON);
    EXPECT_EQ(dt_data_reference_count_get_f(box), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** again = sk_skeleton_bounding_box_duplicate_f(skeleton);
    EXPECT_EQ(again, box);
    EXPECT_EQ(dt_data_reference_count_get_f(again), 2);
    EXPECT_EQ(dt_data_store_references_on_disk_get_f(again), DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    // Made once: a second copy is not made even after the skeleton changed.
    int32_t children = dt_data_element_count_get_f(skeleton);
    // The result is disposed at once to balance the hold this call added. The child count shows
    // that the existing copy was found and no second one inserted.
    dt_data_dispose(sk_skeleton_bounding_box_duplicate_f(skeleton));
    EXPECT_EQ(dt_data_element_count_get_f(skeleton), children);
    // This returns the last caller's hold, leaving the skeleton's alone. Disposing the skeleton
    // then ends the copy too, and its handle reads as dead.
    dt_data_dispose(again);
    sk_skeleton_hndl_dispose(skeleton);
    EXPECT_EQ(dt_data_kind_get_f(box), DT_DATA_KIND_DEAD);
}

// The copy is tried again and again with a memory failure set a little later in each round, so the
// failure passes through the successive steps of making it, until one round succeeds.
TEST_F(SkeletonCopy, AFailedBoundingBoxCopyLeavesTheSkeletonAsItWas)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    int32_t children = dt_data_element_count_get_f(skeleton);
    for (int32_t n = 1; n < 5000; ++n) {
        mm_test_fail_after(n);
        DT_DATA_DIRECTORY_TYPE_STRUCT** box = sk_skeleton_bounding_box_duplicate_f(skeleton);
        // The failure is switched off before anything is checked, so that the checks and the
        // disposal run with normal memory.
        mm_test_fail_after(0);
        if (box) {
            dt_data_dispose(box);
            break;
        }
        EXPECT_TRUE(em_error_occurred_f()) << n;
        em_error_reset();
        // A half-made copy left in the skeleton would raise this count, and a later call could
        // find it and take it for the finished one.
        EXPECT_EQ(dt_data_element_count_get_f(skeleton), children) << n;
    }
    // Exactly one child was added by the round that succeeded, and it stays after the caller's
    // hold is gone. If no round had succeeded, the count would be unchanged and this would fail.
    EXPECT_EQ(dt_data_element_count_get_f(skeleton), children + 1);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(SkeletonCopy, TheHierarchyDuplicateLeavesTheGeometryBehind)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    add_joint_data(skeleton);
    add_caches(skeleton);
    int32_t children = dt_data_element_count_get_f(skeleton);
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = sk_skeleton_hierarchy_duplicate_f(skeleton);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(skeleton), children) << "not kept in the skeleton";
    // The caller has the one hold and must dispose the duplicate, as happens at the end.
    EXPECT_EQ(dt_data_reference_count_get_f(copy), 1);
    // The two still compare equal although the duplicate lacks part objects, joint names and
    // colours, so the comparison cannot depend on those.
    EXPECT_TRUE(skc_skeletons_equal_f(skeleton, copy));
    for (int32_t kind : {int32_t(DT_DATA_KIND_OBJECT_3D_ARRAY), SK_DATA_KIND_JOINT_MAPS,
                         SK_DATA_KIND_JOINT_ATTRIBUTES})
        EXPECT_FALSE(has_child_of_kind(copy, kind)) << kind;
    for (int32_t kind : {SKJ_DATA_KIND_JOINT_NAME, SKJ_DATA_KIND_OBJECT_SCALE,
                         SKJ_DATA_KIND_OBJECT_INDEX, SKJ_DATA_KIND_COLOR})
        EXPECT_EQ(skj_skeleton_joint_data_hndl_get_f(copy, kind), nullptr) << kind;
    // What describes the hierarchy stays: internal names, limits, deformer bases.
    char internal[SKJ_JOINT_NAME_SIZE];
    skj_joint_internal_name_get_e(copy, HEAD, internal);
    EXPECT_STREQ(internal, "HEAD");
    EXPECT_NE(skj_joint_limits_hndl_get_f(copy), nullptr);
    EXPECT_NE(skj_skeleton_joint_data_hndl_get_f(copy, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT), nullptr);
    // The joint is still there, but asking for its part object has to give null rather than fail
    // on the missing array.
    EXPECT_EQ(skj_joint_object_3d_get_f(copy, CHEST), nullptr);
    sk_skeleton_hndl_dispose(copy);
    sk_skeleton_hndl_dispose(skeleton);
}

// Twenty joints against twenty-one is the smallest mismatch, and joint 3 exists in both, so a copy
// that merely stopped at the shorter one would be noticed.
TEST_F(SkeletonCopy, PropertyCopiesRefuseMismatchedSkeletons)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** twenty = sk_skeleton_unlinked_create_f(20);
    DT_DATA_DIRECTORY_TYPE_STRUCT** twenty_one = sk_skeleton_unlinked_create_f(21);
    ASSERT_TRUE(twenty && twenty_one);
    // The destination's values are noted before the attempts because they need not be plain
    // defaults, and a refusal must leave them exactly as they were.
    const char axis_before = skj_joint_axis_get_f(twenty_one, 3);
    const int16_t twin_before = skj_joint_mirror_get_f(twenty_one, 3);
    uq_quaternion orientation_before;
    skj_joint_orientation_default_get_e(twenty_one, 3, &orientation_before);
    skj_joint_limits_set(twenty, 3, 0, 45.0f, -45.0f);
    skj_joint_axis_set_e(twenty, 3, SK_JOINT_AXIS_NEG_Z);
    skj_joint_mirror_set_e(twenty, 3, 7);
    // This is a half turn about x, with w = 0 and x = 16384 for 1.0.
    uq_quaternion turn = {0, {16384, 0, 0}};
    skj_joint_orientation_default_set_e(twenty, 3, &turn);
    using Copy = unsigned char (*)(DT_DATA_DIRECTORY_TYPE_STRUCT**, DT_DATA_DIRECTORY_TYPE_STRUCT**);
    struct Case {
        const char* what;
        Copy copy;
    };
    const Case cases[] = {
        {"limits", sk_skeleton_joint_limits_copy_f},
        {"default orientations", sk_skeleton_joint_orientation_default_copy_f},
        {"twins", sk_skeleton_joint_mirror_copy_f},
        {"axes", sk_skeleton_joint_axis_copy_f},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.copy(twenty, twenty_one)) << c.what;
        // A skeleton is refused as its own source as well, even though its joint count matches.
        EXPECT_FALSE(c.copy(twenty, twenty)) << c.what;
    }
    float max = 0;
    float min = 0;
    skj_joint_limits_get_f(twenty_one, 3, 0, &max, &min);
    EXPECT_NE(max, 45.0f);
    EXPECT_EQ(skj_joint_axis_get_f(twenty_one, 3), axis_before);
    EXPECT_EQ(skj_joint_mirror_get_f(twenty_one, 3), twin_before);
    uq_quaternion orientation;
    skj_joint_orientation_default_get_e(twenty_one, 3, &orientation);
    EXPECT_EQ(orientation.w, orientation_before.w);
    EXPECT_EQ(orientation.axis.x, orientation_before.axis.x);
    // A skeleton without a limits array neither gives nor takes limits.
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = sk_skeleton_unlinked_create_f(20);
    dt_data_element_data_hndl_delete(other, skj_joint_limits_hndl_get_f(other));
    ASSERT_EQ(skj_joint_limits_hndl_get_f(other), nullptr);
    EXPECT_FALSE(sk_skeleton_joint_limits_copy_f(twenty, other));
    EXPECT_FALSE(sk_skeleton_joint_limits_copy_f(other, twenty));
    // A refusal is told by the return value alone and leaves no error pending.
    EXPECT_FALSE(em_error_occurred_f());
    for (auto** s : {twenty, twenty_one, other}) sk_skeleton_hndl_dispose(s);
}

// The source differs from the destination in limits, axes, twins and orientations from the start.
// After one copy the other differences must still be there, which shows that a copy carries
// nothing extra.
TEST_F(SkeletonCopy, PropertyCopiesCarryOnePropertyEach)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** source = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination = make_figure(false);
    skj_joint_limits_set(source, L_ELBOW, 0, 150.0f, -5.0f);
    skj_joint_axis_set_e(source, L_KNEE, SK_JOINT_AXIS_NEG_Y);
    skj_joint_mirror_set_e(source, L_HIP, R_HIP);
    skj_joint_mirror_set_e(destination, L_HIP, L_KNEE);  // replaced on both sides
    // A quarter turn about y: cos 45 and sin 45 are both about 0.7071, and 0.7071 * 16384 is
    // 11585.
    uq_quaternion turn = {11585, {0, 11585, 0}};
    skj_joint_orientation_default_set_e(source, HEAD, &turn);

    EXPECT_TRUE(sk_skeleton_joint_axis_copy_f(source, destination));
    EXPECT_EQ(skj_joint_axis_get_f(destination, L_KNEE), SK_JOINT_AXIS_NEG_Y);
    EXPECT_EQ(skj_joint_mirror_get_f(destination, L_HIP), L_KNEE) << "only axes copied";
    // Axes compare equal while limits, twins and default orientations still differ, so none of
    // those counts in this comparison.
    EXPECT_TRUE(sk_skeleton_joint_axis_equal_f(source, destination));

    EXPECT_TRUE(sk_skeleton_joint_mirror_copy_f(source, destination));
    EXPECT_EQ(skj_joint_mirror_get_f(destination, L_HIP), R_HIP);
    EXPECT_EQ(skj_joint_mirror_get_f(destination, R_HIP), L_HIP);
    // The former partner must be released as well. If it still named L_HIP, the pairs would no
    // longer agree from both sides.
    EXPECT_EQ(skj_joint_mirror_get_f(destination, L_KNEE), L_KNEE);

    EXPECT_TRUE(sk_skeleton_joint_orientation_default_copy_f(source, destination));
    uq_quaternion copied;
    skj_joint_orientation_default_get_e(destination, HEAD, &copied);
    EXPECT_EQ(copied.w, 11585);
    EXPECT_EQ(copied.axis.y, 11585);

    EXPECT_TRUE(sk_skeleton_joint_limits_copy_f(source, destination));
    float max = 0;
    float min = 0;
    skj_joint_limits_get_f(destination, L_ELBOW, 0, &max, &min);
    EXPECT_EQ(max, 150.0f);
    EXPECT_EQ(min, -5.0f);
    // The values are copied into an array of the destination's own. With a shared array, changing
    // the limits of one skeleton would change the other.
    EXPECT_NE(skj_joint_limits_hndl_get_f(destination), skj_joint_limits_hndl_get_f(source));
    EXPECT_FALSE(em_error_occurred_f());
    sk_skeleton_hndl_dispose(source);
    sk_skeleton_hndl_dispose(destination);
}

TEST_F(SkeletonCopy, AxesCompareOnlyBetweenEqualSkeletons)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = dt_data_duplicate_f(a);
    EXPECT_TRUE(sk_skeleton_joint_axis_equal_f(a, b));
    skj_joint_axis_set_e(b, HEAD, SK_JOINT_AXIS_POS_Z);
    EXPECT_FALSE(sk_skeleton_joint_axis_equal_f(a, b));
    skj_joint_axis_set_e(b, HEAD, SK_JOINT_AXIS_POS_Y);
    // Moving one joint in fixed-point units makes the skeletons unequal, and then the axis
    // comparison answers false whatever the axes are.
    UN_COORD3 offset = {1, 2, 3};
    skj_joint_offset_units_set_e(b, HEAD, &offset);
    EXPECT_FALSE(sk_skeleton_joint_axis_equal_f(a, b)) << "not equal skeletons";
    // Two built-in bodies are equal whatever their offsets, but not with different joint
    // counts; a joint one of them lacks makes their axes unequal instead of being read
    // past the end.
    DT_DATA_DIRECTORY_TYPE_STRUCT** c = sk_skeleton_unlinked_create_f(3);
    sk_skeleton_model_creator_set(a, SK_MODEL_CREATOR_MALE);
    sk_skeleton_model_creator_set(b, SK_MODEL_CREATOR_MALE);
    sk_skeleton_model_creator_set(c, SK_MODEL_CREATOR_MALE);
    EXPECT_TRUE(skc_skeletons_equal_f(a, b)) << "offsets differ, joint counts agree";
    EXPECT_FALSE(skc_skeletons_equal_f(a, c));
    // Both orders are tried because the shorter skeleton may stand on either side, so checking the
    // count of just one of them would not be enough.
    EXPECT_FALSE(sk_skeleton_joint_axis_equal_f(a, c));
    EXPECT_FALSE(sk_skeleton_joint_axis_equal_f(c, a));
    for (auto** s : {a, b, c}) sk_skeleton_hndl_dispose(s);
}

// ---- disk images ----

std::string big_endian_points(const std::vector<UN_COORD3>& points)
{
    std::string out;
    for (const UN_COORD3& p : points)
        for (int16_t v : {p.x, p.y, p.z}) {
            // The high byte goes first. The value is made unsigned before the shift so that
            // negative numbers split cleanly: -100 is 0xFF9C and gives FF, then 9C.
            out += char(uint16_t(v) >> 8);
            out += char(uint16_t(v) & 0xFF);
        }
    return out;
}

int32_t open_new_file(const std::string& path)
{
    // The temporary stream creates the file, or empties an old one, and closes it at the end of
    // the statement, before the file manager opens the same path. A refused path gives -1, which
    // the caller's check for a positive number catches.
    std::ofstream(path, std::ios::binary).flush();
    FM_FILE_IDENTIFIER_TYPE identifier{};
    if (!fm_file_identifier_path_set_f(&identifier, path.c_str())) return -1;
    return fm_file_open_f(&identifier, 0);
}

// A holder with the skeleton and its box copy is written to a file, the raw bytes are searched,
// and the file is read back to see whether the sharing between them survived.
TEST_F(SkeletonCopy, TheCopiesTravelWithTheSkeletonInItsFile)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    pob_part_object_types_register();
    const UN_COORD3 bounds[2] = {{-100, -200, -300}, {100, 200, 300}};
    // The bounds must be set before the box copy is made, because the copy takes its corners from
    // them once and is not made again.
    o3_object_unit_bounds_set(skj_joint_object_3d_get_f(skeleton, CHEST), bounds);
    ASSERT_NE(sk_skeleton_unmodified_get_or_create_f(skeleton), nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** box = sk_skeleton_bounding_box_duplicate_f(skeleton);
    ASSERT_NE(box, nullptr);
    // A holder beside the skeleton keeps the second hold, as a dancer does.
    DT_DATA_DIRECTORY_TYPE_STRUCT** holder = dt_data_directory_create_f(0);
    ASSERT_FALSE(dt_data_element_hndl_insert_e(holder, skeleton, -1));
    // The insertions take over the holds this test had on both records. That is why disposing the
    // holder at the end is enough and neither is disposed separately.
    ASSERT_FALSE(dt_data_element_hndl_insert_e(holder, box, -1));

    int32_t file = open_new_file(tv_test_temp_dir() + "/figure.ovs");
    ASSERT_GT(file, 0);
    ASSERT_FALSE(dt_data_file_write_e(holder, file));
    int32_t length = fm_file_length_get_f(file);
    std::string bytes(size_t(length), '\0');
    // Writing leaves the position behind the data, so it goes back to the start before the bytes
    // are read, and once more before the records are.
    fm_file_position_set_e(file, 0, 0);
    ASSERT_EQ(fm_file_read_f(file, bytes.data(), length), length);
    // The box is stored once, its points big-endian.
    const UN_COORD3* points = o3_object_unit_points_get_f(skj_joint_object_3d_get_f(box, CHEST));
    // The pattern is 24 points of three 2-byte numbers, 144 bytes, long enough not to turn up by
    // chance.
    std::string image = big_endian_points(std::vector<UN_COORD3>(points, points + 24));
    size_t at = bytes.find(image);
    ASSERT_NE(at, std::string::npos);
    // Searching on from one byte later must find nothing. The copy is reachable through the
    // skeleton and through the holder, yet its data may be written a single time.
    EXPECT_EQ(bytes.find(image, at + 1), std::string::npos);
    // The first corner is (-100, -200, -300), which is FF9C, FF38 and FED4 with the high byte
    // first.
    EXPECT_EQ(image.substr(0, 6), std::string("\xFF\x9C\xFF\x38\xFE\xD4", 6));

    fm_file_position_set_e(file, 0, 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** read = dt_data_file_read_f(file);
    fm_file_close(file);
    ASSERT_NE(read, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** read_skeleton = dt_data_element_hndl_get_f(read, 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** read_box = dt_data_element_hndl_get_f(read, 1);
    EXPECT_EQ(sk_skeleton_verify_e(read_skeleton), 0);
    // Both routes must lead to the same handle after reading, not to two equal records, and the
    // count of 2 below confirms one hold for each.
    EXPECT_EQ(dt_data_element_hndl_find_f(read_skeleton, DT_DATA_KIND_SKELETON, SK_SKELETON_ID_BOUNDING_BOX),
              read_box);
    EXPECT_EQ(dt_data_reference_count_get_f(read_box), 2);
    // Asking the read skeleton finds the copies it came with.
    DT_DATA_DIRECTORY_TYPE_STRUCT** built = sk_skeleton_unmodified_get_or_create_f(read_skeleton);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(skc_skeletons_equal_f(built, skeleton));
    // The count is taken after the as-built copy was asked for, so it guards the box call that
    // follows: finding the stored copy adds no child.
    int32_t children = dt_data_element_count_get_f(read_skeleton);
    DT_DATA_DIRECTORY_TYPE_STRUCT** box_again = sk_skeleton_bounding_box_duplicate_f(read_skeleton);
    EXPECT_EQ(box_again, read_box);
    EXPECT_EQ(dt_data_element_count_get_f(read_skeleton), children);
    const UN_COORD3* read_points =
        o3_object_unit_points_get_f(skj_joint_object_3d_get_f(read_box, CHEST));
    // Point 12 is the first corner of face 3, the one with the maximum in x, y and z, so the signs
    // and byte order came back right.
    EXPECT_EQ(read_points[12].x, 100);
    EXPECT_EQ(read_points[12].y, 200);
    EXPECT_EQ(read_points[12].z, 300);
    // The call above added a third hold, which is given back first so that disposing the read
    // holder releases the box copy completely.
    dt_data_dispose(box_again);
    dt_data_dispose(read);
    dt_data_dispose(holder);
}

} // namespace
