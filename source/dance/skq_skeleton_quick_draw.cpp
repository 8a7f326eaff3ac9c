/*
 * Keeps a flat table for a skeleton, one entry per joint in traversal order, and replays it to
 * turn a pose into points, to draw them and to find the figure's lowest point. The gather fills an
 * entry with the joint's offset, box, sticks, stack pushes and pops, and the place of its points
 * in each style; the walk repeats those steps on the matrix stack and writes the points in entry
 * order. Drawing then finds a joint's points by that place, so gather, walk and draw must agree on
 * counts. The lowest-point search runs twice over the table, first over boxes and then over the
 * points of the joints left. The static state here means one rebuild or sticks drawing at a time.
 */
#include "skq_skeleton_quick_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dt_data_growth.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "os_off_screen.h"
#include "pob_part_object.h"
#include "sjr_joint_ranges.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skd_skeleton_draw.h"
#include "skj_joint_data.h"
#include "skq_skeleton_deform_setup.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

// The head size counts the data header too. A record with a larger head is still accepted, while
// its entry size must match exactly, because entries are reached by stepping in units of the
// struct.
constexpr int32_t kFixedSize = int32_t(sizeof(SKQ_SKELETON_QUICK_DRAW_TYPE));
constexpr int32_t kEntrySize = int32_t(sizeof(SKQ_JOINT_INFO_TYPE_STRUCT));

// State of one rebuild (traversals do not nest).
int16_t push_counter = 0;
// The traversal callback ignores its data argument, so the record being filled reaches it through
// this pointer. It is null outside a rebuild, and the callback then does nothing.
DT_DATA_HEADER_TYPE_STRUCT** gathering = nullptr;

// The sticks drawing's 2D points, grown to the largest drawing and kept for the run.
char** sticks_2d_hndl = nullptr;

// Follows the handle at the moment of the call. A pointer from here is stale once the record
// grows, so the gather asks for it again after adding an entry.
SKQ_SKELETON_QUICK_DRAW_TYPE* record_ptr(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<SKQ_SKELETON_QUICK_DRAW_TYPE*>(*record);
}

SKQ_JOINT_INFO_TYPE_STRUCT* entry_ptr(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    return reinterpret_cast<SKQ_JOINT_INFO_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(record, index));
}

// In the walk a null selection takes every joint. The drawing functions test the selection
// themselves and read null the other way, as no joint to be drawn thicker.
bool selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint)
{
    return !selection || jts_joint_selection_get_f(selection, joint);
}

// Sticks, boxes and pivots have no list in the part object: their points come from the entry or
// from the joint's origin, so they answer null here.
UN_COORD3* style_points_get(DT_DATA_HEADER_TYPE_STRUCT** object, int16_t style)
{
    switch (style) {
    case SKQ_STYLE_OUTLINE: return o3_object_outline_points_get_f(object);
    case SKQ_STYLE_CONTOURS: return o3_object_contour_points_get_f(object);
    case SKQ_STYLE_GEOMETRY: return o3_object_unit_points_get_f(object);
    default: return nullptr;
    }
}

// Must name the same styles as style_points_get. The lowest-point searches refuse the others
// before looking for points.
bool style_has_source(int16_t style)
{
    return style == SKQ_STYLE_OUTLINE || style == SKQ_STYLE_CONTOURS || style == SKQ_STYLE_GEOMETRY;
}

// Whether the entry's eight corners are a box's, corner i taking x, y and z from corners
// i & 1, i & 2 and i & 4 (as o3_object_extents_get lays them out).
bool extents_are_box(const SKQ_JOINT_INFO_TYPE_STRUCT& e)
{
    UN_COORD3 corners[8];
    std::memcpy(corners, e.extents, sizeof corners);
    // Corner 0 is the reference and needs no test. Corner 6, for instance, is binary 110: its x
    // must equal corner 0's, its y corner 2's and its z corner 4's. A box of zeros passes as well,
    // which is what a joint without a part object has.
    for (int k = 1; k < 8; ++k)
        if (corners[k].x != corners[k & 1].x || corners[k].y != corners[k & 2].y || corners[k].z != corners[k & 4].z)
            return false;
    return true;
}

// The points of a candidate joint the lowest-point search looks at, and their count;
// null when the joint has none in the style (a deformed joint's are its contour points).
UN_COORD3* candidate_points(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const SKQ_JOINT_INFO_TYPE_STRUCT& e,
                            int16_t style, int32_t* count)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, e.id);
    if (!object) return nullptr;
    UN_COORD3* source;
    // For a deformed joint the gather puts the deform list's element count in the geometry slot,
    // which does not count the object's own points. The contour points therefore come with their
    // own count, asked of the object.
    if (style == SKQ_STYLE_GEOMETRY && e.surfaces_base_joint_id != -1) {
        source = o3_object_contour_points_get_f(object);
        *count = o3_object_contour_points_count_get_f(object);
    } else {
        source = style_points_get(object, style);
        *count = e.number_of_points[style];
    }
    return source && *count > 0 ? source : nullptr;
}

// Lowers the stack's top by several levels at once, which brings back the matrix of the ancestor
// the next joint hangs from.
void pop_levels(int16_t count)
{
    if (count != 0) um_top_of_stack_set(int16_t(um_top_of_stack_get_f() - count));
}

void place_joint(const SKQ_JOINT_INFO_TYPE_STRUCT& entry, uq_quaternion* pose)
{
    // The push must come first, so the parent's matrix stays underneath for later siblings.
    // Translate before rotate means a point of this joint is turned by the pose, then moved by the
    // offset, then carried by the parent's matrix; swapping the two would swing the offset round
    // with the joint's own rotation. The rotation is copied so that the call works on a local and
    // not on the pose.
    if (entry.push) um_push();
    um_translate(entry.unit_offset.x, entry.unit_offset.y, entry.unit_offset.z);
    uq_quaternion rotation = pose[entry.id];
    uq_multmatrix(&rotation);
}

// The walk of step 2 for every style, on top of the current matrix.
int32_t points_walk(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, DT_DATA_HEADER_TYPE_STRUCT** record,
                    int32_t first, int32_t count, int16_t style, uq_quaternion* pose,
                    gm_3d_point_type* points, JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    // The range is clamped to the record: a negative first becomes 0 before the end is worked out,
    // so first -2 with count 5 walks entries 0 to 4. A range starting inside a branch builds on
    // whatever matrix is current, since earlier entries are not replayed.
    const int32_t entries = dt_data_element_count_get_f(record);
    if (first < 0) first = 0;
    int32_t end = first + count;
    if (end > entries) end = entries;
    int32_t written = 0;
    // The cursor and the stop pointer below point straight into the record, so it stays locked
    // until the walk is over.
    dt_data_lock(record);
    SKQ_JOINT_INFO_TYPE_STRUCT* cursor = entry_ptr(record, first);
    SKQ_JOINT_INFO_TYPE_STRUCT* const stop = entry_ptr(record, 0) + end;
    while (cursor < stop) {
        // A copy, because the deform call below may move the cursor while this entry's values are
        // still needed.
        const SKQ_JOINT_INFO_TYPE_STRUCT entry = *cursor;
        // A joint left out by the selection writes nothing and the output closes up behind it. The
        // entries' start_point_index therefore fits only a walk of the whole record with a null
        // selection, as skq_skeleton_quick_draw_f makes it.
        const bool take = selected(selection, entry.id);
        // A deformed joint's geometry is worked out from its base joint's object for a run of
        // entries at once. The call moves the cursor past the entries it handled, and the continue
        // then skips their placing and popping here, so the matrix steps of those entries are left
        // to that call.
        if (style == SKQ_STYLE_GEOMETRY && take && entry.surfaces_base_joint_id != -1) {
            DT_DATA_HEADER_TYPE_STRUCT** base = skj_joint_object_3d_get_f(skeleton, entry.surfaces_base_joint_id);
            if (base) {
                gm_3d_point_type* out = points + written;
                SKQ_JOINT_INFO_TYPE_STRUCT* before = cursor;
                written += odf_object_deform_range_deform_f(base, &cursor, &out, pose);
                // The run may reach beyond the range asked for, so the cursor is brought back to
                // the end of it. If the cursor did not move at all, the joint falls through and is
                // placed like a rigid one.
                if (cursor > stop) cursor = stop;
                if (cursor != before) continue;
            }
        }
        // Done for joints outside the selection too, because their children are placed on top of
        // this matrix.
        place_joint(entry, pose);
        if (take) {
            switch (style) {
            case SKQ_STYLE_STICKS:
                um_xform(points + written, 2, cursor->sticks);
                written += 2;
                break;
            case SKQ_STYLE_BOXES:
                um_xform(points + written, 8, cursor->extents);
                written += 8;
                break;
            case SKQ_STYLE_PIVOTS: {
                // Sending the zero point through the matrix gives its translation, which is where
                // the joint turns.
                UN_COORD3 origin = {0, 0, 0};
                um_xform(points + written, 1, &origin);
                written += 1;
                break;
            }
            default: {
                DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, entry.id);
                // The count is the one stored when the record was gathered, not the object's
                // present one. After a change to a part object's points the record has to be
                // gathered again, or the wrong number is read.
                const int32_t n = entry.number_of_points[style];
                if (object && n > 0) {
                    UN_COORD3* source = style_points_get(object, style);
                    if (source) {
                        um_xform(points + written, n, source);
                        written += n;
                    }
                }
                break;
            }
            }
        }
        pop_levels(entry.pop_count);
        ++cursor;
    }
    dt_data_unlock(record);
    return written;
}

