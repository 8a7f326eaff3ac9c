// Surface records: arrays, groups, and the texture, material, colour, normal and
// texture-coordinate records in them. Lookups answer null when a level is missing;
// inserts replace the group's record of the same kind.
#include "jat_joint_attributes.h"

#include <cstring>

#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "gmt_geometry.h"
#include "map_mapped_array.h"
#include "rsc_resource_ids.h"
#include "sk_skeleton.h"
#include "skg_skeleton_geometry.h"

namespace {

// Stores the surface data of joints as nested records: a skeleton holds an array, the array holds
// a group for each joint index, and a group holds records told apart by their kind. Lookups walk
// down that path and answer null at the first gap; the skeleton inserts create the array and any
// groups lacking on the way, then go through jat_attrib_record_replace_f. A record belongs to its
// creator until an insert succeeds. The sizes below are the least length at which a found record
// is accepted as its type.
constexpr int32_t kTextureSize = int32_t(sizeof(JOT_JOINT_TEXTURE_TYPE_STRUCT));
constexpr int32_t kMaterialSize = int32_t(sizeof(JOM_JOINT_MATERIAL_TYPE_STRUCT));
constexpr int32_t kColorSize = int32_t(sizeof(JOM_JOINT_MATERIAL_COLOR_TYPE));
constexpr int32_t kNormalsSize = int32_t(sizeof(JON_JOINT_NORMALS_TYPE_STRUCT));
constexpr int32_t kCoordinatesSize = int32_t(sizeof(JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT));

// Relies on each of these layouts starting with the common data header, which lets one set of
// dt_data calls serve all the kinds.
template <typename T>
DT_DATA_HEADER_TYPE_STRUCT** rec(T** handle)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(handle);
}

// The group's record of the kind, when it is at least as long as its layout.
DT_DATA_HEADER_TYPE_STRUCT** group_record(jat_joint_attrib_group_array_hndl_type group, int32_t kind, int32_t size)
{
    // While an error is pending, a record that exists is reported as missing. Code that creates on
    // null has to keep this in mind, as jom_joint_material_colors_set_f does by testing the error
    // first.
    if (!group || em_error_occurred_f()) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_q_f(group, kind);
    // A record shorter than its layout counts as absent, because the callers cast the result and
    // read its fields straight away.
    if (!record || (*record)->size < size) return nullptr;
    return record;
}

// Deletes the group's record of the record's kind (unless it is the record itself) and
// appends the record. True when no error is pending afterwards.
bool group_replace(jat_joint_attrib_group_array_hndl_type group, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!group || !record) return false;
    DT_DATA_HEADER_TYPE_STRUCT** existing = dt_data_field_hndl_get_q_f(group, (*record)->kind);
    // The record may already be in the group; deleting the match would then destroy the very
    // record to be inserted.
    if (existing == record) return !em_error_occurred_f();
    // The old record goes first and the count is taken afterwards, so the new one lands at the
    // end: of three elements two remain, and the insert is at 2. The old record is gone even if
    // the insert then fails.
    if (existing) dt_data_element_data_hndl_delete(group, existing);
    if (dt_data_element_hndl_insert_e(group, record, dt_data_element_count_get_f(group))) return false;
    return !em_error_occurred_f();
}

// A record is a fixed part followed by equal elements; an element size of 0 gives one with the
// fixed part alone, as the materials use it.
DT_DATA_HEADER_TYPE_STRUCT** record_create(int32_t kind, int32_t size, int32_t element_size, int16_t element_kind)
{
    return dt_data_create_without_template_f(kind, size, element_size, element_kind);
}

