/*
 * Draws a dancer's body keys, notes and joint angles by three walks of the same shape: a frame
 * counter and a key_walk cursor move right together, gaps without a key are jumped, and the cursor
 * advances once its column has been handled. The column width decides how a body key looks, and
 * the full figure also needs the skeleton and a view set up on the shared matrix stack and view
 * origin, both put back after the loop. The text walk first asks ky_key_frame_text_start_x_get_f
 * for its starting frame and x, because a note's box can reach past its own column.
 */
#include "kyd_key_frame_draw.h"

#include <cstring>
#include <string>

#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "ky_key_interp.h"
#include "qt_euler.h"
#include "sk_skeleton.h"
#include "skd_skeleton_draw.h"
#include "snp_snap.h"
#include "sv3_simple_view_3d.h"
#include "tev_text_edit_view.h"
#include "um_matrix.h"
#include "vw_redraw_interrupt.h"

namespace {

// Style bits added to the caller's flags for the main figure. The snapped joint is drawn over it
// with a style of its own.
constexpr int16_t kFigureFlags = 0x300;
// Distances of 0 to 99 frames count as near enough; a note exactly 100 frames back is not picked
// up.
constexpr int32_t kNoteLookBack = 100;

struct body_key {
    int32_t frame;
    uq_quaternion* pose;
};

// The live body keys at or after `from`, walked in frame order.
class key_walk {
public:
    key_walk(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t from) : keys_(keys)
    {
        // Null keys give index -1, the same state as a finished walk, so more() is the one test a
        // loop needs. frame(), element() and next() may be called only while more() is true.
        index_ = keys ? dt_data_element_index_equal_or_greater_get_f(keys, from) : -1;
    }
    bool more() const { return index_ >= 0; }
    int32_t frame() const { return header()->id; }
    // Looked up by index on each call, so the walk itself holds no element pointer between steps.
    char* element() const { return dt_data_element_index_ptr_get_f(keys_, index_); }
    void next() { index_ = dt_data_element_next_get_f(keys_, index_); }

private:
    const DT_ELEMENT_HEADER_TYPE_STRUCT* header() const
    {
        return reinterpret_cast<const DT_ELEMENT_HEADER_TYPE_STRUCT*>(element());
    }
    DT_DATA_HEADER_TYPE_STRUCT** keys_;
    int32_t index_;
};

// The comparisons are strict: a cell that merely touches the clip's edge does not meet it. The
// arguments run top, left, bottom, right, as in the rectangle type.
bool meets(int32_t top, int32_t left, int32_t bottom, int32_t right, const gm_2d_rect_type* clip)
{
    return right > clip->left && left < clip->right && bottom > clip->top && top < clip->bottom;
}

void tick(int32_t x, int32_t y)
{
    gm_2d_move_to(int16_t(x), int16_t(y));
    gm_2d_line_to(int16_t(x), int16_t(y + 1));
}

} // namespace

int16_t ky_key_frame_body_mark_get_f(int16_t w)
{
    // Widths up to 9 give the tick, 10 to 19 the icon, 20 and more the figure.
    if (w <= 9) return 0;
    return w < 20 ? 1 : 2;
}

