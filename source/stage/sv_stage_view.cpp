// The stage view: drawing a dance on its floor, and playing it from the idle pass.
#include "sv_stage_view.h"

#include <cmath>
#include <cstring>

#include "cpw_control_panel_window.h"
#include "dn_dance.h"
#include "dn_dance_track.h"
#include "drg_drag.h"
#include "dr_dancer.h"
#include "mbg_movie_background.h"
#include "sf_stage_floor_figure.h"
#include "dr_dancer_draw.h"
#include "dtd_dictionary.h"
#include "dw_dance_window.h"
#include "dw_dance_window_listeners.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "os_off_screen.h"
#include "pf_preferences.h"
#include "pl_window.h"
#include "sf_stage_floor.h"
#include "sg_stage_window.h"
#include "um_matrix.h"
#include "ut_events.h"
#include "vi_view_item.h"
#include "vw_view_window.h"

namespace {

// View angles are kept in degrees; drawing_parameters_set converts them with this just before
// taking sines and cosines.
constexpr double kDegreesToRadians = 0.01745329252133956;
// The drawing style given to a new record, and also the one reported for a record too short to
// hold a style.
constexpr int16_t kDefaultStyle = 16;
// Compared with the owner window's kind in idle, where a stage window keeps the current frame
// itself and other windows leave it to the view.
constexpr int32_t kWindowKindStage = 2;

// Describes SV_STAGE_VIEW_TYPE field by field, pad bytes included, in the order of the packed
// struct. A field added to, moved in or resized in the struct needs the same change here, before
// the DTD_COUNT_END row that closes the table.
const dtd_field_entry_type SV_STAGE_VIEW_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "unsigned short", "zoom", nullptr},
    {1, float_dtd_type, "float", "angle_x", nullptr},
    {1, float_dtd_type, "float", "angle_y", nullptr},
    {1, float_dtd_type, "float", "rotation_x", nullptr},
    {1, float_dtd_type, "float", "rotation_y", nullptr},
    {1, short_dtd_type, "short", "sin_x", nullptr},
    {1, short_dtd_type, "short", "sin_y", nullptr},
    {1, short_dtd_type, "short", "cos_x", nullptr},
    {1, short_dtd_type, "short", "cos_y", nullptr},
    {1, long_dtd_type, "long", "animate_data_hndl", nullptr},
    {1, boolean_dtd_type, "boolean", "paths_flag", nullptr},
    {1, char_dtd_type, "char", "pad1", nullptr},
    {1, short_dtd_type, "short", "body_type", nullptr},
    {1, boolean_dtd_type, "boolean", "display_with_attributes", nullptr},
    {1, char_dtd_type, "char", "pad2", nullptr},
    {1, short_dtd_type, "short", "drawing_style", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

// Null both for a null view and for a view of another class, so the accessors below can be called
// with any view item.
svc_stage_view_class* stage_view_of(ve_view_class* view) { return dynamic_cast<svc_stage_view_class*>(view); }

// Null when the view is not a stage view or has no record. The result points into the block behind
// the handle, so take it again after anything that may resize the record.
SV_STAGE_VIEW_TYPE* record_of(ve_view_class* view)
{
    svc_stage_view_class* v = stage_view_of(view);
    if (!v || !v->data_record_get_f()) return nullptr;
    return reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*v->data_record_get_f());
}

// Fields up to and including `end` bytes exist in the record.
bool has_field(ve_view_class* view, int32_t end)
{
    svc_stage_view_class* v = stage_view_of(view);
    return v && v->data_record_get_f() && (*v->data_record_get_f())->size >= end;
}

// Converts to fixed point with 16384 as 1.0, dropping the fraction. An int16_t holds -2.0 up to
// just under 2.0 this way, which is ample for sines and cosines: cos(-10 degrees) = 0.98481 gives
// 16135 and sin(-10 degrees) = -0.17365 gives -2845.
int16_t fixed(double value) { return int16_t(value * 16384.0); }

// The general preferences, when they are there whole.
const PF_PREFERENCES_TYPE* general_preferences()
{
    // A record shorter than the struct counts as no preferences, so callers never read past its
    // end; they must handle null.
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return nullptr;
    return reinterpret_cast<const PF_PREFERENCES_TYPE*>(*record);
}

}   // namespace

// ---- where playback goes ----

bool sv_stage_playback_sink_class::frame_begin(DT_DATA_HEADER_TYPE_STRUCT**) { return true; }

