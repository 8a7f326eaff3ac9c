// Skin meshes: the mesh directory, its arrays, its attribute layers and its joint link
// groups. Arrays found by kind and id are used only when their elements have the size
// of their type, so a damaged file gives "no such array" rather than stray reads.
#include "gmt_geometry.h"

#include <climits>
#include <cstring>

#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "map_mapped_array.h"
#include "mm_memory_mgr.h"

namespace {

// Builds and reads skin meshes as nested records. A mesh is a directory that holds element arrays,
// a directory of attribute layers and sets of joint link groups, and its children are reached by
// kind and id or by position. The add and get-or-add functions work from the outside in: the
// parent directory must exist before a child is added to it. Lookups that miss return null without
// posting an error, so get-or-add functions can probe first, while bad arguments to functions that
// change a mesh post a parameter error. The field tables describe the same layouts to the type
// dictionary, and this code keeps no changeable state of its own.
constexpr int32_t kGmtLinkInfoSize = int32_t(sizeof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE));

// Closes every field table below. The end is marked by the count value, so the other members stay
// null.
constexpr dtd_field_entry_type gmt_end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

const dtd_field_entry_type gmt_COORD3_dtd_table[] = {
    {1, float_dtd_type, "float", "x", nullptr},
    {1, float_dtd_type, "float", "y", nullptr},
    {1, float_dtd_type, "float", "z", nullptr},
    gmt_end_entry,
};

// The 4 by 4 matrix is described as one flat run of 16 floats, 64 bytes, which matches float[4][4]
// in the link info struct.
const dtd_field_entry_type gmt_matrix_dtd_table[] = {
    {16, float_dtd_type, "float", "matrix", nullptr},
    gmt_end_entry,
};

// Defines the table of one array type: the small header, then elements repeated as often as the
// record holds them. The header here has to agree with the DT_DATA_SMALL_HEADER_SIZE that
// gmt_geometry_array_hndl_add_f gives new arrays, or the elements would be described at the wrong
// offset.
#define GMT_ARRAY_TABLE(name, element_table, element_name)                                          \
    const dtd_field_entry_type name[] = {                                                           \
        {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr}, \
        {DTD_COUNT_ELEMENT_ARRAY, element_table, element_name, "data", nullptr},                    \
        gmt_end_entry,                                                                              \
    }

GMT_ARRAY_TABLE(gmt_coord3_array_dtd_table, gmt_COORD3_dtd_table, "COORD3");
GMT_ARRAY_TABLE(gmt_index_array_dtd_table, long_dtd_type, "gmt_index_type");
GMT_ARRAY_TABLE(gmt_count_array_dtd_table, long_dtd_type, "gmt_count_type");
GMT_ARRAY_TABLE(gmt_float_array_dtd_table, float_dtd_type, "float");

// Describes one transform block of the link info: a matrix of 64 bytes and three COORD3 of 12
// bytes, 100 in all, as between transform_matrix at 260 and transform_link_matrix at 360. The
// prefix must be a string literal because it is joined to the suffixes at compile time. The last
// entry has no comma, so the line that uses the macro supplies it.
#define GMT_TRANSFORM_FIELDS(prefix)                                                  \
    {1, gmt_matrix_dtd_table, "matrix", prefix "_matrix", nullptr},                   \
        {1, gmt_COORD3_dtd_table, "COORD3", prefix "_translation", nullptr},          \
        {1, gmt_COORD3_dtd_table, "COORD3", prefix "_rotation", nullptr},             \
    {                                                                                 \
        1, gmt_COORD3_dtd_table, "COORD3", prefix "_scaling", nullptr                 \
    }

// The fields follow the small header, whatever header size the record states.
const dtd_field_entry_type gmt_link_info_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "long", "mode", nullptr},
    {256, char_dtd_type, "st_str_type", "name", nullptr},
    GMT_TRANSFORM_FIELDS("transform"),
    GMT_TRANSFORM_FIELDS("transform_link"),
    {256, char_dtd_type, "st_str_type", "associate_model_name", nullptr},
    GMT_TRANSFORM_FIELDS("associate_model"),
    gmt_end_entry,
};

