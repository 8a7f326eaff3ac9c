// Text fields of the window layer and the desktop clipboard.
//
// A text-edit record holds one single-style run of UTF-8 text with a selection, laid
// out in a window's destination rectangle and drawn, clipped to its view rectangle,
// into the window's backing image. Offsets are byte offsets that never split a UTF-8
// character. The records are the program's own objects; the program feeds them keys
// and clicks from its own loop.
//
// The clipboard is the desktop's. Flavours are four-char codes with one fixed table:
// 'TEXT' is text/plain (UTF-8), 'PICT' is image/png, 'hfs ' is text/uri-list and every
// other flavour is application/x-tervaly- followed by the code.
#pragma once

#include <cstdint>
#include <string>

#include "pl_window.h"

namespace pl {

// ---------------------------------------------------------------------------------
// Clipboard

// The MIME type a flavour is carried as.
std::string clipboard_mime_type(uint32_t flavour);
// Empties the clipboard.
void clipboard_clear();
// Adds the bytes as the flavour to the clipboard's content (flavours put since the
// last clear stay). False when the clipboard cannot be reached.
bool clipboard_put(uint32_t flavour, const void* data, size_t size);
bool clipboard_has(uint32_t flavour);
// The flavour's bytes; false when the clipboard does not hold it.
bool clipboard_get(uint32_t flavour, std::string* data);

// ---------------------------------------------------------------------------------
// Text-edit records

// A record in window `window`: the text is laid out in `destination` (wrapped at its
// width) and shown inside `view`. 0 when the window does not exist.
int32_t text_edit_create(int32_t window, const Rect& destination, const Rect& view);
void text_edit_dispose(int32_t record);
bool text_edit_exists(int32_t record);
// The window the record lies in; 0 for no record.
int32_t text_edit_window(int32_t record);
void text_edit_rects_set(int32_t record, const Rect& destination, const Rect& view);
Rect text_edit_destination(int32_t record);
Rect text_edit_view(int32_t record);

void text_edit_text_set(int32_t record, const char* text, size_t length);
std::string text_edit_text(int32_t record);
// The selection is kept inside the text and on character boundaries; start <= end.
void text_edit_selection_set(int32_t record, int32_t start, int32_t end);
int32_t text_edit_selection_start(int32_t record);
int32_t text_edit_selection_end(int32_t record);

// Replaces the selection with the bytes and puts the insertion point after them.
void text_edit_insert(int32_t record, const char* text, size_t length);
// Deletes the selection (nothing when it is empty).
void text_edit_delete(int32_t record);
// One key: a printable character replaces the selection; backspace (8) deletes the
// selection or the character before the insertion point, forward delete (127) the one
// after; the arrows (28 left, 29 right, 30 up, 31 down) move the insertion point,
// extending the selection when `extend`; Home (1) and End (4) go to the ends. `utf8`,
// when not empty, is what the key typed (composed input), inserted instead of the
// character. Answers whether the text changed.
bool text_edit_key(int32_t record, uint8_t character, const char* utf8, bool extend);
// Copies the selection to the clipboard as 'TEXT'; cut also deletes it.
void text_edit_copy(int32_t record);
void text_edit_cut(int32_t record);
// Replaces the selection with the clipboard's 'TEXT' (nothing without one).
void text_edit_paste(int32_t record);

// The text offset nearest a window point.
int32_t text_edit_offset_at(int32_t record, Point local);
// The window point of an offset: the left of its caret on the line's base line.
Point text_edit_point_of(int32_t record, int32_t offset);
// The height of one line.
int16_t text_edit_line_height(int32_t record);
int32_t text_edit_line_count(int32_t record);

// A press at the point: places the insertion point (extending the selection when
// `extend`) and then follows the mouse through wait_next_event until the button is up,
// selecting from the press to the pointer. A double click selects a word.
void text_edit_click(int32_t record, Point local, bool extend);

// An active record shows its selection and a blinking caret; an inactive one neither.
void text_edit_activate(int32_t record);
void text_edit_deactivate(int32_t record);
bool text_edit_active(int32_t record);
// Blinks the caret at the desktop's caret rate.
void text_edit_idle(int32_t record);
bool text_edit_caret_shown(int32_t record);
// Draws the text, its selection and caret into the window's backing image (clipped to
// the view rectangle), in the colour given, and shows the change.
void text_edit_draw(int32_t record, Rgb text_colour);
// Inverts the pixels of the drop caret at an offset in the window's backing image
// (clipped to the view rectangle) and shows the change: a one-pixel line one pixel left
// of the offset's insertion point, as tall as the offset's line. After a final return
// the caret stands on the empty line below the text. Inverting twice restores the
// pixels, so one call shows the caret and the next hides it.
void text_edit_caret_invert(int32_t record, int32_t offset);
// Draws the field's sunken frame and, when `focused`, the focus ring around `frame`.
void text_field_frame_draw(int32_t window, const Rect& frame, bool focused, bool enabled);

} // namespace pl
