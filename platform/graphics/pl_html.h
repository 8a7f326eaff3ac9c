// HTML pages of the 2D drawing layer: a local HTML file laid out and drawn into the
// current port. No script runs and nothing is fetched from a network: images and style
// sheets are read only from local files (relative to the page's folder or file URLs);
// any other resource is refused and left out. Each page keeps the files it was opened
// on as its history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pl_graphics.h"

namespace pl {

// A new empty page; its number (never 0).
int32_t html_page_create();
void html_page_dispose(int32_t page);
// Reads and lays out the file, pushing it on the page's history when asked. False, the
// page unchanged, when the file cannot be read.
bool html_page_open(int32_t page, const std::string& path, bool add_to_history);
// The file shown now (empty when none) and how many files the history holds.
std::string html_page_path(int32_t page);
size_t html_page_history_count(int32_t page);
// Goes back to the previous file of the history; false when there is none.
bool html_page_back(int32_t page);
// Lays the page out for a width in pixels; its height at that width.
int32_t html_page_layout(int32_t page, int16_t width);
// Draws the page into the rectangle of the current port, its top `scroll` pixels down
// the page, on a white ground.
void html_page_draw(int32_t page, const Rect& r, int32_t scroll);
// The target of the link under a point of the page (page coordinates); empty when none.
std::string html_page_link_at(int32_t page, Point point);
// Follows a link of the page: a local HTML file opens with history; anything else
// (other schemes, other kinds of files, a missing file) is not followed: false.
bool html_page_link_follow(int32_t page, const std::string& link);
// The resources the page's layout asked for and whether each was read (tests).
struct HtmlRequest {
    std::string url;
    bool loaded;
};
std::vector<HtmlRequest> html_page_requests(int32_t page);

} // namespace pl
