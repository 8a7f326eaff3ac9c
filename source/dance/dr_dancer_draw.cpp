/*
 * Draws a dance's dancers at one frame or, when the parameters' mode is 2, tests them against a
 * pick point. dn_dance_frame_do hands the dancers in turn to dr_dancer_frame_do, which loads the
 * dancer's settings into the parameters, lets ky_key_frame_do interpolate and draw or hit-test the
 * figure, then adds the letter or updates the selection. One parameter block serves all the
 * dancers: its bounds grow to cover what was drawn, and its hilite carries the highlight flag in
 * when drawing and the hit count out when picking. The best hit count outlives a call, so that
 * dancers tested one after another can compete.
 */
#include "dr_dancer_draw.h"

#include "dn_dance.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "ky_key_interp.h"
#include "sjv_joints_values.h"

namespace {

// The best hit level of the pick in progress; lives for the run.
uint8_t highest_select_level = 0;

// Must equal the offset used in dr_dancer.cpp: creation reads a dancer's colour from the entry
// that this file writes.
constexpr int16_t kColorEntryOffset = 2;

// Two forms count as empty: the -32000 mark that dr_dancer_frame_do sets before drawing, and all
// zeros. A flat rectangle elsewhere still counts as drawn.
bool rect_empty(const gm_2d_rect_type& r)
{
    return r.top == -32000 || (r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0);
}

} // namespace

// Moves the dancer's settings into the parameters. Pinning and height come from the dancer in both
// cases; widths, transfer mode and colours do so when own_attributes is set, and otherwise take
// plain values.
void dr_dancer_drawing_parameters_setup(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                        SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p)
{
    // The bit is cleared first because the parameters still hold the previous dancer's style.
    p->style = int16_t(p->style & ~SKD_OPTION_PIN_TO_FLOOR);
    if (dr_dancer_pin_to_floor_get_f(dancer)) p->style = int16_t(p->style | SKD_OPTION_PIN_TO_FLOOR);
    // Reset so that a dancer without scheme 1 is not drawn with the table of the one before.
    p->joint_color_table = nullptr;
    p->color_scheme = 0;
    if (p->own_attributes) {
        dr_dancer_line_width_get(dancer, &p->line_width_x, &p->line_width_y);
        p->transfer_mode = dr_dancer_transfer_mode_get_f(dancer);
        p->color_scheme = dr_dancer_color_scheme_get_f(dancer);
        if (p->color_scheme == 1) p->joint_color_table = dr_dancer_joints_color_table_get_f(dancer);
    } else {
        p->transfer_mode = 8;
        p->line_width_x = 1;
        p->line_width_y = 1;
    }
    p->height = dr_dancer_height_get_f(dancer);
}

