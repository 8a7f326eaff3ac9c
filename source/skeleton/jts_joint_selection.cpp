// Joint selections, their walks, and the named joint groups.
#include "jts_joint_selection.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "dt_data_walk.h"
#include "dtd_dictionary.h"
#include "hms_human_skeleton.h"
#include "jtm_joint_maps.h"
#include "rsc_resource_ids.h"
#include "sjm_skeleton_joint_maps.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

// Keeps a set of a skeleton's joints as one byte per joint and builds larger sets from smaller
// ones. Elements are read through jts_joint_selection_get_f and written through
// jts_joint_selection_set, which hold the bounds checks, so the loops above them need only a joint
// count. Walks read one selection and mark related joints in another. Named groups start from
// joint numbers of the human skeleton, map them to the target skeleton and mark subtrees or a
// chain of joints. Groups add to what is already selected, so a caller who wants the group alone
// starts from a cleared selection.
jts_hooks_type jts_hooks;

namespace {

// The rows follow the record's byte order: the header, the 40 name bytes, then one char per
// element. A change to the layout used by jts_joint_selection_create_f or name_ptr has to be made
// here too.
const dtd_field_entry_type JTS_JOINTS_SELECTION_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {JTS_NAME_SIZE, char_dtd_type, "char", "name", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, char_dtd_type, "char", "selected", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

int16_t count_of(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    // The cap keeps the cast in range: 40000 elements would otherwise turn into a negative count,
    // while capped at 32767 an int16_t loop index can still reach the limit and stop.
    return selection ? int16_t(std::min<int32_t>(dt_data_element_count_get_f(selection), INT16_MAX)) : 0;
}

char* name_ptr(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return reinterpret_cast<char*>(*selection) + DT_DATA_HEADER_SIZE;
}

// The joints a walk may visit: the output's, and no more than the skeleton has.
int16_t walk_count(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, JTS_JOINTS_SELECTION_TYPE_STRUCT** output)
{
    return std::min(count_of(output), skj_joint_count_get_f(skeleton));
}

// Selects `joint` in the output unless the input selects it; whether a joint was given.
bool add_unless_selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, JTS_JOINTS_SELECTION_TYPE_STRUCT** output,
                         int16_t joint)
{
    // A negative joint means there is none, and it is the one case that gives false. A joint the
    // input already selects, or one beyond the output's end, still counts as given although
    // nothing is written.
    if (joint < 0) return false;
    if (!jts_joint_selection_get_f(selection, joint)) jts_joint_selection_set(output, joint, 1);
    return true;
}

// Adds, for every joint the input selects, the joint `related` names for it (-1: none);
// whether any joint was named.
bool related_select(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                    JTS_JOINTS_SELECTION_TYPE_STRUCT** output,
                    int16_t (*related)(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint))
{
    // Input and output are best kept as separate records. If they are the same one, a joint added
    // at a higher index than j is met later in this loop and adds its own related joint as well.
    bool any = false;
    const int16_t count = walk_count(skeleton, output);
    for (int16_t j = 0; j < count; ++j)
        if (jts_joint_selection_get_f(selection, j)) any |= add_unless_selected(selection, output, related(skeleton, j));
    return any;
}

enum class set_operation { and_op, or_op, xor_op };

// A null `b` reads as all joints selected, so "and" copies a, "or" selects everything and "xor"
// inverts a; a null `a` or result gives a count of 0 and nothing happens. With 50 joints in a, 40
// in b and 60 in the result, joints 0 to 39 are written and 40 to 59 of the result keep their old
// values.
void selections_combine(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b,
                        JTS_JOINTS_SELECTION_TYPE_STRUCT** result, set_operation operation)
{
    int16_t count = std::min(count_of(a), count_of(result));
    if (b) count = std::min(count, count_of(b));
    for (int16_t j = 0; j < count; ++j) {
        // Both inputs are read before joint j is written, so the result may be the same record as
        // a or b.
        bool x = jts_joint_selection_get_f(a, j), y = jts_joint_selection_get_f(b, j);
        bool value = operation == set_operation::and_op ? x && y : operation == set_operation::or_op ? x || y : x != y;
        jts_joint_selection_set(result, j, value);
    }
}

unsigned char jts_joint_decendents_selection_set_traverse_fn(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT**,
                                                             int16_t joint, char* data)
{
    // Only phase 0 writes, so calls the traversal makes in another phase leave the selection
    // alone.
    if (phase != 0) return 0;
    // `data` carries the extra arguments that jts_joint_decendents_selection_set_f gave to the
    // traversal. They are read in the order passed there, selection and then value, and each
    // writing call needs the list to stand at the first of them.
    va_list* arguments = reinterpret_cast<va_list*>(data);
    auto** selection = va_arg(*arguments, JTS_JOINTS_SELECTION_TYPE_STRUCT**);
    // A char-sized argument travels through a variadic call as an int, so it has to be read as an
    // int and narrowed afterwards.
    auto value = static_cast<unsigned char>(va_arg(*arguments, int));
    jts_joint_selection_set(selection, joint, value);
    return 0;
}

// ---- groups ----

struct group_context {
    // The joint numbers written in group_resolve belong to this figure; they mean nothing on
    // `skeleton` until map() has translated them.
    DT_DATA_DIRECTORY_TYPE_STRUCT** human;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection;

