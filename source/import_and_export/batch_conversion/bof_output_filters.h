// The output filters the program writes itself rather than through a plug-in: its own
// dance format (listed only while the convert dialog runs, so that a batch can write
// native dances), "Model Info" (skeleton-info files) and "Gather Media Files" (the
// dance with a copy of every movie it refers to, in a folder beside it). Each is an
// ordinary output filter (kind 1) of the filter registry and answers the plug-in
// protocol directly.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

// Icons of the three registrations.
constexpr int16_t OVO_ICON_NATIVE = 401, SIF_ICON_MODEL_INFO = 411, GMF_ICON_GATHER = 413;
// The export dialog's question whether the frame range is shown.
constexpr int32_t BOF_SELECTOR_FRAME_RANGE = int32_t(fourcc("FLFR"));
// The folder the movies are gathered into: the destination's name with this extension.
constexpr const char* GMF_MEDIA_FOLDER_EXTENSION = "media";

// The native dance output: put in front of "Gather Media Files" (same kind and format)
// until `flt_filter_unregister(1, 'DAN2')` takes it out again.
void ovo_ova_output_filter_register();
int32_t ovo_ova_output_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                void* a7, void* a8);

// "Model Info" ('OVI ', extension "ovi").
void sif_skeleton_info_export_filter_register();
int32_t sif_skeleton_info_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                   void* a7, void* a8);
// Writes the skeleton information of the document's figures: 0 written, 4 failed.
int32_t sif_skeleton_info_export_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t document,
                                      const FM_FILE_IDENTIFIER_TYPE* file);

// "Gather Media Files" ('DAN2').
void gmf_gather_media_files_export_filter_register();
int32_t gmf_gather_media_files_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5,
                                        void* a6, void* a7, void* a8);
// Writes the dance to the file with its movies gathered: into the open document itself
// when the file is the document's own (saved in place), else into a duplicate saved as
// the file. 0 written (or nothing to duplicate, error pending), 4 when gathering failed.
int32_t gmf_gather_media_files_export_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t document,
                                           const FM_FILE_IDENTIFIER_TYPE* file);
// Copies every movie the document's file paths name into "<destination>.media" and
// points the paths at the copies. Two movies of the same name from different places
// get distinct copies ("walk.mov", "walk 2.mov", ...); a copy is always named inside
// the folder. False when the paths could not be collected or the folder or a target
// could not be made; a copy that fails ends the gathering with its error pending (true).
bool gmf_gather_media_files_f(int32_t document, const FM_FILE_IDENTIFIER_TYPE* destination);
