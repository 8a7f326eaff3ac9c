// The part-object slots of the built-in renderer: boxes, wire boxes, part objects drawn
// from retained vertex arrays, caller-built meshes drawn vertex by vertex, and the
// textures of joints uploaded into OpenGL textures.
//
// Retained objects are kept per renderer in insertion order and found by the part
// object's key; the table grows 128 entries at a time. A part object that is disposed
// takes its entries with it in every renderer, so a later object never inherits them.
#include "rgl_renderer_opengl.h"

// Has to stand before glext.h is included, which declares its function prototypes only when this
// is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ifs_indexed_face_set.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "pix_pixmap.h"
#include "pl_gl.h"
#include "pob_part_object.h"

namespace {

constexpr int32_t kTableGrowth = 128;
// Smallest magnitude a texture scale may have. texture_set_f divides by the scales, so a zero must
// not reach it.
constexpr float kScaleFloor = 0.001f;
const GLfloat rgl_green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const GLfloat rgl_wire_white[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Shared by every renderer and checked against the table before use.
int32_t g_last_index = -1;
// Renderers between their join and leave calls. The list does not own them; it lets the disposal
// of one part object reach each renderer's table.
std::vector<rgl_renderer_opengl_class*> g_live;

// The allocator takes a 32-bit byte count, so a count whose bytes would not fit is refused before
// the multiplication: for 4-byte floats the limit is 536870911 items. Null also stands for a count
// of zero or less. Callers set the contents themselves.
template <typename T>
T* rgl_array_new(int64_t count)
{
    if (count <= 0 || count > INT32_MAX / int64_t(sizeof(T))) return nullptr;
    return reinterpret_cast<T*>(mm_pointer_create(int32_t(count * int64_t(sizeof(T)))));
}

// Takes the pointer by reference and clears it, so that the owner is not left holding a freed
// address.
template <typename T>
void rgl_array_dispose(T*& array)
{
    mm_pointer_dispose(reinterpret_cast<char*>(array));
    array = nullptr;
}

// Frees the four arrays only. The counts and the GL texture name stay as they are; whoever wants
// the texture gone deletes it separately, as object_3d_submit_f does.
void rgl_entry_release(rgl_retained_object& entry)
{
    rgl_array_dispose(entry.vertices);
    rgl_array_dispose(entry.normals);
    rgl_array_dispose(entry.uv);
    rgl_array_dispose(entry.faces);
}

// Copies `count` items into `*stored`, which holds `stored_count`; the array is
// replaced by a larger one only when it must grow. False without memory.
template <typename T>
bool rgl_array_take(T*& stored, int32_t stored_count, const T* in, int32_t count, int32_t per_item)
{
    // Empty input is a success that drops the stored array, so an entry can lose its texture
    // coordinates, for example.
    if (!in || count <= 0) {
        rgl_array_dispose(stored);
        return true;
    }
    // The new array is obtained before the old one goes, so a lack of memory leaves the stored
    // data intact. The comparison is with the last count, not the room allocated: going from 100
    // items to 50 and then to 80 allocates again.
    if (!stored || count > stored_count) {
        T* grown = rgl_array_new<T>(int64_t(count) * per_item);
        if (!grown) return false;
        rgl_array_dispose(stored);
        stored = grown;
    }
    std::memcpy(stored, in, size_t(count) * size_t(per_item) * sizeof(T));
    return true;
}

// The three box corners' quadrilaterals, in drawing order.
void rgl_box_faces(const float box[6], float faces[6][4][3])
{
    // Expects the lower corner first, then the upper one. Each face then runs counter-clockwise
    // seen from outside the box, in the order upper y, lower y, upper x, lower x, upper z, lower
    // z. Reordering corners would turn a face inside out for culling.
    const float x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
    const float table[6][4][3] = {
        {{x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}},
        {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
        {{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}},
        {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
    };
    std::memcpy(faces, table, sizeof table);
}

// Keeps the sign, so a mirrored texture stays mirrored: -0.0002 becomes -0.001, while 0 becomes
// 0.001.
float rgl_scale_floor(float value)
{
    if (value > -kScaleFloor && value < kScaleFloor) return value < 0 ? -kScaleFloor : kScaleFloor;
    return value;
}

// Largest power of two (as its exponent) not above the value; -1 for values below 1.
int32_t rgl_floor_log2(int32_t value)
{
    // Starting at -1 makes the number of shifts needed to reach zero one more than the exponent:
    // 300 takes nine shifts and gives 8, for 256.
    int32_t exponent = -1;
    while (value > 0) {
        value >>= 1;
        ++exponent;
    }
    return exponent;
}

} // namespace

// ---- registry of renderers (part objects that go away) ----

void rgl_renderer_opengl_class::retained_registry_join()
{
    // The list holds a bare pointer, so a renderer has to leave before it is destroyed; otherwise
    // the next disposal of a part object would call into freed memory.
    g_live.push_back(this);
    // One static function serves all renderers, so setting the hook again at each join changes
    // nothing. It stays set after the last one leaves and then walks an empty list.
    ifs_part_object_forget_hook = retained_objects_forget;
}

void rgl_renderer_opengl_class::retained_registry_leave()
{
    g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
}

void rgl_renderer_opengl_class::retained_objects_forget(int32_t key)
{
    for (rgl_renderer_opengl_class* renderer : g_live) renderer->retained_object_forget(key);
}

// Closes the gap by moving the later entries down, which keeps insertion order. Entry pointers and
// indices obtained earlier may refer to another object afterwards; the shared last index is
// covered by the key check in retained_object_get_f. A key occurs once in the table, so the search
// ends at the first match.
void rgl_renderer_opengl_class::retained_object_forget(int32_t key)
{
    for (int32_t i = 0; i < retained_count_; ++i) {
        if (retained_[i].key != key) continue;
        rgl_entry_release(retained_[i]);
        std::memmove(&retained_[i], &retained_[i + 1], size_t(retained_count_ - i - 1) * sizeof(rgl_retained_object));
        --retained_count_;
        // The vacated last slot still holds the pointers that were moved down. Zeroing it leaves
        // each array with a single owner.
        std::memset(&retained_[retained_count_], 0, sizeof(rgl_retained_object));
        return;
    }
}

int32_t rgl_renderer_opengl_class::retained_last_index_get() { return g_last_index; }

// Needs a current context, since both the extension string and the function addresses are asked of
// it.
void rgl_renderer_opengl_class::compiled_arrays_setup()
{
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool present = extensions && std::strstr(extensions, "GL_EXT_compiled_vertex_array");
    lock_arrays_ = present ? reinterpret_cast<void (*)(int32_t, int32_t)>(pl::gl_function_address("glLockArraysEXT"))
                           : nullptr;
    unlock_arrays_ = present ? reinterpret_cast<void (*)()>(pl::gl_function_address("glUnlockArraysEXT")) : nullptr;
    // Locking without unlocking is of no use, so both functions must be found; otherwise
    // render_retained_object draws without them.
    compiled_vertex_arrays_ = lock_arrays_ && unlock_arrays_;
}

// ---- the table ----

int32_t rgl_renderer_opengl_class::retained_objects_clear_f()
{
    // The arrays go before the table, which holds the only pointers to them.
    for (int32_t i = 0; i < retained_count_; ++i) rgl_entry_release(retained_[i]);
    rgl_array_dispose(retained_);
    // With count, capacity and table all cleared, the next store allocates a new table, and a last
    // index left from before fails the range check.
    retained_count_ = 0;
    retained_capacity_ = 0;
    return 0;
}

// Tries the last hit first, since the same object is often asked for several times in a row. That
// index is shared between renderers, so both range and key are checked: index 5 found in one
// renderer means nothing in another with 3 entries. The pointer returned holds only until the
// table next grows, shrinks or is cleared.
rgl_retained_object* rgl_renderer_opengl_class::retained_object_get_f(int32_t key, int32_t* index)
{
    if (index) *index = -1;
    if (g_last_index >= 0 && g_last_index < retained_count_ && retained_[g_last_index].key == key) {
        if (index) *index = g_last_index;
        return &retained_[g_last_index];
    }
    for (int32_t i = 0; i < retained_count_; ++i)
        if (retained_[i].key == key) {
            g_last_index = i;
            if (index) *index = i;
            return &retained_[i];
        }
    return nullptr;
}

// Adds a copy under the key, or updates the entry already there, so a key is not stored twice.
// Returns 0 on success and 1 without memory or without an entry. It may move the table, so callers
// look the entry up again afterwards.
int32_t rgl_renderer_opengl_class::retained_object_store_f(int32_t key, rgl_retained_object* entry)
{
    if (!entry) return 1;
    int32_t index = -1;
    if (rgl_retained_object* stored = retained_object_get_f(key, &index))
        return replace_retained_object_f(stored, *entry) ? 0 : 1;
    if (!retained_) {
        retained_ = rgl_array_new<rgl_retained_object>(kTableGrowth);
        if (!retained_) return 1;
        std::memset(retained_, 0, size_t(kTableGrowth) * sizeof(rgl_retained_object));
        retained_count_ = 0;
        retained_capacity_ = kTableGrowth;
    }
    // Full table: 128 entries grow to 256. The larger table is obtained first, so a failure leaves
    // the old one usable.
    if (retained_count_ == retained_capacity_) {
        const int32_t capacity = retained_capacity_ + kTableGrowth;
        auto* grown = rgl_array_new<rgl_retained_object>(capacity);
        if (!grown) return 1;
        std::memset(grown, 0, size_t(capacity) * sizeof(rgl_retained_object));
        // A plain byte copy hands the entries' array pointers to the new table. Only the old
        // table's own memory is freed next, not the arrays the entries point to.
        std::memcpy(grown, retained_, size_t(retained_count_) * sizeof(rgl_retained_object));
        rgl_array_dispose(retained_);
        retained_ = grown;
        retained_capacity_ = capacity;
    }
    // The stored entry holds copies of the arrays; the caller keeps its own.
    rgl_retained_object& slot = retained_[retained_count_];
    slot = rgl_retained_object{};
    // The GL name is copied, not the texture behind it. From here the slot and the caller's entry
    // name the same texture, and the caller must leave it alive once the store succeeds.
    slot.texture = entry->texture;
    if (!rgl_array_take(slot.vertices, 0, entry->vertices, entry->vertex_count, 4) ||
        !rgl_array_take(slot.normals, 0, entry->normals, entry->vertex_count, 4) ||
        !rgl_array_take(slot.uv, 0, entry->uv, entry->uv_count, 2) ||
        !rgl_array_take(slot.faces, 0, entry->faces, entry->face_count, 3)) {
        // The count has not been raised yet, so a slot filled only in part is not visible; its
        // arrays are freed and the slot is emptied for the next try.
        rgl_entry_release(slot);
        slot = rgl_retained_object{};
        return 1;
    }
    slot.vertex_count = entry->vertex_count;
    slot.uv_count = entry->uv_count;
    slot.face_count = entry->face_count;
    slot.key = key;
    ++retained_count_;
    return 0;
}

// Updates an entry in place, reusing its arrays where the new data fits. An incoming key of 0
// keeps the stored key, which is how entries built by object_create_f arrive.
bool rgl_renderer_opengl_class::replace_retained_object_f(rgl_retained_object* stored, const rgl_retained_object& entry)
{
    stored->key = entry.key ? entry.key : stored->key;
    if (!rgl_array_take(stored->vertices, stored->vertex_count, entry.vertices, entry.vertex_count, 4) ||
        !rgl_array_take(stored->normals, stored->vertex_count, entry.normals, entry.vertex_count, 4) ||
        !rgl_array_take(stored->uv, stored->uv_count, entry.uv, entry.uv_count, 2) ||
        !rgl_array_take(stored->faces, stored->face_count, entry.faces, entry.face_count, 3))
        return false;
    stored->vertex_count = entry.vertex_count;
    stored->uv_count = entry.uv_count;
    stored->face_count = entry.face_count;
    // The stored texture is uploaded again only for a different pixmap. With the same pixmap it
    // keeps its own GL name, so a second name in the incoming entry remains the caller's to
    // delete.
    if (!entry.texture.pixmap) {
        stored->texture.name = 0;
        stored->texture.pixmap = nullptr;
    } else if (entry.texture.pixmap != stored->texture.pixmap) {
        texture_submit_f(&stored->texture, entry.texture.pixmap);
        stored->texture.pixmap = entry.texture.pixmap;
        stored->texture.changed_stamp = entry.texture.changed_stamp;
    }
    return true;
}

// ---- entries from meshes ----

namespace {

// Copies the mesh's arrays into the entry: vertices with the fourth value given, normals
// with 0, the first three indices of each face, the texture coordinates. Arrays grow
// only when the new counts exceed the old ones. False without memory.
bool rgl_entry_fill(rgl_retained_object* entry, ifs_indexed_face_set_class* mesh, float fourth)
{
    // The mesh is first laid out in temporary arrays and then taken over, so the entry owns its
    // data and the caller can dispose of the mesh straight away.
    const int32_t vertices = mesh->num_vertices_get_f();
    const int32_t faces = mesh->num_faces_get_f();
    // Without a mapping the count is zero, which makes the copy below drop texture coordinates
    // from an earlier fill.
    const int32_t uvs = mesh->uv_mapping_get_f() ? mesh->num_uv_coords_get_f() : 0;
    std::vector<float> v(size_t(vertices) * 4), n(size_t(vertices) * 4, 0.0f), t(size_t(uvs) * 2);
    std::vector<uint32_t> f(size_t(faces) * 3, 0);
    const coord3* position = mesh->vertices_get_f();
    const coord3* normal = mesh->normals_get_f();
    for (int32_t i = 0; i < vertices; ++i) {
        v[size_t(i) * 4 + 0] = position[i].x;
        v[size_t(i) * 4 + 1] = position[i].y;
        v[size_t(i) * 4 + 2] = position[i].z;
        v[size_t(i) * 4 + 3] = fourth;
        if (normal) {
            n[size_t(i) * 4 + 0] = normal[i].x;
            n[size_t(i) * 4 + 1] = normal[i].y;
            n[size_t(i) * 4 + 2] = normal[i].z;
        }
    }
    const pob_part_face_type* set = mesh->face_set_get_f();
    // Each face gives exactly one triangle. A face with indices 4, 7, 9, 2 is stored as 4, 7, 9,
    // and one with fewer than three is filled up with index 0.
    for (int32_t j = 0; j < faces; ++j)
        for (int32_t k = 0; k < 3 && k < set[j].num_indices; ++k) f[size_t(j) * 3 + size_t(k)] = uint32_t(set[j].indices[k]);
    const coord2* uv = mesh->uv_mapping_get_f();
    for (int32_t i = 0; i < uvs; ++i) {
        t[size_t(i) * 2] = uv[i].x;
        t[size_t(i) * 2 + 1] = uv[i].y;
    }
    if (!rgl_array_take(entry->vertices, entry->vertex_count, v.data(), vertices, 4) ||
        !rgl_array_take(entry->normals, entry->vertex_count, n.data(), vertices, 4) ||
        !rgl_array_take(entry->uv, entry->uv_count, uvs ? t.data() : nullptr, uvs, 2) ||
        !rgl_array_take(entry->faces, entry->face_count, f.data(), faces, 3))
        return false;
    // The counts are written after all four copies because they describe the old arrays until
    // then: rgl_array_take decides by them whether to grow.
    entry->vertex_count = vertices;
    entry->face_count = faces;
    entry->uv_count = uvs;
    return true;
}

} // namespace

// Builds a mesh from the object, copies it into the caller's entry and disposes of it. The caller
// owns the arrays and the texture afterwards. A mesh that cannot be made, has no vertices or does
// not fit in memory gives 1, as does a pending GL error.
int32_t rgl_renderer_opengl_class::object_create_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces, float size,
                                                   rgl_retained_object* entry)
{
    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_create_f(object, surfaces, size, 1, 1);
    if (!mesh) return 1;
    // With no name set, the upload makes a texture of its own instead of writing into one that
    // another entry uses.
    entry->texture.name = 0;
    texture_submit_f(&entry->texture, surfaces);
    int32_t status = 0;
    if (mesh->num_vertices_get_f() <= 0 || !rgl_entry_fill(entry, mesh, 0.0f)) status = 1;
    obc_object_dispose(mesh);
    return status ? status : ogl_is_error();
}

// Rebuilds the arrays only; the texture and its settings are left to the caller.
// object_3d_submit_f uses it when the mapping changed, as the texture coordinates must then be
// computed anew.
int32_t rgl_renderer_opengl_class::retained_object_refresh_f(rgl_retained_object* entry,
                                                             O3_OBJECT_3D_TYPE_STRUCT** object,
                                                             DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces, float size)
{
    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_create_f(object, surfaces, size, 1, 1);
    if (!mesh) return 1;
    const bool filled = rgl_entry_fill(entry, mesh, 1.0f);
    obc_object_dispose(mesh);
    return filled ? 0 : 1;
}

// ---- textures ----

bool rgl_renderer_opengl_class::texture_parameters_compare_f(rgl_retained_texture* texture,
                                                             DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces)
{
    // True means that the texture already uploaded still fits. Callers answer false with
    // texture_submit_f, which for missing surfaces clears the entry's texture.
    if (!surfaces) return false;
    jot_joint_texture_hndl joint_texture = jot_joint_texture_get_f(surfaces);
    // No joint texture: nothing to upload, unless the entry still holds the picture of a
    // texture since removed (or dropped as damaged), which must not go on being drawn.
    if (!joint_texture) return !texture->name && !texture->pixmap;
    // The handle alone is not enough, since a picture edited in place keeps its pixmap; the stamp
    // shows that case.
    if (pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(joint_texture)) != texture->pixmap ||
        (*joint_texture)->changed_stamp != texture->changed_stamp)
        return false;
    const COORD2 scale = (*joint_texture)->scale;
    // Scale and rotation act through the texture matrix when drawing, so they are taken over here
    // without uploading the picture again.
    texture->scale_u = rgl_scale_floor(scale.x);
    texture->scale_v = rgl_scale_floor(scale.y);
    texture->rotation = (*joint_texture)->rotation;
    return true;
}

// Brings the entry's texture in line with the joint's: copies the settings, then hands the pixmap
// to the overload that uploads it. Without a pixmap the GL texture is deleted and the record
// reset, which counts as success.
int32_t rgl_renderer_opengl_class::texture_submit_f(rgl_retained_texture* texture,
                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces)
{
    jot_joint_texture_hndl joint_texture = surfaces ? jot_joint_texture_get_f(surfaces) : nullptr;
    PIX_PIXMAP_TYPE_STRUCT** pixmap = joint_texture ? pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(joint_texture)) : nullptr;
    if (!pixmap) {
        if (texture->name) {
            const GLuint name = texture->name;
            glDeleteTextures(1, &name);
        }
        *texture = rgl_retained_texture{};
        return 0;
    }
    const JOT_JOINT_TEXTURE_TYPE_STRUCT record = **joint_texture;
    const COORD2 scale = record.scale, translation = record.translation, center = record.center;
    // Floored here because texture_set_f divides by these values.
    texture->scale_u = rgl_scale_floor(scale.x);
    texture->scale_v = rgl_scale_floor(scale.y);
    texture->translation_u = -translation.x;
    texture->translation_v = translation.y;
    texture->center_u = center.x;
    texture->center_v = center.y;
    texture->rotation = record.rotation;
    texture->mapping_style = record.mapping_style;
    texture->mapping_type = record.mapping_type;
    texture->map_style_x = record.map_style_x;
    texture->map_style_y = record.map_style_y;
    // Remembered so that texture_parameters_compare_f can tell whether the joint texture has
    // changed since this upload.
    texture->changed_stamp = record.changed_stamp;
    return texture_submit_f(texture, pixmap);
}