// Swaps the turned root into the caller's own pose for the length of the walk and puts the saved
// one back, which avoids copying the pose. The pose must therefore be writable and must not be
// read elsewhere meanwhile. Bad input and a skeleton without a root joint give 0 points.
int32_t calc_with_turn(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first, int32_t count, int16_t style,
                       uq_quaternion* pose, gm_3d_point_type* points, const float* turn,
                       JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    if (!record || !pose || !points || style < 0 || style >= SKQ_STYLE_COUNT) return 0;
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (root < 0) return 0;
    const uq_quaternion saved = pose[root];
    // A null turn leaves out the skeleton's own y rotation as well, while a turn of 0 still
    // applies it. That is the difference between the general calculation and the sticks, boxes and
    // pivots ones.
    if (turn) pose[root] = skq_root_turned(skeleton, saved, *turn);
    const int32_t n = points_walk(skeleton, record, first, count, style, pose, points, selection);
    pose[root] = saved;
    return n;
}

} // namespace

// A full circle is 65536 units, so a turn of 16384 makes 16384 * 2 * pi / 65536, a quarter circle.
// The skeleton's own y rotation, in degrees, is combined in for a model creator other than
// SK_MODEL_CREATOR_MALE. Quaternion products depend on order, so the turn must stay the first
// factor and the root the second.
uq_quaternion skq_root_turned(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion root, float turn)
{
    uq_quaternion r;
    uq_rotatey(&r, float(turn * 2.0 * M_PI / 65536.0));
    if (sk_skeleton_model_creator_get_f(skeleton) != SK_MODEL_CREATOR_MALE) {
        uq_quaternion own, product;
        uq_rotatey(&own, float(sk_skeleton_rotate_y_get_f(skeleton) * 0.01745329252133956));
        uq_multiply(&product, &r, &own);
        r = product;
    }
    uq_quaternion out;
    uq_multiply(&out, &r, &root);
    return out;
}

// ---- the cache ----

DT_DATA_HEADER_TYPE_STRUCT** skq_skeleton_quick_draw_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // A plain lookup: it neither builds the record nor checks its version. The drawing functions
    // use it, since their points were made from a record that already exists.
    if (!skeleton) return nullptr;
    return dt_data_field_hndl_get_f(skeleton, SK_DATA_KIND_QUICK_DRAW);
}

// Use this one wherever the entries' contents matter: a record of another layout or version is
// rebuilt on the way. The head size is tested first because the version can be read only when the
// head is large enough to hold it. Null means no skeleton or a failed gather.
DT_DATA_HEADER_TYPE_STRUCT** skq_skeleton_quick_draw_hndl_get_or_create_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_f(skeleton);
    if (record && (*record)->fixed_size >= kFixedSize &&
        dt_data_element_size_get_f(record) == kEntrySize && record_ptr(record)->version == SKQ_VERSION)
        return record;
    if (!skeleton) return nullptr;
    record = skq_skeleton_info_gather_f(skeleton);
    if (record) dt_data_memory_only_set(record, 1);
    return record;
}

DT_DATA_HEADER_TYPE_STRUCT** skq_skeleton_info_gather_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // An error already pending would be taken below for a failure of this gather, so nothing is
    // started then.
    if (!skeleton || em_error_occurred_f()) return nullptr;
    skq_skeleton_quick_draw_forget(skeleton);
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_add_without_template_f(
        skeleton, -1, SK_DATA_KIND_QUICK_DRAW, kFixedSize, kEntrySize, DT_FIELD_KIND_GENERIC);
    if (!record) return nullptr;
    dt_data_memory_only_set(record, 1);
    SKQ_SKELETON_QUICK_DRAW_TYPE* head = record_ptr(record);
    // Clears what follows the data header, which the add call has filled in. The point totals must
    // start at 0, as the callback uses them as running sums.
    std::memset(reinterpret_cast<char*>(head) + sizeof(DT_DATA_HEADER_TYPE_STRUCT), 0,
                size_t(kFixedSize) - sizeof(DT_DATA_HEADER_TYPE_STRUCT));
    head->version = SKQ_VERSION;
    push_counter = 0;
    gathering = record;
    sk_skeleton_traverse(skeleton, skq_skeleton_joint_info_gather_f);
    gathering = nullptr;
    push_counter = 0;
    // The version is already set at this point, so a half-filled record left in place would pass
    // for a good one at the next request. It is deleted instead.
    if (em_error_occurred_f()) {
        dt_data_element_data_hndl_delete(skeleton, record);
        return nullptr;
    }
    return record;
}

// Step 1 is a push and step 2 a pop; other steps bring a joint. A push waits in push_counter for
// the joint that follows, and a pop is charged to the entry added last. The steps push, A, pop,
// push, B, pop thus give two entries with push set and pop_count 1 each. The answer is 0 in all
// cases, failures included; the gather finds those through the error state.
unsigned char skq_skeleton_joint_info_gather_f(int16_t step, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               int16_t joint, char*)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = gathering;
    if (!record || em_error_occurred_f()) return 0;
    const int32_t count = dt_data_element_count_get_f(record);
    if (step == 1) {
        ++push_counter;
        return 0;
    }
    if (step == 2) {
        // A pop before the first entry has no joint to belong to and is dropped.
        if (count > 0) ++entry_ptr(record, count - 1)->pop_count;
        return 0;
    }
    // Starts from zeros, so a joint without a part object keeps an empty box, empty sticks and no
    // outline, contour or geometry points.
    SKQ_JOINT_INFO_TYPE_STRUCT e{};
    e.id = joint;
    e.surfaces_base_joint_id = -1;
    e.push = push_counter != 0;
    push_counter = 0;
    // The root keeps a zero offset, so the figure starts at the origin of whatever matrix is
    // current when it is walked.
    if (joint != sk_skeleton_root_joint_get_f(skeleton)) skj_joint_offset_units_get_e(skeleton, joint, &e.unit_offset);
    // These three counts hold even for a joint without a part object, because the walk writes 2, 8
    // and 1 points for it all the same. A 0 here would shift the start of the joints behind it.
    e.number_of_points[SKQ_STYLE_STICKS] = 2;
    e.number_of_points[SKQ_STYLE_BOXES] = 8;
    e.number_of_points[SKQ_STYLE_PIVOTS] = 1;
    if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint)) {
        o3_object_extents_get(object, e.extents);
        skj_joint_sticks_get(skeleton, joint, e.sticks);
        e.number_of_points[SKQ_STYLE_OUTLINE] = o3_object_outline_points_count_get_f(object);
        e.number_of_points[SKQ_STYLE_CONTOURS] = o3_object_contour_points_count_get_f(object);
        e.number_of_points[SKQ_STYLE_GEOMETRY] = o3_object_points_count_get_f(object);
        sk_joint_id_type base = -1;
        if (skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base,
                                          int16_t(sizeof(base))) &&
            base != -1) {
            // The deform list is looked up first by the distance between the two joint ids, so
            // joint 7 on base 5 asks for index 2, and then by the joint's id. Only a list that was
            // found makes the joint a deformed one; otherwise the base stays -1 and the joint is
            // drawn rigid.
            e.transforms_index = int16_t(std::abs(int32_t(joint) - int32_t(base)));
            DT_DATA_HEADER_TYPE_STRUCT** base_object = skj_joint_object_3d_get_f(skeleton, base);
            DT_DATA_HEADER_TYPE_STRUCT** list = nullptr;
            if (base_object) {
                list = odf_object_deform_hndl_get_f(base_object, e.transforms_index);
                if (!list) list = odf_object_deform_hndl_get_by_id_f(base_object, joint);
            }
            if (list) {
                e.surfaces_base_joint_id = base;
                e.number_of_points[SKQ_STYLE_GEOMETRY] = dt_data_element_count_get_f(list);
            } else {
                e.transforms_index = 0;
            }
        }
    }
    // Has to come after the extents are filled in. The flag lets the lowest-point searches skip
    // the corner comparison for each frame.
    e.extents_box = extents_are_box(e) ? 1 : 0;
    SKQ_SKELETON_QUICK_DRAW_TYPE* head = record_ptr(record);
    for (int s = 0; s < SKQ_STYLE_COUNT; ++s) {
        // The total before this joint is added is the joint's first index. Three joints with 8
        // points each start at 0, 8 and 16.
        e.start_point_index[s] = head->number_of_points[s];
    }
    // One entry per joint, gathered in one walk: the record grows with room to spare.
    if (dt_data_element_count_grow_e(record, count + 1)) return 0;
    // Growing may have moved the record, so the head is fetched anew. The totals are raised only
    // after the growth succeeded and so match the entries really present.
    head = record_ptr(record);
    for (int s = 0; s < SKQ_STYLE_COUNT; ++s) head->number_of_points[s] += e.number_of_points[s];
    *entry_ptr(record, count) = e;
    return 0;
}