void ky_key_frame_body_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t first, int32_t last, int16_t x, int16_t y,
                            int16_t w, int16_t h, int16_t floor_offset, int16_t /*depth*/, int16_t view,
                            const gm_2d_rect_type* clip, float dancer_height, int16_t flags, bool extras)
{
    if (!dancer || !clip || w <= 0) return;
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    if (!keys) return;
    const int16_t mark = ky_key_frame_body_mark_get_f(w);
    // Only the figure needs a skeleton, so ticks and icons are still drawn for a dancer without
    // one. The return below comes before um_push, which keeps the matrix stack balanced.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = mark == 2 ? ky_key_frame_skeleton_get_f(dancer) : nullptr;
    if (mark == 2 && !skeleton) return;
    float size = 1.0f, height_scale = 0.0f;
    int16_t distance = 1;
    gm_color_type colour{};
    gm_3d_point_type saved_origin{};
    if (mark == 2) {
        size = skd_skeleton_draw_fit_to_view_height_get_f(skeleton) * 1.1f;
        distance = skd_skeleton_screen_height_to_origin_z_get_f(skeleton, w, 1.0f);
        dr_dancer_color_get(dancer, &colour);
        // Turns key heights into drawing units, with 0 in place of a division by zero. With size
        // 3.0 and dancer_height 1.5 the factor is 2, so a height of 0.4 places the figure at y
        // 0.8.
        height_scale = dancer_height != 0.0f ? size / dancer_height : 0.0f;
        float angles[3] = {0, 0, 0};
        sv3_simple_view_3d_to_degrees(view, &angles[0], &angles[1], &angles[2]);
        if (view == 2) floor_offset = int16_t(floor_offset / 2);
        // Each figure moves the view origin to its own column, so the caller's origin is kept here
        // and restored after the loop together with the matrix.
        gm_3d_view_origin_point_get(&saved_origin);
        um_push();
        um_identity();
        // The order of the two rotations matters: turned about axis 0 first, the figure would
        // appear from another direction.
        um_rotate(angles[1], 1);
        um_rotate(angles[0], 0);
    }
    DT_DATA_HEADER_TYPE_STRUCT** heights = extras ? dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_HEIGHTS) : nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** turns = extras ? dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS) : nullptr;
    key_walk key(keys, first);
    for (int32_t frame = first; frame <= last && key.more(); ++frame) {
        const int32_t left = x + (frame - first) * w;
        // Columns run to the right, so nothing after this one can be visible. This and the
        // interrupt test use break, not return, because the matrix and origin must still be
        // restored below.
        if (left > clip->right) break;
        if (vw_view_window_interupt_redraw()) break;
        if (key.frame() > frame) {
            // Jump over the empty columns up to the next key.
            frame = key.frame() - 1;
            continue;
        }
        if (key.frame() == frame && meets(y, left, y + h, left + w, clip)) {
            const int32_t middle = left + w / 2;
            if (mark == 0) {
                tick(middle, y + 10);
            } else if (mark == 1) {
                // A 16 by 16 square centred on the column, its top at the same y + 10 where a tick
                // begins.
                gm_2d_rect_type icon{int16_t(y + 10), int16_t(middle - 8), int16_t(y + 26), int16_t(middle + 8)};
                gm_small_icon_plot(KYD_ICON_BODY_KEY, &icon);
            } else {
                gm_3d_view_origin_set(middle, y + floor_offset, distance);
                float height = 0.0f;
                uint16_t turn = 0;
                // Heights and turns have keys of their own, which need not fall on this frame, so
                // their values are interpolated. Without extras, or without such a record, both
                // stay 0.
                if (heights)
                    ky_key_frame_interp_get_f(heights, frame, reinterpret_cast<char*>(&height), int32_t(sizeof height),
                                              ky_key_frame_interp_function_height_f, nullptr);
                if (turns)
                    ky_key_frame_interp_get_f(turns, frame, reinterpret_cast<char*>(&turn), int32_t(sizeof turn),
                                              ky_key_frame_interp_function_turn_f, nullptr);
                coord3 location{0.0f, height * height_scale, 0.0f};
                // The joint quaternions follow directly after the element's header.
                auto* pose = reinterpret_cast<uq_quaternion*>(key.element() + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
                gm_color_rgb_foreground_set(&colour);
                skd_skeleton_draw(skeleton, pose, &location, turn, size, skd_drawing_style_type(flags | kFigureFlags),
                                  nullptr, nullptr, nullptr, 0, 1, 0, nullptr);
                SNP_SNAP_INFO_TYPE_STRUCT snap{};
                if (snp_snap_info_get_f(dancer, frame, &snap) && snap.joint_id >= 0) {
                    // The snapped joint, drawn again in black on the figure.
                    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = jts_joint_selection_create_f(skeleton);
                    if (joints) {
                        jts_joint_selection_set(joints, snap.joint_id, 1);
                        // The second pass gets a location lowered by the pose's floor height at
                        // this size. location belongs to this key alone, so the shift does not
                        // carry over to the next figure.
                        location.y -= skd_skeleton_floor_y_meters_get_f(skeleton, pose, size);
                        gm_color_foreground_set(1);
                        skd_skeleton_draw(skeleton, pose, &location, turn, size, skd_drawing_style_type(2), joints,
                                          joints, nullptr, 0, 2, 0, nullptr);
                        jts_joint_selection_dispose(joints);
                        gm_color_rgb_foreground_set(&colour);
                    }
                }
            }
        }
        if (key.frame() <= frame) key.next();
    }
    if (mark == 2) {
        um_pop();
        gm_3d_view_origin_point_set(&saved_origin);
    }
}

