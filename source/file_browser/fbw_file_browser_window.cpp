/*
 * Joins the browser panel, rows of command buttons and a preview into one window. The panel's
 * selection drives the rest: it decides which buttons are shown and enabled, what is previewed and
 * which file a button's command receives. Children report through childs_message_f and
 * childs_selection_changed, and opening a file is bracketed by file_open_begin and file_open_end
 * so that the preview knows of it. The shown folder and the chosen kind travel in the window's
 * saved record, kept in the preferences between sessions. fbw_file_browser_install must run first,
 * since it registers the window class, the command and the file opener's hooks.
 */
#include "fbw_file_browser_window.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "amf_animation_file.h"
#include "btn_button.h"
#include "clr_color.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fbp_file_browser_panel.h"
#include "flv_file_list_view.h"
#include "fbn_file_button.h"
#include "fc_file_commands.h"
#include "fpp_file_preview_panel.h"
#include "gm_graphic_mgr.h"
#include "jts_joint_selection.h"
#include "mn_menus.h"
#include "pf_preferences.h"
#include "pmc_popup_menu.h"
#include "psp_paste_params.h"
#include "qmv_quicktime_movie_view.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "ut_events.h"
#include "vw_view_window.h"
#include "wdm_window_menu.h"
#include "ws_window_save.h"
#include "ws_window_save_types.h"

namespace {

constexpr int16_t kMovieWindowKind = 13;
constexpr int16_t kDocumentKindPaletteMenu = 2;
constexpr int16_t kDocumentKindResume = 3;
constexpr int16_t kNotADocument = -2;
constexpr int16_t kColorForeground = 1, kColorActive = 27, kColorInactive = 28;
constexpr int16_t kTextSize = 9;
constexpr int16_t kMinWidth = 100, kMinHeight = 300;
constexpr int16_t kWatchCursor = 4;
// Commands the buttons run.
constexpr int16_t kCommandOpen = 2, kCommandClose = 3, kCommandPaste = 15, kCommandPasteSpecial = 100,
                  kCommandAddFigures = 170, kCommandTexture = 180, kCommandPasteFile = 183,
                  kCommandPasteSpecialFile = 184, kCommandPasteGroupFile = 185, kCommandSoundtrack = 158,
                  kCommandCameraBackground = 212, kCommandStageTexture = 229, kCommandMovieBackground = 257;

float sx()
{
    // A scale that is zero or negative counts as 1, so that buttons never collapse to no width.
    return en_dialog_item_scale_x > 0 ? en_dialog_item_scale_x : 1.0f;
}
float sy()
{
    return en_dialog_item_scale_y > 0 ? en_dialog_item_scale_y : 1.0f;
}
int16_t row_height()
{
    // The fraction is cut off: a scale of 1.25 gives 20, a scale of 1.1 gives 17.
    return int16_t(16 * sy());
}

struct item_place {
    int16_t row;   // 1 to 3
    int16_t left, right;
};

item_place place_of(int16_t item)
{
    // Right edges grow with the scale while the left margins stay fixed; at scale 1 these are 128,
    // 133 and 203. The paste items and the media items overlap in rows 2 and 3, for example Paste
    // at 3 to 53 and Texture at 3 to 103, so items_enable_handle must not show both groups
    // together.
    const int16_t a = int16_t(58 + 70 * sx()), b = int16_t(63 + 70 * sx()), c = int16_t(63 + 140 * sx());
    switch (item) {
    case FBW_ITEM_OPEN: return {1, 3, 53};
    case FBW_ITEM_ADD_FIGURES: return {1, 58, a};
    case FBW_ITEM_CLOSE: return {1, b, c};
    case FBW_ITEM_PASTE: return {2, 3, 53};
    case FBW_ITEM_PASTE_SPECIAL: return {2, 58, a};
    case FBW_ITEM_PASTE_ON_GROUP: return {3, 3, 83};
    case FBW_ITEM_GROUPS: return {3, 88, 188};
    case FBW_ITEM_BACKGROUND: return {2, 108, 188};
    case FBW_ITEM_TEXTURE: return {2, 3, 103};
    case FBW_ITEM_STAGE_TEXTURE: return {3, 3, 103};
    case FBW_ITEM_SOUNDTRACK: return {3, 108, 188};
    default: return {1, 0, 0};
    }
}

void shown_set(ve_view_class* view, bool shown)
{
    // Acts only on a real change, so the frequent calls from items_enable_handle do not show or
    // hide a view that is already in the wanted state.
    if (!view) return;
    if (shown && !view->visable_get_f()) view->show();
    if (!shown && view->visable_get_f()) view->hide();
}

void enabled_set(ve_view_class* view, bool enabled)
{
    if (view && (view->enable_get_f() != 0) != enabled) view->enable_change(enabled ? 1 : 0);
}

bool is_folder(const FM_FILE_IDENTIFIER_TYPE* file)
{
    em_error_count_guard keep;
    return dir_directory_file_identifier_f(file) || dir_directory_virtual_file_id_f(file);
}

int32_t front_document_window()
{
    return vw_view_window_find_layer_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT);
}

