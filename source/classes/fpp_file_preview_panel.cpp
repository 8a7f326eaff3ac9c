/*
 * Shows a file in the first of several sub-panels that accepts it. The preview panel builds them
 * in create_e, and its open_f tries them in that order; a sub-panel answers 1 once it shows the
 * file, or 0 to pass it on. They share the error manager's pending error: when one refuses with an
 * error pending, the host collects the text and shows it in the text panel if no later one
 * accepts. The list and palette panels hold a document open until close() disposes it.
 */
#include "fpp_file_preview_panel.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "app_animation_preview_panel.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "flv_file_list_view.h"
#include "htv_html_view.h"
#include "jmp_joint_map_preview_panel.h"
#include "qmv_quicktime_movie_view.h"
#include "sn_stance_grid.h"
#include "stw_status_window.h"
#include "txv_text_view.h"
#include "ut_events.h"

namespace {

constexpr int32_t kFormatResume = int32_t(fourcc("RPLV"));
constexpr int32_t kFormatPaletteMenu = int32_t(fourcc("STMN"));
constexpr int32_t kFormatHtml = int32_t(fourcc("HTML"));
constexpr int32_t kFormatText = int32_t(fourcc("TEXT"));
constexpr int32_t kCreatorBrowser = int32_t(fourcc("MSIE"));
constexpr int32_t kFormatPalette = int32_t(fourcc("STN2"));
constexpr int32_t kFormatPaletteOld = int32_t(fourcc("STNC"));
constexpr int32_t kFormatSkeletonInfo = int32_t(fourcc("OVI "));
constexpr int16_t kDocumentKindPaletteMenu = 2;
constexpr int16_t kDocumentKindResume = 3;
constexpr int16_t kStatusSilentAbortable = 2;
constexpr int16_t kTextPreviewSize = 9;
// Files the text panel never shows: programs, palette menus, skeletons and figures,
// plug-ins, and stance palettes, which have their own panel: one that panel cannot read
// shows its error rather than its bytes.
constexpr int32_t kNotText[] = {int32_t(fourcc("APPL")), int32_t(fourcc("STMN")), int32_t(fourcc("OVHS")),
                                int32_t(fourcc("OVI ")), int32_t(fourcc("shlb")), kFormatPalette,
                                kFormatPaletteOld};

// Allocates, initialises the file panel (which makes its children) and answers null,
// nothing left behind, on error.
template <class Panel>
Panel* panel_make(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom,
                  int16_t right)
{
    auto* panel = new Panel;
    panel->file_panel_init_e(parent, id, kind, top, left, bottom, right);
    // Success is judged by the pending error and not by the init's answer, so an error left over
    // from earlier would get a good panel disposed. The caller should start with none pending.
    if (em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

// No registered format names HTML pages: on Linux their name's extension does.
bool html_name_f(const char* name)
{
    // Only the last extension counts: notes.HTM passes, page.html.txt does not, and a name without
    // a dot is refused.
    const char* dot = std::strrchr(name, '.');
    return dot && (strcasecmp(dot, ".html") == 0 || strcasecmp(dot, ".htm") == 0);
}

}  // namespace

// ---------------------------------------------------------------------------------
// The file list panel

flp_file_list_preview_panel_class* flp_file_list_preview_panel_class::file_list_preview_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    return panel_make<flp_file_list_preview_panel_class>(parent, id, kind, top, left, bottom, right);
}

bool flp_file_list_preview_panel_class::create_e()
{
    document_ = -1;
    list_ = flv_file_list_view_class::file_list_view_create_f(this, 0, 0, 0, 0, 0);
    return list_ == nullptr || em_error_occurred_f();
}

// Folders are listed directly. A resume or palette menu, recognised by format or by document kind,
// is opened without windows and its data fills the list. A null file, another format or a failed
// opening ends with the panel closed and hidden and the answer 0.
uint8_t flp_file_list_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fpn_file_panel_class::open_f(file);
    if (file && list_) {
        if (dir_directory_file_identifier_f(file)) {
            DIR_DIRECTORY_IDENTIFIER_TYPE folder;
            if (dir_file_to_directory_identifier_f(file, &folder) && list_->directory_change_f(&folder)) return 1;
        } else {
            const int32_t format = ffr_file_format_get_f(file);
            const int16_t kind = dc_file_document_kind_get_f(file);
            if (format == kFormatResume || format == kFormatPaletteMenu || kind == kDocumentKindResume ||
                kind == kDocumentKindPaletteMenu) {
                // The previous document goes before document_ is overwritten; otherwise its id
                // would be lost and it would stay open.
                close();
                const int32_t document = dc_document_open_without_windows_f(file, 1);
                if (document != -1) {
                    document_ = document;
                    list_->file_path_array_display_f(dt_data_hndl(dc_document_data_hndl_get_f(document)));
                    return 1;
                }
            }
        }
    }
    close();
    hide();
    return 0;
}

