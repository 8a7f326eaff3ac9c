// Snapping: a point on one joint of a dancer kept where it was at the previous key (a
// planted snap) or put on a point of another dancer's joint (an attached snap), by
// rewriting the dancer's location and height keys and, for an attached snap that
// rotates, its turn and root orientation. The settings of each frame are typed per-key
// data 'SNap' on the dancer. This module owns that record, the per-frame snap, the range
// snap with adjust following, storing and clearing settings over a range, the undo
// preparation every snap edit starts with, and the range operations that change
// settings and snap again (automatic snapping, the four options, same as next and
// previous, human-joint snapping, and the re-mapping of pasted settings).
//
// Dances are document ids; ranges are [from, to). Functions ending in _e return the
// error flag; loops stop at the first pending error. The snp_ names are plug-in host
// functions: their spelling and arguments are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dn_dance_types.h"
#include "qt_types.h"

typedef DT_DATA_HEADER_TYPE_STRUCT DS_DANCE_SELECTION_TYPE_STRUCT;

constexpr int32_t SNP_DATA_KIND_SNAP = int32_t(fourcc("SNap"));
// Scratch positions (x, height, z) of a range snap; never outlives one.
constexpr int32_t SNP_DATA_KIND_POSITIONS = int32_t(fourcc("SNPP"));
// 'SNap' and 'SNPP' hold raw bytes.
constexpr int32_t SNP_DATA_TYPE_BYTES = 0;
constexpr int32_t SNP_POSITION_BYTES = 12;

#pragma pack(push, 2)
struct SNP_SNAP_INFO_TYPE_STRUCT {
    uint8_t snap_location_x;
    uint8_t snap_location_y;
    uint8_t snap_location_z;
    uint8_t snap_rotate_x;  // the three rotation flags act as one
    uint8_t snap_rotate_y;
    uint8_t snap_rotate_z;
    uint8_t adjust_following_location_x;
    uint8_t adjust_following_location_y;
    uint8_t adjust_following_location_z;
    uint8_t automatic;
    uint8_t keyframes_only;
    char alignment;
    int16_t joint_id;  // -1: no snap at this frame
    COORD3 offset;     // the snap point in the joint's frame
    QUATERNION orientation;
    float position_on_joint_axis;  // not 0: the joint's geometry end scaled, offset ignored
    int32_t anchor_figure_id;      // -1: planted
    int16_t anchor_joint_id;
    COORD3 anchor_offset;
};
typedef SNP_SNAP_INFO_TYPE_STRUCT SNP_SNAP_INFO_TYPE;

struct SNP_SNAP_INFO_ELEMENT_TYPE {
    DT_ELEMENT_HEADER_TYPE_STRUCT header;  // id: the frame
    SNP_SNAP_INFO_TYPE snap_info;
};
#pragma pack(pop)
static_assert(sizeof(SNP_SNAP_INFO_TYPE_STRUCT) == 64);
static_assert(offsetof(SNP_SNAP_INFO_TYPE_STRUCT, keyframes_only) == 10);
static_assert(offsetof(SNP_SNAP_INFO_TYPE_STRUCT, joint_id) == 12);
static_assert(offsetof(SNP_SNAP_INFO_TYPE_STRUCT, offset) == 14);
static_assert(offsetof(SNP_SNAP_INFO_TYPE_STRUCT, orientation) == 26);
static_assert(offsetof(SNP_SNAP_INFO_TYPE_STRUCT, position_on_joint_axis) == 42);
static_assert(offsetof(SNP_SNAP_INFO_TYPE_STRUCT, anchor_figure_id) == 46);
static_assert(offsetof(SNP_SNAP_INFO_TYPE_STRUCT, anchor_joint_id) == 50);
static_assert(offsetof(SNP_SNAP_INFO_TYPE_STRUCT, anchor_offset) == 52);
static_assert(sizeof(SNP_SNAP_INFO_ELEMENT_TYPE) == 80);

// ---- settings and their storage ----

// The defaults: x and z snapped and followed, joint and anchor -1, identity orientation.
// The whole record is cleared first, so keyframes_only and the alignment byte read 0.
void snp_snap_info_initialize(SNP_SNAP_INFO_TYPE_STRUCT* settings);
// True with the frame's settings copied out; the buffer is untouched otherwise.
bool snp_snap_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, SNP_SNAP_INFO_TYPE_STRUCT* settings);
// Stores the settings at the frame without undo; the stamp is not used.
bool snp_snap_info_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, SNP_SNAP_INFO_TYPE_STRUCT* settings,
                         int32_t stamp);
// A body-angle or turn key.
bool snp_snapable_keyframe_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame);
// The dancer's range; an empty one becomes one frame. False when the dancer is not selected.
bool snp_snap_figure_selection_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                     int32_t* start, int32_t* end);
// Inside an open edit: snapshots of every selected dancer's location and height keys
// (and body angles and turns unless the settings snap without rotation), then its 'SNap'
// array, made when missing and marked destructively compressible. True when no error.
bool snp_snap_undo_setup_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                           SNP_SNAP_INFO_TYPE_STRUCT* settings);
// Clears the 'SNap', 'SNPP' and location keys (and the height keys with the flag) of the
// range under the stamp. False when the kinds cannot be chosen.
bool snp_snap_data_clear_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to, unsigned char height,
                           int32_t stamp);
