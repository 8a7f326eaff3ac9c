// The walk over the workspace's joint tree that the transform build and the solver use.
#include <cstdarg>

#include "ik_skel.h"
#include "sk_skeleton.h"

namespace {

void walk(IK_SKEL* skel, sk_joint_id_type j, skel_traverse_handler handler, int16_t post_order,
          va_list* data, int depth, int16_t count)
{
    // A link outside the skeleton or a loop would walk forever: stop at the count.
    if (j < 0 || j >= count || depth > count) return;
    if (!post_order) handler(0, skel, j, data);
    const bool several = skj_joint_num_children_get_f(skel->skeleton, j) > 1;
    int siblings = 0;
    for (sk_joint_id_type c = skj_first_child_get_f(skel->skeleton, j); c >= 0 && siblings <= count;
         c = skj_next_sibling_get_f(skel->skeleton, c), ++siblings) {
        if (several) handler(1, skel, -1, data);
        walk(skel, c, handler, post_order, data, depth + 1, count);
        if (several) handler(2, skel, -1, data);
    }
    if (post_order) handler(0, skel, j, data);
}

}  // namespace

void skel_traverse(IK_SKEL* skel, skel_traverse_handler handler, int16_t post_order, ...)
{
    va_list args;
    va_start(args, post_order);
    const int16_t count = skj_joint_count_get_f(skel->skeleton);
    handler(1, skel, -1, &args);
    walk(skel, sk_skeleton_root_joint_get_f(skel->skeleton), handler, post_order, &args, 0, count);
    handler(2, skel, -1, &args);
    va_end(args);
}
