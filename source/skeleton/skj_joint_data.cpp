// Per-joint data ('JTDT' arrays), joint names, display order, scales and zero
// orientation, joint colours, and the limits array 'SKJL' with its axis locks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dt_data_growth.h"
#include "em_error_mgr.h"
#include "skh_skeleton_hooks.h"
#include "jts_joint_selection.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

// Reads and writes a skeleton's per-joint values through two routines,
// skj_skeleton_joint_data_get_f and skj_skeleton_joint_data_set_e, on which the name,
// display-order, scale and zero-orientation functions rest. A write creates the directory and the
// kind's array on demand and grows the array up to the joint; a read creates nothing, and its
// callers supply a default when the value is missing. Limits and locks take another path: their
// array hangs directly on the skeleton, is not created here, and has its angle ranges reset once
// before their first use. The sort of siblings shares a file-level skeleton pointer with its
// compare function.
constexpr int16_t SKJ_NAME_MAX = SKJ_JOINT_NAME_SIZE - 1;
constexpr int32_t SKJ_UNIQUE_NAME_LAST = 5000;
constexpr float SJK_ANGLE_LIMIT = 180.0f;

// Ends the text after at most `max` bytes without splitting a character; true when it
// had `max` bytes or more.
bool skj_text_cut(char* text, size_t max)
{
    // The cut works on UTF-8: bytes of the form 10xxxxxx continue a character. With max 29 and a
    // two-byte character at offsets 28 and 29, end steps back from 29 to 28, so the whole
    // character goes and 28 bytes remain.
    size_t length = std::strlen(text);
    if (length < max) return false;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text[end] = 0;
    return true;
}

// A stored 30-byte name: always terminated, whatever the file held.
bool skj_name_read(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int32_t kind, char* out)
{
    // The out buffer needs SKJ_JOINT_NAME_SIZE bytes. It is a valid string on both paths: empty
    // when the joint has no stored element, otherwise the text up to its first zero byte.
    skj_joint_name_type name;
    if (!skj_skeleton_joint_data_get_f(skeleton, joint, kind, name, SKJ_JOINT_NAME_SIZE)) {
        out[0] = 0;
        return false;
    }
    // Stored bytes may fill all 30 places without a terminator; strlen on the next line would then
    // run past the buffer.
    name[SKJ_NAME_MAX] = 0;
    std::memcpy(out, name, std::strlen(name) + 1);
    return true;
}

bool skj_name_store(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int32_t kind,
                    const char* text)
{
    // The buffer starts zeroed and strncpy writes at most 29 bytes, so the last byte stays zero
    // and no leftover stack bytes reach the stored element.
    skj_joint_name_type name = {};
    std::strncpy(name, text, SKJ_NAME_MAX);
    return skj_skeleton_joint_data_set_e(skeleton, joint, kind, SKJ_JOINT_NAME_SIZE, name);
}

bool skj_joint_is_deform(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    // A joint counts as a deform joint when its stored base is some other joint; no stored value,
    // -1 or the joint's own id all mean an ordinary joint.
    int16_t base = -1;
    if (!skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT,
                                       &base, sizeof base))
        return false;
    return base != -1 && base != joint;
}

// The scale and zero-orientation setters: the joints below this one that have no value
// yet get the kind's default first, so a stored array never has undefined elements below
// a value.
bool skj_value_with_defaults_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                 int32_t kind, int16_t size, const void* value,
                                 const void* default_value)
{
    // The array is fetched before the loop because its current count decides which joints need the
    // default. An array that already exists with another element size is refused here, before
    // anything is written.
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_skeleton_joint_data_hndl_add_if_not_found_f(skeleton, kind, size);
    if (!array || dt_data_element_size_get_f(array) != size) return false;
    int32_t count = dt_data_element_count_get_f(array);
    // With 2 stored elements and joint 5, joints 2, 3 and 4 get the default and then 5 gets the
    // value. Left to skj_skeleton_joint_data_set_e alone, the gap would be filled with zero bytes,
    // which is neither a scale of 1 nor an identity rotation.
    for (int32_t j = count; j < joint; ++j)
        if (!skj_skeleton_joint_data_set_e(skeleton, int16_t(j), kind, size,
                                           const_cast<void*>(default_value)))
            return false;
    return skj_skeleton_joint_data_set_e(skeleton, joint, kind, size, const_cast<void*>(value));
}

} // namespace