// Only posts the error; each caller still has to return its own null or false.
void gmt_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

// The child of the kind and id when it is a plain array of `element_size` elements.
DT_DATA_HEADER_TYPE_STRUCT** gmt_typed_array(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t kind,
                                             int32_t id, int32_t element_size)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = gmt_geometry_element_hndl_get_f(directory, kind, id);
    // The size check keeps typed access inside each element. The element kind is checked too
    // because a directory also has elements, but they are handles and must not be read as numbers
    // or points.
    if (!array || (*array)->element_size != element_size ||
        (*array)->element_kind != DT_ELEMENT_KIND_GENERIC)
        return nullptr;
    return array;
}

// The first child of the kind when it is a directory.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_directory_of_kind(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                      int32_t kind)
{
    if (!dt_data_is_directory_f(directory)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_field_hndl_get_f(directory, kind);
    // Only the first child of the kind is considered: if it is not a directory the result is null,
    // even when a later child of that kind is one.
    return dt_data_is_directory_f(child) ? child : nullptr;
}

// The child of the kind and id when it is a directory.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_directory_of_id(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                    int32_t kind, int32_t id)
{
    DT_DATA_HEADER_TYPE_STRUCT** child = gmt_geometry_element_hndl_get_f(directory, kind, id);
    return dt_data_is_directory_f(child) ? child : nullptr;
}

// Gives a pointer into the array's own storage, not a copy. In an array of 3 elements index 2 is
// accepted, while -1 and 3 give null. The size test stands here as well because callers may pass
// handles that did not come through gmt_typed_array.
template <typename T>
T* gmt_element_ptr(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    if (!array || (*array)->element_size != int32_t(sizeof(T)) || index < 0 ||
        index >= (*array)->element_count)
        return nullptr;
    return reinterpret_cast<T*>(dt_data_element_index_ptr_get_f(array, index));
}

} // namespace

// Each name must stay paired with the table that describes its layout. The last call registers the
// mapped arrays that layers can hold.
void gmt_geometry_types_register()
{
    dtd_type_table_register("GMT_COORD3_ARRAY_TYPE", gmt_coord3_array_dtd_table);
    dtd_type_table_register("GMT_INDEX_ARRAY_TYPE", gmt_index_array_dtd_table);
    dtd_type_table_register("GMT_COUNT_ARRAY_TYPE", gmt_count_array_dtd_table);
    dtd_type_table_register("GMT_FLOAT_ARRAY_TYPE", gmt_float_array_dtd_table);
    dtd_type_table_register("GMT_GEOMETRY_JOINT_LINK_INFO_TYPE", gmt_link_info_dtd_table);
    map_mapped_array_types_register();
}

// ---- mesh and arrays ----

DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_mesh_create_f(const char* name)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = dt_data_directory_create_f(GMT_DATA_KIND_GEOMETRY);
    if (!mesh) return nullptr;
    // The results of the four adds below are not looked at. A failure in any of them shows as a
    // change in the error count, so the count has to be taken before the first add.
    int16_t errors_before = em_error_count_get_f();
    gmt_geometry_array_hndl_add_f(mesh, GMT_DATA_KIND_COORD3_ARRAY, GMT_ID_CONTROL_POINTS,
                                  int32_t(sizeof(COORD3)));
    gmt_geometry_array_hndl_add_f(mesh, GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_FACE_STARTS,
                                  int32_t(sizeof(gmt_index_type)));
    gmt_geometry_array_hndl_add_f(mesh, GMT_DATA_KIND_COUNT_ARRAY, GMT_ID_FACE_POINT_COUNTS,
                                  int32_t(sizeof(gmt_count_type)));
    gmt_geometry_array_hndl_add_f(mesh, GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_FACE_INDEXES,
                                  int32_t(sizeof(gmt_index_type)));
    // The name is set only if the arrays were added without an error. Setting it can fail too,
    // which is why the count is compared again afterwards.
    if (name && em_error_count_get_f() == errors_before) dtp_data_name_set_f(mesh, name);
    if (em_error_count_get_f() != errors_before) {
        dt_data_dispose(mesh);
        return nullptr;
    }
    return mesh;
}

