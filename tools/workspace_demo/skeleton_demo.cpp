// Opens a window with the reference figure in a skeleton view, three axis edit widgets
// (X, Y, Z) and a reference axes view, fed from the view's selection as a figure editor
// feeds them: a click picks a joint and the widgets show its angles and limits, a
// Shift-click adds or removes one, a held press in empty space opens the joint menu, and
// dragging a dial turns the joint. Runs the program's loop for a while, then writes a
// PNG of the workspace:
//   skeleton_demo [SECONDS [OUT.png]]      (run under a display, e.g. Xvfb)
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "aew_axis_edit_widget.h"
#include "demo_start.h"
#include "ctl_control_class.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "mm_memory_mgr.h"
#include "mn_menus.h"
#include "o3d_object_draw.h"
#include "pl_clock.h"
#include "pl_window.h"
#include "rav_reference_axes_view.h"
#include "rm_resources.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "skv_skeleton_view.h"
#include "um_matrix.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"
#include "wm_window_mgr.h"

namespace {

constexpr int16_t kViewId = 1;
constexpr int16_t kWidgetIds[3] = {10, 20, 30};
constexpr int16_t kAxesId = 40;
const gm_color_type kAxisColours[3] = {{52000, 0, 0, 0}, {0, 42000, 0, 0}, {0, 0, 52000, 0}};
const char* const kAxisTitles[3] = {"X", "Y", "Z"};

// The window plays the figure editor's part: it feeds the widgets from the view's
// selection and turns the selected joint when a widget's value changes.
class DemoWindow : public vwc_view_window_class {
public:
    skv_skeleton_view* view = nullptr;
    aew_axis_edit_widget* widgets[3] = {};
    rav_reference_axes_view* axes = nullptr;

    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override
    {
        vwc_view_window_class::childs_selection_changed(child, originator, argument);
        if (child == view) widgets_feed();
    }

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        for (int axis = 0; axis < 3; ++axis) {
            if (child != widgets[axis]) continue;
            if (message >= 6 && message <= 8) joint_turn();
            return 0;
        }
        return vwc_view_window_class::childs_message_f(child, message, argument);
    }

    void widgets_feed()
    {
        if (!view || !axes) return;
        const int16_t joint = view->joint_selected_get_f();
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = view->skeleton_get_f();
        char name[256] = {};
        if (joint >= 0) view->joint_name_get(joint, name);
        coord3 angles{0, 0, 0};
        view->joint_angles_get(&angles);
        // Adding 0 shows a negative zero as 0.
        const float values[3] = {angles.x + 0.0f, angles.y + 0.0f, angles.z + 0.0f};
        quaternion total{1, {0, 0, 0}};
        view->total_joint_xfms_get(&total);
        coord3 reference{0, 0, 0};
        view->reference_axis_float_get(&reference);
        for (int axis = 0; axis < 3; ++axis) {
            aew_axis_edit_widget* w = widgets[axis];
            if (!w) continue;
            if (joint < 0) {
                w->enable_change(0);
                continue;
            }
            float max = 180, min = -180;
            if (!skj_joint_limits_get_f(skeleton, joint, char(axis), &max, &min)) {
                max = 180;
                min = -180;
            }
            w->enable_change(1);
            w->float_max_set(max);
            w->float_min_set(min);
            w->float_value_set(values[axis]);
            w->reference_axis_set(reference);
            w->axis_colour_set(kAxisColours[axis]);
            w->axis_transforms_set(total);
        }
        axes->title_set(name);
        axes->transform_set(&total);
        axes->reference_axis_set(joint >= 0 ? reference : coord3{0, 0, 0});
        axes->update(1);
        std::printf("selected: %s (%d joints): x %.1f y %.1f z %.1f\n", joint >= 0 ? name : "none",
                    int(view->joints_selected_count_f()), double(values[0]), double(values[1]), double(values[2]));
        std::fflush(stdout);
    }

