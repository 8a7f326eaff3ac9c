/*
 * Shows and edits a joint map as a two-column list, one row per map entry. Map and skeletons are
 * borrowed handles; the list owns just the undo copy, which update_undo fills from the map and
 * undo writes back. Selections arriving from a skeleton view are turned into a joint range and
 * stored in the map, after which the row count or the drawing is brought up to date. Skeleton
 * handles are kept as given and resolved when they are used.
 */
#include "jlv_joint_map_list_view.h"

#include <cstdio>
#include <cstring>

#include "dt_shared.h"
#include "em_error_mgr.h"
#include "st_strings.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "sjr_joint_ranges.h"
#include "skj_joint_data.h"

namespace {

constexpr int32_t JLV_NAME_SIZE = 30;
constexpr int32_t JLV_LABEL_SIZE = 257;

// Both ends must be negative. A range with one valid end still counts as mapped and goes through
// the name lookup.
bool unmapped(const JTR_JOINT_RANGE_TYPE& range)
{
    return range.start_joint < 0 && range.end_joint < 0;
}

}  // namespace

void jlv_range_text_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const JTR_JOINT_RANGE_TYPE& range, char* out,
                        int32_t size)
{
    if (unmapped(range)) {
        // The copy takes a 16-bit size, so a larger one is clamped: 40000 cast straight to int16_t
        // would come out negative.
        st_str_copy_f(out, JLV_NONE_TEXT, int16_t(size > INT16_MAX ? INT16_MAX : size));
        return;
    }
    char start[JLV_NAME_SIZE + 1] = {}, end[JLV_NAME_SIZE + 1] = {};
    // The name lookup takes a non-const pointer, so it works on a copy and the caller's range
    // stays as it was.
    JTR_JOINT_RANGE_TYPE r = range;
    sjr_skeleton_joint_range_name_get_f(skeleton, &r, start, end);
    start[JLV_NAME_SIZE] = 0;
    end[JLV_NAME_SIZE] = 0;
    // Without names the start joint's number stands in for the whole range: an unnamed 7 to 9
    // reads "Joint 7", because the end name stays empty and no hyphen is added.
    if (!start[0] && !end[0]) std::snprintf(start, sizeof start, "Joint %ld", long(range.start_joint));
    char text[JLV_LABEL_SIZE];
    if (end[0]) std::snprintf(text, sizeof text, "%s-%s", start, end);
    else std::snprintf(text, sizeof text, "%s", start);
    st_str_copy_f(out, text, int16_t(size > INT16_MAX ? INT16_MAX : size));
}

jlv_joint_map_list_view::~jlv_joint_map_list_view() = default;

jlv_joint_map_list_view* jlv_joint_map_list_view::joint_map_list_view_create_f(ve_view_class* parent, int16_t id,
                                                                               int16_t top, int16_t left,
                                                                               int16_t bottom, int16_t right)
{
    auto* view = new jlv_joint_map_list_view;
    // The init call returns true on failure, so the text settings apply just to a list that was
    // set up. The pending-error test below then also catches an error raised by those settings.
    if (!view->custom_list_view_init_e(parent, id, top, left, bottom, right, 0, 1, 0, 1)) {
        view->text_size_set(JLV_TEXT_SIZE);
        view->text_attributes_changed();
    }
    if (em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// The undo copy is the one piece of data owned here, so it is freed and cleared before the base
// class is disposed of. The map and the two skeletons are left to their owners.
void jlv_joint_map_list_view::dispose()
{
    if (undo_copy_) dt_data_dispose(undo_copy_);
    undo_copy_ = nullptr;
    clv_custom_list_view::dispose();
}

// A null map returns before the undo copy is touched, so the old copy outlives it; undo and
// update_undo both test the map and do nothing meanwhile. With a new map the old copy is replaced,
// so undo cannot bring back entries of the previous map.
void jlv_joint_map_list_view::joints_maps_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    joints_maps_ = map;
    if (!map) return;
    if (undo_copy_) dt_data_dispose(undo_copy_);
    undo_copy_ = dt_data_duplicate_f(map);
    row_count_set_e(jtm_joint_map_entry_count_get_f(map));
}

bool jlv_joint_map_list_view::skeletons_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    source_skeleton_ = source;
    dest_skeleton_ = destination;
    return em_error_occurred_f();
}