// Counts what is there without building it: a skeleton whose record has not been gathered yet
// gives 0.
int32_t skq_skeleton_quick_draw_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_f(skeleton);
    return record ? dt_data_element_count_get_f(record) : 0;
}

// The size of the buffer a whole walk in this style needs, in points. This one gathers the record
// if it has to.
int32_t skq_skeleton_number_of_points_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t style)
{
    if (style < 0 || style >= SKQ_STYLE_COUNT) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    return record ? record_ptr(record)->number_of_points[style] : 0;
}

// ---- points ----

int32_t skq_skeleton_quick_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first,
                                         int32_t count, int16_t style, uq_quaternion* pose,
                                         gm_3d_point_type* points, float turn,
                                         JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    // The turn goes by address and is therefore applied even when it is 0. The points buffer must
    // hold the style's total for the range walked.
    return calc_with_turn(skeleton, first, count, style, pose, points, &turn, selection);
}

// The style argument is unnamed and ignored. The root is used as it stands in the pose, and two
// points are written for a joint taken.
int32_t skq_skeleton_quick_sticks_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first,
                                                int32_t count, int16_t, uq_quaternion* pose,
                                                gm_3d_point_type* points,
                                                JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return calc_with_turn(skeleton, first, count, SKQ_STYLE_STICKS, pose, points, nullptr, selection);
}

// Writes eight corners for a joint taken, so a full walk needs room for eight times the number of
// entries. The style argument is ignored here too.
int32_t skq_skeleton_quick_bounding_boxes_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                        int32_t first, int32_t count, int16_t,
                                                        uq_quaternion* pose, gm_3d_point_type* points,
                                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return calc_with_turn(skeleton, first, count, SKQ_STYLE_BOXES, pose, points, nullptr, selection);
}

// One point for a joint taken: with a null selection, points[k] is the pivot of entry first + k.
int32_t skq_skeleton_quick_pivot_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first,
                                               int32_t count, int16_t, uq_quaternion* pose,
                                               gm_3d_point_type* points,
                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return calc_with_turn(skeleton, first, count, SKQ_STYLE_PIVOTS, pose, points, nullptr, selection);
}

// The lowest-point search on the real matrix stack, kept for walks the column form declines. It
// answers 0 for bad input or lack of memory, and 16384 with joint -1 when nothing lower was found,
// so a caller has to tell an empty figure by the joint and not by the value.
int16_t skq_skeleton_pin_to_floor_y_through_stack_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                        uq_quaternion* pose, int16_t style, int16_t* joint)
{
    if (joint) *joint = -1;
    if (!style_has_source(style) || !pose) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    if (!record) return 0;
    const int32_t entries = dt_data_element_count_get_f(record);
    struct Candidate {
        int16_t low;
        int16_t high;
        int16_t matrix[4][4];
        uint8_t candidate;
    };
    // Two words, sixteen matrix words and one byte make 37 bytes, padded to 38 because the struct
    // is aligned to 2.
    static_assert(sizeof(Candidate) == 38);
    // Room for at least one candidate, so the request is not for 0 bytes. The memory comes
    // cleared, which leaves unvisited joints marked as no candidate.
    Candidate* candidates = reinterpret_cast<Candidate*>(mm_pointer_create_clear_f(int32_t(sizeof(Candidate)) * (entries > 0 ? entries : 1)));
    if (!candidates) {
        em_error_reset();
        return 0;
    }
    dt_data_lock(record);
    // The search runs from the identity on a level of its own, so the result is in the figure's
    // own space and the caller's matrix is back after the pop.
    um_push();
    um_identity();
    int16_t lowest_top = 16384;
    for (int32_t i = 0; i < entries; ++i) {
        const SKQ_JOINT_INFO_TYPE_STRUCT e = *entry_ptr(record, i);
        place_joint(e, pose);
        // Only joints that have points in the style can hold the lowest point; a joint
        // without a part object has an empty box at its origin and must not cull others.
        const int32_t n = e.number_of_points[style];
        if (n > 0) {
            UN_COORD3 corners[8];
            std::memcpy(corners, e.extents, sizeof(corners));
            int16_t low, high;
            um_xform_find_min_max_y(corners, 8, &low, &high);
            // The lowest box top so far is a bound: that joint's points already lie at or below
            // it. With boxes 0 to 100, 20 to 60 and 70 to 90 in this order, the bound falls to 100
            // and then 60, and the third box, starting at 70, cannot hold the lowest point.
            if (low <= lowest_top) {
                candidates[i].low = low;
                candidates[i].high = high;
                // The matrix is saved because the walk overwrites this stack level before the
                // second pass needs it.
                um_get(candidates[i].matrix);
                candidates[i].candidate = 1;
                if (high < lowest_top) lowest_top = high;
            }
        }
        pop_levels(e.pop_count);
    }
    int16_t best = 16384;
    for (int32_t i = 0; i < entries; ++i) {
        // Tested again with the final bound, as a joint accepted early may have been ruled out
        // later. A first box of 500 to 800 is accepted, but drops out here once another box top
        // has brought the bound to 60.
        if (!candidates[i].candidate || candidates[i].low > lowest_top) continue;
        const SKQ_JOINT_INFO_TYPE_STRUCT* e = entry_ptr(record, i);
        int32_t n = 0;
        UN_COORD3* source = candidate_points(skeleton, *e, style, &n);
        if (!source) continue;
        um_load(candidates[i].matrix);
        const int16_t y = um_xform_find_min_y(source, n);
        // Strictly less, so on a tie the joint that comes first in the record is the one reported.
        if (y < best) {
            best = y;
            if (joint) *joint = e->id;
        }
    }
    um_pop();
    dt_data_unlock(record);
    mm_pointer_dispose(reinterpret_cast<char*>(candidates));
    return best;
}

