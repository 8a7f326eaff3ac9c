// The skeleton record: creation, the info accessors, the editing bracket that finishes a
// built skeleton, the root orientation of a placed figure and skeleton lists.
#include <cmath>
#include <cstring>

#include "em_error_mgr.h"
#include "pob_part_object.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "skg_skeleton_geometry.h"
#include "st_strings.h"
#include "skj_joint_data.h"
#include "tv_assert.h"
#include "uq_quaternion.h"

// Builds skeleton records and reads and writes their settings, nearly all through one checked
// pointer into the info record at element 0. A new skeleton starts empty, joints and part objects
// are added, and the end of the editing bracket measures, pairs and unitizes them before clearing
// the editing flag. Placeholder skeletons take the same path with a box for each joint. The
// setters store values unchecked, while a few getters replace an unset value with a usable one.
// Placing a figure combines the requested turn with the skeleton's stored turn, and lists are
// plain directories of skeleton handles.
SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* sk_skeleton_info_ptr_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_hndl_get_f(skeleton, SK_SKELETON_INFO_INDEX);
    // A skeleton without a whole info record at element 0 would be read past its end.
    TV_ASSERT(info && (*info)->kind == DT_DATA_KIND_SKELETON_INFO &&
                  (*info)->size >= int32_t(sizeof(SK_SKELETON_INFO_TYPE_STRUCT)),
              "skeleton without its info record");
    return &reinterpret_cast<SK_SKELETON_INFO_TYPE_STRUCT*>(*info)->info;
}

DT_DATA_HEADER_TYPE_STRUCT** sk_skeleton_hndl_create_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = dt_data_create_f(DT_DATA_KIND_SKELETON, 0, 0);
    if (!skeleton) return nullptr;
    // The limits are not among the three children at fixed positions, so this empty array is added
    // by hand and is later found by its kind.
    dt_data_element_add_without_template_f(skeleton, -1, SJK_DATA_KIND_JOINT_LIMITS,
                                           DT_DATA_SMALL_HEADER_SIZE,
                                           int32_t(sizeof(SJK_JOINT_LIMITS_TYPE)),
                                           DT_ELEMENT_KIND_GENERIC);
    // This tests the pending error rather than the result of the add. The half-made record is
    // disposed here, so the caller gets either a whole skeleton or null.
    if (em_error_occurred_f()) {
        dt_data_dispose(skeleton);
        return nullptr;
    }
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    info->version = SK_SKELETON_VERSION_CURRENT;
    info->locked = 0;
    return skeleton;
}

