// Joint maps: for each joint or joint range of a destination skeleton, the joint or range
// of a source skeleton that drives it and the fixed rotation between their frames. A map
// carries a pose made for one figure onto a figure with another skeleton.
//
// A map is a directory record of kind 'JTM ' (small header, 14 bytes of flags, then the
// child slots). Its entries live in a child table: the current 'JMP1' table, or in maps
// read from older files the 3.9 table 'JMPT' or the oldest table 'JTMT'. A map kept on a
// skeleton also holds hierarchy copies of the two skeletons it connects (kind 'SKEL',
// ids 'SRC ' and 'DEST').
//
// Also here: filling a map without the user (joint names and their synonyms, mirror
// twins, the map of the opposite direction), giving an entry a destination range while
// keeping the others consistent, and ordering entries for display.
//
// Entries may come from files, so joint ids in them are checked against the skeletons
// and poses before they are used: an id outside them matches nothing and writes nothing.
// The index arguments must be valid entry indexes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"
#include "sjr_joint_ranges.h"
#include "sjv_joints_values.h"

constexpr int32_t JTM_JOINTS_MAPS_TYPE = int32_t(fourcc("JTM "));
constexpr int32_t JTM_JOINT_MAP_TABLE_TYPE = int32_t(fourcc("JMP1"));
constexpr int32_t JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE = int32_t(fourcc("JMPT"));
constexpr int32_t JTM_JOINT_MAP_TABLE_OLD_TYPE = int32_t(fourcc("JTMT"));
// An empty table of the current shape that every new map carries first; nothing reads it.
constexpr int32_t JTM_JOINT_MAP_PLACEHOLDER_TYPE = -1;
// Ids of the skeleton copies a stored map holds.
constexpr int32_t JTM_SKELETON_ID_SOURCE = int32_t(fourcc("SRC "));
constexpr int32_t JTM_SKELETON_ID_DEST = int32_t(fourcc("DEST"));

// Records are used through their handles.
typedef DT_DATA_HEADER_TYPE_STRUCT JTM_JOINTS_MAPS_TYPE_STRUCT;

#pragma pack(push, 2)

// The map's own fields, after the small header.
struct JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT {
    uint32_t dest_skeleton_hndl_unused;  // always 0
    uint8_t dont_always_show_editor;
    uint8_t dont_auto_map_mirrors;
    uint8_t xforms_are_valid;
    char unused[7];
};
static_assert(sizeof(JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT) == 14);
static_assert(offsetof(JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT, dont_always_show_editor) == 4);
static_assert(offsetof(JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT, xforms_are_valid) == 6);

struct JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT header;
    JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT maps;
};
static_assert(sizeof(JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT) == 58);

// One entry of the current table (and, with its rotations read by the older formula, of
// the 3.9 table).
struct JTM_JOINT_MAP_TYPE_STRUCT {
    JTR_JOINT_RANGE_TYPE source;  // start -1 when the entry has no source
    JTR_JOINT_RANGE_TYPE dest;
    uint8_t mirror;               // kept and copied with the entry; retargeting ignores it
    uint8_t pad;
    QUATERNION xform;             // source world frame to destination world frame
    QUATERNION offset;            // read by the 3.9 formula and the opposite-map copy
};
static_assert(sizeof(JTM_JOINT_MAP_TYPE_STRUCT) == 42);
static_assert(offsetof(JTM_JOINT_MAP_TYPE_STRUCT, dest) == 4);
static_assert(offsetof(JTM_JOINT_MAP_TYPE_STRUCT, mirror) == 8);
static_assert(offsetof(JTM_JOINT_MAP_TYPE_STRUCT, xform) == 10);
static_assert(offsetof(JTM_JOINT_MAP_TYPE_STRUCT, offset) == 26);

// One entry of the oldest table; only its ranges and mirror flag are still read.
struct JTM_JOINT_MAP_OLD_TYPE_STRUCT {
    JTR_JOINT_RANGE_TYPE source;
    JTR_JOINT_RANGE_TYPE dest;
    char map_kind;
    uint8_t mirror;
    float angles[3];
    char signs[3];
    char guessed;
};
static_assert(sizeof(JTM_JOINT_MAP_OLD_TYPE_STRUCT) == 26);
static_assert(offsetof(JTM_JOINT_MAP_OLD_TYPE_STRUCT, angles) == 10);
static_assert(offsetof(JTM_JOINT_MAP_OLD_TYPE_STRUCT, signs) == 22);

#pragma pack(pop)

typedef JTM_JOINT_MAP_TYPE_STRUCT JTM_JOINT_MAP_TYPE;
typedef JTM_JOINT_MAP_TYPE_STRUCT JTM_JOINT_MAP_OLD_3_9_TYPE;
typedef JTM_JOINT_MAP_OLD_TYPE_STRUCT JTM_JOINT_MAP_OLD_TYPE;

// Hands the field tables of the map, its three tables and the skeleton's map lists to the
// type dictionary; the skeleton's type registration calls it.
void jtm_joint_maps_types_register();

// ---- the record, its flags and skeleton copies ----

