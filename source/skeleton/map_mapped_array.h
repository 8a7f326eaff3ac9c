// Mapped arrays: per-item data hung on a skin mesh (materials, texture coordinates). A
// mapped array is a directory holding, by position, its info record (how an item of the
// mesh is mapped and how it finds its data), an index array and, once set, the data
// array. The modes follow the mapping and reference conventions of FBX layer elements;
// the program records them and hands them back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"

constexpr int32_t MAP_DATA_KIND_MAPPED_ARRAY_INFO = int32_t(fourcc("MAPI"));
constexpr int32_t MAP_DATA_KIND_MAPPED_ARRAY = int32_t(fourcc("MAPA"));
constexpr int32_t MAP_DATA_KIND_INDEX_ARRAY = int32_t(fourcc("GEOI"));

// Positions of the children of a mapped array.
enum : int32_t {
    MAP_POSITION_INFO = 0,
    MAP_POSITION_INDEX_ARRAY,
    MAP_POSITION_DATA_ARRAY,
};

// What one mapped item is.
enum map_mapping_mode_type : int32_t {
    MAP_MAPPING_MODE_NONE = 0,
    MAP_MAPPING_MODE_BY_CONTROL_POINT,
    MAP_MAPPING_MODE_BY_POLYGON_VERTEX,  // a face corner, in the order of the face indexes
    MAP_MAPPING_MODE_BY_POLYGON,
    MAP_MAPPING_MODE_BY_EDGE,
    MAP_MAPPING_MODE_ALL_SAME,
};

// How an item finds its data.
enum map_reference_mode_type : int32_t {
    MAP_REFERENCE_MODE_DIRECT = 0,  // item i uses data element i; no indexes
    MAP_REFERENCE_MODE_INDEX,       // item i uses data element index[i]
};

#pragma pack(push, 2)

struct MAP_MAPPED_ARRAY_INFO_TYPE {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    int32_t mapping_mode;     // map_mapping_mode_type
    int32_t reference_mode;   // map_reference_mode_type
    int32_t data_array_kind;  // 0; kept for the kind of the data array
    int32_t unused_1;
};
static_assert(sizeof(MAP_MAPPED_ARRAY_INFO_TYPE) == 60);
static_assert(offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, mapping_mode) == 44);
static_assert(offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, reference_mode) == 48);
static_assert(offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, data_array_kind) == 52);
static_assert(offsetof(MAP_MAPPED_ARRAY_INFO_TYPE, unused_1) == 56);

#pragma pack(pop)

typedef DT_DATA_DIRECTORY_TYPE_STRUCT** map_mapped_array_hndl_type;

// Hands the info record's field table to the type dictionary. Safe to call again.
void map_mapped_array_types_register();

// A new mapped array of `kind` with its info record and an empty index array; null, with
// nothing left behind, when a step failed.
DT_DATA_DIRECTORY_TYPE_STRUCT** map_mapped_array_hnld_create_f(int32_t kind,
                                                              map_mapping_mode_type mapping,
                                                              map_reference_mode_type reference);
// A mapped array without an info record reads as (none, direct) and refuses to be set.
void map_mapped_array_mapping_mode_set(DT_DATA_DIRECTORY_TYPE_STRUCT** map,
                                       map_mapping_mode_type mode);
map_mapping_mode_type map_mapped_array_mapping_mode_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map);
void map_mapped_array_reference_mode_set(DT_DATA_DIRECTORY_TYPE_STRUCT** map,
                                         map_reference_mode_type mode);
map_reference_mode_type map_mapped_array_reference_mode_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map);
// The first child of kind 'GEOI' when it is an array of 4-byte indexes, else null.
DT_DATA_HEADER_TYPE_STRUCT** map_mapped_array_index_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map);
int32_t map_mapped_array_index_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map);
bool map_mapped_array_index_append_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map, int32_t index);
// Locks the index array and gives its first index (null without an index array); each
// lock is paired with an unlock.
int32_t* map_mapped_array_index_lock_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map);
void map_mapped_array_index_unlock_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map);
// Puts the record at position 2 as the data array; the mapped array owns it when this
// succeeds, the caller keeps it when it fails.
bool map_mapped_array_data_array_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map,
                                       DT_DATA_HEADER_TYPE_STRUCT** data);
DT_DATA_HEADER_TYPE_STRUCT** map_mapped_array_data_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map);
int32_t map_mapped_array_data_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** map);
