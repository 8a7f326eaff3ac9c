/*
 * Builds an option panel for one filter format and a pick list of registered formats, both resting
 * on the records of the filter registry. A panel takes a load of its filter in its init, creates
 * its items while the filter's resource module is current, passes item hits on to the filter, and
 * gives the load back in dispose. The list stores each filter's record pointer as its row's user
 * data, and its lookups work back from row to record to format code. Both create functions judge
 * success by the pending error and dispose a half-built view.
 */
#include "fpc_filter_panel.h"

#include <cstring>

#include "dt_data.h"
#include "fm_files.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "rm_resources.h"

namespace {

// A panel asked for without a filter record (a platform "bad parameter").
constexpr int32_t kErrorNoFilter = -50;

// Clears the output first, so after a null filter the caller holds zeroed fields along with the
// false answer.
bool filter_fields(DT_DATA_HEADER_TYPE_STRUCT** filter, FTL_FILTER_DATA_TYPE* data)
{
    std::memset(data, 0, sizeof *data);
    return filter && flt_filter_data_get_f(filter, data);
}

} // namespace

// Applies the same panel test as format_add, so a dialog can learn the count without building a
// list. With three formats whose template ids are 0, 128 and 0, the answer is 3 without
// panel_formats_only and 1 with it. A record whose fields cannot be read is not counted.
int32_t ftl_filter_kind_shown_count_get_f(int32_t kind, uint8_t panel_formats_only)
{
    int32_t shown = 0;
    const int32_t count = flt_filter_count_get_f(kind);
    for (int32_t index = 0; index < count; ++index) {
        FTL_FILTER_DATA_TYPE data;
        if (!filter_fields(flt_filter_format_data_hndl_get_f(kind, flt_filter_format_get_by_index_f(kind, index)), &data))
            continue;
        if (!panel_formats_only || data.panel_template_id != 0) ++shown;
    }
    return shown;
}

// ---------------------------------------------------------------------------------
// Option panel

fpc_filter_panel_class::~fpc_filter_panel_class() = default;

