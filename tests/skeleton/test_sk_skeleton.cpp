// The skeleton record: its layout when made, the info's reading rules, the placeholder
// skeleton, the editing bracket, the root orientation of a placed figure and lists.
#include <cmath>
#include <cstring>

#include "sk_test_figure.h"

using namespace sk_test;

namespace {

// These tests build small skeletons straight through the record functions and read back what was
// stored, both with the getters and with the raw info pointer. They go from a bare new record,
// through reading rules and links, to finishing, where closing the editing bracket measures the
// figure, pairs its joints and scales it to fixed-point units. Finishing depends on order: edit
// begin comes before edit end, and an error pending at the end stops the work. A test that
// provokes an error clears it again before it disposes its records.
class SkeletonRecord : public SkeletonTest {};

// The handles are asserted rather than expected because later lines dereference them. The first
// three children are found by position, 0 for the info, 1 for the joints and 2 for the objects, so
// inserting something before them would break this lookup.
TEST_F(SkeletonRecord, ANewSkeletonHasItsThreeChildrenAndAnEmptyLimitsArray)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(skeleton), DT_DATA_KIND_SKELETON);
    EXPECT_TRUE(sk_skeleton_validate_f(skeleton));
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_hndl_get_f(skeleton, 0);
    DT_DATA_HEADER_TYPE_STRUCT** joints = dt_data_element_hndl_get_f(skeleton, 1);
    DT_DATA_HEADER_TYPE_STRUCT** objects = dt_data_element_hndl_get_f(skeleton, 2);
    ASSERT_TRUE(info && joints && objects);
    EXPECT_EQ(dt_data_kind_get_f(info), DT_DATA_KIND_SKELETON_INFO);
    EXPECT_EQ((*info)->fixed_size, 162);
    EXPECT_EQ(dt_data_kind_get_f(joints), DT_DATA_KIND_JOINT_ARRAY);
    EXPECT_EQ(dt_data_element_size_get_f(joints), 40);
    EXPECT_EQ(dt_data_element_count_get_f(joints), 0);
    EXPECT_EQ(dt_data_kind_get_f(objects), DT_DATA_KIND_OBJECT_3D_ARRAY);
    EXPECT_EQ(dt_data_element_count_get_f(objects), 0);
    // The limits array has its own getter instead of a position. It exists with an element size of
    // 50 even while there are no joints, so a reader must tell an empty array from an absent one.
    DT_DATA_HEADER_TYPE_STRUCT** limits = skj_joint_limits_hndl_get_f(skeleton);
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(dt_data_element_size_get_f(limits), 50);
    EXPECT_EQ(dt_data_element_count_get_f(limits), 0);
    EXPECT_EQ(dt_data_id_get_f(limits), 0);

    EXPECT_EQ(sk_skeleton_version_get_f(skeleton), 3);
    EXPECT_EQ(sk_skeleton_root_joint_get_f(skeleton), 0);
    EXPECT_EQ(sk_skeleton_lock_get_f(skeleton), 0);
    EXPECT_FLOAT_EQ(sk_skeleton_unitize_scale_factor_get_f(skeleton), 1.0f);
    EXPECT_FLOAT_EQ(sk_skeleton_units_per_meter_get_f(skeleton), 1.0f);
    EXPECT_EQ(sk_skeleton_verify_e(skeleton), 0);
    sk_skeleton_hndl_dispose(skeleton);
}

// The refused record is a valid directory of another kind, so the answer turns on the kind. A
// refusal must leave no error pending, since callers may use validation simply to ask.
TEST_F(SkeletonRecord, ValidationAcceptsOnlySkeletonRecords)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = dt_data_directory_create_f(int32_t(fourcc("SKSL")));
    EXPECT_FALSE(sk_skeleton_validate_f(other));
    EXPECT_FALSE(em_error_occurred_f());  // a debug line only
    dt_data_dispose(other);
}

