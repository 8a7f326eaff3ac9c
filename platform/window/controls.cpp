// The window layer's controls: kept in a table of their own, drawn with Fusion into
// the backing image of their window, hit-tested with the style's own geometry and
// tracked through the layer's event wait.
#include "pl_controls.h"
#include "pl_fonts_internal.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QSlider>
#include <QTextOption>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "pl_clock.h"
#include "pl_presenters.h"
#include "pl_qt_geometry.h"
#include "pl_resources.h"
#include "pl_text_edit.h"
#include "pl_window_internal.h"

namespace pl::detail {

// The controls' and fields' font: DejaVu Sans at 12 pixels, the same on every machine.
QFont control_font()
{
    static QString family;
    if (family.isEmpty()) {
        start(0, nullptr);
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        family = families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
    }
    QFont f(family);
    f.setPixelSize(12);
    return f;
}

} // namespace pl::detail

namespace pl {

namespace {

using detail::control_font;

using detail::from_q;
using detail::to_q;

struct Control {
    int32_t window = 0;
    Rect bounds;
    std::string title;
    bool visible = true;
    bool active = true;
    bool is_default = false;
    int16_t value = 0, minimum = 0, maximum = 0;
    int16_t definition = 0;
    int16_t kind = 0;  // the definition's kind
    int16_t page = 10;
    int16_t ticks = 0;  // a slider's tick marks
    int16_t menu = 0;   // a pop-up menu's menu
    int16_t title_width = 0;  // a pop-up menu's room for its title, left of the box
    uint8_t hilite = 0;
    intptr_t reference = 0;
    int32_t record = 0;     // an edit-text field's text
    bool focused = false;   // an edit-text field has the keyboard focus
    bool pending = false;   // changed in a window that draws its controls late, not drawn yet
};

std::map<int32_t, Control> g_controls;
int32_t g_next_control = 1;
// The windows whose controls are drawn when the window's image is next used, and
// whether any control waits to be drawn.
std::vector<int32_t> g_late_windows;
bool g_controls_pending = false;
QStyle* g_control_style = nullptr;

// The kind a definition number makes; -1 for none.
int16_t kind_of(int16_t definition)
{
    switch (definition) {
    case 0: case 8: return control_push_button;
    case 1: case 9: return control_check_box;
    case 2: case 10: return control_radio_button;
    case 16: case 386: return control_scroll_bar;
    case 32: case 33: case 34: case 40: return control_bevel_button;
    case 80: return control_progress_bar;
    case 144: return control_separator;
    case 160: case 168: return control_group_box;
    case 296: return control_static_text;
    case 96: return control_little_arrows;
    case 1008: case 1016: return control_popup_menu;
    case 280: return control_edit_text;
    default: return definition >= 48 && definition <= 63 ? int16_t(control_slider) : int16_t(-1);
    }
}

// Kinds whose value is held as given, not kept between minimum and maximum.
bool unclamped(const Control& c)
{
    return c.kind == control_static_text || c.kind == control_bevel_button;
}

Rect inset_of(const Rect& r, int16_t by)
{
    return Rect{int16_t(r.top + by), int16_t(r.left + by), int16_t(r.bottom - by), int16_t(r.right - by)};
}

// An edit-text field's text lies inside its frame; the record wraps at its width.
void edit_text_rects_set(const Control& c)
{
    const Rect text = inset_of(c.bounds, control_edit_text_text_inset);
    text_edit_rects_set(c.record, text, text);
}

// The box of a pop-up menu: right of its title's room.
QRect popup_box(const Control& c)
{
    QRect r = to_q(c.bounds);
    const int title = std::clamp<int>(c.title_width, 0, r.width());
    return r.adjusted(title, 0, 0, 0);
}

QStyle* style()
{
    if (!g_control_style) {
        start(0, nullptr);
        g_control_style = QStyleFactory::create(QStringLiteral("Fusion"));
    }
    return g_control_style;
}

const QPalette& palette()
{
    static QPalette p = style()->standardPalette();
    return p;
}


Control* ctl(int32_t id)
{
    auto it = g_controls.find(id);
    return it == g_controls.end() ? nullptr : &it->second;
}

bool enabled(const Control& c) { return c.active && c.hilite != control_hilite_inactive; }

bool horizontal(const Control& c)
{
    return (c.bounds.right - c.bounds.left) > (c.bounds.bottom - c.bounds.top);
}

// What a scroll bar and a slider share: the rectangle from the control's own top-left
// corner, the orientation, the range (an inverted one taken as empty) and the value.
QStyleOptionSlider range_option(const Control& c)
{
    QStyleOptionSlider o;
    o.rect = QRect(0, 0, c.bounds.right - c.bounds.left, c.bounds.bottom - c.bounds.top);
    o.palette = palette();
    o.orientation = horizontal(c) ? Qt::Horizontal : Qt::Vertical;
    o.minimum = c.minimum;
    o.maximum = c.maximum < c.minimum ? c.minimum : c.maximum;
    o.sliderPosition = o.sliderValue = c.value;
    o.singleStep = 1;
    o.pageStep = c.page > 0 ? c.page : 1;
    return o;
}

QStyle::State range_state(const QStyleOptionSlider& o, const Control& c)
{
    QStyle::State state = QStyle::State_None;
    if (enabled(c)) state |= QStyle::State_Enabled | QStyle::State_Active;
    if (o.orientation == Qt::Horizontal) state |= QStyle::State_Horizontal;
    return state;
}

// The style lays a scroll bar out from its own top-left corner: the option's rectangle
// starts at (0, 0), and points and painting are moved by the bounds' corner.
QStyleOptionSlider slider_option(const Control& c)
{
    QStyleOptionSlider o = range_option(c);
    o.subControls = QStyle::SC_All;
    o.state = range_state(o, c);
    switch (c.hilite) {
    case control_part_up: o.activeSubControls = QStyle::SC_ScrollBarSubLine; break;
    case control_part_down: o.activeSubControls = QStyle::SC_ScrollBarAddLine; break;
    case control_part_page_up: o.activeSubControls = QStyle::SC_ScrollBarSubPage; break;
    case control_part_page_down: o.activeSubControls = QStyle::SC_ScrollBarAddPage; break;
    case control_part_thumb: o.activeSubControls = QStyle::SC_ScrollBarSlider; break;
    default: o.activeSubControls = QStyle::SC_None; break;
    }
    if (o.activeSubControls != QStyle::SC_None) o.state |= QStyle::State_Sunken;
    return o;
}

// A slider laid out like a scroll bar from its own top-left corner; the minimum is at
// the left or the top. The tick marks sit below or right, above or left in the reverse
// direction.
QStyleOptionSlider slider_control_option(const Control& c)
{
    QStyleOptionSlider o = range_option(c);
    o.upsideDown = false;
    if (c.ticks > 1) {
        const bool reverse = (c.definition & 4) != 0;
        o.tickPosition = reverse ? QSlider::TicksAbove : QSlider::TicksBelow;
        const int span = o.maximum - o.minimum;
        o.tickInterval = span > 0 ? std::max(1, span / (c.ticks - 1)) : 1;
    }
    o.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (c.ticks > 1) o.subControls |= QStyle::SC_SliderTickmarks;
    o.state = range_state(o, c);
    if (c.hilite == control_part_thumb) {
        o.activeSubControls = QStyle::SC_SliderHandle;
        o.state |= QStyle::State_Sunken;
    }
    return o;
}

// The groove and the thumb of a scroll bar or slider, in the control's own coordinates.
void thumb_geometry(const Control& c, QRect* groove, QRect* thumb)
{
    if (c.kind == control_slider) {
        const QStyleOptionSlider o = slider_control_option(c);
        *groove = style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderGroove, nullptr);
        *thumb = style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, nullptr);
        return;
    }
    const QStyleOptionSlider o = slider_option(c);
    *groove = style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarGroove, nullptr);
    *thumb = style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, nullptr);
}

