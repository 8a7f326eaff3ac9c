// Rotated text: the text is drawn as usual at the pen, between the text-rotation
// comments (begin with justification and angle, centre, end), so that a picture
// recorded around it tells a device that honours them how to turn it.
#include <cstring>

#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_graphics.h"

namespace {

// TextBegin: justification, flip, angle in degrees, line, comment.
#pragma pack(push, 2)
struct GM_TEXT_BEGIN_TYPE {
    uint8_t justification;
    uint8_t flip;
    int16_t angle;
    uint8_t line;
    uint8_t comment;
};
// TextCenter: the centre of rotation as 16.16 fixed-point values, y first.
struct GM_TEXT_CENTER_TYPE {
    int32_t y;
    int32_t x;
};
#pragma pack(pop)
static_assert(sizeof(GM_TEXT_BEGIN_TYPE) == 6, "TextBegin is 6 bytes");
static_assert(sizeof(GM_TEXT_CENTER_TYPE) == 8, "TextCenter is 8 bytes");

} // namespace

void gm_rotated_text_draw(char* text, int16_t length, int16_t angle, int16_t justification, int16_t centre_y,
                          int16_t centre_x)
{
    char** begin = mm_handle_create_clear_f(int32_t(sizeof(GM_TEXT_BEGIN_TYPE)));
    char** centre = mm_handle_create_clear_f(int32_t(sizeof(GM_TEXT_CENTER_TYPE)));
    if (!begin || !centre) {
        if (begin) mm_handle_dispose(begin);
        if (centre) mm_handle_dispose(centre);
        return;
    }
    GM_TEXT_BEGIN_TYPE b{};
    b.justification = uint8_t(justification);
    b.flip = 0;
    b.angle = angle;
    b.line = 1;
    b.comment = 0;
    std::memcpy(*begin, &b, sizeof b);
    GM_TEXT_CENTER_TYPE c{int32_t(uint32_t(uint16_t(centre_y)) << 16), int32_t(uint32_t(uint16_t(centre_x)) << 16)};
    std::memcpy(*centre, &c, sizeof c);

    pl::picture_comment(GM_COMMENT_TEXT_BEGIN, *begin, sizeof b);
    pl::picture_comment(GM_COMMENT_TEXT_CENTER, *centre, sizeof c);
    if (text && length > 0) pl::draw_text_rotated(text, size_t(length), angle, pl::Point{centre_y, centre_x});
    pl::picture_comment(GM_COMMENT_TEXT_END, nullptr, 0);
    mm_handle_dispose(begin);
    mm_handle_dispose(centre);
}

void gm_rotated_str_draw(char* text, int16_t angle, int16_t justification, int16_t centre_y, int16_t centre_x)
{
    const size_t length = text ? std::strlen(text) : 0;
    gm_rotated_text_draw(text, int16_t(length > 32767 ? 32767 : length), angle, justification, centre_y, centre_x);
}