// Interpolates the dancer's pose, place and turn at the frame, then hit-tests or draws the figure.
// Returns without touching the parameters when there is no skeleton or no pose.
void ky_key_frame_do(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    if (!skeleton) return;
    DT_DATA_HEADER_TYPE_STRUCT** values = ky_key_frame_joints_values_get_f(dancer, frame);
    if (!values) return;
    // These zeros stand when the dancer lacks the matching key array: at the origin, at height 0,
    // unturned.
    float xz[2] = {0.0f, 0.0f};
    float y = 0.0f;
    uint16_t turn = 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** a = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS))
        ky_key_frame_interp_get_f(a, frame, reinterpret_cast<char*>(xz), int32_t(sizeof(xz)),
                                  ky_key_frame_interp_function_location_f, nullptr);
    if (DT_DATA_HEADER_TYPE_STRUCT** a = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_HEIGHTS))
        ky_key_frame_interp_get_f(a, frame, reinterpret_cast<char*>(&y), int32_t(sizeof(y)),
                                  ky_key_frame_interp_function_height_f, nullptr);
    if (DT_DATA_HEADER_TYPE_STRUCT** a = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS))
        ky_key_frame_interp_get_f(a, frame, reinterpret_cast<char*>(&turn), int32_t(sizeof(turn)),
                                  ky_key_frame_interp_function_turn_f, nullptr);
    // Location keys hold x and z; the height between them comes from its own array.
    coord3 location = {xz[0], y, xz[1]};
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = values;
    // The orientations pointer reaches into the pose, so the lock is held until the drawing or hit
    // test is over.
    sjv_joints_values_lock(pose);
    uq_quaternion* orientations = sjv_joints_values_orientation_ptr_get_f(pose);
    if (p->mode == 2) {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** hits = jts_joint_selection_create_f(skeleton);
        if (hits) {
            skd_skeleton_hit_test(skeleton, orientations, &location, turn, p->height, p->style, &p->hit_point, hits);
            const int16_t n = jts_joints_selected_count_get_f(hits);
            // Capped because hilite is a single byte: 300 hits would otherwise wrap to 44 and lose
            // against 50.
            p->hilite = uint8_t(n > 255 ? 255 : n);
            jts_joint_selection_dispose(hits);
        }
    } else {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** shown = jts_joint_selection_create_f(skeleton);
        JTS_JOINTS_SELECTION_TYPE_STRUCT** lit = jts_joint_selection_create_f(skeleton);
        // If either selection could not be made nothing is drawn, and the one that exists is still
        // disposed of below.
        if (shown && lit) {
            jts_joints_selection_set_all(shown, 1);
            jts_joints_selection_set_all(lit, p->hilite ? 1 : 0);
            gm_mode_set(p->transfer_mode);
            skd_skeleton_draw(skeleton, orientations, &location, turn, p->height, p->style, shown,
                              p->hilite ? lit : nullptr, &p->bounds, p->key_step, p->line_width_x,
                              p->color_scheme, p->joint_color_table);
            // Puts back mode 8, so a dancer's own mode does not affect what is drawn next, such as
            // its letter.
            gm_mode_set(8);
        }
        if (shown) jts_joint_selection_dispose(shown);
        if (lit) jts_joint_selection_dispose(lit);
    }
    sjv_joints_values_unlock(pose);
    sjv_joints_values_dispose(pose);
}

