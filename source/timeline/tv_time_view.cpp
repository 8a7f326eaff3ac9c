// The time view: its settings record, its layout and everything it draws.
#include "tv_time_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "clr_color.h"
#include "cm_command_mgr.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "dsg_dance_selection_grid.h"
#include "dt_data_ordered.h"
#include "dtd_dictionary.h"
#include "dw_dance_window.h"
#include "dwn_dance_window_notes.h"
#include "tev_text_edit_view.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "ky_key_frame.h"
#include "hms_human_skeleton.h"
#include "kyd_key_frame_draw.h"
#include "pf_preferences.h"
#include "rb_rotate_bar.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "skd_skeleton_draw.h"
#include "snp_snap.h"
#include "st_strings.h"
#include "ut_utilities.h"
#include "vi_view_item.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"

// Set by scroll_setup and cleared by the next draw of a time view. That draw touches the control
// panel window if one is found, so the panel is refreshed after a scroll and not at each drawing.
bool tv_scrolled = false;

namespace {

constexpr int16_t kTextSize = 9;
// The timeline's zoom bar starts at the same 50; the two have to be changed together.
constexpr int16_t kDefaultCellWidth = 50;
constexpr int16_t kChannel = TV_CHANNEL_HEIGHT;
constexpr int32_t kNotesKind = 33;
constexpr int16_t kLabelList = 1310;
constexpr int16_t kTimeCaption = 17010;
constexpr int16_t kSnapCommand = 220;
constexpr int16_t kPatternNormal = 1;
constexpr int16_t kPatternAfterLastKey = 23;
constexpr int16_t kBackgroundHeader = 30;
constexpr int16_t kBackgroundList = 29;
constexpr int16_t kTextColour = 9;
constexpr int16_t kModeCopy = 8;
constexpr int16_t kModeHighlight = 50;
constexpr int16_t kWindowKindControlPanel = 7;
constexpr int32_t kAfterAll = KY_FRAME_AFTER_ALL;

const gm_color_type kRed{65535, 0, 0, 0};
const gm_color_type kLightGrey{52438, 52438, 52438, 0};
const gm_color_type kBlack{0, 0, 0, 0};

// Describes the record field by field in stored order, with the pad characters keeping the shorts
// on even offsets. The last fields can be absent from older, shorter records, which is why readers
// compare the record's size before using them. A new field therefore belongs at the end.
const dtd_field_entry_type TV_TIME_VIEW_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "short", "old_cell_width", nullptr},
    {1, short_dtd_type, "short", "old_cell_height", nullptr},
    {1, short_dtd_type, "short", "view", nullptr},
    {1, short_dtd_type, "short", "old_left_margin", nullptr},
    {1, short_dtd_type, "short", "old_top_margin", nullptr},
    {4, short_dtd_type, "short", "range_rect", nullptr},
    {1, short_dtd_type, "short", "letters_base_line_offset", nullptr},
    {1, short_dtd_type, "short", "note_lines", nullptr},
    {1, short_dtd_type, "short", "note_height", nullptr},
    {1, boolean_dtd_type, "boolean", "show_jumps_and_turns", nullptr},
    {1, char_dtd_type, "char", "pad1", nullptr},
    {1, short_dtd_type, "short", "zoom", nullptr},
    {1, short_dtd_type, "short", "body_height", nullptr},
    {1, short_dtd_type, "short", "max_origin", nullptr},
    {1, boolean_dtd_type, "boolean", "show_angle_values", nullptr},
    {1, char_dtd_type, "char", "pad2", nullptr},
    {1, short_dtd_type, "short", "order", nullptr},
    {1, short_dtd_type, "short", "angles_y_origin", nullptr},
    {1, short_dtd_type, "short", "new_view", nullptr},
    {1, short_dtd_type, "short", "drawing_style", nullptr},
    {1, short_dtd_type, "short", "cell_width", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

// Screen positions are worked out in 32 bits and narrowed here. Without the limit a column 50000
// pixels to the right would wrap round to -15536 and could be drawn on the wrong side. Stopping at
// 32000 also leaves room for small offsets added later.
int16_t s16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32000, 32000)); }

void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    gm_2d_move_to(s16(x1), s16(y1));
    gm_2d_line_to(s16(x2), s16(y2));
}

// The text is cut to 127 characters. text_width cuts in the same way, so what is measured is what
// gets drawn.
void text_at(int32_t x, int32_t y, const char* text)
{
    char copy[128];
    std::snprintf(copy, sizeof copy, "%s", text);
    gm_2d_move_to(s16(x), s16(y));
    gm_2d_str_draw(copy);
}

int16_t text_width(const char* text)
{
    char copy[128];
    std::snprintf(copy, sizeof copy, "%s", text);
    return gm_2d_str_measure_f(copy);
}

// The id of the dancer's last live key of a kind before every frame; -1 without one.
int32_t last_key_of(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = dancer ? dt_data_field_hndl_get_f(dancer, kind) : nullptr;
    if (!keys) return -1;
    // Searching downward from one below kAfterAll passes over an element stored at kAfterAll
    // itself, which would otherwise count as the last key and leave no column after it.
    const int32_t index = dt_data_element_index_equal_or_less_get_f(keys, kAfterAll - 1);
    if (index < 0) return -1;
    return reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(keys, index))->id;
}

} // namespace

// ---- pure layout ----

TV_LAYOUT_TYPE tv_time_view_layout_get_f(const TV_TIME_VIEW_TYPE* s, int16_t cw, int16_t line_height, int16_t ascent,
                                         int16_t jumps, int16_t orientations)
{
    // Works from its arguments alone, so calculate_f measures the text and the figures first. With
    // columns of 50 and a note height of 24, a plain row is 50 + 24 + 5 = 79 pixels plus four
    // channels.
    TV_LAYOUT_TYPE l{};
    l.note_height = int16_t(s->note_lines * line_height);
    l.max_origin = 0;
    l.body_height = s->body_height;
    int32_t ch = 0;
    // From 20 pixels on a figure is drawn in a body area as high as the column is wide. Narrower
    // columns show body keys as marks in a channel of their own, hence five channels in the other
    // branch. calculate_f, tv_channel_origin_get_f and row_draw test the same 20 and have to
    // change with it.
    if (cw >= 20) {
        l.body_height = cw;
        ch = cw + l.note_height + 4 * kChannel;
        const int16_t view = s->new_view;
        // View 2 gets no extra room for jumps, and calculate_f does not measure them for it
        // either.
        if (s->show_jumps_and_turns && view != 2) {
            ch += jumps;
            l.max_origin = jumps;
        }
        ch += 5;
    } else {
        ch = l.note_height + 5 * kChannel + 5;
    }
    l.angles_y_origin = s->angles_y_origin;
    if (s->show_angle_values) {
        ch += orientations * ascent;
        // The values go between the body and the channels. With columns of 50, notes of 24, no
        // jumps and 3 orientations at an ascent of 9, the row is 106 plus four channels; taking
        // off 27, 24 and the channels leaves 55, just below the body and its gap of 5.
        l.angles_y_origin = int16_t(ch - orientations * ascent - l.note_height - 4 * kChannel);
    }
    l.cell_height = s16(ch);
    // Two header lines of line_height + 2 each. headers_draw places its two rules by the same sum,
    // so the first row begins right under the second rule.
    l.top_margin = int16_t(2 * line_height + 4);
    l.left_margin = TV_NAMES_WIDTH;
    return l;
}

// Finds the smallest number of columns between labels that keeps them apart. With columns of 10, 4
// digits and a zero 5 wide, a label takes 24 pixels and (10 + 24 - 3) / 10 = 3, so labels stand 30
// pixels apart. With columns of 50 the step is 1.
int32_t tv_frame_label_step_get_f(int16_t cw, int32_t digits, int16_t zero_width)
{
    if (cw <= 0) return 1;
    const int32_t w = digits * (zero_width + 1);
    return std::max<int32_t>(1, (cw + w - 3) / cw);
}