// The one-time fix of textures written with drive-letter paths: their centre and the
// sign of their x offset meant something else there.
void texture_fix(jot_joint_texture_hndl texture)
{
    // The flag makes the change happen once; a second pass would turn the x offset back. It is set
    // below even when there is no picture or path, so the first lookup settles the matter for
    // good. Textures made by jot_joint_texture_create_f start with it set and are left alone.
    if ((*texture)->fixed) return;
    pix_pixmap_hndl pixmap = pix_pixmap_get_f(rec(texture));
    if (pixmap) {
        auto path = reinterpret_cast<fp_file_path_hndl>(dt_data_field_hndl_get_q_f(rec(pixmap), DT_DATA_KIND_FILE_PATH));
        if (path && fp_file_path_os_get_f(path) == 1) {
            (*texture)->center = COORD2{0.0f, 0.0f};
            // An offset of 0.25 becomes -0.25; y keeps its sign.
            COORD2 translation = (*texture)->translation;
            translation.x = -translation.x;
            (*texture)->translation = translation;
        }
    }
    (*texture)->fixed = 1;
}

// A stored picture whose fields overstate its pixels is dropped: the joint then draws
// without a texture, and nothing downstream reads past the image.
void texture_pixmap_check(jot_joint_texture_hndl texture)
{
    pix_pixmap_hndl pixmap = pix_pixmap_get_f(rec(texture));
    if (!pixmap || pix_pixmap_image_valid_f(pixmap)) return;
    // An empty picture (never sized) is harmless; only a sized one is checked.
    if ((*pixmap)->width == 0 && (*pixmap)->height == 0 && pix_pixmap_image_size_get_f(pixmap) == 0) return;
    // The texture record stays in its group with its settings; its picture alone is removed.
    dt_data_element_data_hndl_delete(rec(texture), rec(pixmap));
    em_error_report_with_string_resource(RSC_TEXT_PIXMAP_SIZE_DAMAGED);
}

} // namespace

// ---- arrays and groups ----

jat_joint_attrib_array_hndl_type jat_skeleton_attributes_array_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // Appends a new array without looking for one already there, so callers that may meet an
    // existing array use the get-or-create form. If the insert fails, the new array is disposed
    // here and the skeleton is left without it.
    if (!skeleton) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** array = dt_data_directory_create_f(JAT_DATA_KIND_ATTRIB_ARRAY);
    if (!array) return nullptr;
    if (dt_data_element_hndl_insert_e(skeleton, array, dt_data_element_count_get_f(skeleton))) {
        dt_data_dispose(array);
        return nullptr;
    }
    return array;
}

jat_joint_attrib_array_hndl_type jat_skeleton_attributes_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton) return nullptr;
    return dt_data_field_hndl_get_q_f(skeleton, JAT_DATA_KIND_ATTRIB_ARRAY);
}

jat_joint_attrib_array_hndl_type jat_skeleton_attributes_array_get_or_create_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (jat_joint_attrib_array_hndl_type array = jat_skeleton_attributes_array_get_f(skeleton)) return array;
    return jat_skeleton_attributes_array_create_f(skeleton);
}

void jat_skeleton_attrib_array_delete_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (jat_joint_attrib_array_hndl_type array = jat_skeleton_attributes_array_get_f(skeleton))
        dt_data_element_data_hndl_delete(skeleton, array);
}

// The group belongs to nobody yet: the caller adds it to an array or disposes it.
jat_joint_attrib_group_array_hndl_type jat_attrib_group_create_f()
{
    return dt_data_directory_create_f(JAT_DATA_KIND_ATTRIB_GROUP);
}

bool jat_attrib_group_add_f(jat_joint_attrib_array_hndl_type array, jat_joint_attrib_group_array_hndl_type group,
                            int32_t index)
{
    // An index equal to the count appends. A smaller one inserts and does not replace, so the
    // groups from there on move up by one and then stand for the next joint: with three groups,
    // inserting at 1 turns joint 1's group into joint 2's.
    if (!array || !group || index < 0 || index > dt_data_element_count_get_f(array)) return false;
    return !dt_data_element_hndl_insert_e(array, group, index) && !em_error_occurred_f();
}

// Appends without removing a texture the group already has; jat_attrib_record_replace_f is the way
// to replace one.
bool jat_attrib_group_add_texture_f(jat_joint_attrib_group_array_hndl_type group, jot_joint_texture_hndl texture)
{
    if (!group || !texture) return false;
    return !dt_data_element_hndl_insert_e(group, rec(texture), dt_data_element_count_get_f(group)) &&
           !em_error_occurred_f();
}