da_frame_end_type sv_stage_playback_sink_class::frame_end(DT_DATA_HEADER_TYPE_STRUCT**) { return DA_FRAME_END_DONE; }

bool sv_stage_playback_sink_class::input_pending() { return ut_user_event_available_f(); }

bool sv_stage_playback_sink_class::button_held() { return pl::button(); }

bool sv_stage_playback_sink_class::frame_shown(int32_t frame) { return dw_dance_listeners_playback_frame_shown(frame); }

// Each dancer is drawn with the pose, place and turn playback computed, in the view's
// drawing parameters.
void sv_stage_playback_sink_class::dancer_frame(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, uint16_t turn)
{
    // The drawing parameters are the ones idle put in the playback parameters. They are copied, so
    // what is changed for one dancer does not carry over to the next.
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p{};
    if (fields->draw_params.skeleton_parameters)
        p = *static_cast<const SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT*>(fields->draw_params.skeleton_parameters);
    else
        skd_body_draw_params_default_set(&p);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = element->dancer;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    // A dancer without a skeleton or computed orientations is skipped, and the record's bounds
    // rectangle stays as it was.
    if (!skeleton || !element->orientations) return;
    // With two colours the foreground chosen by color_setup stays in force; otherwise each dancer
    // gets its own colour.
    if (gm_colors_available_current_get_f() != 2) {
        gm_color_type color{};
        dr_dancer_color_get(dancer, &color);
        gm_color_rgb_foreground_set(&color);
    }
    dr_dancer_drawing_parameters_setup(dancer, &p);
    // A top of -32000 marks the bounds as empty. If it is still there after the drawing, nothing
    // was drawn.
    p.bounds = {-32000, 0, 0, 0};
    // The skeleton drawing wants a joint selection telling which joints to show; here every joint
    // is set. The selection is temporary and is disposed of below, after the drawing.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** shown = jts_joint_selection_create_f(skeleton);
    if (!shown) return;
    jts_joints_selection_set_all(shown, 1);
    coord3 location = element->location;
    gm_mode_set(p.transfer_mode);
    skd_skeleton_draw(skeleton, element->orientations, &location, turn, p.height, p.style, shown, nullptr, &p.bounds,
                      0, p.line_width_x, p.color_scheme, p.joint_color_table);
    gm_mode_set(8);
    jts_joint_selection_dispose(shown);
    // Fetched from the handle again rather than relying on the pointer taken before the drawing
    // calls.
    fields = da_animate_data_get(record);
    if (p.bounds.top == -32000) return;
    // The drawing's bounds end on the last column and row a one-pixel pen inks; the
    // rectangle playback restores and copies to the screen ends one past them, or an
    // upright stick (bounds of no width) would leave its column behind on the stage and
    // in a recorded movie.
    gm_2d_rect_type inked = p.bounds;
    // A stick on column 100 has left and right both 100; right becomes 101, a rectangle one column
    // wide. At 32767 the edge is left alone, as one more would wrap to a negative coordinate.
    inked.right = int16_t(inked.right < 32767 ? inked.right + 1 : inked.right);
    inked.bottom = int16_t(inked.bottom < 32767 ? inked.bottom + 1 : inked.bottom);
    fields->draw_params.bounds_rect = inked;
}

void sv_stage_view_types_register()
{
    dtd_type_table_register("SV_STAGE_VIEW_TYPE", SV_STAGE_VIEW_TYPE_dtd_type);
}

void sv_stage_view_scales_get(float size, int16_t* xy, int16_t* z)
{
    // One step of the table: a floor side greater than `above` takes these two divisors.
    struct Row { float above; int16_t xy, z; };
    // The rows must run from the largest limit down, because the first match wins. The comparison
    // is strict: a side of 60 takes 3 and 4, a side of exactly 50 falls to the next row and takes
    // 2 and 2, and 15 or less keeps 1 and 1.
    static const Row kRows[] = {{500, 6, 32}, {200, 5, 16}, {75, 4, 8}, {50, 3, 4}, {15, 2, 2}};
    *xy = 1;
    *z = 1;
    for (const Row& row : kRows)
        if (size > row.above) {
            *xy = row.xy;
            *z = row.z;
            return;
        }
}

// ---- creation ----

svc_stage_view_class* svc_stage_view_class::stage_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                int16_t left, int16_t bottom, int16_t right)
{
    auto* view = new svc_stage_view_class;
    // The init answers true for failure. The half-built view is then disposed of, which works
    // because dispose tests each thing it releases.
    if (view->init_stage_view_e(parent, id, top, left, bottom, right)) {
        view->dispose();
        return nullptr;
    }
    // Continuous play needs the owner's consent through continuous_play_enabled_set_f as well as
    // the user's preference, so a new view starts without it.
    view->continuous_play_enabled_ = false;
    return view;
}

