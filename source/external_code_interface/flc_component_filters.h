// Component filters: components offering the import- or export-filter interface take
// part in the filter protocol. Their formats join the file-format table at start-up,
// and the registry's all-filters calls ask them last, each selector translated into a
// call of an interface operation. Components are found afresh on every call and every
// interface obtained is given back before the call returns.
#pragma once

#include <cstdint>

class ifi_input_filter_intf;
class ofi_output_filter_intf;

// Adds the format, display name and first extension of every import- and then
// export-filter component to the file-format table.
void flc_filter_component_filters_register_e();

// Passes one selector to the filter component of (kind, format): import components
// first, then export components; 1 when none matches.
int32_t flc_load_and_call_component_filters(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2,
                                            void* a3, void* a4, void* a5, void* a6, void* a7, void* a8);

// The translation of one selector into an interface call.
int32_t flc_call_component_import_filter_function(ifi_input_filter_intf* filter, int32_t selector, void* a1,
                                                  void* a2, void* a3, void* a4, void* a5, void* a6, void* a7,
                                                  void* a8);
int32_t flc_call_component_export_filter_function(ofi_output_filter_intf* filter, int32_t selector, void* a1,
                                                  void* a2, void* a3, void* a4, void* a5, void* a6, void* a7,
                                                  void* a8);

// Makes the registry ask the component filters.
void flc_component_filters_install();
