// Skeletons of documents.
#include "dsk_document_skeletons.h"

#include "dc_documents.h"
#include "dt_data_walk.h"
#include "skc_skeleton_compare.h"

DT_DATA_DIRECTORY_TYPE_STRUCT** dsk_document_skeletons_get_f(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    if (!data) return nullptr;
    return dts_data_search_f(dt_data_hndl(data), DT_DATA_KIND_SKELETON, 1);
}

// The list is taken while the document is still open, and the document is released even when that
// list is null.
DT_DATA_DIRECTORY_TYPE_STRUCT** dsk_document_file_skeletons_get_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    int32_t id = dc_document_open_without_windows_f(file, DC_OPEN_READ_ONLY);
    if (id == DC_DOCUMENT_NONE) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = dsk_document_skeletons_get_f(id);
    dc_document_dispose_f(id, 0);
    return list;
}

// A lower grade is a closer match. A candidate must be below the limit and below the best so far,
// which starts at SKC_COMPARE_DIFFERENT, so a higher limit does not admit grades from there up.
DT_DATA_DIRECTORY_TYPE_STRUCT** dsk_documents_skeleton_search_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                int32_t skip_document, int16_t limit)
{
    int16_t best = SKC_COMPARE_DIFFERENT;
    DT_DATA_DIRECTORY_TYPE_STRUCT** result = nullptr;
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) {
        // Passes over ids without an open document. A skip_document that matches no id excludes
        // nothing.
        if (id == skip_document || !dc_document_hndl_get_f(id)) continue;
        char** data = dc_document_data_hndl_get_f(id);
        if (!data) continue;
        DT_DATA_DIRECTORY_TYPE_STRUCT** list = dts_data_search_f(dt_data_hndl(data), DT_DATA_KIND_SKELETON, 0);
        for (int32_t i = 0; list && i < dt_data_element_count_get_f(list); ++i) {
            DT_DATA_DIRECTORY_TYPE_STRUCT** candidate = dt_data_element_hndl_get_f(list, i);
            if (!candidate) continue;
            int16_t grade = skc_skeleton_compare_include_names_f(candidate, skeleton);
            if (grade >= limit || grade >= best) continue;
            // Duplicated before the old result is dropped, so a failed copy keeps the earlier
            // match and its grade.
            DT_DATA_DIRECTORY_TYPE_STRUCT** copy = dt_data_duplicate_f(candidate);
            if (!copy) continue;
            dt_data_dispose(result);
            result = copy;
            best = grade;
        }
        // The result is a duplicate, so it does not depend on this list.
        dt_data_dispose(list);
    }
    return result;
}