bool front_is_movie_window()
{
    const int32_t front = front_document_window();
    return front >= 0 && vw_view_window_kind_get_f(front) == kMovieWindowKind;
}

WS_WINDOW_SAVE_TYPE_STRUCT* save_fields(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The record comes from the preferences and may be shorter than the structure; the size is
    // checked before the cast. Callers treat null as having no saved window.
    return record && (*record)->fixed_size >= int32_t(sizeof(WS_WINDOW_SAVE_TYPE_STRUCT))
               ? reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*record)
               : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Creation and layout

vwc_view_window_class* fbw_file_browser_window_class_new_f()
{
    return new fbw_file_browser_window_class;
}

fbw_file_browser_window_class* file_browser_get_f()
{
    // Cloned browsers can exist side by side; this answers the first one found from the start of
    // the window list.
    const int32_t index = vw_view_window_find_f(-1, FBW_WINDOW_KIND, VW_FIND_FROM_START, 1);
    return index >= 0 ? dynamic_cast<fbw_file_browser_window_class*>(vw_view_window_obj_get_f(index)) : nullptr;
}

void fbw_file_browser_window_class::create_e()
{
    min_width_ = kMinWidth;
    min_height_ = kMinHeight;
    clear_items_on_resize_set(1);
    text_size_set(kTextSize);
    panel_bottom_ = 300;
    panel_right_ = -2;
    // Room for three button rows with gaps of 4: at scale 1 this is 300 + 4 + 16 + 4 + 16 + 4 + 16
    // + 4 = 364, just below the third row's bottom at 360.
    preview_top_ = int16_t(300 + 4 + 16.0 * sy() + 4 + 16.0 * sy() + 4 + 16.0 * sy() + 4);
    preview_left_ = 3;
    panel_ = fbp_file_browser_panel_class::file_browser_panel_create_f(this, FBW_PANEL_ID, 0, 2, 300, -2,
                                                                       fc_open_kind_active_menu_map_create_f(), 1);
    // Without the panel there is no selection to act on. The window then stays empty, which is why
    // the methods called from outside test panel_ first.
    if (!panel_) return;

    const int16_t order[] = {FBW_ITEM_OPEN,        FBW_ITEM_ADD_FIGURES, FBW_ITEM_PASTE,    FBW_ITEM_PASTE_SPECIAL,
                             FBW_ITEM_PASTE_ON_GROUP, FBW_ITEM_GROUPS,   FBW_ITEM_BACKGROUND, FBW_ITEM_STAGE_TEXTURE,
                             FBW_ITEM_TEXTURE,     FBW_ITEM_SOUNDTRACK,  FBW_ITEM_CLOSE};
    for (int16_t item : order) {
        const item_place p = place_of(item);
        const int16_t top = int16_t(panel_bottom_ + 4 + (p.row - 1) * (row_height() + 4));
        const int16_t bottom = int16_t(top + row_height());
        if (item == FBW_ITEM_GROUPS) {
            cmb_combo_box_class* groups =
                cmb_combo_box_class::combo_box_create_f(this, item, top, p.left, bottom, p.right, 0, 0, 0);
            if (!groups) return;
            // Rows are appended in id order from 0, so the row number is also the group id.
            // paste_do stores the combo box's value directly as the group selection and depends on
            // this order.
            for (int16_t g = 0; g < grs_group_selection_count_get_f(); ++g) {
                char name[256] = "";
                grs_group_selection_name_get_f(grs_group_selection_id_type(g), name);
                groups->row_append_string_f(name);
            }
            if (groups->row_count_get_f() > 0) groups->value_set(0);
            items_[item] = groups;
            continue;
        }
        char title[256] = "";
        switch (item) {
        case FBW_ITEM_OPEN: cm_command_name_get_f(kCommandOpen, title); break;
        case FBW_ITEM_ADD_FIGURES: cm_command_name_get_f(kCommandAddFigures, title); break;
        case FBW_ITEM_CLOSE: cm_command_name_get_f(kCommandClose, title); break;
        case FBW_ITEM_PASTE: cm_command_name_get_f(kCommandPaste, title); break;
        case FBW_ITEM_PASTE_SPECIAL: cm_command_name_get_f(kCommandPasteSpecial, title); break;
        case FBW_ITEM_PASTE_ON_GROUP: st_string_get_f(title, FBW_TEXT_PASTE_ON_GROUP); break;
        case FBW_ITEM_BACKGROUND: st_string_get_f(title, FBW_TEXT_BACKGROUND); break;
        case FBW_ITEM_TEXTURE: cm_command_name_get_f(kCommandTexture, title); break;
        case FBW_ITEM_STAGE_TEXTURE: cm_command_name_get_f(kCommandStageTexture, title); break;
        case FBW_ITEM_SOUNDTRACK: st_string_get_f(title, FBW_TEXT_SOUNDTRACK); break;
        default: break;
        }
        // A menu item's text may carry an ellipsis or a shortcut mark; a button shows the words.
        if (char* dots = std::strstr(title, "…")) *dots = 0;
        items_[item] = btn_button_class::button_create_f(this, item, top, p.left, bottom, p.right, title, 0, 1);
        // Stopping here leaves the later items and the preview null; the show, enable and move
        // helpers accept null for that reason.
        if (!items_[item]) return;
    }
    preview_ = fpp_file_preview_panel_class::file_preview_panel_create_f(this, FBW_PREVIEW_ID, 0, preview_top_,
                                                                         preview_left_, -15, -3);
    if (!preview_) return;
    preview_->hide();
    // The places used so far assume a height of 300 for the panel. This call replaces them with
    // places computed from the window's real size, and the next one hides the button group that
    // does not apply.
    resize_contents();
    items_enable_handle();
}