// Stored values pass through a rule when read, so a getter can answer something other than what
// the field holds. The second half sets the remaining info fields and reads them back to show they
// are kept apart.
TEST_F(SkeletonRecord, InfoReadingRules)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    struct Case {
        float stored;
        float read;
    };
    // Units per metre are judged by magnitude: up to and including 0.0001 they read as 1, and
    // beyond it as stored. So -0.0001 reads as 1, 0.00011 is kept, and -2 is kept with its sign.
    const Case units[] = {{0.0001f, 1.0f}, {0.00011f, 0.00011f}, {-0.0001f, 1.0f},
                          {0.0f, 1.0f},    {39.37f, 39.37f},     {-2.0f, -2.0f}};
    for (const Case& c : units) {
        sk_skeleton_units_per_meter_set(skeleton, c.stored);
        EXPECT_FLOAT_EQ(sk_skeleton_units_per_meter_get_f(skeleton), c.read) << c.stored;
    }
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    // The scale factor is written through the info pointer so that an exact zero is in the field.
    // Zero reads as 1, which keeps a division by the factor possible on a skeleton that was never
    // unitized.
    info->unitize_scale_factor = 0.0f;
    EXPECT_FLOAT_EQ(sk_skeleton_unitize_scale_factor_get_f(skeleton), 1.0f);
    info->unitize_scale_factor = 2.5f;
    EXPECT_FLOAT_EQ(sk_skeleton_unitize_scale_factor_get_f(skeleton), 2.5f);
    // NaN is not replaced by 1 but comes through as it is. It needs isnan because NaN compares
    // unequal even to itself, so an equality check would fail here.
    info->unitize_scale_factor = std::nanf("");
    EXPECT_TRUE(std::isnan(sk_skeleton_unitize_scale_factor_get_f(skeleton)));

    sk_skeleton_version_set(skeleton, 2);
    sk_skeleton_rotate_y_set(skeleton, 45.0f);
    sk_skeleton_model_creator_set(skeleton, int32_t(fourcc("SMDL")));
    sk_skeleton_lock_set(skeleton, 1);
    sk_skeleton_default_location_set(skeleton, coord3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(sk_skeleton_version_get_f(skeleton), 2);
    EXPECT_FLOAT_EQ(sk_skeleton_rotate_y_get_f(skeleton), 45.0f);
    EXPECT_EQ(sk_skeleton_model_creator_get_f(skeleton), int32_t(fourcc("SMDL")));
    EXPECT_EQ(sk_skeleton_lock_get_f(skeleton), 1);
    EXPECT_FLOAT_EQ(float(info->default_location.y), 2.0f);
    sk_skeleton_hndl_dispose(skeleton);
}

// Being unlinked takes two things together: more than one joint, and a root that nothing hangs
// from. One joint has a lone root too but is not unlinked, and giving joint 1 the parent 0 ends
// the state.
TEST_F(SkeletonRecord, UnlinkedMeansSeveralJointsAndALoneRoot)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    skj_joint_create_f(skeleton);
    EXPECT_FALSE(sk_skeleton_unlinked_get_f(skeleton));  // one joint
    skj_joint_create_f(skeleton);
    EXPECT_TRUE(sk_skeleton_unlinked_get_f(skeleton));
    skj_joint_parent_set_e(skeleton, 1, 0);
    EXPECT_FALSE(sk_skeleton_unlinked_get_f(skeleton));
    sk_skeleton_hndl_dispose(skeleton);
}

