// Skeleton comparison: whether two skeletons describe the same figure (hierarchy, joint
// offsets to the last fixed-point unit, internal names byte for byte), graded so that
// callers can pick the closest of several candidates, and a geometric correspondence
// between the joints of two skeletons built level by level from their roots.
//
// Both skeletons must be valid (sk_skeleton_verify_e); skeletons of different joint
// counts are simply unequal. Comparisons never fail and post nothing.
#pragma once

#include <cstdint>

#include "dt_data.h"

// Graded results, smaller is closer.
enum : int16_t {
    SKC_COMPARE_EQUAL = 0,
    SKC_COMPARE_SAME_HIERARCHY = 1,
    SKC_COMPARE_SAME_NAMES = 4,             // hierarchies differ, names joint by joint equal
    SKC_COMPARE_NAMES_IN_OTHER_ORDER = 5,   // hierarchies differ, every name found
    SKC_COMPARE_DIFFERENT = 6,
};

// Equal joint counts and, joint by joint, equal first-child and next-sibling ids.
unsigned char skc_skeletons_heiarchy_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** b);
// Equal hierarchies and every joint's fixed-point offset exactly equal.
unsigned char skc_skeletons_joint_offsets_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                                  DT_DATA_DIRECTORY_TYPE_STRUCT** b);
// The same record, two built-in-body skeletons of one joint count (they share one human
// layout whatever their offsets), or equal hierarchies and offsets.
unsigned char skc_skeletons_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                    DT_DATA_DIRECTORY_TYPE_STRUCT** b);
// 0 equal, 1 same hierarchy, 6 different.
int16_t skc_skeleton_compare_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                               DT_DATA_DIRECTORY_TYPE_STRUCT** b);
// As skc_skeleton_compare_f, but different hierarchies grade by internal names: 4 equal
// joint by joint, 5 every name of a found in b, else 6.
int16_t skc_skeleton_compare_include_names_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** b);
unsigned char skc_skeletons_names_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** b);
unsigned char skc_skeletons_names_equal_joint_order_different_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                                                DT_DATA_DIRECTORY_TYPE_STRUCT** b);
unsigned char skc_joint_names_equal_f(char* a, char* b);

// ---- joint correspondence ----
// `ab` has one element per joint of a, `ba` one per joint of b; each paired joint gets
// its partner's id. Entries of joints that find no partner keep what the caller put
// there, except that a joint of a that was searched for and found none gets -1. When the
// work arrays cannot be allocated the memory error stays pending and the arrays keep
// what was filled so far.

// Pairs the two skeletons from their roots.
void skc_skeletons_map(DT_DATA_DIRECTORY_TYPE_STRUCT** a, DT_DATA_DIRECTORY_TYPE_STRUCT** b,
                       int16_t* ab, int16_t* ba);
// Pairs the subtree of `start_a` in a with that of `start_b` in b, level by level:
// children only with children of their parents' partners, by bone direction and side.
void skc_skeletons_map_joints(int16_t start_a, int16_t start_b, DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                              DT_DATA_DIRECTORY_TYPE_STRUCT** b, int16_t* ab, int16_t* ba);
// levels[joint] = level, each descendant one level deeper; *deepest is raised to the
// deepest level reached.
void skeleton_set_joint_levels(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                               int16_t level, int16_t* deepest, int16_t* levels);
// The unused joint of b on k's level, under the partner of k's parent and on k's side,
// whose unit bone direction is closest to k's; -1 when none, or when k or a candidate
// has a bone of length 0.
int16_t skeleton_closest_node_find_f(int16_t k, DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                     DT_DATA_DIRECTORY_TYPE_STRUCT** b, int16_t* levels_a,
                                     int16_t* levels_b, unsigned char* used_b, int16_t* ab,
                                     int16_t* ba);

// Replaces every `from` in the text by `to`, in place; how many were replaced.
int16_t st_str_replace_f(char* text, char from, char to);
