// The control panel window: its items, its target, its refresh and its keys.
#include "cpw_control_panel_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cm_command_mgr.h"
#include "da_dance_animate.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dw_dance_window.h"
#include "dw_dance_window_listeners.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pf_preferences.h"
#include "pl_controls.h"
#include "slv_slider_view.h"
#include "smc_small_controls.h"
#include "tev_text_edit_view.h"
#include "ut_utilities.h"
#include "vi_view_item.h"
#include "vic_view_item_class.h"
#include "vw_view_window.h"

namespace {

// Commands of the buttons.
constexpr int16_t kCommandPlay = 20;
constexpr int16_t kCommandStop = 21;
constexpr int16_t kCommandFirstFrame = 22;
constexpr int16_t kCommandNextFrame = 23;
constexpr int16_t kCommandPreviousFrame = 24;
constexpr int16_t kCommandContinuousPlay = 25;
constexpr int16_t kCommandLastFrame = 53;

// Icons.
constexpr int16_t kIconFirst = 4650;
constexpr int16_t kIconContinuous = 2300;
constexpr int16_t kIconFast = 2100;
constexpr int16_t kIconSlow = 2101;

constexpr int16_t kDocumentLayer = 32000;
constexpr int16_t kFieldTextSize = 9;
// The tempo slider's position for the normal tempo: it converts to exactly 1.0, and it is shown
// when the target has no dance.
constexpr int32_t kTempoMiddle = 49;

// Answers a pointer into the preference record itself, or null when there is no record or it is
// shorter than the structure, so that no field is read past its end. Callers fetch it anew for
// each use.
const PF_PREFERENCES_TYPE* general_preferences()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return nullptr;
    return reinterpret_cast<const PF_PREFERENCES_TYPE*>(*record);
}

// Negative ids are sorted out first, so the -1 of target_document can be passed straight in.
bool is_dance(int32_t document) { return document >= 0 && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE; }

int32_t target_document(int32_t target) { return target >= 0 ? vw_view_window_document_id_get_f(target) : -1; }

// A button that, with its repeat flag set, tells its parent again and again while it
// is held down.
class cpb_transport_button_class : public icb_icon_button_class {
public:
    // Without the repeat flag or a control, the ordinary icon button handles the click. Otherwise
    // one message goes out at the press and further ones from repeat_step while the mouse is held.
    // It answers 0 when the button is hidden, disabled or missed.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override
    {
        if (!repeat_get_f() || !control_) return icb_icon_button_class::click_f(point, modifiers, when);
        if (!visable_f() || !enable_get_f()) return 0;
        // The control layer's point takes the vertical coordinate first.
        const pl::Point p{point->y, point->x};
        if (pl::control_find_part(control_, p) == pl::control_part_none) return 0;
        // The first step at the press; the held button adds one step a tick at most,
        // however fast the tracking loop turns.
        parent_message_send_f(0, 0);
        // Starting from the tick of the press keeps the tracking loop from adding a second step
        // within that same tick.
        int32_t last_step = ut_ticks_get_f();
        pl::control_track(control_, p, repeat_step, &last_step);
        return 1;
    }

private:
    static void repeat_step(int32_t control, int16_t part, void* user)
    {
        // While the pointer is off the button nothing is sent; stepping goes on when it returns
        // with the mouse still down.
        if (part == pl::control_part_none) return;
        auto* last_step = static_cast<int32_t*>(user);
        const int32_t now = ut_ticks_get_f();
        if (now == *last_step) return;
        *last_step = now;
        // The callback is static and has no button of its own; the control's reference leads back
        // to the view.
        if (auto* view = reinterpret_cast<ve_view_class*>(pl::control_reference(control)))
            view->parent_message_send_f(0, 0);
    }
};

// The frame number field: whole numbers, or times and relative entries of a dance.
class cpf_frame_field_class : public tev_text_edit_view {
public:
    // The bounds count frames from 1, as the user sees them, and refresh_contents sets them from
    // the target.
    int32_t minimum_ = 1;
    int32_t maximum_ = 1;

