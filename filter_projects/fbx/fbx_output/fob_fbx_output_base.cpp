// FBX export formats, options and panel.
#include "fob_fbx_output_base.h"

namespace {

// Answers the host's requests for the FBX export formats: option panel set-up and clean-up, item
// hits, export and registration. The dispatcher stores the format code first where a request
// carries one, because the format and the kind together are the key to the options record. Panel
// code reads and writes that record, which is created on first use. After an accepted hit the
// panel is set again from the record, so the record, not the panel, holds the state.
constexpr int32_t kSelectorPanelSetUp = 1;
constexpr int32_t kSelectorPanelCleanUp = 2;
constexpr int32_t kSelectorItemHit = 4;
constexpr int32_t kSelectorExport = 6;
constexpr int16_t kScaleDecimals = 5;

template <typename T>
intptr_t word(T* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// Being a non-template, this overload wins for const text such as the literal "fbx", while a
// writable char array still goes to the template.
intptr_t word(const char* p)
{
    return reinterpret_cast<intptr_t>(const_cast<char*>(p));
}

// The fallback stands in for a variable not yet stored, so the first click on an option with
// fallback 1 stores 0. It must match the fallback in the table of dialog_items_set, or that click
// would appear to do nothing.
void char_toggle(intptr_t record, int32_t variable, char fallback)
{
    const char now = dtv_data_variable_char_get_f(record, variable, fallback);
    dtv_data_variable_char_set_f(record, variable, char(now ? 0 : 1));
}

} // namespace

void fob_fbx_output_base_class::extension_get(char* buffer)
{
    st_str_copy_f(word(buffer), word("fbx"), FBC_STRING_SIZE);
}

void fob_fbx_output_base_class::name_get(FM_FILE_IDENTIFIER_TYPE*, char* buffer)
{
    // Leaves a valid empty string should the lookup write no name.
    buffer[0] = 0;
    flt_filter_name_get(kind_get_f(), format_get_f(), word(buffer), 0);
}

intptr_t fob_fbx_output_base_class::options_hndl_create_f(intptr_t options_directory)
{
    if (!options_directory) return 0;
    intptr_t record = dt_data_directory_create_f(format_get_f());
    if (!record) return 0;
    // The lookup in options_hndl_get_f asks for format and kind, so without this id the new record
    // would not be found again.
    dt_data_id_set(record, kind_get_f());
    dt_data_element_hndl_insert_e(options_directory, record, -1);
    if (em_error_occurred_f()) {
        // The caller gets 0 and no handle, so a record that failed to go into the directory has to
        // be released here.
        dt_data_dispose(record);
        return 0;
    }
    return record;
}

intptr_t fob_fbx_output_base_class::options_hndl_get_f(intptr_t options_directory)
{
    // A zero directory means the options kept in the preferences.
    const intptr_t directory = options_directory ? options_directory : preferences_directory_hndl_get_f();
    if (!directory) return 0;
    if (intptr_t record = fdt_filter_data_get_f(directory, format_get_f(), kind_get_f())) return record;
    return options_hndl_create_f(directory);
}

int32_t fob_fbx_output_base_class::dialog_initialize_f(intptr_t options, intptr_t panel, int16_t first, int32_t)
{
    intptr_t record = options_hndl_get_f(options);
    if (!record) return 1;
    // The border spans the three take-mode items and the take name field: with first = 10 it is
    // item 110 around items 15 to 18.
    pdm_item_group_border_create_f(panel, int16_t(first + FOB_GROUP_BORDER_OFFSET), int16_t(first + 5),
                                   int16_t(first + 8), -1, -1);
    dialog_items_set(options, panel, first);
    char name[FBC_STRING_SIZE] = "";
    if (dtp_data_property_name_get_f(record, word(name), FOB_OPTION_TAKE_NAME, FBC_STRING_SIZE))
        pdm_item_str_set(panel, int16_t(first + 8), word(name));
    pdm_item_float_set(panel, int16_t(first + 2), dtv_data_variable_float_get_f(record, FOB_OPTION_SCALE, 1.0f),
                       kScaleDecimals);
    return 1;
}

void fob_fbx_output_base_class::dialog_items_set(intptr_t options, intptr_t panel, int16_t first)
{
    intptr_t record = options_hndl_get_f(options);
    if (!record) return;
    pdm_item_show(panel, int16_t(first + 9));
    pdm_item_show(panel, int16_t(first + 10));
    const int32_t take_mode = dtv_data_variable_long_get_f(record, FOB_OPTION_TAKE_MODE, 0);
    if (take_mode == 2)
        pdm_item_show(panel, int16_t(first + 8));
    else
        pdm_item_hide(panel, int16_t(first + 8));
    // Exactly one of items 5 to 7 is set for modes 0 to 2; a stored mode of 3 clears all three.
    for (int16_t k = 0; k < 3; ++k) pdm_item_value_set(panel, int16_t(first + 5 + k), take_mode == k ? 1 : 0);
    struct check_box {
        int16_t offset;
        int32_t variable;
        char fallback;
    };
    // Offsets follow the panel's item order, not the variable order: item 12 is channel Z and item
    // 13 is channel Y. The switch in dialog_item_hit_f must use the same pairs and fallbacks.
    static const check_box boxes[] = {
        {0, FOB_OPTION_STORED_ONLY, 0},  {3, FOB_OPTION_KEYS_ONLY, 1},  {9, FOB_OPTION_SECOND_WRITER, 0},
        {10, FOB_OPTION_EMBED_MEDIA, 1}, {11, FOB_OPTION_CHANNEL_X, 1}, {13, FOB_OPTION_CHANNEL_Y, 1},
        {12, FOB_OPTION_CHANNEL_Z, 1},   {4, FOB_OPTION_GROUP_NODES, 0},
    };
    for (const check_box& box : boxes)
        pdm_item_value_set(panel, int16_t(first + box.offset),
                           dtv_data_variable_char_get_f(record, box.variable, box.fallback) ? 1 : 0);
}

// Returns true only when the hit changed the record; a missing record, a refused scale or an
// unhandled item gives false.
bool fob_fbx_output_base_class::dialog_item_hit_f(intptr_t options, intptr_t panel, int16_t first, int16_t* hit)
{
    intptr_t record = options_hndl_get_f(options);
    if (!record || !hit) return false;
    // Turns the absolute item number into a panel offset: with first = 20, a hit on item 27 gives
    // 7, which stores take mode 2.
    const int32_t k = int32_t(*hit) - first;
    switch (k) {
    case 0: char_toggle(record, FOB_OPTION_STORED_ONLY, 0); break;
    case 2: {
        float scale = 0.0f;
        // An unreadable or zero scale is refused before anything is stored, so the record keeps
        // its previous scale.
        if (!pdm_item_float_get_f(panel, *hit, word(&scale)) || scale == 0.0f) return false;
        dtv_data_variable_float_set_f(record, FOB_OPTION_SCALE, scale);
        break;
    }
    case 3: char_toggle(record, FOB_OPTION_KEYS_ONLY, 1); break;
    case 4: char_toggle(record, FOB_OPTION_GROUP_NODES, 0); break;
    case 5:
    case 6:
    case 7:
        // Both mode variables get the same value, but the panel reads back only
        // FOB_OPTION_TAKE_MODE.
        dtv_data_variable_long_set_f(record, FOB_OPTION_MERGE_TAKE_MODE, k - 5);
        dtv_data_variable_long_set_f(record, FOB_OPTION_TAKE_MODE, k - 5);
        break;
    case 8: {
        char name[FBC_STRING_SIZE] = "";
        pdm_item_str_get(panel, *hit, word(name));
        dtp_data_property_name_set_f(record, word(name), FOB_OPTION_TAKE_NAME);
        break;
    }
    case 9: char_toggle(record, FOB_OPTION_SECOND_WRITER, 0); break;
    case 10: char_toggle(record, FOB_OPTION_EMBED_MEDIA, 1); break;
    case 11: char_toggle(record, FOB_OPTION_CHANNEL_X, 1); break;
    case 12: char_toggle(record, FOB_OPTION_CHANNEL_Z, 1); break;
    case 13: char_toggle(record, FOB_OPTION_CHANNEL_Y, 1); break;
    default: return false;
    }
    // Needed after a take-mode change too, since it shows or hides the name field.
    dialog_items_set(options, panel, first);
    return true;
}

int32_t fob_fbx_output_base_class::dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3,
                                                       intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7,
                                                       intptr_t a8)
{
    switch (selector) {
    case kSelectorPanelSetUp:
        // Must precede the call, which finds the record through format_get_f; a stale code would
        // open another format's options.
        format_ = int32_t(a8);
        return dialog_initialize_f(a1, a2, int16_t(a3), int32_t(a4));
    case kSelectorPanelCleanUp:
        return dialog_cleanup_f(a1, a2) ? 1 : 0;
    case kSelectorItemHit:
        format_ = int32_t(a8);
        return dialog_item_hit_f(a1, a2, int16_t(a3), reinterpret_cast<int16_t*>(a4)) ? 1 : 0;
    case kSelectorExport:
        format_ = int32_t(a8);
        // Here a1 is the options directory, a2 the document and a3 the file; the base set-up runs
        // before the export step.
        initialize_f(reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a3), a1);
        return export_do_f(a1, a2, reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a3));
    case LBF_SELECTOR_FREG:
        // Registration passes the file in a1, unlike export, which passes it in a3.
        return register_f(reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a1));
    default:
        return exb_export_filter_base_class::dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
    }
}
