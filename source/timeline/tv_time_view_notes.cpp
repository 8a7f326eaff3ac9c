// The time view's notes, keys and file drops: the pop-up list of a dancer's notes in the
// names column, resizing the frame of the note being edited, typing into it, the
// one-letter view and style commands, and dance files dropped onto a dancer's row.
#include <algorithm>
#include <cstring>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dt_data.h"
#include "dw_dance_window.h"
#include "dwn_dance_window_notes.h"
#include "em_error_mgr.h"
#include "ev_event.h"
#include "fm_files.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mn_menus.h"
#include "pl_window.h"
#include "tev_text_edit_view.h"
#include "tv_time_view.h"
#include "ut_utilities.h"
#include "vi_view_item.h"
#include "vw_view_window.h"

namespace {

constexpr int32_t kNotesKind = DT_DATA_KIND_DANCER_NOTES;
constexpr int16_t kModeCopy = 8;
constexpr int16_t kModeInvert = 10;
constexpr int16_t kPatternNormal = 1;
constexpr int16_t kPatternTracking = 4;
constexpr int16_t kCursorNoteResize = 1700;
// The width of the notes icon's box at the names column's right end.
constexpr int16_t kNotesIconBox = 20;
constexpr int16_t kMenuOffset = 10;
// Characters of a note a menu item shows.
constexpr int32_t kMenuCharacters = 49;
constexpr int32_t kPasteFromFile = 169;

// Clamping before the cast keeps a far-off coordinate from wrapping to the other side: 40000
// becomes 32000, not a negative number.
int16_t s16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32000, 32000)); }

const DR_DANCER_FRAME_NOTE_TYPE* note_at(DT_DATA_HEADER_TYPE_STRUCT** notes, int32_t index)
{
    return reinterpret_cast<const DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, index));
}

// The menu builder and the item lookup both skip notes by this one test, which is what keeps their
// item numbers in step.
bool live(const DR_DANCER_FRAME_NOTE_TYPE* note) { return note->header.id != -1 && note->header.deleted_stamp == 0; }

// The key commands of the view.
int16_t key_command(int32_t character)
{
    // Either case of a letter gives the same command. Zero means the key has none, and key() then
    // hands it to the list view.
    switch (character) {
    case ' ': return 59;
    case 'F': case 'f': return 44;
    case 'R': case 'r': return 46;
    case 'T': case 't': return 45;
    case 'L': case 'l': return 144;
    case 'P': case 'p': return 130;
    case 'U': case 'u': return 127;
    case 'I': case 'i': return 129;
    case 'Y': case 'y': return 126;
    case 'O': case 'o': return 128;
    default: return 0;
    }
}

// One typed key into the text edit: composed text (non-ASCII) as it came, else the key.
void edit_key(int32_t edit, int32_t character, const char* text)
{
    bool non_ascii = false;
    // The cast matters: where char is signed, a byte such as 0xC3 is negative and would fail a
    // plain comparison with 0x80.
    for (const char* c = text; c && *c; ++c)
        if (uint8_t(*c) >= 0x80) non_ascii = true;
    if (non_ascii) te_text_edit_insert_e(edit, text, int32_t(std::strlen(text)));
    else te_text_edit_key_e(edit, character);
}

} // namespace

// ---- the notes menu ----

void tv_note_menu_text_get(const char* text, int32_t characters, char* out, size_t size)
{
    // Characters are counted whole: a UTF-8 sequence is never split.
    size_t cut = 0;
    // Counts characters over the whole text, while cut stops moving once the wanted number has
    // passed. With a limit of 49, a text of 50 characters is shown whole, and one of 51 is shown
    // as its first 49 and three dots.
    int32_t count = 0;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++count) {
        size_t next = i + 1;
        while (next < length && (uint8_t(text[next]) & 0xC0) == 0x80) ++next;
        if (count < characters) cut = next;
        i = next;
    }
    // A text one character longer than the cut shows whole: cutting it would hide a
    // character and show no sign of it.
    const bool longer = count > characters + 1;
    if (!longer) cut = length;
    // Four bytes are held back for the dots and the closing zero, otherwise one for the zero. The
    // subtraction is unsigned, so size must be at least 4 for a text that gets cut.
    const size_t kept = std::min(cut, size - (longer ? 4 : 1));
    std::memcpy(out, text, kept);
    out[kept] = 0;
    if (longer) std::strcat(out, "...");
}

