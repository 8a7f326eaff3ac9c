// Hooks of the skeleton layer: the colour map of the graphics manager and the
// renderer's face sets of skin meshes, both above it. A null member means "not
// installed"; each says what the skeletons do then.
#pragma once

#include <cstdint>

struct DT_DATA_HEADER_TYPE_STRUCT;
struct COORD3;
class ifs_indexed_face_set_class;

struct skh_hooks_type {
    // The entry of the program's colour map at an index (red, green, blue, matte: four
    // unsigned 16-bit values into `color`). Not installed: all four are 0.
    void (*color_map_get)(int16_t index, uint16_t* color);
    // Skin meshes: the renderer's face set of a whole skin mesh (the mesh, its layer
    // directory or null, the scale, whether texture coordinates and normals are wanted),
    // its vertex array (one vertex per control point, moved in place by the skinning)
    // with the number of vertices, and its deletion. Not installed: no face set is made
    // (null), so skinned face sets are not available; the other two are never reached.
    ifs_indexed_face_set_class* (*skin_face_set_create)(DT_DATA_HEADER_TYPE_STRUCT** mesh,
                                                        DT_DATA_HEADER_TYPE_STRUCT** layers, float scale,
                                                        uint8_t texture_coordinates, uint8_t normals);
    COORD3* (*skin_face_set_vertices_get)(ifs_indexed_face_set_class* set, int32_t* count);
    void (*skin_face_set_delete)(ifs_indexed_face_set_class* set);
};

inline skh_hooks_type skh_hooks = {};

// Forgets every installed hook (tests).
inline void skh_hooks_reset()
{
    skh_hooks = skh_hooks_type{};
}