jat_joint_attrib_group_array_hndl_type jat_attrib_group_get_f(jat_joint_attrib_array_hndl_type array, int32_t index)
{
    if (!array || em_error_occurred_f()) return nullptr;
    if (index < 0 || index >= dt_data_element_count_get_f(array)) return nullptr;
    return dt_data_element_hndl_get_f(array, index);
}

// A group's place in the array is its joint number, so a joint beyond the end needs groups for the
// joints before it as well.
jat_joint_attrib_group_array_hndl_type jat_attrib_group_get_or_create_f(jat_joint_attrib_array_hndl_type array,
                                                                        int32_t index)
{
    if (!array || index < 0) return nullptr;
    int32_t count = dt_data_element_count_get_f(array);
    if (index < count) return dt_data_element_hndl_get_f(array, index);
    jat_joint_attrib_group_array_hndl_type group = nullptr;
    // With two groups and index 4, empty groups are added at 2, 3 and 4, and the last is returned.
    // If one cannot be made, the groups added so far stay; they are empty and a later call goes on
    // from there.
    for (; count <= index; ++count) {
        group = jat_attrib_group_create_f();
        if (!group) return nullptr;
        if (dt_data_element_hndl_insert_e(array, group, count)) {
            dt_data_dispose(group);
            return nullptr;
        }
    }
    return group;
}

// A negative joint or a missing array needs no test here, since jat_attrib_group_get_f refuses
// both.
jat_joint_attrib_group_array_hndl_type jat_attrib_group_get_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                            int16_t joint)
{
    return jat_attrib_group_get_f(jat_skeleton_attributes_array_get_f(skeleton), joint);
}

// Takes the array from a mesh instead of the skeleton itself: geometry, layer, the layer's
// material directory, then the mapped data in it. A gap at any step gives null.
jat_joint_attrib_array_hndl_type jat_geometry_attributes_array_get_from_skeleton_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t geometry_index, int32_t layer_index)
{
    if (!skeleton) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = skg_skeleton_geometry_get_by_index_f(skeleton, geometry_index);
    if (!mesh) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** layer = gmt_geometry_layer_get_f(mesh, layer_index);
    if (!layer) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** materials = gmt_layer_material_directory_get_f(layer);
    if (!materials) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** data = map_mapped_array_data_array_get_f(materials);
    // Mapped data can be something other than a directory, and the group lookups index into what
    // they are given, so plain data is turned away.
    return data && dt_data_is_directory_f(data) ? data : nullptr;
}

// The common way in for the records of a joint: it creates the group if needed and drops the
// group's record of the same kind. On success the array holds the record; the texture and material
// creators in this file dispose theirs when the answer is false.
bool jat_attrib_record_replace_f(jat_joint_attrib_array_hndl_type array, int16_t joint,
                                 DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!array || !record || joint < 0) return false;
    jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_or_create_f(array, joint);
    if (!group) return false;
    return group_replace(group, record);
}

// ---- joint textures ----

jot_joint_texture_hndl jot_joint_texture_create_f()
{
    // The elements are slots for data handles, which lets the texture hold its picture as a child
    // record.
    auto texture = reinterpret_cast<jot_joint_texture_hndl>(
        record_create(JOT_DATA_KIND_JOINT_TEXTURE, kTextureSize, DT_DATA_SLOT_SIZE, DT_FIELD_KIND_DATA_HNDL));
    if (!texture) return nullptr;
    // Sets the mapping fields alone; the stamp, the fixed flag and the blend mode are given their
    // first values after it.
    jot_joint_texture_initialize(texture);
    (*texture)->changed_stamp = 0;
    (*texture)->fixed = 1;
    (*texture)->blend_mode = JOT_BLEND_MODE_TRANSLUCENT;
    std::memset((*texture)->unused, 0, sizeof((*texture)->unused));
    return texture;
}

