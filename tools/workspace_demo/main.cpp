// Opens the workspace with a menu bar and two windows, draws into their backing
// images, and writes what the user sees to a PNG file:
//   workspace_demo OUT.png        (run under a display, e.g. Xvfb)
#include <cstdio>
#include <cstdint>

#include "pl_window.h"

namespace {

void fill(int32_t window, pl::Rect r, uint32_t argb)
{
    pl::PixelBuffer b = pl::window_backing(window);
    if (!b.pixels) return;
    for (int y = r.top; y < r.bottom && y < b.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(b.pixels + y * b.row_bytes);
        for (int x = r.left; x < r.right && x < b.width; ++x) row[x] = argb;
    }
    pl::window_present(window, r);
}

void draw(int32_t window)
{
    pl::Rect all = pl::window_port_bounds(window);
    fill(window, all, 0xFFF4F4F0);
    // A stage floor and three dancers' marks.
    fill(window, pl::Rect{int16_t(all.bottom - 60), 0, all.bottom, all.right}, 0xFFB9A27A);
    const uint32_t colours[] = {0xFFC0392B, 0xFF2E86C1, 0xFF27AE60};
    for (int i = 0; i < 3; ++i) {
        int16_t left = int16_t(40 + i * 90);
        fill(window, pl::Rect{int16_t(all.bottom - 140), left, int16_t(all.bottom - 60), int16_t(left + 30)},
             colours[i]);
    }
}

} // namespace

// Fontconfig, which Qt loads for text, keeps caches for the life of the process; the
// leak checker of sanitizer builds is told they are not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: workspace_demo OUT.png\n");
        return 2;
    }
    pl::start(argc, argv);
    pl::workspace_show();

    pl::menu_set(1, "File");
    pl::menu_item_append(1, "New Dance");
    pl::menu_item_append(1, "Open…");
    pl::menu_item_shortcut_set(1, 2, 'o', pl::mod_command);
    pl::menu_item_append(1, "-");
    pl::menu_item_append(1, "Quit");
    pl::menu_set(2, "Edit");
    pl::menu_item_append(2, "Undo");
    pl::menu_set(3, "Window");
    pl::menu_item_append(3, "Stage");
    pl::menu_set(4, "Help");
    for (int16_t m = 1; m <= 4; ++m) pl::menu_bar_insert(m, 0);
    pl::menu_bar_draw();

    pl::WindowStyle document;
    document.zoom_box = true;
    document.grow_box = true;
    int32_t stage = pl::window_create(pl::Rect{80, 60, 460, 560}, "Stage - Untitled Dance", true, document, 0);
    pl::WindowStyle floating = pl::style_from_definition(1059);
    int32_t palette = pl::window_create(pl::Rect{140, 620, 420, 820}, "Stances", true, floating, 1);
    pl::window_select(stage);

    // The program's loop: answer the update events, then take the picture.
    pl::Event e;
    for (int i = 0; i < 20; ++i) {
        if (!pl::wait_next_event(pl::mask_every, &e, 2, nullptr)) continue;
        if (e.what == pl::event_update) {
            pl::window_begin_update(e.window);
            draw(e.window);
            pl::window_end_update(e.window);
        }
    }
    (void)palette;
    if (!pl::workspace_save_png(argv[1])) {
        std::fprintf(stderr, "workspace_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
