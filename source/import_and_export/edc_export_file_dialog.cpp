/*
 * Runs the modal dialog in which a dance's export options are edited in place. Opening it builds
 * the window, fills the format list and selects the remembered format. Each change of format asks
 * that format's filter which of the size, frame range and in-between items to show. Clicks change
 * the options record at once, while typed numbers stay in their fields until item_values_store_f
 * reads them back. Frame numbers are zero-based in the record and one-based on screen, so every
 * transfer between the two adds or subtracts one.
 */
#include "edc_export_file_dialog.h"

#include <cstring>

#include "cm_command_mgr.h"
#include "dm_dialog_mgr.h"
#include "dt_data.h"
#include "ef_export_file.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fte_number_fields.h"
#include "fpc_filter_panel.h"
#include "rsc_resource_ids.h"
#include "rst_render_settings.h"
#include "st_strings.h"
#include "vw_view_window.h"

edc_hooks_type edc_hooks;

namespace {

// The window kind of the export dialog.
constexpr int16_t kExportDialogWindowKind = 20;
// The filter kind of the export formats.
constexpr int32_t kFilterKindExport = 1;
// The filter messages that say whether the picture size and the in-betweens are asked for.
constexpr int32_t kSelectorDimensionsShown = 5;
// The sense is the reverse of the selector above: an answer of 0 shows the in-between items, and
// any other answer, FLT_NOT_HANDLED included, hides them.
constexpr int32_t kSelectorInbetweensHidden = 7;
// Titles of the two groups in string list 2060.
constexpr int16_t kGroupTitleDimensions = 0;
constexpr int16_t kGroupTitleFrames = 1;
// The ids of the document's two render-settings directories: the screen's and the export's.
constexpr int32_t kRenderSettingsScreen = 0;
// use_export_settings_get_f compares the held directory's id with this value and
// item_values_store_f fetches by it, so the two ids must stay distinct and keep the same meaning
// in both places.
constexpr int32_t kRenderSettingsExport = 1;

// Items listed here are built as lge_long_edit_view_class. The casts on the frame and in-between
// fields depend on that: a field of another class would be skipped without its range being set or
// checked.
bool number_item(int16_t item)
{
    return item == EDC_ITEM_FIRST_FRAME || item == EDC_ITEM_LAST_FRAME || item == EDC_ITEM_INBETWEENS ||
           item == EDC_ITEM_HEIGHT || item == EDC_ITEM_WIDTH;
}

// The render-settings directory the edited record holds; null when none.
DT_DATA_HEADER_TYPE_STRUCT** render_settings_child(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return nullptr;
    return dt_data_field_hndl_get_f(record, RST_DATA_KIND_SETTINGS);
}

} // namespace

edc_export_file_dialog_class::~edc_export_file_dialog_class() = default;

// The methods look the record up afresh instead of keeping the handle in a member, and each of
// them copes with null for a directory that has no options record.
efo_options_hndl edc_export_file_dialog_class::export_file_options_hndl_get_f()
{
    return ef_export_file_options_hndl_get_f(filter_globals_get_f());
}

int32_t edc_export_file_dialog_class::export_dialog_init_e(int32_t document,
                                                           DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                           bool offer_frame_formats)
{
    export_document_ = document;
    offer_frame_formats_ = offer_frame_formats ? 1 : 0;
    char title[ST_STRING_SIZE] = "";
    cm_command_name_get_f(EF_COMMAND_EXPORT, title);
    const int32_t index = filter_dialog_init_e(kExportDialogWindowKind, DIC_MOVABLE_MODAL_DEFINITION, title,
                                               RSC_DIALOG_EXPORT, directory, EDC_ITEM_FORMATS, EDC_ITEM_PANEL, -1,
                                               0, document, nullptr, 0);
    if (index == -1) return -1;
    document_id_ = document;
    // These formats are recorded from a window that draws the dance, so the export command sets
    // the flag only when it found a stage or camera window.
    if (offer_frame_formats_) format_add(EDC_FILTER_KIND_IMAGE_RECORDER, EDC_FORMAT_MOVIE);
    kind_add(kFilterKindExport);
    if (offer_frame_formats_) kind_add(EDC_FILTER_KIND_IMAGE_RECORDER);
    efo_options_hndl options = export_file_options_hndl_get_f();
    // Comes after the adds, so the list is already filled when the remembered format is looked
    // for. 0 stands in when the directory has no options record.
    format_list_default_select_f(kFilterKindExport, options ? (*options)->file_format : 0);
    // The first panel has grown the dialog: it is centred again at its full size.
    center_on_screen();
    return index;
}