// Resets the mapping to neutral: scale 1, no offset or turn, centred at 0.5. The picture, the
// change stamp, the fixed flag and the blend mode are not touched, so it can also be used on a
// texture that is in use.
void jot_joint_texture_initialize(jot_joint_texture_hndl texture)
{
    if (!texture) return;
    (*texture)->scale = COORD2{1.0f, 1.0f};
    (*texture)->translation = COORD2{0.0f, 0.0f};
    (*texture)->rotation = 0.0f;
    (*texture)->mirror = 0;
    (*texture)->flip = 0;
    (*texture)->map_style_x = 1;
    (*texture)->map_style_y = 1;
    (*texture)->mapping_type = JOT_MAPPING_TYPE_CYLINDRICAL;
    (*texture)->mapping_style = JOT_MAPPING_STYLE_TILE;
    (*texture)->center = COORD2{0.5f, 0.5f};
}

// The map styles, the blend mode and the change stamp keep their values. A caller that needs the
// change noticed through the stamp has to raise it, as jot_skeleton_joint_texture_mapping_set_f
// does.
void jot_joint_texture_set_elements(jot_joint_texture_hndl texture, COORD2 scale, COORD2 translation, float rotation,
                                    COORD2 center, uint8_t mirror, uint8_t flip, char mapping_type,
                                    char mapping_style)
{
    if (!texture) return;
    (*texture)->scale = scale;
    (*texture)->translation = translation;
    (*texture)->rotation = rotation;
    (*texture)->center = center;
    (*texture)->mirror = mirror;
    (*texture)->flip = flip;
    (*texture)->mapping_type = mapping_type;
    (*texture)->mapping_style = mapping_style;
}

// A lookup that can change the record: the first one may correct the offsets, and one that meets a
// damaged picture removes it and reports an error.
jot_joint_texture_hndl jot_joint_texture_get_f(jat_joint_attrib_group_array_hndl_type group)
{
    auto texture =
        reinterpret_cast<jot_joint_texture_hndl>(group_record(group, JOT_DATA_KIND_JOINT_TEXTURE, kTextureSize));
    if (!texture) return nullptr;
    // The fix must run before the check. It reads the file path inside the picture, and the check
    // may delete that picture; the other way round, the texture would be marked as fixed without
    // its correction.
    texture_fix(texture);
    texture_pixmap_check(texture);
    return texture;
}

jot_joint_texture_hndl jot_joint_texture_get_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return jot_joint_texture_get_f(jat_attrib_group_get_from_skeleton_f(skeleton, joint));
}

// Goes through the full lookup, so a picture just dropped as damaged gives null here.
pix_pixmap_hndl jot_joint_texture_pixmap_get_f(jat_joint_attrib_group_array_hndl_type group)
{
    jot_joint_texture_hndl texture = jot_joint_texture_get_f(group);
    return texture ? pix_pixmap_get_f(rec(texture)) : nullptr;
}

bool jot_joint_texture_set_pixmap(jot_joint_texture_hndl texture, pix_pixmap_hndl pixmap)
{
    if (!texture || !pixmap) return false;
    if (pix_pixmap_hndl current = pix_pixmap_get_f(rec(texture))) {
        // Setting the picture it already has must not reach the delete below, which would destroy
        // the picture being set.
        if (current == pixmap) return true;
        dt_data_element_data_hndl_delete(rec(texture), rec(current));
    }
    // The old picture is gone by now, so a failed insert leaves the texture without one, and the
    // new picture remains with the caller.
    return !dt_data_element_hndl_insert_e(rec(texture), rec(pixmap), 0) && !em_error_occurred_f();
}

pix_pixmap_hndl jot_joint_texture_pixmap_hndl_get_or_create_f(jot_joint_texture_hndl texture)
{
    if (!texture) return nullptr;
    if (pix_pixmap_hndl pixmap = pix_pixmap_get_f(rec(texture))) return pixmap;
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    if (!pixmap) return nullptr;
    // A picture that did not get into the texture has no owner and is disposed here.
    if (!jot_joint_texture_set_pixmap(texture, pixmap)) {
        pix_pixmap_dispose(pixmap);
        return nullptr;
    }
    return pixmap;
}