// Fills the given menu, or a new one when menu is 0, with one item for each live note, and returns
// 0 if there are no notes to read or no menu can be made. A menu passed in should be empty,
// because the item numbers used for the check marks start from 1 here.
int16_t tvc_text_menu_build_f(int16_t menu, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t length,
                              int32_t start, int32_t end)
{
    DT_DATA_HEADER_TYPE_STRUCT** notes = dancer ? dt_data_field_hndl_get_f(dancer, kind) : nullptr;
    if (!notes) return 0;
    if (menu == 0) {
        menu = mn_menu_create(" ");
        if (menu == 0) return 0;
    }
    const int32_t count = dt_data_element_count_get_f(notes);
    int16_t item = 0;
    for (int32_t i = 0; i < count; ++i) {
        const DR_DANCER_FRAME_NOTE_TYPE* note = note_at(notes, i);
        if (!live(note)) continue;
        // Room for a full note plus the dots and the zero, so the byte limit in
        // tv_note_menu_text_get never shortens the text further.
        char text[sizeof note->note_text + 4];
        // The extra zeroed byte ends the string even when the note fills its whole field and has
        // no zero of its own.
        char stored[sizeof note->note_text + 1] = {};
        std::memcpy(stored, note->note_text, sizeof note->note_text);
        tv_note_menu_text_get(stored, length, text, sizeof text);
        // A note with no text still takes an item, since leaving it out would shift the numbers
        // that tvc_text_menu_item_frame_get_f counts by.
        mn_item_append(menu, text[0] ? text : " ");
        ++item;
        const int32_t frame = note->header.id;
        // The end of a selection lies one past its last frame, hence the minus one. With a
        // selection from 5 to 9, the notes at frames 5 and 8 are checked and those between are
        // not.
        if (frame == start || frame == end - 1) mn_item_check(menu, item, 1);
    }
    return menu;
}

// Turns a chosen menu item back into the frame of its note by repeating the builder's walk. With
// notes at 3, a deleted one and 12, item 2 gives 12. An item below 1 or past the last live note
// gives -1.
int32_t tvc_text_menu_item_frame_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t item)
{
    DT_DATA_HEADER_TYPE_STRUCT** notes = dancer ? dt_data_field_hndl_get_f(dancer, kind) : nullptr;
    if (!notes || item < 1) return -1;
    const int32_t count = dt_data_element_count_get_f(notes);
    for (int32_t i = 0, n = 0; i < count; ++i) {
        const DR_DANCER_FRAME_NOTE_TYPE* note = note_at(notes, i);
        // The count goes up only for live notes, because the second test is not reached for the
        // others.
        if (live(note) && ++n == item) return note->header.id;
    }
    return -1;
}