// The placeholder arrives complete: joints are named by index, joint 0 is the root, and the rest
// hang directly from it. Its boxes are built in float sizes, and finishing then turns them into
// fixed-point units.
TEST_F(SkeletonRecord, ThePlaceholderSkeletonIsNamedBoxedAndFinished)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_unlinked_create_f(3);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 3);
    EXPECT_EQ(name_of(skeleton, 0), "Joint 0");
    EXPECT_EQ(name_of(skeleton, 1), "Joint 1");
    EXPECT_EQ(name_of(skeleton, 2), "Joint 2");
    int16_t parent = 0;
    skj_joint_parent_get_e(skeleton, 0, &parent);
    EXPECT_EQ(parent, -1);
    for (int16_t j : {1, 2}) {
        skj_joint_parent_get_e(skeleton, j, &parent);
        EXPECT_EQ(parent, 0);
    }
    EXPECT_EQ(sk_skeleton_verify_e(skeleton), 0);
    // The float boxes keep the sizes they were built with: 0.2 x 2.0 x 0.2 and cubes of 0.2.
    coord3 box[2];
    o3_object_bounds_get(skj_joint_object_3d_get_f(skeleton, 0), box);
    EXPECT_FLOAT_EQ(box[1].y - box[0].y, 2.0f);
    EXPECT_FLOAT_EQ(box[1].x - box[0].x, 0.2f);
    o3_object_bounds_get(skj_joint_object_3d_get_f(skeleton, 2), box);
    EXPECT_FLOAT_EQ(box[1].y - box[0].y, 0.2f);
    // Finished: measured (the root's box counts on both sides of the branch size),
    // unitized, and its float points dropped.
    EXPECT_FLOAT_EQ(sk_skeleton_max_height_depth_width_get_f(skeleton), 4.0f);
    EXPECT_FLOAT_EQ(sk_skeleton_unitize_scale_factor_get_f(skeleton), 4.0f);
    UN_COORD3 unit_box[2];
    o3_object_unit_bounds_get(skj_joint_object_3d_get_f(skeleton, 0), unit_box);
    // In fixed point 16384 stands for 1.0. The root box reaches from -1.0 to 1.0 in y, so its top
    // is 1.0 / 4.0 * 16384 = 4096 and its bottom is -4096.
    EXPECT_EQ(unit_box[1].y, 4096);
    EXPECT_EQ(unit_box[0].y, -4096);
    // Either no float point array or an empty one counts as dropped. The null test has to come
    // first.
    EXPECT_EQ(o3_object_points_get_f(skj_joint_object_3d_get_f(skeleton, 0)) == nullptr ||
                  dt_data_element_count_get_f(dt_data_element_hndl_get_f(
                      skj_joint_object_3d_get_f(skeleton, 0), O3_POSITION_POINTS)) == 0,
              true);
    EXPECT_EQ(sk_skeleton_hndl_edit_begin_f(skeleton), 0);  // the bracket was closed
    EXPECT_FALSE(em_error_occurred_f());
    sk_skeleton_hndl_dispose(skeleton);
}

// With zero joints there is nothing to measure, yet finishing must still succeed without an error
// and hand back a usable record rather than null.
TEST_F(SkeletonRecord, APlaceholderOfNoJointsIsAnEmptyFinishedSkeleton)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_unlinked_create_f(0);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 0);
    EXPECT_FALSE(em_error_occurred_f());
    sk_skeleton_hndl_dispose(skeleton);
}

// Both bracket calls answer the flag as it was before the call, so a caller can tell whether
// somebody else had already opened the bracket.
TEST_F(SkeletonRecord, TheEditingBracketReturnsThePreviousFlag)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    EXPECT_EQ(sk_skeleton_hndl_edit_begin_f(skeleton), 0);
    // The bracket is a flag and not a counter. A second begin answers 1, and a single end then
    // clears the flag for both begins, so nested users must look at the answer before closing.
    EXPECT_EQ(sk_skeleton_hndl_edit_begin_f(skeleton), 1);
    EXPECT_EQ(sk_skeleton_hndl_edit_end_f(skeleton), 1);
    EXPECT_EQ(int(sk_skeleton_info_ptr_get_f(skeleton)->editing), 0);

    // With an error pending nothing is finished and the flag stays set.
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = make_figure(true);
    sk_skeleton_hndl_edit_begin_f(other);
    em_error_report(-108, 0);
    // The answer 0 differs from the previous flag, which was 1, and so tells the caller that
    // nothing was finished.
    EXPECT_EQ(sk_skeleton_hndl_edit_end_f(other), 0);
    EXPECT_EQ(int(sk_skeleton_info_ptr_get_f(other)->editing), 1);
    // The field is read directly because the getter turns a stored zero into 1.0 and would hide
    // that the figure was never unitized.
    EXPECT_FLOAT_EQ(float(sk_skeleton_info_ptr_get_f(other)->unitize_scale_factor), 0.0f);
    em_error_reset();
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(other);
}

