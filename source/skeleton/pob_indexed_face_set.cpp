// Releasing plain indexed face sets made by the program or handed over by plug-ins.
#include "pob_indexed_face_set.h"

#include "mm_memory_mgr.h"

void pob_free_face_type(pob_part_face_type* faces, int32_t count)
{
    if (!faces) return;
    for (int32_t i = 0; i < count; ++i) mm_pointer_dispose(reinterpret_cast<char*>(faces[i].indices));
    mm_pointer_dispose(reinterpret_cast<char*>(faces));
}

void pob_delete_indexed_face_set(pob_indexed_face_set_type* set)
{
    if (!set) return;
    pob_free_face_type(set->faces, set->num_faces);
    mm_pointer_dispose(reinterpret_cast<char*>(set->points));
    mm_pointer_dispose(reinterpret_cast<char*>(set));
}