    // A whole number within the field's range.
    bool whole_number_get_f(int32_t* value)
    {
        char text[64] = {};
        string_get(text, sizeof text);
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        // The whole text must be a number: an empty field, "12a" and signed entries such as "+5"
        // are refused. With bounds of 1 to 240, "240" is taken and "241" is not.
        if (end == text || *end != 0 || text[0] == '+' || text[0] == '-') return false;
        if (v < minimum_ || v > maximum_) return false;
        *value = int32_t(v);
        return true;
    }
};

icb_icon_button_class* button_make(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                   int16_t right, int16_t icon, int16_t command, bool repeat, uint8_t toggle)
{
    auto* button = new cpb_transport_button_class;
    // The initialiser answers nonzero on failure; the half-made button is then disposed of and the
    // caller gets null.
    if (button->icon_button_init_e(parent, id, top, left, bottom, right, icon, 1, toggle, "", 0, 1)) {
        button->dispose();
        return nullptr;
    }
    button->command_number_set(command);
    button->repeat_set(repeat ? 1 : 0);
    return button;
}

uint8_t continuous_play_value()
{
    const PF_PREFERENCES_TYPE* p = general_preferences();
    return p && p->continuous_play ? 1 : 0;
}

// The panel follows the dances through the protocol's notices: whatever changed, it
// shows its target again (the target is found anew, so a change in another dance costs
// one refresh and shows nothing different). A frame shown during playback moves only
// its frame field and slider.
class cpl_control_panel_listener_class : public dw_dance_listener_intf {
public:
    void frame_changed(int32_t, int32_t, int32_t) override { cp_control_panel_update(); }
    void selection_changed(int32_t, int32_t, DS_DANCE_SELECTION_TYPE_STRUCT**) override {}
    void dancers_changed(int32_t) override {}
    void number_of_frames_changed(int32_t, int32_t) override { cp_control_panel_update(); }
    bool playback_frame_shown(int32_t frame) override
    {
        // The answer says whether a panel took the frame, so it is false while no panel is open.
        cpw_control_panel_window_class* panel = cpw_control_panel_window_get_f();
        if (!panel) return false;
        return cpw_control_panel_frame_number_change(vw_id_get_f(panel), frame);
    }
};

// The listener is registered by address, so it has static lifetime and holds no state; its methods
// look the panel up each time.
cpl_control_panel_listener_class g_listener;

} // namespace

// ---- the tempo scale ----

int32_t cp_control_panel_tempo_to_slider_f(float tempo)
{
    // The scale ends at 0.1 and 10: a stored tempo of 0 (or anything off the scale) is
    // shown at the nearer end rather than taken through the logarithm.
    double t = double(tempo);
    // Written as a negated comparison so that a tempo that is not a number also lands at 0.1.
    if (!(t >= 0.1)) t = 0.1;
    if (t > 10.0) t = 10.0;
    // The scale is logarithmic over two decades: 0.1 gives 0, 1.0 gives half the maximum rounded
    // down, and 10 gives the maximum.
    const double v = std::floor((std::log10(t) + 1.0) / 2.0 * CP_TEMPO_SLIDER_MAX);
    return int32_t(v < 0 ? 0 : v > CP_TEMPO_SLIDER_MAX ? CP_TEMPO_SLIDER_MAX : v);
}

// The inverse of the scale: position 0 gives 0.1 and the maximum gives 10. A maximum of 0 or less,
// as on a slider without a range, is replaced by the full one so that the division is defined.
float cp_control_panel_slider_to_tempo_f(int32_t value, int32_t maximum)
{
    if (maximum <= 0) maximum = CP_TEMPO_SLIDER_MAX;
    // The middle position is answered exactly, because rounding down on the way to the slider
    // would otherwise bring a tempo of 1.0 back slightly changed.
    if (value == kTempoMiddle) return 1.0f;
    return float(std::pow(10.0, double(value) / double(maximum) * 2.0 - 1.0));
}

// ---- the window ----