// Starts like the frame step, then rounds a step larger than fpm / 60 up to a multiple of it, so
// the labels fall on even times. With columns of 1, t of 40 and fpm of 1800, the first step is 38
// and f is 30, which gives 60. A rate that 60 does not divide keeps the plain step.
int32_t tv_time_label_step_get_f(int16_t cw, int32_t t, int32_t fpm)
{
    if (cw <= 0) return 1;
    int32_t s = std::max<int32_t>(1, (t + cw - 3) / cw);
    if (fpm > 0 && fpm % 60 == 0) {
        const int32_t f = fpm / 60;
        if (s > f) s = (s + f - 1) / f * f;
    }
    return s;
}

// Gives the y from which row_draw counts its channels: locations at 12 below it, heights at 24,
// turns at 36 and snaps at 48. In tall rows it is counted up from the notes, so body, jumps and
// angle values can grow above it. In narrow columns it is fixed at y + 4, and the body marks sit
// on the origin itself.
int32_t tv_channel_origin_get_f(int32_t y, int16_t cw, int16_t ch, int16_t note_height)
{
    if (cw >= 20) return y + ch - note_height - 4 * kChannel - 2 - 10;
    return y + 14 - 10;
}

// Pure white is replaced because it would vanish on a white ground. The test is exact: a colour
// with one component at 65534 is kept.
bool tv_dancer_drawn_black_f(const gm_color_type* c, bool two_colours)
{
    return two_colours || (c->red == 65535 && c->green == 65535 && c->blue == 65535);
}

// ---- registration ----

void tv_time_view_types_register()
{
    dtd_type_table_register("TV_TIME_VIEW_TYPE", TV_TIME_VIEW_TYPE_dtd_type);
}

// Null for a null item or one of another class. The message handlers and the procedural functions
// lean on this and then do nothing or answer 0.
tv_time_view_class* tv_time_view_of(ve_view_class* item) { return dynamic_cast<tv_time_view_class*>(item); }

namespace {

int32_t message_zoom(ve_view_class* item, void* block)
{
    tv_time_view_class* view = tv_time_view_of(item);
    auto* b = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    // The limit keeps the width at 1 or more, since it serves as a divisor, and within 16 bits.
    if (view && b) view->cell_width_change(int16_t(std::clamp<int32_t>(b->zoom.value, 1, 32000)));
    return 0;
}

int32_t message_selection_show(ve_view_class* item, void*)
{
    if (tv_time_view_class* view = tv_time_view_of(item)) view->selection_show();
    return 0;
}

const FN_TABLE_RECORD_TYPE _tv_time_view_item_function_table[] = {
    {VI_MESSAGE_ZOOM_CHANGED, reinterpret_cast<fn_function_ptr_type>(&message_zoom)},
    {VI_MESSAGE_SELECTION_SHOW, reinterpret_cast<fn_function_ptr_type>(&message_selection_show)},
    {-1, nullptr},
};

} // namespace

void tv_time_view_install()
{
    vi_function_table_set(TV_ITEM_KIND, _tv_time_view_item_function_table);
}

// ---- life ----

tv_time_view_class* tv_time_view_class::time_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                           int16_t left, int16_t bottom, int16_t right)
{
    auto* view = new tv_time_view_class;
    // The data is tested as well, because create_e reports success without making a record when
    // the item has no owner window.
    if (view->init_view_item_e(parent, id, TV_ITEM_KIND, top, left, bottom, right, 0, "") || !view->data_) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// Answers true on failure. The settings get their defaults before the layout is calculated,
// because calculate_f reads the note lines, the body height and the column width.
bool tv_time_view_class::create_e()
{
    if (vic_view_item_class::create_e()) return true;
if (vi_view_item_owner_window_id_get_f(this) < 0) return false;
    data_ = dt_data_create_f(DT_DATA_KIND_TIME_VIEW, 0, 0);
if (!data_) return true;
    TV_TIME_VIEW_TYPE* s = settings_f();
    const size_t header = sizeof(DT_DATA_HEADER_TYPE_STRUCT);
    // Clears the fields after the header. The header was filled in when the record was created and
    // has to survive.
    std::memset(reinterpret_cast<char*>(s) + header, 0, sizeof(TV_TIME_VIEW_TYPE) - header);
    s->note_lines = 2;
    s->zoom = 3000;
    s->body_height = 70;
    s->order = 12;
    s->drawing_style = 2;
    cell_width_ = kDefaultCellWidth;
    selection_frame_width_ = 2;
    calculate_f();
    // The calls above do not report failure one by one; an error raised in them is picked up here.
    return em_error_occurred_f();
}

// The handles are cleared once disposed, so a second call does not free them twice. The base class
// comes last, since nothing of the object is used after it.
void tv_time_view_class::dispose()
{
    if (tracking_selection) dn_dance_selection_dispose(tracking_selection);
    tracking_selection = nullptr;
    if (data_) dt_data_dispose(data_);
    data_ = nullptr;
    ltv_list_view_class::dispose();
}

bool tv_time_view_class::settings_restore_f(DT_DATA_HEADER_TYPE_STRUCT** saved)
{
    // Takes over saved settings just when both records are equally long, so the copy can neither
    // run past the end nor leave later fields untouched. False means that nothing was changed.
    if (!data_ || !saved || (*saved)->size != (*data_)->size) return false;
    const size_t header = sizeof(DT_DATA_HEADER_TYPE_STRUCT);
    // The live record keeps its own header. The layout still belongs to the old settings after
    // this, so the caller has to run calculate_f.
    std::memcpy(reinterpret_cast<char*>(*data_) + header, reinterpret_cast<char*>(*saved) + header,
                size_t((*data_)->size) - header);
    return true;
}

int16_t tv_time_view_class::view_code_get_f() const
{
    const TV_TIME_VIEW_TYPE* s = settings_f();
    if (!s) return 0;
    // The 2 is the size of the new_view field: a record ending before the field's last byte still
    // carries its view in the older one.
    return (*data_)->size < TV_SIZE_WITHOUT_NEW_VIEW + 2 ? s->view : s->new_view;
}

int16_t tv_time_view_class::drawing_style_get_f() const
{
    const TV_TIME_VIEW_TYPE* s = settings_f();
    // A record without the field draws in style 2, the same style create_e gives a new one.
    if (!s || (*data_)->size < TV_SIZE_WITHOUT_STYLE + 2) return 2;
    return s->drawing_style;
}

int32_t tv_time_view_class::document_get_f()
{
    return vw_view_window_document_id_get_f(vi_view_item_owner_window_id_get_f(this));
}

DS_DANCE_SELECTION_TYPE_STRUCT** tv_time_view_class::selection_get_f()
{
    return ds_dance_selection_get_f(vi_view_item_owner_window_id_get_f(this));
}

int32_t tv_time_view_class::current_frame_get_f()
{
    DW_DANCE_WINDOW_DATA_TYPE* d = dw_dance_window_data_hndl_get_f(vi_view_item_owner_window_id_get_f(this));
    return d ? d->current_frame : 0;
}

int32_t tv_time_view_class::row_count_get_f()
{
    const int32_t document = document_get_f();
    // Each dancer has one row. Without a document there are none, which ends the row loops before
    // they start.
    return document < 0 ? 0 : dn_dancer_count_get_f(document);
}

void tv_time_view_class::selection_show()
{
    ds_dance_selection_show(this, cell_width_, cell_height_, margin_left_, 0, margin_top_, 0);
}

// From 20 pixels on the row height follows the column width, so the layout is recalculated before
// the redraw.
void tv_time_view_class::cell_width_change(int16_t width)
{
    cell_width_ = width;
    calculate_f();
    touch(nullptr);
}

// ---- layout ----

bool tv_time_view_class::calculate_f()
{
    // Derives row height, margins and body positions from settings, text size and dancers. True
    // means that the row height changed, which update_minimal uses to decide on a full redraw; a
    // view without settings answers false.
    TV_TIME_VIEW_TYPE* s = settings_f();
    if (!s) return false;
    // The font measures depend on the view's text size, so they are taken with this view current
    // and the size set. The pop gives the caller its own view back.
    current_view_push_set();
    gm_text_size_set(kTextSize);
    int16_t a = 0, d = 0, g = 0;
    gm_text_info_get(&a, &d, &g);
    current_view_pop();
    line_ = int16_t(a + d + g);
    ascent_ = a;
    descent_ = d;
    const int32_t document = document_get_f();
    // The dancers are gone through just when the result will be used: figures wide enough to draw,
    // jumps switched on, a view other than 2 and a document to ask.
    const int16_t jumps = cell_width_ >= 20 && s->show_jumps_and_turns && view_code_get_f() != 2 && document >= 0
                              ? tv_dance_cell_height_max_get_f(document, cell_width_)
                              : int16_t(0);
    const int16_t orientations = s->show_angle_values ? tv_orientations_count_max_get_f(this) : int16_t(0);
    // An older record is shorter than the structure: only its own bytes are copied.
    TV_TIME_VIEW_TYPE copy{};
    std::memcpy(&copy, s, std::min(sizeof copy, size_t(std::max<int32_t>(0, (*data_)->size))));
    // In an older record the copy's new_view is still 0. The code in force is put in, so the
    // layout is made for the view that will be drawn.
    copy.new_view = view_code_get_f();
    const TV_LAYOUT_TYPE l = tv_time_view_layout_get_f(&copy, cell_width_, line_, a, jumps, orientations);
    // The record is reached through its handle again, because the calls since the first look can
    // have moved it.
    s = settings_f();
    s->note_height = l.note_height;
    s->max_origin = l.max_origin;
    s->body_height = l.body_height;
    s->angles_y_origin = l.angles_y_origin;
    margin_top_ = l.top_margin;
    margin_left_ = l.left_margin;
    s->range_rect = {bounds_.top, bounds_.left, int16_t(bounds_.top + line_ + 2), int16_t(bounds_.left + TV_NAMES_WIDTH)};
    // Compared before the new height is stored, or the change could not be seen.
    const bool changed = l.cell_height != cell_height_;
    cell_height_ = l.cell_height;
    // The first calculation runs from create_e, before the scroll bars exist, so each axis is
    // asked for first.
    if (scroll_info_get_f(1)) scroll_increment_set(1, cell_height_);
    if (scroll_info_get_f(0)) scroll_increment_set(0, cell_width_);
    return changed;
}

// The largest count among the dancers decides, because the rows share one height and the dancer
// with the most orientations has to fit.
int16_t tv_orientations_count_max_get_f(ve_view_class* item)
{
    const int32_t document = vi_view_item_document_id_get_f(item);
    int16_t most = 0;
    for (int32_t i = 0; document >= 0 && i < dn_dancer_count_get_f(document); ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dn_dancer_hndl_indexed_get_f(document, i));
        if (skeleton) most = std::max(most, skj_joints_orientation_active_count_get_f(skeleton));
    }
    return most;
}