bool edc_export_file_dialog_class::do_f(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                        bool offer_frame_formats)
{
    auto* dialog = new edc_export_file_dialog_class;
    if (dialog->export_dialog_init_e(document, directory, offer_frame_formats) == -1) return false;
    return dialog->modal_ok_run_f();
}

void edc_export_file_dialog_class::create_e()
{
    fdc_filter_dialog_class::create_e();
}

uint8_t edc_export_file_dialog_class::item_create_f(int16_t item)
{
    if (number_item(item))
        return lge_long_edit_view_class::long_edit_view_create_from_template_f(this, item) ? 1 : 0;
    // The two group borders are titled from the program's string list; the items they
    // frame come before them in the template.
    if (item == EDC_ITEM_DIMENSIONS_BORDER)
        return item_group_border_create_f(item, EDC_ITEM_DIMENSIONS_FIRST, EDC_ITEM_CUSTOM_SIZE,
                                          RSC_LIST_EXPORT_GROUP_TITLES, kGroupTitleDimensions) ? 1 : 0;
    if (item == EDC_ITEM_FRAMES_BORDER)
        return item_group_border_create_f(item, EDC_ITEM_ALL_FRAMES, EDC_ITEM_LAST_FRAME,
                                          RSC_LIST_EXPORT_GROUP_TITLES, kGroupTitleFrames) ? 1 : 0;
    return fdc_filter_dialog_class::item_create_f(item);
}

// A record that holds no render settings yet counts as using the export settings, so the box
// starts ticked. Otherwise the id of the held directory decides: 1 ticks the box, 0 leaves it
// clear.
bool edc_export_file_dialog_class::use_export_settings_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** settings = render_settings_child(filter_globals_get_f());
    return !settings || dt_data_id_get_f(settings) == kRenderSettingsExport;
}

void edc_export_file_dialog_class::item_values_set_e()
{
    efo_options_hndl options = export_file_options_hndl_get_f();
    if (options) {
        item_long_set_e(EDC_ITEM_HEIGHT, (*options)->height);
        item_long_set_e(EDC_ITEM_WIDTH, (*options)->width);
        demension_buttons_set(options);
        // The record counts frames from 0 and the fields from 1: a last_key_frame of 99 gives both
        // frame fields the range 1 to 100, and a start_frame of 0 is shown as 1.
        const int32_t last = (*options)->last_key_frame + 1;
        for (int16_t item : {EDC_ITEM_FIRST_FRAME, EDC_ITEM_LAST_FRAME})
            if (auto* field = dynamic_cast<lge_long_edit_view_class*>(child_find_f(item))) field->range_set(1, last);
        if (auto* field = dynamic_cast<lge_long_edit_view_class*>(child_find_f(EDC_ITEM_INBETWEENS)))
            field->range_set(0, EDC_INBETWEENS_MAX);
        item_long_set_e(EDC_ITEM_FIRST_FRAME, (*options)->start_frame + 1);
        item_long_set_e(EDC_ITEM_LAST_FRAME, (*options)->end_frame + 1);
        item_long_set_e(EDC_ITEM_INBETWEENS, (*options)->inbetween_frames);
        item_value_set_e(EDC_ITEM_ALL_FRAMES, (*options)->all_frames ? 1 : 0);
        item_value_set_e(EDC_ITEM_FRAME_RANGE, (*options)->all_frames ? 0 : 1);
    }
    const bool use_export = use_export_settings_get_f();
    item_value_set_e(EDC_ITEM_USE_EXPORT_SETTINGS, use_export ? 1 : 0);
    // The button needs both the ticked box and an installed hook. childs_message_f repeats the
    // same test when the box is clicked, so the two must be changed together.
    item_enable_change(EDC_ITEM_RENDER_SETTINGS, use_export && edc_hooks.render_settings_dialog_do ? 1 : 0);
    fdc_filter_dialog_class::item_values_set_e();
}