vwc_view_window_class* cpw_control_panel_window_class_new_f() { return new cpw_control_panel_window_class; }

// Looks the window up on every call instead of remembering it, so a closed panel gives null. A
// window of that kind with an object of another class gives null too.
cpw_control_panel_window_class* cpw_control_panel_window_get_f()
{
    const int32_t index = vw_view_window_find_f(-1, CP_WINDOW_KIND, -2, 1);
    return index >= 0 ? dynamic_cast<cpw_control_panel_window_class*>(vw_view_window_obj_get_f(index)) : nullptr;
}

// Builds the items from top to bottom, places the window and then fills it from the target. A
// failed item ends the building early, which is why refresh_contents tests for the items it needs.
void cpw_control_panel_window_class::create_e()
{
    struct Button { int16_t id, left, icon, command; bool repeat; icb_icon_button_class** field; } buttons[] = {
        {CP_ITEM_FIRST, 5, kIconFirst, kCommandFirstFrame, false, &first_button_},
        {CP_ITEM_PREVIOUS, 42, kIconFirst + 1, kCommandPreviousFrame, true, &previous_button_},
        {CP_ITEM_STOP, 79, kIconFirst + 2, kCommandStop, false, &stop_button_},
        {CP_ITEM_NEXT, 116, kIconFirst + 3, kCommandNextFrame, true, &next_button_},
        {CP_ITEM_PLAY, 153, kIconFirst + 4, kCommandPlay, false, &play_button_},
        {CP_ITEM_LAST, 190, kIconFirst + 5, kCommandLastFrame, false, &last_button_},
    };
    // The buttons are 30 wide and start 37 apart: the first covers 5 to 35, the second 42 to 72.
    // Only the previous and next buttons repeat while held.
    for (const Button& b : buttons) {
        *b.field = button_make(this, b.id, 5, b.left, 35, int16_t(b.left + 30), b.icon, b.command, b.repeat, 0);
        if (!*b.field) return;
    }
    frame_slider_ = slv_slider_view_class::slider_view_create_f(this, CP_ITEM_FRAME_SLIDER, 40, 6, 54, 182, "");
    auto* field = new cpf_frame_field_class;
    if (field->text_edit_view_init_e(this, CP_ITEM_FRAME_FIELD, 40, 191, 53, 220, "", 1)) {
        field->dispose();
        return;
    }
    field->text_size_set(kFieldTextSize);
    frame_field_ = field;
    tempo_slider_ =
        slv_slider_view_class::slider_view_create_extended_f(this, CP_ITEM_TEMPO_SLIDER, 56, 23, 80, 165, "", 3, 1);
    if (!tempo_slider_) return;
    // The tempo slider has no range until refresh_contents finds a target and gives it one.
    tempo_slider_->range_change(0, 0);
    continuous_button_ =
        button_make(this, CP_ITEM_CONTINUOUS, 58, 192, 72, 210, kIconContinuous, kCommandContinuousPlay, false, 1);
    if (!continuous_button_) return;
    if (general_preferences()) continuous_button_->value_set(continuous_play_value());
    siv_small_icon_view::small_icon_view_create_f(this, CP_ITEM_SLOW_ICON, 56, 6, 72, 22, kIconSlow, 0, 0);
    siv_small_icon_view::small_icon_view_create_f(this, CP_ITEM_FAST_ICON, 56, 166, 72, 182, kIconFast, 0, 0);

    // The window layer gives an empty rectangle a real one before the window exists,
    // so whether a placement was kept is read from the preferences that keep it.
    const PF_PREFERENCES_TYPE* preferences = general_preferences();
    const bool placed = preferences && preferences->control_panel_rect.left != preferences->control_panel_rect.right;
    size_set(220, 81);
    if (!placed) {
        // No stored placement: the bottom right of the main screen.
        gm_2d_rect_type main{};
        // Keeps 15 pixels free at both edges: on a screen ending at 1920 by 1080 the window goes
        // to 1685, 984.
        gm_screen_rect_get(&main);
        move(int16_t(main.right - 220 - 15), int16_t(main.bottom - 81 - 15));
    }
    gm_2d_rect_type children{};
    childrens_bounds_get(&children);
    // The final size follows the items actually made, with 6 pixels to spare at the right and 2 at
    // the bottom.
    size_set(int16_t(children.right + 6), int16_t(children.bottom + 2));
    refresh_contents();
}

