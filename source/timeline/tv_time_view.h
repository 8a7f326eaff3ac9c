// The time view: the grid that fills a timeline window, one row per dancer and one
// column per frame. Each row shows the dancer's name, its poses at the body keys (key
// icons or ticks when the columns are narrow), four channels of key marks (floor
// location, height, turn, snap), optionally the joint angles, and a strip of notes.
// Two header lines above label the frames and their times; a red marker shows the
// window's current frame. Its settings (record kind 36) are kept with the window's
// placement in the dance document.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data.h"
#include "dt_data_walk.h"
#include "ltv_list_view.h"

#pragma pack(push, 2)
struct TV_TIME_VIEW_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t old_cell_width;
    int16_t old_cell_height;
    int16_t view;                // pose view of records older than new_view
    int16_t old_left_margin;
    int16_t old_top_margin;
    gm_2d_rect_type range_rect;  // the names-column cell of the first header line
    int16_t letters_base_line_offset;
    int16_t note_lines;
    int16_t note_height;
    uint8_t show_jumps_and_turns;
    uint8_t pad1;
    int16_t zoom;
    int16_t body_height;
    int16_t max_origin;
    uint8_t show_angle_values;
    uint8_t pad2;
    int16_t order;
    int16_t angles_y_origin;
    int16_t new_view;
    int16_t drawing_style;
    int16_t cell_width;
};
#pragma pack(pop)
static_assert(sizeof(TV_TIME_VIEW_TYPE) == 128);
static_assert(offsetof(TV_TIME_VIEW_TYPE, old_cell_width) == 84 + 0);
static_assert(offsetof(TV_TIME_VIEW_TYPE, view) == 84 + 4);
static_assert(offsetof(TV_TIME_VIEW_TYPE, range_rect) == 84 + 10);
static_assert(offsetof(TV_TIME_VIEW_TYPE, letters_base_line_offset) == 84 + 18);
static_assert(offsetof(TV_TIME_VIEW_TYPE, note_lines) == 84 + 20);
static_assert(offsetof(TV_TIME_VIEW_TYPE, show_jumps_and_turns) == 84 + 24);
static_assert(offsetof(TV_TIME_VIEW_TYPE, zoom) == 84 + 26);
static_assert(offsetof(TV_TIME_VIEW_TYPE, show_angle_values) == 84 + 32);
static_assert(offsetof(TV_TIME_VIEW_TYPE, order) == 84 + 34);
static_assert(offsetof(TV_TIME_VIEW_TYPE, new_view) == 84 + 38);
static_assert(offsetof(TV_TIME_VIEW_TYPE, drawing_style) == 84 + 40);
static_assert(offsetof(TV_TIME_VIEW_TYPE, cell_width) == 84 + 42);

// Item kind of the time view.
constexpr int16_t TV_ITEM_KIND = 9;
// Small icons of the rows.
enum : int16_t { TV_ICON_BODY = 500, TV_ICON_LOCATION = 501, TV_ICON_HEIGHT = 502, TV_ICON_TURN = 503, TV_ICON_NOTES = 504 };
// The names column's width and the height of one key channel.
constexpr int16_t TV_NAMES_WIDTH = 85;
constexpr int16_t TV_CHANNEL_HEIGHT = 12;

// Record sizes from older versions: without new_view, without drawing_style, without
// cell_width. A record keeps the size it was read with, so every field from new_view on
// is read and written only when the record holds it.
constexpr int32_t TV_SIZE_WITHOUT_NEW_VIEW = int32_t(offsetof(TV_TIME_VIEW_TYPE, new_view));
constexpr int32_t TV_SIZE_WITHOUT_STYLE = int32_t(offsetof(TV_TIME_VIEW_TYPE, drawing_style));
constexpr int32_t TV_SIZE_WITHOUT_CELL_WIDTH = int32_t(offsetof(TV_TIME_VIEW_TYPE, cell_width));

// Set by a scroll of any time view; the next draw tells the control panel.
extern bool tv_scrolled;