// Projects each dancer's highest point with a view set up for this column width and keeps the
// largest distance in pixels. The rows share one height, so a single high jump raises them all.
int16_t tv_dance_cell_height_max_get_f(int32_t document, int16_t cell_width)
{
    // Measuring moves the shared 3D view origin. It is saved here and put back at the end, so
    // drawing that follows is not shifted.
    gm_3d_point_type saved{};
    gm_3d_view_origin_point_get(&saved);
    int32_t most = 0;
    for (int32_t i = 0; i < dn_dancer_count_get_f(document); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        const int16_t highest = dancer ? ky_key_frame_height_max_get_f(dancer) : int16_t(0);
        // A dancer whose greatest height is 0 needs no extra room, which spares the projection.
        if (highest == 0) continue;
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
        if (!skeleton) continue;
        const int16_t depth = skd_skeleton_screen_height_to_origin_z_get_f(skeleton, cell_width, dr_dancer_height_get_f(dancer));
        gm_3d_scale_x_y_set(1);
        gm_3d_scale_z_set(1);
        gm_3d_view_origin_set(0, 0, depth);
        gm_3d_point_type p{0, highest, 0};
        gm_2d_point_type out{};
        gm_3d_project_one(&out, &p);
        // The sign of the projected y just tells the direction; the room needed is its size.
        most = std::max<int32_t>(most, std::abs(out.y));
    }
    gm_3d_view_origin_point_set(&saved);
    return s16(most);
}

// ---- drawing ----

void tv_time_view_class::color_setup()
{
    gm_color_background_set(0);
}

// A null rectangle stands for the whole item. With 3D controls the header and the list have
// different backgrounds, so the area is split at the header's lower edge and each part is cleared
// in its own colour. Background 0 is set again at the end for the drawing that follows.
void tv_time_view_class::clear(gm_2d_rect_type* rect)
{
    if (!cl_controls_3d_f()) {
        ltv_list_view_class::clear(rect);
        return;
    }
    gm_2d_rect_type area = rect ? *rect : bounds_;
    gm_2d_rect_type header{}, part{};
    margin_rect_top_get(&header);
    if (gm_2d_rect_intersect(&area, &header, &part)) {
        clr_window_background_set(kBackgroundHeader);
        gm_2d_rect_clear(&part);
    }
    gm_2d_rect_type below = bounds_;
    below.top = header.bottom;
    if (gm_2d_rect_intersect(&area, &below, &part)) {
        clr_window_background_set(kBackgroundList);
        gm_2d_rect_clear(&part);
    }
    gm_color_background_set(0);
}

void tv_time_view_class::scroll_setup(int32_t h, int32_t v)
{
    ltv_list_view_class::scroll_setup(h, v);
    // The scroll moves the item's pixels whole, headers and names column too, and the
    // drawing that follows does not erase: the next draw clears the item first.
    clear_before_draw_ = true;
    tv_scrolled = true;
}

// Drawing the highlight swaps colours, so a second pass over the same cells takes it away. The
// first call removes it as drawn in the old state and the last one draws it for the new state;
// leaving one out would reverse the highlight.
void tv_time_view_class::activate()
{
    dance_selection_draw_hiliting(selection_get_f());
    ltv_list_view_class::activate();
    dance_selection_draw_hiliting(selection_get_f());
}

void tv_time_view_class::deactivate()
{
    // An item that is already inactive stays as it is, and its highlight is not drawn a second
    // time.
    if (!active_get_f()) return;
    dance_selection_draw_hiliting(selection_get_f());
    ltv_list_view_class::deactivate();
    dance_selection_draw_hiliting(selection_get_f());
}

void tv_time_view_class::dancer_color_setup(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    gm_color_type c{};
    dr_dancer_color_get(dancer, &c);
    if (tv_dancer_drawn_black_f(&c, gm_colors_available_current_get_f() == 2)) c = kBlack;
    gm_color_rgb_foreground_set(&c);
}