    int16_t map(int16_t joint) const
    {
        int16_t mapped = sjm_skeleton_joint_map_f(human, joint, skeleton);
        // A mapped joint outside the skeleton becomes -1 as well, so callers need only test for a
        // negative value.
        return mapped >= 0 && mapped < skj_joint_count_get_f(skeleton) ? mapped : int16_t(-1);
    }
    bool subtree(int16_t joint) const
    {
        if (joint < 0) return false;
        jts_joint_decendents_selection_set_f(skeleton, joint, selection, 1);
        // True means that the joint exists on the skeleton. Whether it has children, which is what
        // the call above returns, does not matter here: a single end joint is a valid group.
        return true;
    }
    // The subtree of m(first), or of m(second) when the first has no counterpart.
    bool subtree_of(int16_t first, int16_t second) const
    {
        int16_t joint = map(first);
        // A `second` of -1 means there is no fallback. For subtree_of(8, 1), joint 1 is tried only
        // when joint 8 has no counterpart, and the two subtrees are never both marked.
        if (joint < 0 && second >= 0) joint = map(second);
        return subtree(joint);
    }
};

// Declared ahead because group_pair and group_resolve call each other.
bool group_resolve(grs_group_selection_id_type id, const group_context& c);

// Group a, then group b only when a resolved.
bool group_pair(grs_group_selection_id_type a, grs_group_selection_id_type b, const group_context& c)
{
    // When b fails, the joints a has marked stay marked, so a false result can leave the selection
    // partly filled.
    return group_resolve(a, c) && group_resolve(b, c);
}

// Larger groups are put together from smaller ones by recursion: a side is a leg and an arm, and
// the lower body is both legs plus the root. Nothing is cleared on the way, so overlapping parts
// simply mark the same joint again.
bool group_resolve(grs_group_selection_id_type id, const group_context& c)
{
    switch (id) {
    case GRS_GROUP_ID_UPPER_BODY: return c.subtree_of(35, 30);
    case GRS_GROUP_ID_ARMS: return group_pair(GRS_GROUP_ID_RIGHT_ARM, GRS_GROUP_ID_LEFT_ARM, c);
    case GRS_GROUP_ID_RIGHT_ARM: return c.subtree_of(10, -1);
    case GRS_GROUP_ID_LEFT_ARM: return c.subtree_of(15, -1);
    case GRS_GROUP_ID_BACK: {
        int16_t top = c.map(35), bottom = c.map(19);
        // Both ends must map before anything is marked, so unlike the paired groups this one
        // leaves the selection untouched when it fails.
        if (top < 0 || bottom < 0) return false;
        JTR_JOINT_RANGE_TYPE range {-1, -1};
        // The group counts as resolved once both ends have mapped, even if no range can be made
        // between them; in that case true is returned with no joint added.
        if (jtr_joint_range_set_f(c.skeleton, &range, top, bottom))
            jts_joint_range_select_f(c.skeleton, &range, c.selection, 1);
        return true;
    }
    case GRS_GROUP_ID_HEAD_AND_NECK: return c.subtree_of(8, 1);
    case GRS_GROUP_ID_LOWER_BODY:
        if (!group_resolve(GRS_GROUP_ID_LEGS, c)) return false;
        // The root is asked of the target skeleton directly and needs no joint map. It is added
        // only after both legs have resolved.
        jts_joint_selection_set(c.selection, sk_skeleton_root_joint_get_f(c.skeleton), 1);
        return true;
    case GRS_GROUP_ID_LEGS: return group_pair(GRS_GROUP_ID_RIGHT_LEG, GRS_GROUP_ID_LEFT_LEG, c);
    case GRS_GROUP_ID_RIGHT_LEG: return c.subtree_of(36, -1);
    case GRS_GROUP_ID_LEFT_LEG: return c.subtree_of(40, -1);
    case GRS_GROUP_ID_RIGHT_SIDE: return group_pair(GRS_GROUP_ID_RIGHT_LEG, GRS_GROUP_ID_RIGHT_ARM, c);
    case GRS_GROUP_ID_LEFT_SIDE: return group_pair(GRS_GROUP_ID_LEFT_LEG, GRS_GROUP_ID_LEFT_ARM, c);
    default: return false;
    }
}

}   // namespace

