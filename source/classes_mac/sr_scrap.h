// The clipboard of the toolbox: test, clear, put and get data of a flavour on the
// desktop's clipboard. Flavours put after a clear add to one clipboard content.
#pragma once

#include <cstdint>
#include <string>

bool sr_scrap_available_f(int32_t flavor);
void sr_scrap_zero();
// Puts the handle's bytes as the flavour; a failure goes on the error stack (class 0).
void sr_scrap_put_e(char** handle, int32_t flavor);
// A new handle the caller owns holding the flavour's bytes; null when the clipboard
// does not hold it or no memory was left.
char** sr_scrap_get_f(int32_t flavor);

class ve_view_class;

// A picture of the view item as it draws itself: its bounds with the left edge one pixel
// in, the area erased, the item drawn, then invalidated so that the screen shows it
// again. A picture handle the caller owns; null when memory runs low (a picture made
// meanwhile is dropped) or no picture could be opened.
char** vs_view_item_to_picture_e(ve_view_class* item);
// The view item's pixels as its window shows them, as a PNG: its bounds with the left
// edge one pixel in. False when the item is in no window or nothing could be read.
bool vs_view_item_to_png_f(ve_view_class* item, std::string* png);
// Puts a picture of the view item on the desktop clipboard as 'PICT' (a PNG there: the
// item's pixels as its window shows them, its bounds with the left edge one pixel in).
// It adds to what the clipboard holds; clear it first to replace it. A failure goes on
// the error stack.
void vs_view_item_to_scrap_e(ve_view_class* item);
