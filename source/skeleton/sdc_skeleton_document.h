// Figure documents (document kind 6): one skeleton per file, read when a dancer, a
// stance or the reference figure needs it and never shown in a window. This module
// holds the kind's open function (with the upgrade of skeletons stored by older
// versions and the check that a file from outside holds a sound skeleton), the lookups
// of a figure file's skeleton, the closing of figure documents nobody uses, the names
// of the files a dance's figures are written to, and the two figure-file filters.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t SDC_FIGURE_FILE_FORMAT = int32_t(fourcc("OVHS"));
constexpr int32_t SDC_FIGURE_FILE_CREATOR = int32_t(fourcc("PLVT"));
constexpr int32_t SDC_SKELETON_INFO_FILE_TYPE = int32_t(fourcc("OVI "));
// The upgrade values of a skeleton stored before the sizes were kept.
constexpr float SDC_UPGRADE_MAX_SIZE = 2.4610744f;
constexpr float SDC_UPGRADE_RESET_SIZE = 1.7272727f;

// Installs the kind's function table in the document layer; start-up and tests.
void sdc_skeleton_document_kind_install();

// The open function: reads the tree, keeps the document out of the resume file,
// verifies the skeleton, upgrades an older one and drops its first nested copy. The
// error flag; a refused file leaves its error pending and the document layer disposes
// the document.
uint8_t sdc_skeleton_document_function_open_e(int32_t document, int32_t file_reference);
DT_DATA_HEADER_TYPE_STRUCT** sdc_skeleton_document_skeleton_get_f(int32_t document);
void sdc_skeleton_document_skeleton_set(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** skeleton);
// The first open figure document in table order, or -1.
int32_t sdc_skeleton_document_find_f();
// The skeleton of a figure file: its open document's, else the file opened read and
// write, else read-only; null when it cannot be opened (errors of the attempt pending).
DT_DATA_HEADER_TYPE_STRUCT** sdc_skeleton_get_by_file_identifier_f(const FM_FILE_IDENTIFIER_TYPE* file);
// Closes, without asking, every figure document whose skeleton only the document holds.
void sdc_skeleton_documents_unused_purge();
// Writes the skeleton as a figure file ('OVHS', 'PLVT') through a figure document made
// for the write; the error flag.
uint8_t sdc_skeleton_file_save_e(DT_DATA_HEADER_TYPE_STRUCT** skeleton, const FM_FILE_IDENTIFIER_TYPE* file);

// The file name dancer `index` (from 0) of a dance with several dancers is written to,
// beside the given file name: "<base> <dancer>.<extension>", or "<base><index>.<extension>"
// when that would be longer than 30 characters or the dancer's name could change where
// the file goes ('/', "..", a control character). `out` holds 256 bytes.
void sdc_dancer_file_name_make(const char* file_name, const char* dancer_name, int32_t index,
                               char* out);

// What the figure files need of dances, which live above this module. Installed by the
// dance subsystem; while nothing is installed there are no dancers: nothing is written
// and a figure file cannot be turned into a dance.
struct sdc_hooks_type {
    int32_t (*dancer_count)(int32_t dance);
    // Dancer `index` of the dance: its name (30 bytes), its skeleton, and its own joint
    // colour table and joint attributes (null when it has none). False when there is none.
    bool (*dancer_get)(int32_t dance, int32_t index, char* name, DT_DATA_HEADER_TYPE_STRUCT*** skeleton,
                       DT_DATA_HEADER_TYPE_STRUCT*** colors, DT_DATA_HEADER_TYPE_STRUCT*** attributes);
    // A new dance document with one dancer made from the skeleton (which it keeps); its
    // id, or -1 with the error pending and nothing left behind.
    int32_t (*dance_with_figure_create)(DT_DATA_HEADER_TYPE_STRUCT** skeleton);
};
extern sdc_hooks_type sdc_hooks;

// Writes dancer `index`'s figure, with the dancer's own colours and joint attributes, as
// a figure file; nothing and no error for a dancer without a skeleton. The error flag.
uint8_t sdc_skeleton_document_dancer_save_e(int32_t dance, int32_t index, const FM_FILE_IDENTIFIER_TYPE* file);
// Writes the figures of all dancers: one dancer to the file itself, several beside it
// under the names of sdc_dancer_file_name_make. The error flag.
uint8_t sdc_dance_skeleton_files_save_e(int32_t dance, const FM_FILE_IDENTIFIER_TYPE* file);

// Filter answers.
enum : int32_t {
    SKF_FILTER_DONE = 0,
    SKF_FILTER_YES = 1,
    SKF_FILTER_NOT_THIS_FORMAT = 2,
    SKF_FILTER_NOT_HANDLED = 5,
};
// Filter kinds the figure filters register under, and their icon.
constexpr int32_t SKF_FILTER_KIND_EXPORT = 1;
constexpr int32_t SKF_FILTER_KIND_IMPORT = 4;
constexpr int16_t SKF_FILTER_ICON = 419;

// The figure-file filters: output (filter kind 1) and input (filter kind 4) for 'OVHS'.
int32_t skf_skeleton_file_output_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4,
                                          void* a5, void* a6, void* a7, void* a8);
int32_t skf_skeleton_file_input_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4,
                                         void* a5, void* a6, void* a7, void* a8);
