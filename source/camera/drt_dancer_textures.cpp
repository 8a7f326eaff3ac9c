// Texture upkeep of figures and dances.
#include "drt_dancer_textures.h"

#include "dn_dance.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"

// Walks the joint attribute groups of a dancer to keep its texture pictures current, and to find a
// picture already used for a given file. The update and the searches skip joints without a group
// or a picture, and a null dancer or one without an attribute array simply has nothing to do. The
// document search repeats the dancer search over the dance and ends with the stage figure.
bool (*drt_pixmap_frame_set_hook)(pix_pixmap_hndl pixmap, int32_t frame, int32_t frame_rate) = nullptr;

void drt_dancer_textures_update(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t frame_rate, bool search,
                                bool locate, const FM_FILE_IDENTIFIER_TYPE* document_file)
{
    if (!dancer) return;
    jat_joint_attrib_array_hndl_type array = jat_attributes_array_get_f(dancer);
    if (!array) return;
    const int32_t count = (*array)->element_count;
    for (int32_t i = 0; i < count; ++i) {
        jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_f(array, i);
        pix_pixmap_hndl pixmap = group ? jot_joint_texture_pixmap_get_f(group) : nullptr;
        if (!pixmap) continue;
        if (search && document_file) {
            FM_FILE_IDENTIFIER_TYPE found{};
            // The locate step runs only when the find has failed and the caller allowed it.
            if (!pix_pixmap_file_find_f(pixmap, document_file, &found) && locate) pix_pixmap_locate_f(pixmap, &found);
        }
        if (drt_pixmap_frame_set_hook && drt_pixmap_frame_set_hook(pixmap, frame, frame_rate)) {
            // The stamp moves only when the hook reports changed pixels, so an unchanged picture
            // keeps its stamp from frame to frame.
            if (jot_joint_texture_hndl texture = jot_joint_texture_get_f(group)) ++(*texture)->changed_stamp;
        }
    }
}

pix_pixmap_hndl drt_dancer_pixmap_search_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!dancer || !file) return nullptr;
    jat_joint_attrib_array_hndl_type array = jat_attributes_array_get_f(dancer);
    if (!array) return nullptr;
    const int32_t count = (*array)->element_count;
    for (int32_t i = 0; i < count; ++i) {
        jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_f(array, i);
        pix_pixmap_hndl pixmap = group ? jot_joint_texture_pixmap_get_f(group) : nullptr;
        if (!pixmap) continue;
        FM_FILE_IDENTIFIER_TYPE made{};
        if (pix_pixmap_identifier_set_from_path_f(pixmap, &made) && fm_file_identifiers_equal(&made, file))
            return pixmap;
    }
    return nullptr;
}

pix_pixmap_hndl drt_document_pixmap_search_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** stage_figure,
                                             const FM_FILE_IDENTIFIER_TYPE* file)
{
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        if (pix_pixmap_hndl found = drt_dancer_pixmap_search_f(dn_dancer_hndl_indexed_get_f(document, i), file))
            return found;
    }
    // A null stage figure needs no test here, because the dancer search answers null for it.
    return drt_dancer_pixmap_search_f(stage_figure, file);
}
