// The walk dialog and its parameter panels.
#include "gtd_gaitor_dialog.h"

#include <cstring>

#include "app_animation_preview_panel.h"
#include "dc_documents.h"
#include "dm_dialog_mgr.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "em_error_mgr.h"
#include "fte_number_fields.h"
#include "ky_key_frame.h"
#include "pmc_popup_menu.h"
#include "slv_slider_view.h"
#include "st_strings.h"
#include "vw_view_window.h"

namespace {

constexpr int16_t kPreviewViewKind = 30;
constexpr int16_t kDrawingStyle = 16;
constexpr int16_t kPanelGap = 2;
// Panels send these to the dialog's childs_message_f. With kMessageChosen the argument is the id
// of the chosen parameter; with kMessagePressed the dialog does not use it.
constexpr int32_t kMessagePressed = 0;   // a panel's value changed
constexpr int32_t kMessageChosen = 1;    // a panel chose another parameter

} // namespace

// ---------------------------------------------------------------- the parameter panel

gpp_gaitor_param_pnl_class* gpp_gaitor_param_pnl_class::param_panel_create_f(gtd_gaitor_dialog_class* dialog,
                                                                             int16_t id, int16_t top, int16_t left,
                                                                             int16_t bottom, int16_t right,
                                                                             prc_parameter_class* parameter)
{
    auto* panel = new gpp_gaitor_param_pnl_class;
    if (!panel) return nullptr;
    panel->dialog_ = dialog;
    panel->current_ = parameter;
    // A non-zero result means the panel could not be built; it is disposed here, so the caller
    // gets either a finished panel or null.
    if (panel->panel_from_template_init_e(dialog, id, 0, top, left, bottom, right, "", GPP_TEMPLATE)) {
        panel->dispose();
        return nullptr;
    }
    // Both calls fill the controls that item_create_f stores in menu_, field_ and slider_, so they
    // come after the template has been set up.
    panel->menu_set_up();
    panel->item_values_set_e();
    return panel;
}

// Keeps a pointer to each control the panel has to reach later and answers 0 when one could not be
// made. Items without special handling go to the base class.
uint8_t gpp_gaitor_param_pnl_class::item_create_f(int16_t item)
{
    switch (item) {
    case GPP_ITEM_MENU:
        menu_ = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        return menu_ ? 1 : 0;
    case GPP_ITEM_VALUE:
        field_ = fte_float_edit_view_class::float_edit_view_create_from_template_f(this, item);
        return field_ ? 1 : 0;
    case GPP_ITEM_SLIDER: {
        slider_ = slv_slider_view_class::slider_view_create_from_template_f(this, item);
        if (!slider_) return 0;
        gm_2d_rect_type r;
        slider_->bounds_get(&r);
        slider_->min_set(0);
        // The slider's integer positions run over its own width, one for each unit of the
        // rectangle. The parameter's range is laid over them by the float setters in
        // item_values_set_e.
        slider_->max_set(r.right - r.left);
        return 1;
    }
    default:
        return pnl_panel_class::item_create_f(item);
    }
}

// The caller has already reordered the group; the panel only takes its new parameter and redraws
// from it. The menu has to be rebuilt too, since it lists what follows that parameter.
void gpp_gaitor_param_pnl_class::current_parameter_set(prc_parameter_class* parameter)
{
    current_ = parameter;
    menu_set_up();
    item_values_set_e();
}

// The menu offers this panel's parameter and those after it in the group, not those that earlier
// panels hold. With four parameters the first panel lists four and the last only its own. The
// current parameter is the first row, hence the selection of row 0.
void gpp_gaitor_param_pnl_class::menu_set_up()
{
    if (!menu_) return;
    menu_->empty_list();
    for (prc_parameter_class* p = current_; p; p = p->next_parameter_get_f()) {
        char name[ST_STRING_SIZE] = "";
        p->name_get(name);
        menu_->row_append_string_f(name);
    }
    menu_->row_selected_set(0);
}

