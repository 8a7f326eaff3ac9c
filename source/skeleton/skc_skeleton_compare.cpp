// Skeleton comparison and the level-by-level joint correspondence.
#include "skc_skeleton_compare.h"

#include <cmath>
#include <cstring>

#include "mm_memory_mgr.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

// Compares two skeletons at falling strictness and, where they differ, pairs their joints. The
// tests build on each other: equality rests on joint offsets, these on equal child and sibling
// links, and names are consulted only when the links differ. The mapping numbers the joints of
// both trees by depth, then walks down level by level, giving each joint the unused one whose
// offset points most nearly the same way under the already paired parent. A small helper at the
// end replaces characters in a string.
bool skc_same_record(DT_DATA_DIRECTORY_TYPE_STRUCT** a, DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    return a == b;
}

// Goes by the creator mark alone; no joint is looked at.
bool skc_built_in_body(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return sk_skeleton_model_creator_get_f(skeleton) == SK_MODEL_CREATOR_MALE;
}

} // namespace

// First child and next sibling together describe the whole tree, so parents need no test of their
// own. Links are compared id by id: the same shape with its joints numbered differently counts as
// different.
unsigned char skc_skeletons_heiarchy_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    int16_t count = skj_joint_count_get_f(a);
    if (count != skj_joint_count_get_f(b)) return 0;
    for (int16_t j = 0; j < count; ++j) {
        if (skj_first_child_get_f(a, j) != skj_first_child_get_f(b, j)) return 0;
        if (skj_next_sibling_get_f(a, j) != skj_next_sibling_get_f(b, j)) return 0;
    }
    return 1;
}

unsigned char skc_skeletons_joint_offsets_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                                  DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    // Must come first: it ensures that joint j exists in both skeletons and holds the same place.
    // The offsets are whole units and must match exactly, without tolerance.
    if (!skc_skeletons_heiarchy_equal_f(a, b)) return 0;
    int16_t count = skj_joint_count_get_f(a);
    for (int16_t j = 0; j < count; ++j) {
        UN_COORD3 oa;
        UN_COORD3 ob;
        skj_joint_offset_units_get_e(a, j, &oa);
        skj_joint_offset_units_get_e(b, j, &ob);
        if (oa.x != ob.x || oa.y != ob.y || oa.z != ob.z) return 0;
    }
    return 1;
}

unsigned char skc_skeletons_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                    DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    if (skc_same_record(a, b)) return 1;
    // Two built-in-body skeletons share one human layout whatever their offsets, but only
    // with the same number of joints: callers then use one's joint ids on the other.
    if (skc_built_in_body(a) && skc_built_in_body(b))
        return skj_joint_count_get_f(a) == skj_joint_count_get_f(b);
    return skc_skeletons_joint_offsets_equal_f(a, b);
}

int16_t skc_skeleton_compare_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a, DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    // The stricter test goes first, since skeletons with equal offsets would also pass the
    // hierarchy test.
    if (skc_skeletons_equal_f(a, b)) return SKC_COMPARE_EQUAL;
    if (skc_skeletons_heiarchy_equal_f(a, b)) return SKC_COMPARE_SAME_HIERARCHY;
    return SKC_COMPARE_DIFFERENT;
}

int16_t skc_skeleton_compare_include_names_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    int16_t result = skc_skeleton_compare_f(a, b);
    if (result == SKC_COMPARE_EQUAL || result == SKC_COMPARE_SAME_HIERARCHY) return result;
    // Names in the same order would also pass the any-order test, so this one has to be asked
    // first.
    if (skc_skeletons_names_equal_f(a, b)) return SKC_COMPARE_SAME_NAMES;
    if (skc_skeletons_names_equal_joint_order_different_f(a, b))
        return SKC_COMPARE_NAMES_IN_OTHER_ORDER;
    return SKC_COMPARE_DIFFERENT;
}