// Builds the base view first, then the selection, then the settings record, and returns true as
// soon as one of them fails. What was made by then stays in the members for dispose to release.
bool svc_stage_view_class::init_stage_view_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                             int16_t bottom, int16_t right)
{
    enable_movie_background_ = false;
    if (init_view_3d(parent, id, V3C_VIEW_3D_KIND, top, left, bottom, right, nullptr)) return true;
    document_id_ = -1;
    current_frame_ = 0;
    initial_width_ = 150;
    initial_height_ = 150;
    update_control_panel_ = false;
    // Axis 0 is the tilt and axis 1 the turn, in degrees. The same starting tilt of -10 is written
    // into the record below so that the two agree.
    rotate_set(-10.0f, 0);
    rotate_set(0.0f, 1);
    origin_set(0, 0);
    selection_ = dn_dance_selection_create_f();
    if (!selection_) return true;
    // The plain view looks from closer than the 3D view's own nearest depth.
    origin_[2] = 3000;
    if (em_error_occurred_f()) return true;
    data_ = dt_data_create_f(DT_DATA_KIND_STAGE_VIEW, 0, 0);
    if (!data_) return true;
    // The sines and cosines are not worked out here; drawing_parameters_set fills them from the
    // angles.
    SV_STAGE_VIEW_TYPE* r = reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*data_);
    r->angle_x = -10.0f;
    r->rotation_x = -10.0f;
    r->drawing_style = kDefaultStyle;
    return em_error_occurred_f();
}

void svc_stage_view_class::dispose()
{
    // A view can be disposed of while it plays. The playback record belongs to the view, so it is
    // released here, directly and without the message animation_stop sends to the parent.
    if (data_ && animate_data_) {
        da_dance_animate_data_dispose(animate_data_);
        animate_data_ = nullptr;
        // Whole-screen playback hides the menu bar.
        ut_menu_bar_show();
    }
    // The pointers are tested and then cleared, so this also serves a view whose init stopped
    // halfway. The base class goes last, after the members of this class are gone.
    if (data_) dt_data_dispose(data_);
    data_ = nullptr;
    if (selection_) dn_dance_selection_dispose(selection_);
    selection_ = nullptr;
    v3c_view_3d_class::dispose();
}

bool svc_stage_view_class::data_record_restore_f(DT_DATA_HEADER_TYPE_STRUCT** saved)
{
    // The sizes must match exactly: a 120-byte record from before the drawing style is refused by
    // a 122-byte one, and the settings stay unchanged.
    if (!data_ || !saved || (*saved)->size != (*data_)->size) return false;
    const size_t header = sizeof(DT_DATA_HEADER_TYPE_STRUCT);
    // The view's record keeps its own header; only the bytes after it are taken from the saved
    // one.
    std::memcpy(reinterpret_cast<char*>(*data_) + header, reinterpret_cast<char*>(*saved) + header,
                size_t((*data_)->size) - header);
    // A saved handle value means nothing in this run. The live playback record stays in
    // animate_data_, which the copy does not touch.
    reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*data_)->animate_data_hndl = 0;
    return true;
}

// ---- the settings record ----

int16_t svc_stage_view_body_type_get_f(ve_view_class* view)
{
    // Answers the drawing_style field, not the record's body_type field. The result is -1 without
    // a stage view or record, and the default style for a record that ends before drawing_style.
    SV_STAGE_VIEW_TYPE* r = record_of(view);
    if (!r) return -1;
    if (!has_field(view, int32_t(sizeof(SV_STAGE_VIEW_TYPE)))) return kDefaultStyle;
    return r->drawing_style;
}

int16_t sv_stage_view_body_type_get_f(ve_view_class* view) { return svc_stage_view_body_type_get_f(view); }

void svc_stage_view_body_type_set(ve_view_class* view, int16_t style)
{
    svc_stage_view_class* v = stage_view_of(view);
    if (!v || !v->data_record_get_f()) return;
    DT_DATA_HEADER_TYPE_STRUCT** data = v->data_record_get_f();
    const bool was_short = (*data)->size < int32_t(sizeof(SV_STAGE_VIEW_TYPE));
    // A record from before the drawing style is grown to the full size first. Growing may replace
    // the block, so the handle is read again afterwards, and if the record is still too short or
    // an error is pending the style is not stored.
    dt_data_fixed_size_expand_if_needed_f(data, int32_t(sizeof(SV_STAGE_VIEW_TYPE)));
    if (em_error_occurred_f() || (*data)->size < int32_t(sizeof(SV_STAGE_VIEW_TYPE))) return;
    (void)was_short;
    reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*data)->drawing_style = style;
}

