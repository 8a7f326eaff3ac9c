// The animation preview panel: its children, the documents it shows and plays, and what
// it asks its host.
#include "app_animation_preview_panel.h"

#include <cstring>

#include "amf_animation_file.h"
#include "amv_animation_view.h"
#include "btn_button.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "gm_graphic_mgr.h"
#include "mdf_model_files.h"
#include "rb_rotate_bar.h"
#include "smc_small_controls.h"
#include "sv_stage_view.h"
#include "txv_text_view.h"

namespace {

// Previews an animation file or an open document in a main view, which is the rendered animation
// view when there is one and the stage view otherwise. `open_f` turns a file into a document and
// passes it to `document_change_f`, directly or through `owned_document_show`; that closes the old
// document, attaches the new one and starts it playing. `document_owned_` says whether the panel
// holds a reference that `close` must give back, and `document_native_` marks a dance opened from
// its own file, which `file_open_begin` lets go and `file_open_end` opens again. Clicks and
// playback messages from the children arrive in `childs_message_f`.
constexpr int16_t kBar = 16;
constexpr int32_t kFormatJointMapInfo = int32_t(fourcc("OVI "));
constexpr int32_t kFilterKindModelImport = 2;
constexpr int32_t kFilterKindAnimationImport = 4;
// The end frame given to the view when no selection limits playback; the start is then 0.
constexpr int32_t kPlayAll = 100000;
constexpr uint8_t kStagePathsFlag = 2;
constexpr int16_t kMessageTextSize = 10;
constexpr int16_t kMessageLength = 256;
// Used with both signs, so each scroll control runs from -8000 to 8000.
constexpr int32_t kScrollRange = 8000;
constexpr int32_t kZoomMinimum = -60000;
constexpr int32_t kZoomMaximum = 60000;
constexpr int32_t kZoomStep = 300;
constexpr int16_t kJustifyCentre = 1;
constexpr const char* kMakePreviewTitle = "Make Preview";

// A null view is passed over, so callers need not check whether a child was made or has already
// been let go.
void view_visible_set(ve_view_class* view, bool visible)
{
    if (!view) return;
    if (visible)
        view->show();
    else
        view->hide();
}

} // namespace

// Shows the stop button while playing and the play button otherwise.
void app_animation_preview_panel_class::play_stop_buttons_set(bool playing)
{
    // The two share one square: the one going away is erased before the other is drawn
    // there.
    view_visible_set(playing ? play_button_ : stop_button_, false);
    icb_icon_button_class* shown = playing ? stop_button_ : play_button_;
    view_visible_set(shown, true);
    // A button that was hidden when its window came back to the front (a walk's status
    // window in front of the host dialog, say) missed that activation and would stay
    // drawn inactive, taking no clicks: it takes the panel's state as it is shown.
    if (!shown) return;
    if (active_get_f())
        shown->activate();
    else
        shown->deactivate();
}

// ---- creation ----