// Draws two header lines, frame numbers above and times below, and the rules around them. Each
// label line picks its own step, as a time is usually longer than a number. Both count from frame
// 0 and not from the scroll position, so a label keeps its frame while scrolling.
void tv_time_view_class::headers_draw()
{
    const int32_t document = document_get_f();
    const int16_t cw = cell_width_;
    const int32_t top = bounds_.top, left = bounds_.left;
    // y2 comes out at the top plus 2 * line_ + 4, which is the top margin, so the second rule lies
    // directly above the first row.
    const int32_t y1 = top + line_ + 2, y2 = y1 + line_ + 2;
    gm_color_foreground_set(1);
    line(left, y1 - 1, bounds_.right, y1 - 1);
    line(left, y2 - 1, bounds_.right, y2 - 1);
    line(left + TV_NAMES_WIDTH - 1, top, left + TV_NAMES_WIDTH - 1, bounds_.bottom);
    char caption[256] = {};
    st_string_get_f(caption, kTimeCaption);
    clr_text_color_set(kTextColour);
    text_at(left + 2, y2 - descent_, caption);
    if (document < 0 || cw <= 0) return;
    gm_2d_rect_type labels = bounds_;
    labels.left = int16_t(left + TV_NAMES_WIDTH);
    // Labels may begin left of the first visible column. The clip keeps that part out of the names
    // column.
    gm_clip_push_set(&labels);
    const int32_t frames = dn_dance_number_of_frames_get_f(document);
    const int32_t first_visible = scroll_value_get_f(0);
    const int32_t content_left = left + margin_left_;
    const int16_t zero = text_width("0");
    char text[64] = {};
    // The frame count stands in for the longest number to be shown. Its length fixes the spacing,
    // so the step does not change from one part of the dance to another.
    dn_dance_frame_number_to_string(frames, text);
    const int32_t w = int32_t(std::strlen(text)) * (zero + 1);
    const int32_t step = tv_frame_label_step_get_f(cw, int32_t(std::strlen(text)), zero);
    // Begins some columns before the first visible one, so a label that starts out of sight still
    // shows its end. With columns of 10 and labels of 24 that is (10 + 24) / 10 = 3 columns.
    for (int32_t f = std::max<int32_t>(0, first_visible - (cw + w) / cw); f < frames; ++f) {
        const int32_t x = content_left + (f - first_visible) * cw;
        if (x > bounds_.right) break;
        gm_color_foreground_set(1);
        // At a width of 1 the ticks would touch and form a solid bar, so they are left out there.
        if (cw != 1 && x >= content_left) line(x - 1, y1 - 3, x - 1, y1 - 1);
        if (f % step == 0) {
            line(x - 1, y1 - 5, x - 1, y1 - 1);
            dn_dance_frame_number_to_string(f, text);
            clr_text_color_set(kTextColour);
            text_at(x + 1, top + ascent_, text);
        }
    }
    dn_dance_frame_number_to_time_string(document, frames, text, sizeof text);
    // Two characters of the time are taken to be the colon and the point, which are measured as
    // they are. The others are counted as digits with one pixel between them.
    const int32_t t = (int32_t(std::strlen(text)) - 2) * (zero + 1) + text_width(":.") + 3;
    const int32_t tstep = tv_time_label_step_get_f(cw, t, dn_dance_frame_rate_get_f(document));
    for (int32_t f = std::max<int32_t>(0, first_visible - (t + cw) / cw); f < frames; ++f) {
        const int32_t x = content_left + (f - first_visible) * cw;
        if (x > bounds_.right) break;
        gm_color_foreground_set(1);
        if (cw != 1) line(x - 1, y2 - 2, x - 1, y2 - 1);
        if (f % tstep == 0 && x + cw > left) {
            line(x - 1, y2 - 4, x - 1, y2 - 1);
            dn_dance_frame_number_to_time_string(document, f, text, sizeof text);
            clr_text_color_set(kTextColour);
            text_at(x + 1, y2 - descent_ - 2, text);
        }
    }
    gm_clip_pop();
    gm_color_foreground_set(1);
}

// The box is the column when the frame number fits, and otherwise grows around the column's
// middle. With a column from 100 to 110, a number 24 wide and a time 40 wide, the middle is 105;
// the number would give 93 to 117, and the wider time then gives 86 to 127.
void tv_time_view_class::current_frame_rect_get(int32_t frame, gm_2d_rect_type* rect)
{
    const int32_t document = document_get_f();
    const int32_t x = bounds_.left + margin_left_ + (frame - scroll_value_get_f(0)) * cell_width_;
    int32_t l = x, r = x + cell_width_;
    char number[64] = {}, time[64] = {};
    dn_dance_frame_number_to_string(frame, number);
    if (document >= 0) dn_dance_frame_number_to_time_string(document, frame, time, sizeof time);
    // Widths are measured in this view at the size used for drawing, whatever was current before.
    current_view_push_set();
    gm_text_size_set(kTextSize);
    const int16_t nw = text_width(number), tw = text_width(time);
    current_view_pop();
    if (r - l < nw) {
        const int32_t middle = (l + r) / 2;
        l = middle - nw / 2;
        r = l + nw;
        if (r - l < tw) {
            l = middle - (tw + 1) / 2 + 1;
            r = l + tw + 1;
        } else {
            l -= 1;
        }
    } else {
        // One pixel more on the left takes in the tick, which is drawn at x - 1.
        l -= 1;
    }
    *rect = {int16_t(bounds_.top + 1), s16(l), int16_t(bounds_.top + margin_top_), s16(r)};
}

// draw calls this twice, before the rows and after the highlight. The header box and the line
// below it share one middle, so they stay joined when the box is wider than its column.
void tv_time_view_class::current_frame_draw()
{
    const int32_t frame = current_frame_get_f();
    gm_2d_rect_type box{};
    current_frame_rect_get(frame, &box);
    gm_2d_rect_type labels = bounds_;
    labels.left = int16_t(bounds_.left + TV_NAMES_WIDTH);
    gm_clip_push_set(&labels);
    gm_color_rgb_foreground_set(const_cast<gm_color_type*>(&kRed));
    gm_2d_rect_clear(&box);
    cl_button_rect_draw(&box, active_get_f() ? 0 : 255);
    char number[64] = {}, time[64] = {};
    dn_dance_frame_number_to_string(frame, number);
    const int32_t document = document_get_f();
    if (document >= 0) dn_dance_frame_number_to_time_string(document, frame, time, sizeof time);
    gm_color_rgb_foreground_set(const_cast<gm_color_type*>(&kRed));
    const int32_t middle = (box.left + box.right) / 2;
    text_at(middle - text_width(number) / 2, box.top + line_ - 3, number);
    text_at(middle - text_width(time) / 2 + 1, bounds_.top + 2 * line_ - 1, time);
    const int32_t rows = row_count_get_f();
    // The line stops at the end of the last row. With a top margin of 30, rows of 150, three
    // dancers and one scrolled away, that is 30 + 2 * 150 = 330 below the item's top.
    const int32_t last_bottom = bounds_.top + margin_top_ + (rows - scroll_value_get_f(1)) * cell_height_;
    gm_clip_pop();
    gm_2d_rect_type content{};
    content_rect_get(&content);
    // The second clip starts below the box and leaves out the names column, so the line cannot
    // cross either of them.
    content.top = box.bottom;
    gm_clip_push_set(&content);
    gm_color_rgb_foreground_set(const_cast<gm_color_type*>(&kRed));
    if (last_bottom > box.bottom) line(middle, box.bottom, middle, last_bottom);
    gm_clip_pop();
    gm_color_foreground_set(1);
}

// Greys the part of a channel that no key follows. The fill begins one column after the last key:
// with the last key at 9, a scroll of 4 and columns of 50 it starts 300 pixels into the content.
void tv_time_view_class::after_last_key_rect_fill(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int16_t top,
                                                  int16_t bottom)
{
    gm_2d_rect_type content{};
    content_rect_get(&content);
    const int32_t last = last_key_of(dancer, kind);
    const int32_t right_of_last = content.left + (last - scroll_value_get_f(0) + 1) * cell_width_;
    // Without a key the last frame is -1, which puts the start at or left of the content edge. The
    // limit moves it to the edge, so the whole visible channel is filled.
    const int32_t x = std::max<int32_t>(right_of_last, content.left);
    if (x >= content.right) return;
    gm_2d_rect_type fill{top, s16(x), bottom, content.right};
    // The pattern is anchored to the item's corner, so fills made separately join without a
    // visible break.
    gm_pattern_and_line_style_aligned_set(kPatternAfterLastKey, bounds_.left, bounds_.top);
    gm_color_rgb_foreground_set(const_cast<gm_color_type*>(&kLightGrey));
    clr_window_background_set(kBackgroundList);
    gm_2d_rect_fill(&fill);
    // Pattern and background are put back, but the foreground stays grey. row_draw therefore sets
    // the dancer's colour again after its fills.
    gm_pattern_and_line_style_set(kPatternNormal);
    gm_color_background_set(0);
}