// Shows the parameter's present range and value. It is called again whenever a panel above
// changes, because the earlier parameters narrow the range of this one.
void gpp_gaitor_param_pnl_class::item_values_set_e()
{
    if (!current_) return;
    float low = current_->valid_min_get_f(), high = current_->valid_max_get_f();
    float value = current_->valid_value_get_f();
    int16_t digits = current_->digits_get_f();
    double units = current_->units_get_f();
    char units_name[ST_STRING_SIZE] = "";
    current_->units_name_get(units_name);
    // A range closed by the parameters before this one fixes the value.
    bool open = low < high;
    // The field gets the unscaled range and value together with the unit factor, and the slider
    // unscaled values alone. The minimum and maximum texts are multiplied here: with a factor of
    // 100, a low of 0.5 is shown as 50.
    if (field_) {
        field_->units_set(units);
        field_->range_set(low, high);
        field_->float_value_set(value);
    }
    // With a closed range the field still shows the value but cannot be edited; the slider, the
    // limits and the normal units text give way to the fixed units text.
    item_enable_change(GPP_ITEM_VALUE, open ? 1 : 0);
    if (open) {
        item_hide(GPP_ITEM_FIXED_UNITS);
        item_string_set_e(GPP_ITEM_UNITS, units_name);
        item_float_set_e(GPP_ITEM_MIN, float(low * units), digits);
        item_float_set_e(GPP_ITEM_MAX, float(high * units), digits);
        item_show(GPP_ITEM_UNITS);
        item_show(GPP_ITEM_MIN);
        item_show(GPP_ITEM_MAX);
        if (slider_) {
            slider_->float_min_set(low);
            slider_->float_max_set(high);
            slider_->float_value_set(value);
            item_show(GPP_ITEM_SLIDER);
        }
    } else {
        item_hide(GPP_ITEM_SLIDER);
        item_hide(GPP_ITEM_MIN);
        item_hide(GPP_ITEM_MAX);
        item_hide(GPP_ITEM_UNITS);
        item_string_set_e(GPP_ITEM_FIXED_UNITS, units_name);
        item_show(GPP_ITEM_FIXED_UNITS);
    }
}

// Turns a change of one control into a new parameter value, brings the other control into line and
// tells the dialog. The dialog then refreshes the panels below; this panel sees only its own
// parameter.
int32_t gpp_gaitor_param_pnl_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (!child || !current_) return 1;
    switch (child_relative_id_get_f(child->id_get_f())) {
    case GPP_ITEM_MENU: {
        char name[ST_STRING_SIZE] = "";
        if (menu_) menu_->string_get(name, int16_t(sizeof name));
        prc_parameter_class* chosen = nullptr;
        // The menu gives back only a text, so the parameter is found by its name. The search runs
        // over the same chain menu_set_up listed; were two names equal, the later parameter would
        // win.
        for (prc_parameter_class* p = current_; p; p = p->next_parameter_get_f()) {
            char candidate[ST_STRING_SIZE] = "";
            p->name_get(candidate);
            if (std::strcmp(candidate, name) == 0) chosen = p;
        }
        if (!chosen) return 1;
        // The panel does not switch by itself: the dialog reorders the group and then assigns each
        // panel its parameter through current_parameter_set.
        return parent_message_send_f(kMessageChosen, chosen->id_get_f());
    }
    case GPP_ITEM_SLIDER: {
        if (!slider_) return 1;
        // The value is stored as the user's wish and read back as the valid value, so the field
        // shows what the parameter makes of it rather than the raw slider position.
        current_->user_value_set(slider_->float_value_get_f());
        if (field_) field_->float_value_set(current_->valid_value_get_f());
        return parent_message_send_f(kMessagePressed, argument);
    }
    case GPP_ITEM_VALUE: {
        float value = 0;
        // A text the field refuses changes nothing.
        if (!field_ || !field_->float_get_f(&value)) return 1;
        current_->user_value_set(value);
        if (slider_) slider_->float_value_set(current_->valid_value_get_f());
        return parent_message_send_f(kMessagePressed, 0);
    }
    default:
        (void)message;
        return 1;
    }
}

// ---------------------------------------------------------------- the dialog