// The face of a default push button lies 4 pixels inside its bounds; the ring fills
// the band around it.
QRect button_face(const Control& c)
{
    QRect r = to_q(c.bounds);
    if (c.kind == control_push_button && c.is_default) r = r.adjusted(4, 4, -4, -4);
    return r;
}

// ---- The little arrows (definition 96) ----
// Two halves of one small button, the up arrow over the down arrow, split at
// top + height / 2. A held arrow steps once at the press, again after a pause of 18
// ticks (0.3 s), then every 6 ticks (0.1 s), as a held key repeats.

constexpr int32_t little_arrows_first_pause = 18;
constexpr int32_t little_arrows_pace = 6;

int16_t little_arrows_middle(const Control& c)
{
    return int16_t(c.bounds.top + (c.bounds.bottom - c.bounds.top) / 2);
}

int16_t little_arrows_part(const Control& c, Point local)
{
    return local.v < little_arrows_middle(c) ? control_part_up : control_part_down;
}

void little_arrows_paint(const Control& c, QPainter& p, bool on)
{
    const int16_t m = little_arrows_middle(c);
    const QRect halves[2] = {QRect(QPoint(c.bounds.left, c.bounds.top), QPoint(c.bounds.right - 1, m - 1)),
                             QRect(QPoint(c.bounds.left, m), QPoint(c.bounds.right - 1, c.bounds.bottom - 1))};
    for (int i = 0; i < 2; ++i) {
        const int16_t part = i == 0 ? control_part_up : control_part_down;
        QStyleOption o;
        o.rect = halves[i];
        o.palette = palette();
        o.state = on ? (QStyle::State_Enabled | QStyle::State_Active) : QStyle::State_None;
        o.state |= c.hilite == part ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &o, &p);
        o.rect = halves[i].adjusted(2, 1, -2, -1);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &o, &p);
    }
}

// Waits before the next step of a held arrow: the longer pause before the first repeat.
void little_arrows_wait(int32_t steps_taken)
{
    delay(steps_taken <= 1 ? little_arrows_first_pause : little_arrows_pace);
}

// ---- end of the little arrows ----

// A bevel button's content: small icon `id` (16 by 16, one bit a pixel, the left pixel
// in bit 7), centred in the face in the text colour.
void bevel_icon_paint(QPainter& p, const QRect& face, int16_t id, const QColor& colour)
{
    const res_entry* icon = res_find(0x5349434E, id);  // 'SICN'
    if (!icon || icon->data.size() < 32) return;
    const int left = face.left() + (face.width() - 16) / 2;
    const int top = face.top() + (face.height() - 16) / 2;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((uint8_t(icon->data[size_t(y * 2 + x / 8)]) >> (7 - x % 8)) & 1)
                p.fillRect(QRect(left + x, top + y, 1, 1), colour);
}