void flp_file_list_preview_panel_class::close()
{
    if (list_) {
        // The list is emptied before the document that supplied its paths is disposed.
        list_->empty_list();
        list_->clear(nullptr);
    }
    if (document_ != -1) {
        dc_document_dispose(document_);
        document_ = -1;
    }
}

void flp_file_list_preview_panel_class::hide()
{
    // The children are hidden before the panel, and show() reverses the order, so the panel is the
    // outer step both times.
    children_hide();
    fpn_file_panel_class::hide();
}

void flp_file_list_preview_panel_class::show()
{
    fpn_file_panel_class::show();
    children_show();
}

bool flp_file_list_preview_panel_class::selected_file_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    return list_ && list_->file_selected_get_f(file);
}

int32_t flp_file_list_preview_panel_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    FM_FILE_IDENTIFIER_TYPE file;
    // Whatever the list sends while a file is selected becomes FPP_MESSAGE_OPEN; the message
    // itself is not examined. The argument 1 does not carry the file, which selected_file_get_f
    // supplies.
    if (visable_get_f() && child == list_ && selected_file_get_f(&file))
        return ve_view_class::parent_message_send_f(FPP_MESSAGE_OPEN, 1);
    return fpn_file_panel_class::childs_message_f(child, message, argument);
}

// ---------------------------------------------------------------------------------
// The stance palette panel

ppp_palette_preview_panel_class* ppp_palette_preview_panel_class::palette_preview_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    return panel_make<ppp_palette_preview_panel_class>(parent, id, kind, top, left, bottom, right);
}

bool ppp_palette_preview_panel_class::create_e()
{
    owns_document_ = 0;
    stance_view_ = stance_view_create_f(this, 0, FPP_SUB_PANEL_KIND, 0, 0, 0, 0, DC_DOCUMENT_NONE);
    return stance_view_ == nullptr || em_error_occurred_f();
}

int32_t ppp_palette_preview_panel_class::document_id_get_f()
{
    return stance_view_ ? stance_view_->document_id_get_f() : DC_DOCUMENT_NONE;
}

void ppp_palette_preview_panel_class::document_id_set(int32_t document)
{
    if (stance_view_) stance_view_->document_id_set(document);
}