// A new map: the placeholder table first, then an empty current table; null (error
// pending) when it cannot be made.
DT_DATA_HEADER_TYPE_STRUCT** jtm_joints_maps_create_f();
// One unmapped entry per destination joint outside a stored range and one per stored
// range; the source skeleton is not read. Clears xforms_are_valid.
void jtm_joints_maps_initialize_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                  DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                  DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
// Every entry loses its source and gets identity rotations; clears xforms_are_valid.
void jtm_joints_maps_clear(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
unsigned char jtm_joint_map_xforms_are_valid(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
void jtm_joint_map_xforms_are_valid_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map, unsigned char valid);
unsigned char jtm_joint_map_auto_map_mirrors_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
void jtm_joint_map_auto_map_mirrors_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map, unsigned char value);
unsigned char jtm_joint_map_show_editor_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
void jtm_joint_map_show_editor_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map, unsigned char value);
DT_DATA_DIRECTORY_TYPE_STRUCT** jtm_joint_map_source_skeleton_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
DT_DATA_DIRECTORY_TYPE_STRUCT** jtm_joint_map_dest_skeleton_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
// Puts a hierarchy copy of the skeleton into the map under the id ('SRC ' or 'DEST');
// the former copy of that id goes only once the new one is in. The error flag.
unsigned char jtm_joint_map_skeleton_set_e(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                           DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t id);
DT_DATA_HEADER_TYPE_STRUCT** jtm_joint_map_duplicate_without_skeletons_f(
    JTM_JOINTS_MAPS_TYPE_STRUCT** map);
// Whether a pose of one skeleton needs a map to go onto the other.
unsigned char jtm_joint_mapping_needed_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                         DT_DATA_DIRECTORY_TYPE_STRUCT** b);

// ---- tables and entries ----

// The current table; a map holding only the oldest table has it converted first (and
// asks for the editor). Null when the map has neither.
DT_DATA_HEADER_TYPE_STRUCT** jtm_joint_map_table_hndl_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
// Converts a map holding only the 3.9 table; true when it did.
unsigned char jtm_joint_map_convert_to_latest_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
// Entries of the current table, else of the 3.9 table; 0 without a table.
int32_t jtm_joint_map_entry_count_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
void jtm_joint_map_entry_get(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index,
                             JTM_JOINT_MAP_TYPE_STRUCT* entry);
void jtm_joint_map_entry_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index,
                             JTM_JOINT_MAP_TYPE_STRUCT* entry);
// Index -1 appends; the entry goes into the 3.9 table too when the map has one.
unsigned char jtm_joint_map_entry_insert_e(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index,
                                           JTM_JOINT_MAP_TYPE_STRUCT* entry);
void jtm_joint_map_entry_delete(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index,
                                JTM_JOINT_MAP_TYPE_STRUCT* entry);
// Entries with both a destination and a source.
int32_t jtm_entries_mapped_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map);

// ---- searches: the index of the first matching entry, or -1 ----

int32_t jtm_joint_map_source_joint_find_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** source, int16_t joint);
int32_t jtm_joint_map_dest_joint_find_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** destination, int16_t joint);
// Inside the destination range but not its start.
int32_t jtm_joint_map_dest_joint_inside_range_find_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                     DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                     int16_t joint);
int32_t jtm_joint_map_dest_joint_start_joint_find_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int16_t joint);
// Not an index: the destination start of the first entry whose source holds the joint.
int16_t jtm_joint_map_dest_start_joint_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** source, int16_t joint);

// ---- retargeting and selections ----

// Writes every mapped joint of the destination pose from the source pose, parents before
// children; unmapped joints keep their orientations. The selection is not consulted.
void jtm_joints_values_map(JTM_JOINTS_MAPS_TYPE_STRUCT** map, SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                           SJV_JOINTS_VALUES_TYPE_STRUCT** destination,
                           JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// Adds to the destination selection the destination joints of every entry whose source
// start the source selection selects (a null one selects every entry). The selection is
// never cleared.
void jtm_joints_selection_map_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                JTS_JOINTS_SELECTION_TYPE_STRUCT** source_selection,
                                DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                JTS_JOINTS_SELECTION_TYPE_STRUCT** destination_selection);

// ---- filling and editing ----

// Clears the map and maps entries by joint names; the number mapped by name (the root
// fallback is not counted), 0 and nothing done when either skeleton is null.
int32_t jtm_joints_maps_guess_by_name(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                      JTM_JOINTS_MAPS_TYPE_STRUCT** map);
// Maps the entry holding the destination twin of entry `index` from the source twin.
void jtm_joints_maps_mirror_entry_map(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** destination, int32_t index);
// Gives unmapped twins of mapped entries below the destination joint their source twins.
void jtm_joints_maps_mirrors_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** destination, int16_t joint);
// Fills the map (source to destination) from a map of the other direction.
void jtm_joints_maps_copy_from_opposite(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                        JTM_JOINTS_MAPS_TYPE_STRUCT** opposite,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
// Gives the range to the entry that starts at its start and collapses the entries it
// overlaps; the index of the entry that took it, or -1.
int32_t jtm_joint_map_dest_range_set_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                       DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                       JTR_JOINT_RANGE_TYPE* range);
void jtm_joint_map_reorder_to_display_order(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                            DT_DATA_DIRECTORY_TYPE_STRUCT** destination);

// ---- joint names ----

// Equal as they are, or after the synonym substitutions (callers pass simplified names).
unsigned char jtm_names_equal_f(char* a, char* b);
// Upper-cases the name in place, dropping '_', blanks and tabs, up to the first '.' or
// `length` characters.
void simplifyName(char* name, int16_t length);
// Position of the first occurrence of the pattern in the text, or -1.
int16_t st_str_find_f(char* text, char* pattern);
// Replaces the first occurrence of the pattern, keeping the text within `size` bytes;
// false (text unchanged) when the pattern does not occur.
unsigned char st_str_substitute_f(char* text, char* pattern, char* replacement, int16_t size);
// The substitution on both texts (each 256 bytes).
void double_sub(char* a, char* b, char* pattern, char* replacement);