void gmt_geometry_dispose(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    dt_data_dispose(mesh);
}

// Appends an empty array without looking for one that already has this kind and id, so a second
// call adds a second array. Callers that want a single one must look it up first.
DT_DATA_HEADER_TYPE_STRUCT** gmt_geometry_array_hndl_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                          int32_t kind, int32_t id,
                                                          int32_t element_size)
{
    if (!dt_data_is_directory_f(directory) || element_size <= 0) {
        gmt_parameter_error();
        return nullptr;
    }
    // The elements are marked generic because gmt_typed_array refuses any other element kind.
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_add_without_template_f(
        directory, -1, kind, DT_DATA_SMALL_HEADER_SIZE, element_size, DT_ELEMENT_KIND_GENERIC);
    // The id is set only after the record is in the directory. It matters as much as the kind: the
    // face starts and the face indexes are both index arrays, and only their ids tell them apart.
    if (array) dt_data_id_set(array, id);
    return array;
}

// Appends a child directory: a record with the full header whose elements are slots for handles,
// where the plain arrays use the small header. Like the array version, it does not look for an
// existing child with the same kind and id.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_hndl_array_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                             int32_t kind, int32_t id,
                                                             const char* /*name*/)
{
    if (!dt_data_is_directory_f(directory)) {
        gmt_parameter_error();
        return nullptr;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** child = dt_data_element_add_without_template_f(
        directory, -1, kind, DT_DATA_HEADER_SIZE, DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
    if (child) dt_data_id_set(child, id);
    return child;
}

// A group is an ordinary directory. For joint links the id given here is the joint id, by which
// the group is found again.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_group_hndl_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                             int32_t kind, int32_t id,
                                                             const char* name)
{
    return gmt_geometry_hndl_array_add_f(directory, kind, id, name);
}

// A handle that is not a directory gives null without an error, which lets the typed lookups pass
// on whatever handle they were given.
DT_DATA_HEADER_TYPE_STRUCT** gmt_geometry_element_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                            int32_t kind, int32_t id)
{
    if (!dt_data_is_directory_f(directory)) return nullptr;
    return dt_data_element_hndl_find_f(directory, kind, id);
}

GMT_COORD3_ARRAY_TYPE_STRUCT** gmt_geometry_control_points_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return gmt_typed_array(mesh, GMT_DATA_KIND_COORD3_ARRAY, GMT_ID_CONTROL_POINTS,
                           int32_t(sizeof(COORD3)));
}

// Face n takes its corners from the face index array, beginning at entry n of this array and
// running for entry n of the count array. A quad followed by a triangle has starts 0 and 4, counts
// 4 and 3, and seven face indexes.
GMT_INDEX_ARRAY_TYPE_STRUCT** gmt_geometry_mesh_face_start_index_array_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return gmt_typed_array(mesh, GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_FACE_STARTS,
                           int32_t(sizeof(gmt_index_type)));
}

GMT_COUNT_ARRAY_TYPE_STRUCT** gmt_geometry_mesh_face_point_count_array_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return gmt_typed_array(mesh, GMT_DATA_KIND_COUNT_ARRAY, GMT_ID_FACE_POINT_COUNTS,
                           int32_t(sizeof(gmt_count_type)));
}

GMT_INDEX_ARRAY_TYPE_STRUCT** gmt_geometry_mesh_faces_control_point_index_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return gmt_typed_array(mesh, GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_FACE_INDEXES,
                           int32_t(sizeof(gmt_index_type)));
}

int32_t gmt_geometry_control_points_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return dt_data_element_count_get_f(gmt_geometry_control_points_hndl_get_f(mesh));
}