uint8_t ppp_palette_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fpn_file_panel_class::open_f(file);
    if (file && stance_view_) {
        if (fmi_file_identifier_not_real_file_f(file)) {
            // A palette open in a window that has no file yet: shown from a copy, so the
            // preview never holds the user's document.
            em_error_reset();
            const int32_t open = dc_document_find_any_by_file_identifier_f(file);
            if (open != DC_DOCUMENT_NONE && dc_document_kind_get_f(open) == DC_DOCUMENT_KIND_STANCE_PALETTE) {
                const int32_t copy = dc_document_duplicate_f(open);
                if (copy != DC_DOCUMENT_NONE) {
                    document_change_f(copy);
                    // Set after document_change_f, because that calls close(), which disposes the
                    // old document and clears this flag. Set earlier, the flag would be cleared
                    // again and the copy would not be disposed later.
                    owns_document_ = 1;
                    return 1;
                }
            }
        } else {
            const int32_t format = ffr_file_format_get_f(file);
            const int16_t kind = dc_file_document_kind_get_f(file);
            // The kind or either palette format is enough, but kFormatSkeletonInfo is refused even
            // when the kind says palette.
            if ((kind == DC_DOCUMENT_KIND_STANCE_PALETTE || format == kFormatPalette || format == kFormatPaletteOld) &&
                format != kFormatSkeletonInfo) {
                const int32_t document = dc_document_open_without_windows_f(file, 1);
                if (document != DC_DOCUMENT_NONE && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_STANCE_PALETTE) {
                    document_change_f(document);
                    owns_document_ = 1;
                    return 1;
                }
                // A palette that cannot be read is refused with its error pending, so
                // that the preview shows the error's text rather than an empty panel.
                if (document != DC_DOCUMENT_NONE) dc_document_dispose_f(document, 0);
                document_change_f(DC_DOCUMENT_NONE);
                hide();
                return 0;
            }
        }
    }
    close();
    hide();
    return 0;
}

void ppp_palette_preview_panel_class::close()
{
    // A document set through document_id_set without ownership is neither disposed nor taken out
    // of the view.
    if (!owns_document_) return;
    // Cleared first, so that a repeated close(), such as the one from dispose(), finds nothing to
    // do.
    owns_document_ = 0;
    const int32_t document = document_id_get_f();
    if (document != DC_DOCUMENT_NONE) {
        dc_document_dispose_f(document, 0);
        document_id_set(DC_DOCUMENT_NONE);
    }
}

// Releases the document shown before switching to another. Asking for the one already shown
// changes nothing, so it is not disposed while the view still uses it.
bool ppp_palette_preview_panel_class::document_change_f(int32_t document)
{
    if (!stance_view_) return true;
    if (document == DC_DOCUMENT_NONE) {
        close();
        stance_view_->hide();
    } else if (document != document_id_get_f()) {
        close();
        document_id_set(document);
        stance_view_->show();
        stance_view_->update(1);
    }
    return true;
}

void ppp_palette_preview_panel_class::dispose()
{
    // Has to come before the base dispose, because close() reads the document id from the child
    // view.
    close();
    fpn_file_panel_class::dispose();
}

// ---------------------------------------------------------------------------------
// The movie panel

qtp_quicktime_preview_panel_class* qtp_quicktime_preview_panel_class::quicktime_preview_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    auto* panel = panel_make<qtp_quicktime_preview_panel_class>(parent, id, kind, top, left, bottom, right);
    // create_e does not report a missing movie view as an error in itself, so it is checked here.
    // panel_add ignores the null answer, and the preview goes on without movies.
    if (panel && !panel->movie_view_) {
        // Without the media layer there is no movie panel at all.
        panel->dispose();
        return nullptr;
    }
    return panel;
}

bool qtp_quicktime_preview_panel_class::create_e()
{
    movie_view_ = qmv_quicktime_movie_view_class::quicktime_movie_view_create_f(this, 0, 0, 0, 0, 0, nullptr, 1, 0);
    if (movie_view_) {
        movie_view_->size_to_fit_movie_set(0);
        movie_view_->display_dialogs_set(0);
    }
    return em_error_occurred_f();
}

bool qtp_quicktime_preview_panel_class::candidate_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!qmv_file_is_movie_f(file)) return false;
    // Other movie formats pass without being opened. A text file that counts as a movie must also
    // be no longer than QTP_TEXT_MOVIE_LIMIT, so a longer one is left to the panels after this.
    if (ffr_file_format_get_f(file) != kFormatText) return true;
    const int32_t reference = fm_file_open_f(file, 1);
    if (reference == -1) {
        // A file that cannot be opened is simply no candidate; with the error reset, the host does
        // not take it for a message to show.
        em_error_reset();
        return false;
    }
    const int32_t length = fm_file_length_get_f(reference);
    fm_file_close(reference);
    return length <= QTP_TEXT_MOVIE_LIMIT;
}

