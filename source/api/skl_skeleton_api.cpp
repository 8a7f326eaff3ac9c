// Skeletons built and read through the host API.
#include "skl_skeleton_api.h"

#include <cmath>
#include <cstring>

#include "em_error_mgr.h"
#include "iif_image_files.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "rsc_resource_ids.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton_build.h"
#include "skj_joint_data.h"
#include "uq_quaternion.h"

namespace {

// Bytes of stack the walk keeps in hand before it gives up.
constexpr int32_t SKL_TRAVERSE_STACK_MIN = 3000;

// The gate nearly every call below goes through. The null test comes first, so the count is never
// read from a null skeleton. Valid numbers run from 0 to count - 1, and an empty skeleton has
// none.
bool skl_joint_valid(skl_skeleton_hndl skeleton, int16_t joint)
{
    return skeleton && joint >= 0 && joint < skj_joint_count_get_f(skeleton);
}

// Wraps any axis number into 0 to 2. The remainder of a negative number is negative in C++, hence
// the second step: -1 gives -1, then 2, and stays 2; 4 gives 1, then 4, then 1.
char skl_axis(int16_t axis)
{
    return char(((axis % 3) + 3) % 3);
}

// True when the walk is to stop.
bool skl_walk(skl_skeleton_hndl skeleton, int16_t joint, skl_traverse_function_type callback, void* arguments,
              int32_t depth_left)
{
    // Read once per call, so joints a callback adds do not raise the bounds this level works with.
    const int16_t count = skj_joint_count_get_f(skeleton);
    // Each turn visits one joint. A chain of single children is followed here without recursion,
    // so only real branches cost stack. The depth budget starts at the joint count: in a chain of
    // three joints the visits begin with 3, 2 and 1 left, and a fourth visit, possible only if the
    // links loop, stops the walk.
    while (true) {
        // Deeper than the joint count means the links loop.
        if (mm_stack_space_get_f() < SKL_TRAVERSE_STACK_MIN || depth_left-- <= 0) return true;
        // A non-zero answer ends the whole walk. The true passes up through all levels, so the
        // branches still open get no BRANCH_END.
        if (callback(SKL_TRAVERSE_REASON_JOINT, skeleton, joint, arguments)) return true;
        // The child link is read after the callback, so a callback that relinks the children of
        // its joint affects where the walk goes next.
        const int16_t first = skj_first_child_get_f(skeleton, joint);
        // A leaf, or a link outside the joint range, ends this path normally; false lets the
        // caller go on with the next sibling.
        if (first < 0 || first >= count) return false;
        // Branch callbacks are sent only where a joint has more than one child. An only child
        // follows its parent with nothing in between.
        if (skj_next_sibling_get_f(skeleton, first) == -1) {
            joint = first;  // one child: the walk goes on from it
            continue;
        }
        // Limits a sibling chain that loops back on itself to as many children as there are
        // joints. Running out here just ends the loop, whereas running out of depth stops the
        // walk.
        int32_t siblings_left = count;
        for (int16_t child = first; child >= 0 && child < count && siblings_left-- > 0;
             child = skj_next_sibling_get_f(skeleton, child)) {
            if (callback(SKL_TRAVERSE_REASON_BRANCH_BEGIN, skeleton, child, arguments)) return true;
            // The remaining depth is passed by value, so each branch starts with the same budget
            // and a long first branch takes nothing from the second.
            if (skl_walk(skeleton, child, callback, arguments, depth_left)) return true;
            if (callback(SKL_TRAVERSE_REASON_BRANCH_END, skeleton, child, arguments)) return true;
        }
        return false;
    }
}


} // namespace

// The string argument is not read, so its content makes no difference to the new skeleton.
skl_skeleton_hndl skl_skeleton_skel_create_f(char*)
{
    return sk_skeleton_hndl_create_f();
}

void skl_skeleton_dispose(skl_skeleton_hndl skeleton)
{
    if (skeleton) sk_skeleton_hndl_dispose(skeleton);
}

