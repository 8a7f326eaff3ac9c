// Animation files: dance files opened natively, other formats through the
// animation-import filters.
#include "amf_animation_file.h"

#include "chn_channels.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "dsk_document_skeletons.h"
#include "em_error_mgr.h"
#include "mdf_model_files.h"
#include "sk_skeleton.h"

amf_hooks_type amf_hooks;

namespace {

constexpr int32_t kNotHandled = 5;

// The kind of the program's document the file holds; -2 for any other file. Looking
// is no attempt to read the file, so what it posts (a file that cannot be opened) is
// dropped again.
int16_t document_kind_of(const FM_FILE_IDENTIFIER_TYPE* file)
{
    const int16_t errors = em_error_count_get_f();
    const int16_t kind = dc_file_document_kind_get_f(file);
    em_error_count_set(errors);
    return kind;
}

void settle_imported(int32_t document, const FM_FILE_IDENTIFIER_TYPE* file)
{
    dc_document_default_name_set(document, file->file_name, 1);
    dn_dance_number_of_frames_update_f(document);
    FM_FILE_IDENTIFIER_TYPE model_file = *file;
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
        if (skeleton && sk_skeleton_model_creator_get_f(skeleton) == 0)
            sk_skeleton_model_file_set_e(skeleton, &model_file);
        if (chn_channels_orientation_separate_check_f(dancer)) chn_channels_orientation_unite_e(dancer, dancer);
    }
}

} // namespace

int32_t amf_animation_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char a, unsigned char b)
{
    if (!file) return DC_DOCUMENT_NONE;
    if (document_kind_of(file) == DC_DOCUMENT_KIND_DANCE)
        return dc_document_open_without_windows_f(file, DC_OPEN_READ_ONLY);
    return amf_animation_file_read_using_filter_f(file, a, b);
}

int32_t amf_animation_file_read_using_filter_extended_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char a,
                                                        unsigned char b, unsigned char c,
                                                        DT_DATA_HEADER_TYPE_STRUCT** options)
{
    if (!file) return DC_DOCUMENT_NONE;
    // Filters take the file by a word that is not const; they get a copy.
    FM_FILE_IDENTIFIER_TYPE copy = *file;
    int32_t document = DC_DOCUMENT_NONE;
    int32_t format = ffr_file_format_get_f(file);
    // The registry tries the file's own format first and then every other format of the
    // kind, clearing a failed filter's errors before the next one; after a total failure
    // the last failed attempt's errors are pending.
    const int32_t answer =
        amf_hooks.filters_call_with_probable_format
            ? amf_hooks.filters_call_with_probable_format(
                  AMF_FILTER_KIND_ANIMATION_IMPORT, &format, AMF_SELECTOR_IMPORT_ANIMATION, nullptr, &copy,
                  &document, reinterpret_cast<void*>(intptr_t(a)), reinterpret_cast<void*>(intptr_t(b)),
                  reinterpret_cast<void*>(intptr_t(c)), options, nullptr)
            : kNotHandled;
    if (answer == 0 && !em_error_occurred_f() && document != DC_DOCUMENT_NONE) settle_imported(document, file);
    return document;
}

int32_t amf_animation_file_read_using_filter_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char a,
                                               unsigned char b)
{
    return amf_animation_file_read_using_filter_extended_f(file, a, b, 0, nullptr);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** amf_animation_file_skeletons_get_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    const int32_t document = amf_animation_file_read_using_filter_f(file, 1, 0);
    if (document == DC_DOCUMENT_NONE) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = dsk_document_skeletons_get_f(document);
    dc_document_dispose_f(document, 0);
    return list;
}

unsigned char amf_animation_file_check_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char)
{
    if (!file || !dir_file_exists_f(file) || dir_directory_file_identifier_f(file)) return 0;
    if (document_kind_of(file) == DC_DOCUMENT_KIND_DANCE) return 1;
    return amf_hooks.kind_file_check && amf_hooks.kind_file_check(file, AMF_FILTER_KIND_ANIMATION_IMPORT) ? 1 : 0;
}