// The duplicate stands in no group; the caller inserts it or disposes it.
jot_joint_texture_hndl jot_joint_texture_hndl_duplicate(jot_joint_texture_hndl texture)
{
    if (!texture) return nullptr;
    return reinterpret_cast<jot_joint_texture_hndl>(dt_data_duplicate_f(rec(texture)));
}

// Two nulls are equal, a null and a texture are not. Pictures are compared by handle, so two
// records with the same pixels count as different. Numbers must match exactly, and the change
// stamp, the fixed flag and the blend mode take no part.
bool jot_textures_compare(jot_joint_texture_hndl a, jot_joint_texture_hndl b)
{
    if (!a || !b) return !a && !b;
    if (a == b) return true;
    // Both records are locked because x and y refer straight into them while further calls are
    // made. Each way out after this point has to unlock both.
    dt_data_lock(rec(a));
    dt_data_lock(rec(b));
    const JOT_JOINT_TEXTURE_TYPE_STRUCT& x = **a;
    const JOT_JOINT_TEXTURE_TYPE_STRUCT& y = **b;
    const COORD2 xs = x.scale, ys = y.scale, xt = x.translation, yt = y.translation, xc = x.center, yc = y.center;
    const bool same = pix_pixmap_get_f(rec(a)) == pix_pixmap_get_f(rec(b)) && xs.x == ys.x && xs.y == ys.y &&
                      xt.x == yt.x && xt.y == yt.y && xc.x == yc.x && xc.y == yc.y && x.rotation == y.rotation &&
                      x.mirror == y.mirror && x.flip == y.flip && x.map_style_x == y.map_style_x &&
                      x.map_style_y == y.map_style_y && x.mapping_type == y.mapping_type &&
                      x.mapping_style == y.mapping_style;
    dt_data_unlock(rec(b));
    dt_data_unlock(rec(a));
    return same;
}

bool jot_texture_hndl_insert_into_array_f(jot_joint_texture_hndl texture, jat_joint_attrib_array_hndl_type array,
                                          int16_t joint)
{
    return jat_attrib_record_replace_f(array, joint, rec(texture));
}

bool jot_skeleton_texture_hndl_insert_f(jot_joint_texture_hndl texture, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        int16_t joint)
{
    // Tested before the array is asked for; otherwise a null texture would leave a new, empty
    // array in the skeleton.
    if (!texture || !skeleton) return false;
    return jot_texture_hndl_insert_into_array_f(texture, jat_skeleton_attributes_array_get_or_create_f(skeleton),
                                                joint);
}

bool jot_joint_texture_dispose_from_group_f(jat_joint_attrib_group_array_hndl_type group,
                                            jot_joint_texture_hndl texture)
{
    if (!group || !texture) return false;
    // Membership is checked first, so a texture that belongs to another group is left alone. After
    // a true answer the texture handle must no longer be used.
    if (dt_data_element_data_hndl_index_get_f(group, rec(texture)) < 0) return false;
    dt_data_element_data_hndl_delete(group, rec(texture));
    return !em_error_occurred_f();
}

// For a texture that is in no group, such as one whose insert failed. One that is in a group
// leaves through jot_joint_texture_dispose_from_group_f, which takes it out of the group too.
bool jot_joint_texture_dispose_f(jot_joint_texture_hndl texture)
{
    if (!texture) return false;
    dt_data_dispose(rec(texture));
    return true;
}