void jts_joint_selection_types_register()
{
    dtd_type_table_register("JTS_JOINTS_SELECTION_TYPE", JTS_JOINTS_SELECTION_dtd_table);
}

// ---- the record and single joints ----

JTS_JOINTS_SELECTION_TYPE_STRUCT** jts_joint_selection_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // The fixed part is the header and the name, followed by elements of one byte each. name_ptr
    // relies on the name standing directly behind the header.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = dt_data_create_without_template_f(
        JTS_DATA_KIND_JOINTS_SELECTION, DT_DATA_HEADER_SIZE + JTS_NAME_SIZE, 1, DT_ELEMENT_KIND_GENERIC);
    if (!selection) return nullptr;
    // A nonzero result is an error, and the half-made record is disposed of here because the
    // caller receives only null.
    if (dt_data_element_count_set_e(selection, skj_joint_count_get_f(skeleton))) {
        dt_data_dispose(selection);
        return nullptr;
    }
    std::memset(name_ptr(selection), 0, JTS_NAME_SIZE);
    // This must come after the element count is set: the loop inside runs over that count and
    // would otherwise clear nothing.
    jts_joints_selection_set_all(selection, 0);
    return selection;
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** jts_joint_selection_duplicate_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return dt_data_duplicate_f(selection);
}

void jts_joint_selection_dispose(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    dt_data_dispose(selection);
}

void jts_joint_selection_name_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, const char* name)
{
    st_str_copy_f(name_ptr(selection), name, JTS_NAME_SIZE);
}

// `out` needs room for 40 bytes whatever the length of the name, because the whole field is
// copied.
void jts_joint_selection_name_get(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, char* out)
{
    // A name read from a file may lack its terminator: never read past the field.
    std::memcpy(out, name_ptr(selection), JTS_NAME_SIZE);
    // A field with 40 characters and no terminator loses its last one and comes out as 39
    // characters.
    out[JTS_NAME_SIZE - 1] = 0;
}

unsigned char jts_joint_selection_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint)
{
    if (!selection) return 1;
    if (joint < 0 || joint >= count_of(selection)) return 0;
    // Any nonzero byte is turned into exactly 1. jts_joints_selected_count_get_f adds these
    // results up, and comparisons rely on them too, so a stored 2 and a stored 1 count as the
    // same.
    return *dt_data_element_index_ptr_get_f(selection, joint) != 0;
}

void jts_joint_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint, unsigned char value)
{
    // A joint outside the selection is dropped silently. The walks and groups rely on this when a
    // related joint lies beyond the end of a shorter output.
    if (!selection || joint < 0 || joint >= count_of(selection)) return;
    *dt_data_element_index_ptr_get_f(selection, joint) = char(value);
}

void jts_joints_selection_set_all(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, unsigned char value)
{
    for (int16_t j = 0; j < count_of(selection); ++j) jts_joint_selection_set(selection, j, value);
}