// ---- the directory and its arrays ----

DT_DATA_HEADER_TYPE_STRUCT** skj_skeleton_joint_data_directory_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return dt_data_field_hndl_get_f(skeleton, SKJ_DATA_KIND_JOINT_DATA);
}

DT_DATA_HEADER_TYPE_STRUCT** skj_skeleton_joint_data_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t kind)
{
    // Null means either that the skeleton has no directory yet or that the directory lacks this
    // kind; callers treat both as "no stored value".
    DT_DATA_HEADER_TYPE_STRUCT** directory = skj_skeleton_joint_data_directory_get_f(skeleton);
    return directory ? dt_data_field_hndl_get_f(directory, kind) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** skj_skeleton_joint_data_hndl_add_if_not_found_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t kind, int32_t element_size)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = skj_skeleton_joint_data_directory_get_f(skeleton);
    if (!directory) {
        directory = dt_data_directory_create_f(SKJ_DATA_KIND_JOINT_DATA);
        if (!directory) return nullptr;
        // A nonzero answer means the insertion failed. The new directory then belongs to no
        // skeleton, so it must be disposed of here or it would leak.
        if (dt_data_element_hndl_insert_e(skeleton, directory, -1)) {
            dt_data_dispose(directory);
            return nullptr;
        }
    }
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_field_hndl_get_f(directory, kind);
    // An existing array is returned whatever its element size; element_size matters only for a new
    // one. Callers that write must therefore compare the size themselves.
    if (array) return array;
    return dt_data_element_add_without_template_f(directory, -1, kind, DT_DATA_SMALL_HEADER_SIZE,
                                                  element_size, DT_ELEMENT_KIND_GENERIC);
}

unsigned char skj_skeleton_joint_data_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                            int32_t kind, void* out, int16_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_skeleton_joint_data_hndl_get_f(skeleton, kind);
    // The zero answer leaves it to the caller to put a default in out, as the scale and
    // zero-orientation getters do.
    if (!array || joint < 0) return 0;
    return dt_data_element_get_f(array, out, joint, size);
}

unsigned char skj_skeleton_joint_data_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                            int32_t kind, int16_t size, void* data)
{
    // A negative joint is turned away before the array lookup, so a bad id does not leave a new
    // empty array behind.
    if (joint < 0) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** array =
        skj_skeleton_joint_data_hndl_add_if_not_found_f(skeleton, kind, size);
    // Elements are copied by size, so a mismatch with the array's own element size would read or
    // write the wrong number of bytes.
    if (!array || dt_data_element_size_get_f(array) != size) return 0;
    int32_t count = dt_data_element_count_get_f(array);
    // With 3 elements and joint 6, the array grows to 7 and elements 3 to 6 are zeroed; element 6
    // is then overwritten with the data. The start address is asked for only after growing, since
    // element 3 did not exist before.
    if (joint >= count) {
        if (dt_data_element_count_grow_e(array, joint + 1)) return 0;
        // The elements opened on the way hold zero bytes.
        std::memset(dt_data_element_index_ptr_get_f(array, count), 0,
                    size_t(joint + 1 - count) * size_t(size));
    }
    dt_data_element_set(array, static_cast<const char*>(data), joint);
    return 1;
}

// ---- names ----

unsigned char skj_joint_name_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                   char* out)
{
    // The answer is 0 even when the joint has no name; callers recognise that case by an empty out
    // string.
    skj_name_read(skeleton, joint, SKJ_DATA_KIND_JOINT_NAME, out);
    return 0;
}

int16_t skj_joint_name_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char* name)
{
    // Cutting comes before the search, so the search compares the text in the form in which it
    // will be stored.
    int16_t result = skj_text_cut(name, SKJ_NAME_MAX) ? 1 : 0;
    // An empty name is not searched for, because it would match any unnamed joint. The search
    // covers the joint being named as well, so giving it the name it already has answers 2. A 2
    // replaces a 1, so a cut name that is also taken reports only 2.
    if (name[0] && skj_joint_id_get_by_name_f(skeleton, name) != -1) result = 2;
    skj_name_store(skeleton, joint, SKJ_DATA_KIND_JOINT_NAME, name);
    return result;
}