// Stores the settings over the range; with keyframes_only, frames other than the ends
// that are no key frames are cleared instead. False at the first error.
bool snp_snap_figure_snap_keys_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                     SNP_SNAP_INFO_TYPE_STRUCT* settings, int32_t stamp);
// The nearest frame after / before the frame that has settings, with them; -1 when none.
int32_t snp_snap_figure_next_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                   SNP_SNAP_INFO_TYPE_STRUCT* settings);
int32_t snp_snap_figure_previous_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                       SNP_SNAP_INFO_TYPE_STRUCT* settings);
// The next location key after the frame; the previous body-angle, location or turn key
// before it. -1 when none. The flag is not used.
int32_t snp_snap_next_keyframe_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, unsigned char flag);
int32_t snp_snap_previous_keyframe_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, unsigned char flag);
// Saves the dancer's position at the frame as 'SNPP' data; the per-key store's result
// code (0 stored).
int16_t snp_snap_figure_position_save_e(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                        int32_t stamp);

// ---- the snap ----

// The position dancer A must have at frame A for point A on joint A to lie on point B of
// joint B of dancer B at frame B.
void snp_snap_figure_frame_snap_position_get(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer_a, double frame_a,
                                             int16_t joint_a, coord3* point_a, DT_DATA_HEADER_TYPE_STRUCT** dancer_b,
                                             double frame_b, int16_t joint_b, coord3* point_b, coord3* out);
// The same vector, turned into the frame of joint A's parent at frame A (as it is for a
// joint without a parent).
void snp_snap_figure_frame_local_offset_get(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer_a, double frame_a,
                                            int16_t joint_a, coord3* point_a, DT_DATA_HEADER_TYPE_STRUCT** dancer_b,
                                            double frame_b, int16_t joint_b, coord3* point_b, coord3* out);
// Planted: the position that keeps the snap point where it was at the previous key.
bool snp_snap_figure_frame_snap_to_joint_position_get_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                        int32_t frame, int32_t stamp, coord3& out,
                                                        SNP_SNAP_INFO_TYPE_STRUCT& settings);
// Attached: the position that puts the snap point on the anchor's point; with a rotation
// flag the turn and root orientation are written too. False when the anchor, its joint or
// the rotations cannot be had.
bool snp_snap_figure_frame_snap_to_figure_position_get_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                         int32_t frame, int32_t stamp, coord3& out,
                                                         SNP_SNAP_INFO_TYPE_STRUCT& settings);
// A frame without settings: its keys take the running displacement on the followed axes.
bool snp_snap_figure_adjust_frame_e(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                    int32_t stamp, coord3* offset, SNP_SNAP_INFO_TYPE_STRUCT* settings);
// Snaps one frame; the offset and settings carry from frame to frame.
bool snp_snap_figure_frame_snap_e(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                  int32_t stamp, coord3* offset, SNP_SNAP_INFO_TYPE_STRUCT* settings);
// Snaps the range, then moves the later keys by the last displacement on followed axes.
bool snp_snap_figure_snap_e(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                            int32_t stamp);
bool snp_snap_animation_snap_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t stamp);
// The settings at the range start of the first selected dancer.
bool snp_snap_animation_snap_info_get_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                        SNP_SNAP_INFO_TYPE_STRUCT* settings);

// ---- range operations ----

// The lowest joint of each pose becomes the snap joint (frames that are no key frames
// skipped with keyframes_only). False when the dancer's pose cannot be had.
bool snp_snap_figure_automatic_snap_keys_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                               int32_t stamp, SNP_SNAP_INFO_TYPE_STRUCT* settings);
bool snp_snap_animation_auto_snap_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                    SNP_SNAP_INFO_TYPE_STRUCT* settings, int32_t stamp);
// The four options over the frames that have settings; location, height and
// keyframes-only snap the range again afterwards, adjust following does not.
bool snp_snap_figure_location_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                    unsigned char on, int32_t stamp);
bool snp_snap_figure_altitude_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                    unsigned char on, int32_t stamp);
bool snp_snap_figure_keyframes_only_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from,
                                          int32_t to, unsigned char on, int32_t stamp);
bool snp_snap_figure_adjust_following_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from,
                                            int32_t to, unsigned char on, int32_t stamp);
bool snp_snap_animation_location_set_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, unsigned char on,
                                       int32_t stamp);
bool snp_snap_animation_altitude_set_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, unsigned char on,
                                       int32_t stamp);
bool snp_snap_animation_keyframes_only_set_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                             unsigned char on, int32_t stamp);
bool snp_snap_animation_adjust_following_set_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                               unsigned char on, int32_t stamp);
// Continue the settings of the next / previous snap key over the range. False when there
// is none.
bool snp_snap_figure_same_as_next_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from,
                                        int32_t to, int32_t stamp);
bool snp_snap_figure_same_as_previous_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from,
                                            int32_t to, int32_t stamp);
bool snp_snap_animation_same_as_next_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t stamp);
bool snp_snap_animation_same_as_previous_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                           int32_t stamp);
// A joint of the reference human skeleton in the given skeleton; end joints without a
// counterpart fall back to their parent when that lands on an end joint. -1 when none.
int16_t snp_snap_human_joint_map_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t human_joint);
bool snp_snap_animation_snap_to_human_joint_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                              SNP_SNAP_INFO_TYPE_STRUCT* settings, int16_t human_joint,
                                              int32_t stamp);
// After a paste of a source dancer's keys and settings into the destination over the
// range: snap joints carried into the destination skeleton (frames whose joint does not
// map are cleared), anchors moved to the dancer at the same place of the destination
// selection when both selections hold two dancers or more.
void snp_figure_snaps_map_e(int32_t source_dance, DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                            int32_t destination_dance, DT_DATA_HEADER_TYPE_STRUCT** destination_dancer, int32_t from,
                            int32_t to, int32_t stamp, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                            DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection);

// Hands the field table of 'SNap' to the type dictionary. Safe to call again.
void snp_snap_types_register();