// Draws one channel's keys, with x as the screen position of the frame called first. Up to 10
// pixels a key is a short tick; above 30 its value is written if it fits; in between, or if the
// value is too wide, the icon is used.
void tv_key_icons_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t first, int32_t x, int32_t y,
                       int16_t icon, int16_t cw, const gm_2d_rect_type* update)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = dancer ? dt_data_field_hndl_get_f(dancer, kind) : nullptr;
    if (!keys || cw <= 0) return;
    int16_t a = 0, d = 0, g = 0;
    // The text's vertical place comes from the font in force, so the caller must have set the text
    // size.
    gm_text_info_get(&a, &d, &g);
    const double units = pf_preferences_units_get_f();
    for (int32_t index = dt_data_element_index_equal_or_greater_get_f(keys, first); index >= 0;
         index = dt_data_element_next_get_f(keys, index)) {
        const char* element = dt_data_element_index_ptr_get_f(keys, index);
        const int32_t frame = reinterpret_cast<const DT_ELEMENT_HEADER_TYPE_STRUCT*>(element)->id;
        const int32_t left = x + (frame - first) * cw;
        // The keys are walked in ascending frame order, so the first one past the right edge ends
        // the loop. One left of the update area is merely skipped.
        if (left >= update->right) break;
        if (left + cw <= update->left) continue;
        const char* payload = element + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT);
        if (cw <= 10) {
            line(left + cw / 2, y + 3, left + cw / 2, y + 4);
            continue;
        }
        if (cw > 30) {
            char text[64] = {};
            float v[2] = {0, 0};
            if (kind == DT_DATA_KIND_KEY_TURNS) {
                uint16_t turn = 0;
                std::memcpy(&turn, payload, sizeof turn);
                // Turns the stored unsigned 16 bit number into a decimal value: 16384 is written
                // as 90.00.
                std::snprintf(text, sizeof text, "%1.2f", double(turn) * 0.00549316);
            } else if (kind == KY_DATA_KIND_HEIGHTS) {
                std::memcpy(v, payload, sizeof(float));
                std::snprintf(text, sizeof text, "%1.2f", double(v[0]) * units);
            } else if (kind == KY_DATA_KIND_LOCATIONS) {
                std::memcpy(v, payload, 2 * sizeof(float));
                std::snprintf(text, sizeof text, "%1.2f,%1.2f", double(v[0]) * units, double(v[1]) * units);
            }
            // A kind without a text gets the full column width here. That fails the next test, so
            // it falls through to the icon.
            const int16_t width = text[0] ? text_width(text) : int16_t(cw);
            if (width <= cw - 3) {
                text_at(left + (cw - width) / 2, y + a - 3, text);
                continue;
            }
        }
        gm_2d_rect_type r{s16(y), s16(left + (cw - 10) / 2 + 2), s16(y + 16), s16(left + (cw - 10) / 2 + 18)};
        gm_small_icon_plot(icon, &r);
    }
}

// Gives the joint number by which the snap icon is chosen. A human skeleton's joint is returned
// unchanged; for another skeleton the human joints in the list are mapped onto it in turn, and the
// first that lands on this joint is the answer. With no match the result is -1, and the general
// icon stays.
int16_t tv_snap_human_joint_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    if (!skeleton || hms_human_skeleton_check_f(skeleton)) return joint;
    // Only the human joints that have icons of their own are looked for.
    static const int16_t kIconJoints[] = {12, 13, 17, 18, 38, 39, 42, 43};
    for (int16_t human : kIconJoints)
        if (snp_snap_human_joint_map_f(skeleton, human) == joint) return human;
    return -1;
}

// Follows the column rules of tv_key_icons_draw, but chooses between a name and one of several
// icons. The name is the anchor dancer's if the snap has one and the joint's otherwise.
void tv_snap_draw(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t first, int32_t x, int32_t y,
                  int16_t cw, const gm_2d_rect_type* update)
{
    DT_DATA_HEADER_TYPE_STRUCT** snaps = dancer ? dt_data_field_hndl_get_f(dancer, SNP_DATA_KIND_SNAP) : nullptr;
    if (!snaps || cw <= 0) return;
    for (int32_t index = dt_data_element_index_equal_or_greater_get_f(snaps, first); index >= 0;
         index = dt_data_element_next_get_f(snaps, index)) {
        const auto* element = reinterpret_cast<const SNP_SNAP_INFO_ELEMENT_TYPE*>(dt_data_element_index_ptr_get_f(snaps, index));
        const int32_t left = x + (element->header.id - first) * cw;
        if (left >= update->right) break;
        if (left + cw <= update->left) continue;
        if (cw <= 10) {
            line(left + cw / 2, y + 3, left + cw / 2, y + 4);
            continue;
        }
        const SNP_SNAP_INFO_TYPE& info = element->snap_info;
        // Stays in force for a snap without a joint and for joints that the switch does not cover.
        int16_t icon = 469;
        char label[64] = {};
        if (info.joint_id >= 0) {
            if (info.anchor_figure_id >= 0) {
                icon = 500;
                // The anchor's id is used as a dancer index. If no dancer is found there the label
                // stays empty, and the icon is drawn in its place.
                if (DT_DATA_HEADER_TYPE_STRUCT** anchor = dn_dancer_hndl_indexed_get_f(document, info.anchor_figure_id))
                    dr_dancer_name_get(anchor, label);
            } else {
                DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
                if (skeleton) skj_joint_name_get_e(skeleton, info.joint_id, label);
                // An exact comparison: a position slightly short of 1.0 gets the other icon of the
                // pair.
                const bool at_end = info.position_on_joint_axis == 1.0f;
                const bool human = skeleton && hms_human_skeleton_check_f(skeleton);
                switch (tv_snap_human_joint_get_f(skeleton, info.joint_id)) {
                case 13: icon = 477; break;
                case 18: icon = 476; break;
                // Joints 12 and 17 share the icons of 13 and 18 on a skeleton that is not human.
                // On a human one they keep the general icon.
                case 12: if (!human) icon = 477; break;
                case 17: if (!human) icon = 476; break;
                case 38: icon = at_end ? 471 : 475; break;
                case 39: icon = at_end ? 471 : 473; break;
                case 42: icon = at_end ? 470 : 474; break;
                case 43: icon = at_end ? 470 : 472; break;
                default: break;
                }
            }
        }
        // What is left of the column after the two small marks. With a column of 50 and both
        // marks, the name or icon starts 11 pixels in and has 39 pixels.
        int32_t box_left = left, box_width = cw;
        if (cw > 25) {
            if (info.snap_location_y) {
                gm_2d_rect_type r{s16(y - 3), s16(left + 1), s16(y + 13), s16(left + 16)};
                gm_small_icon_plot(468, &r);
                box_left += 6;
                box_width -= 6;
            }
            if (info.adjust_following_location_x) {
                gm_2d_rect_type r{s16(y - 3), s16(box_left), s16(y + 13), s16(box_left + 16)};
                gm_small_icon_plot(467, &r);
                box_left += 5;
                box_width -= 5;
            }
        }
        // The name needs more than 20 pixels of room and more than 3 to spare. For the 39 pixels
        // above, a name up to 35 wide is written and a longer one gives way to the icon.
        if (box_width > 20 && label[0] && text_width(label) < box_width - 3) {
            text_at(box_left + (box_width - text_width(label)) / 2, y + 8, label);
        } else {
            gm_2d_rect_type r{s16(y - 3), s16(box_left + (box_width - 18) / 2 + 2), s16(y + 13),
                              s16(box_left + (box_width - 18) / 2 + 18)};
            gm_small_icon_plot(icon, &r);
        }
    }
}