unsigned char skj_joint_name_store_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char* name)
{
    // The answer tells only about the cut; the result of storing is not passed on.
    const unsigned char cut = skj_text_cut(name, SKJ_NAME_MAX) ? 1 : 0;
    skj_name_store(skeleton, joint, SKJ_DATA_KIND_JOINT_NAME, name);
    return cut;
}

unsigned char skj_joint_internal_name_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                            int16_t joint, char* out)
{
    // Joints below a stored one hold empty elements: they too read the display name.
    if (!skj_name_read(skeleton, joint, SKJ_DATA_KIND_JOINT_INTERNAL_NAME, out) || !out[0])
        skj_name_read(skeleton, joint, SKJ_DATA_KIND_JOINT_NAME, out);
    return 0;
}

unsigned char skj_joint_internal_name_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                            int16_t joint, char* name)
{
    // Unlike skj_joint_name_set_e, no search for duplicates is made, so several joints may carry
    // the same internal name.
    unsigned char cut = skj_text_cut(name, SKJ_NAME_MAX) ? 1 : 0;
    skj_name_store(skeleton, joint, SKJ_DATA_KIND_JOINT_INTERNAL_NAME, name);
    return cut;
}

int16_t skj_joint_id_get_by_name_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const char* name)
{
    // Returns the lowest joint id whose name matches exactly. An empty name finds the first
    // unnamed joint, which is why skj_joint_name_set_e tests for it first.
    int16_t count = skj_joint_count_get_f(skeleton);
    // Every new joint's name is looked up among all the others, so the names are read
    // straight from their array, found once, rather than joint by joint.
    DT_DATA_HEADER_TYPE_STRUCT** names = skj_skeleton_joint_data_hndl_get_f(skeleton, SKJ_DATA_KIND_JOINT_NAME);
    int32_t stored = 0;
    // Direct reading steps through memory in strides of 30 bytes, which holds only if the array
    // has that element size. Otherwise stored stays 0 and each joint goes through skj_name_read.
    // The minimum keeps elements beyond the joint count out of the search.
    if (names && dt_data_element_size_get_f(names) == SKJ_JOINT_NAME_SIZE)
        stored = std::min<int32_t>(dt_data_element_count_get_f(names), count);
    const char* first = stored > 0 ? static_cast<const char*>(dt_data_element_index_ptr_get_f(names, 0)) : nullptr;
    if (!first) stored = 0;
    char joint_name[SKJ_JOINT_NAME_SIZE];
    for (int16_t joint = 0; joint < count; ++joint) {
        if (joint < stored) {
            const char* text = first + size_t(joint) * SKJ_JOINT_NAME_SIZE;
            // Comparing the first byte rejects most differing names without a copy. Two empty
            // names both start with a zero byte, so they pass this test and match below.
            if (text[0] != name[0]) continue;
            // The copy gives strcmp a terminated string even when the stored 30 bytes hold no
            // zero, without altering the array.
            std::memcpy(joint_name, text, SKJ_JOINT_NAME_SIZE);
            joint_name[SKJ_NAME_MAX] = 0;
        } else {
            // Joints past the end of the name array come back as empty strings here, so they can
            // match only an empty name.
            skj_name_read(skeleton, joint, SKJ_DATA_KIND_JOINT_NAME, joint_name);
        }
        if (std::strcmp(joint_name, name) == 0) return joint;
    }
    return -1;
}

int16_t skj_joint_id_get_by_display_name_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                           const char* name)
{
    // The wanted text and each stored name go through the same space removal before they are
    // compared. Both are local copies, so neither the caller's string nor the skeleton changes.
    char wanted[256];
    st_str_copy_f(wanted, name, sizeof wanted);
    st_str_spaces_remove(wanted);
    int16_t count = skj_joint_count_get_f(skeleton);
    char joint_name[SKJ_JOINT_NAME_SIZE];
    for (int16_t joint = 0; joint < count; ++joint) {
        skj_name_read(skeleton, joint, SKJ_DATA_KIND_JOINT_NAME, joint_name);
        st_str_spaces_remove(joint_name);
        if (std::strcmp(joint_name, wanted) == 0) return joint;
    }
    return -1;
}

int16_t skj_joint_id_get_by_internal_name_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                            const char* name)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    char joint_name[SKJ_JOINT_NAME_SIZE];
    for (int16_t joint = 0; joint < count; ++joint) {
        // This getter falls back to the display name, so a joint without an internal name can be
        // found by its display name. The lowest matching id wins.
        skj_joint_internal_name_get_e(skeleton, joint, joint_name);
        if (std::strcmp(joint_name, name) == 0) return joint;
    }
    return -1;
}