fpc_filter_panel_class* fpc_filter_panel_class::filter_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t second_id, int16_t top, int16_t left, int16_t bottom, int16_t right,
    DT_DATA_HEADER_TYPE_STRUCT** filter, DT_DATA_HEADER_TYPE_STRUCT** globals, int32_t document,
    const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value)
{
    auto* panel = new fpc_filter_panel_class;
    panel->filter_panel_init_e(parent, id, second_id, top, left, bottom, right, filter, globals, document, file,
                               user_value);
    // The pending error decides, not the init's return value, so an error already pending before
    // the call also ends in disposal and null.
    if (em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

bool fpc_filter_panel_class::filter_panel_init_e(ve_view_class* parent, int16_t id, int16_t second_id, int16_t top,
                                                 int16_t left, int16_t bottom, int16_t right,
                                                 DT_DATA_HEADER_TYPE_STRUCT** filter,
                                                 DT_DATA_HEADER_TYPE_STRUCT** globals, int32_t document,
                                                 const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value)
{
    document_ = document;
    // The panel keeps its own copy, because the dialog-initialize call gets a pointer to file_ and
    // the caller's identifier need not outlive this call. A null file leaves the copy zeroed.
    std::memset(&file_, 0, sizeof file_);
    if (file) file_ = *file;
    user_value_ = user_value;
    FTL_FILTER_DATA_TYPE data;
    if (!filter_fields(filter, &data)) {
        em_error_report(kErrorNoFilter, EM_CLASS_PLATFORM);
        return true;
    }
    // When the load fails, filter_ is still null, so the dispose that follows neither sends the
    // cleanup message nor unloads something that was never loaded.
    if (flt_filter_load_given_hndl_e(filter)) return true;
    // From here on the panel holds one load, which dispose gives back.
    filter_ = filter;
    globals_ = globals;
    // The current resource module is shared state. It is switched to the filter's so that the
    // template id is looked up there, stays switched while the filter handles its initialize
    // message, and is put back whether or not the build succeeded.
    const int16_t previous = rm_resource_module_current_get_f();
    flt_filter_resource_module_current_set(filter);
    panel_from_template_init_e(parent, id, second_id, top, left, bottom, right, nullptr, data.panel_template_id);
    // The filter is told of the panel only once its items exist; after a failed build there may be
    // no items for it to set up.
    if (!em_error_occurred_f())
        cfl_call_filter_dialog_initialize_f(filter, globals_, this, 1, document_, &file_, user_value_);
    rm_resource_module_current_set(previous);
    return em_error_occurred_f();
}

void fpc_filter_panel_class::dispose()
{
    if (filter_) {
        // Cleanup runs while the filter is still loaded and the panel's items still exist, so the
        // filter can read its controls one last time. The unload must follow it, and the base
        // disposal comes last.
        cfl_call_filter_dialog_cleanup(filter_, globals_, this, 1);
        flt_filter_unload_given_hndl(filter_);
        filter_ = nullptr;
    }
    // The globals record belongs to the caller; it is only forgotten here, not freed.
    globals_ = nullptr;
    pnl_panel_class::dispose();
}

int32_t fpc_filter_panel_class::childs_message_f(ve_view_class* child, int32_t, int32_t)
{
    if (!child || !filter_) return 0;
    // The filter knows items by their template number, so the child's view id is first made
    // relative to the panel. The number goes by address, and anything the filter writes back into
    // it is dropped.
    int16_t item = int16_t(child_relative_id_get_f(child->id_get_f()));
    cfl_call_filter_dialog_item_hit_f(filter_, globals_, this, 1, &item);
    return 0;
}

uint8_t fpc_filter_panel_class::template_item_bounds_get_f(int32_t item, gm_2d_rect_type* rect)
{
    if (!pnl_panel_class::template_item_bounds_get_f(item, rect)) return 0;
    // Example: with the template's corner at left 20, top 10, the shift is -14 across and -4 down,
    // so an item at left 30, top 25 lands at left 16, top 21. An item on the corner itself lands
    // at 6, 6.
    gm_2d_rect_offset(rect, int16_t(FPC_PANEL_MARGIN - template_bounds_.left),
                      int16_t(FPC_PANEL_MARGIN - template_bounds_.top));
    return 1;
}

bool fpc_filter_panel_class::template_items_create_e()
{
    template_bounds_ = {0, 0, 0, 0};
    // The bounds must be measured before the base creates the items, since
    // template_item_bounds_get_f shifts by them. With the bounds still zero, every item would
    // simply move by 6 pixels.
    template_bounds_get(&template_bounds_);
    return pnl_panel_class::template_items_create_e();
}

bool fpc_filter_panel_class::create_e()
{
    return pnl_panel_class::create_e();
}

// ---------------------------------------------------------------------------------
// Format list

ftl_filter_list_class::~ftl_filter_list_class() = default;

ftl_filter_list_class* ftl_filter_list_class::filter_list_view_create_f(ve_view_class* parent, int16_t id,
                                                                        int16_t top, int16_t left, int16_t bottom,
                                                                        int16_t right, uint8_t panel_formats_only,
                                                                        uint8_t kind_word)
{
    auto* list = new ftl_filter_list_class;
    list->filter_list_view_init_e(parent, id, top, left, bottom, right, panel_formats_only, kind_word);
    if (em_error_occurred_f()) {
        list->dispose();
        return nullptr;
    }
    return list;
}

ftl_filter_list_class* ftl_filter_list_class::filter_list_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                                 int16_t id, int32_t, int32_t,
                                                                                 int32_t, uint8_t panel_formats_only,
                                                                                 uint8_t kind_word)
{
    if (!enclosure) return nullptr;
    gm_2d_rect_type r;
    char title[257];
    if (!enclosure->template_item_bounds_get_f(id, &r) || !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return filter_list_view_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, panel_formats_only, kind_word);
}

bool ftl_filter_list_class::filter_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                    int16_t bottom, int16_t right, uint8_t panel_formats_only,
                                                    uint8_t kind_word)
{
    // Set before any row is added, because format_add reads both to choose which formats to take
    // and which name to show.
    panel_formats_only_ = panel_formats_only;
    kind_word_ = kind_word;
    if (icon_list_view_init_e(parent, id, top, left, bottom, right, 0, 0, 1)) return true;
    cell_height_change(FTL_ROW_HEIGHT);
    return em_error_occurred_f();
}

void ftl_filter_list_class::dispose()
{
    // Holds just the icons fetched by id in format_add; icons from the file-format table are not
    // in it and must not be disposed here.
    for (void* icon : own_icons_) gm_icon_dispose(icon);
    own_icons_.clear();
    ilv_icon_list_view::dispose();
}