int16_t skl_skeleton_joint_create_f(skl_skeleton_hndl skeleton, char* name)
{
    return skj_joint_named_create_f(skeleton, name);
}

// Both joint numbers go on without the range check that the readers below make.
void skl_skeleton_parent_set(skl_skeleton_hndl skeleton, int16_t joint, int16_t parent)
{
    skj_joint_parent_link_e(skeleton, joint, parent);
}

void skl_skeleton_root_set(skl_skeleton_hndl skeleton, int16_t joint)
{
    if (skeleton) sk_skeleton_root_joint_set(skeleton, joint);
}

// Gives -1 for a null skeleton, a value skl_joint_valid rejects, so the result can be passed
// straight to the other calls.
int16_t skl_skeleton_root_id_get_f(skl_skeleton_hndl skeleton)
{
    return skeleton ? sk_skeleton_root_joint_get_f(skeleton) : int16_t(-1);
}

// Zero for a null skeleton, so a loop over the joints simply does not run.
int16_t skl_skeleton_joint_count_get_f(skl_skeleton_hndl skeleton)
{
    return skeleton ? skj_joint_count_get_f(skeleton) : int16_t(0);
}

int16_t skl_skeleton_joint_parent_get_e(skl_skeleton_hndl skeleton, int16_t joint)
{
    if (!skl_joint_valid(skeleton, joint)) return -1;
    // Preset so that -1 is also the answer if the getter fails without writing a parent.
    int16_t parent = -1;
    skj_joint_parent_get_e(skeleton, joint, &parent);
    return parent;
}

// Bad input gives -1, which looks the same as a joint without children; a caller that must tell
// them apart checks the joint number first.
int16_t skl_skeleton_joint_first_child_get_f(skl_skeleton_hndl skeleton, int16_t joint)
{
    return skl_joint_valid(skeleton, joint) ? skj_first_child_get_f(skeleton, joint) : int16_t(-1);
}

int16_t skl_skeleton_joint_next_sibling_get_f(skl_skeleton_hndl skeleton, int16_t joint)
{
    return skl_joint_valid(skeleton, joint) ? skj_next_sibling_get_f(skeleton, joint) : int16_t(-1);
}

// No buffer size is passed, so the caller must supply room for the longest joint name and its
// terminator.
void skl_skeleton_joint_name_get(skl_skeleton_hndl skeleton, int16_t joint, char* out)
{
    if (!out) return;
    // Set before the joint check, so a bad joint yields an empty string and not leftover buffer
    // content.
    out[0] = 0;
    if (!skl_joint_valid(skeleton, joint)) return;
    // Skeletons with this creator report the internal name, the kind skl_skeleton_joint_id_get_f
    // searches by. Others report the ordinary name, which need not work as a key for that search.
    if (sk_skeleton_model_creator_get_f(skeleton) == SK_MODEL_CREATOR_MALE)
        skj_joint_internal_name_get_e(skeleton, joint, out);
    else
        skj_joint_name_get_e(skeleton, joint, out);
}

int16_t skl_skeleton_joint_id_get_f(skl_skeleton_hndl skeleton, char* internal_name)
{
    if (!skeleton || !internal_name) return -1;
    return skj_joint_id_get_by_internal_name_f(skeleton, internal_name);
}

void skl_skeleton_offset_set(skl_skeleton_hndl skeleton, int16_t joint, COORD3 offset)
{
    if (skl_joint_valid(skeleton, joint)) skj_joint_offset_set_e(skeleton, joint, &offset);
}

void skl_skeleton_joint_offset_get(skl_skeleton_hndl skeleton, int16_t joint, COORD3* out)
{
    if (!out) return;
    *out = {0.0f, 0.0f, 0.0f};
    if (skl_joint_valid(skeleton, joint)) skj_joint_offset_get_e(skeleton, joint, out);
}

// The quaternion becomes the joint's default orientation, held in the unit format of
// uq_quaternion. Null or a bad joint leaves the skeleton unchanged.
void skl_skeleton_joint_orientation_set(skl_skeleton_hndl skeleton, int16_t joint, QUATERNION* q)
{
    if (!q || !skl_joint_valid(skeleton, joint)) return;
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, q);
    skj_joint_orientation_default_set_e(skeleton, joint, &unit);
}