jot_joint_texture_hndl jot_skeleton_joint_texture_get_or_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                  int16_t joint)
{
    // The joint is not compared with the skeleton's joint count: a larger number lengthens the
    // array. Callers with a joint of doubtful origin check it first, as
    // jot_skeleton_joint_texture_mapping_set_f does.
    if (!skeleton || joint < 0) return nullptr;
    if (jot_joint_texture_hndl texture = jot_joint_texture_get_from_skeleton_f(skeleton, joint)) return texture;
    jot_joint_texture_hndl texture = jot_joint_texture_create_f();
    if (!texture) return nullptr;
    if (!jot_skeleton_texture_hndl_insert_f(texture, skeleton, joint)) {
        jot_joint_texture_dispose_f(texture);
        return nullptr;
    }
    return texture;
}

bool jot_texture_create_and_add_f(jat_joint_attrib_array_hndl_type array, pix_pixmap_hndl pixmap, int16_t joint)
{
    if (!array || !pixmap || joint < 0) return false;
    jot_joint_texture_hndl texture = jot_joint_texture_create_f();
    if (!texture) return false;
    // The picture goes into the texture before the texture goes into the array, so the joint does
    // not get a texture that still lacks its picture.
    if (!jot_joint_texture_set_pixmap(texture, pixmap)) {
        jot_joint_texture_dispose_f(texture);
        return false;
    }
    if (!jot_texture_hndl_insert_into_array_f(texture, array, joint)) {
        jot_joint_texture_dispose_f(texture);
        return false;
    }
    return true;
}

// ---- materials ----

jom_joint_material_hndl jom_joint_material_create_f()
{
    auto material = reinterpret_cast<jom_joint_material_hndl>(
        record_create(JOM_DATA_KIND_JOINT_MATERIAL, kMaterialSize, 0, DT_FIELD_KIND_NULL));
    // The initializer accepts null, so a failed creation passes through and is returned as null.
    jom_joint_material_initialize(material);
    return material;
}

void jom_joint_material_initialize(jom_joint_material_hndl material)
{
    if (!material) return;
    (*material)->shininess = 0.0f;
    (*material)->transparency = 1.0f;
}

// Keeps the record in place while a caller holds a plain pointer into it; each lock needs its
// unlock.
void jom_joint_material_hndl_lock(jom_joint_material_hndl material)
{
    if (material) dt_data_lock(rec(material));
}

void jom_joint_material_hndl_unlock(jom_joint_material_hndl material)
{
    if (material) dt_data_unlock(rec(material));
}

jom_joint_material_hndl jom_joint_material_get_f(jat_joint_attrib_group_array_hndl_type group)
{
    return reinterpret_cast<jom_joint_material_hndl>(group_record(group, JOM_DATA_KIND_JOINT_MATERIAL, kMaterialSize));
}

jom_joint_material_hndl jom_joint_material_get_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                               int16_t joint)
{
    if (joint < 0) return nullptr;
    return jom_joint_material_get_f(jat_attrib_group_get_from_skeleton_f(skeleton, joint));
}

bool jom_skeleton_material_hndl_insert_f(jom_joint_material_hndl material, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                         int16_t joint)
{
    if (!material || !skeleton || joint < 0) return false;
    return jat_attrib_record_replace_f(jat_skeleton_attributes_array_get_or_create_f(skeleton), joint, rec(material));
}

// The same pattern as for textures: an existing record is returned as it is, a new one gets the
// initial values and is disposed if the skeleton does not take it.
jom_joint_material_hndl jom_skeleton_material_hndl_get_or_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                   int16_t joint)
{
    if (!skeleton || joint < 0) return nullptr;
    if (jom_joint_material_hndl material = jom_joint_material_get_from_skeleton_f(skeleton, joint)) return material;
    jom_joint_material_hndl material = jom_joint_material_create_f();
    if (!material) return nullptr;
    if (!jom_skeleton_material_hndl_insert_f(material, skeleton, joint)) {
        jom_joint_material_dispose_f(material);
        return nullptr;
    }
    return material;
}