// Each byte becomes 0 or 1, whatever nonzero value marked it before. A null selection stays
// without effect, as its count is 0.
void jts_joints_selection_invert(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    for (int16_t j = 0; j < count_of(selection); ++j)
        jts_joint_selection_set(selection, j, !jts_joint_selection_get_f(selection, j));
}

// A null selection gives 0 here, although reading any single joint of it gives 1, because the loop
// takes its length from the element count.
int16_t jts_joints_selected_count_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    int16_t n = 0;
    for (int16_t j = 0; j < count_of(selection); ++j) n += jts_joint_selection_get_f(selection, j);
    return n;
}

int16_t jts_joint_selected_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return jts_joint_selected_next_get_f(selection, -1);
}

int16_t jts_joint_selected_next_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint)
{
    // Any negative `joint` starts the search at 0, and 4 starts it at 5. Feeding each result back
    // in visits the selected joints in rising order until -1 ends the loop.
    for (int16_t j = int16_t(std::max<int16_t>(joint, -1) + 1); j < count_of(selection); ++j)
        if (jts_joint_selection_get_f(selection, j)) return j;
    return -1;
}

unsigned char jts_joint_selected_any_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return jts_joint_selected_get_f(selection) != -1;
}

unsigned char jts_joint_selected_all_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    // A null selection and one with no elements both compare 0 with 0 and so count as fully
    // selected, while jts_joint_selected_any_get_f says false for the same two.
    return jts_joints_selected_count_get_f(selection) == count_of(selection);
}

// ---- set operations ----

void jts_joints_selections_and(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b,
                               JTS_JOINTS_SELECTION_TYPE_STRUCT** result)
{
    selections_combine(a, b, result, set_operation::and_op);
}

void jts_joints_selections_or(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b,
                              JTS_JOINTS_SELECTION_TYPE_STRUCT** result)
{
    selections_combine(a, b, result, set_operation::or_op);
}

void jts_joints_selections_xor(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b,
                               JTS_JOINTS_SELECTION_TYPE_STRUCT** result)
{
    selections_combine(a, b, result, set_operation::xor_op);
}

unsigned char jts_joint_selections_equal_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b)
{
    // A null selection equals nothing, not even another null one. The counts are compared first,
    // so the loop can use either length.
    if (!a || !b || count_of(a) != count_of(b)) return 0;
    for (int16_t j = 0; j < count_of(a); ++j)
        if (jts_joint_selection_get_f(a, j) != jts_joint_selection_get_f(b, j)) return 0;
    return 1;
}

unsigned char jts_joint_selection_subset_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b)
{
    // With equal counts the loop may index both records. Two null selections pass with 0 joints,
    // while a null one against a record with joints fails here.
    if (count_of(a) != count_of(b)) return 0;
    for (int16_t j = 0; j < count_of(b); ++j)
        if (jts_joint_selection_get_f(b, j) && !jts_joint_selection_get_f(a, j)) return 0;
    return 1;
}

// ---- walks ----

unsigned char jts_joints_parents_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** output)
{
    return related_select(skeleton, selection, output, [](DT_DATA_DIRECTORY_TYPE_STRUCT** sk, int16_t j) {
        // Starting from -1 makes a joint count as parentless when the lookup writes nothing.
        int16_t parent = -1;
        skj_joint_parent_get_e(sk, j, &parent);
        return parent;
    });
}

unsigned char jts_joints_ancestors_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                            JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                            JTS_JOINTS_SELECTION_TYPE_STRUCT** output)
{
    bool any = false;
    int16_t count = walk_count(skeleton, output);
    for (int16_t j = 0; j < count; ++j) {
        if (!jts_joint_selection_get_f(selection, j)) continue;
        int16_t joint = j;
        // The step limit ends the climb even if damaged parent links form a loop.
        for (int16_t steps = 0; steps < count; ++steps) {
            int16_t parent = -1;
            skj_joint_parent_get_e(skeleton, joint, &parent);
            // Reaching an ancestor that is already selected does not end the climb; only a missing
            // parent or the step limit does. With parents 5 to 3 to 1 to 0 and joints 5 and 1
            // selected, the climb from 5 adds 3, passes over 1 and adds 0.
            if (!add_unless_selected(selection, output, parent)) break;
            any = true;
            joint = parent;
        }
    }
    return any;
}

