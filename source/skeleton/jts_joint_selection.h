// Joint selections: a record marking a set of joints of one skeleton (one byte per
// joint after a 40-byte name), with set operations, walks that grow a selection along
// the hierarchy, and the twelve named joint groups defined on the reference human
// figure and carried onto any figure through joint maps.
//
// Wherever a selection is read, a null selection selects every joint. Operations that
// take their joint count from a selection's element count do nothing for a null one.
// Operations on two selections stop at the shorter of them: a selection of another
// skeleton never reads or writes past its own joints.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "sjr_joint_ranges.h"
#include "sjv_joints_values.h"

constexpr int32_t JTS_DATA_KIND_JOINTS_SELECTION = int32_t(fourcc("JTS "));
constexpr int16_t JTS_NAME_SIZE = 40;
// The active-array kind of joint j is this plus j ('C', 'H', then the joint id).
constexpr int32_t JTS_ACTIVE_KIND_BASE = 0x43480000;

typedef int8_t grs_group_selection_id_type;
enum : grs_group_selection_id_type {
    GRS_GROUP_ID_UPPER_BODY = 0,
    GRS_GROUP_ID_ARMS,
    GRS_GROUP_ID_RIGHT_ARM,
    GRS_GROUP_ID_LEFT_ARM,
    GRS_GROUP_ID_BACK,
    GRS_GROUP_ID_HEAD_AND_NECK,
    GRS_GROUP_ID_LOWER_BODY,
    GRS_GROUP_ID_LEGS,
    GRS_GROUP_ID_RIGHT_LEG,
    GRS_GROUP_ID_LEFT_LEG,
    GRS_GROUP_ID_RIGHT_SIDE,
    GRS_GROUP_ID_LEFT_SIDE,
    GRS_GROUP_ID_COUNT,
};

// Hands the selection's field table to the type dictionary; called with the skeleton's.
void jts_joint_selection_types_register();

// ---- the record and single joints ----

// One cleared element per joint of the skeleton and an empty name; null on failure.
JTS_JOINTS_SELECTION_TYPE_STRUCT** jts_joint_selection_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
JTS_JOINTS_SELECTION_TYPE_STRUCT** jts_joint_selection_duplicate_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
void jts_joint_selection_dispose(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// At most 39 characters and the terminator are kept.
void jts_joint_selection_name_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, const char* name);
void jts_joint_selection_name_get(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, char* out);
// True for a null selection; false for a joint outside the selection.
unsigned char jts_joint_selection_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint);
void jts_joint_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint, unsigned char value);
void jts_joints_selection_set_all(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, unsigned char value);
void jts_joints_selection_invert(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
int16_t jts_joints_selected_count_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
int16_t jts_joint_selected_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
int16_t jts_joint_selected_next_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint);
unsigned char jts_joint_selected_any_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
unsigned char jts_joint_selected_all_get_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);

// ---- set operations (the count is the first selection's, cut to the others') ----

void jts_joints_selections_and(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b,
                               JTS_JOINTS_SELECTION_TYPE_STRUCT** result);
void jts_joints_selections_or(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b,
                              JTS_JOINTS_SELECTION_TYPE_STRUCT** result);
void jts_joints_selections_xor(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b,
                               JTS_JOINTS_SELECTION_TYPE_STRUCT** result);
unsigned char jts_joint_selections_equal_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b);
// True when every joint selected in b is selected in a (equal element counts only).
unsigned char jts_joint_selection_subset_f(JTS_JOINTS_SELECTION_TYPE_STRUCT** a, JTS_JOINTS_SELECTION_TYPE_STRUCT** b);

// ---- walks (the count is the output's; each adds to the output) ----

unsigned char jts_joints_parents_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** output);
unsigned char jts_joints_ancestors_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                            JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                            JTS_JOINTS_SELECTION_TYPE_STRUCT** output);
unsigned char jts_joints_next_sibling_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** output);
unsigned char jts_joints_first_child_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                              JTS_JOINTS_SELECTION_TYPE_STRUCT** output);
unsigned char jts_joints_mirror_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                         JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                         JTS_JOINTS_SELECTION_TYPE_STRUCT** output);
// Writes the value to the joint and its descendants; true when the joint has a child.
unsigned char jts_joint_decendents_selection_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                                   unsigned char value);
unsigned char jts_selection_decendents_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                             JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                             JTS_JOINTS_SELECTION_TYPE_STRUCT** output, unsigned char value);
// Writes the value to every joint of the range; false for an empty range.
unsigned char jts_joint_range_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, JTR_JOINT_RANGE_TYPE* range,
                                       JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, unsigned char value);
// The chain the selected joints lie on; false when some selected joint is off it.
unsigned char jts_joints_selections_range_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, JTR_JOINT_RANGE_TYPE* range,
                                                JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// A selection whose lowest joint is a deform joint becomes its base joint alone.
void jts_joint_selection_deformed_gather(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                         JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// Marks the active kind of each joint (up to the shorter of the skeleton and the
// selection) with whether it is selected.
void jts_joint_selection_to_data_active_array(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              DT_DATA_HEADER_TYPE_STRUCT** active);

// ---- groups ----

int16_t grs_group_selection_count_get_f();
// The group's display name (string 15001 + id) into `out` (256 bytes).
void grs_group_selection_name_get_f(grs_group_selection_id_type id, char* out);
// Adds the group's joints on the skeleton; true when the group could be resolved.
unsigned char grs_group_selection_get_f(grs_group_selection_id_type id, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// Makes the group usable on a figure that needs a map from the reference figure: true
// when it resolves already; otherwise the joint-map editor is offered (through the
// installed hook) and false returned.
unsigned char grs_group_selection_map_f(grs_group_selection_id_type id, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);

// The joint-map editor shown for a map between two figures: true when the user accepts.
// The dancer form lets the editor play the source dancer and show the dancers' names.
// Installed by the editor's subsystem; not installed, nothing is shown.
struct jts_hooks_type {
    unsigned char (*joint_map_editor_do)(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                         DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                         DT_DATA_HEADER_TYPE_STRUCT** map);
    unsigned char (*joint_map_editor_dancers_do)(DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                                 DT_DATA_HEADER_TYPE_STRUCT** destination_dancer,
                                                 DT_DATA_HEADER_TYPE_STRUCT** map);
};
extern jts_hooks_type jts_hooks;

// Sets the colour-table entry of every joint the selection selects.
void skj_joint_color_table_selected_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection,
                                        DT_DATA_HEADER_TYPE_STRUCT** table, struct gm_color_type* color);