bool gtd_gaitor_dialog_class::do_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool from_timeline)
{
    // A dancer that has no entry in the selection has no start and end to walk between, so no
    // dialog is opened.
    int32_t start = 0, end = 0;
    if (!dancer || !dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &start, &end)) return false;
    auto* walk = new gdc_gaitor_dancer_class;
    if (!walk) return false;
    // The cast comes before the division so that a fraction survives: 1850 gives 30.83, not 30.
    float fps = float(dn_dance_frame_rate_get_f(document)) / 60;
    // Opened from the timeline, the walk is fitted to the selected time; otherwise it is fitted to
    // the distance. Any result but 0 means the setup failed.
    if (walk->gaitor_dancer_setup_f(dancer, start, end, dc_document_command_stamp_next_get_f(document), fps,
                                    from_timeline ? GDC_FIT_TIME : GDC_FIT_DISTANCE) != 0) {
        walk->dispose();
        return false;
    }
    char name[ST_STRING_SIZE] = "", format[ST_STRING_SIZE] = "", title[ST_STRING_SIZE] = "";
    dr_dancer_name_get(dancer, name);
    // Without the format text the title is just the dancer's name.
    if (st_format_indexed_str_get_f(GTD_LIST_TEXTS, 0, format, "string"))
        st_nprintf_f(title, ST_STRING_SIZE, format, name);
    else
        st_str_copy_f(title, name, ST_STRING_SIZE);

    auto* dialog = new gtd_gaitor_dialog_class;
    bool ok = false;
    // Both tests are needed: initialisation may answer -1, or an error may be recorded without
    // that result.
    if (dialog && dialog->gaitor_dialog_init_e(document, walk, selection, title) != -1 && !em_error_occurred_f()) {
        const int32_t result = dialog->modal_handle_f();
        ok = result == dialog->item_id_ok_get_f();
    }
    // The dialog goes first because it holds a pointer to the walk without owning it; the walk is
    // disposed by this function, which made it.
    if (dialog) dialog->dispose();
    walk->dispose();
    vw_view_window_layer_maintain_do();
    return ok;
}

int32_t gtd_gaitor_dialog_class::gaitor_dialog_init_e(int32_t document, gdc_gaitor_dancer_class* walk,
                                                      DS_DANCE_SELECTION_TYPE_STRUCT** selection, const char* title)
{
    // These are set before the base class initialises, because item_create_f reads the document
    // and the selection when it makes the preview.
    document_ = document;
    walk_ = walk;
    selection_ = selection;
    return data_dialog_init_e(GTD_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, GTD_TEMPLATE,
                              walk->dancer_get_f());
}

// Only the preview's duplicate of the selection belongs to the dialog. The selection it was opened
// with and the walk stay with the caller.
void gtd_gaitor_dialog_class::dispose()
{
    if (preview_selection_) {
        dn_dance_selection_dispose(preview_selection_);
        preview_selection_ = nullptr;
    }
    dtd_data_dialog_class::dispose();
}

void gtd_gaitor_dialog_class::create_e()
{
    text_font_set(0);
    dtd_data_dialog_class::create_e();
    // The panels come after the base class has created the dialog, since they are placed by a
    // rectangle of its template.
    panels_create();
}

// Makes one panel for each parameter of the group, in the group's order. A panel's id is
// GTD_ITEM_FIRST_PANEL plus its position, and panel_get_f and childs_message_f rely on that
// numbering. If one panel fails, those after it are not made.
void gtd_gaitor_dialog_class::panels_create()
{
    gm_2d_rect_type r;
    wpg_walk_param_group_class* group = group_get_f();
    if (!group || !template_item_bounds_get_f(GTD_ITEM_PANEL_PLACE, &r)) return;
    int32_t position = 0;
    for (prc_parameter_class* p = group->head_parameter_get_f(); p; p = p->next_parameter_get_f(), ++position) {
        gpp_gaitor_param_pnl_class* panel = gpp_gaitor_param_pnl_class::param_panel_create_f(
            this, int16_t(GTD_ITEM_FIRST_PANEL + position), r.top, r.left, r.bottom, r.right, p);
        if (!panel) return;
        gm_2d_rect_type bounds;
        panel->bounds_get(&bounds);
        int16_t height = int16_t(bounds.bottom - bounds.top);
        // The next panel is placed by the height the last one really got, not the template's: a
        // panel 40 high at top 100 puts the next at 142. Top and bottom move together so the
        // rectangle keeps its size.
        r.top = int16_t(r.top + height + kPanelGap);
        r.bottom = int16_t(r.bottom + height + kPanelGap);
    }
}

uint8_t gtd_gaitor_dialog_class::item_create_f(int16_t item)
{
    switch (item) {
    case GTD_ITEM_PANEL_PLACE:
        return 1;   // only its rectangle is used
    case GTD_ITEM_PREVIEW: {
        preview_ = app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_from_template_f(
            this, item, kPreviewViewKind, 1, 0, 0);
        if (!preview_) return 0;
        // The preview shows the dance the dialog edits; its reference keeps the dance
        // while the preview holds it.
        dc_document_reference_add_f(document_);
        preview_->document_change_f(document_);
        preview_->animate_stop();
        preview_->drawing_style_set(kDrawingStyle);
        // The preview gets its own copy because walk_generate_f changes the range to play; the
        // dialog's selection must stay as it was until OK.
        if (selection_) preview_selection_ = static_cast<DS_DANCE_SELECTION_TYPE_STRUCT**>(dt_data_duplicate_f(selection_));
        return 1;
    }
    default:
        return dtd_data_dialog_class::item_create_f(item);
    }
}