// At most one of the three buttons ends up lit, since each compares the same stored kind. A kind
// outside the three values clears them all.
void edc_export_file_dialog_class::demension_buttons_set(efo_options_hndl options)
{
    if (!options) return;
    const int16_t kind = (*options)->demensions_kind;
    item_value_set_e(EDC_ITEM_SCREEN_SIZE, kind == EFO_DIMENSIONS_SCREEN ? 1 : 0);
    item_value_set_e(EDC_ITEM_WINDOW_SIZE, kind == EFO_DIMENSIONS_WINDOW ? 1 : 0);
    item_value_set_e(EDC_ITEM_CUSTOM_SIZE, kind == EFO_DIMENSIONS_CUSTOM ? 1 : 0);
}

// The group runs from item 5 to item 9. The in-between label and field, 10 and 11, lie outside it,
// and format_change switches them on their own.
void edc_export_file_dialog_class::frame_range_show()
{
    item_show(EDC_ITEM_FRAMES_BORDER);
    item_group_show(EDC_ITEM_ALL_FRAMES, EDC_ITEM_LAST_FRAME);
}

void edc_export_file_dialog_class::frame_range_hide()
{
    item_hide(EDC_ITEM_FRAMES_BORDER);
    item_group_hide(EDC_ITEM_ALL_FRAMES, EDC_ITEM_LAST_FRAME);
}

// The group reaches to item 20, further than the border's frame, which ends at the custom size
// button. The render settings box and button therefore come and go with the picture size.
void edc_export_file_dialog_class::dimensions_show()
{
    item_show(EDC_ITEM_DIMENSIONS_BORDER);
    item_group_show(EDC_ITEM_DIMENSIONS_FIRST, EDC_ITEM_RENDER_SETTINGS);
}

void edc_export_file_dialog_class::dimensions_hide()
{
    item_hide(EDC_ITEM_DIMENSIONS_BORDER);
    item_group_hide(EDC_ITEM_DIMENSIONS_FIRST, EDC_ITEM_RENDER_SETTINGS);
}