TEST_F(SkeletonRecord, FinishingAFigureMeasuresPairsAndUnitizesIt)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    sk_skeleton_hndl_edit_begin_f(skeleton);
    // Closing the bracket does the work checked below: the scale factor is taken from the largest
    // measure, and the joint offsets are divided by it.
    sk_skeleton_hndl_edit_end_f(skeleton);
    ASSERT_FALSE(em_error_occurred_f());
    float factor = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    EXPECT_GT(factor, 1.0f);
    EXPECT_FLOAT_EQ(factor, sk_skeleton_max_height_depth_width_get_f(skeleton));
    EXPECT_GT(sk_skeleton_default_height_get_f(skeleton), 1.0f);
    EXPECT_EQ(skj_joint_mirror_get_f(skeleton, L_SHOULDER), R_SHOULDER);
    EXPECT_EQ(skj_joint_mirror_get_f(skeleton, R_SHOULDER), L_SHOULDER);
    EXPECT_EQ(skj_joint_mirror_get_f(skeleton, L_HIP), R_HIP);
    EXPECT_EQ(skj_joint_mirror_get_f(skeleton, L_KNEE), R_KNEE);
    // A joint without a counterpart is its own mirror, so code that follows mirrors need not
    // handle a missing one.
    EXPECT_EQ(skj_joint_mirror_get_f(skeleton, SPINE), SPINE);
    coord3 offset;
    skj_joint_offset_get_e(skeleton, L_KNEE, &offset);
    EXPECT_FLOAT_EQ(offset.y, -0.45f / factor);
    UN_COORD3 units;
    skj_joint_offset_units_get_e(skeleton, L_KNEE, &units);
    // The conversion to fixed point cuts towards zero instead of rounding down. With a factor of
    // 2, -0.45 / 2 * 16384 is -3686.4 and is stored as -3686, not -3687.
    EXPECT_EQ(units.y, int16_t(int32_t(-0.45f / factor * 16384.0f)));
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, L_ELBOW), SK_JOINT_AXIS_NEG_Y);
    sk_skeleton_hndl_dispose(skeleton);
}

// The turn passed in and the figure's own stored turn add up, 90 + 90 = 180 degrees, unless the
// model creator marks a built-in body, which leaves the stored turn out.
TEST_F(SkeletonRecord, TheRootOrientationAddsTheFiguresOwnTurnUnlessBuiltIn)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    sk_skeleton_rotate_y_set(skeleton, 90.0f);
    uq_quaternion identity = {16384, {0, 0, 0}};
    uq_quaternion out;
    sk_skeleton_root_orientation_calc(skeleton, &identity, 90.0f, &out);
    // A half turn about y.
    EXPECT_LE(std::abs(out.w), 2);
    EXPECT_GE(std::abs(out.axis.y), 16382);
    EXPECT_EQ(out.axis.x, 0);
    EXPECT_EQ(out.axis.z, 0);

    sk_skeleton_model_creator_set(skeleton, SK_MODEL_CREATOR_MALE);
    uq_quaternion in_place = identity;
    // Input and output are the same variable here, so the calculation must not overwrite parts of
    // the input it has yet to read. Only the passed 90 degrees count now: cos 45 * 16384 is about
    // 11585.
    sk_skeleton_root_orientation_calc(skeleton, &in_place, 90.0f, &in_place);
    EXPECT_NEAR(in_place.w, 11585, 2);
    EXPECT_NEAR(std::abs(in_place.axis.y), 11585, 2);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(SkeletonRecord, AListHoldsItsSkeletons)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = sk_skeleton_list_create_f();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(list), SK_DATA_KIND_SKELETON_LIST);
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = sk_skeleton_hndl_create_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = sk_skeleton_hndl_create_f();
    EXPECT_EQ(sk_skeleton_list_add_e(list, a), 0);
    EXPECT_EQ(sk_skeleton_list_add_e(list, b), 0);
    EXPECT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 2);
    EXPECT_EQ(sk_skeleton_list_skeleton_get_f(list, 0), a);
    EXPECT_EQ(sk_skeleton_list_skeleton_get_f(list, 1), b);
    // This extra hold keeps the first skeleton alive past the list so its count can be read. A
    // count of 1 afterwards means the list took over the creator's hold; had it added one of its
    // own, 2 would be left. The second skeleton goes with the list and is not disposed here.
    dt_data_reference_add_f(a, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    dt_data_dispose(list);
    EXPECT_EQ(dt_data_reference_count_get_f(a), 1);  // the list's hold is given back
    sk_skeleton_hndl_dispose(a);
}

TEST_F(SkeletonRecord, TheNameIsTheRootJointsName)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    // The buffer starts non-empty so that a call that writes nothing would be caught. Without a
    // root joint the name must come back as an empty string.
    char name[SKJ_JOINT_NAME_SIZE] = "x";
    sk_skeleton_name_get(skeleton, name);
    EXPECT_STREQ(name, "");
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    sk_skeleton_name_get(figure, name);
    EXPECT_STREQ(name, "Pelvis");
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(figure);
}

} // namespace