void fbw_file_browser_window_class::layout_compute(int16_t width, int16_t height)
{
    // Negative values are measured from the far edge. The wide layout puts the panel on the left
    // above a strip of 100 for the buttons, with the preview to its right. The narrow one stacks
    // panel, buttons and preview: a height of 600 at scale 1 gives a panel bottom of 300 and a
    // preview top of 364.
    if (width > FBW_WIDE_LAYOUT_WIDTH) {
        panel_right_ = 350;
        panel_bottom_ = -100;
        preview_top_ = 2;
        preview_left_ = 355;
    } else {
        panel_right_ = -2;
        panel_bottom_ = int16_t(height / 2);
        preview_top_ = int16_t(panel_bottom_ + 4 + 16.0 * sy() + 4 + 16.0 * sy() + 4 + 16.0 * sy() + 4);
        preview_left_ = 3;
    }
}

void fbw_file_browser_window_class::items_place()
{
    auto move = [](ve_view_class* view, int16_t top, int16_t left, int16_t bottom, int16_t right) {
        if (!view) return;
        gm_2d_rect_type old;
        view->bounds_get(&old);
        // The old area is cleared before the move; afterwards the view no longer knows where it
        // was drawn, and its former image would stay on the screen.
        view->clear(&old);
        view->bound_relative_change(top, left, bottom, right);
    };
    move(panel_, 0, 2, panel_bottom_, panel_right_);
    for (int16_t item = 0; item < FBW_ITEM_COUNT; ++item) {
        const item_place p = place_of(item);
        // The row's top takes the sign of panel_bottom_. In the wide layout at scale 1 the rows
        // start at -96, -76 and -56, and the last ends at -40, inside the strip kept free below
        // the panel.
        const int16_t top = int16_t(panel_bottom_ + 4 + (p.row - 1) * (row_height() + 4));
        move(items_[item], top, p.left, int16_t(top + row_height()), p.right);
    }
    move(preview_, preview_top_, preview_left_, -15, -3);
}

void fbw_file_browser_window_class::resize_contents()
{
    gm_2d_rect_type screen{};
    screen_rect_get(&screen);
    // The order matters: items_place reads the four layout fields that layout_compute sets from
    // the current size, and the base class resizes after the children have their new bounds.
    layout_compute(int16_t(screen.right - screen.left), int16_t(screen.bottom - screen.top));
    items_place();
    vwc_view_window_class::resize_contents();
}

void fbw_file_browser_window_class::layout_get(int16_t* panel_bottom, int16_t* panel_right, int16_t* preview_top,
                                               int16_t* preview_left) const
{
    *panel_bottom = panel_bottom_;
    *panel_right = panel_right_;
    *preview_top = preview_top_;
    *preview_left = preview_left_;
}

void fbw_file_browser_window_class::color_setup()
{
    gm_color_foreground_set(kColorForeground);
    clr_window_background_set(active_get_f() ? kColorActive : kColorInactive);
}

