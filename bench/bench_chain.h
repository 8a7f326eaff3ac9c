// A plain chain of joints, each 0.1 above its parent: the figure the dance benchmarks
// animate when the shape of the figure does not matter.
#pragma once

#include "sk_skeleton.h"
#include "skj_joint_data.h"

inline DT_DATA_DIRECTORY_TYPE_STRUCT** bench_chain_skeleton(int16_t n)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (int16_t j = 0; j < n; ++j) {
        int16_t joint = skj_joint_create_f(skeleton);
        skj_joint_parent_set_e(skeleton, joint, int16_t(j - 1));
        coord3 offset{0.0f, 0.1f, 0.0f};
        skj_joint_offset_set_e(skeleton, joint, &offset);
    }
    sk_skeleton_hndl_edit_end_f(skeleton);
    return skeleton;
}