void paint(const Control& c, const QRegion& area)
{
    PixelBuffer b = window_backing(c.window);
    if (!b.pixels) return;
    QImage image(b.pixels, b.width, b.height, b.row_bytes, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setClipRegion(area);
    p.setFont(control_font());
    QStyle* s = style();
    const bool on = enabled(c);
    const bool pressed = c.hilite != 0 && c.hilite != control_hilite_inactive;
    switch (c.kind) {
    case control_push_button:
    case control_bevel_button: {
        QStyleOptionButton o;
        o.rect = button_face(c);
        o.palette = palette();
        // The style writes the title in the palette's current group: a disabled button
        // takes the disabled grey, as the desktop draws one.
        o.palette.setCurrentColorGroup(on ? QPalette::Active : QPalette::Disabled);
        o.fontMetrics = QFontMetrics(control_font());
        o.text = QString::fromStdString(c.title);
        o.state = on ? (QStyle::State_Enabled | QStyle::State_Active) : QStyle::State_None;
        // A toggling bevel button that is on stays pressed in.
        const bool in = pressed || (c.kind == control_bevel_button && c.value != 0);
        o.state |= in ? (QStyle::State_Sunken | QStyle::State_On) : QStyle::State_Raised;
        if (c.is_default) o.features |= QStyleOptionButton::DefaultButton;
        s->drawControl(QStyle::CE_PushButton, &o, &p);
        if (c.kind == control_bevel_button)
            bevel_icon_paint(p, o.rect, c.maximum,
                             palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        if (c.kind == control_push_button && c.is_default) {
            // The default ring: three pixels wide, rounded, in the highlight colour.
            p.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(on ? palette().color(QPalette::Active, QPalette::Highlight)
                        : palette().color(QPalette::Disabled, QPalette::Mid));
            pen.setWidth(3);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QRectF ring = QRectF(to_q(c.bounds)).adjusted(1.5, 1.5, -1.5, -1.5);
            p.drawRoundedRect(ring, 6, 6);
        }
        break;
    }
    case control_check_box:
    case control_radio_button: {
        QStyleOptionButton o;
        o.rect = to_q(c.bounds);
        o.palette = palette();
        // The style writes the label in the palette's current group, whatever the state:
        // an inactive box takes the inactive grey of the static texts beside it.
        o.palette.setCurrentColorGroup(on ? QPalette::Active : QPalette::Disabled);
        o.fontMetrics = QFontMetrics(control_font());
        o.text = QString::fromStdString(c.title);
        o.state = on ? (QStyle::State_Enabled | QStyle::State_Active) : QStyle::State_None;
        o.state |= c.value != 0 ? QStyle::State_On : QStyle::State_Off;
        if (pressed) o.state |= QStyle::State_Sunken;
        s->drawControl(c.kind == control_check_box ? QStyle::CE_CheckBox : QStyle::CE_RadioButton, &o, &p);
        break;
    }
    case control_scroll_bar: {
        const QStyleOptionSlider o = slider_option(c);
        p.translate(c.bounds.left, c.bounds.top);
        s->drawComplexControl(QStyle::CC_ScrollBar, &o, &p);
        break;
    }
    case control_little_arrows:
        little_arrows_paint(c, p, on);
        break;
    case control_popup_menu: {
        const QRect box = popup_box(c);
        if (!c.title.empty() && box.left() > c.bounds.left) {
            p.setPen(palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
            p.drawText(QRect(c.bounds.left, c.bounds.top, box.left() - c.bounds.left, box.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(c.title));
        }
        QStyleOptionComboBox o;
        o.rect = box;
        o.palette = palette();
        o.palette.setCurrentColorGroup(on ? QPalette::Active : QPalette::Disabled);
        o.fontMetrics = QFontMetrics(control_font());
        o.state = on ? (QStyle::State_Enabled | QStyle::State_Active) : QStyle::State_None;
        if (pressed) o.state |= QStyle::State_Sunken | QStyle::State_On;
        o.editable = false;
        o.frame = true;
        std::string text = c.value > 0 ? menu_item_text(c.menu, c.value) : std::string();
        // A separator is no text to show.
        if (text == "-") text.clear();
        o.currentText = QString::fromStdString(text);
        s->drawComplexControl(QStyle::CC_ComboBox, &o, &p);
        p.setPen(palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        s->drawControl(QStyle::CE_ComboBoxLabel, &o, &p);
        break;
    }
    case control_slider: {
        const QStyleOptionSlider o = slider_control_option(c);
        p.translate(c.bounds.left, c.bounds.top);
        s->drawComplexControl(QStyle::CC_Slider, &o, &p);
        break;
    }
    case control_progress_bar: {
        QStyleOptionProgressBar o;
        o.rect = to_q(c.bounds);
        o.palette = palette();
        o.minimum = c.minimum;
        o.maximum = c.maximum < c.minimum ? c.minimum : c.maximum;
        o.progress = c.value;
        o.textVisible = false;
        o.state = on ? (QStyle::State_Enabled | QStyle::State_Active) : QStyle::State_None;
        if (horizontal(c)) o.state |= QStyle::State_Horizontal;
        s->drawControl(QStyle::CE_ProgressBar, &o, &p);
        break;
    }
    case control_group_box: {
        // The frame's top line runs through the middle of the title, which stands on a
        // strip of the window's colour 8 pixels in from the left.
        const QRect r = to_q(c.bounds);
        const QFontMetrics metrics(control_font());
        const QString text = QString::fromStdString(c.title);
        const int half = text.isEmpty() ? 0 : metrics.height() / 2;
        // The style's own group frame leaves room for a title widget above it; this one
        // is drawn where the title's middle is: a light shade inside a mid-grey line.
        const QRect frame = r.adjusted(0, half, -1, -1);
        p.fillRect(frame, QColor(0, 0, 0, 8));
        p.setPen(palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::Mid));
        p.drawRect(frame);
        if (!text.isEmpty()) {
            const QRect label(r.left() + 8, r.top(), metrics.horizontalAdvance(text) + 8, metrics.height());
            p.fillRect(label, palette().color(QPalette::Active, QPalette::Window));
            p.setPen(palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
            p.drawText(label, Qt::AlignCenter, text);
        }
        break;
    }
    case control_separator: {
        // A sunken line across the middle of the longer side: dark, then light.
        const QRect r = to_q(c.bounds);
        const QColor dark = palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::Mid);
        const QColor light = palette().color(QPalette::Active, QPalette::Light);
        if (horizontal(c)) {
            const int y = r.top() + (r.height() - 1) / 2;
            p.fillRect(QRect(r.left(), y, r.width(), 1), dark);
            if (r.height() > 1) p.fillRect(QRect(r.left(), y + 1, r.width(), 1), light);
        } else {
            const int x = r.left() + (r.width() - 1) / 2;
            p.fillRect(QRect(x, r.top(), 1, r.height()), dark);
            if (r.width() > 1) p.fillRect(QRect(x + 1, r.top(), 1, r.height()), light);
        }
        break;
    }
    case control_static_text: {
        p.setPen(palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WordWrap);
        p.drawText(QRectF(to_q(c.bounds)), QString::fromStdString(c.title), option);
        break;
    }
    default:
        break;
    }
}

// An edit-text field: its frame, the focus ring while focused, then its text (grey
// when the field is inactive).
void edit_text_redraw(const Control& c)
{
    window_erase(c.window, c.bounds);
    const bool on = enabled(c);
    text_field_frame_draw(c.window, inset_of(c.bounds, control_edit_text_frame_inset), c.focused && on, on);
    text_edit_draw(c.record, on ? Rgb{0, 0, 0} : Rgb{32768, 32768, 32768});
    window_present(c.window, c.bounds);
}

// Where a redraw may touch: a group box stands behind the items it frames, so during
// an update it is drawn only inside the update area; items in it that the update leaves
// alone keep their pixels, and those it reaches are drawn after it.
QRegion redraw_area(const Control& c)
{
    QRegion area(to_q(c.bounds));
    if (c.kind != control_group_box) return area;
    const std::vector<Rect> updating = window_update_rects(c.window);
    if (updating.empty()) return area;
    QRegion update;
    for (const Rect& r : updating) update += to_q(r);
    return area & update;
}

bool draws_late(const Control& c)
{
    // An edit-text field keeps its caret and selection in step with its text, and a group
    // box is drawn against the update under way: both are drawn at once.
    if (c.kind == control_edit_text || c.kind == control_group_box) return false;
    return std::find(g_late_windows.begin(), g_late_windows.end(), c.window) != g_late_windows.end();
}

void redraw_now(const Control& c);

void redraw(Control& c)
{
    if (!c.visible || !window_exists(c.window)) return;
    if (!g_late_windows.empty() && draws_late(c)) {
        // The area is shown as changed now, so that the next look at the window paints
        // it; the pixels are drawn just before anything uses the window's image.
        c.pending = true;
        g_controls_pending = true;
        window_present(c.window, c.bounds);
        return;
    }
    redraw_now(c);
}

// A push button, a static text or a progress bar looks the same wherever it stands:
// what decides its pixels, drawn whole on its window's colour. Blended frames and laid
// out text make these the dearest things a dialog draws, and the same ones come back in
// every dialog and progress window.
struct control_look {
    int16_t kind = 0;
    int width = 0, height = 0;
    std::string title;
    int16_t value = 0, minimum = 0, maximum = 0;
    bool on = false, pressed = false, is_default = false;
    QRgb background = 0;
    bool operator==(const control_look&) const = default;
};
constexpr size_t kControlLooksKept = 24;
std::vector<std::pair<control_look, QImage>> g_control_looks;  // newest last

// The control's look when it is one of those kinds and drawn whole inside its window's
// image; false otherwise (a bar with no range runs the style's busy animation).
bool control_look_of(const Control& c, const QRegion& area, control_look* look)
{
    const bool bar = c.kind == control_progress_bar && c.maximum > c.minimum;
    if (c.kind != control_push_button && c.kind != control_static_text && !bar) return false;
    const detail::Window* w = detail::win(c.window);
    const QRect r = to_q(c.bounds);
    if (!w || w->backing.isNull() || area != QRegion(r) || !w->backing.rect().contains(r)) return false;
    look->kind = c.kind;
    look->width = r.width();
    look->height = r.height();
    look->title = c.title;
    if (bar) {
        look->value = c.value;
        look->minimum = c.minimum;
        look->maximum = c.maximum;
    }
    look->on = enabled(c);
    look->pressed = c.hilite != 0 && c.hilite != control_hilite_inactive;
    look->is_default = c.is_default;
    look->background = w->background.rgba();
    return true;
}

void redraw_now(const Control& c)
{
    if (!c.visible || !window_exists(c.window)) return;
    if (c.kind == control_edit_text) {
        edit_text_redraw(c);
        return;
    }
    const QRegion area = redraw_area(c);
    if (area.isEmpty()) return;
    control_look look;
    const bool keeps_look = control_look_of(c, area, &look);
    if (keeps_look) {
        // What waits in the window is drawn first, as a paint would; that may draw other
        // controls, and so change the looks kept, before this one is looked up.
        detail::controls_pending_draw(c.window);
        for (auto it = g_control_looks.begin(); it != g_control_looks.end(); ++it) {
            if (!(it->first == look)) continue;
            QPainter p(&detail::win(c.window)->backing);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(c.bounds.left, c.bounds.top, it->second);
            p.end();
            std::rotate(it, it + 1, g_control_looks.end());
            window_present(c.window, c.bounds);
            return;
        }
    }
    for (const QRect& r : area) window_erase(c.window, from_q(r));
    paint(c, area);
    if (keeps_look) {
        if (g_control_looks.size() == kControlLooksKept) g_control_looks.erase(g_control_looks.begin());
        g_control_looks.emplace_back(look, detail::win(c.window)->backing.copy(to_q(c.bounds)));
    }
    for (const QRect& r : area) window_present(c.window, from_q(r));
}

int16_t part_at(const Control& c, Point local)
{
    if (!c.visible || !enabled(c) || !rect_contains(c.bounds, local)) return control_part_none;
    switch (c.kind) {
    case control_push_button:
        return button_face(c).contains(QPoint(local.h, local.v)) ? control_part_button : control_part_none;
    case control_bevel_button:
        return control_part_button;
    case control_check_box:
    case control_radio_button:
        return control_part_check_box;
    case control_little_arrows:
        return little_arrows_part(c, local);
    case control_popup_menu:
        return popup_box(c).contains(QPoint(local.h, local.v)) ? control_part_menu : control_part_none;
    case control_edit_text:
        return control_part_edit_text;
    case control_scroll_bar: {
        const QStyleOptionSlider o = slider_option(c);
        const QPoint at(local.h - c.bounds.left, local.v - c.bounds.top);
        switch (style()->hitTestComplexControl(QStyle::CC_ScrollBar, &o, at)) {
        case QStyle::SC_ScrollBarSubLine: return control_part_up;
        case QStyle::SC_ScrollBarAddLine: return control_part_down;
        case QStyle::SC_ScrollBarSubPage: return control_part_page_up;
        case QStyle::SC_ScrollBarAddPage: return control_part_page_down;
        case QStyle::SC_ScrollBarSlider: return control_part_thumb;
        default: return control_part_none;
        }
    }
    case control_slider: {
        // The whole track is the thumb's: a press away from it brings the thumb there.
        const QStyleOptionSlider o = slider_control_option(c);
        const QPoint at(local.h - c.bounds.left, local.v - c.bounds.top);
        const QStyle::SubControl sc = style()->hitTestComplexControl(QStyle::CC_Slider, &o, at);
        return sc == QStyle::SC_SliderHandle || sc == QStyle::SC_SliderGroove ? control_part_thumb
                                                                              : control_part_none;
    }
    default:
        return control_part_none;
    }
}

// The value that puts the thumb's start at `position` along the bar, `grab` pixels
// behind the point where it was taken.
int16_t thumb_value(const Control& c, Point local, int grab)
{
    QRect groove, thumb;
    thumb_geometry(c, &groove, &thumb);
    const bool h = horizontal(c);
    const int span = h ? groove.width() - thumb.width() : groove.height() - thumb.height();
    const int pos = (h ? local.h - c.bounds.left - groove.left() : local.v - c.bounds.top - groove.top()) - grab;
    const int maximum = c.maximum < c.minimum ? c.minimum : c.maximum;
    return int16_t(QStyle::sliderValueFromPosition(c.minimum, maximum, pos, span < 0 ? 0 : span));
}

int16_t clamp_value(const Control& c, int32_t v)
{
    if (v < c.minimum) v = c.minimum;
    if (v > c.maximum) v = c.maximum;
    return int16_t(v);
}

} // namespace

int32_t control_create(int32_t window, const Rect& bounds, const std::string& title, bool visible, int16_t value,
                       int16_t minimum, int16_t maximum, int16_t definition, intptr_t reference)
{
    const int16_t kind = kind_of(definition);
    if (kind < 0 || !window_exists(window)) return 0;
    Control c;
    c.window = window;
    c.bounds = bounds;
    c.title = title;
    c.visible = visible;
    c.value = value;
    c.minimum = minimum;
    c.maximum = maximum;
    c.definition = definition;
    c.kind = kind;
    c.reference = reference;
    if (kind == control_popup_menu) {
        c.menu = minimum;
        c.title_width = maximum;
        c.minimum = 1;
        c.maximum = menu_item_count(minimum);
    }
    if (kind == control_slider && (definition & 2) != 0) {
        c.ticks = value;
        c.value = minimum;
    }
    if (kind == control_edit_text) {
        // The field starts empty; its text comes through control_title_set.
        c.title.clear();
        c.record = text_edit_create(window, bounds, bounds);
        if (!c.record) return 0;
        edit_text_rects_set(c);
    }
    const int32_t id = g_next_control++;
    g_controls[id] = c;
    if (visible) redraw(g_controls[id]);
    return id;
}

void control_dispose(int32_t control)
{
    if (const Control* c = ctl(control); c && c->record) text_edit_dispose(c->record);
    g_controls.erase(control);
}

bool control_exists(int32_t control) { return ctl(control) != nullptr; }

void controls_reset()
{
    for (const auto& [id, c] : g_controls)
        if (c.record) text_edit_dispose(c.record);
    g_controls.clear();
    g_control_looks.clear();
    g_late_windows.clear();
    g_controls_pending = false;
}

void controls_draw_late(int32_t window, bool late)
{
    const auto at = std::find(g_late_windows.begin(), g_late_windows.end(), window);
    if (late) {
        if (at == g_late_windows.end()) g_late_windows.push_back(window);
        return;
    }
    if (at == g_late_windows.end()) return;
    detail::controls_pending_draw(window);
    g_late_windows.erase(at);
}

void controls_dispose_of_window(int32_t window)
{
    if (const auto at = std::find(g_late_windows.begin(), g_late_windows.end(), window); at != g_late_windows.end())
        g_late_windows.erase(at);
    for (auto it = g_controls.begin(); it != g_controls.end();) {
        if (it->second.window != window) {
            ++it;
            continue;
        }
        if (it->second.record) text_edit_dispose(it->second.record);
        it = g_controls.erase(it);
    }
}

int32_t control_window(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->window : 0;
}

int16_t control_definition(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->definition : int16_t(-1);
}

intptr_t control_reference(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->reference : 0;
}

void control_reference_set(int32_t control, intptr_t reference)
{
    if (Control* c = ctl(control)) c->reference = reference;
}

void control_draw(int32_t control)
{
    if (Control* c = ctl(control)) redraw(*c);
}

void control_show(int32_t control)
{
    Control* c = ctl(control);
    if (!c || c->visible) return;
    c->visible = true;
    redraw(*c);
}

void control_hide(int32_t control)
{
    Control* c = ctl(control);
    if (!c || !c->visible) return;
    c->visible = false;
    c->pending = false;
    if (window_exists(c->window)) window_erase(c->window, c->bounds);
}

bool control_visible(int32_t control)
{
    const Control* c = ctl(control);
    return c && c->visible;
}

void control_hilite(int32_t control, uint8_t state)
{
    Control* c = ctl(control);
    if (!c || c->hilite == state) return;
    c->hilite = state;
    redraw(*c);
}

uint8_t control_hilite_get(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->hilite : uint8_t(0);
}

void control_activate(int32_t control)
{
    Control* c = ctl(control);
    if (!c || c->active) return;
    c->active = true;
    redraw(*c);
}

void control_deactivate(int32_t control)
{
    Control* c = ctl(control);
    if (!c || !c->active) return;
    c->active = false;
    redraw(*c);
}

bool control_active(int32_t control)
{
    const Control* c = ctl(control);
    return c && c->active;
}

void control_value_set(int32_t control, int16_t value)
{
    Control* c = ctl(control);
    if (!c) return;
    if (!unclamped(*c)) value = clamp_value(*c, value);
    if (c->value == value) return;
    c->value = value;
    redraw(*c);
}

int16_t control_value(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->value : int16_t(0);
}

void control_minimum_set(int32_t control, int16_t minimum)
{
    Control* c = ctl(control);
    if (!c || c->minimum == minimum) return;
    c->minimum = minimum;
    if (c->value < minimum && !unclamped(*c)) c->value = minimum;
    redraw(*c);
}

int16_t control_minimum(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->minimum : int16_t(0);
}

void control_maximum_set(int32_t control, int16_t maximum)
{
    Control* c = ctl(control);
    if (!c || c->maximum == maximum) return;
    c->maximum = maximum;
    if (c->value > maximum && maximum >= c->minimum && !unclamped(*c)) c->value = maximum;
    redraw(*c);
}

int16_t control_maximum(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->maximum : int16_t(0);
}

void control_title_set(int32_t control, const std::string& title)
{
    Control* c = ctl(control);
    if (!c) return;
    if (c->kind == control_edit_text) {
        text_edit_text_set(c->record, title.data(), title.size());
        redraw(*c);
        return;
    }
    if (c->title == title) return;
    c->title = title;
    redraw(*c);
}

std::string control_title(int32_t control)
{
    const Control* c = ctl(control);
    if (c && c->kind == control_edit_text) return text_edit_text(c->record);
    return c ? c->title : std::string();
}

void control_default_set(int32_t control, bool is_default)
{
    Control* c = ctl(control);
    if (!c || c->is_default == is_default) return;
    c->is_default = is_default;
    redraw(*c);
}

bool control_default(int32_t control)
{
    const Control* c = ctl(control);
    return c && c->is_default;
}

Rect control_bounds(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->bounds : Rect{};
}

void control_move(int32_t control, int16_t left, int16_t top)
{
    Control* c = ctl(control);
    if (!c) return;
    if (c->visible && window_exists(c->window)) window_erase(c->window, c->bounds);
    const int16_t width = int16_t(c->bounds.right - c->bounds.left), height = int16_t(c->bounds.bottom - c->bounds.top);
    c->bounds = Rect{top, left, int16_t(top + height), int16_t(left + width)};
    if (c->record) edit_text_rects_set(*c);
    redraw(*c);
}

void control_size(int32_t control, int16_t width, int16_t height)
{
    Control* c = ctl(control);
    if (!c) return;
    if (c->visible && window_exists(c->window)) window_erase(c->window, c->bounds);
    c->bounds.bottom = int16_t(c->bounds.top + height);
    c->bounds.right = int16_t(c->bounds.left + width);
    if (c->record) edit_text_rects_set(*c);
    redraw(*c);
}

int32_t control_edit_text_record(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->record : 0;
}

void control_keyboard_focus_set(int32_t control, bool focused)
{
    Control* c = ctl(control);
    if (!c || c->kind != control_edit_text || c->focused == focused) return;
    c->focused = focused;
    if (focused) text_edit_activate(c->record);
    else text_edit_deactivate(c->record);
    redraw(*c);
}

bool control_keyboard_focused(int32_t control)
{
    const Control* c = ctl(control);
    return c && c->focused;
}

bool control_edit_text_key(int32_t control, uint8_t character, const char* utf8, bool extend)
{
    Control* c = ctl(control);
    // Whether the field may take keys is its owner's to judge; the window's activation
    // can come after keys already on their way.
    if (!c || c->kind != control_edit_text || !c->focused) return false;
    const bool changed = text_edit_key(c->record, character, utf8, extend);
    redraw(*c);
    return changed;
}

void control_edit_text_click(int32_t control, Point local, bool extend)
{
    Control* c = ctl(control);
    if (!c || c->kind != control_edit_text || !enabled(*c)) return;
    const int32_t record = c->record;
    text_edit_click(record, local, extend);
    // The mouse was followed through the event wait: the control may have gone.
    if ((c = ctl(control)) != nullptr) redraw(*c);
}

void controls_idle(int32_t window)
{
    for (const auto& [id, c] : g_controls)
        if (c.window == window && c.kind == control_edit_text && c.focused && c.visible && enabled(c))
            text_edit_idle(c.record);
}

void control_page_set(int32_t control, int16_t page)
{
    if (Control* c = ctl(control)) c->page = page;
}

int16_t control_find_part(int32_t control, Point local)
{
    const Control* c = ctl(control);
    return c ? part_at(*c, local) : int16_t(control_part_none);
}

int32_t control_find(int32_t window, Point local, int16_t* part)
{
    int32_t found = 0;
    int16_t found_part = 0;
    // Later controls lie on top of earlier ones.
    for (const auto& [id, c] : g_controls) {
        if (c.window != window || !c.visible || !rect_contains(c.bounds, local)) continue;
        found = id;
        found_part = part_at(c, local);
    }
    if (part) *part = found_part;
    return found;
}

int16_t control_track(int32_t control, Point start, ControlAction action, void* user)
{
    Control* c = ctl(control);
    if (!c) return 0;
    const int16_t part = part_at(*c, start);
    if (part == control_part_none) return 0;
    if (c->kind == control_edit_text) {
        control_edit_text_click(control, start, false);
        return part;
    }
    const int32_t window = c->window;
    if (c->kind == control_popup_menu) {
        // The menu pops up over the box with the current item marked under the pointer.
        const QRect box = popup_box(*c);
        control_hilite(control, uint8_t(part));
        const Point at = local_to_global(window, Point{int16_t(box.top()), int16_t(box.left())});
        const int16_t current = c->value;
        const int16_t chosen = present_popup_menu(c->menu, at, current);
        Event up;
        event_get(mask_mouse_up, &up);
        c = ctl(control);
        if (!c) return 0;
        if (chosen > 0) {
            c->value = chosen;
            redraw(*c);
        }
        control_hilite(control, 0);
        return part;
    }
    int grab = 0;
    bool jump = false;
    if (part == control_part_thumb) {
        QRect groove, thumb;
        thumb_geometry(*c, &groove, &thumb);
        const QPoint at(start.h - c->bounds.left, start.v - c->bounds.top);
        if (c->kind == control_slider && !thumb.contains(at)) {
            // A press on a slider's track takes the thumb by its middle.
            grab = horizontal(*c) ? thumb.width() / 2 : thumb.height() / 2;
            jump = true;
        } else {
            grab = horizontal(*c) ? at.x() - thumb.left() : at.y() - thumb.top();
        }
    }
    const bool repeats = part >= control_part_up && part <= control_part_page_down;
    const bool arrows = c->kind == control_little_arrows;
    int32_t steps = 0;
    Point mouse = start;
    bool over = true;
    for (bool first = true;; first = false) {
        if (arrows && !first) {
            little_arrows_wait(steps);
            if (!still_down()) break;
            mouse = global_to_local(window, mouse_global());
        }
        c = ctl(control);
        if (!c) return 0;  // the action disposed it
        if (part == control_part_thumb) {
            const int16_t v = thumb_value(*c, mouse, grab);
            if ((!first || jump) && v != c->value) {
                control_value_set(control, v);
                if (action) action(control, part, user);
            }
            control_hilite(control, uint8_t(part));
        } else {
            over = part_at(*c, mouse) == part;
            control_hilite(control, over ? uint8_t(part) : uint8_t(0));
            if (over && (repeats || action)) {
                ++steps;
                if (action) {
                    action(control, part, user);
                } else if (repeats) {
                    const int16_t step = (part == control_part_up || part == control_part_down) ? 1 : c->page;
                    int32_t sign = (part == control_part_up || part == control_part_page_up) ? -1 : 1;
                    if (arrows) sign = -sign;  // the up arrow counts up
                    control_value_set(control, clamp_value(*c, c->value + sign * step));
                }
            }
        }
        if (!still_down()) break;
        Event e;
        wait_next_event(mask_mouse_up, &e, 1, nullptr);
        if (e.what == event_mouse_up) {
            mouse = global_to_local(window, e.where);
            break;
        }
        mouse = global_to_local(window, mouse_global());
    }
    // The release: a pending mouse-up is the end of this press.
    Event up;
    if (event_get(mask_mouse_up, &up)) mouse = global_to_local(window, up.where);
    c = ctl(control);
    if (!c) return 0;
    int16_t result;
    if (part == control_part_thumb) {
        const int16_t v = thumb_value(*c, mouse, grab);
        if (v != c->value) {
            control_value_set(control, v);
            if (action) action(control, part, user);
        }
        result = part;
    } else {
        result = part_at(*c, mouse) == part ? part : int16_t(0);
        if (result && c->kind == control_bevel_button && (c->minimum & control_bevel_toggles)) {
            c->value = c->value ? 0 : 1;
            redraw(*c);
        }
    }
    control_hilite(control, 0);
    return result;
}

int16_t control_popup_menu_get(int32_t control)
{
    const Control* c = ctl(control);
    return c && c->kind == control_popup_menu ? c->menu : int16_t(0);
}

int16_t control_ticks(int32_t control)
{
    const Control* c = ctl(control);
    return c ? c->ticks : int16_t(0);
}

bool theme_element_paint(int16_t element, int16_t state, const PixelBuffer& into)
{
    if (!into.pixels || into.width <= 0 || into.height <= 0) return false;
    if (element != theme_window_header && element != theme_list_header && element != theme_bevel_button)
        return false;
    QImage image(into.pixels, into.width, into.height, into.row_bytes, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().color(QPalette::Active, QPalette::Window));
    QPainter p(&image);
    const QRect r(0, 0, into.width, into.height);
    QStyle::State st = state == 0 ? QStyle::State_None : (QStyle::State_Enabled | QStyle::State_Active);
    if (state == 2) st |= QStyle::State_Sunken;
    else st |= QStyle::State_Raised;
    if (element == theme_bevel_button) {
        QStyleOptionButton o;
        o.rect = r;
        o.palette = palette();
        o.state = st;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &o, &p);
        return true;
    }
    QStyleOptionHeader o;
    o.rect = r;
    o.palette = palette();
    o.state = st | QStyle::State_Horizontal;
    o.orientation = Qt::Horizontal;
    o.position = QStyleOptionHeader::OnlyOneSection;
    style()->drawControl(QStyle::CE_HeaderSection, &o, &p);
    return true;
}

bool theme_brush_color(int16_t brush, Rgb* color)
{
    QColor q;
    switch (brush) {
    case 1: case 3: q = palette().color(QPalette::Active, QPalette::Window); break;
    case 2: q = palette().color(QPalette::Inactive, QPalette::Window); break;
    case 9: q = palette().color(QPalette::Active, QPalette::AlternateBase); break;
    case 10: q = palette().color(QPalette::Active, QPalette::Base); break;
    case -3: q = palette().color(QPalette::Active, QPalette::Highlight); break;
    default: return false;
    }
    if (color) *color = Rgb{uint16_t(q.red() * 257), uint16_t(q.green() * 257), uint16_t(q.blue() * 257)};
    return true;
}

bool theme_text_color(int16_t text, Rgb* color)
{
    QColor q;
    switch (text) {
    case 1: case 9: q = palette().color(QPalette::Active, QPalette::WindowText); break;
    case 2: case 10: q = palette().color(QPalette::Disabled, QPalette::WindowText); break;
    default: return false;
    }
    if (color) *color = Rgb{uint16_t(q.red() * 257), uint16_t(q.green() * 257), uint16_t(q.blue() * 257)};
    return true;
}

} // namespace pl

namespace pl::detail {

void controls_pending_draw(int32_t window)
{
    if (!g_controls_pending) return;
    bool left = false;
    for (auto& [id, c] : g_controls) {
        if (!c.pending) continue;
        if (c.window != window) {
            left = true;
            continue;
        }
        // Cleared first: drawing it uses the window's image, which draws what is pending.
        c.pending = false;
        redraw_now(c);
    }
    g_controls_pending = left;
}

void controls_pending_draw_all()
{
    if (!g_controls_pending) return;
    std::vector<int32_t> windows;
    for (const auto& [id, c] : g_controls)
        if (c.pending && std::find(windows.begin(), windows.end(), c.window) == windows.end())
            windows.push_back(c.window);
    for (int32_t window : windows) controls_pending_draw(window);
}

} // namespace pl::detail