void fbw_file_browser_window_class::show()
{
    vwc_view_window_class::show();
    if (panel_) panel_->show();
}

// ---------------------------------------------------------------------------------
// Buttons

void fbw_file_browser_window_class::items_enable_handle()
{
    if (!panel_) return;
    FM_FILE_IDENTIFIER_TYPE file;
    // The file is filled in only when this answers true, so each later use of it is guarded by the
    // selected flag or by one derived from it.
    const bool selected = panel_->file_selected_get_f(&file);
    enabled_set(items_[FBW_ITEM_OPEN], selected);
    const int16_t motion[] = {FBW_ITEM_PASTE, FBW_ITEM_PASTE_SPECIAL, FBW_ITEM_PASTE_ON_GROUP, FBW_ITEM_GROUPS};
    const int16_t media[] = {FBW_ITEM_BACKGROUND, FBW_ITEM_TEXTURE, FBW_ITEM_STAGE_TEXTURE, FBW_ITEM_SOUNDTRACK};
    // Chooses between the two groups that share the same rows. Folders, and files that are neither
    // animation nor movie, reach none of the branches below and leave the group as it was, so the
    // buttons do not flicker while the user moves through folders.
    auto set_shown = [&](bool motion_shown, bool media_shown) {
        for (int16_t item : motion) shown_set(items_[item], motion_shown);
        for (int16_t item : media) shown_set(items_[item], media_shown);
    };
    em_error_count_guard keep;
    const bool folder = selected && is_folder(&file);
    if (!selected) {
        set_shown(true, false);
    } else if (amf_animation_file_check_f(&file, 0)) {
        set_shown(true, false);
    } else if (!folder && dir_file_exists_f(&file) && dc_file_document_kind_get_f(&file) == kNotADocument &&
               qmv_file_is_movie_f(&file)) {
        // With a movie window in front, Paste is the one button of both groups that stays;
        // childs_message_f then runs the plain paste command instead of the dance paste.
        if (front_is_movie_window()) {
            set_shown(false, false);
            shown_set(items_[FBW_ITEM_PASTE], true);
        } else {
            set_shown(false, true);
        }
    }
    const bool a_file = selected && !folder;
    // Runs over a range of ids, so the items from Add Figures to Groups must keep consecutive
    // numbers; an id placed between them would be switched along with them.
    for (int16_t item = FBW_ITEM_ADD_FIGURES; item <= FBW_ITEM_GROUPS; ++item) enabled_set(items_[item], a_file);
    // Close is shown only for a file that has a window. a_file is tested first because the file is
    // unset without a selection.
    shown_set(items_[FBW_ITEM_CLOSE], a_file && vw_view_window_find_file_f(-1, &file) >= 0);
}

bool fbw_file_browser_window_class::command_with_file(int16_t command, const FM_FILE_IDENTIFIER_TYPE* file)
{
    // Success needs both a nonzero answer and an empty error stack. The background button relies
    // on a false answer to try its second command.
    return cm_command_do_typed_f(command, cm_parameter_file(file), -1, CM_MODE_EXECUTE) != 0 && !em_error_occurred_f();
}

void fbw_file_browser_window_class::paste_do(int16_t command, const FM_FILE_IDENTIFIER_TYPE* file, bool group)
{
    psp_paste_param_dir_type** parameters = nullptr;
    if (group) {
        psp_paste_param_dir_type** defaults = psp_default_params_get_f();
        // The group is written into a copy, so the default paste parameters keep their own value.
        // The copy belongs to this method. A plain paste leaves the parameters null.
        parameters = defaults ? dt_data_duplicate_f(defaults) : nullptr;
        if (!parameters) return;
        auto* groups = static_cast<cmb_combo_box_class*>(items_[FBW_ITEM_GROUPS]);
        if (PSP_PASTE_PARAM_TYPE_STRUCT** p = psp_paste_params_get_f(parameters))
            (*p)->group_selection = uint8_t(groups ? groups->value_get_f() : 0);
    }
    // The request travels to the dance's paste as a token.
    const DNC_DANCE_PASTE_REQUEST_TYPE request{file, parameters, nullptr, nullptr, 0};
    // The command's argument is a number and cannot carry the pointers. The request points at the
    // file and the parameters, so both must live until the command returns; a token of 0 or less
    // means that nothing was registered and no command is run.
    const int32_t token = dnc_dance_paste_request_register_f(&request);
    if (token > 0) {
        cm_command_do_f(command, token, -1, CM_MODE_EXECUTE);
        dnc_dance_paste_request_release(token);
    }
    // Disposed after the token is released, so that no registered request still points at the
    // copy.
    if (parameters) dt_data_dispose(parameters);
}