unsigned char skc_skeletons_names_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    int16_t count = skj_joint_count_get_f(a);
    if (count != skj_joint_count_get_f(b)) return 0;
    for (int16_t j = 0; j < count; ++j) {
        skj_joint_name_type name_a;
        skj_joint_name_type name_b;
        skj_joint_internal_name_get_e(a, j, name_a);
        skj_joint_internal_name_get_e(b, j, name_b);
        if (!skc_joint_names_equal_f(name_a, name_b)) return 0;
    }
    return 1;
}

// Looks up each name of a anywhere in b. As the counts are equal, the one-way search is enough
// when names are distinct: three different names all found among three leave none over.
unsigned char skc_skeletons_names_equal_joint_order_different_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                                                DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    int16_t count = skj_joint_count_get_f(a);
    if (count != skj_joint_count_get_f(b)) return 0;
    for (int16_t j = 0; j < count; ++j) {
        skj_joint_name_type name_a;
        skj_joint_internal_name_get_e(a, j, name_a);
        bool found = false;
        for (int16_t k = 0; k < count && !found; ++k) {
            skj_joint_name_type name_b;
            skj_joint_internal_name_get_e(b, k, name_b);
            found = skc_joint_names_equal_f(name_a, name_b);
        }
        if (!found) return 0;
    }
    return 1;
}

unsigned char skc_joint_names_equal_f(char* a, char* b)
{
    return st_str_equal_f(a, b);
}

// ---- joint correspondence ----

void skeleton_set_joint_levels(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                               int16_t level, int16_t* deepest, int16_t* levels)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    // A hierarchy is never deeper than its joint count: deeper means a loop in links
    // read from a damaged file, which must not run the stack out.
    if (!skj_skeleton_joint_valid_f(skeleton, joint) || level > count) return;
    // The caller's array starts zeroed and levels start at 1, so 0 keeps meaning that a joint was
    // not reached.
    levels[joint] = level;
    if (*deepest < level) *deepest = level;
    // Caps the sibling walk at the joint count, so a sibling chain that loops back on itself still
    // ends.
    int16_t steps = 0;
    for (int16_t child = skj_first_child_get_f(skeleton, joint);
         skj_skeleton_joint_valid_f(skeleton, child) && steps < count;
         child = skj_next_sibling_get_f(skeleton, child), ++steps)
        skeleton_set_joint_levels(skeleton, child, int16_t(level + 1), deepest, levels);
}

int16_t skeleton_closest_node_find_f(int16_t k, DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                     DT_DATA_DIRECTORY_TYPE_STRUCT** b, int16_t* levels_a,
                                     int16_t* levels_b, unsigned char* used_b, int16_t* ab,
                                     int16_t* /*ba*/)
{
    int16_t parent = -1;
    skj_joint_parent_get_e(a, k, &parent);
    coord3 va;
    skj_joint_offset_get_e(a, k, &va);
    float la = skj_joint_offset_length_get_f(a, k);
    // An offset of length zero has no direction and could not be divided by its length below.
    if (la == 0.0f) return -1;
    // The parent lies one level up and was handled in the previous pass, so its partner is already
    // known, or -1 if it found none.
    int16_t partner_of_parent = skj_skeleton_joint_valid_f(a, parent) ? ab[parent] : -1;
    int16_t side = skj_joint_side_guess_f(a, k);
    int16_t best = -1;
    float best_score = 0.0f;
    int16_t count_b = skj_joint_count_get_f(b);
    for (int16_t j = 0; j < count_b; ++j) {
        if (used_b[j] || levels_b[j] != levels_a[k]) continue;
        int16_t parent_b = -1;
        skj_joint_parent_get_e(b, j, &parent_b);
        if (parent_b != partner_of_parent) continue;
        coord3 vb;
        skj_joint_offset_get_e(b, j, &vb);
        float lb = skj_joint_offset_length_get_f(b, j);
        if (lb == 0.0f) return -1;
        // Sums the differences between the two unit directions, so bone length plays no part.
        // Offsets (0, 2, 0) and (0, 5, 0) score 0, while (0, 2, 0) and (3, 0, 0) score 2.
        float score = std::fabs(va.x / la - vb.x / lb) + std::fabs(va.y / la - vb.y / lb) +
                      std::fabs(va.z / la - vb.z / lb);
        // While best is -1 the score holds nothing yet. The strict comparison leaves a tie with
        // the lower joint id, and a joint guessed to be on another side is refused however well it
        // fits.
        if ((best == -1 || score < best_score) && skj_joint_side_guess_f(b, j) == side) {
            best = j;
            best_score = score;
        }
    }
    return best;
}