void cpw_control_panel_window_class::dispose() { vwc_view_window_class::dispose(); }
void cpw_control_panel_window_class::activate() { vwc_view_window_class::activate(); }
void cpw_control_panel_window_class::deactivate() { vwc_view_window_class::deactivate(); }
bool cpw_control_panel_window_class::restore_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return vwc_view_window_class::restore_e(record);
}
bool cpw_control_panel_window_class::save_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return vwc_view_window_class::save_e(record);
}

void cpw_control_panel_window_class::enable_handle()
{
    ven_view_enclosure_class::enable_handle();
    // Runs after the enclosure's own handling, so that the state of the items that depend on a
    // target is decided here last.
    refresh_contents();
}

bool cpw_control_panel_window_class::field_focused_f()
{
    return frame_field_ && frame_field_->keyboard_focus_get_f();
}

void cpw_control_panel_window_class::field_focus_clear()
{
    if (field_focused_f()) frame_field_->keyboard_focus_clear_f(1);
}

// Brings the items in line with the target window. Text and slider positions are written only
// where they differ, so a refresh that finds nothing new leaves them alone; it can therefore be
// called on any notice.
void cpw_control_panel_window_class::refresh_contents()
{
    // May be called before the items exist or after a creation that stopped early; then there is
    // nothing to fill.
    if (!frame_field_ || !frame_slider_ || !tempo_slider_) return;
    const int32_t target = cpw_control_panel_target_window_get_f();
    if (target == -1) {
        // Without a target the frame field disappears and both sliders lose their range and are
        // disabled. The continuous play button is left as it is, since it shows a preference and
        // not a dance.
        frame_field_->hide();
        for (slv_slider_view_class* slider : {frame_slider_, tempo_slider_}) {
            slider->range_change(0, 0);
            slider->enable_change(0);
        }
        return;
    }
    const int32_t last = cp_control_panel_slider_max_get_f();
    const int32_t frame = dw_dance_window_current_frame_get_f(target);
    frame_field_->show();
    auto* field = static_cast<cpf_frame_field_class*>(frame_field_);
    // A field with the keyboard focus holds what the user is typing, and this refresh may come
    // from that very typing, so its text is left alone.
    if (!field_focused_f()) {
        char shown[32] = {}, text[32] = {};
        std::snprintf(text, sizeof text, "%d", int(frame + 1));
        frame_field_->string_get(shown, sizeof shown);
        if (std::strcmp(shown, text) != 0) frame_field_->string_set_e(text);
    }
    field->minimum_ = 1;
    // Frames count from 0 inside and from 1 in the field: a last frame of 239 allows entries from
    // 1 to 240.
    field->maximum_ = last + 1;
    if (continuous_button_) continuous_button_->enable_change(1);
    frame_slider_->enable_change(1);
    // The maximum is set before the value, so that the new frame is placed on the range it belongs
    // to.
    if (frame_slider_->max_get_f() != last) frame_slider_->max_set(last);
    if (frame_slider_->value_get_f() != frame) frame_slider_->value_change(frame);
    tempo_slider_->enable_change(1);
    if (tempo_slider_->max_get_f() != CP_TEMPO_SLIDER_MAX) tempo_slider_->max_set(CP_TEMPO_SLIDER_MAX);
    const int32_t document = target_document(target);
    const int32_t tempo = is_dance(document) ? cp_control_panel_tempo_to_slider_f(dn_dance_tempo_get_f(document))
                                             : kTempoMiddle;
    if (tempo_slider_->value_get_f() != tempo) tempo_slider_->value_change(tempo);
}