void svc_stage_view_class::drawing_style_set(int16_t style) { svc_stage_view_body_type_set(this, style); }

void svc_stage_view_paths_flag_set(ve_view_class* view, uint8_t flag)
{
    if (SV_STAGE_VIEW_TYPE* r = record_of(view)) r->paths_flag = flag;
}

uint8_t svc_stage_view_paths_flag_get_f(ve_view_class* view)
{
    SV_STAGE_VIEW_TYPE* r = record_of(view);
    return r ? r->paths_flag : 0;
}

void svc_stage_view_animate_data_set(ve_view_class* view, da_animate_data_hndl_type record)
{
    // The view takes the record only while it has its settings record; otherwise the call has no
    // effect.
    if (svc_stage_view_class* v = stage_view_of(view)) v->animate_data_set(record);
}

da_animate_data_hndl_type svc_stage_view_animate_data_get_f(ve_view_class* view)
{
    svc_stage_view_class* v = stage_view_of(view);
    return v ? v->animate_data_get_f() : nullptr;
}

da_animate_data_hndl_type sv_stage_view_animate_data_get_f(ve_view_class* view)
{
    return svc_stage_view_animate_data_get_f(view);
}

// ---- the view's state ----

int32_t svc_stage_view_class::current_frame_get_f() { return current_frame_; }
void svc_stage_view_class::current_frame_set(int32_t frame) { current_frame_ = frame; }
int32_t svc_stage_view_class::document_id_get_f() { return document_id_; }
void svc_stage_view_class::document_id_set(int32_t document)
{
    // The id is stored first, then the old dance's movie backgrounds are removed before the new
    // ones are added, so the two never mix. A negative id means no dance and leaves the view
    // without backgrounds.
    document_id_ = document;
    // The new dance's stage floor figure brings its own movie backgrounds.
    mbg_movie_background_remove_f(this);
    if (document >= 0) mbg_movie_backgrounds_add_f(this, sf_stage_floor_figure_get_f(document));
}
// The base answer is no; drawing_parameters_set passes it on as own_attributes, so a derived view
// can turn that on by overriding this.
uint8_t svc_stage_view_class::display_with_attributes_get_f() { return 0; }
DS_DANCE_SELECTION_TYPE_STRUCT** svc_stage_view_class::selection_get_f() { return selection_; }

void svc_stage_view_class::rotation_get(int16_t* cos_x, int16_t* sin_x, int16_t* cos_y, int16_t* sin_y) const
{
    // Without a record the values describe no rotation at all: cosines of 1.0 and sines of 0. With
    // one they are as old as the last drawing_parameters_set or restored record.
    const SV_STAGE_VIEW_TYPE* r = data_ ? reinterpret_cast<const SV_STAGE_VIEW_TYPE*>(*data_) : nullptr;
    *cos_x = r ? r->cos_x : 16384;
    *sin_x = r ? r->sin_x : 0;
    *cos_y = r ? r->cos_y : 16384;
    *sin_y = r ? r->sin_y : 0;
}

// ---- projection ----

void svc_stage_view_class::view_origin_set()
{
    // The base class sets the origin first and the floor's scales follow, so that they have the
    // last word. Without a dance, or with a missing or short floor record, the base class's
    // projection stands.
    v3c_view_3d_class::view_origin_set();
    if (document_id_ < 0) return;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(document_id_);
    if (!floor || (*floor)->size < int32_t(sizeof(SF_STAGE_FLOOR_TYPE))) return;
    const SF_STAGE_FLOOR_TYPE* f = reinterpret_cast<const SF_STAGE_FLOOR_TYPE*>(*floor);
    int16_t xy = 1, z = 1;
    // The larger side decides: a floor 40 by 60 is scaled as 60, which gives 3 for x-y and 4 for
    // z.
    sv_stage_view_scales_get(f->stage_width > f->stage_depth ? f->stage_width : f->stage_depth, &xy, &z);
    gm_3d_scale_x_y_set(xy);
    gm_3d_scale_z_set(z);
}