// The list can mix export formats and recorder formats, so the kind to call is read from the
// selected filter's own data. The fallback covers only a missing selection or unreadable filter
// data; an answer from the filter is passed on as it is.
int32_t edc_export_file_dialog_class::selected_filter_ask_f(int32_t selector, void* options, int32_t fallback)
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = filter_format_data_get_f();
    FTL_FILTER_DATA_TYPE data;
    std::memset(&data, 0, sizeof data);
    if (!filter || !flt_filter_data_get_f(filter, &data)) return fallback;
    // A plug-in is loaded for the question only; a plug-in that cannot be loaded already
    // had its failure reported when its panel was built, and answers as not handled.
    em_error_count_guard keep;
    return flt_filter_load_and_call_f(data.kind, dt_data_kind_get_f(filter), selector, options, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool edc_export_file_dialog_class::frame_range_visable_f()
{
    if (!filter_format_data_get_f()) return false;
    const int32_t answer = selected_filter_ask_f(EDC_SELECTOR_FRAME_RANGE_SHOWN, nullptr, FLT_NOT_HANDLED);
    // Only an explicit 0 hides the frame range; 1, the not-handled 5 or any other number shows it.
    return answer == FLT_NOT_HANDLED || answer != 0;
}

void edc_export_file_dialog_class::format_change()
{
    fdc_filter_dialog_class::format_change();
    DT_DATA_HEADER_TYPE_STRUCT** filter = filter_format_data_get_f();
    // With no format selected all three groups are hidden and the file_format already in the
    // record is left alone.
    if (!filter) {
        frame_range_hide();
        dimensions_hide();
        item_group_hide(EDC_ITEM_INBETWEENS_LABEL, EDC_ITEM_INBETWEENS);
        return;
    }
    void* globals = filter_globals_get_f();
    // Written before the filter is questioned, because the same directory is handed to it: a
    // filter that reads the options there finds the new format and not the previous one.
    if (efo_options_hndl options = export_file_options_hndl_get_f())
        (*options)->file_format = dt_data_kind_get_f(filter);
    // A filter that knows none of the three questions answers 5 to each. The size items then show,
    // since 5 is not 0, the frame range shows as well, and the in-betweens stay hidden because
    // they need exactly 0.
    if (selected_filter_ask_f(kSelectorDimensionsShown, globals, FLT_NOT_HANDLED) != 0) dimensions_show();
    else dimensions_hide();
    if (frame_range_visable_f()) frame_range_show();
    else frame_range_hide();
    if (selected_filter_ask_f(kSelectorInbetweensHidden, globals, FLT_NOT_HANDLED) == 0)
        item_group_show(EDC_ITEM_INBETWEENS_LABEL, EDC_ITEM_INBETWEENS);
    else
        item_group_hide(EDC_ITEM_INBETWEENS_LABEL, EDC_ITEM_INBETWEENS);
}

int32_t edc_export_file_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    // A message without a child gets the id -1, matches no case and goes on to the base class.
    const int16_t item = child ? child->id_get_f() : int16_t(-1);
    efo_options_hndl options = export_file_options_hndl_get_f();
    switch (item) {
    case EDC_ITEM_ALL_FRAMES:
    case EDC_ITEM_FRAME_RANGE:
    case EDC_ITEM_FIRST_FRAME:
    case EDC_ITEM_LAST_FRAME:
        // Touching either frame field ends up here too and clears all_frames, so typing a number
        // selects the range button without a click on it. Choosing all frames writes the full
        // range back into both fields.
        if (!options) return 1;
        (*options)->all_frames = item == EDC_ITEM_ALL_FRAMES ? 1 : 0;
        if ((*options)->all_frames) {
            item_long_set_e(EDC_ITEM_FIRST_FRAME, 1);
            item_long_set_e(EDC_ITEM_LAST_FRAME, (*options)->last_key_frame + 1);
        }
        item_value_set_e(EDC_ITEM_ALL_FRAMES, (*options)->all_frames ? 1 : 0);
        item_value_set_e(EDC_ITEM_FRAME_RANGE, (*options)->all_frames ? 0 : 1);
        return 1;
    case EDC_ITEM_HEIGHT:
    case EDC_ITEM_WIDTH:
    case EDC_ITEM_CUSTOM_SIZE:
        // Typing a height or width makes the size custom, just as clicking the custom button does.
        if (!options) return 1;
        (*options)->demensions_kind = EFO_DIMENSIONS_CUSTOM;
        demension_buttons_set(options);
        return 1;
    case EDC_ITEM_SCREEN_SIZE:
        if (!options) return 1;
        (*options)->demensions_kind = EFO_DIMENSIONS_SCREEN;
        // Only the fields receive the screen's size here. The record's height and width follow
        // when item_values_store_f reads the fields back.
        item_long_set_e(EDC_ITEM_HEIGHT, (*options)->screen_height);
        item_long_set_e(EDC_ITEM_WIDTH, (*options)->screen_width);
        demension_buttons_set(options);
        return 1;
    case EDC_ITEM_WINDOW_SIZE:
        if (!options) return 1;
        (*options)->demensions_kind = EFO_DIMENSIONS_WINDOW;
        item_long_set_e(EDC_ITEM_HEIGHT, (*options)->window_height);
        item_long_set_e(EDC_ITEM_WIDTH, (*options)->window_width);
        demension_buttons_set(options);
        return 1;
    case EDC_ITEM_USE_EXPORT_SETTINGS:
        // Only the button's state changes at this point; which settings directory the record
        // refers to is decided in item_values_store_f.
        item_enable_change(EDC_ITEM_RENDER_SETTINGS,
                           item_value_get_f(EDC_ITEM_USE_EXPORT_SETTINGS) && edc_hooks.render_settings_dialog_do
                               ? 1 : 0);
        return 1;
    case EDC_ITEM_RENDER_SETTINGS:
        if (item_is_enabled_f(EDC_ITEM_RENDER_SETTINGS) && edc_hooks.render_settings_dialog_do) {
            rst_render_settings_hndl_type settings =
                rst_render_settings_dir_get_with_elements_f(export_document_, kRenderSettingsExport);
            if (settings) edc_hooks.render_settings_dialog_do(settings, export_document_);
        }
        return 1;
    default:
        break;
    }
    // An answer of 0 from the base class is turned into 1, so this method never returns 0.
    const int32_t answer = fdc_filter_dialog_class::childs_message_f(child, message, argument);
    return answer ? answer : 1;
}