// Sets the wrapping of whichever texture is bound, so the caller binds first. A direction repeats
// only if the mapping style is not 0 and its own style is 1; in other cases the edge pixels are
// stretched outwards.
void rgl_renderer_opengl_class::texture_wrap_set(const rgl_retained_texture& texture)
{
    GLint wrap_s = GL_CLAMP_TO_EDGE, wrap_t = GL_CLAMP_TO_EDGE;
    if (texture.mapping_style != 0) {
        if (texture.map_style_x == 1) wrap_s = GL_REPEAT;
        if (texture.map_style_y == 1) wrap_t = GL_REPEAT;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_t);
}

int32_t rgl_renderer_opengl_class::texture_submit_f(rgl_retained_texture* texture, PIX_PIXMAP_TYPE_STRUCT** pixmap)
{
    // A pixmap whose fields do not fit its image gives no texture: nothing reads past it.
    if (!pixmap || !pix_pixmap_image_valid_f(pixmap)) {
        texture->name = 0;
        texture->width = texture->height = 0;
        return 1;
    }
    const int32_t width = (*pixmap)->width, height = (*pixmap)->height;
    // The image stays locked while its pixels are read, and each way out below unlocks it.
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(pix_pixmap_image_lock_f(pixmap));
    int32_t lw = rgl_floor_log2(width), lh = rgl_floor_log2(height);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The renderer's own limit can only lower what GL allows; 0 or less means no limit of its own.
    if (texture_size_limit_ > 0) largest = std::min<GLint>(largest, texture_size_limit_);
    const int32_t lmax = rgl_floor_log2(largest);
    // Both sides must be at least 2 pixels, since an exponent below 1 is refused. The entry is
    // then left without a texture and is drawn plain.
    if (!pixels || lw < 1 || lh < 1 || lmax < 1) {
        texture->name = 0;
        texture->width = texture->height = 0;
        pix_pixmap_image_unlock(pixmap);
        return 1;
    }
    // Sides are rounded down to powers of two and then capped. A 300 x 200 picture becomes 256 x
    // 128, or 128 x 128 under a limit of 128.
    lw = std::min(lw, lmax);
    lh = std::min(lh, lmax);
    const int32_t w = 1 << lw, h = 1 << lh;
    // A picture of unchanged size is loaded into the existing texture, so its name stays valid; a
    // new size gets a new name.
    if (!texture->name || texture->width != w || texture->height != h) {
        GLuint name = 0;
        glGenTextures(1, &name);
        if (!name) {
            texture->width = texture->height = 0;
            pix_pixmap_image_unlock(pixmap);
            return 1;
        }
        texture->name = name;
        texture->width = w;
        texture->height = h;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    texture_wrap_set(*texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture_filtering_ ? GL_LINEAR : GL_NEAREST);
    // The mipmap filter needs a complete set of levels, which gluBuild2DMipmaps supplies below
    // under the same condition. Without filtering only level 0 exists, so the plain filter must be
    // used; otherwise the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture_filtering_ ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    // The texture is multiplied by the lit material colour, which is why texture_set_f makes the
    // material white.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const uint8_t* source = pixels;
    uint8_t* scaled = nullptr;
    if (width != w || height != h) {
        scaled = rgl_array_new<uint8_t>(int64_t(w) * h * 4);
        if (!scaled) {
            // The placeholder: a grey and white checker.
            static const uint8_t placeholder[16] = {128, 128, 128, 255, 255, 255, 255, 255,
                                                    255, 255, 255, 255, 128, 128, 128, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE, placeholder);
            pix_pixmap_image_unlock(pixmap);
            return 1;
        }
        gluScaleImage(GL_BGRA, width, height, GL_UNSIGNED_BYTE, pixels, w, h, GL_UNSIGNED_BYTE, scaled);
        source = scaled;
    }
    // The alpha of the picture is not kept: three components.
    if (texture_filtering_) gluBuild2DMipmaps(GL_TEXTURE_2D, 3, w, h, GL_BGRA, GL_UNSIGNED_BYTE, source);
    else glTexImage2D(GL_TEXTURE_2D, 0, 3, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, source);
    // GL has its own copy of the picture by now, so both the scaled buffer and the lock can go.
    rgl_array_dispose(scaled);
    pix_pixmap_image_unlock(pixmap);
    // Recorded only once the picture has been handed over; texture_parameters_compare_f takes a
    // matching handle as a sign that it was uploaded.
    texture->pixmap = pixmap;
    return ogl_is_error();
}

// Binds the texture and loads its matrix, or turns texturing off when there is no texture or the
// parameter is off. It also changes the material, so a colour set earlier does not survive a
// textured object.
int32_t rgl_renderer_opengl_class::texture_set_f(const rgl_retained_texture& texture)
{
    if (texture.name && parameters_[RGL_PARAMETER_TEXTURES]) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        // The matrix mode in force is put back afterwards, so the caller's matrix calls keep going
        // to the stack it chose.
        GLint mode = GL_MODELVIEW;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        // GL applies these steps to a coordinate from last to first: v is flipped, the centre
        // added, the scale and rotation applied, the centre taken off, then the translation and 1
        // added. With default settings v = 0.25 becomes -0.25 and then 0.75, which turns the
        // picture upright. Changing the order changes the placement.
        glTranslatef(0.0f, 1.0f, 0.0f);
        glTranslatef(texture.translation_u, texture.translation_v, 0.0f);
        glTranslatef(-texture.center_u, -texture.center_v, 0.0f);
        // The stored angle is in radians and glRotatef wants degrees: 1.5708 gives 90.
        glRotatef(float(texture.rotation / 0.01745329252133956), 0.0f, 0.0f, 1.0f);
        // Dividing makes a larger scale show a larger picture: at scale 2, u runs only to 0.5
        // across the surface.
        glScalef(1.0f / texture.scale_u, 1.0f / texture.scale_v, 1.0f);
        glTranslatef(texture.center_u, texture.center_v, 0.0f);
        glScalef(1.0f, -1.0f, 1.0f);
        glMatrixMode(GLenum(mode));
        // The texture shows its own colours.
        diffuse_.r = diffuse_.g = diffuse_.b = 1.0f;
        // Only the colour is made white; the alpha stays, so a transparent part remains
        // transparent with a texture.
        const GLfloat value[4] = {1.0f, 1.0f, 1.0f, diffuse_.a};
        material_apply(GL_AMBIENT_AND_DIFFUSE, value);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    return ogl_is_error();
}

// ---- drawing ----

void rgl_renderer_opengl_class::render_retained_object(const rgl_retained_object& entry)
{
    // An entry stored for its texture alone has no arrays and draws nothing.
    if (!entry.vertices || !entry.faces || entry.face_count <= 0) return;
    // Vertices and normals are stored four floats apart and only three are read, so the fourth
    // value does not reach GL.
    glVertexPointer(3, GL_FLOAT, 4 * sizeof(float), entry.vertices);
    if (entry.normals) glNormalPointer(GL_FLOAT, 4 * sizeof(float), entry.normals);
    else glDisableClientState(GL_NORMAL_ARRAY);
    // Texture coordinates are read only when there is one per vertex.
    const bool textured = entry.texture.name && parameters_[RGL_PARAMETER_TEXTURES] && entry.uv &&
                          entry.uv_count >= entry.vertex_count;
    if (textured) {
        texture_set_f(entry.texture);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, entry.uv);
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    const bool locked = compiled_vertex_arrays_;
    // The locked range has to cover each vertex the indices refer to, and the pointers must be set
    // before the lock.
    if (locked) lock_arrays_(0, entry.vertex_count);
    glDrawElements(GL_TRIANGLES, 3 * entry.face_count, GL_UNSIGNED_INT, entry.faces);
    if (locked) unlock_arrays_();
    if (textured) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The normal array is expected to be enabled on entry, so it is switched on again for the next
    // object.
    if (!entry.normals) glEnableClientState(GL_NORMAL_ARRAY);
}

// Draws bare triangles for picking, where only the position counts: no normals, texture or
// material. An index beyond the vertices is passed over instead of being read.
void rgl_renderer_opengl_class::retained_object_positions_draw(const rgl_retained_object& entry)
{
    if (!entry.vertices || !entry.faces) return;
    glBegin(GL_TRIANGLES);
    for (int32_t j = 0; j < entry.face_count * 3; ++j) {
        const uint32_t v = entry.faces[j];
        if (int64_t(v) < entry.vertex_count) glVertex3fv(entry.vertices + size_t(v) * 4);
    }
    glEnd();
}

// Draws a part object from its retained entry, first bringing that entry up to date or creating
// it. An object without a part key is refused with 1. Texture changes are handled before mapping
// changes, as the second step works on the texture left by the first.
int32_t rgl_renderer_opengl_class::object_3d_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                      DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces, float size)
{
    const int32_t key = ifs_part_object_key_get_f(object);
    if (!key) return 1;
    jot_joint_texture_hndl joint_texture = surfaces ? jot_joint_texture_get_f(surfaces) : nullptr;
    int32_t index = -1;
    rgl_retained_object* entry = retained_object_get_f(key, &index);
    rgl_retained_object temporary{};
    if (entry) {
        // Tells whether the stored texture coordinates still suit the mapping. It is compared
        // before texture_submit_f runs, because that call overwrites the entry's settings with the
        // new ones. Without surfaces it stays false, so the arrays are rebuilt.
        bool wrap_same = false;
        if (surfaces && !joint_texture) {
            wrap_same = true;
        } else if (joint_texture) {
            const JOT_JOINT_TEXTURE_TYPE_STRUCT& t = **joint_texture;
            wrap_same = entry->texture.mapping_type == t.mapping_type &&
                        entry->texture.mapping_style == t.mapping_style &&
                        entry->texture.map_style_x == t.map_style_x && entry->texture.map_style_y == t.map_style_y;
        }
        if (!texture_parameters_compare_f(&entry->texture, surfaces)) {
            texture_submit_f(&entry->texture, surfaces);
            // Such an entry has a picture but no geometry to put it on, for instance one made by
            // indexed_face_set_submit_f, which stores the texture alone. The arrays are built now
            // and merged into it.
            if (entry->texture.name && (!entry->uv || !entry->vertices)) {
                rgl_retained_object fresh{};
                object_create_f(object, surfaces, size, &fresh);
                retained_object_store_f(key, &fresh);
                // Building the fresh entry uploaded the picture a second time, while the stored
                // entry kept its own texture. The spare is deleted unless both carry the same
                // name.
                if (fresh.texture.name && fresh.texture.name != entry->texture.name) {
                    const GLuint name = fresh.texture.name;
                    glDeleteTextures(1, &name);
                }
                rgl_entry_release(fresh);
                entry = retained_object_get_f(key, &index);
            }
        }
        if (entry && !wrap_same) {
            retained_object_refresh_f(entry, object, surfaces, size);
            if (entry->texture.name) {
                if (joint_texture) {
                    const JOT_JOINT_TEXTURE_TYPE_STRUCT& t = **joint_texture;
                    entry->texture.mapping_style = t.mapping_style;
                    entry->texture.mapping_type = t.mapping_type;
                    entry->texture.map_style_x = t.map_style_x;
                    entry->texture.map_style_y = t.map_style_y;
                }
                // texture_wrap_set works on the bound texture, so it is bound for the change and
                // released again.
                glBindTexture(GL_TEXTURE_2D, entry->texture.name);
                texture_wrap_set(entry->texture);
                glBindTexture(GL_TEXTURE_2D, 0);
            }
        }
    } else {
        // First drawing of this object: the entry is built in the temporary and copied into the
        // table.
        object_create_f(object, surfaces, size, &temporary);
        if (retained_object_store_f(key, &temporary) == 0) {
            // Only the arrays are freed here; the GL texture now belongs to the stored entry.
            rgl_entry_release(temporary);
            entry = retained_object_get_f(key, &index);
        } else {
            // The table could not grow: this frame draws from the temporary copy.
            entry = &temporary;
        }
    }
    if (entry) {
        if (selecting_) {
            // In selection mode GL reports hits by name. The name has to be loaded before glBegin,
            // as it may not change between glBegin and glEnd.
            glLoadName(GLuint(pick_id_));
            retained_object_positions_draw(*entry);
        } else {
            render_retained_object(*entry);
        }
    }
    // Frees the arrays used when the store failed; otherwise the pointers are already null.
    rgl_entry_release(temporary);
    return ogl_is_error();
}

