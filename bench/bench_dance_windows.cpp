// Start-up and a dance shared by the benchmarks of the dance windows (stage, timeline).
#include "bench_dance_windows.h"

#include <random>
#include <vector>

#include "bench_figure.h"
#include "ctl_control_class.h"
#include "da_dance_animate.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "hms_human_skeleton.h"
#include "ky_key_frame.h"
#include "o3d_object_draw.h"
#include "pf_preferences.h"
#include "pl_window.h"
#include "qt_quaternion.h"
#include "sc_scroll_bar.h"
#include "sf_stage_floor.h"
#include "sg_stage_window.h"
#include "sv_stage_view.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "uq_quaternion.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "vwh_view_window_hooks.h"

namespace {

struct Location {
    float x, z;
};

} // namespace

// The window layer (headless), the view-window shell and the stage's modules.
bool bench_dance_windows_ready()
{
    static bool ready = [] {
        if (!bench_reference_figure_ready()) return false;
        pl::start(0, nullptr);
        vw_view_window_hooks_install();
        ctl_template_hooks_install();
        en_active_set(1);
        en_appearance_version = 0x0110;
        en_dialog_item_scale_x = 1.0f;
        en_dialog_item_scale_y = 1.0f;
        dn_dance_types_register();
        pf_preferences_types_register();
        sf_stage_floor_types_register();
        sv_stage_view_types_register();
        sf_stage_floor_hooks_install();
        da_dance_animate_hooks_install();
        dw_dance_window_hooks_install();
        sg_stage_window_install();
        tv_time_view_types_register();
        tl_timeline_window_install();
        sc_scroll_bar_hooks_install();
        // As the program's start-up: the part objects' 2D drawing, and long drawings
        // that stop when the user wants something else.
        o3d_object_draw_install();
        dn_hooks.redraw_interrupt = vw_view_window_interupt_redraw;
        return !em_error_occurred_f();
    }();
    return ready;
}

// A dance of `dancers` reference-figure dancers with random keys every `key_spacing` frames up to `frames`, spread
// over the floor.
int32_t bench_dance_make(int dancers, int32_t frames, int32_t key_spacing)
{
    const int32_t doc = dc_document_allocate_f(0);
    if (doc < 0) return -1;
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(doc);
    if (!dance) return -1;
    dc_document_data_hndl_set(doc, dt_data_mm_hndl(dance));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int d = 0; d < dancers; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, hms_human_skeleton_get_f());
        if (!dancer) return -1;
        const int16_t joints = ky_key_frame_joint_count_get_f(dancer);
        DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
        std::vector<quaternion> pose(static_cast<size_t>(joints), quaternion{1.0f, {0.0f, 0.0f, 0.0f}});
        std::vector<UQ_QUATERNION> units(static_cast<size_t>(joints));
        // Each dancer keeps to its own spot of a 5 x 2 grid, wandering a little.
        const float home_x = -2.0f + float(d % 5);
        const float home_z = d < 5 ? -1.0f : 1.0f;
        for (int32_t frame = 0; frame <= frames; frame += key_spacing) {
            for (int j = 0; j < joints; ++j) {
                quaternion step{1.0f, {0.2f * u(random), 0.2f * u(random), 0.2f * u(random)}};
                qt_normalize(&step);
                quaternion next;
                qt_multiply(&next, &pose[size_t(j)], &step);
                qt_normalize(&next);
                pose[size_t(j)] = next;
                uq_convert_float_to_unit(&units[size_t(j)], &next);
            }
            sdt_sparse_data_element_set_f(angles, frame, units.data());
            Location at{home_x + 0.3f * u(random), home_z + 0.3f * u(random)};
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS), frame, &at);
            uint16_t turn = uint16_t(random());
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS), frame, &turn);
        }
    }
    dn_dance_number_of_frames_update_f(doc);
    return doc;
}