namespace {

// The lowest-point search needs nothing of a joint's matrix but column 1 (m[0..3][1]):
// a point's y is read from it alone, and a translation or a rotation multiplied on
// before the matrix makes the new column 1 from the old column 1 only. So the walk keeps
// four values a stack level, not sixteen, and each is worked out with the very integer
// steps of the whole stack (um_translate, uq_multmatrix, um_column): the same lowest
// point to the bit, for about a quarter of the work of every frame pinned to the floor.
using y_column = int16_t[4];

// Values carry 14 fraction bits, 16384 being 1. With the column 0, 16384, 0, 50 a point with y 200
// gives 200 + 50 = 250. The products are shifted one by one before the sum; shifting the sum
// instead would round differently from the matrix stack.
inline int16_t column_y(const y_column c, const UN_COORD3& p)
{
    return int16_t(((int32_t(p.x) * c[0]) >> 14) + ((int32_t(p.y) * c[1]) >> 14) + ((int32_t(p.z) * c[2]) >> 14) +
                   c[3]);
}

// um_translate's row 3, column 1.
inline void column_translate(y_column c, const UN_COORD3& offset)
{
    // Must run before column_rotate, since the offset is measured along the parent's axes and
    // needs the first three values as they were.
    c[3] = int16_t(c[3] + ((int32_t(offset.x) * c[0]) >> 14) + ((int32_t(offset.y) * c[1]) >> 14) +
                   ((int32_t(offset.z) * c[2]) >> 14));
}

// uq_multmatrix's rows 0 to 2, column 1: each product cut to 16 bits before the sum,
// as there.
inline void column_rotate(y_column c, uq_quaternion q)
{
    int16_t r[3][3];
    uq_rotation_rows_get(q, r);
    auto mult = [](int16_t a, int16_t b) { return int16_t((int32_t(a) * int32_t(b)) >> 14); };
    // The old values are saved because each of the three results needs all of them.
    const int16_t c0 = c[0], c1 = c[1], c2 = c[2];
    // Row by row, written out: with constant indices the rows stay in registers.
    c[0] = int16_t(mult(r[0][0], c0) + mult(r[0][1], c1) + mult(r[0][2], c2));
    c[1] = int16_t(mult(r[1][0], c0) + mult(r[1][1], c1) + mult(r[1][2], c2));
    c[2] = int16_t(mult(r[2][0], c0) + mult(r[2][1], c1) + mult(r[2][2], c2));
}

// The lowest and highest y of a joint's eight box corners. In a box (the gather marks
// one) each of the three terms of a corner's y has two values, and where the sums cannot
// leave 16 bits the lowest corner is the lowest term of each (and the highest the
// highest): six products in place of 24. Corners of another shape, or sums that could
// wrap, are worked out corner by corner.
void box_y_range(const y_column c, const SKQ_JOINT_INFO_TYPE_STRUCT& e, int16_t* low, int16_t* high)
{
    UN_COORD3 corners[8];
    std::memcpy(corners, e.extents, sizeof corners);
    if (e.extents_box || extents_are_box(e)) {
        // The terms stay in 32 bits here, so a sum that would not fit in 16 can be seen before it
        // is cut. With y corners 0 and 40, flat x and z at 0, and the column 0, 16384, 0, 5, the
        // least is 5 and the most 45.
        auto term = [](int16_t p, int16_t m) { return (int32_t(p) * m) >> 14; };
        const int32_t x0 = term(corners[0].x, c[0]), x1 = term(corners[1].x, c[0]);
        const int32_t y0 = term(corners[0].y, c[1]), y1 = term(corners[2].y, c[1]);
        const int32_t z0 = term(corners[0].z, c[2]), z1 = term(corners[4].z, c[2]);
        const int32_t least = std::min(x0, x1) + std::min(y0, y1) + std::min(z0, z1) + c[3];
        const int32_t most = std::max(x0, x1) + std::max(y0, y1) + std::max(z0, z1) + c[3];
        if (least >= INT16_MIN && most <= INT16_MAX) {
            // The search starts from 16384 and -16384, as the corner-by-corner one does.
            *low = int16_t(std::min(least, int32_t(16384)));
            *high = int16_t(std::max(most, int32_t(-16384)));
            return;
        }
    }
    *low = 16384;
    *high = -16384;
    // column_y wraps at 16 bits, and the corner form keeps that wrap so that its choice of
    // candidates agrees with the whole stack.
    for (const UN_COORD3& corner : corners) {
        const int16_t y = column_y(c, corner);
        if (y < *low) *low = y;
        if (y > *high) *high = y;
    }
}

// Fourteen bytes a joint with padding, against 38 when the whole matrix is kept.
struct floor_candidate {
    int16_t low;
    int16_t high;
    y_column column;
    uint8_t candidate;
};

// The first pass by columns: every joint with points in the style whose box may reach
// below the highest box top seen so far is a candidate. False, with nothing changed,
// where the whole stack would fail or end elsewhere (no stack, pushes beyond its top,
// pops below the walk's first level or a walk that does not come back to it): the
// general path then gives those cases as they always were, errors and all.
bool floor_candidates_by_columns(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t entries, uq_quaternion* pose,
                                 int16_t style, floor_candidate* candidates, int16_t* lowest_top)
{
    if (!um_stack_ptr) return false;
    // Takes the level a push on the real stack would have used, without touching that stack.
    // Counting with the real level numbers makes the depth limit fall at the same joint as it
    // would there.
    const int32_t first_level = um_top_of_stack_get_f() + 1;
    if (first_level >= UM_STACK_LEVELS) return false;
    y_column levels[UM_STACK_LEVELS];
    int32_t level = first_level;
    // Column 1 of the identity.
    levels[level][0] = 0;
    levels[level][1] = 16384;
    levels[level][2] = 0;
    levels[level][3] = 0;
    int16_t top = 16384;
    const SKQ_JOINT_INFO_TYPE_STRUCT* const first = entries > 0 ? entry_ptr(record, 0) : nullptr;
    for (int32_t i = 0; i < entries; ++i) {
        const SKQ_JOINT_INFO_TYPE_STRUCT* e = first + i;
        if (e->push) {
            if (level >= UM_STACK_LEVELS - 1) return false;
            std::memcpy(levels[level + 1], levels[level], sizeof(y_column));
            ++level;
        }
        // Works in place on the current level, so the joint's children find its column there, just
        // as they would find the matrix on top of the stack.
        int16_t* c = levels[level];
        column_translate(c, e->unit_offset);
        column_rotate(c, pose[e->id]);
        if (e->number_of_points[style] > 0) {
            int16_t low, high;
            box_y_range(c, *e, &low, &high);
            if (low <= top) {
                floor_candidate& f = candidates[i];
                f.low = low;
                f.high = high;
                std::memcpy(f.column, c, sizeof(y_column));
                f.candidate = 1;
                if (high < top) top = high;
            }
        }
        const int16_t pops = e->pop_count;
        if (pops != 0) {
            // The walk may return to its first level but not go below it: from level 3 with first
            // level 1, two pops are accepted and three are refused.
            if (pops < 0 || level - pops < first_level) return false;
            level -= pops;
        }
    }
    if (level != first_level) return false;
    *lowest_top = top;
    return true;
}

} // namespace

// Gives the same lowest point as the search through the stack, by way of columns, with the same
// answers for failure: 0 for bad input or no memory, 16384 with joint -1 for a figure without
// points.
int16_t skq_skeleton_pin_to_floor_y_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                                          int16_t style, int16_t* joint)
{
    if (joint) *joint = -1;
    if (!style_has_source(style) || !pose) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    if (!record) return 0;
    const int32_t entries = dt_data_element_count_get_f(record);
    floor_candidate* candidates = reinterpret_cast<floor_candidate*>(
        mm_pointer_create_clear_f(int32_t(sizeof(floor_candidate)) * (entries > 0 ? entries : 1)));
    if (!candidates) {
        em_error_reset();
        return 0;
    }
    dt_data_lock(record);
    int16_t lowest_top = 16384;
    // On false the candidates may be partly filled. They are thrown away and the record unlocked
    // first, as the stack search takes its own lock and its own memory.
    if (!floor_candidates_by_columns(record, entries, pose, style, candidates, &lowest_top)) {
        dt_data_unlock(record);
        mm_pointer_dispose(reinterpret_cast<char*>(candidates));
        return skq_skeleton_pin_to_floor_y_through_stack_get_f(skeleton, pose, style, joint);
    }
    int16_t best = 16384;
    for (int32_t i = 0; i < entries; ++i) {
        const floor_candidate& f = candidates[i];
        if (!f.candidate || f.low > lowest_top) continue;
        const SKQ_JOINT_INFO_TYPE_STRUCT* e = entry_ptr(record, i);
        int32_t n = 0;
        // Looked up only for joints that survived both box tests, so the points of the rest of the
        // figure are not read.
        const UN_COORD3* source = candidate_points(skeleton, *e, style, &n);
        if (!source) continue;
        int16_t y = 16384;
        for (int32_t k = 0; k < n; ++k) {
            const int16_t v = column_y(f.column, source[k]);
            if (v < y) y = v;
        }
        if (y < best) {
            best = y;
            if (joint) *joint = e->id;
        }
    }
    dt_data_unlock(record);
    mm_pointer_dispose(reinterpret_cast<char*>(candidates));
    return best;
}

