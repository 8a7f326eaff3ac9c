// IK handles: points on a joint pulled toward goals, registered on every joint of their
// chain so the solver knows which handles a joint moves.
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ik_constraints.h"
#include "ik_skel.h"
#include "ik_skel_internal.h"
#include "mm_memory_mgr.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "skj_joint_data.h"

namespace {

// Creates, finds, evaluates and deletes handles, and keeps the per-joint counts and the variable
// numbering in step with them. A new handle gets its mask from the workspace's anchor, is listed
// on the joints of its chain, and then the variable indices are recomputed; deletion undoes these
// steps before the record is freed. Handles hang in a list on their workspace, and a table of
// workspaces lets the id-based calls reach them. Goals and weights land in the handle's pod, while
// handles that are not CCD ones are locked through constraint records.
int16_t m_genhandle = 0;

// The workspaces that hold handles, so a handle can be found by its id alone.
constexpr int kMaxWorkspaces = 64;
// An empty slot is null, and slots may be empty between used ones, so searches run over the whole
// table.
IK_SKEL* m_workspaces[kMaxWorkspaces];

// Does nothing when the workspace is already listed or the table is full, so skel_make_handle asks
// workspace_has_room first; otherwise its new handle could not be found by id.
void workspace_note(IK_SKEL* skel)
{
    int free_slot = -1;
    for (int i = 0; i < kMaxWorkspaces; ++i) {
        if (m_workspaces[i] == skel) return;
        if (!m_workspaces[i] && free_slot < 0) free_slot = i;
    }
    if (free_slot >= 0) m_workspaces[free_slot] = skel;
}

void workspace_forget(IK_SKEL* skel)
{
    for (int i = 0; i < kMaxWorkspaces; ++i)
        if (m_workspaces[i] == skel) m_workspaces[i] = nullptr;
}

bool workspace_has_room(IK_SKEL* skel)
{
    for (int i = 0; i < kMaxWorkspaces; ++i)
        if (m_workspaces[i] == skel || !m_workspaces[i]) return true;
    return false;
}

// Ids run from 1 to 32767 and then start at 1 again. Zero and negative ids are not given out,
// which keeps -1 free as the failure result of skel_make_handle, even after a reset to a negative
// number.
int16_t next_handle_id()
{
    m_genhandle = int16_t(m_genhandle == INT16_MAX ? 1 : m_genhandle + 1);
    if (m_genhandle <= 0) m_genhandle = 1;
    return m_genhandle;
}

// Numbers the free axes of the joints in variable_mask, in joint order. With joints 0 and 2 in the
// mask, having 3 and 1 free axes, the indices are 0, -1 and 3, and a next joint would start at 4.
// It must run again whenever the mask changes.
void variable_index_compute(IK_SKEL* skel)
{
    const int16_t count = skel_get_num_joints(skel);
    int16_t running = 0;
    for (int j = 0; j < IK_MAX_JOINTS; ++j) {
        if (j < count && bitmask_has_bit(skel->variable_mask, int16_t(j))) {
            int16_t ids[3];
            float mins[3], maxs[3];
            skel->variable_index[j] = running;
            running = int16_t(running + skel_get_dofs(skel, int16_t(j), ids, mins, maxs));
        } else {
            skel->variable_index[j] = -1;
        }
    }
}

// False when some joint of the chain already carries as many handles as a joint can.
bool chain_has_room(IK_SKEL* skel, IK_HANDLE* h)
{
    const sk_joint_id_type phantom = skel_get_phantom(skel);
    // One step more than there are joints: enough for a whole chain up to the root, and an end to
    // the walk if the parent links form a loop.
    int guard = skel_get_num_joints(skel) + 1;
    for (sk_joint_id_type k = h->joint; k >= 0 && k != phantom && guard-- > 0;
         k = skel_get_parent(skel, k)) {
        // Joints outside the mask only get a higher path_count, which has no list to fill up.
        if (!bitmask_has_bit(h->mask, k)) continue;
        IK_JOINT_INFO info;
        if (skel_get_joint(skel, k, &info) && info.handle_count >= IK_MAX_HANDLES_PER_JOINT)
            return false;
    }
    return true;
}

// Walks from the handle's joint up to the root. With a chain 0-1-2-3, the handle on 3 and the
// anchor at 1, path_count rises on all four joints but handle_count only on 3 and 2, the joints in
// the mask. The caller must have passed chain_has_room, since the write into handle_ids is not
// checked here.
void chain_register(IK_SKEL* skel, IK_HANDLE* h)
{
    const sk_joint_id_type phantom = skel_get_phantom(skel);
    int guard = skel_get_num_joints(skel) + 1;
    for (sk_joint_id_type k = h->joint; k >= 0 && k != phantom && guard-- > 0;
         k = skel_get_parent(skel, k)) {
        IK_JOINT_INFO info;
        if (!skel_get_joint(skel, k, &info)) continue;
        info.path_count += 1;
        if (bitmask_has_bit(h->mask, k)) {
            info.handle_ids[info.handle_count] = h->id;
            info.handle_count += 1;
        }
        skel_set_joint(skel, k, &info);
    }
    bitmask_or(skel->variable_mask, h->mask);
}

// Needs the joint, id and mask the handle was registered with, so it runs before the record is
// freed.
void chain_unregister(IK_SKEL* skel, IK_HANDLE* h)
{
    const sk_joint_id_type phantom = skel_get_phantom(skel);
    int guard = skel_get_num_joints(skel) + 1;
    for (sk_joint_id_type k = h->joint; k >= 0 && k != phantom && guard-- > 0;
         k = skel_get_parent(skel, k)) {
        IK_JOINT_INFO info;
        if (!skel_get_joint(skel, k, &info)) continue;
        info.path_count -= 1;
        if (bitmask_has_bit(h->mask, k) && info.handle_count > 0) {
            // The last id moves into the freed place, so the first handle_count entries stay
            // filled without gaps. Removing 5 from 5, 7, 9 gives 9, 7 with a count of 2; the old 9
            // left behind the count is not read as a live entry.
            const int16_t last = info.handle_ids[info.handle_count - 1];
            for (int s = 0; s < 10; ++s)
                if (info.handle_ids[s] == h->id) info.handle_ids[s] = last;
            info.handle_count -= 1;
            // No other handle lists this joint, so it stops being a variable. The caller
            // recomputes variable_index afterwards.
            if (info.handle_count == 0) bitmask_clear_bit(skel->variable_mask, k);
        }
        skel_set_joint(skel, k, &info);
    }
}

void unlink_handle(IK_SKEL* skel, IK_HANDLE* h)
{
    // Follows the address of the link instead of the record, so the first handle needs no special
    // case.
    for (IK_HANDLE** link = &skel->handles; *link; link = &(*link)->next) {
        if (*link != h) continue;
        *link = h->next;
        return;
    }
}

// The joint's world rotation, taken through log and exp to a clean unit rotation.
void joint_world_rotation(IK_SKEL* skel, sk_joint_id_type j, QUATERNION* out)
{
    ik_matrix* m = skel_dof_xforms(skel, 0);
    QUATERNION q, log;
    mx_to_qt(&q, m[j]);
    qt_normalize(&q);
    qt_log(&log, &q);
    qt_exp(out, &log);
}

void eval_ccd(IK_HANDLE* h, COORD3* position, ik_matrix frame)
{
    *position = h->pod.point;
    // skel_locate works in place, which is why the handle's local point is copied into the result
    // first.
    skel_locate(h->skel, h->joint, position);
    QUATERNION q;
    joint_world_rotation(h->skel, h->joint, &q);
    qt_to_mx(frame, &q);
}

}  // namespace