void skl_skeleton_joint_orientation_get(skl_skeleton_hndl skeleton, int16_t joint, QUATERNION* out)
{
    if (!out) return;
    *out = {1.0f, 0.0f, 0.0f, 0.0f};
    if (!skl_joint_valid(skeleton, joint)) return;
    uq_quaternion unit;
    // The getter returns an error code, so zero means success. On an error the preset (1, 0, 0, 0)
    // stays in the output.
    if (!skj_joint_orientation_default_get_e(skeleton, joint, &unit)) uq_convert_unit_to_float(out, &unit);
}

// Splits one matrix into the two things a joint stores: its rotation becomes the default
// orientation and its translation the offset.
int32_t skl_skeleton_joint_transforms_set(skl_skeleton_hndl skeleton, int16_t joint, float (*matrix)[4],
                                          COORD3 scale)
{
    if (!matrix || !skl_joint_valid(skeleton, joint)) return 0;
    QUATERNION q;
    mx_to_qt(&q, matrix);
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, &q);
    // With row vectors the translation is in the fourth row. The scale applies to it alone, per
    // axis, and not to the rotation: a row of (2, 0, 1) with scale (0.5, 1, 3) gives the offset
    // (1, 0, 3).
    COORD3 offset = {matrix[3][0] * scale.x, matrix[3][1] * scale.y, matrix[3][2] * scale.z};
    // Both setters run before either result is tested, so a return of 0 can still leave one of the
    // two values stored.
    const bool oriented = !skj_joint_orientation_default_set_e(skeleton, joint, &unit);
    const bool placed = !skj_joint_offset_set_e(skeleton, joint, &offset);
    return oriented && placed && !em_error_occurred_f() ? 1 : 0;
}

void skl_skeleton_joint_axis_reference_float_get(skl_skeleton_hndl skeleton, int16_t joint, COORD3* out)
{
    if (!out) return;
    *out = {0.0f, 0.0f, 0.0f};
    if (!skl_joint_valid(skeleton, joint)) return;
    const int code = skj_joint_axis_get_f(skeleton, joint);
    // An unknown code leaves the zero vector, which a caller can tell from a real axis because
    // those have length 1.
    if (code < 0 || code > 5) return;
    // Codes 0 to 2 are the positive x, y and z axes, 3 to 5 the negative ones. Code 4 gives sign
    // -1 and component 4 % 3 = 1, so the result is (0, -1, 0).
    const float sign = code < 3 ? 1.0f : -1.0f;
    float* components[3] = {&out->x, &out->y, &out->z};
    *components[code % 3] = sign;
}

int32_t skl_skeleton_part_object_attach_f(skl_skeleton_hndl skeleton, int16_t joint, O3_OBJECT_3D_TYPE_STRUCT** object)
{
    if (!object || !skl_joint_valid(skeleton, joint)) return 0;
    // The setter returns non-zero on failure. Success needs that result to be zero and the error
    // manager to report nothing.
    return skj_joint_object_3d_set_e(skeleton, joint, object) || em_error_occurred_f() ? 0 : 1;
}

int32_t skl_skeleton_skel_completed_f(skl_skeleton_hndl skeleton, char*)
{
    return sk_skeleton_build_complete_f(skeleton) ? 1 : 0;
}

int32_t skl_skeleton_list_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list, skl_skeleton_hndl skeleton)
{
    if (!list || !skeleton) return 0;
    sk_skeleton_list_add_e(list, skeleton);
    // The outcome is taken from the error manager, not from the add call itself.
    return em_error_occurred_f() ? 0 : 1;
}

float skl_skeleton_scale_factor_get_f(skl_skeleton_hndl skeleton)
{
    return sk_skeleton_scale_factor_get_f(skeleton);
}