float svc_stage_view_class::zoom_ratio_get_f()
{
    // Guards the divisions below; a view without a usable initial size is not zoomed.
    if (initial_width_ <= 0 || initial_height_ <= 0) return 1.0f;
    const float w = float(width_get_f()) / float(initial_width_);
    const float h = float(height_get_f()) / float(initial_height_);
    // The smaller ratio wins so that the picture fits both ways: a view of 300 by 450 that began
    // at 150 by 150 has ratios 2.0 and 3.0 and is zoomed by 2.0.
    return w < h ? w : h;
}

int32_t svc_stage_view_class::origin_offset_get_f(int16_t axis)
{
    // The projection is centred in the view, so x and y are shifted by half its size; depth is not
    // shifted.
    if (axis == 0) return width_get_f() / 2;
    if (axis == 1) return height_get_f() / 2;
    return 0;
}

// ---- drawing ----

void svc_stage_view_class::drawing_parameters_set(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p)
{
    // Prepares both the caller's parameters and the rotation kept in the record, so it has to run
    // before stage_floor_draw, which reads that rotation back. Without a record the caller's
    // parameters are left untouched.
    if (!data_) return;
    skd_body_draw_params_default_set(p);
    p->bounds = {};
    const float tilt = rotate_get_f(0), turn = rotate_get_f(1);
    const double a = double(tilt) * kDegreesToRadians, b = double(turn) * kDegreesToRadians;
    SV_STAGE_VIEW_TYPE* r = reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*data_);
    // Stored in the record because rotation_get hands these out to the floor drawing and the floor
    // measuring.
    r->cos_x = fixed(std::cos(a));
    r->cos_y = fixed(std::cos(b));
    r->sin_x = fixed(std::sin(a));
    r->sin_y = fixed(std::sin(b));
    r->angle_x = tilt;
    r->angle_y = turn;
    view_origin_set();
    // These are reset on every set-up. A caller that wants names or ghosts sets them after this
    // call, as draw does, or they are lost.
    p->hilite = 0;
    p->key_step = 0;
    p->names = 0;
    p->style = svc_stage_view_body_type_get_f(this);
    p->path = svc_stage_view_paths_flag_get_f(this);
    p->own_attributes = display_with_attributes_get_f();
}

void svc_stage_view_class::stage_floor_draw(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT*)
{
    if (document_id_ < 0) return;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(document_id_);
    if (!floor) return;
    int16_t cx, sx, cy, sy;
    // The floor is turned by the record's sines and cosines, so it matches the dancers only when
    // drawing_parameters_set has run for the current angles.
    rotation_get(&cx, &sx, &cy, &sy);
    gm_3d_point_type origin{};
    gm_3d_view_origin_point_get(&origin);
    sf_stage_floor_draw_2(floor, cx, sx, cy, sy, int16_t(origin.x), int16_t(origin.y), int16_t(origin.z));
}

void svc_stage_view_class::color_setup()
{
    if (document_id_ < 0) return;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(document_id_);
    if (!floor || (*floor)->size < int32_t(sizeof(SF_STAGE_FLOOR_TYPE))) return;
    // A copy, so the colour pointers passed on below do not point into the floor's handle.
    SF_STAGE_FLOOR_TYPE f = *reinterpret_cast<const SF_STAGE_FLOOR_TYPE*>(*floor);
    const uint32_t colours = gm_colors_available_current_get_f();
    if (colours <= 2) {
        // With two colours the background is judged light or dark by its average. For 40000,
        // 30000, 20000 the thirds are 13333 + 10000 + 6666 = 29999, not above 32766, so the
        // background is colour 1 and the floor is drawn in colour 0; a lighter one gets them the
        // other way round.
        const int32_t light = f.background_color.red / 3 + f.background_color.green / 3 + f.background_color.blue / 3;
        gm_color_background_set(light > 32766 ? 0 : 1);
        gm_color_foreground_set(light > 32766 ? 1 : 0);
        return;
    }
    // The map entries are set in both colour cases, but used only up to 256 colours; above that
    // the colours are set directly as RGB.
    gm_color_map_set(3, &f.stage_color);
    gm_color_map_set(2, &f.background_color);
    if (colours > 256) {
        gm_color_rgb_background_set(&f.background_color);
        gm_color_rgb_foreground_set(&f.stage_color);
    } else {
        gm_color_background_set(2);
        gm_color_foreground_set(3);
    }
}

void svc_stage_view_class::dance_frame_do(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p,
                                          DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame)
{
    if (document_id_ < 0) return;
    dn_dance_frame_do(document_id_, frame, p, selection);
}