// Draws a mesh the caller built. The geometry is read from the mesh on each call, while a part
// object's texture is kept in its table entry between calls. Without a mesh the texture is still
// set up, and nothing is drawn.
int32_t rgl_renderer_opengl_class::indexed_face_set_submit_f(ifs_indexed_face_set_class* mesh,
                                                             O3_OBJECT_3D_TYPE_STRUCT** object,
                                                             DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces)
{
    if (selecting_) glLoadName(GLuint(pick_id_));
    const int32_t key = ifs_part_object_key_get_f(object);
    rgl_retained_object* entry = nullptr;
    if (key) {
        int32_t index = -1;
        entry = retained_object_get_f(key, &index);
        if (!entry) {
            rgl_retained_object fresh{};
            // Only the texture goes into the new entry; its arrays stay empty until
            // object_3d_submit_f needs them.
            texture_submit_f(&fresh.texture, surfaces);
            if (retained_object_store_f(key, &fresh) == 0) entry = retained_object_get_f(key, &index);
        }
        if (entry && !texture_parameters_compare_f(&entry->texture, surfaces))
            texture_submit_f(&entry->texture, surfaces);
    }
    // An object that is no part object (a skin mesh's layer) keeps nothing between
    // frames: its texture is uploaded for this drawing and deleted after it.
    rgl_retained_texture once{};
    if (!key && mesh && surfaces && jot_joint_texture_get_f(surfaces) && parameters_[RGL_PARAMETER_TEXTURES])
        texture_submit_f(&once, surfaces);
    // With neither an entry nor a one-off upload this is an empty record, and texture_set_f turns
    // texturing off.
    const rgl_retained_texture& texture = entry ? entry->texture : once;
    texture_set_f(texture);
    if (!mesh) return 0;
    // With lights and wireframe both on, the mesh is drawn in its plain colour, and lighting is
    // switched back on afterwards.
    const bool unlit = parameters_[RGL_PARAMETER_LIGHTS] && parameters_[RGL_PARAMETER_WIREFRAME];
    if (unlit) glDisable(GL_LIGHTING);
    const coord3* vertices = mesh->vertices_get_f();
    const coord3* normals = mesh->normals_get_f();
    const coord2* uv = mesh->uv_mapping_get_f();
    const bool with_uv = uv && parameters_[RGL_PARAMETER_TEXTURES];
    const int32_t vertex_count = mesh->num_vertices_get_f();
    const int32_t uv_count = uv ? mesh->num_uv_coords_get_f() : 0;
    const pob_part_face_type* faces = mesh->face_set_get_f();
    glBegin(GLenum(primitive_mode_));
    for (int32_t j = 0; vertices && j < mesh->num_faces_get_f(); ++j)
        for (int32_t k = 0; k < faces[j].num_indices; ++k) {
            const int32_t v = faces[j].indices[k];
            // Indices come from the caller's mesh, so one outside the vertices is skipped before
            // it is used to read positions or normals.
            if (v < 0 || v >= vertex_count) continue;
            // Normal and texture coordinate must come before the vertex, because glVertex3f takes
            // the values current at that moment.
            if (normals) glNormal3f(normals[v].x, normals[v].y, normals[v].z);
            if (with_uv && v < uv_count) glTexCoord2f(uv[v].x, uv[v].y);
            glVertex3f(vertices[v].x, vertices[v].y, vertices[v].z);
        }
    glEnd();
    if (unlit) glEnable(GL_LIGHTING);
    if (texture.name) glBindTexture(GL_TEXTURE_2D, 0);
    // The one-off texture has no other owner, and it is deleted only after the drawing that uses
    // it has ended.
    if (once.name) {
        const GLuint name = once.name;
        glDeleteTextures(1, &name);
    }
    return 0;
}

