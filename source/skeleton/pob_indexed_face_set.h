// The plain indexed face set exchanged with plug-ins and the renderer: faces as runs of
// point indexes over a shared array of points. Every part is a plain pointer of the
// memory manager; a set owns its face array, each face's index array and its points.
#pragma once

#include <cstdint>

#include "qt_types.h"

struct pob_part_face_type {
    int32_t num_indices;  // corners of the face
    int32_t* indices;     // their point indexes, in order
};
typedef pob_part_face_type pob_indexed_face_type;

struct pob_indexed_face_set_type {
    int32_t num_faces;
    pob_part_face_type* faces;
    int32_t num_points;
    COORD3* points;
};

// Frees each face's indexes, the faces, the points and the set (null is ignored).
void pob_delete_indexed_face_set(pob_indexed_face_set_type* set);
// Frees the index arrays of `count` faces and the face array (null is ignored).
void pob_free_face_type(pob_part_face_type* faces, int32_t count);