// Gives 0 in the ordinary case, -1 when key stepping finds no further key, or the path hook's
// result.
int16_t dr_dancer_frame_do(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                           SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (!dancer || !p) return 0;
    const bool picking = p->mode == 2;
    if (picking && dr_dancer_lock_get_f(dancer)) return 0;
    const int32_t id = dr_dancer_id_get_f(dancer);
    if (!picking) {
        // When stepping, the given frame is replaced by that of a neighbouring location key: the
        // next one for 1, the previous one for other non-zero values.
        if (p->key_step != 0) {
            DT_DATA_HEADER_TYPE_STRUCT** locations = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS);
            frame = !locations ? -1
                    : p->key_step == 1 ? sdt_sparse_data_next_real_element_id_get_f(locations, frame)
                                       : sdt_sparse_data_previous_real_element_id_get_f(locations, frame);
            if (frame == -1) return -1;
        }
        const uint32_t colors = dn_hooks.colors_available_get ? dn_hooks.colors_available_get() : 0;
        // The colour map is left alone when the hook reports 2 colours. Without the hook the count
        // is 0 and the colour is set.
        if (colors != 2) {
            gm_color_type color{};
            dr_dancer_color_get(dancer, &color);
            const int16_t slot = int16_t(dr_dancer_color_index_get_f(dancer) + kColorEntryOffset);
            gm_color_map_set(slot, &color);
            gm_color_rgb_foreground_set(&color);
        }
        // Figures drawn at a stepped key are not highlighted, even if the dancer is selected.
        p->hilite = selection && p->key_step == 0 && dn_dance_selection_get_f(selection, id, nullptr, nullptr);
    }
    dr_dancer_drawing_parameters_setup(dancer, p);
    const gm_2d_rect_type saved = p->bounds;
    // The mark lets the code below tell whether this dancer drew anything; `saved` keeps the
    // extent of those before it.
    p->bounds = {-32000, 0, 0, 0};
    ky_key_frame_do(dancer, frame, p);
    if (em_error_occurred_f()) {
        if (rect_empty(p->bounds)) p->bounds = saved;
        return 0;
    }
    if (picking) {
        const uint8_t level = p->hilite;
        // An empty selection means a new pick has begun, so the level left from the last one is
        // dropped.
        if (highest_select_level != 0 && selection && dn_dance_selection_count_get_f(selection) == 0)
            highest_select_level = 0;
        if (level != 0 && selection) {
            // An equal count joins the selection and a higher one replaces it. For dancers with 3,
            // 5, 5 and 2 hits, the first is replaced by the second, the third joins and the fourth
            // is ignored.
            if (level == highest_select_level) {
                dn_dance_selection_insert_e(selection, id, frame, frame + 1);
            } else if (level > highest_select_level) {
                dn_dance_selection_set_e(selection, id, frame, frame + 1);
                highest_select_level = level;
            }
        }
        p->bounds = saved;
        return 0;
    }
    gm_2d_rect_type drawn = p->bounds;
    if (p->names && !rect_empty(drawn)) {
        char letter[DR_DANCER_SHORT_NAME_SIZE + 1] = {};
        dr_dancer_short_name_get(dancer, letter);
        const int16_t style = gm_text_style_get_f();
        // The style is set before measuring, so that the width and ascent belong to the text as
        // drawn; the old style is put back afterwards.
        gm_text_style_set(p->hilite ? 1 : 0);
        int16_t ascent = 0, descent = 0, leading = 0;
        gm_text_info_get(&ascent, &descent, &leading);
        const int16_t width = gm_2d_str_measure_f(letter);
        // Centres the letter below the figure: from left 100 to right 140 with a width of 10 it
        // starts at 115. The ascent puts its top at the figure's lower edge.
        gm_2d_move_to(int16_t(drawn.left + (drawn.right - drawn.left - width) / 2), int16_t(drawn.bottom + ascent));
        gm_2d_str_draw(letter);
        gm_text_style_set(style);
    }
    if (rect_empty(drawn)) {
        p->bounds = saved;
    } else if (rect_empty(saved)) {
        p->bounds = drawn;
        // A flat figure is widened to at least one unit per side, so the result is not an empty
        // area.
        if (p->bounds.bottom <= p->bounds.top) p->bounds.bottom = int16_t(p->bounds.top + 1);
        if (p->bounds.right <= p->bounds.left) p->bounds.right = int16_t(p->bounds.left + 1);
    } else {
        gm_2d_rect_type a = saved;
        gm_2d_rect_union(&a, &drawn, &p->bounds);
    }
    if (p->path) return dn_hooks.dancer_path_do ? dn_hooks.dancer_path_do(dancer, selection, p) : 0;
    return 0;
}

// Gives the dancer count after a full pass, the interrupt's own value when that stops the loop, or
// 1 on an error. Dancers handled before a stop stay drawn or selected.
int32_t dn_dance_frame_do(int32_t document, int32_t frame, SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p,
                          DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        if (dn_hooks.redraw_interrupt) {
            if (const uint8_t stop = dn_hooks.redraw_interrupt()) return stop;
        }
        // The result is not looked at, so a dancer without a further key does not end the pass for
        // the others.
        dr_dancer_frame_do(dn_dancer_hndl_indexed_get_f(document, i), frame, p, selection);
        if (em_error_occurred_f()) return 1;
    }
    return count;
}

uint8_t dr_dancer_highest_select_level_get_f()
{
    return highest_select_level;
}

// Clears the level that otherwise stays from one pick to the next, giving a run a known start.
void dr_dancer_draw_test_reset()
{
    highest_select_level = 0;
}
