// Pivots: joints that keep their world place while the figure's root is dragged.
#include <cstring>

#include "ik_skel.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"

namespace {

// Keeps a list of joints with their recorded world place and orientation, and moves the root to
// bring them back there. skel_init_pivots must have made the list before skel_toggle_pivot can add
// to it. Toggling or updating records the pose of that moment; after the pose changes,
// skel_align_pivots compares it with the record and corrects the root.
SKELPIVOT* pivot_at(IK_SKEL* skel, int32_t index)
{
    if (!skel->pivots || index < 0 || index >= skel->pivots->count) return nullptr;
    return static_cast<SKELPIVOT*>(skel->pivots->items[index]);
}

void pivot_record(IK_SKEL* skel, SKELPIVOT* pivot)
{
    // The joint's own origin, which skel_locate then turns into the world place of its pivot.
    pivot->location = COORD3{0.0f, 0.0f, 0.0f};
    skel_locate(skel, pivot->joint, &pivot->location);
    skel_orientation(skel, pivot->joint, &pivot->orientation);
}

}  // namespace

unsigned char skel_init_pivots(IK_SKEL* skel)
{
    if (skel->pivots) skel_free_pivots(skel);
    skel->pivots = eptr_create(4);
    return skel->pivots != nullptr;
}

void skel_free_pivots(IK_SKEL* skel)
{
    if (!skel->pivots) return;
    // The records go first, then the array, then the list itself, since the list holds the count
    // and the array's address.
    for (int32_t i = 0; i < skel->pivots->count; ++i)
        mm_pointer_dispose(static_cast<char*>(skel->pivots->items[i]));
    mm_pointer_dispose(reinterpret_cast<char*>(skel->pivots->items));
    mm_pointer_dispose(reinterpret_cast<char*>(skel->pivots));
    skel->pivots = nullptr;
}

int32_t skel_num_pivots(IK_SKEL* skel)
{
    return skel->pivots ? skel->pivots->count : 0;
}

sk_joint_id_type skel_pivot_joint(IK_SKEL* skel, int32_t index)
{
    SKELPIVOT* pivot = pivot_at(skel, index);
    return pivot ? pivot->joint : sk_joint_id_type(-1);
}

// Leaves out untouched when the index names no pivot.
void skel_get_pivot_data(IK_SKEL* skel, int32_t index, SKELPIVOT* out)
{
    if (SKELPIVOT* pivot = pivot_at(skel, index)) *out = *pivot;
}

unsigned char skel_joint_is_pivot(IK_SKEL* skel, sk_joint_id_type j)
{
    for (int32_t i = 0; i < skel_num_pivots(skel); ++i)
        if (pivot_at(skel, i)->joint == j) return 1;
    return 0;
}

void skel_toggle_pivot(IK_SKEL* skel, sk_joint_id_type j)
{
    if (!skel->pivots) return;
    for (int32_t i = 0; i < skel->pivots->count; ++i) {
        SKELPIVOT* pivot = pivot_at(skel, i);
        if (pivot->joint != j) continue;
        // The record leaves the list before it is freed, and the loop ends at once because the
        // list has just changed under it.
        eptrdel(skel->pivots, pivot);
        mm_pointer_dispose(reinterpret_cast<char*>(pivot));
        return;
    }
    SKELPIVOT* pivot = reinterpret_cast<SKELPIVOT*>(mm_pointer_create_clear_f(int32_t(sizeof(SKELPIVOT))));
    if (!pivot) return;
    pivot->joint = j;
    pivot_record(skel, pivot);
    void* item = pivot;
    // When the list cannot grow, the record is freed and the joint simply does not become a pivot.
    if (!eptrnapp_p(skel->pivots, &item, 1, 4)) mm_pointer_dispose(reinterpret_cast<char*>(pivot));
}

// Takes the present pose as the new reference, so a later alignment undoes only changes made after
// this call.
void skel_update_pivots(IK_SKEL* skel)
{
    for (int32_t i = 0; i < skel_num_pivots(skel); ++i) pivot_record(skel, pivot_at(skel, i));
}

void skel_align_pivots(IK_SKEL* skel, int16_t rotate)
{
    const sk_joint_id_type root = skel_get_root(skel);
    for (int32_t i = 0; i < skel_num_pivots(skel); ++i) {
        SKELPIVOT* pivot = pivot_at(skel, i);
        if (pivot->joint == -1) continue;
        if (rotate) {
            // The turn that brings the pivot's world orientation back to the recorded
            // one, put in front of the root's value: recorded x current^-1.
            QUATERNION current, inverse, correction, value, turned;
            // Turning comes before moving, because a turn of the root also shifts the pivot's
            // place.
            skel_orientation(skel, pivot->joint, &current);
            qt_invert(&inverse, &current);
            qt_multiply(&correction, &pivot->orientation, &inverse);
            skel_get_value(skel, root, &value);
            qt_multiply(&turned, &correction, &value);
            skel_set_value(skel, root, &turned);
        }
        COORD3 now{0.0f, 0.0f, 0.0f};
        // Measured after the turn; setting the root's value or location marks the matrices stale,
        // so this reads fresh ones.
        skel_locate(skel, pivot->joint, &now);
        COORD3 location;
        skel_get_location(skel, &location);
        // The root moves by what the pivot lacks: recorded at x = 5 and now at 8, a root at 2 goes
        // to -1.
        location.x += pivot->location.x - now.x;
        location.y += pivot->location.y - now.y;
        location.z += pivot->location.z - now.z;
        skel_set_location(skel, &location);
    }
}