uint8_t qtp_quicktime_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    // The file is tested before it is stored, so a refused one does not replace the remembered
    // file_identifier_.
    if (!file || !candidate_f(file)) {
        if (movie_view_) {
            movie_view_->close();
            movie_view_->hide();
        }
        return 0;
    }
    fpn_file_panel_class::open_f(file);
    if (!movie_view_) return 0;
    if (!movie_view_->visable_get_f()) {
        show();
        clear(nullptr);
    }
    gm_2d_rect_type old_bounds;
    // Taken before the movie is opened, so that the comparison below can tell whether the view
    // became smaller.
    movie_view_->bounds_get(&old_bounds);
    movie_view_->close();
    movie_view_->movie_open_e(file);
    if (em_error_occurred_f() || !movie_view_->movie_get_f()) {
        // The error is dropped here, so a movie that fails to open goes on to the next panel
        // without leaving a message for the host.
        em_error_reset();
        movie_view_->hide();
        return 0;
    }
    movie_view_->show();
    gm_2d_rect_type new_bounds;
    movie_view_->bounds_get(&new_bounds);
    // A view that shrank in either direction would leave parts of the old picture around it. Going
    // from 320 by 240 to 160 by 120, both areas are cleared before the redraw.
    if (new_bounds.right - new_bounds.left < old_bounds.right - old_bounds.left ||
        new_bounds.bottom - new_bounds.top < old_bounds.bottom - old_bounds.top) {
        clear(&new_bounds);
        clear(&old_bounds);
    }
    movie_view_->update(1);
    movie_view_->animate();
    return 1;
}

void qtp_quicktime_preview_panel_class::close()
{
    if (movie_view_) movie_view_->close();
}

void qtp_quicktime_preview_panel_class::dispose()
{
    close();
    fpn_file_panel_class::dispose();
}

// ---------------------------------------------------------------------------------
// The HTML panel

hpp_html_preview_panel_class* hpp_html_preview_panel_class::html_preview_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    return panel_make<hpp_html_preview_panel_class>(parent, id, kind, top, left, bottom, right);
}

bool hpp_html_preview_panel_class::create_e()
{
    html_view_ = htv_html_view_class::html_view_create_f(this, 0, 0, 0, 0, 0, nullptr, 0);
    return html_view_ == nullptr || em_error_occurred_f();
}

uint8_t hpp_html_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fpn_file_panel_class::open_f(file);
    if (!file) return 0;
    int32_t type = 0, creator = 0;
    {
        // The inner block ends the guard right after this call, so it does not cover errors from
        // opening the page below.
        em_error_count_guard keep;
        fm_file_type_and_creator_get_e(file, &type, &creator);
    }
    // A file qualifies by its registered format, by its extension, or as TEXT with the browser's
    // creator. One that fails all three returns at once, without closing or hiding the panel.
    if (ffr_file_format_get_f(file) != kFormatHtml && !html_name_f(file->file_name) &&
        !(type == kFormatText && creator == kCreatorBrowser))
        return 0;
    if (html_view_ && html_view_->open_f(file)) return 1;
    close();
    hide();
    return 0;
}

void hpp_html_preview_panel_class::close()
{
    if (html_view_) html_view_->close();
}

void hpp_html_preview_panel_class::hide()
{
    children_hide();
    fpn_file_panel_class::hide();
}

void hpp_html_preview_panel_class::show()
{
    fpn_file_panel_class::show();
    children_show();
}

// ---------------------------------------------------------------------------------
// The text panel

tpp_text_preview_panel_class* tpp_text_preview_panel_class::text_preview_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    return panel_make<tpp_text_preview_panel_class>(parent, id, kind, top, left, bottom, right);
}

bool tpp_text_preview_panel_class::create_e()
{
    text_view_ = txv_text_view::text_view_create_non_control_f(this, 0, 0, 0, 0, 0, "");
    return text_view_ == nullptr || em_error_occurred_f();
}