unsigned char skj_joint_name_unique_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const char* name)
{
    return skj_joint_id_get_by_name_f(skeleton, name) == -1;
}

int16_t skj_joint_name_unique_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t first,
                                    char* base, char* out, int16_t out_size)
{
    // The plain base is tried first, and numbers are added only if it is taken. With base "Arm",
    // first 1, and "Arm" and "Arm_1" in use, the result is "Arm_2".
    st_str_copy_f(out, base, out_size);
    int16_t result = skj_text_cut(out, SKJ_NAME_MAX) ? 1 : 0;
    for (int32_t n = first; !skj_joint_name_unique_f(skeleton, out); ++n) {
        // On giving up, out still holds the last candidate tried, which is a name in use, so the
        // caller must check for 2 before using it.
        if (n > SKJ_UNIQUE_NAME_LAST) return 2;
        st_nprintf_f(out, out_size, "%s_%ld", base, long(n));
    }
    return result;
}

int16_t skj_joint_depth_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                              unsigned char skip_deform)
{
    // Counts ancestors only, not the joint itself. For a chain root, unnamed joint, elbow, hand,
    // the hand has depth 2: the unnamed joint is passed through but not counted.
    int16_t depth = 0;
    // The walk takes at most as many steps as there are joints, so parent links that form a loop
    // cannot keep it running forever.
    int16_t steps = skj_joint_count_get_f(skeleton);
    int16_t parent = -1;
    skj_joint_parent_get_e(skeleton, joint, &parent);
    char name[SKJ_JOINT_NAME_SIZE];
    while (parent != -1 && steps-- > 0 && skj_skeleton_joint_valid_f(skeleton, parent)) {
        skj_joint_name_get_e(skeleton, parent, name);
        if (name[0] && !(skip_deform && skj_joint_is_deform(skeleton, parent))) ++depth;
        skj_joint_parent_get_e(skeleton, parent, &parent);
    }
    return depth;
}

unsigned char skj_joint_display_name_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           char* out, unsigned char skip_deform,
                                           unsigned char indent)
{
    // Answers 0 with an empty string for a joint that should not be listed: a deform joint when
    // those are skipped, or one without a name.
    out[0] = 0;
    if (skip_deform && skj_joint_is_deform(skeleton, joint)) return 0;
    char name[SKJ_JOINT_NAME_SIZE];
    skj_joint_name_get_e(skeleton, joint, name);
    if (!indent || !name[0]) {
        std::strcpy(out, name);
        return out[0] != 0;
    }
    // The buffer is taken to be 256 bytes. Depth 3 gives 6 blanks and leaves room for 249 bytes of
    // name; at the cap of 255 blanks no name fits, and the terminator still has its place.
    int32_t blanks = 2 * skj_joint_depth_get_f(skeleton, joint, skip_deform);
    if (blanks > 255) blanks = 255;
    std::memset(out, ' ', size_t(blanks));
    out[blanks] = 0;
    std::strncat(out, name, size_t(255 - blanks));
    return 1;
}

// ---- display order ----

namespace {

// The skeleton whose joints the display-order sort compares.
DT_DATA_DIRECTORY_TYPE_STRUCT** g_sort_skeleton = nullptr;

} // namespace

// qsort passes no context to its compare function, so the skeleton comes from g_sort_skeleton,
// which must be set before the sort starts. The elements compared are joint ids, ordered by
// display name; the order of siblings with equal names is not defined.
int skj_display_order_qsort_compare_function_f(const void* a, const void* b)
{
    char name_a[SKJ_JOINT_NAME_SIZE];
    char name_b[SKJ_JOINT_NAME_SIZE];
    skj_joint_name_get_e(g_sort_skeleton, *static_cast<const int16_t*>(a), name_a);
    skj_joint_name_get_e(g_sort_skeleton, *static_cast<const int16_t*>(b), name_b);
    return st_str_compare_f(name_a, name_b);
}