namespace {

// The first pass by columns for several poses side by side: the same steps as
// floor_candidates_by_columns, lane by lane, with the walk's shape (pushes, pops,
// offsets, boxes) read once for all of them. A joint's column comes from its parent's
// through a run of dependent steps; with a pose a lane, eight of them go at once.
// Each entry's row keeps every lane's box range and column, and whether it is a
// candidate there (all ones) or not (0).
struct floor_row {
    // One array for each value, with the lanes side by side, so a single load or store moves a
    // value for eight poses. The SSE2 code writes eight numbers into each array, so
    // SKQ_FLOOR_LANES must not be below 8.
    int16_t low[SKQ_FLOOR_LANES];
    int16_t high[SKQ_FLOOR_LANES];
    int16_t column[4][SKQ_FLOOR_LANES];
    int16_t candidate[SKQ_FLOOR_LANES];
};

// A lane's box range where the quick form may not hold (corners of another shape, or
// sums that could leave 16 bits): box_y_range itself.
void lane_box_range(const SKQ_JOINT_INFO_TYPE_STRUCT& e, floor_row& row, int32_t l)
{
    // Reads the column back from the row, so the caller has to store it there first. Only lane l
    // of the range is changed.
    const y_column c = {row.column[0][l], row.column[1][l], row.column[2][l], row.column[3][l]};
    box_y_range(c, e, &row.low[l], &row.high[l]);
}

#if defined(__SSE2__)

// The low 16 bits of (a * b) >> 14 in each lane, which is what int16_t((int32_t(a) * b)
// >> 14) keeps: bits 14 to 29 of the product, from its high and low halves.
inline __m128i mult16(__m128i a, __m128i b)
{
    // For 16384 times 16384 the product is 2 to the 28th: the high half is 4096, shifted to 16384,
    // and the low half adds 0, which is 1 times 1 at this scale.
    return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(a, b), 2), _mm_srli_epi16(_mm_mullo_epi16(a, b), 14));
}

// uq_rotation_rows_get's twice: the low 16 bits of v * 2.
inline __m128i twice16(__m128i v)
{
    return _mm_slli_epi16(v, 1);
}

// (p * m) >> 14 in 32 bits, for the low and the high four lanes.
inline void term32(__m128i p, __m128i m, __m128i* low4, __m128i* high4)
{
    // Interleaving the low and high halves rebuilds the full 32-bit products, lanes 0 to 3 in one
    // register and 4 to 7 in the other. The arithmetic shift keeps the sign and rounds down, as
    // the scalar shift does.
    const __m128i lo = _mm_mullo_epi16(p, m), hi = _mm_mulhi_epi16(p, m);
    *low4 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 14);
    *high4 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 14);
}

// The mask must be all ones or all zeros in a lane, as the compare instructions leave it; other
// values would mix bits of both choices.
inline __m128i select16(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

struct lane_columns {
    __m128i c[4];
};

// The eight lanes' quaternions of joint `id`, as w, x, y and z across the lanes.
inline void quaternions_load(uq_quaternion* const* poses, int16_t id, __m128i* w, __m128i* x, __m128i* y,
                             __m128i* z)
{
    // Reads 8 bytes for a lane, a quaternion being four 16-bit numbers in the order w, x, y, z.
    // All eight pose pointers must be valid, including those of unused lanes.
    __m128i q[SKQ_FLOOR_LANES];
    for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l) q[l] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(poses[l] + id));
    // A transpose in three rounds. The first gives w0 w1 x0 x1 y0 y1 z0 z1, the second w0 to w3
    // followed by x0 to x3, and the last joins the halves into w0 to w7.
    const __m128i a01 = _mm_unpacklo_epi16(q[0], q[1]), a23 = _mm_unpacklo_epi16(q[2], q[3]);
    const __m128i a45 = _mm_unpacklo_epi16(q[4], q[5]), a67 = _mm_unpacklo_epi16(q[6], q[7]);
    const __m128i wx03 = _mm_unpacklo_epi32(a01, a23), yz03 = _mm_unpackhi_epi32(a01, a23);
    const __m128i wx47 = _mm_unpacklo_epi32(a45, a67), yz47 = _mm_unpackhi_epi32(a45, a67);
    *w = _mm_unpacklo_epi64(wx03, wx47);
    *x = _mm_unpackhi_epi64(wx03, wx47);
    *y = _mm_unpacklo_epi64(yz03, yz47);
    *z = _mm_unpackhi_epi64(yz03, yz47);
}

// column_translate and column_rotate in every lane.
inline void lanes_place(__m128i* c, const UN_COORD3& offset, __m128i w, __m128i x, __m128i y, __m128i z)
{
    // The translation comes first because it needs the first three values before the rotation
    // below replaces them.
    c[3] = _mm_add_epi16(c[3], _mm_add_epi16(_mm_add_epi16(mult16(_mm_set1_epi16(offset.x), c[0]),
                                                           mult16(_mm_set1_epi16(offset.y), c[1])),
                                             mult16(_mm_set1_epi16(offset.z), c[2])));
    // 8192 is one half, so twice (half - y*y - z*z) is the usual 1 - 2(y*y + z*z). For w 16384 and
    // x, y, z 0 the diagonal comes to 16384 and the rest to 0, which leaves the column as it was.
    // The doubling must follow the subtraction to keep the scalar code's rounding.
    const __m128i half = _mm_set1_epi16(8192);
    const __m128i e = mult16(x, x), f = mult16(y, y), g = mult16(z, z);
    const __m128i xy = mult16(x, y), zw = mult16(z, w), yz = mult16(y, z), xw = mult16(x, w);
    const __m128i xz = mult16(x, z), yw = mult16(y, w);
    const __m128i r00 = twice16(_mm_sub_epi16(_mm_sub_epi16(half, f), g));
    const __m128i r11 = twice16(_mm_sub_epi16(_mm_sub_epi16(half, e), g));
    const __m128i r22 = twice16(_mm_sub_epi16(_mm_sub_epi16(half, e), f));
    const __m128i r01 = twice16(_mm_add_epi16(xy, zw)), r10 = twice16(_mm_sub_epi16(xy, zw));
    const __m128i r12 = twice16(_mm_add_epi16(yz, xw)), r21 = twice16(_mm_sub_epi16(yz, xw));
    const __m128i r20 = twice16(_mm_add_epi16(xz, yw)), r02 = twice16(_mm_sub_epi16(xz, yw));
    const __m128i c0 = c[0], c1 = c[1], c2 = c[2];
    c[0] = _mm_add_epi16(_mm_add_epi16(mult16(r00, c0), mult16(r01, c1)), mult16(r02, c2));
    c[1] = _mm_add_epi16(_mm_add_epi16(mult16(r10, c0), mult16(r11, c1)), mult16(r12, c2));
    c[2] = _mm_add_epi16(_mm_add_epi16(mult16(r20, c0), mult16(r21, c1)), mult16(r22, c2));
}

// box_y_range's quick form in every lane: the lowest term of each axis is the term of the
// lower coordinate where the column's entry is 0 or more and of the higher one where it
// is below 0, as (p * m) >> 14 rises with p for m >= 0 and falls for m < 0. Lanes whose
// sums could leave 16 bits come back in `wide` (all ones) for the corner-by-corner form.
inline void lanes_box_range(const SKQ_JOINT_INFO_TYPE_STRUCT& e, const __m128i* c, __m128i* low, __m128i* high,
                            __m128i* wide)
{
    UN_COORD3 corners[8];
    std::memcpy(corners, e.extents, sizeof corners);
    const int16_t lows[3] = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[2].y),
                             std::min(corners[0].z, corners[4].z)};
    const int16_t highs[3] = {std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[2].y),
                              std::max(corners[0].z, corners[4].z)};
    const __m128i zero = _mm_setzero_si128();
    // Pairing a value with itself and shifting right by 16 widens it to 32 bits with its sign.
    // Both sums start from the translation.
    __m128i least_lo = _mm_srai_epi32(_mm_unpacklo_epi16(c[3], c[3]), 16);
    __m128i least_hi = _mm_srai_epi32(_mm_unpackhi_epi16(c[3], c[3]), 16);
    __m128i most_lo = least_lo, most_hi = least_hi;
    for (int axis = 0; axis < 3; ++axis) {
        const __m128i negative = _mm_cmplt_epi16(c[axis], zero);
        const __m128i lo_p = _mm_set1_epi16(lows[axis]), hi_p = _mm_set1_epi16(highs[axis]);
        __m128i a, b;
        // With y from 10 to 30 and a column entry of -16384, the least comes from the higher
        // coordinate, -30, and the most from the lower one, -10.
        term32(select16(negative, hi_p, lo_p), c[axis], &a, &b);
        least_lo = _mm_add_epi32(least_lo, a);
        least_hi = _mm_add_epi32(least_hi, b);
        term32(select16(negative, lo_p, hi_p), c[axis], &a, &b);
        most_lo = _mm_add_epi32(most_lo, a);
        most_hi = _mm_add_epi32(most_hi, b);
    }
    // In 16 bits exactly where the least is -32768 or more and the most 32767 or less.
    const __m128i least = _mm_packs_epi32(least_lo, least_hi), most = _mm_packs_epi32(most_lo, most_hi);
    // Compared on the 32-bit sums, because the pack above saturates: a sum of 40000 becomes 32767
    // there and no longer shows that it was out of range. The masks themselves pack unchanged.
    const __m128i below = _mm_packs_epi32(_mm_cmplt_epi32(least_lo, _mm_set1_epi32(INT16_MIN)),
                                          _mm_cmplt_epi32(least_hi, _mm_set1_epi32(INT16_MIN)));
    const __m128i above = _mm_packs_epi32(_mm_cmpgt_epi32(most_lo, _mm_set1_epi32(INT16_MAX)),
                                          _mm_cmpgt_epi32(most_hi, _mm_set1_epi32(INT16_MAX)));
    *wide = _mm_or_si128(below, above);
    // The search starts from 16384 and -16384, as the corner-by-corner one does.
    *low = _mm_min_epi16(least, _mm_set1_epi16(16384));
    *high = _mm_max_epi16(most, _mm_set1_epi16(-16384));
}