uint8_t ftl_filter_list_class::format_add(int32_t kind, int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_format_data_hndl_get_f(kind, format);
    FTL_FILTER_DATA_TYPE data;
    if (!filter_fields(filter, &data)) return 0;
    // The record pointer identifies a row, so adding a format twice answers 1 without a second
    // row. This test comes before the panel test.
    if (user_data_row_find_f(reinterpret_cast<intptr_t>(filter)) >= 0) return 1;
    if (panel_formats_only_ && data.panel_template_id == 0) return 0;

    char name[256] = {};
    flt_filter_name_get(kind, format, name, kind_word_);

    void* icon = nullptr;
    bool own = false;
    // The icon is sought in order: the filter's own id, the large icon of the file format, then,
    // for kind 3, the icon of the kind 1 filter with the same format. The own flag marks an icon
    // fetched by id, which the list has to dispose.
    if (data.icon_id != 0) {
        icon = gm_icon_get_f(data.icon_id);
        own = icon != nullptr;
    }
    if (!icon) icon = ffr_file_format_icon_large_get_f(format);
    if (!icon && kind == 3) {
        FTL_FILTER_DATA_TYPE exporter;
        if (filter_fields(flt_filter_format_data_hndl_get_f(1, format), &exporter) && exporter.icon_id != 0) {
            icon = gm_icon_get_f(exporter.icon_id);
            own = icon != nullptr;
        }
    }
    // A negative row means nothing was appended, so an owned icon is disposed at once; own_icons_
    // takes it only after success.
    if (row_append_icon_and_name(icon, name, reinterpret_cast<intptr_t>(filter)) < 0) {
        if (own) gm_icon_dispose(icon);
        return 0;
    }
    if (own) own_icons_.push_back(icon);
    return 1;
}

int32_t ftl_filter_list_class::kind_add(int32_t kind)
{
    const int32_t count = flt_filter_count_get_f(kind);
    for (int32_t index = count - 1; index >= 0; --index)
        format_add(kind, flt_filter_format_get_by_index_f(kind, index));
    // Counts the formats offered, not the rows added: with three registered and one refused for
    // lacking a panel, the answer is 3 although two rows appear.
    return count;
}

uint8_t ftl_filter_list_class::format_list_default_select_f(int32_t kind, int32_t format)
{
    if (row_count_get_f() == 0) return 1;
    if (format == 0) {
        row_selected_set(0);
        return 1;
    }
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_format_data_hndl_get_f(kind, format);
    if (!filter) return 0;
    const int32_t row = user_data_row_find_f(reinterpret_cast<intptr_t>(filter));
    row_selected_set(row >= 0 ? row : 0);
    return 1;
}

int32_t ftl_filter_list_class::format_row_select_f(int32_t format)
{
    const int32_t row = format_row_find_f(format);
    row_selected_set(row >= 0 ? row : 0);
    return row_selected_get_f();
}

int32_t ftl_filter_list_class::format_row_find_f(int32_t format)
{
    const int32_t count = row_count_get_f();
    for (int32_t row = 0; row < count; ++row) {
        DT_DATA_HEADER_TYPE_STRUCT** filter = row_filter_format_data_hndl_get_f(row);
        // The record's data kind holds the format code. The filter kind is not compared, so when
        // two kinds list the same format, the upper row wins.
        if (filter && dt_data_kind_get_f(filter) == format) return row;
    }
    return -1;
}

int32_t ftl_filter_list_class::format_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = selected_filter_format_data_hndl_get_f();
    return filter ? dt_data_kind_get_f(filter) : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** ftl_filter_list_class::selected_filter_format_data_hndl_get_f()
{
    // No separate test for a missing selection: a negative row is caught by the range check in the
    // row lookup and comes back as null, which format_get_f turns into 0.
    return row_filter_format_data_hndl_get_f(row_selected_get_f());
}

DT_DATA_HEADER_TYPE_STRUCT** ftl_filter_list_class::row_filter_format_data_hndl_get_f(int32_t row)
{
    if (row < 0 || row >= row_count_get_f()) return nullptr;
    // The user data is the bare record pointer put there by format_add. The list takes no load on
    // the filter, so the record must stay registered as long as its row is used.
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(row_user_data_get_f(row));
}