// Returns true once the menu has been shown, even if nothing was picked, and false when the click
// was not on a notes icon or there was no menu to show.
bool tv_time_view_class::notes_menu_do_f(gm_2d_point_type* point, int32_t modifiers)
{
    const TV_TIME_VIEW_TYPE* s = settings_f();
    if (!s || !visable_get_f() || !enable_get_f() || cell_height_ <= 0) return false;
    const int32_t names_right = bounds_.left + margin_left_;
    if (point->x > names_right || point->x < names_right - kNotesIconBox || point->y < bounds_.top + margin_top_)
        return false;
    const int32_t row = row_at_f(point);
    const int32_t bottom = bounds_.top + row_bottom_get_f(row);
    // The icon takes only the lowest part of the row. With the row's bottom at 200 and a note
    // height of 12, clicks from 186 to 200 count.
    if (point->y < bottom - s->note_height - 2 || point->y > bottom) return false;
    const int32_t document = document_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = row < row_count_get_f() ? dn_dancer_hndl_indexed_get_f(document, row) : nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    if (!dancer || !selection) return false;
    const int16_t menu = tvc_text_menu_build_f(0, dancer, kNotesKind, kMenuCharacters,
                                               dn_dance_selection_start_get_f(selection),
                                               dn_dance_selection_end_get_f(selection));
    if (menu == 0) return false;
    const int16_t item =
        mn_pop_up_menu_select(menu, s16(point->x - kMenuOffset), s16(point->y - kMenuOffset), 1);
    const int32_t r = item > 0 ? tvc_text_menu_item_frame_get_f(dancer, kNotesKind, item) : -1;
    if (r >= 0) {
        // A plain pick selects the note's single frame. With shift, a selection of 10 to 20
        // becomes 5 to 20 for a note at 5, and 10 to 31 for one at 30. A note inside it, at 12,
        // pulls the end back to 13.
        int32_t start = r, end = r + 1;
        if (ut_shift_key_down_check_f(modifiers) && dn_dance_selection_count_get_f(selection) > 0) {
            const int32_t s0 = dn_dance_selection_start_get_f(selection), e0 = dn_dance_selection_end_get_f(selection);
            if (r < s0) end = e0;
            else start = s0;
        }
        // This draw has to come before the clear, while the selection still holds the old range;
        // the second draw shows the new one.
        dance_selection_draw_hiliting(selection);
        dn_dance_selection_clear(selection);
        dn_dance_selection_insert_e(selection, row, start, end);
        dance_selection_draw_hiliting(selection);
        selection_change(selection);
        dw_dance_window_current_frame_set_all(vi_view_item_owner_window_id_get_f(this), r);
    }
    mn_menu_dispose(menu);
    return true;
}

// ---- resizing the note being edited ----

namespace {

// Drawn in invert mode, so a second call with the same rectangle takes the band off again. The
// pattern is put back but the mode is not: the caller must set copy mode when the drag is over.
void band_draw(const gm_2d_rect_type& band)
{
    gm_2d_rect_type r = band;
    gm_mode_set(kModeInvert);
    gm_pattern_and_line_style_set(kPatternTracking);
    gm_2d_rect_frame(&r);
    gm_pattern_and_line_style_set(kPatternNormal);
}

} // namespace

bool tv_time_view_class::note_frame_resize_f(gm_2d_point_type* point)
{
    TV_TIME_VIEW_TYPE* s = settings_f();
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    gm_2d_rect_type box{};
    if (!s || cell_width_ <= 0 || !edited_note_rect_get_f(&box) || !tv_time_view_text_frame_do(&box, 7, point))
        return false;
    // The line height divides below, so it must not be zero.
    const int16_t line = std::max<int16_t>(1, line_);
    gm_cursor_set(kCursorNoteResize, 0, 0);
    gm_2d_rect_type band = box;
    band_draw(band);
    gm_2d_point_type last = *point, now = *point;
    while (gm_mouse_change_wait(&last, &now)) {
        last = now;
        // Whole frames and whole lines, cut towards the box.
        gm_2d_rect_type next = box;
        // Each step is measured from the original box, so roundings do not add up. With a cell
        // width of 12 and the right edge at 100, a pointer at 130 gives 124, and one at 95 leaves
        // 100.
        next.right = s16(box.right + cell_width_ * ((now.x - box.right) / cell_width_));
        next.bottom = s16(box.bottom + line * ((now.y - box.bottom) / line));
        // A size that would turn the box inside out is passed over and the band stays at its last
        // good place. An unchanged size is not redrawn.
        if (next.right > box.left && next.bottom >= box.top &&
            (next.right != band.right || next.bottom != band.bottom)) {
            band_draw(band);
            band = next;
            band_draw(band);
        }
    }
    band_draw(band);
    gm_mode_set(kModeCopy);
    gm_cursor_set(0, 0, 0);
    // The 10 added makes up for a box somewhat narrower than its frames: a width of 115 with cells
    // of 12 gives 125 / 12, which is 10 frames, where 115 / 12 would give 9.
    const int32_t frames = (band.right - band.left + 10) / cell_width_;
    dw_dance_window_text_edit_store_e(window, frames);
    // Both the old and the new rectangle are touched, since the box may have shrunk or grown.
    touch(&box);
    touch(&band);
    const int16_t lines = int16_t((band.bottom - band.top) / line);
    // The width belongs to the edited note, but the line count is a setting of the view. Changing
    // it means a new layout and a full redraw, and the scroll step is set last so that it uses the
    // cell height as it stands after calculate_f.
    if (lines != s->note_lines) {
        s->note_lines = lines;
        calculate_f();
        touch(nullptr);
        scroll_increment_set(1, cell_height_);
    }
    return true;
}

