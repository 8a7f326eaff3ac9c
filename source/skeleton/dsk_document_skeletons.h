// The skeletons held by open documents and by document files: the joint-map editor,
// model-file import and skeleton-info files look among them for a skeleton to match or
// copy from.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

// A list of counted references to every skeleton of the document's tree (a skeleton
// found is not searched further, so nested copies are not listed); null when the
// document has no data.
DT_DATA_DIRECTORY_TYPE_STRUCT** dsk_document_skeletons_get_f(int32_t document);
// The skeletons of a document file, opened without windows and released again; the
// references keep the skeletons alive. Null when the file does not open.
DT_DATA_DIRECTORY_TYPE_STRUCT** dsk_document_file_skeletons_get_f(const FM_FILE_IDENTIFIER_TYPE* file);
// A duplicate, owned by the caller, of the open documents' skeleton that compares
// closest to the given one (names included) and below the limit; the first found on a
// tie. Null when none is close enough.
DT_DATA_DIRECTORY_TYPE_STRUCT** dsk_documents_skeleton_search_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                int32_t skip_document, int16_t limit);