// Draws the names column first and then, clipped to the content, the keys, fills, figures, angle
// values and notes. Setting interrupted tells draw to stop and to leave out what it would add
// after the rows.
void tv_time_view_class::row_draw(int32_t row, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t y,
                                  const gm_2d_rect_type& update, bool* interrupted)
{
    const TV_TIME_VIEW_TYPE* s = settings_f();
    const int32_t document = document_get_f();
    const int16_t cw = cell_width_, ch = cell_height_;
    const int32_t left = bounds_.left;
    gm_2d_rect_type content{};
    content_rect_get(&content);
    const int32_t first = scroll_value_get_f(0);
    const int32_t o = tv_channel_origin_get_f(y, cw, ch, s->note_height);
    // The notes band ends 2 pixels above the row's lower edge. note_frame_at_f, update_minimal and
    // tv_time_view_notes_rect_get use the same sum, so drawing, clicks and redraws agree.
    const int32_t notes_top = y + ch - s->note_height - 2;
    gm_color_foreground_set(1);
    line(left, y + ch - 1, left + TV_NAMES_WIDTH - 1, y + ch - 1);
    dancer_color_setup(dancer);
    char name[128] = {};
    dr_dancer_name_get(dancer, name);
    gm_2d_rect_type name_box{s16(y), s16(left), s16(y + line_ + 4), s16(left + TV_NAMES_WIDTH)};
    gm_2d_rect_inset(&name_box, 2, 2);
    if (cl_controls_3d_f()) clr_window_background_set(kBackgroundHeader);
    te_text_box_draw(name, int32_t(std::strlen(name)), &name_box, TE_JUSTIFY_LEFT);
    gm_color_background_set(0);
    if (s->show_angle_values) {
        if (DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer))
            skd_skeleton_joint_names_draw(skeleton, s16(left + 2), s16(y + s->angles_y_origin + ascent_), 0, ascent_);
    }
    gm_color_foreground_set(1);
    if (s->note_lines != 0) {
        gm_2d_rect_type icon{s16(notes_top), s16(left + 74), s16(notes_top + 16), s16(left + 90)};
        gm_small_icon_plot(TV_ICON_NOTES, &icon);
        char label[256] = {};
        st_indexed_str_get_f(kLabelList, 10, label);
        text_at(left + 4, notes_top + 16, label);
    }
    const int16_t icons[3] = {TV_ICON_LOCATION, TV_ICON_HEIGHT, TV_ICON_TURN};
    for (int k = 0; k < 3; ++k) {
        const int32_t top = o + kChannel * (k + 1);
        gm_2d_rect_type icon{s16(top), s16(left + 74), s16(top + 16), s16(left + 90)};
        gm_small_icon_plot(icons[k], &icon);
        char label[256] = {};
        // The three channel labels are strings 2, 4 and 6 of the list, in the order of the icons
        // above.
        st_indexed_str_get_f(kLabelList, int16_t(2 * (k + 1)), label);
        text_at(left + 4, top + ascent_ - 3, label);
    }
    char snap_label[256] = {};
    cm_command_string_get_f(kSnapCommand, snap_label, 0);
    text_at(left + 4, o + 48 + ascent_ - 3, snap_label);

    // From here on nothing may reach into the names column. Both ways out of the function below
    // pop this clip.
    gm_clip_push_set(&content);
    tv_key_icons_draw(dancer, KY_DATA_KIND_LOCATIONS, first, content.left, o + 12, TV_ICON_LOCATION, cw, &update);
    tv_key_icons_draw(dancer, KY_DATA_KIND_HEIGHTS, first, content.left, o + 24, TV_ICON_HEIGHT, cw, &update);
    tv_key_icons_draw(dancer, DT_DATA_KIND_KEY_TURNS, first, content.left, o + 36, TV_ICON_TURN, cw, &update);
    tv_snap_draw(document, dancer, first, content.left, o + 48, cw, &update);
    after_last_key_rect_fill(dancer, KY_DATA_KIND_LOCATIONS, s16(o + 12), s16(o + 24));
    after_last_key_rect_fill(dancer, KY_DATA_KIND_HEIGHTS, s16(o + 24), s16(o + 36));
    after_last_key_rect_fill(dancer, DT_DATA_KIND_KEY_TURNS, s16(o + 36), s16(o + 46));
    // The fills left the foreground grey, so the dancer's colour is set again before the figures.
    dancer_color_setup(dancer);
    gm_3d_scale_x_y_set(1);
    gm_3d_scale_z_set(1);
    // The same limit of 20 as in the layout. Below it there is no body area, and the body keys
    // become marks on the channel origin.
    if (cw < 20) {
        tv_key_icons_draw(dancer, DT_DATA_KIND_KEY_BODY_ANGLES, first, content.left, o, TV_ICON_BODY, cw, &update);
    } else {
        ky_key_frame_body_draw(dancer, first, dn_dance_last_frame_get_f(document), content.left, s16(y - 2), cw, ch,
                               s16(s->body_height + s->max_origin + 4), s->zoom, view_code_get_f(), &update,
                               dr_dancer_height_get_f(dancer), drawing_style_get_f(), s->show_jumps_and_turns != 0);
    }
    // Tested again after the figures, so a waiting event need not wait for the rest of the row.
    // The clip is popped first to keep pushes and pops in balance.
    if (vw_view_window_interupt_redraw()) {
        gm_clip_pop();
        *interrupted = true;
        return;
    }
    after_last_key_rect_fill(dancer, DT_DATA_KIND_KEY_BODY_ANGLES, s16(y), s16(o + 12));
    dancer_color_setup(dancer);
    if (s->show_angle_values)
        ky_key_frame_angle_values_draw(dancer, first, s16(content.left + 2), s16(y + s->angles_y_origin + ascent_), cw,
                                       &update, ascent_, s->order, "%6.1f, %6.1f, %6.1f");
    if (s->note_lines != 0) {
        after_last_key_rect_fill(dancer, kNotesKind, s16(notes_top), s16(y + ch - 2));
        dancer_color_setup(dancer);
        // Start frame of the note being edited if it lies in this row, else -1. The text drawing
        // is told to leave that note out, or its stored text would show beneath the edit.
        int32_t excluded = -1;
        const DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(vi_view_item_owner_window_id_get_f(this));
        if (data && data->text_edit && data->text_selection) {
            int32_t start = 0;
            if (dn_dance_selection_get_f(data->text_selection, row, &start, nullptr)) excluded = start;
        }
        ky_key_frame_text_draw(dancer, kNotesKind, first, s16(content.left + 2), s16(notes_top), excluded, cw,
                               s16(cw - 4), s->note_height, &update);
        if (excluded != -1) {
            // The note being edited shows through its own text edit, framed; the edit
            // draws itself once the item's off-screen drawing is on the window (update).
            gm_2d_rect_type box{};
            // Worked out anew at each drawing, so the edit follows when the view is scrolled or
            // zoomed.
            tv_time_view_notes_rect_get(this, data->text_selection, data->text_data, &box);
            te_text_edit_rects_set_f(data->text_edit, &box, &box);
            gm_2d_rect_type frame = box;
            // The frame lies one pixel outside the text, so the edit's own drawing does not cover
            // it.
            gm_2d_rect_inset(&frame, -1, -1);
            gm_color_foreground_set(1);
            gm_2d_rect_frame(&frame);
        }
    }
    gm_clip_pop();
    gm_color_foreground_set(1);
}

// Draws the headers, the visible rows and last the highlight with the current frame. It can be
// interrupted before or within a row.
void tv_time_view_class::draw()
{
    TV_TIME_VIEW_TYPE* s = settings_f();
    if (!s) return;
    if (tv_scrolled) {
        const int32_t panel = vw_view_window_find_f(-1, kWindowKindControlPanel, -2, 1);
        if (panel != -1) vw_view_window_touch(panel, nullptr);
        tv_scrolled = false;
    }
    // Keys or dancers may have changed since the last layout, and the positions used below depend
    // on it.
    calculate_f();
    current_view_push_set();
    // The flag is taken back before clearing, so one scroll leads to one full clear.
    if (clear_before_draw_) {
        clear_before_draw_ = false;
        clear(&bounds_);
    }
    gm_text_size_set(kTextSize);
    gm_pattern_and_line_style_set(kPatternNormal);
    gm_mode_set(kModeCopy);
    gm_color_foreground_set(1);
    if (bounds_.top != 0) line(bounds_.left, bounds_.top, bounds_.right, bounds_.top);
    headers_draw();
    // Drawn early so that the marker is there even when the rows are interrupted. The rows paint
    // over its line, so it is drawn again at the end.
    current_frame_draw();
    gm_2d_rect_type update{};
    gm_update_rect_get(&update);
    gm_2d_rect_type clipped{};
    // When the update area misses the item altogether, the whole item is drawn instead of nothing.
    if (!gm_2d_rect_intersect(&update, &bounds_, &clipped)) clipped = bounds_;
    const int32_t document = document_get_f();
    const int32_t rows = row_count_get_f();
    bool interrupted = false;
    for (int32_t row = scroll_value_get_f(1); document >= 0 && row < rows; ++row) {
        if (vw_view_window_interupt_redraw()) {
            interrupted = true;
            break;
        }
        const int32_t y = bounds_.top + margin_top_ + (row - scroll_value_get_f(1)) * cell_height_;
        // Rows lie from top to bottom, so the first one below the visible or updated area ends the
        // loop. One that ends above the area is skipped.
        if (y >= bounds_.bottom || y >= clipped.bottom) break;
        if (y + cell_height_ <= clipped.top) continue;
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, row);
        if (!dancer || !dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO)) continue;
        row_draw(row, dancer, y, clipped, &interrupted);
        if (interrupted) break;
    }
    // The highlight swaps colours and needs finished cells beneath it, so an interrupted drawing
    // leaves it out.
    if (!interrupted) {
        dance_selection_draw_hiliting(selection_get_f());
        current_frame_draw();
    }
    gm_color_foreground_set(1);
    current_view_pop();
}