// Returns 1 when the walk was cut short, by the callback or by the stack or depth limit, and 0
// when it ran to its end or never began because of bad input. Only the start joint and its
// descendants are visited, not its siblings. For a joint with children a and b the callbacks are
// JOINT, then BRANCH_BEGIN, JOINT and BRANCH_END for a, then the same for b.
int32_t skl_skeleton_traverse_f(skl_skeleton_hndl skeleton, int16_t start, skl_traverse_function_type callback,
                                void* arguments)
{
    if (!callback || !skl_joint_valid(skeleton, start)) return 0;
    return skl_walk(skeleton, start, callback, arguments, skj_joint_count_get_f(skeleton)) ? 1 : 0;
}

// The axis is wrapped, so 3 means axis 0 again. The order is max before min, here and in the
// getter.
void skl_skeleton_joint_limits_set(skl_skeleton_hndl skeleton, int16_t joint, int16_t axis, float max, float min)
{
    if (skl_joint_valid(skeleton, joint)) skj_joint_limits_set(skeleton, joint, skl_axis(axis), max, min);
}

void skl_skeleton_joint_limits_get(skl_skeleton_hndl skeleton, int16_t joint, int16_t axis, float* max, float* min)
{
    // Locals receive the values, so the caller may pass null for a limit it does not want, and a
    // bad joint reads as 0 for both.
    float high = 0.0f, low = 0.0f;
    if (skl_joint_valid(skeleton, joint)) skj_joint_limits_get_f(skeleton, joint, skl_axis(axis), &high, &low);
    if (max) *max = high;
    if (min) *min = low;
}

void skl_skeleton_joint_angle_axis_lock_set(skl_skeleton_hndl skeleton, int16_t joint, int16_t axis, uint8_t locked)
{
    if (skl_joint_valid(skeleton, joint)) skj_joint_angle_axis_lock_set(skeleton, joint, skl_axis(axis), locked);
}

uint8_t skj_skeleton_joint_angle_axis_lock_get_f(skl_skeleton_hndl skeleton, int16_t joint, int16_t axis)
{
    if (!skl_joint_valid(skeleton, joint)) return 0;
    return skj_joint_angle_axis_lock_get_f(skeleton, joint, skl_axis(axis)) ? 1 : 0;
}

void skl_skeleton_joint_data_set_e(skl_skeleton_hndl skeleton, int16_t joint, int32_t kind, void* data, int16_t size)
{
    if (!data || size <= 0 || !skl_joint_valid(skeleton, joint)) return;
    // The size comes before the data here, the reverse of this function's own parameters and of
    // the getter below.
    skj_skeleton_joint_data_set_e(skeleton, joint, kind, size, data);
}

int32_t skl_skeleton_joint_data_get_f(skl_skeleton_hndl skeleton, int16_t joint, int32_t kind, void* out, int16_t size)
{
    if (!out || size <= 0 || !skl_joint_valid(skeleton, joint)) return 0;
    return skj_skeleton_joint_data_get_f(skeleton, joint, kind, out, size) ? 1 : 0;
}

void skl_skeleton_joint_color_set(skl_skeleton_hndl skeleton, int16_t joint, rgbms* color)
{
    // rgbms has the graphics manager colour's layout: red, green, blue, matte.
    if (color) skj_joint_color_set_e(skeleton, joint, reinterpret_cast<const gm_color_type*>(color));
}

int16_t skl_skeleton_joint_mesh_joint_get_f(skl_skeleton_hndl skeleton, int16_t joint)
{
    return skj_joint_mesh_joint_get_f(skeleton, joint);
}

int32_t skl_skeleton_joint_texture_set_f(skl_skeleton_hndl skeleton, int16_t joint, pix_pixmap_hndl image)
{
    if (!image || !skl_joint_valid(skeleton, joint)) return 0;
    jot_joint_texture_hndl texture = jot_skeleton_joint_texture_get_or_create_f(skeleton, joint);
    // On failure the caller still holds the image; skl_skeleton_joint_texture_path_set_f disposes
    // of its image in that case and leaves it to the texture on success.
    return texture && jot_joint_texture_set_pixmap(texture, image) ? 1 : 0;
}