void tv_time_view_text_edit_rects_set(ve_view_class* item)
{
    tv_time_view_class* view = tv_time_view_of(item);
    if (!view) return;
    const int32_t window = vi_view_item_owner_window_id_get_f(view);
    const int32_t edit = dw_dance_window_text_edit_hndl_get_f(window);
    gm_2d_rect_type box{};
    if (!edit || !view->edited_note_rect_get_f(&box)) return;
    gm_2d_rect_type content{}, visible{};
    view->content_rect_get(&content);
    visible = box;
    gm_2d_rect_intersect(&visible, &content, &visible);
    // The edit gets the full box as well as the part inside the content area, so scrolling a note
    // partly out of sight changes what is visible and not the box its text is set in.
    te_text_edit_rects_set_f(edit, &box, &visible);
}

// ---- keys ----

uint8_t tv_time_view_class::key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when)
{
    if (!visable_get_f() || !enable_get_f()) return 0;
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    const int32_t edit = dw_dance_window_text_edit_hndl_get_f(window);
    // The letters are commands only while no note is being edited; with an edit open, the same
    // keys are typed into it.
    if (!edit) {
        const int16_t command = key_command(character);
        if (command == 0) return ltv_list_view_class::key(character, key_code, modifiers, when);
        cm_command_do_f(command, 0, window, 1);
        return 1;
    }
    current_view_push_set();
    // The rectangles are worked out afresh before typing, as the view may have moved or changed
    // size since they were last set.
    tv_time_view_text_edit_rects_set(this);
    // Asked before the key goes in, because typing replaces the selected text.
    const bool had_selection = te_text_edit_selection_size_get_f(edit) > 0;
    edit_key(edit, character, ev_key_text_get());
    // Keys typed faster than they are handled go in with this one, up to the first that
    // holds the command key.
    pl::Event waiting;
    // The event is only looked at here and taken off the queue in the body, so a command key stays
    // waiting for its normal handling.
    while (pl::event_available(pl::mask_key_down | pl::mask_auto_key, &waiting) &&
           !(waiting.modifiers & pl::mod_command)) {
        pl::event_get(pl::mask_key_down | pl::mask_auto_key, &waiting);
        edit_key(edit, int32_t(waiting.message & 0xFF), waiting.text);
    }
    te_text_edit_update(edit);
    current_view_pop();
    const int32_t document = document_get_f();
    // The document is marked only on its first change. If it is already marked, the commands need
    // refreshing only when typing has just used up a text selection.
    if (document >= 0 && !dc_document_changed_get_f(document)) dc_document_changed_set(document);
    else if (had_selection) cm_commands_enable_handle();
    return 1;
}

// ---- dropped files ----

uint8_t tv_time_view_class::drag_file_acceptable_f(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return 0;
    // A negative kind means it has not been looked up yet, so it is fetched before the test.
    if (file->file_kind < 0) fm_file_identifier_file_kind_retrieve_e(file);
    switch (file->file_kind) {
    case 1: case 13:  // dances, current and older form
    case 2: case 14:  // stance palettes
        return 1;
    default:
        return 0;
    }
}

void tv_time_view_class::drag_tracking_enter(void*)
{
    // Covers an enter that follows another with no leave between them, which would otherwise lose
    // the earlier selection.
    if (tracking_selection) dn_dance_selection_dispose(tracking_selection);
    tracking_selection = dn_dance_selection_create_f();
}

void tv_time_view_class::drag_tracking_leave(void*)
{
    if (!tracking_selection) return;
    dance_selection_draw_track(tracking_selection);
    dn_dance_selection_dispose(tracking_selection);
    // drag_file_receive_e tells a tracked drop from an untracked one by this pointer, so it must
    // not outlive the selection.
    tracking_selection = nullptr;
}