// The geometry a layout computes (the text metrics of size 9 given).
struct TV_LAYOUT_TYPE {
    int16_t cell_height;
    int16_t note_height;
    int16_t body_height;
    int16_t max_origin;
    int16_t angles_y_origin;
    int16_t top_margin;
    int16_t left_margin;
};
// The layout for cell width `cw`, line height `line` and ascent `ascent`, with `jumps`
// the jump headroom and `orientations` the joint-angle lines of the dance.
TV_LAYOUT_TYPE tv_time_view_layout_get_f(const TV_TIME_VIEW_TYPE* settings, int16_t cw, int16_t line, int16_t ascent,
                                         int16_t jumps, int16_t orientations);
// The first line's frame-label step: the label of a frame count of `digits` characters
// over columns `cw` wide, each character `zero_width` + 1 pixels.
int32_t tv_frame_label_step_get_f(int16_t cw, int32_t digits, int16_t zero_width);
// The time line's label step for a label width `t`, raised to whole seconds when the
// rate `fpm` (frames per minute) is a whole number of frames a second.
int32_t tv_time_label_step_get_f(int16_t cw, int32_t t, int32_t fpm);
// The y of the first channel line of a row whose top is `y` (the body key icons stand
// there when the columns are narrow).
int32_t tv_channel_origin_get_f(int32_t y, int16_t cw, int16_t ch, int16_t note_height);

