// Walk frames to key frames: each step's walk frames become body-angle, floor-location
// and turn keys of a dancer at consecutive frames, through the reference human
// skeleton's joints by name and, for another skeleton, its joint map. Also the growable
// list of walk phrases.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "gtm_gait_model.h"
#include "qt_types.h"

// The walk's placement carried from step to step (the last fields of the engine).
struct walk_pose {
    coord3 reference;      // the walk's pelvis position that maps to `position`
    coord3 position;       // where the reference lies on the dancer's floor
    quaternion orientation;
};

// Writes keys for walk frames 0..n-1 at *key, *key + 1, ... (all frames, or only the
// step's important frames), turning the heading by `rotation` radians over the step;
// advances *key by n, or by fewer when an error on the stack stops it. Nothing is
// written without the reference skeleton, or for a dancer on another skeleton without
// a joint map to it.
void loco_wlk2dancer(DT_DATA_HEADER_TYPE_STRUCT** dancer, const walk_data* frames, int32_t n, int32_t* key,
                     walk_pose* pose, float rotation, uint8_t important);

// The Euler angles (x, y, z, degrees) a walk frame gives a joint of the reference
// skeleton by its internal name; (0, 0, 0) for a joint the walk does not move.
coord3 loco_joint_angles_get(const char* internal_name, const walk_data& frame);

struct loco_phrase {
    int32_t words[6];
};
struct phrase_list {
    int32_t reserved;
    int32_t count;
    loco_phrase* phrases;
};
// A new empty list, or null when memory is short.
phrase_list* phraselist_alloc();
// Appends a copy of the phrase; 1 on success, 0 (the list as it was) when it cannot grow.
int32_t loco_insert_phrase(phrase_list* list, const loco_phrase* phrase);
void phraselist_dispose(phrase_list* list);