namespace {

// A box part object with its corners at (+-a, +-b, +-c): six four-sided faces, each with
// its own four points so that faces share no corner. False when it could not be made.
bool sk_part_object_box_add(DT_DATA_HEADER_TYPE_STRUCT** object, float a, float b, float c)
{
    // Bits 0, 1 and 2 of a corner number choose the positive side in x, y and z. Corner 6 is
    // therefore (-a, +b, +c), and the first face, 0 2 6 4, has bit 0 clear throughout, which makes
    // it the side at x = -a.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    // A half size that is zero, negative or not a number becomes 1, so the box always has volume.
    a = a > 0.0f ? a : 1.0f;
    b = b > 0.0f ? b : 1.0f;
    c = c > 0.0f ? c : 1.0f;
    int32_t first = o3_object_points_count_get_f(object);
    // Six faces of four points need 24 new ones. The array grows before the lock, so the pointer
    // taken below belongs to the enlarged array and starts after the points already there.
    if (o3_object_points_count_set_e(object, first + 24)) return false;
    o3_object_points_lock(object);
    coord3* points = o3_object_points_get_f(object) + first;
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            int corner = faces[f][k];
            points[f * 4 + k] = {corner & 1 ? a : -a, corner & 2 ? b : -b, corner & 4 ? c : -c};
        }
    o3_object_points_unlock(object);
    const coord3 box[2] = {{-a, -b, -c}, {a, b, c}};
    // The bounds are set to this box alone, which fits an object that holds no other geometry.
    o3_object_bounds_set(object, box);
    for (int f = 0; f < 6; ++f)
        if (o3_object_geom_add_e(object, first + f * 4, O3_OBJECT_GEOM_KIND_POLYGON)) return false;
    // Each polygon was added by its first point only, so the point counts are filled in once all
    // six starts are known.
    o3_object_geom_point_count_set(object);
    return true;
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** sk_skeleton_unlinked_create_f(int16_t count)
{
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    if (!skeleton) return nullptr;
    for (int16_t i = 0; i < count; ++i) {
        int16_t joint = skj_joint_create_f(skeleton);
        if (joint == -1) break;
        // Joint 0 becomes the root and the rest hang directly from it. Each new joint is linked as
        // the first child, so four joints leave the root's children in the order 3, 2, 1.
        skj_joint_parent_set_e(skeleton, joint, i == 0 ? int16_t(-1) : int16_t(0));
        DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
        if (!object) break;
        char name[SKJ_JOINT_NAME_SIZE];
        st_nprintf_f(name, sizeof name, "Joint %hd", i);
        // The numbered names are distinct by making: looking each one up among the others
        // first would make a skeleton of many joints cost the square of their count.
        skj_joint_name_store_e(skeleton, joint, name);
        if (em_error_occurred_f() || skj_joint_object_3d_set_e(skeleton, joint, object)) {
            // The object array takes over the part object when it is stored. Disposing it
            // separately is right only if the joint does not hold it yet; otherwise disposing the
            // skeleton releases it, and doing both would free it twice.
            if (skj_joint_object_3d_get_f(skeleton, joint) != object) dt_data_dispose(object);
            dt_data_dispose(skeleton);
            return nullptr;
        }
        // The sizes are half extents: the root's box is 0.2 by 2 by 0.2 and the others are cubes
        // of 0.2, before unitizing. The skeleton owns the object by now, so a failure disposes
        // only the skeleton.
        if (!sk_part_object_box_add(object, 0.1f, i == 0 ? 1.0f : 0.1f, 0.1f)) {
            dt_data_dispose(skeleton);
            return nullptr;
        }
    }
    sk_skeleton_hndl_edit_end_f(skeleton);
    // The fast drawing styles show the boxes by their sections; the float points are
    // not needed once the unit geometry is made.
    if (!em_error_occurred_f()) sk_skeleton_contours_add_e(skeleton);
    if (!em_error_occurred_f()) sk_skeleton_outlines_add_e(skeleton);
    DT_DATA_DIRECTORY_TYPE_STRUCT** objects =
        dt_data_element_hndl_get_f(skeleton, SK_SKELETON_OBJECT_ARRAY_INDEX);
    for (int32_t i = 0; i < dt_data_element_count_get_f(objects) && !em_error_occurred_f(); ++i)
        if (DT_DATA_HEADER_TYPE_STRUCT** object = dt_data_element_hndl_get_f(objects, i))
            o3_object_floating_point_geometry_remove(object);
    return skeleton;
}

void sk_skeleton_hndl_dispose(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    dt_data_dispose(skeleton);
}

unsigned char sk_skeleton_validate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    int32_t kind = dt_data_kind_get_f(skeleton);
    if (kind == DT_DATA_KIND_SKELETON) return 1;
    em_debug_printf("sk_skeleton_validate: invalid data kind %ld", long(kind));
    return 0;
}

// The flag does not count nesting: the first matching end clears it, whatever value was returned
// here.
unsigned char sk_skeleton_hndl_edit_begin_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    unsigned char before = info->editing;
    info->editing = 1;
    return before;
}

unsigned char sk_skeleton_hndl_edit_end_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // The check's answer does not stop the finishing: importers finish what they built.
    sk_skeleton_verify_e(skeleton);
    // Skin meshes given to the skeleton become the part objects of their joints.
    skg_seleton_geometry_list_part_objects_add_f(skeleton);
    // A pending error leaves the editing flag set. The 0 returned here looks the same as a
    // previous flag of 0, so a caller must check the error state to tell them apart.
    if (em_error_occurred_f()) return 0;
    // A skeleton without joints has no root whose part object could be measured.
    int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (skj_skeleton_joint_valid_f(skeleton, root) && skj_joint_object_3d_get_f(skeleton, root)) {
        // Measuring comes first because unitizing divides the offsets and part objects by the
        // branch size found here.
        sk_skeleton_height_calculate(skeleton);
        sk_joints_mirror_guess(skeleton);
        sk_skeleton_unitize(skeleton);
        sk_skeleton_geom_point_count_set(skeleton);
        sk_joints_axis_guess(skeleton);
    }
    // The info pointer is fetched after the finishing steps, so no raw pointer is held across
    // calls that add to or rework the skeleton.
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    unsigned char before = info->editing;
    info->editing = 0;
    return before;
}

// ---- info fields ----

int16_t sk_skeleton_version_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return sk_skeleton_info_ptr_get_f(skeleton)->version;
}

void sk_skeleton_version_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t version)
{
    sk_skeleton_info_ptr_get_f(skeleton)->version = version;
}

float sk_skeleton_units_per_meter_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    float units = sk_skeleton_info_ptr_get_f(skeleton)->units_per_meter;
    // Values too near zero to scale by read as 1: 0.00005 gives 1.0, while 0.5 and -0.5 come back
    // unchanged.
    if (units >= -1e-4f && units <= 1e-4f) return 1.0f;
    return units;
}

void sk_skeleton_units_per_meter_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, float units)
{
    sk_skeleton_info_ptr_get_f(skeleton)->units_per_meter = units;
}

float sk_skeleton_max_height_depth_width_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // This is the stored max_height alone; max_width and max_depth are not consulted.
    return sk_skeleton_info_ptr_get_f(skeleton)->max_height;
}

