// The part-object slots of the built-in renderer. The box needs nothing but the part
// object's bounds and is drawn here; meshes, their retained arrays and textures are
// not drawn yet: those slots draw nothing and answer 1, and the table of retained
// objects is empty.
#include "rgl_renderer_opengl.h"

#include <GL/gl.h>

#include "pob_part_object.h"

int32_t rgl_renderer_opengl_class::box_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces)
{
    (void)surfaces;
    if (!object) return 1;
    coord3 box[2];
    o3_object_bounds_get(object, box);
    const float x0 = box[0].x, y0 = box[0].y, z0 = box[0].z;
    const float x1 = box[1].x, y1 = box[1].y, z1 = box[1].z;
    const float faces[6][4][3] = {
        {{x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}},
        {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
        {{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}},
        {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
    };
    if (selecting_) glLoadName(GLuint(pick_id_));
    glBegin(GL_QUADS);
    for (const auto& face : faces)
        for (const auto& corner : face) glVertex3fv(corner);
    glEnd();
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::bounding_box_submit_f(O3_OBJECT_3D_TYPE_STRUCT**, DT_DATA_DIRECTORY_TYPE_STRUCT**,
                                                         float)
{
    return 1;   // no mesh can be built from a part object yet
}

int32_t rgl_renderer_opengl_class::object_3d_submit_f(O3_OBJECT_3D_TYPE_STRUCT**, DT_DATA_DIRECTORY_TYPE_STRUCT**,
                                                      float)
{
    return 1;   // not drawn: part-object meshes are not built yet
}

int32_t rgl_renderer_opengl_class::indexed_face_set_submit_f(ifs_indexed_face_set_class*,
                                                             O3_OBJECT_3D_TYPE_STRUCT**,
                                                             DT_DATA_DIRECTORY_TYPE_STRUCT**)
{
    return 1;   // not drawn: meshes are not drawn yet
}

int32_t rgl_renderer_opengl_class::retained_objects_clear_f() { return 0; }

int32_t rgl_renderer_opengl_class::retained_object_store_f(int32_t, rgl_retained_object*) { return 1; }

rgl_retained_object* rgl_renderer_opengl_class::retained_object_get_f(int32_t, int32_t* index)
{
    if (index) *index = -1;
    return nullptr;
}
