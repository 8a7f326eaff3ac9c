// Text-edit records over QTextLayout, and the desktop clipboard over QClipboard.
#include "pl_text_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <map>

#include "pl_clock.h"
#include "pl_fonts_internal.h"
#include "pl_qt_geometry.h"

namespace pl {

namespace {

using detail::to_q;

constexpr uint32_t kText = 0x54455854;  // 'TEXT'
constexpr uint32_t kPict = 0x50494354;  // 'PICT'
constexpr uint32_t kFile = 0x68667320;  // 'hfs '

// Qt's clipboard needs a running application object, so start comes before it is asked for.
QClipboard* board()
{
    start(0, nullptr);
    return QGuiApplication::clipboard();
}

// The content being built since the last clear; flavours put after it add to it.
QMimeData* g_building = nullptr;

} // namespace

// The bytes are taken from the highest down, so 0x41424344 ends in "ABCD". A space becomes "%20"
// and a zero byte "%00"; the slash is escaped too because it separates a MIME type from its
// subtype.
std::string clipboard_mime_type(uint32_t flavour)
{
    switch (flavour) {
    case kText: return "text/plain";
    case kPict: return "image/png";
    case kFile: return "text/uri-list";
    default: break;
    }
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((flavour >> shift) & 0xFF);
        // Codes are printable; anything else is written as hex so the type stays valid.
        if (c > 32 && c < 127 && c != '/') {
            code += c;
        } else {
            char hex[4];
            // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended, which
            // would print more than two digits. The buffer holds the percent sign, two digits and
            // the terminator.
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(uint8_t(c)));
            code += hex;
        }
    }
    return "application/x-tervaly-" + code;
}

void clipboard_clear()
{
    QClipboard* c = board();
    if (!c) return;
    // The clipboard owns this object and deletes it on clear, so the pointer is dropped first. The
    // next put then starts with fresh content.
    g_building = nullptr;
    c->clear();
}

// Each put builds a new object holding the earlier flavours plus this one, so text followed by a
// picture leaves both on offer. A flavour put twice keeps the later bytes.
bool clipboard_put(uint32_t flavour, const void* data, size_t size)
{
    QClipboard* c = board();
    if (!c) return false;
    auto* content = new QMimeData;
    // Keep what was put since the last clear, as long as the clipboard still holds it.
    if (g_building && c->mimeData() == g_building) {
        for (const QString& format : g_building->formats()) content->setData(format, g_building->data(format));
    }
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    if (flavour == kText)
        content->setText(QString::fromUtf8(bytes));
    else
        content->setData(QString::fromStdString(clipboard_mime_type(flavour)), bytes);
    // The clipboard takes ownership here and frees what it held before, so g_building is just a
    // borrowed pointer to the new content.
    c->setMimeData(content);
    g_building = content;
    return true;
}

bool clipboard_has(uint32_t flavour)
{
    QClipboard* c = board();
    const QMimeData* content = c ? c->mimeData() : nullptr;
    if (!content) return false;
    if (flavour == kText) return content->hasText();
    return content->hasFormat(QString::fromStdString(clipboard_mime_type(flavour)));
}

