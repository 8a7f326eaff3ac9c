#include "pvd_preview_dialog.h"

#include "app_animation_preview_panel.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dt_data.h"
#include "dtu_undo.h"
#include "ky_key_frame.h"

namespace {

// Layout and view-change reports of the panel's views: they neither stop the preview
// nor count as a change of the settings.
constexpr int32_t kMessageSize = int32_t(fourcc("SIZE"));
constexpr int32_t kMessageViewChange = int32_t(fourcc("AMVC"));
// The panel shows each frame's path in this mode.
constexpr int16_t kShowPathsMode = 2;

}  // namespace

pvd_preview_dialog_class::pvd_preview_dialog_class(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                                   int16_t preview_item_id)
    : document_(document), selection_(selection), preview_item_id_(preview_item_id)
{
}

int32_t pvd_preview_dialog_class::preview_dialog_init_f(int16_t kind, int16_t window_definition, const char* title,
                                                        int16_t template_id, DT_DATA_HEADER_TYPE_STRUCT** data)
{
    return data_dialog_init_e(kind, window_definition, title, template_id, data);
}

int32_t pvd_preview_dialog_class::preview_stamp_get_f() const
{
    const int32_t stamp = dc_document_command_stamp_next_get_f(document_);
    return stamp <= 0 ? 1 : stamp;
}

void pvd_preview_dialog_class::trial_take_back(int32_t stamp)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document_);
    if (!dance) return;
    dtu_data_undo_f(dance, stamp);
    // Dancers the undo put back are the kept copies, which come without figures.
    dn_dance_figures_bind_e(dance, false);
    // Keys the trial inserted or deleted carry its stamp.
    const int32_t count = dn_dancer_count_get_f(document_);
    for (int32_t i = 0; i < count; ++i)
        if (DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document_, i))
            ky_key_frame_undo(dancer, stamp);
}

void pvd_preview_dialog_class::trial_commit()
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document_);
    if (!dance) return;
    dtu_data_changes_commit_f(dance);
    // The keys the trial made are dropped, and the stamp the next trial reuses leaves no
    // mark on the keys that were put back.
    const int32_t stamp = preview_stamp_get_f();
    const int32_t count = dn_dancer_count_get_f(document_);
    for (int32_t i = 0; i < count; ++i)
        if (DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document_, i)) {
            ky_key_frame_deletion_commit(dancer, stamp + 1);
            ky_key_frame_stamp_forget(dancer, stamp);
        }
}

int32_t pvd_preview_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (message == kMessageSize || message == kMessageViewChange) return 0;
    const int32_t stamp = preview_stamp_get_f();
    const int32_t id = child ? child->id_get_f() : -1;
    if (id == item_id_ok_get_f() && item_values_store_f()) {
        if (!first_preview_) {
            trial_take_back(stamp);
            trial_commit();
        }
        dtu_data_undo_save_end_f();
    }
    if (id == item_id_cancel_get_f() && !first_preview_) {
        trial_take_back(stamp);
        trial_commit();
        dc_document_undo_clear(document_);
    }
    if (const int32_t answer = dtd_data_dialog_class::childs_message_f(child, message, argument)) return answer;
    if (!preview_panel_ || child != static_cast<ve_view_class*>(preview_panel_)) {
        if (preview_panel_) preview_panel_->animate_stop();
        return 0;
    }
    // The panel asks to play: the trial edit of the stored settings replaces the last.
    if (!item_values_store_f()) return APP_REPLY_PLAY_DENIED;
    if (first_preview_)
        first_preview_ = false;
    else
        trial_take_back(stamp);
    trial_commit();
    dtu_data_undo_save_begin_f(stamp);
    const bool made = preview_setup_f();
    dtu_data_undo_save_end_f();
    preview_panel_->animation_selection_set(selection_);
    return made ? APP_REPLY_PLAY_ALLOWED : APP_REPLY_PLAY_DENIED;
}

uint8_t pvd_preview_dialog_class::item_create_f(int16_t item)
{
    if (item != preview_item_id_) return dtd_data_dialog_class::item_create_f(item);
    preview_panel_ = app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_from_template_f(
        this, item, PVD_PREVIEW_PANEL_KIND, 1, 1, 1);
    if (preview_panel_) {
        preview_panel_->document_change_f(document_);
        preview_panel_->animation_selection_set(selection_);
        preview_panel_->animate_stop();
        preview_panel_->show_paths_flag_set(kShowPathsMode);
    }
    // A screen too small for the panel leaves a working dialog without a preview.
    return 1;
}

void pvd_preview_dialog_class::create_e()
{
    text_font_set(0);
    dtd_data_dialog_class::create_e();
}