namespace {

// The insertion point a drop at `point` makes: the column under it in the dancer row
// under it. False over no dancer row.
bool drop_point_selection_get(tv_time_view_class* view, gm_2d_point_type* point, int32_t* row, int32_t* column)
{
    *row = view->row_at_f(point);
    *column = std::max<int32_t>(0, view->column_at_f(point));
    // The row and column are written even when this is false. A point left of the first column
    // counts as column 0.
    return *row >= 0 && *row < view->row_count_get_f();
}

} // namespace

void tv_time_view_class::drag_track(void*, gm_2d_point_type* point)
{
    if (!tracking_selection) return;
    int32_t row = 0, column = 0;
    // Off the dancer rows the marker is removed and the selection emptied but kept, so tracking
    // picks up again when the pointer returns. A drop made meanwhile finds it empty and does
    // nothing.
    if (!drop_point_selection_get(this, point, &row, &column)) {
        dance_selection_draw_track(tracking_selection);
        dn_dance_selection_clear(tracking_selection);
        return;
    }
    int32_t s = 0, e = 0;
    // An insertion point has equal start and end. If it is already at this row and column, nothing
    // is redrawn while the pointer moves within one cell.
    if (dn_dance_selection_count_get_f(tracking_selection) == 1 && dn_dance_selection_get_f(tracking_selection, row, &s, &e) &&
        s == column && e == column)
        return;
    dance_selection_draw_track(tracking_selection);
    dn_dance_selection_clear(tracking_selection);
    dn_dance_selection_insert_e(tracking_selection, row, column, column);
    dance_selection_draw_track(tracking_selection);
}

bool tv_time_view_class::drag_receive_begin_e(void* drag, gm_2d_point_type*)
{
    drag_hilite_hide(drag);
    return false;
}

bool tv_time_view_class::drag_receive_end_e(void* drag, gm_2d_point_type*)
{
    drag_hilite_show(drag);
    return false;
}

// Returns true for an error. False means the file was pasted or that there was no place to put it.
bool tv_time_view_class::drag_file_receive_e(void*, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return false;
    // A file dropped from the desktop arrives without tracking: the drop point itself
    // names the insertion point.
    DS_DANCE_SELECTION_TYPE_STRUCT** untracked = nullptr;
    // The tracking selection belongs to the view and is left alone here. One made for an untracked
    // drop belongs to this call, which disposes of it on every way out after it is made.
    DS_DANCE_SELECTION_TYPE_STRUCT** target = tracking_selection;
    if (!target) {
        int32_t row = 0, column = 0;
        if (!point || !drop_point_selection_get(this, point, &row, &column)) return false;
        untracked = dn_dance_selection_create_f();
        if (!untracked || dn_dance_selection_insert_e(untracked, row, column, column)) {
            if (untracked) dn_dance_selection_dispose(untracked);
            return true;
        }
        target = untracked;
    }
    if (dn_dance_selection_count_get_f(target) == 0) return false;
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    DNC_DANCE_PASTE_REQUEST_TYPE request{};
    request.file = file;
    request.target_selection = target;
    request.quiet = 1;
    // The paste command takes a number rather than a pointer, so the request is registered and
    // passed by its token. A token of 0 means registering failed.
    const int32_t token = dnc_dance_paste_request_register_f(&request);
    if (token == 0) {
        if (untracked) dn_dance_selection_dispose(untracked);
        return em_error_occurred_f();
    }
    // The paste runs for this window itself: a drop from the desktop comes while the
    // program is not the active one, or onto a window that is not in front, where the
    // command tables would find no active table for it.
    dn_command_function_dance_paste(kPasteFromFile, token, window, 1);
    // Released whether or not the paste worked, and before the untracked selection that the
    // request points to is disposed of.
    dnc_dance_paste_request_release(token);
    // The window takes over the insertion point as its selection only after a paste without error;
    // a failed one leaves this step out.
    if (!em_error_occurred_f()) {
        dn_dance_window_selection_set(window, target);
        touch(nullptr);
    }
    if (untracked) dn_dance_selection_dispose(untracked);
    edit_end();
    selection_show();
    touch(nullptr);
    return em_error_occurred_f();
}