// Refuses null, aliases, the kNotText formats and folders, then reads no more than
// TPP_TEXT_PREVIEW_BYTES. A failed opening or a short read also ends in 0, and no pending error is
// reset here, so the host can still pick it up.
uint8_t tpp_text_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fpn_file_panel_class::open_f(file);
    if (!file || !text_view_ || fm_file_is_alias_get_f(file)) return 0;
    const int32_t format = ffr_file_format_get_f(file);
    for (int32_t refused : kNotText)
        if (format == refused) return 0;
    bool read = false;
    if (!dir_directory_file_identifier_f(file)) {
        const int32_t reference = fm_file_open_f(file, 1);
        if (reference != -1) {
            const int32_t length = fm_file_length_get_f(reference);
            // Limits the length to 0 up to the maximum. An empty file gives 0, nothing is read,
            // got equals wanted, and the file is shown as empty text instead of being refused.
            const int32_t wanted = length < TPP_TEXT_PREVIEW_BYTES ? (length > 0 ? length : 0) : TPP_TEXT_PREVIEW_BYTES;
            // The extra zero byte keeps the buffer non-empty and terminated even when wanted is 0.
            std::vector<char> bytes(size_t(wanted) + 1, 0);
            const int32_t got = wanted > 0 ? fm_file_read_f(reference, bytes.data(), wanted) : 0;
            fm_file_close(reference);
            // The bytes are shown exactly as read: never taken for markup.
            if (got == wanted && !em_error_occurred_f()) read = !text_view_->text_set_e(bytes.data(), wanted);
        }
    }
    if (read) return 1;
    close();
    hide();
    return 0;
}

void tpp_text_preview_panel_class::string_set(const char* text)
{
    if (!text_view_) return;
    // string_set_e gets a writable copy with its terminator. The text must not be null, as strlen
    // reads it.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    text_view_->string_set_e(copy.data());
}

// ---------------------------------------------------------------------------------
// The preview panel

fpp_file_preview_panel_class* fpp_file_preview_panel_class::file_preview_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    auto* panel = new fpp_file_preview_panel_class;
    panel->file_preview_panel_init_e(parent, id, top, left, bottom, right);
    if (em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

bool fpp_file_preview_panel_class::file_preview_panel_init_e(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right)
{
    current_panel_ = nullptr;
    return file_panel_init_e(parent, id, FPP_PANEL_KIND, top, left, bottom, right);
}

void fpp_file_preview_panel_class::panel_add(fpn_file_panel_class* panel)
{
    // Null, as from a movie panel that could not be made, and panels beyond kPanelMax are left out
    // without an error. The position in panels_ is the order in which open_f asks.
    if (!panel || panel_count_ >= kPanelMax) return;
    panel->hide();
    panels_[panel_count_++] = panel;
}

fpn_file_panel_class* fpp_file_preview_panel_class::panel_get_f(int32_t index) const
{
    return index >= 0 && index < panel_count_ ? panels_[index] : nullptr;
}

bool fpp_file_preview_panel_class::create_e()
{
    // The order of adding is the order of precedence. The text panel comes last because it takes
    // nearly any readable file and would claim those meant for the others. Most steps stop at a
    // pending error, which would otherwise make the next panel_make dispose its panel.
    panel_add(flp_file_list_preview_panel_class::file_list_preview_panel_create_f(this, 4, FPP_SUB_PANEL_KIND, 0, 0,
                                                                                   0, 0));
    if (em_error_occurred_f()) return true;
    panel_add(app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_f(
        this, 0, FPP_SUB_PANEL_KIND, 0, 0, 0, 0, 0, 1));
    if (em_error_occurred_f()) return true;
    panel_add(ppp_palette_preview_panel_class::palette_preview_panel_create_f(this, 11, FPP_SUB_PANEL_KIND, 0, 0, 0,
                                                                               0));
    if (em_error_occurred_f()) return true;
    panel_add(jmp_joint_map_preview_panel_class::joint_map_preview_panel_create_f(this, 5, JMP_PANEL_KIND, 0, 0, 0,
                                                                                   0));
    if (em_error_occurred_f()) return true;
    panel_add(qtp_quicktime_preview_panel_class::quicktime_preview_panel_create_f(this, 1, FPP_SUB_PANEL_KIND, 0, 0,
                                                                                   0, 0));
    // A movie panel that failed does not stop the rest: its error is dropped, so that panel_make
    // does not dispose the HTML panel because of it.
    em_error_reset();
    panel_add(hpp_html_preview_panel_class::html_preview_panel_create_f(this, 1, FPP_SUB_PANEL_KIND, 0, 0, 0, 0));
    if (em_error_occurred_f()) return true;
    text_panel_ = tpp_text_preview_panel_class::text_preview_panel_create_f(this, 1, FPP_SUB_PANEL_KIND, 0, 0, 0, 0);
    if (text_panel_ && text_panel_->text_view_get_f()) text_panel_->text_view_get_f()->text_size_set(kTextPreviewSize);
    panel_add(text_panel_);
    return em_error_occurred_f();
}

bool fpp_file_preview_panel_class::preview_open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    // Waiting input comes first: nothing is opened or closed and the preview stays as it was. The
    // answer false does not tell this apart from a file that no panel accepts.
    if (ut_user_event_available_f()) return false;
    stw_status_mode_set(kStatusSilentAbortable);
    const bool shown = open_f(file) != 0;
    if (shown) show();
    stw_status_mode_reset();
    return shown;
}