// Tries to share an already loaded image first. Otherwise it records the path on the joint's own
// pixmap, then finds the file if `locate` is set, then reads it if `load` is set too. Sharing
// takes place whatever the two flags say.
int32_t skl_skeleton_joint_texture_path_set_f(skl_skeleton_hndl skeleton, int16_t joint, FM_FILE_IDENTIFIER_TYPE* file,
                                              uint8_t locate, uint8_t load)
{
    if (!file || !skl_joint_valid(skeleton, joint)) return 0;
    // An image another joint already loaded from the same file is shared. Joints
    // without a texture, an image or a path that resolves are passed over.
    const int16_t count = skj_joint_count_get_f(skeleton);
    for (int16_t other = 0; other < count; ++other) {
        if (other == joint) continue;
        jot_joint_texture_hndl texture = jot_joint_texture_get_from_skeleton_f(skeleton, other);
        pix_pixmap_hndl image = texture ? pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(texture))
                                        : nullptr;
        FM_FILE_IDENTIFIER_TYPE found;
        // The resolved identifier is compared, so `found` is valid only once the middle test has
        // passed; the order of the tests matters.
        if (!image || !pix_pixmap_identifier_set_from_path_f(image, &found) || !fm_file_identifiers_equal(&found, file))
            continue;
        // Created only after a match, so the search itself adds no texture to the joint.
        jot_joint_texture_hndl mine = jot_skeleton_joint_texture_get_or_create_f(skeleton, joint);
        if (!mine) return 0;
        // Two textures now refer to one image, so it needs a second hold; without it, disposing of
        // one texture could release the image the other still uses.
        dt_data_reference_add_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image),
                                DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
        if (!jot_joint_texture_set_pixmap(mine, image)) {
            pix_pixmap_dispose(image);  // gives back the hold taken above
            return 0;
        }
        return 1;
    }
    jot_joint_texture_hndl texture = jot_skeleton_joint_texture_get_or_create_f(skeleton, joint);
    pix_pixmap_hndl image = texture ? jot_joint_texture_pixmap_hndl_get_or_create_f(texture) : nullptr;
    // The path is stored before any search, so it stays with the pixmap even if the file is not
    // found below.
    if (!image || !pix_pixmap_file_path_set_f(image, file)) return 0;
    // Without `locate` the call ends here and `load` has no effect.
    if (!locate) return 1;
    FM_FILE_IDENTIFIER_TYPE found;
    // The search runs only if the stored path does not resolve. Whichever call succeeds fills
    // `found`, which may differ from the file passed in.
    if (!pix_pixmap_identifier_set_from_path_f(image, &found) && !pix_pixmap_locate_f(image, &found)) return 0;
    if (load) {
        pix_pixmap_hndl read = iif_image_file_read_f(&found);
        if (!read) return 0;
        // The new image gets its path before it replaces the pixmap, so a later call for another
        // joint can recognise the file and share it.
        if (!pix_pixmap_file_path_set_f(read, &found) || !jot_joint_texture_set_pixmap(texture, read)) {
            pix_pixmap_dispose(read);
            return 0;
        }
        return 1;
    }
    // Reached when the file was located but not to be loaded. A pixmap without an image record
    // still counts as success.
    if (pix_pixmap_image_hndl image_record = pix_pixmap_image_hndl_get_f(image))
        dt_data_memory_only_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image_record), 1);
    return 1;
}

int32_t skl_skeleton_joint_texture_mapping_set_f(skl_skeleton_hndl skeleton, int16_t joint, int32_t mapping)
{
    return jot_skeleton_joint_texture_mapping_set_f(skeleton, joint, mapping) ? 1 : 0;
}

int32_t skl_skeleton_joint_texture_wrap_set_f(skl_skeleton_hndl skeleton, int16_t joint, uint8_t wrap_s, uint8_t wrap_t)
{
    if (!skl_joint_valid(skeleton, joint)) return 0;
    jot_joint_texture_hndl texture = jot_skeleton_joint_texture_get_or_create_f(skeleton, joint);
    if (!texture) return 0;
    (*texture)->map_style_x = wrap_s;
    (*texture)->map_style_y = wrap_t;
    // Either wrap flag switches the texture to tiling. With both clear the mapping style keeps its
    // earlier value.
    if (wrap_s || wrap_t) (*texture)->mapping_style = JOT_MAPPING_STYLE_TILE;
    // The fields are written straight into the record, so the change stamp has to be advanced by
    // hand.
    ++(*texture)->changed_stamp;
    return 1;
}

