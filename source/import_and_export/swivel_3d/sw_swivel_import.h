// Swivel 3D models read as figures. A model keeps one 'SWIV' resource per object in its
// resource fork; every top-level object becomes a skeleton and every object a joint of
// its top-level object's skeleton, with its shape as the joint's part object when
// geometry is asked for. The reader is the built-in model-import filter of 'SMDL' and
// the model-file reader's own way in for files of that kind.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "qt_types.h"
#include "rsc_resource_ids.h"

constexpr int32_t SW_SWIVEL_FORMAT = int32_t(fourcc("SMDL"));
constexpr int32_t SW_SWIVEL_RESOURCE_TYPE = int32_t(fourcc("SWIV"));
// String list of the reader's messages: entry 0 the blank-in-name alert, then the errors.
constexpr int16_t SW_STRING_LIST = RSC_LIST_SWIVEL;

// Registers the 'SMDL' model-import filter (kind 2, not a plug-in).
void sw_swivel_import_register();
// The filter's entry: 'IMPM' fills the list a1 from the file a2 (a3 non-zero: shapes);
// 2 when the file is not typed 'SMDL', 0 otherwise with a failure left pending; every
// other selector 5.
int32_t sw_swivel_import_function_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5,
                                    void* a6, void* a7, void* a8);
// A new skeleton list owned by the caller, or null with the error pending. `name` is
// not used.
DT_DATA_HEADER_TYPE_STRUCT** sw_swivel_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char shapes,
                                                   const char* name);

// Gives the joint a new part object holding the shape of an object record (`length`
// bytes, at least the fixed 1008); false with the error pending (naming the file and
// the object id) when the shape runs past the record or has a negative or odd count.
bool read_object(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, const uint8_t* record, uint32_t length,
                 const char* file_name, int16_t id);
// Degrees about X, Y and Z to a quaternion: a point turns about Z first, then X, then Y.
void angles_yxz_to_qt(quaternion* out, coord3* angles);
// Of four 16-bit values `stride` apart: the earliest value shared by most of them when
// two or more share it, otherwise their mean truncated toward zero.
int FindCenterZ(const int16_t* values, long stride);

// Installs the reader where the model-file reader and the filter registry find it.
void sw_swivel_import_install();