// Draws the object's own bounds as six filled faces, building no mesh and leaving the table alone.
// No normals or colours are sent, so those in force apply.
int32_t rgl_renderer_opengl_class::box_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces)
{
    (void)surfaces;
    if (!object) return 1;
    coord3 bounds[2];
    o3_object_bounds_get(object, bounds);
    const float box[6] = {bounds[0].x, bounds[0].y, bounds[0].z, bounds[1].x, bounds[1].y, bounds[1].z};
    float faces[6][4][3];
    rgl_box_faces(box, faces);
    if (selecting_) glLoadName(GLuint(pick_id_));
    glBegin(GL_QUADS);
    for (const auto& face : faces)
        for (const auto& corner : face) glVertex3fv(corner);
    glEnd();
    return ogl_is_error();
}

// Outlines the box around the mesh built at this size. A mesh that cannot be built gives 1, while
// an empty one has no bounds to show and counts as success.
int32_t rgl_renderer_opengl_class::bounding_box_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                         DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces, float size)
{
    (void)surfaces;
    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_class::new_f();
    if (!mesh) return 1;
    if (!mesh->build_indexed_face_set_f(object, size)) {
        obc_object_dispose(mesh);
        return 1;
    }
    if (mesh->num_faces_get_f() == 0 || mesh->num_vertices_get_f() == 0) {
        obc_object_dispose(mesh);
        return 0;
    }
    float box[6];
    // The bounds are copied out first, so the mesh can be disposed of before drawing.
    mesh->bounds_get_f(box);
    obc_object_dispose(mesh);
    // With lighting on, GL would ignore the line colour. The earlier state is remembered so that
    // lighting is not switched on for a caller that had it off.
    const bool lit = glIsEnabled(GL_LIGHTING);
    if (lit) glDisable(GL_LIGHTING);
    float faces[6][4][3];
    rgl_box_faces(box, faces);
    glColor4fv(rgl_green);
    for (const auto& face : faces) {
        // Each face is a closed loop of its own, so every edge of the box is drawn twice, once for
        // each face it borders.
        glBegin(GL_LINE_LOOP);
        for (const auto& corner : face) glVertex3fv(corner);
        glEnd();
    }
    // Leaves white as the current colour, so that later unlit drawing does not come out green.
    glColor4fv(rgl_wire_white);
    if (lit) glEnable(GL_LIGHTING);
    return 0;
}