unsigned char skj_joint_display_order_initialize_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                   int16_t joint, int16_t* position)
{
    // Every joint takes one position: more positions than joints means looping links.
    if (*position >= skj_joint_count_get_f(skeleton)) return em_error_occurred_f();
    // Here the element index is a display position and the value is the joint id, the reverse of
    // the other per-joint arrays.
    skj_skeleton_joint_data_set_e(skeleton, *position, SKJ_DATA_KIND_JOINT_ORDER,
                                  sizeof(int16_t), &joint);
    ++*position;
    // Children are gathered and sorted in full before the recursion starts. Each nested call sets
    // and clears g_sort_skeleton for its own sort, so recursion must not happen while this level
    // still needs it.
    std::vector<int16_t> children;
    int16_t limit = skj_joint_count_get_f(skeleton);
    // The size limit stops sibling links that loop, and the validity test ends the list at a link
    // that points outside the skeleton.
    for (int16_t child = skj_first_child_get_f(skeleton, joint);
         child != -1 && int16_t(children.size()) < limit && skj_skeleton_joint_valid_f(skeleton, child);
         child = skj_next_sibling_get_f(skeleton, child))
        children.push_back(child);
    if (children.size() > 1) {
        g_sort_skeleton = skeleton;
        std::qsort(children.data(), children.size(), sizeof(int16_t),
                   skj_display_order_qsort_compare_function_f);
        g_sort_skeleton = nullptr;
    }
    // The shared position counter makes each child's whole sub-tree follow the child directly. If
    // root 0 has children 1 and 2, 2 sorts before 1, and 3 is a child of 2, the stored order is 0,
    // 2, 3, 1.
    for (int16_t child : children) {
        if (em_error_occurred_f()) break;
        skj_joint_display_order_initialize_e(skeleton, child, position);
    }
    return em_error_occurred_f();
}

int16_t skj_joint_get_by_display_order_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t position)
{
    // Without links there is no tree to order, so positions and joint ids coincide.
    if (sk_skeleton_unlinked_get_f(skeleton)) return position;
    int16_t joint = -1;
    // An order already stored answers at once and is not recomputed; the name setters in this file
    // leave it as it is.
    if (skj_skeleton_joint_data_get_f(skeleton, position, SKJ_DATA_KIND_JOINT_ORDER, &joint,
                                      sizeof joint))
        return joint;
    int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (!skj_skeleton_joint_valid_f(skeleton, root)) return -1;
    // Reached when the position has no stored entry: the order is built from the root and then
    // read again. A position that the tree does not reach ends at -1.
    int16_t start = 0;
    skj_joint_display_order_initialize_e(skeleton, root, &start);
    if (skj_skeleton_joint_data_get_f(skeleton, position, SKJ_DATA_KIND_JOINT_ORDER, &joint,
                                      sizeof joint))
        return joint;
    return -1;
}

// ---- scales and zero orientation ----

unsigned char skj_joint_zero_orientation_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               int16_t joint, quaternion* out)
{
    // The answer distinguishes a stored value (1) from the default (0); out is filled in both
    // cases, so callers may ignore the answer.
    if (skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_DATA_KIND_ZERO_ORIENATION, out,
                                      sizeof(quaternion)))
        return 1;
    *out = {1.0f, {0.0f, 0.0f, 0.0f}};
    return 0;
}

unsigned char skj_joint_zero_orientation_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               int16_t joint, quaternion* orientation)
{
    // Joints skipped on the way get the identity, because a quaternion of four zeros represents no
    // rotation.
    const quaternion identity = {1.0f, {0.0f, 0.0f, 0.0f}};
    return skj_value_with_defaults_set(skeleton, joint, SKJ_DATA_KIND_ZERO_ORIENATION,
                                       sizeof(quaternion), orientation, &identity);
}

unsigned char skj_joint_uniform_scale_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                            float* out)
{
    if (skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_DATA_KIND_UNIFORM_SCALE, out,
                                      sizeof(float)))
        return 1;
    *out = 1.0f;
    return 0;
}

unsigned char skj_joint_uniform_scale_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                            float scale)
{
    // The gap is filled with 1 because a zero scale would shrink the joints in between to nothing.
    const float one = 1.0f;
    return skj_value_with_defaults_set(skeleton, joint, SKJ_DATA_KIND_UNIFORM_SCALE, sizeof(float),
                                       &scale, &one);
}

unsigned char skj_joint_scale_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    coord3* out)
{
    if (skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_DATA_KIND_SCALE, out, sizeof(coord3)))
        return 1;
    *out = {1.0f, 1.0f, 1.0f};
    return 0;
}