// Frames each dancer's selected range and adds the grow handle and, where they apply, the fade
// markers. Because the drawing swaps colours, the same call removes the highlight again, provided
// the selection, scroll position and cell size have not changed in between.
void tv_time_view_class::dance_selection_draw_hiliting(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (!selection || dn_dance_selection_count_get_f(selection) == 0 || cell_width_ <= 0) return;
    current_view_push_set();
    gm_2d_rect_type content{};
    content_rect_get(&content);
    gm_clip_push_set(&content);
    // The highlight swaps the cells' background with the highlight colour.
    if (cl_controls_3d_f()) clr_window_background_set(kBackgroundList);
    gm_mode_set(kModeHighlight);
    const int16_t w = selection_rect_frame_width_get_f();
    gm_line_size_set(w, w);
    // The fades show while a figure editor works on ranges longer than the fades need.
    const bool fades = dn_dance_selection_fade_in_out_active_f(selection) && fades_editable_f();
    const int32_t rows = row_count_get_f();
    for (int32_t row = 0; row < rows; ++row) {
        int32_t s = 0, e = 0;
        if (!dn_dance_selection_get_f(selection, row, &s, &e)) continue;
        gm_2d_rect_type r{};
        // An end before the start is treated as an empty range. The rectangle comes relative to
        // the item and is moved to its corner on the next line.
        cell_range_rect_get(row, s, row, std::max(e, s), &r);
        gm_2d_rect_offset(&r, bounds_.left, bounds_.top);
        // An empty range has no width to frame and shows as a vertical line at its start. The
        // handle then begins one pixel further right to keep clear of that line.
        if (s == e) {
            r.right = r.left;
            line(r.left, r.top, r.left, r.bottom - 1);
        } else {
            gm_2d_rect_frame(&r);
        }
        // The grow handle: 10 pixels to the right of the range, the middle half of the row.
        const int32_t gl = r.right + (s == e ? 1 : 0), gr = gl + 10;
        // For a row from 100 to 260 with a height of 160 the handle reaches from 140 to 220.
        const int32_t gt = r.top + cell_height_ / 4, gb = r.bottom - cell_height_ / 4;
        line(gl, gt, gr - w, gt);
        line(gr - w, gt + w, gr - w, gb - w);
        line(gr - w, gb - w, gl, gb - w);
        // A fade frame of -1 means that the range has no such fade.
        if (fades) {
            const int32_t in = dn_dance_selection_fade_in_get_f(selection, row);
            const int32_t out = dn_dance_selection_fade_out_get_f(selection, row);
            if (in != -1) fade_marker_draw(row, in, true, w);
            if (out != -1) fade_marker_draw(row, out, false, w);
        }
    }
    // Line size, mode, pattern and background are reset, or later drawing would come out thick and
    // in swapped colours.
    gm_line_size_set(1, 1);
    gm_mode_set(kModeCopy);
    gm_pattern_and_line_style_set(kPatternNormal);
    gm_color_background_set(0);
    gm_clip_pop();
    current_view_pop();
}

// Counts a column that is just partly visible. With an item 640 wide, a left margin of 100,
// columns of 50 and a scroll of 20, it is 20 + 540 / 50 = 30, and that column runs from 600 to
// 650.
int32_t tv_time_view_class::last_visible_column_get_f()
{
    if (cell_width_ <= 0) return scroll_value_get_f(0);
    return scroll_value_get_f(0) + (bounds_.right - (bounds_.left + margin_left_)) / cell_width_;
}

// Redraws as little as the change allows: the highlight moves at once, and then the touched parts
// of the rows in the old selection are marked for drawing. The active kinds tell which channels
// changed.
void tv_time_view_class::update_minimal(DS_DANCE_SELECTION_TYPE_STRUCT** old_selection,
                                        DS_DANCE_SELECTION_TYPE_STRUCT** new_selection,
                                        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    const TV_TIME_VIEW_TYPE* s = settings_f();
    if (!s) return;
    // With jumps shown an edit can alter the height of the rows. All of them then move, so the
    // whole view is marked and the scroll step follows.
    if (s->show_jumps_and_turns && calculate_f()) {
        touch(nullptr);
        scroll_increment_set(1, cell_height_);
    }
    if (old_selection && new_selection && !dn_dance_selection_equal_f(old_selection, new_selection)) {
        // The first call takes the old highlight off by swapping it back, and the second puts the
        // new one on. Equal selections skip both and leave the highlight standing.
        dance_selection_draw_hiliting(old_selection);
        dance_selection_draw_hiliting(new_selection);
    }
    if (!old_selection || dn_dance_selection_count_get_f(old_selection) == 0) return;
    const int32_t first = scroll_value_get_f(0);
    // A change that begins right of the visible columns has nothing to redraw.
    if (dn_dance_selection_start_get_f(old_selection) > last_visible_column_get_f()) return;
    // The same holds when both selections end at one frame that lies left of the first visible
    // column.
    if (new_selection && dn_dance_selection_end_get_f(old_selection) == dn_dance_selection_end_get_f(new_selection) &&
        dn_dance_selection_end_get_f(old_selection) < first)
        return;
    // Without a list of active kinds each kind counts as changed.
    auto on = [&](int32_t kind) { return !active || ac_data_active_get_f(active, kind) != 0; };
    const bool notes = on(kNotesKind);
    const bool whole = on(DT_DATA_KIND_KEY_BODY_ANGLES) || on(SNP_DATA_KIND_SNAP);
    const bool channels = on(KY_DATA_KIND_LOCATIONS) || on(KY_DATA_KIND_HEIGHTS) || on(DT_DATA_KIND_KEY_TURNS) ||
                          on(SNP_DATA_KIND_SNAP);
    const int32_t rows = row_count_get_f();
    const int32_t left = bounds_.left + margin_left_;
    for (int32_t row = scroll_value_get_f(1); row < rows; ++row) {
        const int32_t y = bounds_.top + margin_top_ + (row - scroll_value_get_f(1)) * cell_height_;
        if (y >= bounds_.bottom) break;
        if (!dn_dance_selection_get_f(old_selection, row, nullptr, nullptr)) continue;
        const int32_t notes_top = y + cell_height_ - s->note_height - 2;
        // Body angles and snaps mark the full row. So does a view with jumps and turns, since its
        // figures can change with the other channels too.
        if (s->show_jumps_and_turns || whole) {
            // The area runs to the right edge and not just over the selected frames, because a
            // changed key can alter what is shown after it.
            gm_2d_rect_type r{s16(y), s16(left), s16(y + cell_height_), bounds_.right};
            touch(&r);
            continue;
        }
        if (notes) {
            gm_2d_rect_type r{s16(notes_top), s16(left), s16(y + cell_height_ - 2), bounds_.right};
            touch(&r);
        }
        if (channels) {
            gm_2d_rect_type r{s16(notes_top - 4 * kChannel), s16(left), s16(notes_top), bounds_.right};
            touch(&r);
        }
    }
}

