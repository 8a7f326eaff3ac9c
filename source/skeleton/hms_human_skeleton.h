// The reference human figure: the skeleton of the 51-joint human layout that joint
// groups are defined on and that snapping, the walk generator and key frames fall back
// on. It lives in a figure file; the skeleton read from it is kept for the session (and
// keeps its figure document from closing with the unused figures), and read again
// once the file has changed.
//
// Two figures folders, both named by string 15030: the one shipped beside the program
// (read-only: the reference figure and the "Female.ovs" fallback) and the user's own
// under $XDG_DATA_HOME/tervaly (the user's figures and the shared skeleton-info file of
// string 15032). A figure looked up by name is taken from the user's folder first, then
// from the shipped one.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

struct gm_color_type;

// The text of the file the reference figure falls back on.
constexpr const char* HMS_FALLBACK_FIGURE_NAME = "Female.ovs";

// The figures folder's name (string 15030) into `out` (256 bytes).
void hms_figures_folder_name_get(char* out);
// The user's figures folder, made when missing; false when it cannot be found or made.
unsigned char hms_human_skeleton_directory_get_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
// The figures folder shipped beside the program; false when there is none.
unsigned char hms_human_skeleton_shipped_directory_get_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
// The path of the shipped figures folder: $TERVALY_FIGURES_DIR when set, else the folder
// of string 15030 beside the program, else share/tervaly/<15030> under the install prefix.
bool hms_shipped_folder_path_get(char* out, int32_t size);
// The path of the user's figures folder, $XDG_DATA_HOME/tervaly/<15030>; not made here.
bool hms_user_folder_path_get(char* out, int32_t size);

// The identifier of a figure file by name; a name without an extension gets the figure
// format's default extension. The user's folder when the file is there, else the shipped
// folder when it is there, else the user's folder (or the shipped one when the user has
// none). False when no folder could be found or the name is not one item of a folder.
unsigned char hms_human_skeleton_file_identifier_get_given_name_f(FM_FILE_IDENTIFIER_TYPE* file,
                                                                  const char* name);
// The reference figure file's identifier (string 15031 by the rule above).
unsigned char hms_human_skeleton_file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* file);

// The reference skeleton: that of the figure document open for the reference file, else
// the one kept from the last read while the file is unchanged (same file, size and
// modification time), else read from the file (a read-only document) and kept; null
// after posting the one error "no figure" (string 15033 with 15030) when neither the
// reference file nor "Female.ovs" gives a skeleton. Its joint maps are shared with the
// skeleton-info document each time.
DT_DATA_HEADER_TYPE_STRUCT** hms_human_skeleton_get_f();
// Lets the kept reference skeleton go: the next request reads the file (tests).
void hms_human_skeleton_kept_forget();
// The skeleton of a figure file of the figures folders by name, or null (errors cleared).
DT_DATA_HEADER_TYPE_STRUCT** hms_human_skeleton_get_by_name_f(const char* name);
// The skeleton of a figure file; when it gives none, that of the file of the same name in
// the figures folders. The error stack is reset before returning either way.
DT_DATA_HEADER_TYPE_STRUCT** hms_human_skeleton_get_by_file_identifier_f(
    const FM_FILE_IDENTIFIER_TYPE* file);
// The file's name without its extension into `out` (256 bytes); always true.
unsigned char hms_human_skeleton_name_get_from_file_id_f(const FM_FILE_IDENTIFIER_TYPE* file,
                                                         char* out);
// True when the file's format is the figure-file format 'OVHS'.
unsigned char hms_human_skeleton_file_check_f(const FM_FILE_IDENTIFIER_TYPE* file);
// True when the file is a figure document whose skeleton has the given one's hierarchy.
// The error stack is reset before returning.
unsigned char hms_human_skeleton_file_skeleton_match_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                       const FM_FILE_IDENTIFIER_TYPE* file);
// The first figure file of the figures folders (the user's, then the shipped one, each in
// folder order) whose skeleton matches; its identifier into `file`.
unsigned char hms_human_skeleton_file_search_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               FM_FILE_IDENTIFIER_TYPE* file);
// True for a built-in-body skeleton (model creator 'MALE').
unsigned char hms_human_skeleton_check_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Shares the joint maps of a built-in-body skeleton with the skeleton-info document of
// the user's figures folder, made when missing. True for other skeletons (nothing done);
// false when the shared document can neither be found, opened nor made.
unsigned char hms_human_skeleton_joint_maps_unify_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The default colours of the human layout as the skeleton's per-joint 'COLR' data.
void hms_human_skeleton_default_color_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Sets the shirt joints' entries of the colour table (9, 14, 10, 15, 11, 16, then 19 to
// 35); the table is returned, null and nothing done for a null table.
DT_DATA_HEADER_TYPE_STRUCT** hms_human_skeleton_color_shirt_set(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, DT_DATA_HEADER_TYPE_STRUCT** table,
    gm_color_type* color);

// Start-up: the figure document kind and the skeleton's stored types installed, the
// reference skeleton found, and the user's figures folder made. False when there
// is no reference skeleton (its error pending). When the user's folder cannot be made,
// one error says so and the start goes on.
uint8_t hms_human_skeleton_startup_f();

