// What the workspace's files share among themselves and with nobody else.
#pragma once

#include <cstdint>

#include "ik_skel.h"

void bitmask_clear_bit(int32_t* mask, sk_joint_id_type j);
void bitmask_set_bit(int32_t* mask, sk_joint_id_type j);
bool bitmask_has_bit(const int32_t* mask, sk_joint_id_type j);

// The error of one handle's data (position and orientation terms), stored in last_error.
float ccd_error(PODATA* pod);

// Frees every handle record without touching the per-joint data (the workspace is being
// cleared whole).
void ik_handles_free(IK_SKEL* skel);