void ik_handles_free(IK_SKEL* skel)
{
    // The next link is read before the record is freed.
    while (IK_HANDLE* h = skel->handles) {
        skel->handles = h->next;
        mm_pointer_dispose(reinterpret_cast<char*>(h));
    }
    skel->handle_count = 0;
    // Without this, skel_find_handle would go on searching a workspace that may no longer exist.
    workspace_forget(skel);
}

void skel_handle_ids_reset(int16_t last_id)
{
    m_genhandle = last_id;
}

void skel_set_drag_mask(IK_SKEL* skel, sk_joint_id_type anchor, sk_joint_id_type joint,
                        int32_t* mask)
{
    // The mask starts empty and stays so when the anchor is -1 or does not lie on the joint's
    // path: such a handle moves no joint.
    std::memset(mask, 0, BITMASK_WORDS * sizeof(int32_t));
    if (anchor == -1) return;
    const sk_joint_id_type phantom = skel_get_phantom(skel);
    const sk_joint_id_type root = skel_get_root(skel);
    // The phantom and the root lie above every joint, so only another anchor has to be looked for
    // on the way up.
    bool chain = anchor == phantom || anchor == root;
    int guard = skel_get_num_joints(skel) + 1;
    for (sk_joint_id_type k = joint; !chain && k >= 0 && k != phantom && guard-- > 0;
         k = skel_get_parent(skel, k))
        chain = k == anchor;
    if (!chain) return;
    guard = skel_get_num_joints(skel) + 1;
    // The anchor itself stays out. On a chain 0-1-2-3 with joint 3, anchor 1 gives 3 and 2, the
    // root as anchor gives 3, 2 and 1, and the phantom adds the root too. When joint and anchor
    // are the same the mask is empty.
    for (sk_joint_id_type k = joint; k >= 0 && k != anchor && k != phantom && guard-- > 0;
         k = skel_get_parent(skel, k)) {
        int32_t ui[BITMASK_WORDS];
        skel_get_ui(skel, k, ui);
        // A joint inside a range is turned through the range's top joint, so only the top becomes
        // a variable.
        if (!bitmask_has_bit(ui, IK_UI_IN_RANGE_BIT)) bitmask_set_bit(mask, k);
    }
}