void fpp_file_preview_panel_class::preview_close()
{
    hide();
    close();
}

uint8_t fpp_file_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fpn_file_panel_class::open_f(file);
    // The old panel is closed but neither hidden nor replaced yet, so if it accepts the new file
    // as well it stays visible throughout.
    if (current_panel_) current_panel_->close();

    bool error_seen = false;
    char message[FPP_MESSAGE_SIZE + 1] = {};
    for (int i = 0; i < panel_count_; ++i) {
        if (!em_error_occurred_f()) {
            // An abort arrives through this step: an error pending right after it ends the search,
            // and the break leaves that error pending for the caller.
            stw_status_progress_increment_e(1);
            if (em_error_occurred_f()) break;  // the user cut the search short
        }
        fpn_file_panel_class* panel = panels_[i];
        if (panel->open_f(file)) {
            if (current_panel_ && current_panel_ != panel) {
                clear(nullptr);
                current_panel_->hide();
            }
            panel->show();
            current_panel_ = panel;
            return 1;
        }
        if (em_error_occurred_f()) {
            // The text is saved before the reset, so the next panel starts without an error; a
            // later failure overwrites it. With an unreadable palette, the palette panel answers 0
            // with its error pending, the text panel refuses the format through kNotText, and the
            // saved message is shown below.
            error_seen = true;
            em_error_message_get(message, FPP_MESSAGE_SIZE);
            em_error_reset();
        }
    }
    if (current_panel_) current_panel_->hide();
    // No panel accepted the file and none left a message, so the area is cleared and no panel
    // stays current.
    if (!error_seen) {
        current_panel_ = nullptr;
        clear(nullptr);
        return 0;
    }
    if (!text_panel_) return 0;
    text_panel_->string_set(message);
    // Made current like a panel that accepted the file, so a later close() also closes and hides
    // the message.
    current_panel_ = text_panel_;
    text_panel_->show();
    return 1;
}

// Leaves no current panel, so a second call returns at once.
void fpp_file_preview_panel_class::close()
{
    if (!current_panel_) return;
    current_panel_->close();
    current_panel_->hide();
    current_panel_ = nullptr;
}

// Passed to the current panel alone, as in file_open_end; both calls reach the same panel only if
// current_panel_ does not change between them.
void fpp_file_preview_panel_class::file_open_begin()
{
    if (current_panel_) current_panel_->file_open_begin();
}

void fpp_file_preview_panel_class::file_open_end()
{
    if (current_panel_) current_panel_->file_open_end();
}