// The short way used during playback: it neither looks for the target nor touches ranges or tempo.
// The frame counts from 0, so 11 is shown as 12, and a field being edited keeps its text.
void cpw_control_panel_window_class::frame_number_show(int32_t frame)
{
    if (frame_field_ && !field_focused_f()) {
        char text[32] = {};
        std::snprintf(text, sizeof text, "%d", int(frame + 1));
        frame_field_->string_set_e(text);
    }
    if (frame_slider_ && frame_slider_->value_get_f() != frame) frame_slider_->value_change(frame);
}

int32_t cpw_control_panel_window_class::childs_message_f(ve_view_class* child, int32_t, int32_t)
{
    auto* item = dynamic_cast<vic_view_item_class*>(child);
    // Items with a command are served first and need no target here; -1 marks an item without one.
    if (item && item->command_number_get_f() != -1) {
        // The focus goes first, because refresh_contents does not rewrite a focused field and the
        // frame the command leads to would not be shown in it.
        field_focus_clear();
        cm_command_execute(item->command_number_get_f());
        return 0;
    }
    const int32_t target = cpw_control_panel_target_window_get_f();
    if (target == -1 || !child) return 0;
    if (child == tempo_slider_) {
        const int32_t document = target_document(target);
        // Moving the tempo slider changes nothing when the target's document is not a dance.
        if (is_dance(document))
            dn_dance_tempo_set(document,
                               cp_control_panel_slider_to_tempo_f(tempo_slider_->value_get_f(), tempo_slider_->max_get_f()));
    } else if (child == frame_slider_) {
        // Given up before the frame changes, so that the refresh that follows can write the new
        // number into the field.
        field_focus_clear();
        dw_dance_window_current_frame_set_all(target, frame_slider_->value_get_f());
    }
    return 0;
}

// Reads the field as a frame counted from 0 and leaves the result untouched when it answers false.
// Other documents than dances take plain whole numbers only, so absolute_only makes a difference
// for dances alone.
bool cpw_control_panel_window_class::field_frame_get_f(int32_t target, bool absolute_only, int32_t* frame)
{
    const int32_t document = target_document(target);
    if (!is_dance(document)) {
        int32_t number = 0;
        if (!static_cast<cpf_frame_field_class*>(frame_field_)->whole_number_get_f(&number)) return false;
        *frame = number - 1;
        return true;
    }
    char text[64] = {};
    frame_field_->string_get(text, sizeof text);
    bool valid = false, relative = false, is_time = false;
    // The current frame is passed along as the base for relative entries.
    const int32_t f = dn_dance_time_string_to_frame_number_f(
        document, text, dw_dance_window_current_frame_get_f(target), &valid, &relative, &is_time);
    if (!valid || (absolute_only && relative)) return false;
    *frame = f;
    return true;
}

uint8_t cpw_control_panel_window_class::key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when)
{
    // The keys below have their special meaning only while the frame field has the focus.
    if (!field_focused_f()) return vwc_view_window_class::key(character, key_code, modifiers, when);
    const int32_t target = cpw_control_panel_target_window_get_f();
    if (target == -1) return 0;
    int32_t frame = 0;
    if (character == 13 || character == 3) {
        // Return and Enter take what was typed, relative entries ("+5") included.
        if (field_frame_get_f(target, false, &frame)) {
            dw_dance_window_current_frame_set_all(target, frame);
            return 1;
        }
        // An entry that a dance cannot read is swallowed here with the text left for correction;
        // for other documents the key goes on to the window.
        if (is_dance(target_document(target))) return 1;
        return vwc_view_window_class::key(character, key_code, modifiers, when);
    }
    int16_t command = -1;
    switch (character) {
    // '=' steps forward like '>'. '+' is not among these keys, because it begins a relative entry.
    case '>': case '=': command = kCommandNextFrame; break;
    case '<': command = kCommandPreviousFrame; break;
    case '[': case '{': command = kCommandFirstFrame; break;
    case ']': case '}': command = kCommandLastFrame; break;
    default: break;
    }
    if (command != -1) {
        cm_command_execute(command);
        return 1;
    }
    // The window must take the key first, since the field is read afterwards with the new
    // character in it. Typing "12" into an empty field of a long enough dance thus goes to frame 1
    // and then to frame 12, as the user counts them.
    const uint8_t handled = vwc_view_window_class::key(character, key_code, modifiers, when);
    // An absolute entry moves at once; a relative one waits for Return or Enter.
    if (field_frame_get_f(target, true, &frame)) dw_dance_window_current_frame_set_all(target, frame);
    return handled;
}