bool fbw_file_browser_window_class::file_open_do(const FM_FILE_IDENTIFIER_TYPE* given, bool* done)
{
    // Works on a copy: resolving a link changes the copy alone, and childs_message_f later adds
    // the link the user chose to the recent places, not its target.
    FM_FILE_IDENTIFIER_TYPE file = *given;
    if (fm_file_is_alias_get_f(&file) && !fm_alias_file_resolve_f(&file)) {
        *done = false;
        return false;
    }
    int32_t format = ffr_file_format_get_f(&file);
    char extension[FM_EXTENSION_SIZE] = "";
    // On the Mac an application is usually a folder with the extension app. It is recognized
    // before the folder test, or the panel would show its insides instead of the program being
    // started. Both the file's own format and its extension are tried.
    const bool application = format == int32_t(fourcc("APPL")) ||
                             (fmi_file_identifier_extension_get_f(&file, extension) &&
                              ffr_file_extension_format_get_f(extension) == int32_t(fourcc("APPL")));
    const bool folder = !application && is_folder(&file);
    const int16_t kind = folder ? int16_t(-1) : dc_file_document_kind_get_f(&file);
    // The questions above may leave errors behind. They are dropped so that the later error test
    // speaks for the opening alone.
    em_error_reset();
    // The panel lists what is inside these. That is navigation and not a use of the file, so done
    // is false and the caller adds nothing to the recent places.
    if (folder || kind == kDocumentKindPaletteMenu || kind == kDocumentKindResume) {
        panel_->open_f(&file);
        *done = false;
    } else if (const int32_t document = dc_document_find_by_file_idenitier_f(&file); document >= 0) {
        // The document is already open, so it is not opened again. A dance whose window is in
        // front has its files listed in the panel; in other cases the document is brought to the
        // front and the list is rebuilt. The first open of a dance thus selects it, the next one
        // looks inside.
        const int32_t shown = vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 1);
        if (shown >= 0) {
            const bool dance = dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE;
            const int32_t front = front_document_window();
            if (!dance || front < 0 || vw_view_window_document_id_get_f(front) != document) {
                wdm_document_select(document);
                panel_->file_list_rebuild_f();
            } else {
                panel_->open_f(&file);
            }
        }
        em_error_reset();
        *done = true;
    } else {
        gm_cursor_set(kWatchCursor, 0, 0);
        file_open_begin();
        em_error_reset();
        // The outcome is read from the error stack after the bracket is closed, so file_open_end
        // is reached on failure too.
        fc_open_e(&file, 0);
        file_open_end();
        *done = !em_error_occurred_f();
    }
    items_enable_handle();
    return true;
}