void svc_stage_view_class::dance_frame_partial_do(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p,
                                                  DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame,
                                                  DS_DANCE_SELECTION_TYPE_STRUCT** dancers)
{
    if (document_id_ < 0) return;
    // `dancers` decides who is drawn, while `selection` is handed on to the drawing of each
    // dancer. contents_bounds_get_f passes the same selection for both.
    const int32_t count = dn_dancer_count_get_f(document_id_);
    for (int32_t i = 0; i < count; ++i) {
        // A redraw that is interrupted stops between two dancers, which leaves the remaining ones
        // undrawn and the bounds incomplete.
        if (vw_view_window_interupt_redraw()) break;
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document_id_, i);
        if (!dancer || !dn_dance_selection_get_f(dancers, dr_dancer_id_get_f(dancer), nullptr, nullptr)) continue;
        dr_dancer_frame_do(dancer, frame, p, selection);
        if (em_error_occurred_f()) break;
    }
}

void svc_stage_view_class::draw()
{
    if (document_id_ < 0) return;
    if (animate_data_) {
        // While playing, a redraw is a single playback pass marked draw_once instead of the still
        // picture. That pass may end the playback and clear animate_data_, so the pointer is
        // tested again before the mark is taken off.
        da_animate_data_get(animate_data_)->draw_once = 1;
        idle();
        if (animate_data_) da_animate_data_get(animate_data_)->draw_once = 0;
        return;
    }
    // The order is back to front: floor, then ghosts, then the dancers over both. The names flag
    // must follow drawing_parameters_set, which clears it.
    clip_set();
    color_setup();
    drawing_parameters_set(&params_);
    params_.mode = 1;
    stage_floor_draw(&params_);
    const int32_t frame = current_frame_get_f();
    params_.names = dn_dance_show_names_get_f(document_id_) ? 1 : 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    if (selection) {
        // There is no earlier ghost at frame 0 and no later one at the dance's last frame.
        // key_step picks the direction: -1, stored as 255 in its byte, for the previous key and 1
        // for the next.
        if (frame > 0 && dn_dance_ghost_previous_get_f(document_id_)) {
            params_.key_step = uint8_t(-1);
            dance_frame_do(&params_, selection, frame);
        }
        if (frame < dn_dance_number_of_frames_get_f(document_id_) && dn_dance_ghost_next_get_f(document_id_)) {
            params_.key_step = 1;
            dance_frame_do(&params_, selection, frame);
        }
    }
    // Back to 0 for the dancers themselves, or they would be drawn as the last ghost again. They
    // are drawn even without a selection; the ghosts are not.
    params_.key_step = 0;
    dance_frame_do(&params_, selection, frame);
}

void svc_stage_view_class::clear(gm_2d_rect_type* rect)
{
    // The movie backgrounds show the frame about to be drawn; the clear draws them
    // under the floor and the dancers.
    if (child_count_get_f() > 0 && document_id_ >= 0)
        mbg_movie_background_frame_set_f(this, sf_stage_floor_figure_get_f(document_id_), current_frame_get_f(),
                                         dn_dance_frame_rate_get_f(document_id_), 0);
    v3c_view_3d_class::clear(rect);
}

// While playing, the view is not erased first: playback restores the background itself, and an
// erase would show as a flicker.
void svc_stage_view_class::update(unsigned char erase) { v3c_view_3d_class::update(animate_data_ ? 0 : erase); }

void svc_stage_view_class::scroll()
{
    // During playback the pan is passed on as a view change, and the base class's scrolling is not
    // used.
    if (animate_data_) {
        view_changed(nullptr, V3C_CHANGE_PAN);
        return;
    }
    v3c_view_3d_class::scroll();
}

int32_t svc_stage_view_class::mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (modifiers & pl::mod_shift) {
        drg_view_item_picture_drag_f(this);
        return VE_MOUSE_HANDLED;
    }
    return v3c_view_3d_class::mouse_right_down_f(point, modifiers, when);
}

// Overrides the base class to leave the cursor as it is over a stage view.
void svc_stage_view_class::cursor_set(gm_2d_point_type*, int32_t, int32_t) {}