// ---- the target ----

int32_t cpw_control_panel_target_window_get_f()
{
    int32_t window = dn_dance_animate_view_window_find_f(-1);
    if (window == -1) window = vw_view_window_find_layer_f(-1, -1, -2, 1, kDocumentLayer);
    if (window == -1) window = vw_view_window_find_f(-1, DW_KIND_STAGE, -2, 1);
    if (window == -1) return -1;
    switch (vw_view_window_kind_get_f(window)) {
    case DW_KIND_STAGE:
    case DW_KIND_TIMELINE:
    case DW_KIND_STANCE_EDIT:
    case DW_KIND_PICTURES:
        return window;
    default:
        // Other kinds count as well when their object belongs to the dance window class.
        return dw_dance_window_class_member_f(vw_view_window_obj_get_f(window)) ? window : -1;
    }
}

int32_t cp_control_panel_slider_max_get_f()
{
    const int32_t target = cpw_control_panel_target_window_get_f();
    if (target == -1) return 0;
    const int32_t document = target_document(target);
    if (is_dance(document)) {
        const int32_t frames = dn_dance_number_of_frames_get_f(document);
        // Frames count from 0, so 240 frames give 239; an empty dance gives 0 and not -1.
        return frames > 0 ? frames - 1 : 0;
    }
    return dw_dance_window_last_key_frame_get_f(target);
}

// ---- calls from the other windows ----

void cp_control_panel_update()
{
    if (cpw_control_panel_window_class* panel = cpw_control_panel_window_get_f()) panel->refresh_contents();
}

bool cpw_control_panel_frame_number_change(int32_t window, int32_t frame)
{
    auto* panel = dynamic_cast<cpw_control_panel_window_class*>(vw_view_window_obj_get_f(window));
    // Both the class and the window kind must match, so the id of any other window is refused and
    // nothing is changed.
    if (!panel || vw_view_window_kind_get_f(window) != CP_WINDOW_KIND) return false;
    panel->frame_number_show(frame);
    return true;
}

void cp_control_panel_continuous_play_draw()
{
    cpw_control_panel_window_class* panel = cpw_control_panel_window_get_f();
    // Reads the preference again, so the preference has to be changed before this call.
    if (panel && panel->continuous_button_) panel->continuous_button_->value_change(continuous_play_value());
}

// The thumb is a square as high as the item, so it travels over the width less one side. In an
// item 100 wide and 14 high with a maximum of 10, value 5 puts its left edge at 86 * 5 / 10 = 43.
// False, with the rectangle untouched, when the item is no control or has no range.
bool cp_control_panel_slider_thumb_rect_value_get(ve_view_class* item, gm_2d_rect_type* rect, int32_t value)
{
    auto* control = dynamic_cast<ctv_control_view*>(item);
    if (!control || !rect) return false;
    const int32_t maximum = control->max_get_f();
    if (maximum <= 0) return false;
    gm_2d_rect_type bounds{};
    item->bounds_get(&bounds);
    const int32_t side = bounds.bottom - bounds.top;
    const int32_t left = bounds.left + ((bounds.right - bounds.left) - side) * value / maximum;
    *rect = {bounds.top, int16_t(left), bounds.bottom, int16_t(left + side)};
    return true;
}

// ---------------------------------------------------------------------------------
// The older items of the panel: continuous play and tempo, served by their kinds'
// message tables. No window of this program places them.