app_animation_preview_panel_class* app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_f(
    ven_view_enclosure_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom,
    int16_t right, uint8_t view_controls, uint8_t rendered)
{
    auto* panel = new app_animation_preview_panel_class;
    panel->animation_preview_panel_init_e(parent, id, kind, top, left, bottom, right, view_controls, rendered);
    // The pending error decides, not the result of the init call. A panel that failed part way is
    // disposed here, so the caller gets a complete panel or null.
    if (em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

// Takes the panel's place from a dialog template item. It gives null when the dialog is null, when
// the item's bounds or title cannot be had, or when fitting to the screen leaves too little
// height. The title is fetched only as a test and is not used afterwards.
app_animation_preview_panel_class*
app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_from_template_f(
    ven_view_enclosure_class* dialog, int16_t item, int16_t kind, uint8_t view_controls, uint8_t rendered,
    uint8_t fit_to_screen)
{
    if (!dialog) return nullptr;
    gm_2d_rect_type rect{};
    char title[256] = {0};
    if (!dialog->template_item_bounds_get_f(item, &rect) || !dialog->template_item_title_get_f(item, title))
        return nullptr;
    if (fit_to_screen) {
        // The item's own bottom plays no part: the panel reaches down the screen as far
        // as it may, but no further than the most height.
        int16_t width = 0, height = 0;
        gm_screen_size_whole_get(&width, &height);
        rect.bottom = int16_t(height - APP_FIT_SCREEN_MARGIN);
        if (rect.bottom - rect.top > APP_FIT_MOST_HEIGHT) rect.bottom = int16_t(rect.top + APP_FIT_MOST_HEIGHT);
        // The height is counted from the item's own top, so an item placed low on a small screen
        // can leave less than the least height; no panel is made then.
        if (rect.bottom - rect.top < APP_FIT_LEAST_HEIGHT) return nullptr;
    }
    return animation_preview_panel_create_with_viewing_controls_f(dialog, item, kind, rect.top, rect.left,
                                                                  rect.bottom, rect.right, view_controls, rendered);
}

// The plain form has neither viewing controls nor a rendered view, so `create_e` gives it a stage
// view with a single rotate bar.
app_animation_preview_panel_class* app_animation_preview_panel_class::animation_preview_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    auto* panel = new app_animation_preview_panel_class;
    panel->animation_preview_panel_init_e(parent, id, kind, top, left, bottom, right, 0, 0);
    if (em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

// The fields are set ahead of `file_panel_init_e` because `create_e` chooses the views and
// controls by `view_controls_` and `rendered_`.
bool app_animation_preview_panel_class::animation_preview_panel_init_e(ve_view_class* parent, int16_t id,
                                                                       int16_t kind, int16_t top, int16_t left,
                                                                       int16_t bottom, int16_t right,
                                                                       uint8_t view_controls, uint8_t rendered)
{
    animation_selection_ = nullptr;
    view_controls_ = view_controls;
    rendered_ = rendered;
    document_owned_ = 0;
    document_native_ = 0;
    reopen_after_file_open_ = 0;
    return file_panel_init_e(parent, id, kind, top, left, bottom, right);
}

// True means success here, the opposite of `create_e`. A failure is no error for the panel, and
// the caller goes on with `animation_view_` null.
bool app_animation_preview_panel_class::animation_view_make_f(int16_t right_anchor)
{
    animation_view_ = create_animation_view_f(this, APP_ITEM_MAIN_VIEW, 0, 0, -kBar, right_anchor, -1);
    // A view that cannot be had (no renderer) leaves the stage view to take its place.
    em_error_reset();
    if (!animation_view_) return false;
    animation_view_->update_control_panel_set(0);
    animation_view_->disable_editing_set(1);
    animation_view_->show_paths_flag_set(show_paths_flag_);
    return true;
}

// True means failure. The main view comes first because the bars are attached to it as controls,
// and the children made here start hidden apart from those bars.
bool app_animation_preview_panel_class::create_e()
{
    // Negative positions count from the far edge. With viewing controls the main view stops 16
    // short of the right side to leave a column for the tilt, zoom and scroll controls; without
    // them it reaches the edge. The bottom 16 are kept free in both cases.
    const int16_t right_anchor = view_controls_ ? int16_t(-kBar) : int16_t(0);
    if (rendered_) animation_view_make_f(right_anchor);
    if (!animation_view_) {
        stage_view_ = svc_stage_view_class::stage_view_create_f(this, APP_ITEM_MAIN_VIEW, 0, 0, -kBar, right_anchor);
        if (!stage_view_) return true;
        svc_stage_view_paths_flag_set(stage_view_, kStagePathsFlag);
    }
    message_view_ = txv_text_view::text_view_create_non_control_f(this, APP_ITEM_MESSAGE, 0, 0, 0, 0, "");
    if (!message_view_) return true;
    message_view_->hide();
    message_view_->justification_set(kJustifyCentre);
    ve_view_class* main = main_view_get_f();
    // Nothing is shown yet; `document_change_f` brings the main view up once it has a document.
    main->hide();
    if (view_controls_) {
        // `view_controls_add_f` returns 1 for success, while `control_add_e` below returns nonzero
        // for failure, hence the opposite tests.
        if (!view_controls_add_f()) return true;
        // Of the viewing controls only the turn bar is kept in `view_control_`, the field that
        // `document_change_f` shows and hides.
        view_control_ = child_find_f(APP_ITEM_TURN_BAR);
    } else {
        auto* bar = rb_rotate_bar_class::rotate_bar_create_f(this, APP_ITEM_ROTATE_BAR, -kBar, 15, 0, 0, 1, 0.0f);
        auto* item = dynamic_cast<vic_view_item_class*>(main);
        if (!bar || !item || item->control_add_e(bar)) return true;
        view_control_ = bar;
    }
    play_button_ = icb_icon_button_class::icon_button_create_f(this, APP_ITEM_PLAY, -kBar, 0, 0, kBar, APP_ICON_PLAY, 1,
                                                               0, nullptr, 0, 1);
    if (!play_button_) return true;
    play_button_->hide();
    // The stop button gets the same rectangle as the play button, so the two must never be visible
    // together; `play_stop_buttons_set` sees to that.
    stop_button_ = icb_icon_button_class::icon_button_create_f(this, APP_ITEM_STOP, -kBar, 0, 0, kBar, APP_ICON_STOP, 1,
                                                               0, nullptr, 0, 1);
    if (!stop_button_) return true;
    stop_button_->hide();
    make_preview_button_ = btn_button_class::button_create_f(this, APP_ITEM_MAKE_PREVIEW, 2, 3, 17, 83,
                                                             kMakePreviewTitle, 0, 0);
    if (!make_preview_button_) return true;
    make_preview_button_->hide();
    return em_error_occurred_f();
}

// Returns 1 when all five controls were made and attached, 0 at the first that fails. The bars
// start from the rotation and origin the view has now, so the main view must exist already and be
// a 3D view.
uint8_t app_animation_preview_panel_class::view_controls_add_f()
{
    auto* main = dynamic_cast<v3c_view_3d_class*>(main_view_get_f());
    if (!main) return 0;
    auto* turn = rb_rotate_bar_class::rotate_bar_create_f(this, APP_ITEM_TURN_BAR, -kBar, 16, 0, 76, 1,
                                                          main->rotate_get_f(1));
    if (!turn || main->control_add_e(turn)) return 0;
    auto* tilt = rb_rotate_bar_class::rotate_bar_create_f(this, APP_ITEM_TILT_BAR, 0, -kBar, 60, 0, 0,
                                                          main->rotate_get_f(0));
    if (!tilt || main->control_add_e(tilt)) return 0;
    // The right column is stacked with one pixel shared between neighbours: tilt runs from 0 to
    // 60, zoom from 59 to 129, and the vertical scroll starts at 128. The bottom row does the
    // same, with turn from 16 to 76 and the horizontal scroll from 75.
    auto* zoom = zb_zoom_bar_class::zoom_bar_create_f(this, APP_ITEM_ZOOM_BAR, 59, -kBar, 129, 0, main->origin_get_f(2),
                                                      kZoomMinimum, kZoomMaximum, kZoomStep);
    if (!zoom || main->control_add_e(zoom)) return 0;
    if (main->scroll_initialize_e(APP_ITEM_SCROLL_V, 1, 128, -kBar, -14, 0, -kScrollRange, kScrollRange, 0, 1))
        return 0;
    if (main->scroll_initialize_e(APP_ITEM_SCROLL_H, 0, -kBar, 75, 0, -14, -kScrollRange, kScrollRange, 0, 1))
        return 0;
    return 1;
}

// Tries for the animation view after the panel was created, and reports the outcome only through
// `animation_view_`. The pointer is cleared first, so this may be called only while there is no
// such view, as `document_change_f` does; otherwise the existing one would be lost.
void app_animation_preview_panel_class::rendered_view_create_e()
{
    animation_view_ = nullptr;
    if (!rendered_) return;
    if (animation_view_make_f(view_controls_ ? int16_t(-kBar) : int16_t(0))) animation_view_->color_setup_disabled_set(1);
}

// ---- the documents shown ----

ve_view_class* app_animation_preview_panel_class::main_view_get_f()
{
    // The animation view takes precedence, because a stage view it has replaced still exists but
    // is hidden and holds no document.
    if (animation_view_) return animation_view_;
    return stage_view_;
}

// Asks the main view, which is where the shown document is recorded; the panel keeps no copy of
// the id. -1 stands for no document.
int32_t app_animation_preview_panel_class::document_id_get_f()
{
    if (animation_view_) return animation_view_->animation_get_f();
    if (stage_view_) return stage_view_->document_id_get_f();
    return -1;
}

void app_animation_preview_panel_class::document_id_set(int32_t document)
{
    if (animation_view_)
        animation_view_->animation_set(document);
    else if (stage_view_)
        stage_view_->document_id_set(document);
}

// Returns 1 on every path. Switching to another document clears `document_owned_`, so a caller
// that hands over a reference must set the flag after this call, as `owned_document_show` and
// `open_f` do. -1 empties the panel and hides the main view, its control and both buttons.
uint8_t app_animation_preview_panel_class::document_change_f(int32_t document)
{
    if (document == -1) {
        close();
        document_owned_ = 0;
        document_native_ = 0;
        view_visible_set(stop_button_, false);
        view_visible_set(play_button_, false);
        view_visible_set(main_view_get_f(), false);
        view_visible_set(view_control_, false);
        return 1;
    }
    bool moved = false;
    // A rendered panel that has had to use the stage view tries again for the animation view each
    // time it is given a document.
    if (!animation_view_ && rendered_) {
        rendered_view_create_e();
        if (animation_view_ && stage_view_) {
            // The new view takes the stage view's place with the document it shows (and
            // whatever the panel holds of it); the stage view stays hidden and still.
            animation_view_->animation_set(stage_view_->document_id_get_f());
            stage_view_->animation_stop();
            stage_view_->document_id_set(-1);
            stage_view_->hide();
            moved = true;
        }
    }
    // The same document is not closed and attached again. It needs starting only when it has just
    // moved to a new animation view, which is neither visible nor playing yet.
    if (document == document_id_get_f()) {
        if (moved) {
            animate_start();
            view_visible_set(main_view_get_f(), true);
        }
        return 1;
    }
    view_visible_set(make_preview_button_, false);
    // This must run before `document_id_set`, since `close` disposes of whatever document the main
    // view reports at that moment.
    close();
    // Whatever the panel made for what it showed is gone now; the document handed in is
    // the caller's, and not read from a file, until open_f says otherwise.
    document_owned_ = 0;
    document_native_ = 0;
    // `close` stops the views only for a document the panel owns; one that belongs to the caller
    // may still be playing here.
    if (animation_view_) animation_view_->animate_stop();
    if (stage_view_) stage_view_->animation_stop();
    document_id_set(document);
    animate_start();
    view_visible_set(main_view_get_f(), true);
    view_visible_set(view_control_, true);
    return 1;
}

// Takes over one reference to `document` from the caller. If the same document is handed in twice,
// the second reference is given back at once and the panel still holds one. A document that was
// shown without being owned becomes owned.
void app_animation_preview_panel_class::owned_document_show(int32_t document)
{
    if (document >= 0 && document == document_id_get_f()) {
        // Shown already: the panel keeps one reference for what it shows.
        if (document_owned_)
            dc_document_dispose_f(document, 0);
        else
            document_owned_ = 1;
        return;
    }
    document_change_f(document);
    // Set only now because `document_change_f` clears the flag. After a failed read, with -1, the
    // panel is left empty and owns nothing.
    if (document >= 0) document_owned_ = 1;
}

// Does nothing for a document the panel does not own, which stays attached to its view. An owned
// one is stopped first, then disposed of, and the view's id is cleared, so no view goes on playing
// a document that was released. A second call finds nothing to do.
void app_animation_preview_panel_class::close()
{
    const int32_t document = document_id_get_f();
    if (!document_owned_ || !main_view_get_f() || document == -1) return;
    if (animation_view_) animation_view_->animate_stop();
    if (stage_view_) stage_view_->animation_stop();
    dc_document_dispose_f(document, 0);
    document_id_set(-1);
    // The reference the panel held is gone with it.
    document_owned_ = 0;
}

// Returns 1 when the panel counts as showing the file and 0 when another panel may be tried. Null,
// a directory and a job document give 0 before the shown document is touched.
uint8_t app_animation_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fpn_file_panel_class::open_f(file);
    if (message_view_) message_view_->hide();
    document_native_ = 0;
    uint8_t result = 1;
    if (!file) return 0;
    const bool unsaved = fmi_file_identifier_not_real_file_f(file);
    if (!unsaved && dir_directory_file_identifier_f(file)) return 0;
    // Read once: a file that cannot be read leaves one error to tell.
    const int16_t kind = unsaved ? int16_t(-1) : dc_file_document_kind_get_f(file);
    if (kind == DC_DOCUMENT_KIND_JOB) return 0;
    if (unsaved) {
        // An open document that was never saved: the panel shows a copy of a dance.
        result = 0;
        em_error_reset();
        const int32_t open = dc_document_find_any_by_file_identifier_f(file);
        if (open >= 0 && dc_document_kind_get_f(open) == DC_DOCUMENT_KIND_DANCE) {
            // The panel plays a duplicate, so the open document is left alone and the copy is the
            // panel's to dispose of.
            const int32_t copy = dc_document_duplicate_f(open);
            // A copied record tree leaves its dancers' figures unbound: bind them, or the
            // copy could not play.
            char** data = copy >= 0 ? dc_document_data_hndl_get_f(copy) : nullptr;
            if (data && dn_dance_figures_bind_e(dt_data_hndl(data), false)) em_error_reset();
            if (copy >= 0) {
                document_change_f(copy);
                // The copy is a new document, so it cannot be the one already shown, and setting
                // the flag directly after the change is enough.
                document_owned_ = 1;
                result = 1;
            }
        }
    } else if (kind == DC_DOCUMENT_KIND_DANCE && ffr_file_format_get_f(file) != kFormatJointMapInfo) {
        const int32_t document = dc_document_open_without_windows_f(file, DC_OPEN_READ_ONLY);
        owned_document_show(document);
        // Set after `owned_document_show`, because a change of document clears this flag as well.
        if (document >= 0) document_native_ = 1;
    } else {
        int32_t document = -1;
        // The animation filters are asked first, so a file that both kinds accept is read as an
        // animation. A file that neither accepts leaves `document` at -1, which empties the panel
        // and gives 0.
        if (flt_filter_kind_file_check_f(file, kFilterKindAnimationImport)) {
            document = amf_animation_file_read_using_filter_extended_f(file, 1, 1, 1, nullptr);
        } else if (flt_filter_kind_file_check_f(file, kFilterKindModelImport)) {
            FM_FILE_IDENTIFIER_TYPE model = *file;
            document = mdf_model_file_document_read_f(&model);
        }
        // An import can deliver a document and still post an error. Such a document is disposed of
        // and -1 shown instead, so that only the message remains.
        if (em_error_occurred_f() && document >= 0) {
            dc_document_dispose_f(document, 0);
            document = -1;
        }
        owned_document_show(document);
        result = document >= 0 ? 1 : 0;
    }
    if (!message_view_) return result;
    // An unsaved document that could not be shown therefore ends with result 0 and no message,
    // never in the error branch below.
    if (unsaved) em_error_reset();
    // This overrides a result of 0 from a failed import. An error not meant for the user gives 1
    // as well, but without any text.
    if (em_error_occurred_f()) {
        // The panel says why in its own place and counts as showing the file, so that a
        // composite preview tries no further panel.
        if (em_error_stack[0].show_user) {
            char text[kMessageLength] = {0};
            em_error_message_get(text, kMessageLength);
            message_view_->text_size_set(kMessageTextSize);
            message_view_->text_set_e(text, int32_t(std::strlen(text)));
            message_view_->show();
            message_view_->update(1);
        }
        em_error_reset();
        result = 1;
    } else {
        message_view_->hide();
    }
    return result;
}

// Lets go of a dance opened from its own file while a file is being opened; imported documents and
// copies stay as they are. `close` leaves `document_native_` set, and `file_open_end` relies on
// that to know there is something to reopen.
void app_animation_preview_panel_class::file_open_begin()
{
    if (document_native_) {
        close();
        reopen_after_file_open_ = 1;
    } else {
        reopen_after_file_open_ = 0;
    }
}

void app_animation_preview_panel_class::file_open_end()
{
    if (document_native_ && reopen_after_file_open_) {
        // A copy is passed so that `open_f` does not work from a pointer into the panel's own
        // field.
        const FM_FILE_IDENTIFIER_TYPE file = file_identifier_;
        open_f(&file);
    }
}

// ---- playback ----

void app_animation_preview_panel_class::display_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // Applies to the animation view only and is not remembered for one made later. The view is
    // handed a duplicate, so the caller keeps its own selection; null takes the display selection
    // away.
    if (!animation_view_) return;
    DS_DANCE_SELECTION_TYPE_STRUCT** copy =
        selection ? reinterpret_cast<DS_DANCE_SELECTION_TYPE_STRUCT**>(dt_data_duplicate_f(selection)) : nullptr;
    animation_view_->dance_display_hndl_set(copy);
}

// The mode is kept even without an animation view, and `animation_view_make_f` applies it when one
// is made later.
void app_animation_preview_panel_class::show_paths_flag_set(int16_t mode)
{
    show_paths_flag_ = mode;
    if (animation_view_) animation_view_->show_paths_flag_set(mode);
}

void app_animation_preview_panel_class::drawing_style_set(int16_t style)
{
    if (stage_view_) stage_view_->drawing_style_set(style);
}

void app_animation_preview_panel_class::animate_start()
{
    // With a selection, playback runs between its start and end; without one, from frame 0 to
    // `kPlayAll`.
    const int32_t start = animation_selection_ ? dn_dance_selection_start_get_f(animation_selection_) : 0;
    const int32_t end = animation_selection_ ? dn_dance_selection_end_get_f(animation_selection_) : kPlayAll;
    bool playing = false;
    // Only the main view plays: a stage view left behind by a later animation view
    // stays hidden and still.
    if (animation_view_) {
        animation_view_->frame_set(start);
        playing = animation_view_->animate_start_f(start, end, animation_selection_, false);
    } else if (stage_view_) {
        stage_view_->current_frame_set(start);
        stage_view_->animate_start(start, end, animation_selection_, false);
        playing = stage_view_->playing_f();
    }
    // The buttons follow what the view reports, not what was asked: if it did not start, the play
    // button stays up.
    play_stop_buttons_set(playing);
}

void app_animation_preview_panel_class::animate_stop()
{
    if (animation_view_) animation_view_->animate_stop();
    if (stage_view_) stage_view_->animation_stop();
    play_stop_buttons_set(false);
}

bool app_animation_preview_panel_class::play_allowed_f()
{
    // Asks the host through the parent; anything but the denied reply lets playback start. Only
    // the play button and the view's own start request ask, while a change of document and a
    // restart call `animate_start` directly.
    return parent_message_send_f(APP_MESSAGE_PLAY_ASK, 0) != APP_REPLY_PLAY_DENIED;
}

int32_t app_animation_preview_panel_class::childs_message_f(ve_view_class* child, int32_t message, int32_t)
{
    if (!child) return 0;
    // Child ids are made relative to the panel before they are compared with the item numbers.
    switch (child_relative_id_get_f(child->id_get_f())) {
    case APP_ITEM_MAIN_VIEW:
        // The stage view and the animation view each have their own message for the end of
        // playback. The view has stopped by itself then, so only the buttons need to change.
        if (message == APP_MESSAGE_STAGE_PLAYBACK_ENDED || message == AMV_MESSAGE_PLAYBACK_ENDED) {
            play_stop_buttons_set(false);
        } else if (message == AMV_MESSAGE_PLAYBACK_START) {
            if (play_allowed_f()) animate_start();
        } else if (message == AMV_MESSAGE_PLAYBACK_STOP) {
            animate_stop();
        }
        break;
    case APP_ITEM_STOP:
        animate_stop();
        break;
    case APP_ITEM_PLAY:
        if (play_allowed_f()) animate_start();
        break;
    case APP_ITEM_RESTART:
        animate_stop();
        animate_start();
        break;
    case APP_ITEM_MAKE_PREVIEW: {
        const FM_FILE_IDENTIFIER_TYPE file = file_identifier_;
        const int32_t document = amf_animation_file_read_using_filter_f(&file, 1, 1);
        // If the import gives no document, the one already shown stays.
        if (document >= 0) owned_document_show(document);
        break;
    }
    default:
        break;
    }
    return 0;
}

// ---- view operations ----

void app_animation_preview_panel_class::show()
{
    const bool message_shown = message_view_ && message_view_->visable_f();
    // A visible message stands in the main view's place, so the animation view is not brought up
    // over it.
    if (animation_view_ && !message_shown) {
        animation_view_->show();
        animation_view_->resize();
    }
    fpn_file_panel_class::show();
    if (animation_view_ && document_id_get_f() == -1 && message_view_) message_view_->touch(nullptr);
}

void app_animation_preview_panel_class::hide()
{
    if (animation_view_) animation_view_->hide();
    fpn_file_panel_class::hide();
}

void app_animation_preview_panel_class::resize()
{
    fpn_file_panel_class::resize();
    color_setup();
}

void app_animation_preview_panel_class::dispose()
{
    // The buttons are let go before `close` because stopping the views there may bring a playback
    // message back to the panel, and `play_stop_buttons_set` passes over null buttons.
    play_button_ = nullptr;
    stop_button_ = nullptr;
    // The view pointers must still be set here, since `close` finds the document to dispose of
    // through the main view.
    close();
    animation_view_ = nullptr;
    stage_view_ = nullptr;
    view_control_ = nullptr;
    make_preview_button_ = nullptr;
    message_view_ = nullptr;
    fpn_file_panel_class::dispose();
}