uint8_t svc_stage_view_class::contents_bounds_get_f(uint8_t mode, gm_2d_rect_type* rect)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    // Mode 1 measures the selected dancers, mode 2 the stage floor, any other mode all dancers.
    // This return comes before the view is pushed, so it needs no pop; whenever the answer is 0
    // for want of something to measure, the caller should not use the rectangle.
    if (mode == 1 && (!selection || dn_dance_selection_count_get_f(selection) == 0)) return 0;
    current_view_push_set();
    drawing_parameters_set(&params_);
    uint8_t result = 0;
    if (mode == 2) {
        DT_DATA_HEADER_TYPE_STRUCT** floor = document_id_ >= 0 ? dn_dance_stage_floor_get_f(document_id_) : nullptr;
        if (floor) {
            int16_t cx, sx, cy, sy;
            rotation_get(&cx, &sx, &cy, &sy);
            result = sf_stage_floor_screen_rect_get_f(floor, rect, cx, sx, cy, sy) ? 1 : 0;
        }
    } else if (document_id_ >= 0 && dn_dancer_count_get_f(document_id_) > 0) {
        // The bounds come from running the dancers' frame drawing: drawing_parameters_set emptied
        // params_.bounds, and the drawing leaves the area covered there.
        params_.mode = 1;
        // Measured without drawing on the screen: into the off-screen buffer of nothing.
        const int32_t frame = current_frame_get_f();
        if (mode == 1)
            dance_frame_partial_do(&params_, selection, frame, selection);
        else
            dance_frame_do(&params_, selection, frame);
        *rect = params_.bounds;
        result = 1;
    }
    current_view_pop();
    return result;
}

// ---- playback ----

bool svc_stage_view_class::continuous_play_get_f() const
{
    const PF_PREFERENCES_TYPE* preferences = general_preferences();
    // All three must hold: this view allows it, the preferences can be read, and the user has it
    // switched on.
    return continuous_play_enabled_ && preferences && preferences->continuous_play;
}

void svc_stage_view_class::animate_start(int32_t first, int32_t last, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                         bool whole_screen)
{
    if (document_id_ < 0) return;
    deactivate();
    // The record is given this view's sink, which draws the dancers, and the background function,
    // which finds its way back to the view through that same sink.
    DT_DATA_HEADER_TYPE_STRUCT** record = dn_dance_animate_initialize_f(
        document_id_, &playback_sink_, svc_dance_animate_function_background, first, last, selection, whole_screen);
    if (!record) return;
    da_animate_data_get(record)->frame_number_updates = update_control_panel_ ? 1 : 0;
    da_animate_data_get(record)->continuous_play = continuous_play_get_f() ? 1 : 0;
    // A movie behind the floor changes under the dancers: each frame gets its whole
    // background again.
    if (mbg_movie_background_exists_f(this)) da_animate_data_get(record)->background_each_frame = 1;
    // From here on the view counts as playing: draw and update take their playback paths, and the
    // idle pass runs the steps.
    animate_data_ = record;
    vi_view_item_idle_set(this, 0);
}

void svc_stage_view_class::animation_stop()
{
    // Done before the test, so that a view animate_start deactivated without getting a record is
    // activated again too.
    activate();
    if (!animate_data_) return;
    // The record is gone and the pointer cleared before the parent hears of it, so a parent that
    // asks playing_f while handling the message is told false.
    da_dance_animate_data_dispose(animate_data_);
    animate_data_ = nullptr;
    vi_view_item_idle_clear(this);
    parent_message_send_f(SV_MESSAGE_PLAYBACK_STOPPED, 0);
}