// A mesh without a usable control point array gives false without posting an error here, while a
// negative count, or a null pointer with a positive count, posts one. A null pointer with count 0
// is accepted.
bool gmt_geometry_control_points_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, const coord3* points,
                                       int32_t count)
{
    GMT_COORD3_ARRAY_TYPE_STRUCT** array = gmt_geometry_control_points_hndl_get_f(mesh);
    if (!array) return false;
    if (count < 0 || (count > 0 && !points)) {
        gmt_parameter_error();
        return false;
    }
    // Inserting at 0 moves the points already stored back by count: with 4 stored and 3 given, old
    // point 0 becomes point 3. Index arrays are not adjusted, so indexes stored earlier then name
    // other points. The call returns an error code, and zero means success.
    return !dt_data_elements_insert_e(array, points, 0, count);
}

// The raw bytes can be read as points because the lookup has already checked that each element has
// the size of a COORD3. A missing array gives null.
coord3* gmt_geometry_control_points_array_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return reinterpret_cast<coord3*>(
        gmt_geometry_array_create_from_hndl_f(gmt_geometry_control_points_hndl_get_f(mesh)));
}

char* gmt_geometry_array_create_from_hndl_f(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    if (!array) return nullptr;
    // The product is formed in 64 bits because it can exceed 32: 200,000,000 points of 12 bytes
    // are 2,400,000,000 bytes, above the limit of 2,147,483,647. A negative count from a damaged
    // record is caught by the same test.
    int64_t bytes = int64_t((*array)->element_size) * (*array)->element_count;
    if (bytes < 0 || bytes > INT32_MAX) {
        gmt_parameter_error();
        return nullptr;
    }
    char* copy = mm_pointer_create(int32_t(bytes));
    // An empty array has no element 0 to copy from, so the copy is skipped and the new pointer is
    // returned as it is.
    if (copy && bytes > 0) std::memcpy(copy, dt_data_element_index_ptr_get_f(array, 0), size_t(bytes));
    return copy;
}

bool gmt_array_size_set_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t count)
{
    if (!array) return false;
    if (count < 0) {
        gmt_parameter_error();
        return false;
    }
    // Success is judged by whether the call below posted an error, so errors that were counted
    // earlier do not make this fail.
    int16_t errors_before = em_error_count_get_f();
    dt_data_element_count_set_e(array, count);
    return em_error_count_get_f() == errors_before;
}

// Only the element size is checked here. A float and an index are both 4 bytes, so an index array
// passed by mistake would be read as floats; the handle should come from a lookup by kind.
float* gmt_geometry_float_array_element_ptr_get_f(GMT_FLOAT_ARRAY_TYPE_STRUCT** array, int32_t index)
{
    return gmt_element_ptr<float>(array, index);
}

coord3* gmt_geometry_coord3_array_element_ptr_get_f(GMT_COORD3_ARRAY_TYPE_STRUCT** array,
                                                   int32_t index)
{
    return gmt_element_ptr<coord3>(array, index);
}

gmt_count_type* gmt_geometry_count_array_element_ptr_get_f(GMT_COUNT_ARRAY_TYPE_STRUCT** array,
                                                          int32_t index)
{
    return gmt_element_ptr<gmt_count_type>(array, index);
}

gmt_index_type* gmt_geometry_index_array_element_ptr_get_f(GMT_INDEX_ARRAY_TYPE_STRUCT** array,
                                                          int32_t index)
{
    return gmt_element_ptr<gmt_index_type>(array, index);
}

// ---- layers ----

DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_layer_directory_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return gmt_directory_of_kind(mesh, GMT_DATA_KIND_LAYER_DIRECTORY);
}

// The directory is given id 0, but it is found again by its kind alone.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_layer_directory_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    if (DT_DATA_DIRECTORY_TYPE_STRUCT** layers = gmt_geometry_layer_directory_get_f(mesh)) return layers;
    return gmt_geometry_hndl_array_add_f(mesh, GMT_DATA_KIND_LAYER_DIRECTORY, 0, nullptr);
}