int32_t fbw_file_browser_window_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (!panel_) return 0;
    // Handled before the selection is read: the file of this message comes from the panel's
    // request and need not be selected, or even be in the list.
    if (child == panel_ && message == FBP_MESSAGE_OPEN) {
        // A file the panel does not show itself (a place button's document).
        FM_FILE_IDENTIFIER_TYPE file;
        if (!panel_->open_request_get_f(&file)) return 0;
        file_open_begin();
        em_error_reset();
        // The panel gets the first try, and a file it can show is not opened as a document. Only
        // an opening without an error enters the recent places here.
        if (!panel_->open_f(&file)) {
            fc_open_e(&file, 0);
            if (!em_error_occurred_f()) panel_->add_to_recent_f(&file);
        }
        file_open_end();
        items_enable_handle();
        preview_file();
        return 0;
    }
    (void)argument;
    FM_FILE_IDENTIFIER_TYPE file;
    if (!panel_->file_selected_get_f(&file)) return 0;
    const bool folder = is_folder(&file);
    bool done = true;
    // Any other message from the panel takes the same path as the Open button, so both open the
    // selected item by the same rules.
    const int32_t item = child == panel_ ? FBW_PANEL_ID : child ? child->id_get_f() : -1;
    switch (item) {
    case FBW_ITEM_OPEN:
    case FBW_PANEL_ID: file_open_do(&file, &done); break;
    case FBW_ITEM_ADD_FIGURES:
        if (folder) break;
        gm_cursor_set(kWatchCursor, 0, 0);
        file_open_begin();
        command_with_file(kCommandAddFigures, &file);
        file_open_end();
        break;
    case FBW_ITEM_PASTE:
    case FBW_ITEM_PASTE_SPECIAL:
        if (folder) break;
        file_open_begin();
        // A movie window takes the plain paste command with the file as its parameter, for Paste
        // Special as well. Otherwise the file goes to the dance's paste through a token.
        if (front_is_movie_window()) command_with_file(kCommandPaste, &file);
        else paste_do(item == FBW_ITEM_PASTE ? kCommandPasteFile : kCommandPasteSpecialFile, &file, false);
        file_open_end();
        break;
    case FBW_ITEM_PASTE_ON_GROUP:
        if (folder) break;
        gm_cursor_set(kWatchCursor, 0, 0);
        file_open_begin();
        paste_do(kCommandPasteGroupFile, &file, true);
        file_open_end();
        break;
    // Choosing a group runs no command; paste_do reads the value later. It is no use of the file,
    // so the recent places stay as they are.
    case FBW_ITEM_GROUPS: done = false; break;
    case FBW_ITEM_BACKGROUND:
        if (folder) break;
        // Until windows take a movie background, the camera window's texture does.
        if (!command_with_file(kCommandMovieBackground, &file)) {
            // An error left by the first command would make the second one look failed and would
            // keep the file out of the recent places below.
            em_error_reset();
            command_with_file(kCommandCameraBackground, &file);
        }
        break;
    case FBW_ITEM_TEXTURE:
        if (!folder) command_with_file(kCommandTexture, &file);
        break;
    case FBW_ITEM_STAGE_TEXTURE:
        if (!folder) command_with_file(kCommandStageTexture, &file);
        break;
    case FBW_ITEM_SOUNDTRACK:
        if (!folder) command_with_file(kCommandSoundtrack, &file);
        break;
    case FBW_ITEM_CLOSE: file_close_f(&file); break;
    default: done = false; break;
    }
    // done tells that the file was used and not merely navigated to. The folder is added before
    // the file, which makes the file the later entry of the two.
    if (done && !em_error_occurred_f()) {
        panel_->current_container_add_to_recent_f();
        panel_->add_to_recent_f(&file);
    }
    items_enable_handle();
    return 0;
}

void fbw_file_browser_window_class::childs_selection_changed(ve_view_class* child, ve_view_class*, int32_t)
{
    // Picking a row in the groups combo box also arrives here; it updates the buttons but must not
    // load the same preview again.
    if (child == panel_) preview_file();
    items_enable_handle();
}

// ---------------------------------------------------------------------------------
// The preview

void fbw_file_browser_window_class::preview_file()
{
    if (!panel_ || !preview_) return;
    FM_FILE_IDENTIFIER_TYPE file;
    if (!panel_->file_selected_get_f(&file)) {
        preview_close();
        return;
    }
    // A link is previewed as what it leads to.
    if (fm_file_is_alias_get_f(&file)) {
        em_error_count_guard keep;
        // Resolved in a copy, so a link that leads nowhere leaves the file as it was and the link
        // itself goes to the preview.
        FM_FILE_IDENTIFIER_TYPE target = file;
        if (fm_alias_file_resolve_f(&target)) file = target;
    }
    preview_->preview_open_f(&file);
    // A file that cannot be previewed is an ordinary case while browsing; its errors must not
    // count against the next command.
    em_error_reset();
}

void fbw_file_browser_window_class::preview_close()
{
    if (preview_) preview_->preview_close();
}

void fbw_file_browser_window_class::file_open_begin()
{
    if (preview_) preview_->file_open_begin();
}

void fbw_file_browser_window_class::file_open_end()
{
    if (preview_) preview_->file_open_end();
}

bool fbw_file_browser_window_class::file_close_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    const int32_t window = vw_view_window_find_file_f(-1, file);
    if (window < 0) return false;
    if (preview_) {
        preview_->file_open_begin();
        // The preview lets go of its file before the window or document is closed; preview_file
        // below loads it again from the current selection.
        preview_->preview_close();
    }
    bool closed = false;
    const int32_t document = vw_view_window_document_id_get_f(window);
    // A window without a document is closed by itself; otherwise the document is closed. A refused
    // close gives false, and the buttons and preview are refreshed either way.
    if (document < 0) {
        closed = vw_view_window_close_f(window, 1) != 0;
    } else if (dc_document_close_f(document, 1)) {
        closed = true;
    }
    items_enable_handle();
    preview_file();
    return closed;
}

bool fbw_file_browser_window_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    return panel_ && panel_->open_f(file);
}

bool fbw_file_browser_window_class::file_select_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!panel_) return false;
    panel_->file_select_f(file);
    preview_file();
    // True says that there is a panel to ask, not that the file was found in its list.
    return true;
}

void fbw_file_browser_window_class::default_directory_display_f()
{
    if (panel_) panel_->default_directory_display_f();
}