unsigned char jts_joints_next_sibling_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** output)
{
    // The last child wraps round to its parent's first.
    return related_select(skeleton, selection, output, [](DT_DATA_DIRECTORY_TYPE_STRUCT** sk, int16_t j) {
        int16_t next = skj_next_sibling_get_f(sk, j);
        if (next == -1) {
            int16_t parent = -1;
            skj_joint_parent_get_e(sk, j, &parent);
            // For an only child this gives the joint itself, which is already selected: nothing is
            // added, yet the walk still reports that a joint was found. A joint with neither
            // sibling nor parent keeps -1.
            if (parent >= 0) next = skj_first_child_get_f(sk, parent);
        }
        return next;
    });
}

unsigned char jts_joints_first_child_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                              JTS_JOINTS_SELECTION_TYPE_STRUCT** output)
{
    return related_select(skeleton, selection, output, skj_first_child_get_f);
}

unsigned char jts_joints_mirror_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                         JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                         JTS_JOINTS_SELECTION_TYPE_STRUCT** output)
{
    // A joint whose mirror the input already selects adds nothing to the output, though it still
    // makes the result true.
    return related_select(skeleton, selection, output, skj_joint_mirror_get_f);
}

unsigned char jts_joint_decendents_selection_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                                   unsigned char value)
{
    // The selection and the value must be passed in this order and with these types, as the
    // callback takes them from the argument list unchecked.
    sk_skeleton_joint_traverse_f(skeleton, joint, jts_joint_decendents_selection_set_traverse_fn, selection,
                                 int(value));
    // The result tells whether there were descendants, not whether anything was written: an end
    // joint is set as well and still gives 0.
    return skj_first_child_get_f(skeleton, joint) != -1;
}

unsigned char jts_selection_decendents_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                             JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                             JTS_JOINTS_SELECTION_TYPE_STRUCT** output, unsigned char value)
{
    bool any = false;
    // The count comes from the input, so a null selection does nothing here instead of standing
    // for all joints. A value of 0 clears the subtrees in the output.
    int16_t count = std::min(count_of(selection), skj_joint_count_get_f(skeleton));
    for (int16_t j = 0; j < count; ++j)
        if (jts_joint_selection_get_f(selection, j))
            any |= jts_joint_decendents_selection_set_f(skeleton, j, output, value) != 0;
    return any;
}

unsigned char jts_joint_range_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, JTR_JOINT_RANGE_TYPE* range,
                                       JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, unsigned char value)
{
    if (range->start_joint < 0 && range->end_joint < 0) return 0;
    // A range with only a start, or with both ends equal, is a single joint and needs no climb.
    if (range->end_joint < 0 || range->end_joint == range->start_joint) {
        jts_joint_selection_set(selection, range->start_joint, value);
        return 1;
    }
    // The chain is walked from the end joint up through its parents, since each joint has one
    // parent but may have several children. With parents 7 to 4 to 2 to 0 and the range 2 to 7, it
    // sets 7, 4 and 2 and stops. With a start of -1 it goes on up to the root.
    int16_t joint = range->end_joint;
    for (int16_t steps = 0; joint >= 0 && steps <= skj_joint_count_get_f(skeleton); ++steps) {
        jts_joint_selection_set(selection, joint, value);
        // The test comes after the write so that the start joint is included.
        if (joint == range->start_joint) break;
        int16_t parent = -1;
        skj_joint_parent_get_e(skeleton, joint, &parent);
        joint = parent;
    }
    return 1;
}