int16_t skel_make_handle(IK_SKEL* skel, int16_t kind, sk_joint_id_type joint, ...)
{
    if (!workspace_has_room(skel)) return -1;
    IK_HANDLE* h = reinterpret_cast<IK_HANDLE*>(mm_pointer_create_clear_f(int32_t(sizeof(IK_HANDLE))));
    if (!h) return -1;
    h->kind = kind;
    h->joint = joint;
    h->skel = skel;
    h->method = 1;
    if (kind == IK_HANDLE_POINT || kind == IK_HANDLE_CCD) {
        va_list args;
        va_start(args, joint);
        // The extra argument is read for these two kinds only, and they must pass it. It may be
        // null, which leaves the point at the joint's origin.
        const COORD3* point = va_arg(args, COORD3*);
        va_end(args);
        if (point) h->pod.point = *point;
        // An exact comparison: a point even slightly off the pivot stays on the joint it was given
        // for.
        const bool at_origin = h->pod.point.x == 0.0f && h->pod.point.y == 0.0f && h->pod.point.z == 0.0f;
        // The root is left out because its parent is the phantom, which has no matrix to place a
        // point with.
        if (at_origin && joint != skel_get_phantom(skel) && joint != skel_get_root(skel)) {
            // A handle at a joint's own pivot sits on the tip of the parent's bone.
            skel_get_offset(skel, joint, &h->pod.point);
            h->joint = skel_get_parent(skel, joint);
        }
    }
    // Taken after the joint may have moved to its parent, so the mask starts at the joint that
    // really carries the handle. It uses the anchor of this moment; skel_set_anchor does not
    // rework the masks of existing handles.
    skel_set_drag_mask(skel, skel->anchor, h->joint, h->mask);
    // A handle that some joint of its chain could not list would be solved there and
    // not above it, and its deletion would lower counts it never raised: refuse it.
    if (!chain_has_room(skel, h)) {
        mm_pointer_dispose(reinterpret_cast<char*>(h));
        return -1;
    }
    h->id = next_handle_id();
    skel->handle_count += 1;
    h->next = skel->handles;
    skel->handles = h;
    workspace_note(skel);
    chain_register(skel, h);
    if (kind == IK_HANDLE_CCD) {
        // Method 0 lets skel_pull_handle act on the handle; other kinds keep 1 and are passed over
        // there.
        h->method = 0;
        h->pod.position_weight = 1.0f;
        h->pod.orientation_weight = 0.0f;
        // No error has been measured yet, so the largest float stands in for it.
        h->pod.position_error = h->pod.orientation_error = h->pod.last_error = FLT_MAX;
        eval_ccd(h, &h->pod.current_position, h->pod.current_frame);
    }
    // The new mask may have added variables in the middle, which shifts the indices of later
    // joints.
    variable_index_compute(skel);
    return h->id;
}