int32_t ky_key_frame_text_start_x_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t data_kind, int32_t frame,
                                        int32_t x, int16_t w, int32_t* start)
{
    *start = frame;
    DT_DATA_HEADER_TYPE_STRUCT** notes = dancer ? dt_data_field_hndl_get_f(dancer, data_kind) : nullptr;
    if (!notes) return x;
    const int32_t index = dt_data_element_index_equal_or_less_get_f(notes, frame);
    if (index < 0) return x;
    const int32_t d = reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(notes, index))->id;
    // With frame 50, a note at 30, x 200 and w 12, start becomes 30 and the result is 200 - 20 *
    // 12 = -40. The early returns leave start at the asked frame, matching the unchanged x.
    if (frame - d >= kNoteLookBack) return x;
    *start = d;
    return x - (frame - d) * w;
}

void ky_key_frame_text_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t data_kind, int32_t frame, int16_t x,
                            int16_t y, int32_t excluded, int16_t w, int16_t box_width, int16_t box_height,
                            const gm_2d_rect_type* clip)
{
    DT_DATA_HEADER_TYPE_STRUCT** notes = dancer ? dt_data_field_hndl_get_f(dancer, data_kind) : nullptr;
    if (!notes || !clip || w <= 0) return;
    int32_t i = frame;
    int32_t left = ky_key_frame_text_start_x_get_f(dancer, data_kind, frame, x, w, &i);
    // The cursor starts at the frame handed back, not the one asked for, so i, left and the cursor
    // agree from the first pass.
    key_walk note(notes, i);
    for (; note.more() && left <= clip->right; ++i, left += w) {
        if (note.frame() > i) {
            // Skip the empty columns up to the next note.
            left += (note.frame() - i - 1) * w;
            i = note.frame() - 1;
            continue;
        }
        int32_t right = left + box_width;
        if (note.frame() == i && i != excluded) {
            const auto* element = reinterpret_cast<const DR_DANCER_FRAME_NOTE_TYPE*>(note.element());
            // user_data is the note's length in frames, and 0 or less counts as one. With
            // box_width 60, w 20 and a span of 4 the box is 60 + 3 * 20 = 120 wide.
            const int32_t span = element->header.user_data > 0 ? element->header.user_data : 1;
            right = left + box_width + (span - 1) * w;
            // The loop condition has already tested the left edge against the clip, so the right
            // edge is all that remains.
            if (right > clip->left) {
                if (right - left <= 10) {
                    tick(left + w / 2, y + 10);
                } else {
                    // Limited before narrowing to 16 bits, since a long note that begins far to
                    // the left would otherwise wrap round to the other side.
                    gm_2d_rect_type box{int16_t(y), int16_t(std::max<int32_t>(left, -32000)),
                                        int16_t(y + box_height), int16_t(std::min<int32_t>(right, 32000))};
                    // One byte longer than the field and zeroed, so strlen finds an end even when
                    // the note fills note_text completely.
                    char text[sizeof element->note_text + 1] = {};
                    std::memcpy(text, element->note_text, sizeof element->note_text);
                    te_text_box_draw(text, int32_t(std::strlen(text)), &box, TE_JUSTIFY_LEFT);
                }
            }
        }
        if (note.frame() <= i) note.next();
    }
}

void ky_key_frame_angle_values_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t x, int16_t y,
                                    int16_t w, const gm_2d_rect_type* clip, int16_t line_step, int16_t order,
                                    const char* format)
{
    if (!dancer || !clip || w <= 0) return;
    if (y >= clip->bottom || y + w <= clip->top) return;
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    if (!keys || !skeleton) return;
    // Each body key must hold at least this many quaternions, as the loop below reads pose[0] to
    // pose[count - 1].
    const int16_t count = skj_joints_orientation_active_count_get_f(skeleton);
    key_walk key(keys, frame);
    for (int32_t left = x; key.more() && left <= clip->right; ++frame, left += w) {
        if (vw_view_window_interupt_redraw()) break;
        if (key.frame() > frame) {
            left += (key.frame() - frame - 1) * w;
            frame = key.frame() - 1;
            continue;
        }
        // A key left of the clip is not drawn, but the cursor still moves past it below.
        if (key.frame() == frame && left + w > clip->left) {
            auto* pose = reinterpret_cast<uq_quaternion*>(key.element() + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
            for (int16_t j = 0; j < count; ++j) {
                coord3 angles{};
                uq_to_angles(&angles, &pose[j], order);
                char line[96];
                // The caller's format may use up to three floating-point conversions, in x, y, z
                // order. Longer output is cut at 95 characters.
                std::snprintf(line, sizeof line, format, double(angles.x), double(angles.y), double(angles.z));
                // Joint j sits j steps below y: with y 100 and line_step 12 the third joint's line
                // is at 124.
                gm_2d_move_to(int16_t(left), int16_t(y + j * line_step));
                gm_2d_str_draw(line);
            }
        }
        if (key.frame() <= frame) key.next();
    }
}
