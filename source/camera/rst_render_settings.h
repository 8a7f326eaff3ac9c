// Render settings of a dance document: 'RSTS' directories in the document's root
// record, id 0 for its 3D views and id 1 for rendered export, each holding the render
// attributes 'RSTA', the render properties 'RSTP', the chosen renderer's name 'RSTn'
// and one 'RSTC' record of configuration bytes per renderer configured (its id is the
// renderer's component id). Failures go on the error stack; functions then answer null
// or false.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"

constexpr int32_t RST_DATA_KIND_SETTINGS = int32_t(fourcc("RSTS"));
constexpr int32_t RST_DATA_KIND_ATTRIBUTES = int32_t(fourcc("RSTA"));
constexpr int32_t RST_DATA_KIND_PROPS = int32_t(fourcc("RSTP"));
constexpr int32_t RST_DATA_KIND_NAME = int32_t(fourcc("RSTn"));
constexpr int32_t RST_DATA_KIND_CONFIGURATION = int32_t(fourcc("RSTC"));

// The two directories a document has.
constexpr int32_t RST_SETTINGS_ID_VIEWS = 0;
constexpr int32_t RST_SETTINGS_ID_EXPORT = 1;

typedef char rst_shading_type;
enum : char { RST_SHADING_FLAT = 0, RST_SHADING_GOURAUD = 1, RST_SHADING_PHONG = 2 };

constexpr int32_t RST_NAME_SIZE = 256;

#pragma pack(push, 2)
struct RST_RENDER_ATTRIBUTES_TYPE {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    uint8_t textures;
    uint8_t antialias;
    uint8_t transparency;
    uint8_t backface_removal;
    rst_shading_type shader;
    char unused[20];
};
struct RST_RENDER_PROPS_TYPE {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    uint8_t stage;
    uint8_t background;
};
struct RST_RENDER_SETTINGS_NAME_TYPE {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    char name[RST_NAME_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(RST_RENDER_ATTRIBUTES_TYPE) == 70);
static_assert(offsetof(RST_RENDER_ATTRIBUTES_TYPE, textures) == 44);
static_assert(offsetof(RST_RENDER_ATTRIBUTES_TYPE, shader) == 48);
static_assert(offsetof(RST_RENDER_ATTRIBUTES_TYPE, unused) == 49);
static_assert(sizeof(RST_RENDER_PROPS_TYPE) == 46);
static_assert(offsetof(RST_RENDER_PROPS_TYPE, background) == 45);
static_assert(sizeof(RST_RENDER_SETTINGS_NAME_TYPE) == 300);
static_assert(offsetof(RST_RENDER_SETTINGS_NAME_TYPE, name) == 44);

typedef DT_DATA_DIRECTORY_TYPE_STRUCT** rst_render_settings_hndl_type;

// Hands the three kinds' field tables to the record store.
void rst_render_settings_types_register();
// Rendering's start-up: the render settings are a stored type; skin meshes become the
// renderers' face sets.
void rst_render_install();

// The 'RSTS' directory with that id in the document's root record, added when missing;
// null when the document has no record tree.
rst_render_settings_hndl_type rst_render_settings_dir_get_or_add_f(int32_t document, int32_t id);
// A new empty directory appended to the dance's root record, with that id.
rst_render_settings_hndl_type rst_render_settings_create_and_insert_f(DT_DATA_HEADER_TYPE_STRUCT** dance,
                                                                      int32_t id);
// The directory with its 'RSTA' (the export defaults for id 1), 'RSTP' and 'RSTn'.
rst_render_settings_hndl_type rst_render_settings_dir_get_with_elements_f(int32_t document, int32_t id);

// The first record of the kind in the directory, or null (also for a null directory).
DT_DATA_HEADER_TYPE_STRUCT** rst_render_attributes_get_f(rst_render_settings_hndl_type dir);
DT_DATA_HEADER_TYPE_STRUCT** rst_render_props_get_f(rst_render_settings_hndl_type dir);
DT_DATA_HEADER_TYPE_STRUCT** rst_render_name_get_f(rst_render_settings_hndl_type dir);

// The record, made with its defaults and appended when missing.
DT_DATA_HEADER_TYPE_STRUCT** rst_render_attributes_get_or_add_f(rst_render_settings_hndl_type dir,
                                                                uint8_t export_settings);
DT_DATA_HEADER_TYPE_STRUCT** rst_render_props_get_or_add_f(rst_render_settings_hndl_type dir);
DT_DATA_HEADER_TYPE_STRUCT** rst_render_name_get_or_add_f(rst_render_settings_hndl_type dir);

// New records with their defaults (textures, anti-aliasing and transparency on,
// back-face removal off, Phong shading; stage and backdrop drawn; no name).
DT_DATA_HEADER_TYPE_STRUCT** rst_render_attributes_create_f(uint8_t export_settings);
DT_DATA_HEADER_TYPE_STRUCT** rst_render_props_hndl_create_f();
DT_DATA_HEADER_TYPE_STRUCT** rst_render_name_create_f();
void rst_render_attributes_initialize(DT_DATA_HEADER_TYPE_STRUCT** attributes);
void rst_render_attributes_export_initialize(DT_DATA_HEADER_TYPE_STRUCT** attributes);
void rst_render_props_hndl_initialize(DT_DATA_HEADER_TYPE_STRUCT** props);

// Write the fields of the document's directory with that id (added when missing);
// false when the directory or its record is missing. The dance is not used.
bool rst_render_attributes_set_f(DT_DATA_HEADER_TYPE_STRUCT** dance, int32_t document, int32_t id,
                                 uint8_t textures, uint8_t antialias, uint8_t transparency,
                                 uint8_t backface_removal, rst_shading_type shader);
bool rst_render_props_hndl_set_f(DT_DATA_HEADER_TYPE_STRUCT** dance, int32_t document, int32_t id,
                                 uint8_t stage, uint8_t background);

// Disposes the directory; true when no error was posted.
bool rst_render_settings_dispose_f(rst_render_settings_hndl_type dir);