// Looks up by position and tests only that the child is a directory; neither its kind nor its id
// is compared with n.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_layer_directory_layer_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** layers,
                                                               int32_t n)
{
    if (!dt_data_is_directory_f(layers)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** layer = dt_data_element_hndl_get_f(layers, n);
    return dt_data_is_directory_f(layer) ? layer : nullptr;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_layer_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t n)
{
    return gmt_layer_directory_layer_get_f(gmt_geometry_layer_directory_get_f(mesh), n);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_layer_get_or_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                                               int32_t n)
{
    // Refused before anything is touched, so a negative number does not leave a new layer
    // directory in the mesh.
    if (n < 0) {
        gmt_parameter_error();
        return nullptr;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** layers = gmt_geometry_layer_directory_get_or_add_f(mesh);
    if (!layers) return nullptr;
    // A position already in use is never replaced: if the child there is not a directory the
    // result is null.
    if (n < (*layers)->element_count) return gmt_layer_directory_layer_get_f(layers, n);
    // Layers are looked up by position: the missing ones before n come first, so that
    // each layer's position stays its number.
    while ((*layers)->element_count <= n) {
        // The current count is both the position and the id of the layer being added. With one
        // layer present and n = 3, the loop adds layers 1, 2 and 3 and stops at a count of 4. If
        // an add fails, the layers added before it stay in the mesh.
        if (!gmt_geometry_hndl_array_add_f(layers, GMT_DATA_KIND_LAYER, (*layers)->element_count, nullptr))
            return nullptr;
    }
    return gmt_layer_directory_layer_get_f(layers, n);
}

// Looking up can change the mesh, because the layer is created when missing: asking for layer 2 of
// a mesh without layers leaves three empty ones and gives null. To read without adding, use
// gmt_geometry_layer_get_f and search that layer.
DT_DATA_HEADER_TYPE_STRUCT** gmt_geometry_layer_data_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                                           int32_t n, int32_t kind)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** layer = gmt_geometry_layer_get_or_add_f(mesh, n);
    return layer ? dt_data_field_hndl_get_f(layer, kind) : nullptr;
}

bool gmt_geometry_data_add_to_layer_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t n,
                                      DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // Checked before the layer is fetched, so that a null record does not add layers to the mesh.
    if (!record) {
        gmt_parameter_error();
        return false;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** layer = gmt_geometry_layer_get_or_add_f(mesh, n);
    if (!layer) return false;
    // The record goes in at position -1, as the other adds here do, and zero from the call means
    // success. A layer created for the record stays in the mesh even if this insert fails.
    return !dt_data_element_hndl_insert_e(layer, record, -1);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_layer_material_directory_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** layer)
{
    return gmt_directory_of_kind(layer, GMT_DATA_KIND_MATERIAL_MAP);
}

// ---- joint links ----

namespace {

// The shared starting point of the count, by-index and by-joint lookups. Groups that
// gmt_geometry_joint_link_group_get_or_add_f puts in a second set are therefore not seen by them.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_first_link_set(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return gmt_directory_of_kind(mesh, GMT_DATA_KIND_JOINT_LINK_SET);
}

} // namespace

// Finds or adds first the set, by its number, and then the group inside it, by joint id, so
// repeated calls with the same set and joint lead to the same group. The name is passed on but not
// stored. If the group cannot be added, a set that was just created stays in the mesh.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_joint_link_group_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t set, int16_t joint, const char* name)
{
    if (!dt_data_is_directory_f(mesh)) {
        gmt_parameter_error();
        return nullptr;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** links = gmt_directory_of_id(mesh, GMT_DATA_KIND_JOINT_LINK_SET, set);
    if (!links) links = gmt_geometry_hndl_array_add_f(mesh, GMT_DATA_KIND_JOINT_LINK_SET, set, name);
    if (!links) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** group =
        gmt_directory_of_id(links, GMT_DATA_KIND_JOINT_LINK_GROUP, joint);
    if (!group) group = gmt_geometry_group_hndl_add_f(links, GMT_DATA_KIND_JOINT_LINK_GROUP, joint, name);
    return group;
}

// Creates the set and the group as needed, but adds only the empty index array. The weight array
// is a separate child that must be added to the group with the float array kind and the weights id
// before gmt_geometry_joint_link_weight_array_get_f can find it.
GMT_INDEX_ARRAY_TYPE_STRUCT** gmt_geometry_joint_link_control_point_index_array_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t set, int16_t joint, const char* name)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_or_add_f(mesh, set, joint, name);
    if (!group) return nullptr;
    return gmt_geometry_array_hndl_add_f(group, GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_JOINT_LINK_INDEXES,
                                         int32_t(sizeof(gmt_index_type)));
}

GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** gmt_geometry_joint_link_group_info_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** group)
{
    if (!dt_data_is_directory_f(group)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(group, GMT_DATA_KIND_JOINT_LINK_INFO);
    // A short record would leave the transforms outside its block.
    if (!info || (*info)->fixed_size < kGmtLinkInfoSize || (*info)->size < kGmtLinkInfoSize)
        return nullptr;
    return info;
}

GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** gmt_geometry_joint_link_group_info_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** group)
{
    if (GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** info = gmt_geometry_joint_link_group_info_get_f(group))
        return info;
    // The lookup above gives the same null for a missing record and for a handle that is not a
    // directory, so the bad handle is told apart here, before anything is added.
    if (!dt_data_is_directory_f(group)) {
        gmt_parameter_error();
        return nullptr;
    }
    // The whole struct is the record's fixed part and it has no elements, hence element size 0 and
    // the null element kind. Passing the full struct size is what lets the new record meet the
    // size test in gmt_geometry_joint_link_group_info_get_f.
    return dt_data_element_add_without_template_f(group, -1, GMT_DATA_KIND_JOINT_LINK_INFO,
                                                  kGmtLinkInfoSize, 0, DT_ELEMENT_KIND_NULL);
}

// Counts every child of the first link set, including any that is not a directory. A loop up to
// this count must therefore expect null from gmt_geometry_joint_link_group_get_by_index_f.
int32_t gmt_geometry_joint_link_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return dt_data_element_count_get_f(gmt_first_link_set(mesh));
}

// Here n is the position of the group in the set, not a joint id; the joint comes from
// gmt_geometry_joint_link_group_joint_id_get_f.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_joint_link_group_get_by_index_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t n)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** links = gmt_first_link_set(mesh);
    if (!links) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** group = dt_data_element_hndl_get_f(links, n);
    return dt_data_is_directory_f(group) ? group : nullptr;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_joint_link_group_get_by_joint_id_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int16_t joint)
{
    return gmt_directory_of_id(gmt_first_link_set(mesh), GMT_DATA_KIND_JOINT_LINK_GROUP, joint);
}

int16_t gmt_geometry_joint_link_group_joint_id_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** group)
{
    if (!group) return -1;
    // A joint id is 16 bits; an id from a file that does not fit names no joint.
    int32_t id = dt_data_id_get_f(group);
    // Without the range test an id of 40000 would be narrowed to -25536 and pass for another
    // joint. A result of -1 can mean a null group, an id out of range or a stored id of -1.
    return id >= INT16_MIN && id <= INT16_MAX ? int16_t(id) : int16_t(-1);
}

GMT_INDEX_ARRAY_TYPE_STRUCT** gmt_geometry_joint_link_index_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** group)
{
    return gmt_typed_array(group, GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_JOINT_LINK_INDEXES,
                           int32_t(sizeof(gmt_index_type)));
}

// Searched under the float kind, which is what separates weights from indexes, since both have
// 4-byte elements. Nothing here compares the lengths of the two arrays, so code that reads them
// side by side must check both counts.
GMT_FLOAT_ARRAY_TYPE_STRUCT** gmt_geometry_joint_link_weight_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** group)
{
    return gmt_typed_array(group, GMT_DATA_KIND_FLOAT_ARRAY, GMT_ID_JOINT_LINK_WEIGHTS,
                           int32_t(sizeof(float)));
}