int32_t skl_skeleton_joint_texture_transforms_set_f(skl_skeleton_hndl skeleton, int16_t joint, COORD2 scale,
                                                    COORD2 translation, float rotation, COORD2 center)
{
    if (!skl_joint_valid(skeleton, joint)) return 0;
    jot_joint_texture_hndl texture = jot_skeleton_joint_texture_get_or_create_f(skeleton, joint);
    if (!texture) return 0;
    (*texture)->scale = scale;
    (*texture)->translation = translation;
    (*texture)->rotation = rotation;
    // Copied as bytes at the member's offset, which relies on the member having the layout of two
    // COORD2 floats.
    std::memcpy(reinterpret_cast<char*>(*texture) + offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, center), &center,
                sizeof center);
    ++(*texture)->changed_stamp;
    return 1;
}

int32_t skl_skeleton_joint_texture_coordinates_set_f(skl_skeleton_hndl skeleton, int16_t joint, int32_t count,
                                                     COORD2* coordinates)
{
    // A count of 0 is allowed, with or without an array, and empties the joint's coordinates.
    if (count < 0 || (count > 0 && !coordinates) || !skl_joint_valid(skeleton, joint)) return 0;
    jtc_joint_texture_coordinates_hndl record = jtc_joint_texture_coordinates_get_from_skeleton_f(skeleton, joint);
    if (!record) {
        record = jtc_joint_texture_coordinates_create_f();
        if (!record) return 0;
        if (!jtc_skeleton_texture_coordinates_hndl_insert_f(record, skeleton, joint)) return 0;
    }
    auto** data = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record);
    // The record must be resized before the copy, which writes `count` elements from index 0.
    // Non-zero means the resize failed.
    if (dt_data_element_count_set_e(data, count)) return 0;
    if (count > 0) dt_data_elements_set(data, coordinates, 0, count);
    (*record)->num_coords = count;
    // Coordinates take effect through the texture's mapping type, so a texture is created if
    // needed and set to custom mapping, even for a count of 0.
    jot_joint_texture_hndl texture = jot_skeleton_joint_texture_get_or_create_f(skeleton, joint);
    if (!texture) return 0;
    (*texture)->mapping_type = JOT_MAPPING_TYPE_CUSTOM;
    ++(*texture)->changed_stamp;
    return em_error_occurred_f() ? 0 : 1;
}

int32_t skl_skeleton_joint_normals_set_f(skl_skeleton_hndl skeleton, int16_t joint, int32_t binding, int32_t count,
                                         COORD3* normals)
{
    return jon_skeleton_joint_normals_set_f(skeleton, joint, binding, count, normals) ? 1 : 0;
}

// A transparency of 0.25 is stored as 0.75, and 0 as 1. The value is not clamped, so the caller
// keeps it within 0 to 1.
int32_t skl_skeleton_joint_transparency_set_f(skl_skeleton_hndl skeleton, int16_t joint, float transparency)
{
    if (!skl_joint_valid(skeleton, joint)) return 0;
    jom_joint_material_hndl material = jom_skeleton_material_hndl_get_or_create_f(skeleton, joint);
    if (!material) return 0;
    // The record keeps the opacity.
    (*material)->transparency = 1.0f - transparency;
    return 1;
}

// Stored as given, without the inversion used for transparency and without a range check.
int32_t skl_skeleton_joint_shininess_set_f(skl_skeleton_hndl skeleton, int16_t joint, float shininess)
{
    if (!skl_joint_valid(skeleton, joint)) return 0;
    jom_joint_material_hndl material = jom_skeleton_material_hndl_get_or_create_f(skeleton, joint);
    if (!material) return 0;
    (*material)->shininess = shininess;
    return 1;
}
