// Drags that leave the program: what the program's own drag carries is handed to the
// desktop's drag and drop, so that another program or the file manager can take it.
//
// Flavours become MIME types by the clipboard's table ('PICT' is image/png, 'TEXT'
// text/plain, other codes application/x-tervaly-...). A picture is also offered as an
// image and as a PNG file: file managers and many programs take only files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pl_window.h"

namespace pl {

struct DragFlavour {
    uint32_t type = 0;
    std::string data;
};

// What a drag out of the program offers: each MIME type with its bytes, and the files
// named by its text/uri-list.
struct DragContent {
    std::vector<std::pair<std::string, std::string>> formats;
    std::vector<std::string> files;
};

// Whether a global point lies on the workspace (the program's own window).
bool workspace_contains(Point global);

// Builds what a drag of these flavours offers outside the program. A picture's file is
// written as `name`.png (its characters that cannot stand in a file name replaced) into
// a folder of this run, removed when the program ends; a drop target may copy the file
// after the drag has ended. False (nothing to offer) when no flavour can leave or the
// picture's file cannot be written.
bool drag_out_content(const std::vector<DragFlavour>& flavours, const std::string& name, DragContent* content);

// Hands the drag to the desktop while the mouse button is still held, and runs until it
// is dropped. A drop back on the workspace is refused: inside the program the program's
// own drag applies. True when another program took the drop.
bool drag_out(const std::vector<DragFlavour>& flavours, const std::string& name);

// Test control: while on, drag_out does not run a drag; it keeps what it would have
// offered (test_drag_out_last) and answers `taken`, as a drop target would.
void test_drag_out_capture(bool on, bool taken = true);
// What the last captured drag offered; false when none was captured since capture began.
bool test_drag_out_last(DragContent* content);

} // namespace pl