unsigned char jts_joints_selections_range_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, JTR_JOINT_RANGE_TYPE* range,
                                                JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    int16_t first = jts_joint_selected_get_f(selection);
    // This also catches a null selection, for which no first joint is found, and a selection
    // longer than the skeleton whose first selected joint is past the skeleton's end.
    if (first == -1 || first >= skj_joint_count_get_f(skeleton)) {
        *range = {-1, -1};
        return 0;
    }
    *range = {first, first};
    // A joint off the chain turns this to 0 for good, but the loop goes on, so the range still
    // holds the chain found from the remaining joints.
    unsigned char result = 1;
    int16_t count = std::min(count_of(selection), skj_joint_count_get_f(skeleton));
    // The range begins as the lowest selected index and grows at either end. With 2, 4 and 7
    // selected on one chain, {2, 2} becomes {2, 4} and then {2, 7}; a joint above the start moves
    // the start instead.
    for (int16_t j = first; j < count; ++j) {
        if (!jts_joint_selection_get_f(selection, j) || jtr_joint_range_contains_joint_f(skeleton, range, j)) continue;
        if (skj_joint_ancestor_check_f(skeleton, j, range->end_joint) > 0)
            range->end_joint = j;
        else if (skj_joint_ancestor_check_f(skeleton, range->start_joint, j) > 0)
            range->start_joint = j;
        else
            result = 0;
    }
    return result;
}

void jts_joint_selection_deformed_gather(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                         JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    int16_t first = jts_joint_selected_get_f(selection);
    if (first < 0) return;
    int16_t base = -1;
    if (!skj_skeleton_joint_data_get_f(skeleton, first, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base, sizeof base) ||
        base == -1 || base < 0 || base >= count_of(selection))
        return;
    // Clearing waits until the base joint is known to lie inside the selection; with the checks
    // above failing, the selection stays as it was.
    jts_joints_selection_set_all(selection, 0);
    jts_joint_selection_set(selection, base, 1);
}

void jts_joint_selection_to_data_active_array(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              DT_DATA_HEADER_TYPE_STRUCT** active)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    // A null selection keeps the skeleton's full count, and each joint then reads as selected, so
    // all of them are marked active.
    if (selection) count = std::min(count, count_of(selection));
    for (int16_t j = 0; j < count; ++j)
        ac_data_active_set_e(active, JTS_ACTIVE_KIND_BASE + j, jts_joint_selection_get_f(selection, j));
}

// ---- groups ----

int16_t grs_group_selection_count_get_f()
{
    return GRS_GROUP_ID_COUNT;
}

void grs_group_selection_name_get_f(grs_group_selection_id_type id, char* out)
{
    // The id is added straight to the base, so the name strings must stand in the same order as
    // the group ids.
    st_string_get_f(out, RSC_TEXT_GROUP_NAME_BASE + id);
}

unsigned char grs_group_selection_get_f(grs_group_selection_id_type id, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    // Without the human figure there is nothing to map from, so no group can be resolved.
    if (!human || !skeleton) return 0;
    return group_resolve(id, group_context {human, skeleton, selection});
}

unsigned char grs_group_selection_map_f(grs_group_selection_id_type id, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    // A skeleton that needs no map ends here with 0, before any group is tried.
    if (!human || !jtm_joint_mapping_needed_f(human, skeleton)) return 0;
    // The group is resolved into a throwaway selection, because only the answer matters and a
    // failed attempt may leave joints marked.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** scratch = jts_joint_selection_create_f(skeleton);
    if (!scratch) return 0;
    bool resolved = grs_group_selection_get_f(id, skeleton, scratch);
    jts_joint_selection_dispose(scratch);
    if (resolved) return 1;
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_best_duplicate_get_f(human, skeleton);
    if (!map) return 0;
    // Without an installed hook, or when it returns 0, nothing is stored and the map is simply
    // dropped.
    if (jts_hooks.joint_map_editor_do && jts_hooks.joint_map_editor_do(human, skeleton, map))
        sjm_skeletons_joint_map_store_e(human, skeleton, map);
    // The map is a duplicate made for this call, so it is released on both paths, and only after
    // the store has used it.
    dt_data_dispose(map);
    // This is 0 even after a new map was stored; the caller has to ask again to learn whether the
    // group resolves now.
    return 0;
}

void skj_joint_color_table_selected_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                        DT_DATA_HEADER_TYPE_STRUCT** table, gm_color_type* color)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    // A null selection colours every joint of the skeleton; a shorter one leaves the entries past
    // its end as they are.
    if (selection) count = std::min(count, count_of(selection));
    for (int16_t j = 0; j < count; ++j)
        if (jts_joint_selection_get_f(selection, j)) skj_joint_color_table_entry_set(skeleton, j, table, color);
}