// Fills a row for each joint with points in the style and writes the bounds to top only when the
// whole walk succeeds. The checks on depth and pops serve all lanes together, since the poses
// share one skeleton.
bool floor_candidates_by_columns_lanes(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t entries,
                                       uq_quaternion* const* poses, int16_t style, floor_row* rows, int16_t* top)
{
    if (!um_stack_ptr) return false;
    const int32_t first_level = um_top_of_stack_get_f() + 1;
    if (first_level >= UM_STACK_LEVELS) return false;
    lane_columns levels[UM_STACK_LEVELS];
    int32_t level = first_level;
    levels[level].c[0] = _mm_setzero_si128();
    levels[level].c[1] = _mm_set1_epi16(16384);
    levels[level].c[2] = _mm_setzero_si128();
    levels[level].c[3] = _mm_setzero_si128();
    __m128i lowest_top = _mm_set1_epi16(16384);
    const SKQ_JOINT_INFO_TYPE_STRUCT* const first = entries > 0 ? entry_ptr(record, 0) : nullptr;
    for (int32_t i = 0; i < entries; ++i) {
        const SKQ_JOINT_INFO_TYPE_STRUCT* e = first + i;
        if (e->push) {
            if (level >= UM_STACK_LEVELS - 1) return false;
            levels[level + 1] = levels[level];
            ++level;
        }
        __m128i w, x, y, z;
        // Loaded and applied for joints without points as well, because their children's columns
        // start from this one.
        quaternions_load(poses, e->id, &w, &x, &y, &z);
        __m128i* c = levels[level].c;
        lanes_place(c, e->unit_offset, w, x, y, z);
        floor_row& row = rows[i];
        // A joint without points leaves its row as the cleared memory had it, with candidate 0 in
        // all lanes.
        if (e->number_of_points[style] > 0) {
            for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(row.column[k]), c[k]);
            // With `wide` all ones at first, a joint whose corners are not a box sends every lane
            // to the corner-by-corner form below.
            __m128i low = _mm_set1_epi16(16384), high = _mm_set1_epi16(-16384), wide = _mm_set1_epi16(-1);
            if (e->extents_box || extents_are_box(*e)) lanes_box_range(*e, c, &low, &high, &wide);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row.low), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row.high), high);
            if (_mm_movemask_epi8(wide) != 0) {
                int16_t lanes_wide[SKQ_FLOOR_LANES];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes_wide), wide);
                for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l)
                    if (lanes_wide[l]) lane_box_range(*e, row, l);
                low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.low));
                high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.high));
            }
            // A candidate where the box reaches the lowest top seen so far; its top
            // then lowers that one.
            const __m128i candidate = _mm_xor_si128(_mm_cmpgt_epi16(low, lowest_top), _mm_set1_epi16(-1));
            // A lane where the joint is no candidate keeps its bound. The others take the smaller
            // of bound and box top, as the comparison in the scalar walk does.
            lowest_top = select16(candidate, _mm_min_epi16(lowest_top, high), lowest_top);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row.candidate), candidate);
        }
        const int16_t pops = e->pop_count;
        if (pops != 0) {
            if (pops < 0 || level - pops < first_level) return false;
            level -= pops;
        }
    }
    if (level != first_level) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(top), lowest_top);
    return true;
}

#else

// The same walk in plain code for builds without SSE2. Here top is written as the walk goes, so on
// false it holds nothing of use.
bool floor_candidates_by_columns_lanes(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t entries,
                                       uq_quaternion* const* poses, int16_t style, floor_row* rows, int16_t* top)
{
    if (!um_stack_ptr) return false;
    const int32_t first_level = um_top_of_stack_get_f() + 1;
    if (first_level >= UM_STACK_LEVELS) return false;
    y_column levels[UM_STACK_LEVELS][SKQ_FLOOR_LANES];
    int32_t level = first_level;
    for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l) {
        int16_t* c = levels[level][l];
        c[0] = 0;
        c[1] = 16384;
        c[2] = 0;
        c[3] = 0;
        top[l] = 16384;
    }
    const SKQ_JOINT_INFO_TYPE_STRUCT* const first = entries > 0 ? entry_ptr(record, 0) : nullptr;
    for (int32_t i = 0; i < entries; ++i) {
        const SKQ_JOINT_INFO_TYPE_STRUCT* e = first + i;
        if (e->push) {
            if (level >= UM_STACK_LEVELS - 1) return false;
            std::memcpy(levels[level + 1], levels[level], sizeof levels[level]);
            ++level;
        }
        const bool has_points = e->number_of_points[style] > 0;
        floor_row& row = rows[i];
        for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l) {
            int16_t* c = levels[level][l];
            column_translate(c, e->unit_offset);
            column_rotate(c, poses[l][e->id]);
            // The column has been moved on already; only the box and the candidate test are left
            // out for a joint without points.
            if (!has_points) continue;
            for (int k = 0; k < 4; ++k) row.column[k][l] = c[k];
            lane_box_range(*e, row, l);
            if (row.low[l] <= top[l]) {
                // -1 is all ones in 16 bits, the same mark the SSE2 walk stores.
                row.candidate[l] = -1;
                if (row.high[l] < top[l]) top[l] = row.high[l];
            }
        }
        const int16_t pops = e->pop_count;
        if (pops != 0) {
            if (pops < 0 || level - pops < first_level) return false;
            level -= pops;
        }
    }
    return level == first_level;
}

#endif

} // namespace

namespace {

// The lowest y of a joint's n points (n > 0) in each lane taken, from that lane's column:
// column_y point by point, the least of them, 16384 the most.
#if defined(__SSE2__)
void lanes_points_lowest(const UN_COORD3* source, int32_t n, const floor_row& row, const bool* take, int16_t* lowest)
{
    // Eight points at a time in every lane taken; a last part of a group repeats the
    // joint's last point, which cannot change a least.
    __m128i columns[SKQ_FLOOR_LANES][4];
    __m128i least[SKQ_FLOOR_LANES];
    // Columns and least values are set up just for the lanes taken. The others stay uninitialised,
    // so the loops below must skip them by the same test.
    for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l) {
        if (!take[l]) continue;
        for (int k = 0; k < 4; ++k) columns[l][k] = _mm_set1_epi16(row.column[k][l]);
        least[l] = _mm_set1_epi16(16384);
    }
    for (int32_t k = 0; k < n; k += 8) {
        alignas(16) int16_t xs[8], ys[8], zs[8];
        for (int32_t j = 0; j < 8; ++j) {
            // With 10 points the second group holds points 8 and 9 and then point 9 six times
            // more.
            const UN_COORD3& p = source[std::min(k + j, n - 1)];
            xs[j] = p.x;
            ys[j] = p.y;
            zs[j] = p.z;
        }
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(xs));
        const __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(ys));
        const __m128i z = _mm_load_si128(reinterpret_cast<const __m128i*>(zs));
        for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l) {
            if (!take[l]) continue;
            const __m128i* c = columns[l];
            // These additions wrap at 16 bits, which gives the same value as column_y's cut of its
            // 32-bit sum.
            const __m128i v = _mm_add_epi16(
                _mm_add_epi16(_mm_add_epi16(mult16(x, c[0]), mult16(y, c[1])), mult16(z, c[2])), c[3]);
            least[l] = _mm_min_epi16(least[l], v);
        }
    }
    // Each lane still holds eight partial minima, one per position in the group; the smallest of
    // them is the joint's lowest y. Lanes not taken leave their place in lowest unwritten.
    for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l) {
        if (!take[l]) continue;
        alignas(16) int16_t values[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), least[l]);
        lowest[l] = *std::min_element(values, values + 8);
    }
}
#else
void lanes_points_lowest(const UN_COORD3* source, int32_t n, const floor_row& row, const bool* take, int16_t* lowest)
{
    for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l) {
        if (!take[l]) continue;
        const y_column c = {row.column[0][l], row.column[1][l], row.column[2][l], row.column[3][l]};
        int16_t y = 16384;
        for (int32_t k = 0; k < n; ++k) {
            const int16_t v = column_y(c, source[k]);
            if (v < y) y = v;
        }
        lowest[l] = y;
    }
}
#endif

} // namespace