// Finds the note cell under a point and answers its frame, or -1 outside the notes. The row can be
// written even when the answer is -1, so it counts only together with a valid frame.
int32_t tv_time_view_class::note_frame_at_f(gm_2d_point_type* point, int32_t* row)
{
    const TV_TIME_VIEW_TYPE* s = settings_f();
    gm_2d_rect_type content{};
    content_rect_get(&content);
    if (!s || s->note_lines == 0 || cell_height_ <= 0 || cell_width_ <= 0 || !gm_2d_point_in_rect(point, &content))
        return -1;
    const int32_t dy = (point->y - content.top) % cell_height_;
    *row = scroll_value_get_f(1) + (point->y - content.top) / cell_height_;
    if (*row >= row_count_get_f()) return -1;
    // With rows of 150 and notes of 24 the band is 124 to 147 within the row. A point 280 below
    // the content's top lies in the second visible row at 130 and so hits it.
    if (dy < cell_height_ - s->note_height - 2 || dy >= cell_height_ - 2) return -1;
    int32_t frame = scroll_value_get_f(0) + (point->x - content.left) / cell_width_;
    // A note begun earlier whose span reaches this column is the one under the point.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document_get_f(), *row);
    DT_DATA_HEADER_TYPE_STRUCT** notes = dancer ? dt_data_field_hndl_get_f(dancer, kNotesKind) : nullptr;
    if (notes) {
        const int32_t index = dt_data_element_index_equal_or_less_get_f(notes, frame);
        if (index >= 0) {
            const auto* h = reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(notes, index));
            // A note covers as many frames as its user_data says, and at least one. One at frame
            // 10 with a span of 5 answers 10 for a click on frame 12, while frame 15 stays 15 and
            // can start a new note.
            if (frame < h->id + std::max<int32_t>(1, h->user_data)) frame = h->id;
        }
    }
    return frame;
}

// Opens or continues a note edit at the click. True means that an edit is open afterwards; false
// leaves the click to others.
bool tv_time_view_class::note_click_f(gm_2d_point_type* point, int32_t modifiers)
{
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    int32_t row = -1;
    const int32_t frame = note_frame_at_f(point, &row);
    if (frame < 0) {
        // A click outside the notes ends an open edit, and the redraw removes its frame and shows
        // the stored text again.
        if (dw_dance_window_text_edit_hndl_get_f(window)) {
            dw_dance_window_text_edit_off(window);
            touch(nullptr);
        }
        return false;
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document_get_f(), row);
    DT_DATA_HEADER_TYPE_STRUCT** notes = dancer ? dt_data_field_hndl_get_f(dancer, kNotesKind) : nullptr;
    // A dancer without a notes record leaves the click to the grid.
    if (!notes) return false;
    // A temporary selection of one frame names the note for the rectangle and the click. It
    // belongs to this function and is disposed once the click has been handled.
    DS_DANCE_SELECTION_TYPE_STRUCT** at = dn_dance_selection_create_f();
    if (!at) return false;
    dn_dance_selection_insert_e(at, row, frame, frame + 1);
    gm_2d_rect_type box{};
    tv_time_view_notes_rect_get(this, at, notes, &box);
    dw_dance_window_text_edit_click(window, &box, &box, point, at, notes, ut_shift_key_down_check_f(modifiers));
    dn_dance_selection_dispose(at);
    touch(nullptr);
    // The outcome is read from the window, because the click itself is not asked for a result.
    return dw_dance_window_text_edit_hndl_get_f(window) != 0;
}

void tv_time_view_class::update(unsigned char erase)
{
    // The note's edit draws straight on the window: after the item's off-screen
    // drawing has reached it.
    ltv_list_view_class::update(erase);
    if (const int32_t edit = dw_dance_window_text_edit_hndl_get_f(vi_view_item_owner_window_id_get_f(this)))
        te_text_edit_update(edit);
}

void tv_time_view_class::idle()
{
    if (const int32_t edit = dw_dance_window_text_edit_hndl_get_f(vi_view_item_owner_window_id_get_f(this))) {
        // The edit's rectangle is brought up to date before its idle work, which would otherwise
        // go on at the old place after a scroll.
        tv_time_view_text_edit_rects_set(this);
        te_text_edit_idle(edit);
    }
}

// ---- the procedural interface ----

bool tv_time_view_calculate(ve_view_class* item)
{
    tv_time_view_class* v = tv_time_view_of(item);
    return v && v->calculate_f();
}

int16_t tv_time_view_note_lines_get_f(ve_view_class* item)
{
    tv_time_view_class* v = tv_time_view_of(item);
    return v && v->settings_f() ? v->settings_f()->note_lines : int16_t(0);
}

// An item that is no time view answers 0, which is a valid view code too.
int16_t tv_time_view_view_get_f(ve_view_class* item)
{
    tv_time_view_class* v = tv_time_view_of(item);
    return v ? v->view_code_get_f() : int16_t(0);
}

void tv_time_view_view_set(ve_view_class* item, int16_t view)
{
    tv_time_view_class* v = tv_time_view_of(item);
    if (!v || !v->settings_get_f()) return;
    DT_DATA_HEADER_TYPE_STRUCT** data = v->settings_get_f();
    // A record too short for new_view is lengthened first. If that fails the view stays as it was
    // and nothing is redrawn. Once lengthened, view_code_get_f reads the new field and no longer
    // the old one.
    if ((*data)->size < TV_SIZE_WITHOUT_NEW_VIEW + 2 && dt_data_size_change_e(data, TV_SIZE_WITHOUT_NEW_VIEW + 2))
        return;
    v->settings_f()->new_view = view;
    vi_view_item_draw(item, 1);
}

void tv_time_view_update_minimal(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** old_selection,
                                 DS_DANCE_SELECTION_TYPE_STRUCT** new_selection, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    if (tv_time_view_class* v = tv_time_view_of(item)) v->update_minimal(old_selection, new_selection, active);
}

// A second call with the same selection takes the highlight away again.
void tv_selection_draw(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (tv_time_view_class* v = tv_time_view_of(item)) v->dance_selection_draw_hiliting(selection);
}

// Gives the text area of the note named by the first entry of the selection; further entries are
// not looked at. The rectangle stays all zero when the item is no time view or the selection is
// empty.
void tv_time_view_notes_rect_get(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                 DT_DATA_HEADER_TYPE_STRUCT** notes, gm_2d_rect_type* rect)
{
    *rect = {0, 0, 0, 0};
    tv_time_view_class* v = tv_time_view_of(item);
    if (!v || !v->settings_f() || !selection || dn_dance_selection_count_get_f(selection) == 0) return;
    const int32_t row = dn_dance_selection_dancer_id_get_f(selection, 0);
    const int32_t start = dn_dance_selection_start_get_f(selection);
    // A frame without a note gets one column, the place for a note yet to be written. An existing
    // note is as wide as its span.
    int32_t span = 1;
    if (notes) {
        const int32_t index = dt_data_element_index_equal_get_f(notes, start);
        if (index >= 0) {
            const int32_t user = reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(notes, index))->user_data;
            if (user > 1) span = user;
        }
    }
    gm_2d_rect_type b{};
    v->bounds_get(&b);
    const int16_t cw = v->cell_width_get_f(), ch = v->cell_height_get_f();
    const int32_t y = b.top + v->margin_top_get_f() + (row - v->scroll_value_get_f(1)) * ch;
    // The text is set in by 2 pixels on each side. For a span of 3 from frame 5 with columns of
    // 50, a content edge at 100 and no scroll, the columns cover 350 to 500 and the text 352 to
    // 498.
    const int32_t x = b.left + v->margin_left_get_f() + (start - v->scroll_value_get_f(0)) * cw + 2;
    const int16_t nh = v->settings_f()->note_height;
    *rect = {s16(y + ch - nh - 2), s16(x), s16(y + ch - 2), s16(x + cw - 4 + (span - 1) * cw)};
}