// A null output is skipped, so a caller can ask for one colour alone. When the group has no colour
// record the outputs keep what they held, and callers can load defaults beforehand.
bool jom_joint_material_colors_get_f(jat_joint_attrib_group_array_hndl_type group, colour4f* diffuse,
                                     colour4f* ambient, colour4f* specular, colour4f* emission)
{
    auto colors = reinterpret_cast<jom_joint_material_color_hndl>(
        group_record(group, JOM_DATA_KIND_JOINT_MATERIAL_COLOR, kColorSize));
    if (!colors) return false;
    if (diffuse) *diffuse = (*colors)->diffuse;
    if (ambient) *ambient = (*colors)->ambient;
    if (specular) *specular = (*colors)->specular;
    if (emission) *emission = (*colors)->emission;
    return true;
}

// A null colour means leave it as it is. Passing just a diffuse colour to a group without a record
// stores that colour, with black for the other three, of which specular has alpha 1 and ambient
// and emission alpha 0.
bool jom_joint_material_colors_set_f(jat_joint_attrib_group_array_hndl_type group, const colour4f* diffuse,
                                     const colour4f* ambient, const colour4f* specular, const colour4f* emission)
{
    // A pending error makes group_record answer null even for a record that exists; without this
    // test the code would take it as missing and put a record of defaults in its place.
    if (!group || em_error_occurred_f()) return false;
    auto colors = reinterpret_cast<jom_joint_material_color_hndl>(
        group_record(group, JOM_DATA_KIND_JOINT_MATERIAL_COLOR, kColorSize));
    if (!colors) {
        colors = reinterpret_cast<jom_joint_material_color_hndl>(
            record_create(JOM_DATA_KIND_JOINT_MATERIAL_COLOR, kColorSize, 0, DT_FIELD_KIND_GENERIC));
        if (!colors) return false;
        (*colors)->diffuse = colour4f{0.7f, 0.7f, 0.7f, 1.0f};
        (*colors)->ambient = colour4f{0.0f, 0.0f, 0.0f, 0.0f};
        (*colors)->specular = colour4f{0.0f, 0.0f, 0.0f, 1.0f};
        (*colors)->emission = colour4f{0.0f, 0.0f, 0.0f, 0.0f};
        // The defaults are complete before the record enters the group, and a record the group
        // refuses is disposed here.
        if (!group_replace(group, rec(colors))) {
            dt_data_dispose(rec(colors));
            return false;
        }
    }
    if (diffuse) (*colors)->diffuse = *diffuse;
    if (ambient) (*colors)->ambient = *ambient;
    if (specular) (*colors)->specular = *specular;
    if (emission) (*colors)->emission = *emission;
    return true;
}

bool jom_joint_material_dispose_f(jom_joint_material_hndl material)
{
    if (!material) return false;
    dt_data_dispose(rec(material));
    return true;
}

// ---- normals ----

jon_joint_normals_hndl jon_joint_normals_create_f()
{
    // The fixed part is followed by one COORD3 for each normal. The initializer sets the count to
    // 0; binding_type gets its value in jon_skeleton_joint_normals_set_f.
    auto normals = reinterpret_cast<jon_joint_normals_hndl>(record_create(
        JON_DATA_KIND_JOINT_NORMALS, kNormalsSize, int32_t(sizeof(COORD3)), DT_FIELD_KIND_GENERIC));
    jon_joint_normals_initialize(normals);
    return normals;
}

void jon_joint_normals_initialize(jon_joint_normals_hndl normals)
{
    if (normals) (*normals)->num_coords = 0;
}

void jon_joint_normals_dispose_f(jon_joint_normals_hndl normals)
{
    dt_data_dispose(rec(normals));
}

jon_joint_normals_hndl jon_joint_normals_get_f(jat_joint_attrib_group_array_hndl_type group)
{
    return reinterpret_cast<jon_joint_normals_hndl>(group_record(group, JON_DATA_KIND_JOINT_NORMALS, kNormalsSize));
}

jon_joint_normals_hndl jon_joint_normals_get_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    if (joint < 0) return nullptr;
    return jon_joint_normals_get_f(jat_attrib_group_get_from_skeleton_f(skeleton, joint));
}