void gtd_gaitor_dialog_class::item_values_set_e()
{
    if (!walk_) return;
    item_value_set_e(GTD_ITEM_IMPORTANT_FRAMES, walk_->important_frames_only_get_f());
    // The box is on for leg 1 only; any other value shows as off, and item_values_store_f writes
    // back 0 or 1.
    item_value_set_e(GTD_ITEM_START_LEG, walk_->start_leg_get_f() == 1 ? 1 : 0);
    item_value_set_e(GTD_ITEM_FIRST_STEP_TURN, walk_->turn_on_first_step_get_f());
    item_value_set_e(GTD_ITEM_START_STEP, walk_->include_start_step_get_f());
    item_value_set_e(GTD_ITEM_END_STEP, walk_->include_end_step_get_f());
}

bool gtd_gaitor_dialog_class::item_values_store_f()
{
    if (!walk_) return false;
    walk_->important_frames_only_set(item_value_get_f(GTD_ITEM_IMPORTANT_FRAMES) ? 1 : 0);
    walk_->start_leg_set(item_value_get_f(GTD_ITEM_START_LEG) ? 1 : 0);
    walk_->include_start_step_set(item_value_get_f(GTD_ITEM_START_STEP) ? 1 : 0);
    walk_->include_end_step_set(item_value_get_f(GTD_ITEM_END_STEP) ? 1 : 0);
    walk_->turn_on_first_step_set(item_value_get_f(GTD_ITEM_FIRST_STEP_TURN) ? 1 : 0);
    // The panels have written their values into the parameter group only; this call takes the gait
    // from there into the engine, so a walk generated without it would use the earlier gait.
    walk_->walk_parameters_changed_f();
    return true;
}

// Answers null both for a position past the last panel and for a child of another type. The loops
// over the panels use that null as their end.
gpp_gaitor_param_pnl_class* gtd_gaitor_dialog_class::panel_get_f(int32_t position)
{
    return dynamic_cast<gpp_gaitor_param_pnl_class*>(child_find_f(GTD_ITEM_FIRST_PANEL + position));
}

// Puts the saved dancer back over the edited one, so that each generated walk replaces the
// previous one instead of being added to it.
void gtd_gaitor_dialog_class::dancer_restore()
{
    DT_DATA_HEADER_TYPE_STRUCT** saved = data_original_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = data_modified_get_f();
    if (!saved || !dancer) return;
    dt_data_copy_e(saved, dancer);
    figure_rebind();
}

void gtd_gaitor_dialog_class::figure_rebind()
{
    // The saved copy carries no bound figure: the dancer takes the one its walk copy
    // shares with it, so that it still draws and plays.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = data_modified_get_f();
    // A dancer that still has its figure is left alone, so this may be called after each restore
    // and again when the dialog closes.
    if (walk_ && dancer && !ky_key_frame_skeleton_bound_f(dancer))
        ky_key_frame_skeleton_binding_share_e(dancer, walk_->walk_dancer_get_f());
}

// The result is held until the figure is bound again, so this happens whichever way the dialog was
// closed.
int32_t gtd_gaitor_dialog_class::modal_handle_f()
{
    const int32_t result = dtd_data_dialog_class::modal_handle_f();
    figure_rebind();
    return result;
}

void gtd_gaitor_dialog_class::preview_stop()
{
    if (preview_) preview_->animate_stop();
}

// Makes the walk and inserts it into the dancer, or reuses the last one while nothing has changed.
// The preview's play request and OK both come here, so OK after an unchanged preview does not
// compute the walk again.
bool gtd_gaitor_dialog_class::walk_generate_f()
{
    if (!stale_) return generated_;
    generated_ = false;
    // Each early return leaves stale_ set, so the next request tries again instead of reusing a
    // failed result.
    if (!item_values_store_f() || !walk_) return false;
    // The dancer is restored before the start pose is set up, so that the new walk does not build
    // on the one inserted before.
    dancer_restore();
    walk_->start_pose_setup_f();
    if (walk_->walk_do_f() != 0) return false;
    const int32_t frames = walk_->walk_frame_count_get_f();
    walk_->walk_insert_e();
    if (em_error_occurred_f()) return false;
    generated_ = true;
    stale_ = false;
    if (preview_selection_) {
        const int32_t dancer = dr_dancer_id_get_f(walk_->dancer_get_f());
        // The preview plays just the new walk: a start of 120 and 45 frames give the range 120 to
        // 165.
        dn_dance_selection_set_e(preview_selection_, dancer, walk_->selection_start_get_f(),
                                 walk_->selection_start_get_f() + frames);
        if (preview_) preview_->animation_selection_set(preview_selection_);
    }
    return generated_;
}

