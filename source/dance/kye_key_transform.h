// Key transforms of one dancer: moving keys in time (stretching or squeezing a frame
// range, shifting ids) and changing key values in space (scaling, translating and
// rotating floor locations, heights and turns over a range), and measures of a dancer's
// path and of the size of one figure against another.
//
// The time operations save every array they touch as a snapshot of the open snapshot
// bracket before changing it, so that the bracket's undo restores them. The space
// operations change keys in place: their callers make the range undoable first
// (kye_key_frame_selection_undoable_make_e). New frame numbers are computed in double
// precision and rounded toward zero.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "dt_data_walk.h"

typedef DT_DATA_HEADER_TYPE_STRUCT DS_DANCE_SELECTION_TYPE_STRUCT;

// The marker (an active array with this id among the dancer's children) of key kinds a
// destructive squeeze is not to change. Stored with the dance.
constexpr int32_t KYE_DESTRUCTIVE_MARKER_ID = int32_t(fourcc("KYED"));
// A heading where there is none (both locations the same).
constexpr float KYE_NO_HEADING = 9999.0f;

// ---- time ----

// (new end - new start) / (old end - old start); for an empty old range the largest
// double, or 1.0 when the new range is empty too.
double kye_key_frame_compress_expand_factor_get_f(int32_t old_start, int32_t old_end,
                                                  int32_t new_start, int32_t new_end);
// Stretches the range's keys by the factor; keys after the range keep their distance
// from its new end. The stamp is not used.
bool kye_key_frame_selection_expand_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                      const DT_SELECTION_TYPE_STRUCT* range,
                                      DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, double factor);
// Squeezes the range by the factor, deleting for good the keys that no longer fit
// (two keys on one frame keep the earlier); only the snapshot brings them back.
bool kye_key_frame_selection_compress_destructive_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                    int32_t stamp,
                                                    const DT_SELECTION_TYPE_STRUCT* range,
                                                    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active,
                                                    double factor);
// With `check_only`, whether the range can be squeezed keeping every key at least one
// frame after the one before it; without, performs that squeeze. Callers check first
// and apply only after a successful check.
bool kye_key_frame_selection_compress_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                        const DT_SELECTION_TYPE_STRUCT* range,
                                        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, double factor,
                                        bool check_only);
// Adds `frames` to the id of every live key of the range in every active key array; keys
// outside the range stay. Returns the error flag.
bool kye_key_frame_element_ids_adjust_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                        const DT_SELECTION_TYPE_STRUCT* range, int32_t frames,
                                        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// Creates the 'KYED' marker with the kind when the dancer has none; an existing marker
// is left as it is.
void kye_key_frame_kind_destructive_compressable_set(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                     int32_t kind);

// ---- path measures ----

// Degrees in [0, 360) of the floor line from the location at a to the one at b: 0
// toward -z, 90 toward -x, 180 toward +z, 270 toward +x; KYE_NO_HEADING when equal.
float kye_key_frame_line_angle_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t a, int32_t b);
float kye_key_frame_distance_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t a, int32_t b);

// ---- space ----

// Locations when sx or sz is not 1, heights when sy is not within 0.0001 of 0; the
// offsets are subtracted and not added back. Returns 0.
bool kys_key_frame_selection_scale_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                     const DT_SELECTION_TYPE_STRUCT* range, float sx, float sy,
                                     float sz, float ox, float oy, float oz);
bool kys_key_frame_selection_locations_scale_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                               const DT_SELECTION_TYPE_STRUCT* range, float sx,
                                               float sz, float ox, float oz);
bool kys_key_frame_selection_altitude_scale_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                              const DT_SELECTION_TYPE_STRUCT* range, float sy,
                                              float oy);
// The height in metres of the figure's floor point for the dancer's pose at the frame
// and the figure height; 1.0 when the pose cannot be made or cannot be measured.
float kys_key_frame_floor_y_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float height);
// The factor that scales the dancer's locations to the reference figure's size: the
// reference figure's floor height over the dancer's, both in the dancer's first keyed
// posture. 1.0 when the pose cannot be made, and when the dancer's floor height is below
// 1e-6 in size (a figure whose floor point is at its root). When the two floor heights
// have opposite signs (the figures' origins sit at different places on the body) the
// factor is the reference height over the dancer's height instead; never negative or
// infinite. The reference range is not used.
float kys_key_frame_scale_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                DT_DATA_HEADER_TYPE_STRUCT** reference,
                                const DT_SELECTION_TYPE_STRUCT* range,
                                const DT_SELECTION_TYPE_STRUCT* reference_range, float height,
                                float reference_height);
bool kyt_key_frame_selection_translate_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                         const DT_SELECTION_TYPE_STRUCT* range, float dx, float dy,
                                         float dz);
// Turns the range's keys about the vertical axis through (cx, cz): turn keys gain the
// angle, locations are rotated about the centre. Keys at the range's first and last
// frames are made first from the turns there, under the stamp, so that turns outside the
// range stay and one undo of the stamp removes them again. cy is not used.
bool kyr_key_frame_selection_rotate_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                      const DT_SELECTION_TYPE_STRUCT* range, float degrees,
                                      float cx, float cy, float cz);
// Rotates every selected dancer's keys over its selected frames about its own location
// at `frame`, as one undoable command under the document's next stamp.
bool der_dance_edit_rotate_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                             float degrees, int32_t frame);

// What the transforms ask of the figure drawing.
struct kys_hooks_type {
    // The floor point's height in metres of the skeleton in the pose (one orientation
    // per joint) at the figure height; the 2D figure drawing's measure by default. Set
    // to null: the floor cannot be measured, and kys_key_frame_floor_y_get_f gives 1.0.
    float (*floor_y_meters_get)(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const UQ_QUATERNION* pose,
                                float height);
};
extern kys_hooks_type kys_hooks;