// Text comes back as UTF-8 and other flavours as their raw bytes. On false the output string is
// untouched.
bool clipboard_get(uint32_t flavour, std::string* data)
{
    QClipboard* c = board();
    const QMimeData* content = c ? c->mimeData() : nullptr;
    if (!content || !clipboard_has(flavour)) return false;
    const QByteArray bytes = flavour == kText ? content->text().toUtf8()
                                              : content->data(QString::fromStdString(clipboard_mime_type(flavour)));
    data->assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

// ---------------------------------------------------------------------------------
// Text-edit records

namespace {

// The offsets are byte positions in UTF-8 text, with start no greater than end and both on
// character boundaries; select keeps it so. The destination places and wraps the text, and the
// view is the part that is painted.
struct Record {
    int32_t window = 0;
    Rect destination, view;
    std::string text;
    int32_t start = 0, end = 0;
    int32_t anchor = 0;  // the fixed end while a selection is extended with keys
    bool active = false;
    // The blink phase alone. The caret also needs an active record and an empty selection to be
    // shown.
    bool caret_on = false;
    // The tick at which the phase last flipped or was restarted.
    uint32_t caret_ticks = 0;
};

// Adding records leaves pointers into a map valid, but erasing one ends the pointers to it. Code
// that holds a Record across event handling must look it up again.
std::map<int32_t, Record> g_records;
// Ids start at 1, which leaves 0 free to mean no record.
int32_t g_next_record = 1;

Record* rec(int32_t id)
{
    auto it = g_records.find(id);
    return it == g_records.end() ? nullptr : &it->second;
}

// The style is created once and kept for later calls, so fields look the same whatever style the
// application itself uses.
QStyle* field_style()
{
    static QStyle* s = nullptr;
    if (!s) {
        start(0, nullptr);
        s = QStyleFactory::create(QStringLiteral("Fusion"));
    }
    return s;
}

// UTF-8 continuation bytes have the top bits 10: "é" is C3 A9, and A9 & C0 is 80. Position 0 and
// the end of the text give false, which is what stops the loops that call this.
bool continuation(const std::string& s, int32_t i)
{
    return i > 0 && i < int32_t(s.size()) && (uint8_t(s[size_t(i)]) & 0xC0) == 0x80;
}

// The offset moved back onto the start of its character and into the text.
int32_t snap(const std::string& s, int32_t offset)
{
    // Clamping comes first so that the loop starts inside the text. In "aé", three bytes long,
    // offset 2 moves back to 1 and offset 9 becomes 3.
    offset = std::clamp<int32_t>(offset, 0, int32_t(s.size()));
    while (continuation(s, offset)) --offset;
    return offset;
}

// In "aé" offset 1 goes to 3, past both bytes of the second character.
int32_t next_char(const std::string& s, int32_t offset)
{
    if (offset >= int32_t(s.size())) return int32_t(s.size());
    ++offset;
    while (continuation(s, offset)) ++offset;
    return offset;
}

// One byte back may land inside a character, and snap takes it to the start: in "aé" 3 becomes 2,
// then 1.
int32_t previous_char(const std::string& s, int32_t offset)
{
    if (offset <= 0) return 0;
    return snap(s, offset - 1);
}

// Byte offsets to and from the layout's UTF-16 positions.
int utf16_of(const std::string& s, int32_t offset)
{
    // Only the text before the offset is decoded and its units counted, so a four-byte emoji
    // counts as 2. The offset should be on a character boundary, or the cut character is decoded
    // as a replacement.
    return int(QString::fromUtf8(s.data(), qsizetype(std::clamp<int32_t>(offset, 0, int32_t(s.size())))).size());
}

// The reverse of utf16_of: the first units are encoded again and their bytes counted, so position
// 1 in "é" gives 2.
int32_t byte_of(const std::string& s, int position)
{
    const QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
    return int32_t(q.left(std::clamp(position, 0, int(q.size()))).toUtf8().size());
}

// The text laid out in the destination's width, from its top-left corner. The layout
// ends each line at a paragraph separator; a return in the text is one.
void lay_out(const Record& r, QTextLayout* layout)
{
    QString q = QString::fromUtf8(r.text.data(), qsizetype(r.text.size()));
    // Each return is swapped for exactly one unit, so positions in the layout still match those in
    // the text. A "\r\n" pair therefore makes two line breaks.
    q.replace(QChar('\r'), QChar::LineSeparator);
    q.replace(QChar('\n'), QChar::LineSeparator);
    layout->setText(q);
    layout->setFont(detail::control_font());
    QTextOption option(Qt::AlignLeft);
    // Lines break between words, and inside a word when it is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    // A destination with no width, or a reversed one, is laid out one pixel wide.
    const qreal width = std::max(1, r.destination.right - r.destination.left);
    qreal y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
}

// The first offset becomes the anchor before the two are sorted, so 7 and 3 give anchor 7 with a
// selection of 3 to 7. The caret's blink restarts in the visible phase so that it can be seen
// right after a move.
void select(Record& r, int32_t start, int32_t end)
{
    start = snap(r.text, start);
    end = snap(r.text, end);
    r.anchor = start;
    r.start = std::min(start, end);
    r.end = std::max(start, end);
    r.caret_on = true;
    r.caret_ticks = ticks();
}

// Replacing 1 to 3 in "hello" with "X" gives "hXlo" and the caret at 2. Nothing is painted here,
// so callers that edit text this way have to draw the record themselves.
void replace_selection(Record& r, const std::string& with)
{
    r.text.replace(size_t(r.start), size_t(r.end - r.start), with);
    const int32_t at = r.start + int32_t(with.size());
    select(r, at, at);
}

bool word_char(char c)
{
    // All bytes of a multi-byte character count as word bytes, so a word search never stops inside
    // one. The unsigned value is also what isalnum requires.
    const auto u = uint8_t(c);
    return u >= 0x80 || std::isalnum(u) || c == '_';
}

} // namespace

int32_t text_edit_create(int32_t window, const Rect& destination, const Rect& view)
{
    // A record can't be made for a window that doesn't exist; the caller gets 0.
    if (!window_exists(window)) return 0;
    const int32_t id = g_next_record++;
    Record& r = g_records[id];
    r.window = window;
    r.destination = destination;
    r.view = view;
    return id;
}

void text_edit_dispose(int32_t record) { g_records.erase(record); }
bool text_edit_exists(int32_t record) { return rec(record) != nullptr; }

// No layout is stored, so the new width takes effect the next time the text is measured or drawn.
void text_edit_rects_set(int32_t record, const Rect& destination, const Rect& view)
{
    if (Record* r = rec(record)) {
        r->destination = destination;
        r->view = view;
    }
}

Rect text_edit_destination(int32_t record)
{
    const Record* r = rec(record);
    return r ? r->destination : Rect{};
}

Rect text_edit_view(int32_t record)
{
    const Record* r = rec(record);
    return r ? r->view : Rect{};
}

void text_edit_text_set(int32_t record, const char* text, size_t length)
{
    Record* r = rec(record);
    if (!r) return;
    // A null text empties the record whatever the length says.
    r->text.assign(text ? text : "", text ? length : 0);
    select(*r, int32_t(r->text.size()), int32_t(r->text.size()));
}

std::string text_edit_text(int32_t record)
{
    const Record* r = rec(record);
    return r ? r->text : std::string();
}

void text_edit_selection_set(int32_t record, int32_t start, int32_t end)
{
    // The offsets may be reversed, out of range or inside a character; select puts them right, and
    // the one passed first becomes the anchor.
    if (Record* r = rec(record)) select(*r, start, end);
}

int32_t text_edit_selection_start(int32_t record)
{
    const Record* r = rec(record);
    return r ? r->start : 0;
}

int32_t text_edit_selection_end(int32_t record)
{
    const Record* r = rec(record);
    return r ? r->end : 0;
}

void text_edit_insert(int32_t record, const char* text, size_t length)
{
    Record* r = rec(record);
    // Null leaves the selection alone, while a non-null text of length 0 replaces the selection
    // with nothing and so deletes it.
    if (!r || !text) return;
    replace_selection(*r, std::string(text, length));
}

void text_edit_delete(int32_t record)
{
    Record* r = rec(record);
    if (r && r->end > r->start) replace_selection(*r, std::string());
}

// True means that the text changed. False covers both a caret movement and a key that does nothing
// here, so a caller can't use it to tell whether a redraw is due.
bool text_edit_key(int32_t record, uint8_t character, const char* utf8, bool extend)
{
    Record* r = rec(record);
    if (!r) return false;
    const std::string& s = r->text;
    // The moving end of the selection: the one away from the anchor.
    const int32_t moving = r->anchor == r->start ? r->end : r->start;
    // When extending, the moving end goes to offset and the anchor stays; otherwise the caret goes
    // to collapse_to. With anchor 2 and a selection of 2 to 5, extending left gives 2 to 4.
    auto move_to = [&](int32_t offset, int32_t collapse_to) {
        if (extend) {
            const int32_t anchor = r->anchor;
            select(*r, anchor, offset);
            r->anchor = anchor;
        } else {
            select(*r, collapse_to, collapse_to);
        }
    };
    switch (character) {
    case 8:  // backspace
        if (r->end > r->start) {
            replace_selection(*r, {});
        } else if (r->start > 0) {
            // With no selection, the range is widened over the character before the caret and then
            // removed, so all bytes of that character go at once.
            r->start = previous_char(s, r->start);
            replace_selection(*r, {});
        } else {
            return false;
        }
        return true;
    case 127:  // forward delete
        if (r->end > r->start) {
            replace_selection(*r, {});
        } else if (r->end < int32_t(s.size())) {
            r->end = next_char(s, r->end);
            replace_selection(*r, {});
        } else {
            return false;
        }
        return true;
    case 28:  // left: a selection collapses to its start
        move_to(previous_char(s, moving), r->end > r->start ? r->start : previous_char(s, r->start));
        return false;
    case 29:  // right
        // Without extending, a selection of 2 to 5 puts the caret at 5, not at the character after
        // it.
        move_to(next_char(s, moving), r->end > r->start ? r->end : next_char(s, r->end));
        return false;
    case 30:  // up and down: the line above or below at the same horizontal place
    case 31: {
        QTextLayout layout;
        lay_out(*r, &layout);
        const int at = utf16_of(s, moving);
        const QTextLine line = layout.lineForTextPosition(at);
        // The target when there is no line to move to: up from the first line goes to the start of
        // the text and down from the last to its end.
        int32_t target = character == 30 ? 0 : int32_t(s.size());
        if (line.isValid()) {
            const int number = line.lineNumber() + (character == 30 ? -1 : 1);
            if (number >= 0 && number < layout.lineCount())
                target = byte_of(s, layout.lineAt(number).xToCursor(line.cursorToX(at)));
        }
        move_to(target, target);
        return false;
    }
    case 1:  // home
        move_to(0, 0);
        return false;
    case 4:  // end
        move_to(int32_t(s.size()), int32_t(s.size()));
        return false;
    default:
        break;
    }
    // The unsigned cast lets the lead bytes of multi-byte characters through where char is signed.
    // Control characters fail this test and are left to the one below.
    if (utf8 && *utf8 && uint8_t(utf8[0]) >= 32 && utf8[0] != 127) {
        replace_selection(*r, utf8);
        return true;
    }
    // Return and tab come in here as a single byte. Codes above 127 are left out, because one such
    // byte alone isn't valid UTF-8.
    if (character == 13 || character == 9 || (character >= 32 && character < 127)) {
        replace_selection(*r, std::string(1, char(character)));
        return true;
    }
    return false;
}

void text_edit_copy(int32_t record)
{
    const Record* r = rec(record);
    // An empty selection returns before the clear, so copying nothing keeps what is on the
    // clipboard.
    if (!r || r->end <= r->start) return;
    // Without the clear, the put would add the text to flavours left from an earlier copy.
    clipboard_clear();
    clipboard_put(kText, r->text.data() + r->start, size_t(r->end - r->start));
}

void text_edit_cut(int32_t record)
{
    text_edit_copy(record);
    text_edit_delete(record);
}

void text_edit_paste(int32_t record)
{
    Record* r = rec(record);
    std::string text;
    // If the clipboard has no text, the selection stays as it is.
    if (!r || !clipboard_get(kText, &text)) return;
    replace_selection(*r, text);
}

// The point is in the window's coordinates and the result is a byte offset.
int32_t text_edit_offset_at(int32_t record, Point local)
{
    const Record* r = rec(record);
    if (!r) return 0;
    QTextLayout layout;
    lay_out(*r, &layout);
    const qreal x = local.h - r->destination.left;
    const qreal y = local.v - r->destination.top;
    if (layout.lineCount() == 0) return 0;
    int number = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        if (y >= layout.lineAt(i).y()) number = i;
    return byte_of(r->text, layout.lineAt(number).xToCursor(x));
}

// The vertical result is the baseline of the line, not its top.
Point text_edit_point_of(int32_t record, int32_t offset)
{
    const Record* r = rec(record);
    if (!r) return {};
    QTextLayout layout;
    lay_out(*r, &layout);
    const int at = utf16_of(r->text, snap(r->text, offset));
    QTextLine line = layout.lineForTextPosition(at);
    // A position that belongs to no line is measured on the last one. With no lines at all, the
    // point is the destination's left edge and one font ascent down.
    if (!line.isValid() && layout.lineCount() > 0) line = layout.lineAt(layout.lineCount() - 1);
    Point p;
    p.h = int16_t(r->destination.left + (line.isValid() ? qRound(line.cursorToX(at)) : 0));
    p.v = int16_t(r->destination.top + (line.isValid() ? qRound(line.y() + line.ascent()) : QFontMetrics(detail::control_font()).ascent()));
    return p;
}

int16_t text_edit_line_height(int32_t)
{
    return int16_t(QFontMetrics(detail::control_font()).height());
}

int32_t text_edit_window(int32_t record)
{
    const Record* r = rec(record);
    return r ? r->window : 0;
}

int32_t text_edit_line_count(int32_t record)
{
    const Record* r = rec(record);
    if (!r) return 0;
    QTextLayout layout;
    lay_out(*r, &layout);
    // Empty text still counts as one line, while an unknown record gives 0 above.
    return std::max(1, layout.lineCount());
}

void text_edit_click(int32_t record, Point local, bool extend)
{
    Record* r = rec(record);
    if (!r) return;
    // These are shared by all records, so the record is compared too: clicks at the same offset in
    // two fields don't make a double click.
    static uint32_t last_ticks = 0;
    static int32_t last_record = 0;
    static int32_t last_offset = -1;
    const int32_t offset = text_edit_offset_at(record, local);
    const uint32_t now = ticks();
    // The unsigned difference stays correct when the tick counter wraps round to 0.
    if (!extend && record == last_record && offset == last_offset && now - last_ticks <= double_click_ticks()) {
        // A double click: the word around the offset.
        int32_t a = offset, b = offset;
        while (a > 0 && word_char(r->text[size_t(a - 1)])) --a;
        while (b < int32_t(r->text.size()) && word_char(r->text[size_t(b)])) ++b;
        // The range ends just after the word: in "foo bar" a double click at offset 5 selects 4 to
        // 7.
        select(*r, a, b);
        // No record has id 0, so a third quick click counts as a first one again.
        last_record = 0;
        text_edit_draw(record, Rgb{0, 0, 0});
        return;
    }
    last_ticks = now;
    last_record = record;
    last_offset = offset;
    // An extending click keeps the old anchor and moves the other end to the clicked offset.
    const int32_t anchor = extend ? r->anchor : offset;
    select(*r, anchor, offset);
    r->anchor = anchor;
    text_edit_draw(record, Rgb{0, 0, 0});
    // Follow the mouse until the button comes up.
    while (still_down()) {
        Event e;
        // The short timeout returns control even without an event, so the selection can follow the
        // mouse while the button is held.
        wait_next_event(mask_mouse_up, &e, 1, nullptr);
        // The record may have been disposed during the wait, so the pointer is looked up anew
        // before it is used.
        if (!(r = rec(record))) return;
        const int32_t to = text_edit_offset_at(record, global_to_local(r->window, mouse_global()));
        // Painting is skipped while the moving end stays on the same offset.
        if (to != (r->anchor == r->start ? r->end : r->start)) {
            select(*r, anchor, to);
            r->anchor = anchor;
            text_edit_draw(record, Rgb{0, 0, 0});
        }
        // Checked after the update, so the place where the button came up still counts.
        if (e.what == event_mouse_up) break;
    }
}

// Activating and deactivating change the flags without painting; the next draw shows the result.
void text_edit_activate(int32_t record)
{
    if (Record* r = rec(record)) {
        r->active = true;
        r->caret_on = true;
        r->caret_ticks = ticks();
    }
}

void text_edit_deactivate(int32_t record)
{
    if (Record* r = rec(record)) {
        r->active = false;
        r->caret_on = false;
    }
}

bool text_edit_active(int32_t record)
{
    const Record* r = rec(record);
    return r && r->active;
}

// Call this regularly, since the blink advances only here. It does nothing for an inactive record
// or one with a selection, neither of which shows a caret.
void text_edit_idle(int32_t record)
{
    Record* r = rec(record);
    if (!r || !r->active || r->end > r->start) return;
    const int flash = QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() : 1000;
    // The flash time is a whole on and off cycle in milliseconds, and the phase lasts half of it
    // in sixtieths of a second: 1000 gives 30 ticks. The minimum of 1 keeps a very short flash
    // time from giving 0.
    const uint32_t half = uint32_t(std::max(1, flash * 60 / 2000));
    const uint32_t now = ticks();
    if (now - r->caret_ticks < half) return;
    r->caret_ticks = now;
    r->caret_on = !r->caret_on;
    text_edit_draw(record, Rgb{0, 0, 0});
}

bool text_edit_caret_shown(int32_t record)
{
    const Record* r = rec(record);
    return r && r->active && r->start == r->end && r->caret_on;
}

void text_edit_draw(int32_t record, Rgb text_colour)
{
    const Record* r = rec(record);
    if (!r || !window_exists(r->window)) return;
    PixelBuffer b = window_backing(r->window);
    if (!b.pixels) return;
    // The image wraps the window's own pixels without copying them, so painting on it writes
    // straight to the backing.
    QImage image(b.pixels, b.width, b.height, b.row_bytes, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const QRect clip = to_q(r->view);
    p.setClipRect(clip);
    p.fillRect(clip, Qt::white);
    QTextLayout layout;
    lay_out(*r, &layout);
    QList<QTextLayout::FormatRange> selections;
    // The selection is highlighted only while the record is active; an inactive one keeps its
    // offsets but draws as plain text.
    if (r->active && r->end > r->start) {
        QTextLayout::FormatRange range;
        range.start = utf16_of(r->text, r->start);
        range.length = utf16_of(r->text, r->end) - range.start;
        range.format.setBackground(QColor(0x30, 0x8c, 0xc6));
        range.format.setForeground(Qt::white);
        selections << range;
    }
    // Colour channels are 16 bits wide and Qt takes 8, so 0xFFFF becomes 255.
    p.setPen(QColor(text_colour.red >> 8, text_colour.green >> 8, text_colour.blue >> 8));
    // Text starts at the destination's corner, while painting is clipped to the view. Shifting the
    // destination against the view therefore scrolls the text.
    const QPointF origin(r->destination.left, r->destination.top);
    layout.draw(&p, origin, selections);
    if (text_edit_caret_shown(record)) layout.drawCursor(&p, origin, utf16_of(r->text, r->start), 1);
    // Painting is finished before the window is asked to show the pixels.
    p.end();
    window_present(r->window, r->view);
}

// The caret is drawn by inverting pixels, so a second call with the same offset removes it again,
// provided nothing was painted in between. The record's active flag and blink phase play no part.
void text_edit_caret_invert(int32_t record, int32_t offset)
{
    const Record* r = rec(record);
    if (!r || !window_exists(r->window)) return;
    PixelBuffer b = window_backing(r->window);
    if (!b.pixels) return;
    QTextLayout layout;
    lay_out(*r, &layout);
    const int32_t snapped = snap(r->text, offset);
    const int at = utf16_of(r->text, snapped);
    const int line_height = QFontMetrics(detail::control_font()).height();
    int x = 0, top = 0, height = line_height;
    QTextLine line = layout.lineForTextPosition(at);
    if (!line.isValid() && layout.lineCount() > 0) line = layout.lineAt(layout.lineCount() - 1);
    if (line.isValid()) {
        x = qRound(line.cursorToX(at));
        top = qRound(line.y());
        height = qRound(line.height());
        const bool after_final_return = snapped == int32_t(r->text.size()) && !r->text.empty() &&
                                        (r->text.back() == '\r' || r->text.back() == '\n');
        // For "ab\r" the caret offset is 3. If the layout returns the line that starts at 0, the
        // caret has to go one line down; if it returns a line that starts at 3, that is already
        // the empty one and nothing is changed.
        if (after_final_return && line.textStart() < at) {
            // The layout keeps the return on its line; the caret goes to the empty one below.
            x = 0;
            top += height;
        }
    }
    const QRect caret(r->destination.left + x - 1, r->destination.top + top, 1, height);
    // The loop below writes to memory directly, so the rectangle must be cut to the backing's size
    // as well as to the view.
    const QRect shown = caret.intersected(to_q(r->view)).intersected(QRect(0, 0, b.width, b.height));
    if (shown.isEmpty()) return;
    // Colour channels only: the backing image stays opaque.
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(b.pixels) + size_t(y) * size_t(b.row_bytes));
        for (int px = shown.left(); px <= shown.right(); ++px) row[px] ^= 0x00FFFFFFu;
    }
    Rect changed;
    changed.top = int16_t(shown.top());
    changed.left = int16_t(shown.left());
    // QRect's bottom and right are the last pixels inside, while Rect's lie one past them: top 10
    // and height 16 give a bottom of 25, stored as 26.
    changed.bottom = int16_t(shown.bottom() + 1);
    changed.right = int16_t(shown.right() + 1);
    window_present(r->window, changed);
}