namespace {

constexpr int16_t kIconTempoSlow = 2101, kIconTempoFast = 2100;
constexpr int16_t kTempoEndWidth = 16;

// The tempo of the front dance that shows a window; 0 when there is none.
float front_dance_tempo_get_f(int32_t* document_out)
{
    // Walks the windows from the start of the order and stops at the first whose document is a
    // dance; each search continues from the window found before.
    for (int32_t w = vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 1); w != -1;
         w = vw_view_window_find_f(-1, -1, w, 1)) {
        const int32_t document = vw_view_window_document_id_get_f(w);
        if (!is_dance(document)) continue;
        if (document_out) *document_out = document;
        return dn_dance_tempo_get_f(document);
    }
    // Gives the caller -1 as well, because the tempo of 0 alone does not say which document was
    // meant.
    if (document_out) *document_out = -1;
    return 0.0f;
}

int32_t continuous_play_draw(ve_view_class* item, void*)
{
    gm_2d_rect_type bounds{};
    item->bounds_get(&bounds);
    gm_2d_rect_frame(&bounds);
    // The 16-pixel icon sits in the lower left corner: in an item from 0 to 20 it covers 4 to 20
    // vertically.
    gm_2d_rect_type icon{int16_t(bounds.bottom - 16), bounds.left, bounds.bottom, int16_t(bounds.left + 16)};
    gm_small_icon_plot(kIconContinuous, &icon);
    if (continuous_play_value()) {
        // The inversion stays one pixel inside the item, so the frame drawn above remains visible
        // when continuous play is on.
        gm_2d_rect_type inside{int16_t(bounds.top + 1), int16_t(bounds.left + 1), int16_t(bounds.bottom - 1),
                               int16_t(bounds.right - 1)};
        gm_2d_rect_invert(&inside);
    }
    return 0;
}

int32_t continuous_play_click(ve_view_class* item, void*)
{
    auto* i = dynamic_cast<vic_view_item_class*>(item);
    if (i && i->command_number_get_f() != -1) cm_command_execute(i->command_number_get_f());
    return 0;
}

// The scale of a tempo item: c = height - 5, from left + 16 + c to right - 16 - c.
struct tempo_scale {
    // c is both the height of the triangular thumb and half its width; from and to are where its
    // tip stands at the two ends of the scale.
    int16_t c, from, to;
};
tempo_scale tempo_scale_get(const gm_2d_rect_type& b)
{
    // An item 21 high and 200 wide from 0 gives c = 16, from = 32 and to = 168, which leaves room
    // for the end icons and half a thumb at either side.
    const int16_t c = int16_t(b.bottom - b.top - 5);
    return {c, int16_t(b.left + kTempoEndWidth + c), int16_t(b.right - kTempoEndWidth - c)};
}

int32_t tempo_clear(ve_view_class* item, void* block)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    gm_2d_rect_type r{};
    // With a parameter block only the rectangle it names is cleared, without one the whole item.
    if (p)
        r = p->clear.rect;
    else
        item->bounds_get(&r);
    gm_2d_rect_clear(&r);
    return 0;
}