void svc_stage_view_class::idle()
{
    // One playback pass: set up the view, colours and parameters, run a step, then store the frame
    // reached or end the playback. The view and matrix pushed here must be popped on every way
    // out.
    if (!data_ || !animate_data_ || document_id_ < 0) return;
    current_view_push_set();
    drawing_parameters_set(&params_);
    params_.mode = 1;
    params_.hilite = 0;
    um_push();
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(animate_data_);
    // The rate and tempo are read from the dance on each pass, so a change made while playing
    // takes effect. While a recorder is attached they stay as they were.
    if (!fields->recorder)
        da_dance_animate_frame_rate_set(animate_data_, dn_dance_frame_rate_get_f(document_id_),
                                        dn_dance_tempo_get_f(document_id_));
    gm_2d_point_type mouse{};
    gm_mouse_get(&mouse);
    if (gm_2d_point_in_rect(&mouse, &bounds_)) gm_cursor_obscure();
    color_setup();
    // A pass with no room to draw in runs no playback step and stays playing.
    int16_t result = 2;
    // A result of 2 means the playback goes on; any other value ends it below.
    bool stop_at_last_frame = false;
    if (width_get_f() >= 0 && height_get_f() >= 0) {
        const PF_PREFERENCES_TYPE* preferences = general_preferences();
        if (!preferences) {
            // Without the preferences the playback cannot run: it ends here, and the
            // window hears of it, rather than leaving the view playing forever.
            result = 0;
        } else {
            stop_at_last_frame = preferences->stop_at_last_frame != 0;
            // A change of the preference made while playing takes effect at once.
            fields = da_animate_data_get(animate_data_);
            fields->continuous_play = continuous_play_get_f() ? 1 : 0;
            // The step gets a pointer to params_, which dancer_frame later copies for each dancer.
            // The bounds start empty on each pass.
            playback_params_.view_rect = bounds_;
            playback_params_.bounds_rect = {};
            playback_params_.skeleton_parameters = &params_;
            result = dn_dance_animate_f(document_id_, animate_data_, &playback_params_);
        }
    }
    um_pop();
    // The step calls out to listeners, and one of them may have stopped the playback. The record
    // is then gone and must not be read, but the view still has to be popped.
    if (!animate_data_) {
        current_view_pop();
        return;
    }
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    vwc_view_window_class* owner = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    // Read now, because animation_stop below disposes of the record that holds it.
    const int32_t played = da_animate_data_get(animate_data_)->head.current_frame;
    if (owner && owner->kind_get_f() == kWindowKindStage) {
        if (result == 2) {
            sg_stage_window_current_frame_store(window, played);
        } else {
            // If playback began at frame 20 and ended at 95, the preference leaves the dance at
            // 95; without it the window's start frame, 20, comes back.
            const int32_t frame = stop_at_last_frame ? played : sg_stage_animate_start_frame_get_f(window);
            // Stopped before the frame is set and the view touched, so that the redraw shows the
            // still picture instead of another playback pass.
            animation_stop();
            dw_dance_window_current_frame_set_all(window, frame);
            touch(nullptr);
            cp_control_panel_update();
        }
    } else {
        if (result == 2) {
            // Outside a stage window the view itself remembers the frame. At the end it is not
            // rewound: it stays where the last pass that was still playing left it.
            current_frame_ = played;
        } else {
            animation_stop();
            touch(nullptr);
            cp_control_panel_update();
        }
    }
    // Leaves colours 1 and 0 behind in place of the dance's own, so later drawing does not inherit
    // them.
    gm_color_foreground_set(1);
    gm_color_background_set(0);
    current_view_pop();
}

void sv_stage_view_background_draw(svc_stage_view_class* view, gm_2d_rect_type* rect)
{
    if (!view) return;
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p = *view->draw_params_get_f();
    // The colours come first because the clear and the floor are painted with them.
    view->color_setup();
    gm_2d_rect_type area = rect ? *rect : gm_2d_rect_type{};
    if (!rect) view->bounds_get(&area);
    // Calls the view item's clear by name to pass over this class's own clear, which would set the
    // movie backgrounds to the view's current frame instead of the played one.
    view->vic_view_item_class::clear(&area);
    view->clip_set();
    // The floor is drawn under an identity matrix whatever the caller was using; the pop gives the
    // caller's matrix back.
    um_push();
    um_identity();
    view->stage_floor_draw(&p);
    um_pop();
}

void svc_animate_function_background(intptr_t parameter, gm_2d_rect_type* rect)
{
    // With an off-screen buffer the screen as it stands becomes the background, and neither the
    // parameter nor the rectangle is used.
    if (os_correct_current_off_screen_get_f()) {
        os_screen_copy_to_current_offscreen();
        return;
    }
    auto* p = reinterpret_cast<DN_ANIMATE_PARAMETERS_STRUCT*>(parameter);
    // A null parameter block or a view of another class ends up as a null view, for which nothing
    // is drawn.
    sv_stage_view_background_draw(p ? dynamic_cast<svc_stage_view_class*>(p->view_item) : nullptr, rect);
}

void svc_dance_animate_function_background(da_animate_data_hndl_type record, gm_2d_rect_type* rect)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    // The record knows its sink, not its view. A sink of another class gives no view, and then no
    // background is drawn.
    auto* sink = dynamic_cast<sv_stage_playback_sink_class*>(fields->sink);
    svc_stage_view_class* view = sink ? sink->view_get_f() : nullptr;
    // The backgrounds move to the played frame before the floor is drawn over them.
    if (view && view->child_count_get_f() > 0)
        mbg_movie_background_frame_set_f(view, sf_stage_floor_figure_get_f(fields->document_id),
                                         fields->head.current_frame, fields->frame_rate, 0);
    sv_stage_view_background_draw(view, rect);
}