uint8_t fbw_file_browser_window_class::file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out)
{
    return panel_ && out && panel_->file_selected_get_f(out) ? 1 : 0;
}

// ---------------------------------------------------------------------------------
// Saved state

bool fbw_file_browser_window_class::save_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    FM_FILE_IDENTIFIER_TYPE shown;
    if (panel_ && record && panel_->current_container_get_f(&shown)) {
        fp_file_path_hndl path = fp_file_path_create_f();
        if (path) {
            auto** header = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
            // Both _e calls answer true on failure. The kind pop-up's value is stored as the
            // path's id just before the insertion, where restore_e looks for it. On failure the
            // path is still owned here and is disposed; on success the record has it. Losing the
            // folder does not fail the save.
            if (fp_file_path_set_e(path, &shown) ||
                (dt_data_id_set(header, panel_->kinds_value_get_f()),
                 dt_data_element_hndl_insert_e(record, header, dt_data_element_count_get_f(record)))) {
                dt_data_dispose(header);
                em_error_reset();
            }
        }
    }
    return vwc_view_window_class::save_e(record);
}

bool fbw_file_browser_window_class::restore_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (panel_ && record) {
        auto path = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_find_f(record, DT_DATA_KIND_FILE_PATH, -1));
        // Runs when the direct search found nothing and takes the first child that is a file path;
        // the loop ends as soon as path is set.
        for (int32_t i = 0, n = dt_data_element_count_get_f(record); !path && i < n; ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
            if (child && dt_data_kind_get_f(child) == DT_DATA_KIND_FILE_PATH)
                path = reinterpret_cast<fp_file_path_hndl>(child);
        }
        FM_FILE_IDENTIFIER_TYPE folder;
        bool shown = false;
        if (path) {
            em_error_count_guard keep;
            // Each step needs the one before: the saved path is brought up to date, turned into a
            // file identifier, then shown. If any step fails, for instance because the folder was
            // deleted, the default folder is shown instead.
            shown = fp_file_path_update_e(path) == FP_FOUND && fp_file_path_indentifier_get_f(path, &folder) == FP_FOUND &&
                    panel_->open_f(&folder);
        }
        if (!shown) panel_->default_directory_display_f();
        if (path) {
            const int16_t kind_item = int16_t(dt_data_id_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path)));
            // The id comes from the settings file: only a choice the kinds pop-up has is taken.
            pmc_popup_menu_control* kinds = panel_->kinds_popup_get_f();
            if (kinds && kind_item > 0 && kind_item <= mn_menu_item_count_get_f(kinds->menu_id_get_f()) &&
                panel_->list_get_f()) {
                // The list does the filtering and the pop-up shows the choice, so both must be
                // given the same item. This happens even when the saved folder could not be shown.
                panel_->list_get_f()->current_map_item_change(kind_item);
                if (panel_->kinds_popup_get_f()) panel_->kinds_popup_get_f()->value_set(kind_item);
            }
        }
    }
    const bool failed = vwc_view_window_class::restore_e(record);
    // The base class may have given the window another size, so the layout is computed again, also
    // after a failure.
    resize_contents();
    return failed;
}

void fbw_file_browser_window_class::dispose()
{
    // Saving comes before the base class disposes the window, because save_e reads the folder and
    // the kind from the panel. Without preferences there is nowhere to keep the record.
    if (registered_ && pf_preferences_directory_hndl_get_f()) {
        em_error_count_guard keep;
        if (DT_DATA_HEADER_TYPE_STRUCT** record = ws_window_save_f(id_get_f())) {
            // The kind is the key under which close_f and the browser command look the record up
            // in the preferences.
            dt_data_kind_set(record, FBW_SAVE_KIND);
            pf_preferences_hndl_set_e(record);
            dt_data_dispose(record);
        }
    }
    if (preview_) preview_->preview_close();
    vwc_view_window_class::dispose();
}

uint8_t fbw_file_browser_window_class::close_f(uint8_t close_option)
{
    // A refused close leaves the flag alone. The flag is set afterwards because dispose stores a
    // fresh record, which would replace one marked earlier. From here on the code uses the
    // preferences and no member of the window.
    if (!vwc_view_window_class::close_f(close_option)) return 0;
    // The user closed the browser: the next start leaves it closed.
    if (WS_WINDOW_SAVE_TYPE_STRUCT* fields = save_fields(pf_preferences_hndl_get_f(FBW_SAVE_KIND))) fields->not_open = 1;
    return 1;
}

// ---------------------------------------------------------------------------------
// Command 176 and the file opener's hooks