// Brings a parameter to a panel's position and gives every panel from the new order its parameter.
// The id must already be in the group's list, as menu choices are; the new order then has as many
// entries as the old.
void gtd_gaitor_dialog_class::parameter_move_to(int32_t position, int32_t id)
{
    wpg_walk_param_group_class* group = group_get_f();
    if (!group) return;
    int32_t ids[PRC_QUANTITY_COUNT] = {};
    int32_t count = group->parameter_positions_get(ids, PRC_QUANTITY_COUNT);
    // Choosing the parameter already at the position changes nothing, so its panels are left as
    // they are.
    if (position < 0 || position >= count || ids[position] == id) return;
    // The chosen parameter comes out of the list and goes in at the position; the ones
    // from there on shift down by one.
    int32_t order[PRC_QUANTITY_COUNT] = {};
    int32_t n = 0;
    for (int32_t k = 0; k < count; ++k) {
        // With ids 0, 1, 4, 5 and id 5 chosen at position 1, 0 is copied, 5 goes in, then 1 and 4
        // follow, and the old 5 is skipped: 0, 5, 1, 4.
        if (n == position) order[n++] = id;
        if (ids[k] != id) order[n++] = ids[k];
    }
    // This covers an id moved from an earlier place to the last position, where the loop ends
    // before reaching the insertion point.
    if (n == position) order[n++] = id;
    group->parameter_positions_set(order, count);
    // The recalculation comes before the panels are reassigned, because they read ranges and
    // values as soon as they get their parameter.
    if (prc_parameter_class* head = group->head_parameter_get_f()) head->force_recalc();
    int32_t k = 0;
    for (prc_parameter_class* p = group->head_parameter_get_f(); p; p = p->next_parameter_get_f(), ++k)
        if (gpp_gaitor_param_pnl_class* panel = panel_get_f(k)) panel->current_parameter_set(p);
}

// Routes what the controls report. A play request generates the walk, a panel change marks it
// stale, and OK generates it if needed and moves the selection. The preview is tested first, so
// its own messages neither stop it nor make the walk stale.
int32_t gtd_gaitor_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    const int32_t item = child ? child->id_get_f() : -1;
    if (item == GTD_ITEM_PREVIEW) {
        if (message != APP_MESSAGE_PLAY_ASK) return 0;
        // The walk is made only when play is asked for; a walk that fails denies the request.
        return walk_generate_f() ? 0 : APP_REPLY_PLAY_DENIED;
    }
    if (item >= GTD_ITEM_FIRST_PANEL) {
        const int32_t position = item - GTD_ITEM_FIRST_PANEL;
        if (message == kMessagePressed) {
            // Only the panels below are refreshed, since a parameter's range depends on those
            // before it. The loop ends at the first position without a panel.
            for (int32_t k = position + 1; gpp_gaitor_param_pnl_class* panel = panel_get_f(k); ++k)
                panel->item_values_set_e();
        } else if (message == kMessageChosen) {
            parameter_move_to(position, argument);
        }
        stale_ = true;
        preview_stop();
        return 0;
    }
    preview_stop();
    if (item == GTD_ITEM_OK) {
        // A walk that cannot be made keeps the dialog open.
        if (!walk_generate_f()) return 1;
        const int32_t frames = walk_->walk_frame_count_get_f();
        // Every selected dancer's range shrinks to the single point after the walk, with both
        // fades there. A start of 120 and 45 frames leave 165 to 165. Each dancer keeps its own
        // start; the frame count is the same for all.
        for (int32_t k = 0; k < dn_dance_selection_count_get_f(selection_); ++k) {
            const int32_t dancer = dn_dance_selection_dancer_id_get_f(selection_, k);
            int32_t start = 0;
            dn_dance_selection_get_f(selection_, dancer, &start, nullptr);
            dn_dance_selection_set_e(selection_, dancer, start + frames, start + frames);
            dn_dance_selection_fade_in_set(selection_, dancer, start + frames);
            dn_dance_selection_fade_out_set(selection_, dancer, start + frames);
        }
    } else {
        // Any other control, including the option boxes, makes the walk stale, so the next play or
        // OK reads the options again.
        stale_ = true;
    }
    // The base class gets the message last, so for OK the walk is inserted and the selection moved
    // by then.
    return dtd_data_dialog_class::childs_message_f(child, message, argument);
}