// Searches up to SKQ_FLOOR_LANES poses of one skeleton together. On true, lowest holds count
// values, 16384 where a pose has no lower point; on false it is untouched. There is no fallback to
// the stack search here, so false leaves the caller to search pose by pose. The joint with the
// lowest point is not reported.
bool skq_skeleton_pin_to_floor_y_lanes_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* const* poses,
                                             int32_t count, int16_t style, int16_t* lowest)
{
    if (count <= 0 || count > SKQ_FLOOR_LANES || !poses || !lowest || !style_has_source(style)) return false;
    // Lanes past the last pose repeat the first: they are walked and never read.
    uq_quaternion* lanes[SKQ_FLOOR_LANES];
    for (int32_t l = 0; l < SKQ_FLOOR_LANES; ++l) {
        lanes[l] = poses[l < count ? l : 0];
        if (!lanes[l]) return false;
    }
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    if (!record) return false;
    const int32_t entries = dt_data_element_count_get_f(record);
    const int32_t rows_made = entries > 0 ? entries : 1;
    // Worked out in 64 bits, because the memory request takes a 32-bit size and the product could
    // overflow it.
    if (int64_t(rows_made) * int64_t(sizeof(floor_row)) > INT32_MAX) return false;
    floor_row* rows =
        reinterpret_cast<floor_row*>(mm_pointer_create_clear_f(int32_t(sizeof(floor_row)) * rows_made));
    if (!rows) {
        em_error_reset();
        return false;
    }
    int16_t top[SKQ_FLOOR_LANES];
    dt_data_lock(record);
    if (!floor_candidates_by_columns_lanes(record, entries, lanes, style, rows, top)) {
        dt_data_unlock(record);
        mm_pointer_dispose(reinterpret_cast<char*>(rows));
        return false;
    }
    int16_t best[SKQ_FLOOR_LANES];
    for (int32_t l = 0; l < count; ++l) best[l] = 16384;
    for (int32_t i = 0; i < entries; ++i) {
        const floor_row& row = rows[i];
        bool any = false;
        // Only the real poses count. The repeated lanes beyond them are also candidates, but must
        // not cause a look at a joint's points.
        for (int32_t l = 0; l < count; ++l) any = any || (row.candidate[l] && row.low[l] <= top[l]);
        if (!any) continue;
        // A joint's points are found once for every pose that has it as a candidate.
        int32_t n = 0;
        const UN_COORD3* source = candidate_points(skeleton, *entry_ptr(record, i), style, &n);
        if (!source) continue;
        // Starts all false, which keeps the lanes past count out of the point search.
        bool take[SKQ_FLOOR_LANES] = {};
        for (int32_t l = 0; l < count; ++l) take[l] = row.candidate[l] && row.low[l] <= top[l];
        int16_t y[SKQ_FLOOR_LANES];
        lanes_points_lowest(source, n, row, take, y);
        for (int32_t l = 0; l < count; ++l)
            if (take[l] && y[l] < best[l]) best[l] = y[l];
    }
    dt_data_unlock(record);
    mm_pointer_dispose(reinterpret_cast<char*>(rows));
    std::memcpy(lowest, best, sizeof(int16_t) * size_t(count));
    return true;
}

// ---- drawing ----

int16_t skd_body_scale_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, float height)
{
    const double default_height = sk_skeleton_default_height_get_f(skeleton);
    const double unitize = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    // A height of 0 or less, or a skeleton without sizes, has no scale: the divisor
    // would be infinite or undefined.
    if (!(height > 0.0f) || !(default_height > 0.0) || !(unitize > 0.0)) return 1;
    // The scale is an integer divisor, so a taller figure has a smaller one. With 100 units per
    // meter, gm_3d_scale_divisor_x_y 1, a unitize factor of 1 and the default height it is 100 *
    // 16384 / 100 = 16384; at twice the height it is 8192.
    const double d = double(sk_skeleton_units_per_meter_get_f(skeleton)) * 16384.0 * gm_3d_scale_divisor_x_y /
                     (unitize * 100.0 * (double(height) / default_height));
    // Written as a negated test so that an undefined result also ends at 1. The limits keep the
    // divisor within 16 bits and never 0.
    if (!(d >= 1.0)) return 1;
    if (d > 32767.0) return 32767;
    return int16_t(d);
}

// Scales in place and turns y and z round while x keeps its direction; the origin's y and z are
// subtracted to match. Division drops the fraction toward 0: with divisor 4 and an origin of 3, an
// x of 10 gives 2 + 3 = 5 and a y of 10 gives -2 - 3 = -5.
int32_t skd_scale_and_transform(gm_3d_point_type* points, int32_t count, int16_t divisor,
                                gm_3d_point_type* origin)
{
    if (divisor == 0) divisor = 1;
    for (int32_t i = 0; i < count; ++i) {
        points[i].x = points[i].x / divisor + origin->x;
        points[i].y = -points[i].y / divisor - origin->y;
        points[i].z = -points[i].z / divisor - origin->z;
    }
    return count;
}

void skq_joint_color_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t color_mode,
                         DT_DATA_HEADER_TYPE_STRUCT** color_table)
{
    if (color_mode == 2) {
        // In mode 2 the color changes only at the joint that starts a range, and the joints after
        // it are drawn in whatever color is still set. The result therefore depends on drawing the
        // joints in record order.
        if (sjr_joint_range_start_joint_get_f(skeleton, joint) == joint)
            gm_color_foreground_set(skj_joint_color_index_get_f(skeleton, joint));
    } else if (color_mode == 1 && color_table) {
        gm_color_type color{};
        // A joint without an entry in the table leaves the foreground color of the joint before
        // it.
        if (skj_joint_color_table_entry_get(skeleton, joint, color_table, &color))
            gm_color_rgb_foreground_set(&color);
    }
}

// The points must be those of the range alone, two for each entry from first on, made without a
// selection. This differs from the other styles, where points are found by their place in the
// whole record.
void skq_skeleton_quick_sticks_points_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first,
                                           int32_t count, gm_3d_point_type* points, int32_t point_count,
                                           gm_2d_rect_type* bounds, int16_t color_mode,
                                           DT_DATA_HEADER_TYPE_STRUCT** color_table,
                                           gm_2d_point_type** points_2d,
                                           JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t line_size)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_f(skeleton);
    if (!record || point_count <= 0) return;
    const int32_t need = point_count * int32_t(sizeof(gm_2d_point_type));
    if (!sticks_2d_hndl) {
        sticks_2d_hndl = mm_handle_create_f(need);
        if (!sticks_2d_hndl) return;
    } else if (mm_handle_size_get_f(sticks_2d_hndl) < need && mm_handle_size_set_e(sticks_2d_hndl, need)) {
        return;
    }
    // Taken after the buffer was made or grown, since resizing may move the block.
    gm_2d_point_type* flat = reinterpret_cast<gm_2d_point_type*>(*sticks_2d_hndl);
    // The caller gets a look into the module's own buffer. It must not dispose of it, and the next
    // sticks drawing overwrites it.
    if (points_2d) *points_2d = flat;
    gm_3d_to_2d_project(flat, points, point_count);
    // The count is passed in 16 bits, so with more than 32767 points the rectangle covers the
    // first 32767.
    if (bounds) gm_2d_points_rect_calc(flat, int16_t(point_count > 32767 ? 32767 : point_count), bounds);
    const int32_t entries = dt_data_element_count_get_f(record);
    int32_t end = first + count > entries ? entries : first + count;
    int32_t p = 0;
    // Stops at the end of the entries or when fewer than two points are left, so a short points
    // array is not read past its end.
    for (int32_t i = first < 0 ? 0 : first; i < end && p + 1 < point_count; ++i, p += 2) {
        const int16_t joint = entry_ptr(record, i)->id;
        if (color_mode) skq_joint_color_set(skeleton, joint, color_mode, color_table);
        const bool thick = selection && jts_joint_selection_get_f(selection, joint);
        od_off_screen_line_size_set(int16_t(thick ? line_size + 1 : line_size));
        od_off_screen_line_draw(flat[p], flat[p + 1]);
    }
}