// The stored handle may be a reference to shared data, so code that reads joints goes through
// here. Null stays null.
DT_DATA_DIRECTORY_TYPE_STRUCT** jlv_joint_map_list_view::resolved(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton) const
{
    if (!skeleton) return nullptr;
    return reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(
        dtr_data_reference_resolve_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(skeleton)));
}

void jlv_joint_map_list_view::update_undo()
{
    if (joints_maps_ && undo_copy_) dt_data_copy_e(joints_maps_, undo_copy_);
}

// Copies in the opposite direction to update_undo. Afterwards map and copy are equal, so a second
// undo in a row changes nothing.
void jlv_joint_map_list_view::undo()
{
    if (!joints_maps_ || !undo_copy_) return;
    dt_data_copy_e(undo_copy_, joints_maps_);
    // A destination change since may have merged entries: the rows follow the entries.
    rows_count_update();
    update(1);
}

void jlv_joint_map_list_view::rows_count_update()
{
    if (joints_maps_) row_count_set_e(jtm_joint_map_entry_count_get_f(joints_maps_));
}

bool jlv_joint_map_list_view::current_joint_map_get_f(JTM_JOINT_MAP_TYPE_STRUCT* entry)
{
    const int32_t row = row_selected_get_f();
    if (row < 0 || !joints_maps_ || !entry) return false;
    jtm_joint_map_entry_get(joints_maps_, row, entry);
    return true;
}

// Writes the entry into the selected row. No undo copy is taken here, so a caller that wants the
// edit undoable calls update_undo first.
void jlv_joint_map_list_view::current_joint_map_set(JTM_JOINT_MAP_TYPE_STRUCT* entry)
{
    const int32_t row = row_selected_get_f();
    if (row < 0 || !joints_maps_ || !entry) return;
    jtm_joint_map_entry_set(joints_maps_, row, entry);
    // With automatic mirroring on, the entry must already be stored, since the mirror step is
    // given just the row number and reads the map itself.
    if (jtm_joint_map_auto_map_mirrors_get_f(joints_maps_))
        jtm_joints_maps_mirror_entry_map(joints_maps_, resolved(source_skeleton_), resolved(dest_skeleton_), row);
}

// The order of the tests matters to callers: without a skeleton the selection is left untouched,
// while in the later cases it has already been cleared. No selected row gives -1 even when there
// is no map either.
int32_t jlv_joint_map_list_view::selection_get(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, bool source)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = resolved(source ? source_skeleton_ : dest_skeleton_);
    if (!skeleton) return 0;
    jts_joints_selection_set_all(selection, 0);
    if (row_selected_get_f() < 0) return -1;
    if (!joints_maps_) return 0;
    JTM_JOINT_MAP_TYPE_STRUCT entry;
    if (!current_joint_map_get_f(&entry)) return -1;
    jts_joint_range_select_f(skeleton, source ? &entry.source : &entry.dest, selection, 1);
    return 1;
}

int32_t jlv_joint_map_list_view::source_selection_get(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return selection_get(selection, true);
}

int32_t jlv_joint_map_list_view::dest_selection_get(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    return selection_get(selection, false);
}

void jlv_joint_map_list_view::source_selection_handle(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (row_selected_get_f() < 0 || !joints_maps_ || !source_skeleton_ || !dest_skeleton_) return;
    // Starts as an unmapped range, which is what the entry receives if the selection yields no
    // joints.
    JTR_JOINT_RANGE_TYPE range = {-1, -1};
    jts_joints_selections_range_get_f(resolved(source_skeleton_), &range, selection);
    // Taken before the entry changes, so that undo returns to the state just before this edit.
    update_undo();
    JTM_JOINT_MAP_TYPE_STRUCT entry;
    if (!current_joint_map_get_f(&entry)) return;
    entry.source = range;
    current_joint_map_set(&entry);
    touch(nullptr);
}