// Only the two frame fields are checked, and the first one that fails is the one reported. Its
// message pairs the field's own limit with the text now in the other field. A start after the end
// is not refused here; item_values_store_f settles that.
bool edc_export_file_dialog_class::item_values_validate_f()
{
    auto* first = dynamic_cast<lge_long_edit_view_class*>(child_find_f(EDC_ITEM_FIRST_FRAME));
    auto* last = dynamic_cast<lge_long_edit_view_class*>(child_find_f(EDC_ITEM_LAST_FRAME));
    int32_t value = 0;
    char name[ST_STRING_SIZE] = "";
    char low[ST_STRING_SIZE] = "";
    char high[ST_STRING_SIZE] = "";
    if (first && !first->long_get_f(&value)) {
        st_str_copy_f(name, "From Frame", ST_STRING_SIZE);
        st_long_to_str_f(first->min_get_f(), low);
        item_string_get(EDC_ITEM_LAST_FRAME, high, ST_STRING_SIZE);
    } else if (last && !last->long_get_f(&value)) {
        st_str_copy_f(name, "To Frame", ST_STRING_SIZE);
        item_string_get(EDC_ITEM_FIRST_FRAME, low, ST_STRING_SIZE);
        st_long_to_str_f(last->max_get_f(), high);
    } else {
        return true;
    }
    dm_parameter_text_set(name, low, high, "");
    dm_alert_note_do_f(RSC_ALERT_EXPORT_FRAME_RANGE);
    return false;
}

bool edc_export_file_dialog_class::item_values_store_f()
{
    efo_options_hndl options = export_file_options_hndl_get_f();
    if (!options) return false;
    int32_t value = 0;
    if (item_long_get_f(EDC_ITEM_HEIGHT, &value)) (*options)->height = int16_t(value);
    if (item_long_get_f(EDC_ITEM_WIDTH, &value)) (*options)->width = int16_t(value);
    // An unreadable first frame stops the store with height and width already written and
    // everything below left as it was.
    if (!item_long_get_f(EDC_ITEM_FIRST_FRAME, &value)) return false;
    (*options)->start_frame = value - 1;
    if (item_long_get_f(EDC_ITEM_LAST_FRAME, &value)) (*options)->end_frame = value - 1;
    // A reversed range shrinks to its first frame: 20 to 10 is stored as start 19 and end 9, and
    // the end is then raised to 19.
    if ((*options)->end_frame < (*options)->start_frame) (*options)->end_frame = (*options)->start_frame;
    const bool inbetweens_parsed = item_long_get_f(EDC_ITEM_INBETWEENS, &value) != 0;
    if (inbetweens_parsed) (*options)->inbetween_frames = int16_t(value);
    if (inbetweens_parsed) {
        // The comparison needs the data from before the edit, because format_change has already
        // put the new format into the edited record.
        efo_options_hndl before = ef_export_file_options_hndl_get_f(data_original_get_f());
        // A new format gets a fresh name proposed by the next save dialog.
        if (before && (*before)->file_format != (*options)->file_format) (*options)->file_name[0] = '\0';
    }
    // The export uses the document's export settings (id 1) or its screen settings (id 0):
    // the edited record holds a shared reference to the chosen directory.
    DT_DATA_HEADER_TYPE_STRUCT** globals = filter_globals_get_f();
    // The old child goes first so that the record never holds two. If no settings can be fetched
    // afterwards the record is left with none, which use_export_settings_get_f reads as the export
    // settings.
    if (DT_DATA_HEADER_TYPE_STRUCT** old = render_settings_child(globals)) dt_data_element_data_hndl_delete(globals, old);
    const int32_t id = item_value_get_f(EDC_ITEM_USE_EXPORT_SETTINGS) ? kRenderSettingsExport : kRenderSettingsScreen;
    rst_render_settings_hndl_type settings = rst_render_settings_dir_get_with_elements_f(export_document_, id);
    if (settings)
        dt_data_element_reference_insert_f(globals, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(settings), -1,
                                           DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    // An unreadable in-between count is reported only now, after the frame range and the render
    // settings have been stored.
    return inbetweens_parsed;
}

void edc_export_dialog_install()
{
    // The export command is enabled only while this hook is set, so the command stays unavailable
    // until this has run.
    ef_hooks.export_dialog_do = &edc_export_file_dialog_class::do_f;
}
