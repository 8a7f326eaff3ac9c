// The model files' hooks over the filter registry and the dance model.
#include "mdh_model_file_hooks.h"

#include "amf_animation_file.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "flt_filters.h"
#include "mdf_model_files.h"

namespace {

// The registry takes eight argument slots. A model import fills four of them, so this adapter
// passes null for the other four and hands the registry's result back unchanged.
int32_t hook_filters_call_with_probable_format(int32_t kind, int32_t* probable_format, int32_t selector, void* a1,
                                          void* a2, void* a3, void* a4)
{
    return flt_filter_load_and_call_all_filters_with_probable_format_f(kind, probable_format, selector, a1, a2, a3,
                                                                       a4, nullptr, nullptr, nullptr, nullptr);
}

// Animation imports use the full eight slots, so nothing is filled in here.
int32_t hook_animation_filters_call(int32_t kind, int32_t* probable_format, int32_t selector, void* a1, void* a2,
                                    void* a3, void* a4, void* a5, void* a6, void* a7, void* a8)
{
    return flt_filter_load_and_call_all_filters_with_probable_format_f(kind, probable_format, selector, a1, a2, a3,
                                                                       a4, a5, a6, a7, a8);
}

// The registry answers with a number; anything but 0 counts as a match.
bool hook_animation_kind_file_check(const FM_FILE_IDENTIFIER_TYPE* file, int32_t kind)
{
    return flt_filter_kind_file_check_f(file, kind) != 0;
}

DT_DATA_HEADER_TYPE_STRUCT** hook_animation_file_skeletons_get(const FM_FILE_IDENTIFIER_TYPE* file)
{
    return amf_animation_file_skeletons_get_f(file);
}

int32_t hook_filter_call(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2, void* a3, void* a4)
{
    return flt_filter_load_and_call_f(kind, format, selector, a1, a2, a3, a4, nullptr, nullptr, nullptr, nullptr);
}

DT_DATA_HEADER_TYPE_STRUCT** hook_dancer_add(int32_t dance, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton) return nullptr;
    // The dancer takes a hold of its own; the caller keeps theirs whatever happens.
    const int32_t before = dt_data_reference_count_get_f(skeleton);
    dt_data_reference_add_f(skeleton, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(dance, skeleton);
    // After a failed add the extra hold is dropped only if it is still there. With a count of 1
    // before, the hold makes it 2: if the add left it at 2, one dispose brings it back to 1; if
    // the add already let go, 1 is not above 1 and the caller's own hold stays untouched.
    if (!dancer && dt_data_reference_count_get_f(skeleton) > before) dt_data_dispose(skeleton);
    return dancer;
}

void hook_dancer_remove(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // Deletion goes by the dancer's id within the dance, not by its handle; a null dancer is
    // ignored.
    if (dancer) dr_dancer_delete_e(dance, dt_data_id_get_f(dancer));
}

bool hook_dancer_selected(void* selection, int32_t dance, int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(dance, index);
    // The selection is asked by id as well. An index that yields no dancer counts as not selected.
    return dancer && dr_dancer_selection_get_f(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(selection),
                                               dt_data_id_get_f(dancer));
}

} // namespace

void mdh_model_file_hooks_install()
{
    mdf_hooks.filters_call_with_probable_format = &hook_filters_call_with_probable_format;
    mdf_hooks.filter_call = &hook_filter_call;
    mdf_hooks.animation_file_skeletons_get = &hook_animation_file_skeletons_get;
    mdf_hooks.dancer_add = &hook_dancer_add;
    mdf_hooks.dancer_remove = &hook_dancer_remove;
    mdf_hooks.dancer_selected = &hook_dancer_selected;
    // The member has the same name as in the model files' table but takes the adapter with eight
    // arguments. Installing twice just stores the same pointers again.
    amf_hooks.filters_call_with_probable_format = &hook_animation_filters_call;
    amf_hooks.kind_file_check = &hook_animation_kind_file_check;
}
