// The fuzz target of the QuickDraw picture decoder: any bytes checked as a picture and
// drawn into a small off-screen port, once onto their own frame when it is small and
// once scaled into the port. A refused picture must give its reason and leave the port
// white; the drawing refuses what the check refuses, and a checked one only as too costly.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/graphics/data/fuzz_pict through fuzz_pict_one.
#include "fuzz_pict.h"

#include <string>

#include "pl_graphics.h"
#include "pl_pict.h"
#include "pl_window.h"
#include "tv_assert.h"

namespace {

constexpr int16_t kSide = 48;

bool port_white(pl::Port* port)
{
    const pl::PixMap pm = pl::port_pixmap(port);
    for (int y = 0; y < kSide; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pm.base_address + size_t(y) * size_t(pm.row_bytes & 0x7FFF));
        for (int x = 0; x < kSide; ++x)
            if (row[x] != 0xFFFFFFFFu) return false;
    }
    return true;
}

} // namespace

int fuzz_pict_one(const uint8_t* data, size_t size)
{
    std::string checked;
    const bool sound = pl::pict_check(data, size, checked);
    TV_ASSERT(sound || !checked.empty(), "a picture was refused without a reason");
    pl::PictInfo info;
    std::string error;
    if (!pl::pict_info(data, size, info, error)) {
        TV_ASSERT(!sound, "a picture without a head passed its check");
        return 0;
    }
    pl::Port* port = pl::offscreen_create(pl::Rect{0, 0, kSide, kSide});
    TV_ASSERT(port, "no off-screen port");
    pl::Port* was = pl::current_port();
    pl::set_port(port);
    const pl::Rect& f = info.frame;
    const bool small = f.right - f.left <= 4 * kSide && f.bottom - f.top <= 4 * kSide;
    for (const pl::Rect& onto : {small ? f : pl::Rect{}, pl::Rect{0, 0, kSide, kSide}}) {
        if (pl::rect_empty(onto)) continue;
        pl::erase_rect(pl::Rect{0, 0, kSide, kSide});
        std::string reason;
        const bool drawn = pl::pict_draw(data, size, onto, reason);
        // A sound picture may still be refused as too costly at a size, never damaged.
        TV_ASSERT(!drawn || sound, "a damaged picture was drawn");
        if (!drawn) {
            TV_ASSERT(!reason.empty() && port_white(port), "a refused picture drew or gave no reason");
            TV_ASSERT(!sound || reason.find("too long") != std::string::npos, "the check and the drawing disagree");
        }
    }
    pl::set_port(was);
    pl::offscreen_dispose(port);
    return 0;
}

#ifdef TV_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        pl::start(0, nullptr);
        return true;
    }();
    (void)ready;
    return fuzz_pict_one(data, size);
}
#endif