// Both arrays need one entry per joint of their skeleton. Entries of joints outside the two
// subtrees, or deeper than the shallower one, are not written, so the caller should fill the
// arrays beforehand.
void skc_skeletons_map_joints(int16_t start_a, int16_t start_b, DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                              DT_DATA_DIRECTORY_TYPE_STRUCT** b, int16_t* ab, int16_t* ba)
{
    if (!skj_skeleton_joint_valid_f(a, start_a) || !skj_skeleton_joint_valid_f(b, start_b)) return;
    ab[start_a] = start_b;
    ba[start_b] = start_a;
    int16_t count_a = skj_joint_count_get_f(a);
    int16_t count_b = skj_joint_count_get_f(b);
    auto* levels_a =
        reinterpret_cast<int16_t*>(mm_pointer_create_clear_f(int32_t(count_a) * int32_t(sizeof(int16_t))));
    auto* levels_b =
        reinterpret_cast<int16_t*>(mm_pointer_create_clear_f(int32_t(count_b) * int32_t(sizeof(int16_t))));
    auto* used_b = reinterpret_cast<unsigned char*>(mm_pointer_create_clear_f(count_b));
    // If an allocation failed, only the starting pair has been recorded.
    if (levels_a && levels_b && used_b) {
        int16_t deepest_a = 0;
        int16_t deepest_b = 0;
        skeleton_set_joint_levels(a, start_a, 1, &deepest_a, levels_a);
        skeleton_set_joint_levels(b, start_b, 1, &deepest_b, levels_b);
        // Depths of 7 and 5 are matched on levels 2 to 5; below that one side has no joints.
        int16_t n = deepest_a < deepest_b ? deepest_a : deepest_b;
        // Level order matters: a joint can only be matched once its parent's partner is settled.
        for (int16_t level = 2; level <= n; ++level) {
            for (int16_t k = 0; k < count_a; ++k) {
                if (levels_a[k] != level) continue;
                int16_t e = skeleton_closest_node_find_f(k, a, b, levels_a, levels_b, used_b, ab, ba);
                ab[k] = e;
                if (e >= 0 && e < count_b) {
                    ba[e] = k;
                    // Keeps the pairing one to one. Lower ids of a choose first, and no choice is
                    // revisited.
                    used_b[e] = 1;
                }
            }
        }
    }
    // The pointer allocators post the memory error themselves.
    if (levels_a) mm_pointer_dispose(reinterpret_cast<char*>(levels_a));
    if (levels_b) mm_pointer_dispose(reinterpret_cast<char*>(levels_b));
    if (used_b) mm_pointer_dispose(reinterpret_cast<char*>(used_b));
}

// Starts from the roots; if either is not a valid joint, nothing is written.
void skc_skeletons_map(DT_DATA_DIRECTORY_TYPE_STRUCT** a, DT_DATA_DIRECTORY_TYPE_STRUCT** b,
                       int16_t* ab, int16_t* ba)
{
    skc_skeletons_map_joints(sk_skeleton_root_joint_get_f(a), sk_skeleton_root_joint_get_f(b), a, b,
                             ab, ba);
}

// Works in place on a terminated string that must not be null: "a b c" with a space replaced by an
// underscore becomes "a_b_c" and gives 2.
int16_t st_str_replace_f(char* text, char from, char to)
{
    int16_t replaced = 0;
    for (char* c = text; *c; ++c) {
        if (*c != from) continue;
        *c = to;
        ++replaced;
    }
    return replaced;
}