int32_t tempo_draw(ve_view_class* item, void*)
{
    gm_2d_rect_type b{};
    item->bounds_get(&b);
    const tempo_scale s = tempo_scale_get(b);
    const int16_t middle = int16_t((b.top + b.bottom) / 2);
    gm_2d_move_to(s.from, middle);
    gm_2d_line_to(s.to, middle);
    // Marks stand at both ends and in the middle, which are the tempos 0.1, 10 and 1.
    for (int16_t x : {s.from, int16_t((s.from + s.to) / 2), s.to}) {
        gm_2d_move_to(x, middle);
        gm_2d_line_to(x, int16_t(middle - 3));
    }
    gm_2d_rect_type slow{b.top, b.left, int16_t(b.top + 16), int16_t(b.left + 16)};
    gm_2d_rect_type fast{b.top, int16_t(b.right - 16), int16_t(b.top + 16), b.right};
    gm_small_icon_plot(kIconTempoSlow, &slow);
    gm_small_icon_plot(kIconTempoFast, &fast);
    const float tempo = front_dance_tempo_get_f(nullptr);
    // No dance gives 0, for which there is no logarithm: the scale is then drawn without a thumb.
    if (!(tempo > 0.0f)) return 0;
    // Uses the same logarithmic scale as the slider: between 32 and 168 a tempo of 1 puts the tip
    // at 32 + 0.5 * 136 = 100.
    const int16_t apex = int16_t(s.from + (std::log10(double(tempo)) + 1.0) / 2.0 * (s.to - s.from));
    gm_2d_polygon_type** thumb = gm_2d_polygon_create_f(4);
    if (!thumb) return 0;
    gm_2d_point_type* points = gm_2d_polygon_points_f(thumb);
    points[0] = {middle, apex};
    points[1] = {int16_t(middle + s.c), int16_t(apex - s.c)};
    points[2] = {int16_t(middle + s.c), int16_t(apex + s.c)};
    // The fourth point repeats the first and closes the triangle.
    points[3] = points[0];
    gm_2d_polygon_rect_calc(thumb);
    gm_2d_polygon_fill(thumb);
    gm_2d_polygon_dispose(thumb);
    return 0;
}

int32_t tempo_click(ve_view_class* item, void* block)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    int32_t document = -1;
    front_dance_tempo_get_f(&document);
    // The dance is chosen once at the press, so the whole drag changes the same document.
    if (!p || document < 0) return 0;
    gm_2d_rect_type b{};
    item->bounds_get(&b);
    const tempo_scale s = tempo_scale_get(b);
    const int32_t length = (b.right - kTempoEndWidth) - (b.left + kTempoEndWidth) - 2 * s.c;
    // The track is divided into steps of 10 pixels; a track shorter than one step is refused,
    // because the step count is a divisor below.
    if (length / 10 <= 0) return 0;
    gm_2d_point_type at = p->mouse.point;
    for (;;) {
        // The thumb centred under the pointer, kept on the track.
        int32_t offset = at.x - s.c - (b.left + kTempoEndWidth);
        offset = std::max<int32_t>(0, std::min<int32_t>(offset, length));
        // Both divisions are in whole numbers, which makes the tempo move in steps. On a track of
        // 105 there are 10 steps: offset 50 is step 5, so the exponent is 0 and the tempo 1.
        const double exponent = 2.0 * double(offset / 10) / double(length / 10) - 1.0;
        dn_dance_tempo_set(document, float(std::pow(10.0, exponent)));
        // Redrawn within the loop so that the thumb follows the pointer during the drag.
        item->update(1);
        // Tested after the first setting, so a single short click also changes the tempo.
        if (!gm_mouse_still_down_f()) break;
        gm_mouse_get(&at);
    }
    return 0;
}

} // namespace

// The record with message -1 ends the table and must stay last.
const FN_TABLE_RECORD_TYPE cn_continuous_play_view_item_function_table[] = {
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&continuous_play_draw)},
    {VI_MESSAGE_CLICK, reinterpret_cast<fn_function_ptr_type>(&continuous_play_click)},
    {-1, nullptr},
};

const FN_TABLE_RECORD_TYPE tp_control_panel_tempo_item_function_table[] = {
    {VI_MESSAGE_CLEAR, reinterpret_cast<fn_function_ptr_type>(&tempo_clear)},
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&tempo_draw)},
    {VI_MESSAGE_CLICK, reinterpret_cast<fn_function_ptr_type>(&tempo_click)},
    {-1, nullptr},
};

// Makes the panel known to the other layers: its window class, its dance listener and the tables
// of the older items. It must run before a panel window is created, as the class function set here
// is what makes one.
void cp_control_panel_install()
{
    vw_class_function_new_set(CP_WINDOW_KIND, cpw_control_panel_window_class_new_f);
    dw_dance_listener_add(&g_listener);
    vi_function_table_set(CN_ITEM_KIND, cn_continuous_play_view_item_function_table);
    vi_function_table_set(TP_ITEM_KIND, tp_control_panel_tempo_item_function_table);
}