void text_field_frame_draw(int32_t window, const Rect& frame, bool focused, bool enabled)
{
    if (!window_exists(window)) return;
    PixelBuffer b = window_backing(window);
    if (!b.pixels) return;
    QImage image(b.pixels, b.width, b.height, b.row_bytes, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QStyle* s = field_style();
    QStyleOptionFrame o;
    o.rect = to_q(frame);
    o.palette = s->standardPalette();
    o.lineWidth = 1;
    o.midLineWidth = 0;
    o.state = QStyle::State_Sunken;
    // A disabled field also loses the active state, so the style draws it greyed.
    if (enabled) o.state |= QStyle::State_Enabled | QStyle::State_Active;
    if (focused) o.state |= QStyle::State_HasFocus;
    // The frame first; the focus ring is drawn around it, outside the text.
    s->drawPrimitive(QStyle::PE_FrameLineEdit, &o, &p);
    if (focused) {
        p.setPen(QPen(o.palette.color(QPalette::Highlight), 2));
        // Growing by 2 and shrinking by 1 puts the line one pixel outside the frame, and its width
        // of 2 then reaches from the frame's edge to two pixels out.
        p.drawRoundedRect(QRectF(to_q(frame).adjusted(-2, -2, 2, 2)).adjusted(1, 1, -1, -1), 2, 2);
    }
    p.end();
    Rect shown = frame;
    // The ring lies outside the frame, so the area shown is 3 pixels larger on each side, which
    // covers the ring's 2 with one to spare.
    shown.top = int16_t(shown.top - 3);
    shown.left = int16_t(shown.left - 3);
    shown.bottom = int16_t(shown.bottom + 3);
    shown.right = int16_t(shown.right + 3);
    window_present(window, shown);
}

} // namespace pl