float sk_skeleton_unitize_scale_factor_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    float factor = sk_skeleton_info_ptr_get_f(skeleton)->unitize_scale_factor;
    return factor == 0.0f ? 1.0f : factor;
}

float sk_skeleton_rotate_y_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return sk_skeleton_info_ptr_get_f(skeleton)->rotate_y;
}

void sk_skeleton_rotate_y_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, float degrees)
{
    // The angle is kept in degrees and converted in sk_skeleton_root_orientation_calc, which
    // leaves it out for skeletons whose creator is SK_MODEL_CREATOR_MALE.
    sk_skeleton_info_ptr_get_f(skeleton)->rotate_y = degrees;
}

int16_t sk_skeleton_root_joint_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return sk_skeleton_info_ptr_get_f(skeleton)->root_joint_id;
}

void sk_skeleton_root_joint_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    // The id is stored without a check, so code here that follows the root tests it with
    // skj_skeleton_joint_valid_f first.
    sk_skeleton_info_ptr_get_f(skeleton)->root_joint_id = joint;
}

void sk_skeleton_default_location_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, coord3 location)
{
    sk_skeleton_info_ptr_get_f(skeleton)->default_location = location;
}

void sk_skeleton_default_location_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, coord3 location)
{
    location = sk_skeleton_info_ptr_get_f(skeleton)->default_location;
    (void)location;
}

float sk_skeleton_default_height_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // The reset sizes come from the measuring step of sk_skeleton_hndl_edit_end_f, which is
    // skipped when the root is invalid or has no part object.
    return sk_skeleton_info_ptr_get_f(skeleton)->reset_height;
}

float sk_skeleton_default_width_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return sk_skeleton_info_ptr_get_f(skeleton)->reset_width;
}

float sk_skeleton_default_depth_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return sk_skeleton_info_ptr_get_f(skeleton)->reset_depth;
}

int32_t sk_skeleton_model_creator_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return sk_skeleton_info_ptr_get_f(skeleton)->model_creator;
}

void sk_skeleton_model_creator_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t creator)
{
    sk_skeleton_info_ptr_get_f(skeleton)->model_creator = creator;
}

unsigned char sk_skeleton_lock_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return sk_skeleton_info_ptr_get_f(skeleton)->locked;
}

void sk_skeleton_lock_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, unsigned char locked)
{
    // The lock is only recorded; the setters here do not consult it.
    sk_skeleton_info_ptr_get_f(skeleton)->locked = locked;
}

void sk_skeleton_name_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, char* out)
{
    // The buffer is emptied first so that an invalid root still leaves a terminated string.
    out[0] = 0;
    int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (skj_skeleton_joint_valid_f(skeleton, root)) skj_joint_name_get_e(skeleton, root, out);
}

unsigned char sk_skeleton_unlinked_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // A lone joint naturally has no child or sibling, so it does not count as unlinked.
    if (skj_joint_count_get_f(skeleton) <= 1) return 0;
    int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (!skj_skeleton_joint_valid_f(skeleton, root)) return 0;
    return skj_first_child_get_f(skeleton, root) == -1 && skj_next_sibling_get_f(skeleton, root) == -1;
}

void sk_skeleton_root_orientation_calc(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                       uq_quaternion* orientation, float degrees,
                                       uq_quaternion* out)
{
    uq_quaternion turn;
    uq_rotatey(&turn, float(degrees * QT_DEGREES_TO_RADIANS));
    if (sk_skeleton_model_creator_get_f(skeleton) != SK_MODEL_CREATOR_MALE) {
        uq_quaternion own;
        uq_rotatey(&own, float(sk_skeleton_rotate_y_get_f(skeleton) * QT_DEGREES_TO_RADIANS));
        uq_quaternion both;
        // Both turns are about y, so their angles add: 90 degrees requested with a stored 30 gives
        // 120. The product goes to a separate variable so that it never overwrites its own input.
        uq_multiply(&both, &turn, &own);
        turn = both;
    }
    // The input is copied before the result is written, which is what lets out and orientation be
    // the same quaternion.
    uq_quaternion given = *orientation;
    uq_multiply(out, &turn, &given);
}

// ---- skeleton lists ----

DT_DATA_HEADER_TYPE_STRUCT** sk_skeleton_list_create_f()
{
    // A list has no info record at element 0, so the info accessors must be given its elements and
    // not the list itself.
    return dt_data_directory_create_f(SK_DATA_KIND_SKELETON_LIST);
}

unsigned char sk_skeleton_list_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                     DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // Any nonzero error from the insert is reduced to 1, so 0 means the skeleton was added.
    return dt_data_element_hndl_insert_e(list, skeleton, -1) ? 1 : 0;
}

int32_t sk_skeleton_list_skeleton_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list)
{
    return dt_data_element_count_get_f(list);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_list_skeleton_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                                                int32_t index)
{
    return dt_data_element_hndl_get_f(list, index);
}