class tv_time_view_class : public ltv_list_view_class {
public:
    static tv_time_view_class* time_view_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                  int16_t bottom, int16_t right);
    ~tv_time_view_class() override = default;

    void dispose() override;
    void clear(gm_2d_rect_type* rect) override;
    void draw() override;
    void color_setup() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void idle() override;
    void update(unsigned char erase) override;
    bool create_e() override;
    void scroll_setup(int32_t h, int32_t v) override;
    // Dance and palette files dropped on a dancer's row paste there.
    bool drag_receive_begin_e(void* drag, gm_2d_point_type* point) override;
    bool drag_receive_end_e(void* drag, gm_2d_point_type* point) override;
    uint8_t drag_file_acceptable_f(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    bool drag_file_receive_e(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    void drag_tracking_enter(void* drag) override;
    void drag_track(void* drag, gm_2d_point_type* point) override;
    void drag_tracking_leave(void* drag) override;

    virtual int32_t row_count_get_f();
    virtual void selection_show();

    // Lays the view out; true when the cell height changed.
    bool calculate_f();
    void cell_width_change(int16_t width);
    static int16_t number_of_icon_channels_get_f() { return 4; }

    DT_DATA_HEADER_TYPE_STRUCT** settings_get_f() const { return data_; }
    TV_TIME_VIEW_TYPE* settings_f() const { return data_ ? reinterpret_cast<TV_TIME_VIEW_TYPE*>(*data_) : nullptr; }
    // Copies a saved record over the settings when it is exactly as long; false else.
    bool settings_restore_f(DT_DATA_HEADER_TYPE_STRUCT** saved);
    int16_t view_code_get_f() const;
    int16_t drawing_style_get_f() const;

    // The window's selection and current frame.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_get_f();
    int32_t current_frame_get_f();
    int32_t document_get_f();

    // The header box of the current-frame marker for a frame.
    void current_frame_rect_get(int32_t frame, gm_2d_rect_type* rect);
    void current_frame_draw();
    // The selection's highlight; drawn twice, it is gone.
    void dance_selection_draw_hiliting(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    // The repaint after an edit described by the selections before and after it.
    void update_minimal(DS_DANCE_SELECTION_TYPE_STRUCT** old_selection, DS_DANCE_SELECTION_TYPE_STRUCT** new_selection,
                        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
    // The first frame and the column count that fit in the content.
    int32_t last_visible_column_get_f();
    // The light fill right of a dancer's last key of a kind over rows top..bottom.
    void after_last_key_rect_fill(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int16_t top, int16_t bottom);

    // ---- mouse edits ----
    // After the selection changed: the other windows take it and the current frame
    // follows it.
    void selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    // The common end of an edit of the dance: every window of it redraws.
    void edit_end();
    // Whether the selection's fades are shown and may be dragged: a figure editor of the
    // dance edits ranges.
    bool fades_editable_f();
    // The column under a point; left of the content it counts back from the first
    // visible one.
    int32_t column_at_f(const gm_2d_point_type* point);
    int32_t row_at_f(const gm_2d_point_type* point);
    // The hit zones: a row or dancer id, or -1.
    bool current_frame_rect_test_f(gm_2d_point_type* point);
    int32_t fade_in_rect_test_f(gm_2d_point_type* point);
    int32_t fade_out_rect_test_f(gm_2d_point_type* point);
    int32_t dance_selection_hit_test_f(gm_2d_point_type* point);
    int32_t dance_selection_grow_rect_test_f(gm_2d_point_type* point);
    // The handles of a selected dancer's range, in window coordinates.
    void dance_selection_grow_rect_get(int32_t row, int32_t start, int32_t end, gm_2d_rect_type* rect);
    void fade_in_rect_get(int32_t row, int32_t frame, gm_2d_rect_type* rect);
    void fade_out_rect_get(int32_t row, int32_t frame, gm_2d_rect_type* rect);
    // The outline that a move, grow or drop tracks; drawn twice, it is gone.
    void dance_selection_draw_track(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    // The drags: a start, a step per pointer sample, an end at the release point.
    void current_frame_drag_start_f();
    void current_frame_drag_f(gm_2d_point_type* point);
    void current_frame_drag_end_f(gm_2d_point_type* point);
    void fade_in_drag_start_f(gm_2d_point_type* point);
    void fade_in_drag_f(gm_2d_point_type* point);
    void fade_in_drag_end_f(gm_2d_point_type* point);
    void fade_out_drag_start_f(gm_2d_point_type* point);
    void fade_out_drag_f(gm_2d_point_type* point);
    void fade_out_drag_end_f(gm_2d_point_type* point);
    // The start shared by move and grow; false when the selection cannot be copied.
    bool dance_selection_drag_start_f(gm_2d_point_type* point);
    void ids_adjust_drag_f(gm_2d_point_type* point);
    void ids_adjust_drag_end_f(gm_2d_point_type* point);
    void compress_expand_drag_f(gm_2d_point_type* point);
    void compress_expand_drag_end_f(gm_2d_point_type* point);
    void dance_selection_drag_end_f(bool changed);
    // The fade marker being dragged: removed at one frame and drawn at another (-1 none).
    void fade_marker_track(int32_t removed, int32_t drawn, bool fade_in);
    // While a note is edited: the cursor over its edit frame's grow box (1700) or its box
    // (text); -1 elsewhere or without an edit.
    int16_t note_cursor_get_f(gm_2d_point_type* point);
    // The cursor a point shows: 0 arrow, 1 text, 3 plus, 1700 note frame resize, 1701
    // move, 1702 grow, 1703 fade in, 1704 fade out.
    int16_t cursor_get_f(gm_2d_point_type* point);
    // The box of the note being edited; false without an edit.
    bool edited_note_rect_get_f(gm_2d_rect_type* rect);
    // A press on the notes icon of a dancer's row pops up the list of its notes; a
    // chosen note's frame becomes the selection. True when it took the press.
    bool notes_menu_do_f(gm_2d_point_type* point, int32_t modifiers);
    // A press in the edited note's grow box resizes its frame in whole frames and its
    // strip in whole lines; true when it took the press.
    bool note_frame_resize_f(gm_2d_point_type* point);

    // What drags leave behind (the mouse edits use them).
    int32_t drag_offset = 0;
    int32_t drag_origin = 0;
    int32_t drag_last = -1;
    int32_t drag_row = 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** tracking_selection = nullptr;
    int32_t move_limit_low = 0;
    int32_t move_limit_high = 0;

private:
    void row_draw(int32_t row, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t y, const gm_2d_rect_type& update,
                  bool* interrupted);
    void headers_draw();
    void dancer_color_setup(DT_DATA_HEADER_TYPE_STRUCT** dancer);
    // The marker of a fade at a frame of a row, in the current pen.
    void fade_marker_draw(int32_t row, int32_t frame, bool fade_in, int16_t w);
    // Follows the pointer from a press until the release, one step per sample.
    void drag_follow(gm_2d_point_type* point, void (tv_time_view_class::*step)(gm_2d_point_type*),
                     void (tv_time_view_class::*end)(gm_2d_point_type*));
    // Scrolls one column towards a pointer outside the content; true when it did.
    bool drag_autoscroll_f(gm_2d_point_type* point);
    void fade_drag_end(gm_2d_point_type* point, bool fade_in);
    // Starts and follows the drag of the zone under a press; false when the press is in
    // no zone or its drag cannot start. `moved` is where the pointer went first.
    bool drag_zones_f(gm_2d_point_type* point, gm_2d_point_type* moved, int32_t when);

    // A press in a notes strip opens that note for editing; a press elsewhere ends the
    // edit. True when a note took the press.
    bool note_click_f(gm_2d_point_type* point, int32_t modifiers);

public:
    // The frame of the note cell under the point (the start of a note spanning it), -1
    // outside every notes strip; the row under it.
    int32_t note_frame_at_f(gm_2d_point_type* point, int32_t* row);

private:

    DT_DATA_HEADER_TYPE_STRUCT** data_ = nullptr;
    int16_t line_ = 0, ascent_ = 0, descent_ = 0;
    bool clear_before_draw_ = false;
};

void tv_time_view_types_register();
// Installs the item table of kind 9 (messages 16 and 20).
void tv_time_view_install();

tv_time_view_class* tv_time_view_of(ve_view_class* item);
bool tv_time_view_calculate(ve_view_class* item);
int16_t tv_time_view_note_lines_get_f(ve_view_class* item);
int16_t tv_time_view_view_get_f(ve_view_class* item);
void tv_time_view_view_set(ve_view_class* item, int16_t view);
void tv_time_view_update_minimal(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** old_selection,
                                 DS_DANCE_SELECTION_TYPE_STRUCT** new_selection, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
void tv_selection_draw(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
void tv_time_view_notes_rect_get(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                 DT_DATA_HEADER_TYPE_STRUCT** notes, gm_2d_rect_type* rect);
// The edit frame around a note's box: mode 0 draws it inverted (again removes it), mode 7
// tells whether the point is in its grow box, mode 12 invalidates it in the current item.
bool tv_time_view_text_frame_do(const gm_2d_rect_type* rect, int16_t mode, const gm_2d_point_type* point);
// The grow box of the edit frame around a note's box.
void tv_time_view_text_frame_grow_rect_get(const gm_2d_rect_type* rect, gm_2d_rect_type* grow);
// Gives the window's note edit the edited note's box, and that box within the content as
// its visible part.
void tv_time_view_text_edit_rects_set(ve_view_class* item);
// A note's text as a menu item shows it: at most `characters` whole characters, and "..."
// when more were cut than one.
void tv_note_menu_text_get(const char* text, int32_t characters, char* out, size_t size);
// Fills `menu` (0: a new menu titled " ") with the dancer's live notes of a record kind in
// frame order, each cut to `length` characters, checked when its frame is `start` or
// `end` - 1; the menu, 0 when the dancer has no such record.
int16_t tvc_text_menu_build_f(int16_t menu, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t length,
                              int32_t start, int32_t end);
// The frame of the item-th (from 1) live note, -1 when there is none.
int32_t tvc_text_menu_item_frame_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t item);
int16_t tv_orientations_count_max_get_f(ve_view_class* item);
int16_t tv_dance_cell_height_max_get_f(int32_t document, int16_t cell_width);
void tv_key_icons_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t first, int32_t x, int32_t y,
                       int16_t icon, int16_t cw, const gm_2d_rect_type* update);
// The reference human skeleton's joint that a joint of the skeleton stands for, among
// those the snap channel has icons for; the joint itself for the human skeleton; -1.
int16_t tv_snap_human_joint_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
void tv_snap_draw(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t first, int32_t x, int32_t y,
                  int16_t cw, const gm_2d_rect_type* update);
// Whether a dancer's colour is drawn black: on a two-colour screen or when it is white.
bool tv_dancer_drawn_black_f(const gm_color_type* colour, bool two_colours);