unsigned char skj_joint_scale_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    coord3* scale)
{
    const coord3 one = {1.0f, 1.0f, 1.0f};
    return skj_value_with_defaults_set(skeleton, joint, SKJ_DATA_KIND_SCALE, sizeof(coord3), scale,
                                       &one);
}

// ---- colours ----

DT_DATA_HEADER_TYPE_STRUCT** skj_skeleton_joints_color_table_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return skj_skeleton_joint_data_hndl_get_f(skeleton, SKJ_DATA_KIND_COLOR);
}

int16_t skj_joint_color_index_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT**, int16_t joint)
{
    // For ids from 0 the result runs from 204 to 221 and then repeats: joint 17 gives 221, joint
    // 18 gives 204 again, and joint 40 gives 208 (40 % 18 = 4).
    return int16_t(joint % SKJ_JOINT_COLOR_COUNT + SKJ_JOINT_COLOR_FIRST_INDEX);
}

void skj_joint_color_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                         gm_color_type* out)
{
    // If no colour-map hook is installed, the zeros set here are the result. The raw array and
    // memcpy are used because the header only forward-declares gm_color_type and fixes its size at
    // 8 bytes.
    uint16_t color[4] = {0, 0, 0, 0};
    if (skh_hooks.color_map_get)
        skh_hooks.color_map_get(skj_joint_color_index_get_f(skeleton, joint), color);
    std::memcpy(out, color, SKJ_COLOR_SIZE);
}

unsigned char skj_joint_color_table_entry_get(DT_DATA_DIRECTORY_TYPE_STRUCT**, int16_t joint,
                                              DT_DATA_HEADER_TYPE_STRUCT** table,
                                              gm_color_type* out)
{
    // The table comes from the caller and may be null, as when
    // skj_skeleton_joints_color_table_get_f finds none; the answer is then 0 and out is untouched.
    if (!table || joint < 0) return 0;
    return dt_data_element_get_f(table, out, joint, SKJ_COLOR_SIZE);
}

void skj_joint_color_table_entry_set(DT_DATA_DIRECTORY_TYPE_STRUCT**, int16_t joint,
                                     DT_DATA_HEADER_TYPE_STRUCT** table, gm_color_type* color)
{
    if (!table || joint < 0 || dt_data_element_size_get_f(table) != SKJ_COLOR_SIZE) return;
    int32_t count = dt_data_element_count_get_f(table);
    if (joint >= count) {
        if (dt_data_element_count_grow_e(table, joint + 1)) return;
        // Entries opened below the joint take the same colour rather than zeros. With 2 entries
        // and joint 5, entries 2 to 5 all receive the given colour.
        for (int32_t j = count; j < joint; ++j)
            dt_data_element_set(table, reinterpret_cast<const char*>(color), j);
    }
    dt_data_element_set(table, reinterpret_cast<const char*>(color), joint);
}

// ---- limits and locks ----

namespace {

SJK_JOINT_LIMITS_TYPE sjk_limits_default()
{
    // Value initialisation clears the lock flags and position ranges; only the angle ranges need a
    // value, -180 to 180 degrees, which leaves a full turn open.
    SJK_JOINT_LIMITS_TYPE limits{};
    for (SJK_ANGLE_RANGE& range : limits.angle_ranges) range = {-SJK_ANGLE_LIMIT, SJK_ANGLE_LIMIT};
    return limits;
}

// The array's values are reset to the defaults the first time they are used; id 1 marks
// an array whose values are its own.
DT_DATA_HEADER_TYPE_STRUCT** sjk_limits_normalized_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_joint_limits_hndl_get_f(skeleton);
    if (!array || dt_data_element_size_get_f(array) != int32_t(sizeof(SJK_JOINT_LIMITS_TYPE)))
        return nullptr;
    // While the id is 0, each record's angle and position ranges are replaced and only its lock
    // flags and pad byte are kept. As a result even a call that only reads limits can change the
    // skeleton the first time.
    if (dt_data_id_get_f(array) == 0) {
        int32_t count = dt_data_element_count_get_f(array);
        for (int32_t j = 0; j < count; ++j) {
            SJK_JOINT_LIMITS_TYPE limits;
            dt_data_element_get_f(array, &limits, j, sizeof limits);
            SJK_JOINT_LIMITS_TYPE reset = sjk_limits_default();
            reset.lock_flags = limits.lock_flags;
            reset.pad = limits.pad;
            dt_data_element_set(array, reinterpret_cast<const char*>(&reset), j);
        }
        // Marking the array is what lets later limits last: without it the next call would reset
        // them again. An empty array is marked too.
        dt_data_id_set(array, 1);
    }
    return array;
}

