// The cursor over the workspace: the arrow or a 16 by 16 image with its mask, hidden
// by a counted level or until the mouse moves.
#include <QBitmap>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

#include "graphics_internal.h"

namespace pl {

namespace {

struct CursorState {
    bool arrow = true;
    CursorImage image;
    int32_t level = 0;
    bool obscured = false;
    bool overridden = false;  // an override cursor of ours is installed
};

CursorState& cs()
{
    static CursorState s;
    return s;
}

QBitmap bitmap_of(const uint16_t rows[16])
{
    uchar bytes[32];
    for (int i = 0; i < 16; ++i) {
        bytes[2 * i] = uchar(rows[i] >> 8);
        bytes[2 * i + 1] = uchar(rows[i] & 0xFF);
    }
    // Qt's bitmaps take the least significant bit first.
    for (uchar& b : bytes) {
        uchar r = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (b & (1 << bit)) r |= uchar(0x80 >> bit);
        b = r;
    }
    return QBitmap::fromData(QSize(16, 16), bytes, QImage::Format_MonoLSB);
}

void apply();

// Ends an obscured cursor at the first movement of the mouse.
class MoveWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && cs().obscured) {
            cs().obscured = false;
            apply();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Shows the state on the workspace.
void apply()
{
    CursorState& s = cs();
    start(0, nullptr);
    static MoveWatch* watch = [] {
        auto* w = new MoveWatch;
        QCoreApplication::instance()->installEventFilter(w);
        return w;
    }();
    (void)watch;
    QCursor cursor;
    if (s.level < 0 || s.obscured) cursor = QCursor(Qt::BlankCursor);
    else if (s.arrow) cursor = QCursor(Qt::ArrowCursor);
    else cursor = QCursor(bitmap_of(s.image.data), bitmap_of(s.image.mask), s.image.hot_spot.h, s.image.hot_spot.v);
    if (s.overridden) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        s.overridden = true;
    }
}

} // namespace

void cursor_arrow()
{
    cs().arrow = true;
    apply();
}

void cursor_set(const CursorImage& image)
{
    cs().arrow = false;
    cs().image = image;
    apply();
}

void cursor_show()
{
    if (cs().level < 0) ++cs().level;
    cs().obscured = false;
    apply();
}

void cursor_hide()
{
    --cs().level;
    apply();
}

void cursor_obscure()
{
    cs().obscured = true;
    apply();
}

int32_t cursor_level() { return cs().level; }
bool cursor_obscured() { return cs().obscured; }
bool cursor_is_arrow() { return cs().arrow; }

namespace detail {

void cursor_reset()
{
    CursorState& s = cs();
    const bool overridden = s.overridden;
    s = CursorState{};
    if (overridden) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
}

} // namespace detail

} // namespace pl