IK_HANDLE* skel_find_handle(int16_t id)
{
    for (int i = 0; i < kMaxWorkspaces; ++i) {
        if (!m_workspaces[i]) continue;
        for (IK_HANDLE* h = m_workspaces[i]->handles; h; h = h->next)
            if (h->id == id) return h;
    }
    return nullptr;
}

unsigned char skel_delete_handle(int16_t id)
{
    IK_HANDLE* h = skel_find_handle(id);
    if (!h) return 0;
    // Kept aside because the workspace is still needed after the handle is freed.
    IK_SKEL* skel = h->skel;
    // The constraints and the connector refer to the handle, so they go while it still exists.
    ik_constraints_handle_release(h);
    chain_unregister(skel, h);
    unlink_handle(skel, h);
    mm_pointer_dispose(reinterpret_cast<char*>(h));
    skel->handle_count -= 1;
    if (!skel->handles) workspace_forget(skel);
    variable_index_compute(skel);
    return 1;
}

void skel_handle_method(int16_t id, int16_t method)
{
    if (IK_HANDLE* h = skel_find_handle(id)) h->method = method;
}

void skel_get_handle_mask(int16_t id, int32_t* mask)
{
    if (IK_HANDLE* h = skel_find_handle(id)) bitmask_copy(mask, h->mask);
}

void skel_set_handle_mask(int16_t id, int32_t* mask)
{
    if (IK_HANDLE* h = skel_find_handle(id)) bitmask_copy(h->mask, mask);
}

// Adds the masks of handles that share a joint with the given mask. The test uses the copy made on
// entry, so the result grows by one step only: from joint 1, handles on 1, 2 and on 2, 3 give 1
// and 2, but not 3.
void skel_dependencies(IK_SKEL* skel, int32_t* mask)
{
    int32_t original[BITMASK_WORDS];
    bitmask_copy(original, mask);
    for (IK_HANDLE* h = skel->handles; h; h = h->next) {
        int32_t shared[BITMASK_WORDS];
        bitmask_copy(shared, h->mask);
        bitmask_and(shared, original);
        if (!BM_NULL(shared)) bitmask_or(mask, h->mask);
    }
}

// A null argument leaves that part of the goal as it was. The orientation is kept as a matrix.
void skel_set_handle_goal(int16_t id, COORD3* position, float* position_weight,
                          QUATERNION* orientation, float* orientation_weight)
{
    IK_HANDLE* h = skel_find_handle(id);
    if (!h) return;
    if (position) h->pod.goal_position = *position;
    if (position_weight) h->pod.position_weight = *position_weight;
    if (orientation) {
        QUATERNION q = *orientation;
        qt_to_mx(h->pod.goal_frame, &q);
    }
    if (orientation_weight) h->pod.orientation_weight = *orientation_weight;
}