// Replaces the normals the joint had, creating the array and the groups up to the joint when they
// are lacking.
bool jon_skeleton_normals_hndl_insert_f(jon_joint_normals_hndl normals, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        int16_t joint)
{
    if (!normals || !skeleton || joint < 0) return false;
    return jat_attrib_record_replace_f(jat_skeleton_attributes_array_get_or_create_f(skeleton), joint, rec(normals));
}

// ---- texture coordinates ----

jtc_joint_texture_coordinates_hndl jtc_joint_texture_coordinates_create_f()
{
    return reinterpret_cast<jtc_joint_texture_coordinates_hndl>(record_create(
        JTC_DATA_KIND_JOINT_TEXTURE_COORDINATES, kCoordinatesSize, int32_t(sizeof(COORD2)), DT_FIELD_KIND_GENERIC));
}

// Sets nothing, and the create function above does not call it; values come from whoever fills the
// record.
void jtc_joint_texture_coordinates_initialize(jtc_joint_texture_coordinates_hndl) {}

void jtc_joint_texture_coordinates_dispose_f(jtc_joint_texture_coordinates_hndl coordinates)
{
    dt_data_dispose(rec(coordinates));
}

jtc_joint_texture_coordinates_hndl jtc_joint_texture_coordinates_get_f(jat_joint_attrib_group_array_hndl_type group)
{
    return reinterpret_cast<jtc_joint_texture_coordinates_hndl>(
        group_record(group, JTC_DATA_KIND_JOINT_TEXTURE_COORDINATES, kCoordinatesSize));
}

jtc_joint_texture_coordinates_hndl jtc_joint_texture_coordinates_get_from_skeleton_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    if (joint < 0) return nullptr;
    return jtc_joint_texture_coordinates_get_f(jat_attrib_group_get_from_skeleton_f(skeleton, joint));
}

bool jtc_skeleton_texture_coordinates_hndl_insert_f(jtc_joint_texture_coordinates_hndl coordinates,
                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    if (!coordinates || !skeleton || joint < 0) return false;
    return jat_attrib_record_replace_f(jat_skeleton_attributes_array_get_or_create_f(skeleton), joint,
                                       rec(coordinates));
}

bool jot_skeleton_joint_texture_mapping_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                              int32_t mapping)
{
    // The upper bound matters because the call below would create groups for any joint number: on
    // a skeleton of 20 joints, joint 25 is refused here instead of lengthening the array to 26
    // groups.
    if (!skeleton || joint < 0 || joint >= skj_joint_count_get_f(skeleton)) return false;
    jot_joint_texture_hndl texture = jot_skeleton_joint_texture_get_or_create_f(skeleton, joint);
    if (!texture) return false;
    (*texture)->mapping_type = char(mapping);
    // Raised on each successful call, even when the mapping is the one already set.
    ++(*texture)->changed_stamp;
    return true;
}

// Replaces a joint's normals as a whole, reusing the record if there is one. A count of 0 is
// valid, with or without a pointer, and empties the record.
bool jon_skeleton_joint_normals_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int32_t binding,
                                      int32_t count, const COORD3* normals)
{
    if (count < 0 || (count > 0 && !normals) || !skeleton || joint < 0 || joint >= skj_joint_count_get_f(skeleton))
        return false;
    jon_joint_normals_hndl record = jon_joint_normals_get_from_skeleton_f(skeleton, joint);
    if (!record) {
        record = jon_joint_normals_create_f();
        if (!record) return false;
        if (!jon_skeleton_normals_hndl_insert_f(record, skeleton, joint)) return false;
    }
    auto** data = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record);
    // The length is settled before anything is written: going from 8 normals to 3 cuts the record
    // to three elements, which are then overwritten. A failed resize returns with num_coords and
    // the binding as they were. The fields are set through the handle afterwards, since resizing
    // may move the record.
    if (dt_data_element_count_set_e(data, count)) return false;
    // Skipped for a count of 0, where normals may be null.
    if (count > 0) dt_data_elements_set(data, normals, 0, count);
    (*record)->num_coords = count;
    (*record)->binding_type = char(binding);
    return !em_error_occurred_f();
}