int sjk_axis_index(char axis)
{
    // Codes 3 to 5 fold onto 0 to 2, so 4 becomes 1. In C++ the remainder of a negative number is
    // not positive, so where char is signed -1 gives -1 and the correction makes it 2; the index
    // stays within the three ranges.
    int code = axis % 3;
    return code < 0 ? code + 3 : code;
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** skj_joint_limits_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // This array is a field of the skeleton itself, not of the joint-data directory, so the
    // general per-joint routines do not reach it.
    return dt_data_field_hndl_get_f(skeleton, SJK_DATA_KIND_JOINT_LIMITS);
}

unsigned char skj_joint_limits_create_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_joint_limits_hndl_get_f(skeleton);
    if (!array) return 0;
    // The record lands at the array's current end, so it matches a joint's id only when records
    // are appended in the order of the joints. If the array is still unmarked, the later reset
    // writes the same defaults again.
    SJK_JOINT_LIMITS_TYPE limits = sjk_limits_default();
    return dt_data_element_append_grow_e(array, reinterpret_cast<const char*>(&limits));
}

unsigned char skj_joint_limits_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     char axis, float* max, float* min)
{
    *max = 0.0f;
    *min = 0.0f;
    // Both outputs are already 0 here, so a caller that ignores a 0 answer reads an empty range,
    // not undefined values. Note that max comes before min in the parameters, while the record
    // stores min first.
    DT_DATA_HEADER_TYPE_STRUCT** array = sjk_limits_normalized_get(skeleton);
    SJK_JOINT_LIMITS_TYPE limits;
    if (!array || joint < 0 || !dt_data_element_get_f(array, &limits, joint, sizeof limits))
        return 0;
    *max = limits.angle_ranges[sjk_axis_index(axis)].max;
    *min = limits.angle_ranges[sjk_axis_index(axis)].min;
    return 1;
}

void skj_joint_limits_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char axis,
                          float max, float min)
{
    // Normalizing must come before the write: on an array still marked 0, the next access would
    // otherwise wipe the limits just set.
    DT_DATA_HEADER_TYPE_STRUCT** array = sjk_limits_normalized_get(skeleton);
    SJK_JOINT_LIMITS_TYPE limits;
    if (!array || joint < 0 || !dt_data_element_get_f(array, &limits, joint, sizeof limits)) return;
    // The whole record is read, changed for one axis and written back, so the other axes and the
    // locks keep their values. The array is not grown; a joint without a record is ignored.
    // Neither the order of min and max nor their range is checked.
    limits.angle_ranges[sjk_axis_index(axis)].max = max;
    limits.angle_ranges[sjk_axis_index(axis)].min = min;
    dt_data_element_set(array, reinterpret_cast<const char*>(&limits), joint);
}

unsigned char skj_joint_angle_axis_lock_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              int16_t joint, char axis)
{
    // Locks use the array without normalizing it, since the reset keeps the lock flags.
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_joint_limits_hndl_get_f(skeleton);
    SJK_JOINT_LIMITS_TYPE limits;
    if (!array || joint < 0 || !dt_data_element_get_f(array, &limits, joint, sizeof limits)) return 0;
    return (limits.lock_flags >> sjk_axis_index(axis)) & 1;
}

void skj_joint_angle_axis_lock_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                   char axis, unsigned char locked)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_joint_limits_hndl_get_f(skeleton);
    SJK_JOINT_LIMITS_TYPE limits;
    if (!array || joint < 0 || !dt_data_element_get_f(array, &limits, joint, sizeof limits)) return;
    // Axis code 5 folds to index 2 and gives bit 4. Flags of 3 (x and y) become 7 when z is
    // locked, and 7 becomes 5 when y is then unlocked; the other bits are left alone.
    char bit = char(1 << sjk_axis_index(axis));
    limits.lock_flags = char(locked ? (limits.lock_flags | bit) : (limits.lock_flags & ~bit));
    dt_data_element_set(array, reinterpret_cast<const char*>(&limits), joint);
}