    void joint_turn()
    {
        if (!view || view->joint_selected_get_f() < 0) return;
        coord3 angles{widgets[0]->float_value_get_f(), widgets[1]->float_value_get_f(),
                      widgets[2]->float_value_get_f()};
        view->joint_angles_set(&angles);
        view->joints_values_changed(nullptr);
        view->update(1);
        quaternion total{1, {0, 0, 0}};
        view->total_joint_xfms_get(&total);
        axes->transform_set(&total);
        axes->update(1);
        for (aew_axis_edit_widget* w : widgets) w->axis_transforms_set(total);
    }
};

bool program_start()
{
    if (!demo_view_program_start()) return false;
    setenv("TERVALY_FIGURES_DIR", TV_DEMO_FIGURES_DIR, 0);
    en_has_color = 1;
    mni_menus_initialize();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sk_skeleton_types_register();
    sdc_skeleton_document_kind_install();
    o3d_object_draw_install();
    return true;
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    pl::start(argc, argv);
    pl::workspace_show();
    if (!program_start()) {
        std::fprintf(stderr, "skeleton_demo: the program's resources could not be opened\n");
        return 1;
    }
    DT_DATA_HEADER_TYPE_STRUCT** figure = hms_human_skeleton_get_f();
    if (!figure) {
        std::fprintf(stderr, "skeleton_demo: the reference figure could not be read\n");
        return 1;
    }

    auto* window = new DemoWindow;
    gm_2d_rect_type placement = {60, 40, 490, 820};
    const int32_t index = window->init_view_window(2, -1, &placement, 0, "Skeleton", 1, 0, 0,
                                                   VW_WINDOW_LAYER_DOCUMENT);
    if (index == -1) {
        std::fprintf(stderr, "skeleton_demo: the window could not be opened\n");
        return 1;
    }
    auto* view = new skv_skeleton_view;
    if (view->init_skeleton_view_e(window, kViewId, 10, 10, 420, 410, V3C_VIEW_3D_KIND, nullptr)) return 1;
    window->view = view;
    for (int axis = 0; axis < 3; ++axis) {
        const int16_t top = int16_t(10 + 137 * axis);
        window->widgets[axis] = aew_axis_edit_widget::aew_axis_edit_widget_create_f(
            window, kWidgetIds[axis], top, 420, int16_t(top + 135), 555, kAxisTitles[axis], kAxisColours[axis],
            int16_t(axis));
        if (!window->widgets[axis]) return 1;
    }
    window->axes = new rav_reference_axes_view(window, kAxesId, 10, 565, 200, 770);
    if (em_error_occurred_f()) return 1;
    view->skeleton_set_e(figure);
    // The figure stands on the floor now: fit it again.
    view->size_to_fit();
    window->widgets_feed();
    window->show();
    vw_view_window_select(index);
    // Where each joint lies on the screen, for a user (or a script) to aim at.
    if (std::getenv("SKELETON_DEMO_POINTS")) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = view->skeleton_get_f();
        for (int16_t j = 0; j < skj_joint_count_get_f(skeleton); ++j) {
            gm_2d_point_type at{0, 0};
            view->joint_pivot_point_2d_get(j, &at);
            const pl::Point global = pl::local_to_global(window->window_id_get_f(), pl::Point{at.y, at.x});
            char name[256] = {};
            view->joint_name_get(j, name);
            std::printf("joint %d %s at %d,%d\n", int(j), name, int(global.h), int(global.v));
        }
        std::fflush(stdout);
    }

    const uint32_t end = pl::ticks() + uint32_t(seconds) * 60;
    while (pl::ticks() < end && vw_view_window_obj_get_f(index)) ev_event_handle_e(0);
    if (argc > 2 && !pl::workspace_save_png(argv[2])) {
        std::fprintf(stderr, "skeleton_demo: cannot write %s\n", argv[2]);
        return 1;
    }
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    return 0;
}
