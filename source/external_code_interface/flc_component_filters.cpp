// Component filters over the component manager.
#include "flc_component_filters.h"

#include "flt_filters.h"
#include "fm_files.h"
#include "kca_component_manager.h"
#include "kca_filter_intf.h"

namespace {

// Four-character selectors as constants of the selector's own type, so that they can stand as case
// labels beside the small numbers.
constexpr int32_t kSelectorFormatGet = int32_t(fourcc("FFFG"));
constexpr int32_t kSelectorImportMotion = int32_t(fourcc("IMPM"));
constexpr int32_t kSelectorImportFile = int32_t(fourcc("IMPF"));
constexpr int32_t kSelectorImportAnimation = int32_t(fourcc("IMPA"));
constexpr int32_t kSelectorImportImage = int32_t(fourcc("IMPI"));

// Small numbers travel through the protocol inside pointer words. Only the low 16 bits are kept,
// so 70000 would arrive as 4464.
int16_t short_of(void* word)
{
    return int16_t(reinterpret_cast<intptr_t>(word));
}

bool any_filter_component(kca_component_manager_class* manager)
{
    return manager->num_components_of_type_f(INTF_ID_INPUT_FILTER) > 0 ||
           manager->num_components_of_type_f(INTF_ID_OUTPUT_FILTER) > 0;
}

// Visits the components of the interface by index, each with its filter interface held
// for the visit only; stops when the visit answers true.
template <class Interface, class Visit>
void filters_visit(kca_component_manager_class* manager, const kca_intf_type_type& type, Visit visit)
{
    // The first index without a component ends the walk. A component that does not give the
    // interface is released and passed over.
    for (int32_t index = 0;; ++index) {
        kca_component_agent_class* agent = manager->get_by_type_and_index_f(type, index);
        if (!agent) return;
        kca_base_intf* held = nullptr;
        bool done = false;
        if (agent->interface_ptr_get_f(type, &held) && held) {
            // The cast is unchecked: Interface must be the class that belongs to type. The answer
            // is kept in done so that the interface and then its component are released before the
            // walk ends, and a visit must not keep the pointer.
            done = visit(static_cast<Interface*>(held));
            agent->interface_ptr_release_f(&held);
        }
        manager->component_release_f(agent);
        if (done) return;
    }
}

template <class Interface>
void formats_add(kca_component_manager_class* manager, const kca_intf_type_type& type)
{
    // The visit answers false so that the walk goes on to every component of the type.
    filters_visit<Interface>(manager, type, [](Interface* filter) {
        char name[KCA_FILTER_FORMAT_NAME_SIZE] = "";
        char extension[KCA_FILTER_EXTENSION_SIZE] = "";
        const int32_t format = filter->format_get_f();
        ffr_file_format_add_f(format, filter->format_name_get_f(name));
        ffr_file_format_extension_insert_f(format, filter->extension_get_f(extension), 0);
        return false;
    });
}

} // namespace

void flc_filter_component_filters_register_e()
{
    kca_component_manager_class* manager = kca_component_manager_get_f();
    if (!any_filter_component(manager)) return;
    formats_add<ifi_input_filter_intf>(manager, INTF_ID_INPUT_FILTER);
    formats_add<ofi_output_filter_intf>(manager, INTF_ID_OUTPUT_FILTER);
}

int32_t flc_load_and_call_component_filters(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2,
                                            void* a3, void* a4, void* a5, void* a6, void* a7, void* a8)
{
    kca_component_manager_class* manager = kca_component_manager_get_f();
    if (!any_filter_component(manager)) return FLT_NOT_REGISTERED;
    int32_t answer = FLT_NOT_REGISTERED;
    // Kept apart from answer because a matching filter may itself answer FLT_NOT_REGISTERED; the
    // export components must not be asked after it.
    bool matched = false;
    filters_visit<ifi_input_filter_intf>(manager, INTF_ID_INPUT_FILTER, [&](ifi_input_filter_intf* filter) {
        // Kind and format must both agree. The first match ends the search whatever it answers, so
        // a failing filter is not followed by another of the same format.
        if (filter->import_kind_get_f() != kind || filter->format_get_f() != format) return false;
        answer = flc_call_component_import_filter_function(filter, selector, a1, a2, a3, a4, a5, a6, a7, a8);
        matched = true;
        return true;
    });
    if (matched) return answer;
    filters_visit<ofi_output_filter_intf>(manager, INTF_ID_OUTPUT_FILTER, [&](ofi_output_filter_intf* filter) {
        if (filter->export_kind_get_f() != kind || filter->format_get_f() != format) return false;
        answer = flc_call_component_export_filter_function(filter, selector, a1, a2, a3, a4, a5, a6, a7, a8);
        return true;
    });
    return answer;
}

int32_t flc_call_component_import_filter_function(ifi_input_filter_intf* filter, int32_t selector, void* a1,
                                                  void* a2, void* a3, void* a4, void*, void*, void*, void*)
{
    if (!filter) return FLT_NOT_HANDLED;
    // The import selector each kind of import filter does its work for.
    const auto import_for = [&](int32_t kind) {
        return filter->import_kind_get_f() == kind ? filter->import_do_f(a1, a2, a3) : FLT_NOT_HANDLED;
    };
    switch (selector) {
    case 1: return filter->dialog_initialize_f(a1, a2, short_of(a3));
    case 2: return filter->dialog_cleanup_f(a1, a2, short_of(a3));
    case 3: return 0;
    // The fourth word is a pointer to the item number, not the number itself, so the filter can
    // change the caller's item.
    case 4: return filter->dialog_item_hit_f(a1, a2, short_of(a3), static_cast<int16_t*>(a4));
    case 5: return filter->dimensions_visable_f();
    case 6: return FLT_NOT_HANDLED;
    case 7: return 0;
    // The answer is the format code here, not a status, so the caller must not read 0 as success.
    case kSelectorFormatGet: return filter->format_get_f();
    case kSelectorImportMotion: return import_for(2);
    case kSelectorImportFile: return import_for(3);
    case kSelectorImportAnimation: return import_for(4);
    // Images go through an operation of their own, image_import_do_f, instead of import_do_f.
    case kSelectorImportImage:
        return filter->import_kind_get_f() == 5 ? filter->image_import_do_f(a1, a2, a3) : FLT_NOT_HANDLED;
    default: return FLT_NOT_HANDLED;
    }
}

int32_t flc_call_component_export_filter_function(ofi_output_filter_intf* filter, int32_t selector, void* a1,
                                                  void* a2, void* a3, void* a4, void*, void*, void*, void*)
{
    if (!filter) return FLT_NOT_HANDLED;
    // Differs from the import side: selector 3 is not handled, 6 does the export, and the import
    // selectors fall through to the default.
    switch (selector) {
    case 1: return filter->dialog_initialize_f(a1, a2, short_of(a3));
    case 2: return filter->dialog_cleanup_f(a1, a2, short_of(a3));
    case 3: return FLT_NOT_HANDLED;
    case 4: return filter->dialog_item_hit_f(a1, a2, short_of(a3), static_cast<int16_t*>(a4));
    // The size items show; the in-between items show.
    case 5: return 1;
    case 6: return filter->export_do_f(a1, a2, a3);
    case 7: return 0;
    case kSelectorFormatGet: return filter->format_get_f();
    default: return FLT_NOT_HANDLED;
    }
}

void flc_component_filters_install()
{
    // Until this is set, the registry treats component filters as absent and gets
    // FLT_NOT_REGISTERED for them.
    flt_hooks.component_filters_call = flc_load_and_call_component_filters;
}
