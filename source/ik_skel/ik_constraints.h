// Point and orientation handles held by the constraint solver instead of the CCD
// solver: a constraint record per locked handle, the workspace's solver object and the
// handles' connectors, and the Jacobian of a handle with respect to the angles of the
// joints it depends on.
//
// The workspace's solver object (`physobj`) holds the angles of the joints that some
// handle depends on, in `variable_index` order: per free axis of such a joint, the
// angle in radians about that axis, measured as a rotation of the joint in its own
// frame (so a handle's Jacobian column is the axis's world direction), with inverse mass
// 1 and the joint's limits. The object and a handle's connector are made the first time
// the handle is constrained or the constraints are enabled; handles made after the
// object was put into the solver are taken in by the next enabling.
//
// All records of all workspaces form one list, main thread only.
#pragma once

#include <cstdint>

#include "difman.h"
#include "ik_skel.h"

struct IK_SKEL_CONSTRAINT {
    int16_t reserved;  // 0
    int16_t handle_count;
    IK_HANDLE* handles[2];
    dfm_constraint* constraint;
    uint8_t registered;  // 1 while the constraint is in the solver
    IK_SKEL_CONSTRAINT* next;
};

// Holds the point or orientation handle id at target (a world point, or the rotation
// vector its evaluation gives). The record, or null when memory ran out, the handle is
// not a point or orientation handle of this workspace, or the solver refused the
// constraint; a refused record leaves nothing behind.
IK_SKEL_CONSTRAINT* skel_constrain(IK_SKEL* skel, int16_t id, COORD3* target);
void skel_unconstrain(IK_SKEL_CONSTRAINT* record);
// On: puts the workspace's object and its unregistered constraints into the solver.
// Off: takes them out.
void skel_enable_constraints(IK_SKEL* skel, unsigned char on);
IK_SKEL_CONSTRAINT* skel_get_constraints();
unsigned char skel_handle_is_constrained(IK_SKEL* skel, int16_t id);
// Rows x, y, z; a column per free axis of every joint in the handle's mask, at the
// joint's variable index. Zero for a CCD handle.
void skel_handle_jacobian(IK_HANDLE* handle, smx* matrix);

// The constraints' functions: the connector value (input 0) minus the target, and the
// identity as their Jacobian.
void equal_points(fblock* block, fbvector* out, void* target);
void equal_orientation(fblock* block, fbvector* out, void* target);
void equal_points_jac(fblock* block, smx* matrix, void* data);
void equal_orientation_jac(fblock* block, smx* matrix, void* data);

// Takes the workspace's constraints, connectors and solver object out of the solver and
// frees them (the workspace is being released).
void ik_constraints_release(IK_SKEL* skel);
// Takes the handle's constraints and connector away (the handle is being deleted).
void ik_constraints_handle_release(IK_HANDLE* handle);