// Sends sticks to their own function and hands the other styles joint by joint to the installed
// part drawing. Pivots have no function in this table, and for them, as for a function that is not
// installed, the loop may set colors but draws nothing.
void skq_skeleton_quick_points_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first, int32_t count,
                                    int16_t style, gm_3d_point_type* points, int32_t point_count,
                                    gm_2d_rect_type* bounds, int16_t color_mode,
                                    DT_DATA_HEADER_TYPE_STRUCT** color_table,
                                    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t line_size)
{
    if (style == SKQ_STYLE_STICKS) {
        skq_skeleton_quick_sticks_points_draw(skeleton, first, count, points, point_count, bounds, color_mode,
                                              color_table, nullptr, selection, line_size);
        return;
    }
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_f(skeleton);
    if (!record) return;
    skd_part_draw_function_type draw = nullptr;
    switch (style) {
    case SKQ_STYLE_BOXES: draw = skd_part_draw_functions.extents; break;
    case SKQ_STYLE_OUTLINE: draw = skd_part_draw_functions.outline; break;
    case SKQ_STYLE_CONTOURS: draw = skd_part_draw_functions.contours; break;
    case SKQ_STYLE_GEOMETRY: draw = skd_part_draw_functions.geometry; break;
    default: break;
    }
    SKD_PARAMS_TYPE_STRUCT parameters{};
    parameters.mode = SKD_MODE_DRAW;
    // A top of -32000 marks the rectangle as empty. The part functions extend it, and a figure of
    // which nothing was drawn returns it unchanged.
    parameters.bounds = {-32000, 0, 0, 0};
    parameters.line_size = line_size;
    const int32_t entries = dt_data_element_count_get_f(record);
    const int32_t end = first + count > entries ? entries : first + count;
    for (int32_t i = first < 0 ? 0 : first; i < end; ++i) {
        const SKQ_JOINT_INFO_TYPE_STRUCT e = *entry_ptr(record, i);
        if (color_mode) skq_joint_color_set(skeleton, e.id, color_mode, color_table);
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, e.id);
        if (!object || !draw) continue;
        // A joint deformed by another joint's object is skipped, while one that is its own base
        // goes on to be drawn.
        if (style == SKQ_STYLE_GEOMETRY && e.surfaces_base_joint_id != -1 && e.surfaces_base_joint_id != e.id)
            continue;
        // The index counts from the start of the record, so points must begin with entry 0 even
        // when first is later. A joint whose points would run past point_count is skipped whole.
        const int32_t start = e.start_point_index[style];
        if (start < 0 || start + e.number_of_points[style] > point_count) continue;
        const bool thick = selection && jts_joint_selection_get_f(selection, e.id);
        od_off_screen_line_size_set(int16_t(thick ? line_size + 1 : line_size));
        draw(object, points + start, &parameters);
    }
    if (bounds) *bounds = parameters.bounds;
}

// Draws the whole figure in one go: buffers, points, floor, scale, then lines. The order is fixed,
// as the floor needs unscaled points outside the view and the drawing needs scaled ones. True
// means the drawing was carried through, even with 0 points; false is given before anything is
// drawn. The location is read without a test and must not be null.
bool skq_skeleton_quick_draw_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                               coord3* location, float turn, float height, int16_t style,
                               gm_2d_rect_type* bounds, unsigned char pattern, int16_t line_size,
                               int16_t color_mode, DT_DATA_HEADER_TYPE_STRUCT** color_table,
                               unsigned char pin_to_floor, JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (em_error_occurred_f() || !skeleton || !pose || sk_skeleton_unlinked_get_f(skeleton)) return false;
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    if (!record) return false;
    if (style < 0 || style >= SKQ_STYLE_COUNT) return false;

    char** main_buffer = nullptr;
    char** temp_buffer = nullptr;
    int32_t n = 0;
    while (true) {
        // Read again on each turn, as the style may have changed. At least one point is asked for,
        // so an empty figure does not request an empty buffer.
        n = record_ptr(record)->number_of_points[style];
        main_buffer = skd_transformed_points_hndl_get_f(n > 0 ? n : 1);
        if (main_buffer && pin_to_floor) temp_buffer = skd_temp_transformed_points_hndl_get_f(n > 0 ? n : 1, n > 0 ? n : 1);
        if (main_buffer && (!pin_to_floor || temp_buffer)) break;
        // Not enough memory for this style: a cheaper one, the error forgotten.
        em_error_reset();
        // Geometry drops straight to outline and the others to the next lower style number. Below
        // 0 there is nothing cheaper left and the figure is not drawn here.
        style = style == SKQ_STYLE_GEOMETRY ? int16_t(SKQ_STYLE_OUTLINE) : int16_t(style - 1);
        if (style < 0) return false;
    }

    // The location is taken times 100 with the fraction dropped, then sent through the current
    // matrix. This has to happen before the identity is loaded for the floor step below.
    gm_3d_point_type origin = {int32_t(location->x * 100.0f), int32_t(location->y * 100.0f),
                               int32_t(location->z * 100.0f)};
    um_xform(&origin, 1, &origin);

    mm_handle_lock(main_buffer);
    gm_3d_point_type* points = reinterpret_cast<gm_3d_point_type*>(*main_buffer);
    int32_t written;
    // The pinned points are made under the identity, so that gm_3d_floor_y sees the figure in its
    // own upright space and not tilted by the view. The pop brings the caller's matrix back, and
    // only then are the points carried through it into the main buffer.
    if (pin_to_floor) {
        mm_handle_lock(temp_buffer);
        gm_3d_point_type* temp = reinterpret_cast<gm_3d_point_type*>(*temp_buffer);
        um_push();
        um_identity();
        written = skq_skeleton_quick_points_calc_f(skeleton, 0, dt_data_element_count_get_f(record), style, pose,
                                                   temp, turn, nullptr);
        gm_3d_floor_y(temp, written);
        um_pop();
        um_xform(points, written, temp);
        mm_handle_unlock(temp_buffer);
    } else {
        // Without pinning the walk runs on top of the caller's matrix, so the points come out
        // already transformed.
        written = skq_skeleton_quick_points_calc_f(skeleton, 0, dt_data_element_count_get_f(record), style, pose,
                                                   points, turn, nullptr);
    }
    const int16_t divisor = skd_body_scale_get_f(skeleton, height);
    // The points are divided by the body scale, which has this same divisor as a factor, so the
    // origin is divided by it to land on the same scale. A divisor of 0 counts as 1.
    const int16_t d = gm_3d_scale_divisor_x_y != 0 ? gm_3d_scale_divisor_x_y : 1;
    gm_3d_point_type scaled_origin = {origin.x / d, origin.y / d, origin.z / d};
    skd_scale_and_transform(points, written, divisor, &scaled_origin);

    // The pattern and mode are put back below to 1 and 8, fixed values and not the ones in force
    // before the call.
    if (pattern) {
        gm_pattern_and_line_style_set(4);
        gm_mode_set(9);
    }
    od_off_screen_draw_setup();
    const int16_t size = line_size > 0 ? line_size : 1;
    gm_line_size_set(size, size);
    // The walk above ran with a null selection, so the points lie where the entries' start indices
    // say. The selection here only thickens joints.
    skq_skeleton_quick_points_draw(skeleton, 0, dt_data_element_count_get_f(record), style, points, written,
                                   bounds, color_mode, color_table, selection, size);
    // The rectangle was made from points without the pen's width, so a negative inset widens it by
    // the line size. An empty one is left alone to stay recognisable by its top of -32000.
    if (bounds && size > 1 && bounds->top != -32000) gm_2d_rect_inset(bounds, int16_t(-size), int16_t(-size));
    gm_line_size_set(1, 1);
    if (pattern) {
        gm_pattern_and_line_style_set(1);
        gm_mode_set(8);
    }
    mm_handle_unlock(main_buffer);
    return true;
}

// Only forgets the sticks buffer and does not dispose of it; the next sticks drawing makes a new
// one.
void skq_test_reset()
{
    sticks_2d_hndl = nullptr;
    push_counter = 0;
    gathering = nullptr;
}