// Unlike the source side, this needs no selected row: the destination joint decides which row
// becomes current.
void jlv_joint_map_list_view::dest_selection_handle(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (!joints_maps_ || !source_skeleton_ || !dest_skeleton_) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination = resolved(dest_skeleton_);
    JTR_JOINT_RANGE_TYPE range = {-1, -1};
    jts_joints_selections_range_get_f(destination, &range, selection);
    // A start joint that no entry covers just clears the row selection; the map stays as it was.
    if (jtm_joint_map_dest_joint_find_f(joints_maps_, destination, range.start_joint) == -1) {
        row_selected_set(-1);
        return;
    }
    // Setting the range can change the number of entries, so the row count is renewed before the
    // returned row is selected. The undo copy is not refreshed here.
    const int32_t row = jtm_joint_map_dest_range_set_f(joints_maps_, destination, &range);
    row_count_set_e(jtm_joint_map_entry_count_get_f(joints_maps_));
    row_selected_set(row);
    update(1);
}

// Gives the source half of the row as plain text. The buffer is emptied first, so a refused call,
// which returns 0, still leaves a valid string.
uint8_t jlv_joint_map_list_view::row_string_get(int32_t row, char* buffer, int32_t size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!joints_maps_ || !source_skeleton_ || !dest_skeleton_) return 0;
    if (row < 0 || row >= jtm_joint_map_entry_count_get_f(joints_maps_)) return 0;
    JTM_JOINT_MAP_TYPE_STRUCT entry;
    jtm_joint_map_entry_get(joints_maps_, row, &entry);
    if (unmapped(entry.source)) {
        st_str_copy_f(buffer, JLV_NONE_TEXT, int16_t(size > INT16_MAX ? INT16_MAX : size));
        return 1;
    }
    char start[JLV_NAME_SIZE + 1] = {}, end[JLV_NAME_SIZE + 1] = {};
    sjr_skeleton_joint_range_name_get_f(resolved(source_skeleton_), &entry.source, start, end);
    start[JLV_NAME_SIZE] = 0;
    end[JLV_NAME_SIZE] = 0;
    char text[JLV_LABEL_SIZE];
    if (end[0]) std::snprintf(text, sizeof text, "%s-%s", start, end);
    else std::snprintf(text, sizeof text, "%s", start);
    st_str_copy_f(buffer, text, int16_t(size > INT16_MAX ? INT16_MAX : size));
    return 1;
}

void jlv_joint_map_list_view::cell_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected)
{
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    if (!joints_maps_ || !source_skeleton_ || !dest_skeleton_ || !rect) return;
    if (row < 0 || row >= jtm_joint_map_entry_count_get_f(joints_maps_)) return;
    gm_2d_rect_clear(rect);
    JTM_JOINT_MAP_TYPE_STRUCT entry;
    jtm_joint_map_entry_get(joints_maps_, row, &entry);
    DT_DATA_DIRECTORY_TYPE_STRUCT** source = resolved(source_skeleton_);
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination = resolved(dest_skeleton_);
    // Joint colours are used when more than two colours are available; otherwise both labels keep
    // the current foreground.
    const bool colours = gm_colors_available_get_f() > 2;
    // Two pixels are kept free at each side and the rest is halved. A cell from 0 to 204 gives 100
    // per label: the source runs from 2 to 102 and the destination from 102 to 202.
    const int16_t width = int16_t((rect->right - rect->left - 4) / 2);
    const int16_t baseline = int16_t(rect->bottom - descent);
    char label[JLV_LABEL_SIZE];

    gm_2d_move_to(int16_t(rect->left + 2), baseline);
    if (colours && !unmapped(entry.source)) {
        gm_color_type c;
        skj_joint_color_get(source, entry.source.start_joint, &c);
        gm_color_rgb_foreground_set(&c);
    }
    jlv_range_text_get(source, entry.source, label, JLV_LABEL_SIZE);
    gm_2d_str_draw_to_fit(label, width, 1);

    gm_2d_move_to(int16_t(rect->left + (rect->right - rect->left) / 2), baseline);
    if (colours && !unmapped(entry.dest)) {
        gm_color_type c;
        skj_joint_color_get(destination, entry.dest.start_joint, &c);
        gm_color_rgb_foreground_set(&c);
    }
    jlv_range_text_get(destination, entry.dest, label, JLV_LABEL_SIZE);
    gm_2d_str_draw_to_fit(label, width, 1);
    // Puts the foreground back so that a joint's colour does not carry over into the highlight or
    // later drawing.
    if (colours) gm_color_foreground_set(1);
    if (selected) cell_hilite(column, row, rect, selected);
}