uint8_t fc_command_browser_function(int16_t command, intptr_t parameter, int32_t, char mode)
{
    int32_t browser = vw_view_window_find_f(-1, FBW_WINDOW_KIND, VW_FIND_FROM_START, 1);
    // The command is always enabled; its check mark shows whether a browser exists and is visible.
    if (mode == CM_MODE_ENABLE) {
        cm_command_check_set(command, browser >= 0 && vw_view_window_visable_get_f(browser));
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return 255;
    if (browser < 0) {
        DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(FBW_SAVE_KIND);
        if (WS_WINDOW_SAVE_TYPE_STRUCT* fields = save_fields(record)) {
            // A nonzero parameter marks the call at start-up. A browser the user closed then stays
            // closed, and 1 is answered because this is no failure. Chosen by the user, with
            // parameter 0, the command opens it regardless of the flag.
            if (parameter != 0 && fields->not_open) return 1;
            fields->window_kind = FBW_WINDOW_KIND;
            browser = ws_window_open_f(record, -1);
            if (browser >= 0) {
                // The record is looked up again instead of using the earlier pointer, which
                // opening the window may have made stale. The flag is cleared only after the
                // window has opened.
                if (WS_WINDOW_SAVE_TYPE_STRUCT* again = save_fields(pf_preferences_hndl_get_f(FBW_SAVE_KIND)))
                    again->not_open = 0;
            }
        } else {
            gm_2d_rect_type screen{};
            gm_screen_rect_get(&screen);
            gm_2d_rect_type rect{screen.top, 0, 500, 200};
            char title[256] = "";
            st_string_get_f(title, RSC_TEXT_FILE_BROWSER_TITLE);
            browser = vw_view_window_create_f(FBW_WINDOW_KIND, -1, &rect, 0, title);
            if (browser >= 0)
                if (auto* window = dynamic_cast<fbw_file_browser_window_class*>(vw_view_window_obj_get_f(browser)))
                    window->default_directory_display_f();
        }
        if (browser < 0) return 0;
        char title[256] = "";
        st_string_get_f(title, RSC_TEXT_FILE_BROWSER_TITLE);
        // Both ways of opening pass here, so a restored window also gets its title from the string
        // table.
        if (vwc_view_window_class* window = vw_view_window_obj_get_f(browser)) window->title_set(title);
    } else if (ut_option_key_down_f()) {
        // With the option key down, an existing browser is cloned and the clone is shown; without
        // it, the existing one is just brought up.
        browser = ws_window_save_clone_f(browser);
        if (browser < 0) return 0;
    }
    vw_view_window_show(browser);
    if (vwc_view_window_class* window = vw_view_window_obj_get_f(browser)) window->select();
    // At start-up a previewed dance would count as an open dance, and the program would
    // not make the new one it starts with: the preview waits for the user's first choice.
    if (parameter != 0)
        if (auto* window = dynamic_cast<fbw_file_browser_window_class*>(vw_view_window_obj_get_f(browser)))
            window->preview_close();
    cm_command_check_set(command, vw_view_window_visable_get_f(browser));
    return 1;
}

namespace {

fbw_file_browser_window_class* browser_showing(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fbw_file_browser_window_class* browser = file_browser_get_f();
    if (!browser || !browser->panel_get_f() || !file) return nullptr;
    // The hooks concern a browser only while the very file being opened is its selection; for
    // other files they get null and leave the preview alone.
    FM_FILE_IDENTIFIER_TYPE selected;
    if (!browser->panel_get_f()->file_selected_get_f(&selected) || !fmi_file_identifiers_equal_f(&selected, file))
        return nullptr;
    return browser;
}

}  // namespace

void fbw_file_browser_install()
{
    vw_class_function_new_set(FBW_WINDOW_KIND, fbw_file_browser_window_class_new_f);
    ct_command_function_install_f("fc_command_browser", fc_command_browser_function);
    fc_hooks.browser_preview_close = [](const FM_FILE_IDENTIFIER_TYPE* file) {
        fbw_file_browser_window_class* browser = browser_showing(file);
        if (!browser) return false;
        // The preview is told of the opening before it is closed, and true tells the opener that a
        // browser was involved.
        browser->file_open_begin();
        browser->preview_close();
        return true;
    };
    fc_hooks.browser_preview_reopen = [](const FM_FILE_IDENTIFIER_TYPE* file) {
        fbw_file_browser_window_class* browser = browser_showing(file);
        if (!browser) return;
        // The bracket is ended before the preview is loaded again. The buttons come last, since
        // the file may now have a window and then needs its Close button.
        browser->file_open_end();
        browser->preview_file();
        browser->items_enable_handle();
    };
}