void skel_eval_handle(int16_t id, void* out)
{
    IK_HANDLE* h = skel_find_handle(id);
    if (!h) return;
    // The kind decides how much is written to out, so the caller must pass a block that fits it.
    if (h->kind == IK_HANDLE_CCD) {
        SKEL_POD* pod = static_cast<SKEL_POD*>(out);
        eval_ccd(h, &pod->goal_position, pod->goal_frame);
    } else if (h->kind == IK_HANDLE_POINT) {
        COORD3* position = static_cast<COORD3*>(out);
        *position = h->pod.point;
        skel_locate(h->skel, h->joint, position);
    } else {
        QUATERNION q, log;
        ik_matrix* m = skel_dof_xforms(h->skel, 0);
        mx_to_qt(&q, m[h->joint]);
        qt_normalize(&q);
        qt_log(&log, &q);
        *static_cast<COORD3*>(out) = log.axis;
    }
}

// Refreshes only the current place and frame, leaving goals, weights and errors alone; for use
// after the pose has changed.
void skel_sync_handles(IK_SKEL* skel)
{
    for (IK_HANDLE* h = skel->handles; h; h = h->next)
        if (h->kind == IK_HANDLE_CCD) eval_ccd(h, &h->pod.current_position, h->pod.current_frame);
}

void skel_lock(int16_t id, float position_weight, float orientation_weight, SKEL_POD* goal)
{
    IK_HANDLE* h = skel_find_handle(id);
    if (!h) return;
    if (h->kind != IK_HANDLE_CCD) {
        // Point and orientation handles are held where they are now by the constraint
        // solver; locking one again moves its target to where it is now.
        h->pod.position_weight = position_weight;
        h->pod.orientation_weight = orientation_weight;
        COORD3 target{0.0f, 0.0f, 0.0f};
        skel_eval_handle(id, &target);
        for (IK_SKEL_CONSTRAINT* r = skel_get_constraints(); r; r = r->next) {
            // A handle that already has a constraint returns from this loop, so locking it again
            // does not create a second one.
            if (r->handles[0] != h || !r->constraint) continue;
            std::memcpy(r->constraint->data, &target, sizeof target);
            // The pose may have changed since the connector last looked.
            if (h->connector)
                dfm_fb_touch(static_cast<dfm_connector*>(h->connector)->block);
            dfm_fb_touch(r->constraint->block);
            return;
        }
        skel_constrain(h->skel, id, &target);
        return;
    }
    h->pod.position_weight = position_weight;
    h->pod.orientation_weight = orientation_weight;
    if (goal) {
        h->pod.goal_position = goal->goal_position;
        std::memcpy(h->pod.goal_frame, goal->goal_frame, sizeof(ik_matrix));
    } else {
        // With no goal given, the handle's present place and frame become the goal, so it is held
        // where it is.
        eval_ccd(h, &h->pod.goal_position, h->pod.goal_frame);
    }
}

void skel_pull_handle(int16_t id, COORD3* displacement)
{
    IK_HANDLE* h = skel_find_handle(id);
    if (!h || h->method != 0) return;
    skel_dof_xforms(h->skel, 1);
    if (displacement) {
        // The displacement counts from where the handle is now, not from its earlier goal. A
        // handle at x = 10 pulled by 2 gets the goal 12, and the same call before any joint turns
        // gives 12 again.
        COORD3 goal = h->pod.point;
        skel_locate(h->skel, h->joint, &goal);
        goal.x += displacement->x;
        goal.y += displacement->y;
        goal.z += displacement->z;
        h->pod.goal_position = goal;
    }
    // Current place and goal must both be set before the error is computed from them. With a null
    // displacement the old goal stays and only these values are refreshed.
    eval_ccd(h, &h->pod.current_position, h->pod.current_frame);
    ccd_error(&h->pod);
}

// Returns a static buffer that the next call overwrites, empty for an unknown id. A joint named
// "Left Arm" with handle 7 gives "Left_Arm.7"; names too long for the buffer are cut.
const char* skel_handle_name(int16_t id)
{
    static char name[64];
    name[0] = 0;
    IK_HANDLE* h = skel_find_handle(id);
    if (!h) return name;
    std::snprintf(name, sizeof name, "%s.%d", skel_joint_name(h->skel, h->joint), int(h->id));
    for (char* c = name; *c; ++c)
        if (*c == ' ') *c = '_';
    return name;
}
