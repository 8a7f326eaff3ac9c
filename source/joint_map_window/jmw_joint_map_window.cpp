/*
 * Opens the joint map editor for one run and hands back the controller's answer. The three entry
 * points differ only in the form they pass to one shared function, which creates a controller,
 * starts it with the matching call and disposes of it before returning, so no editor state carries
 * over between runs. The two hook functions lead back into the same entry points for callers that
 * go through the joint-selection hooks.
 */
#include "jmw_joint_map_window.h"

#include "em_error_mgr.h"
#include "jmw_joint_map_controller.h"
#include "jts_joint_selection.h"
#include "vw_view_window.h"

namespace {

// Skeletons and dancers arrive as the same handle type, so a wrong form still compiles; this value
// alone decides how the controller treats the two handles.
enum class run_form { skeletons, dancer, dancers };

// One editor run: the controller (and with it the dialog) exists only for it.
bool editor_run(run_form form, DT_DATA_HEADER_TYPE_STRUCT** source, DT_DATA_HEADER_TYPE_STRUCT** destination,
                JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    auto* controller = new jmw_joint_map_controller;
    if (!controller) return false;
    // An error already pending skips initialize; either way the controller is disposed of here,
    // and the view window upkeep below is not run.
    if (em_error_occurred_f() || !controller->initialize()) {
        controller->dispose();
        return false;
    }
    // The answer is kept in a local because the controller is gone by the time it is returned.
    const bool ok = form == run_form::skeletons ? controller->initiate(source, destination, map)
                    : form == run_form::dancer  ? controller->initiate_from_dancer(source, destination, map)
                                                : controller->initiate_from_dancers(source, destination, map);
    controller->dispose();
    vw_view_window_layer_maintain_do();
    return ok;
}

// The hook table takes plain functions answering 1 or 0, so these adapters convert the bool.
unsigned char hook_skeletons(DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                             DT_DATA_HEADER_TYPE_STRUCT** map)
{
    return jmw_joint_map_editor_do_f(source, destination, map) ? 1 : 0;
}

unsigned char hook_dancers(DT_DATA_HEADER_TYPE_STRUCT** source, DT_DATA_HEADER_TYPE_STRUCT** destination,
                           DT_DATA_HEADER_TYPE_STRUCT** map)
{
    return jmw_joint_map_editor_dancers_do_f(source, destination, map) ? 1 : 0;
}

} // namespace

bool jmw_joint_map_editor_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                               JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    return editor_run(run_form::skeletons, source, destination, map);
}

bool jmw_joint_map_editor_dancers_do_f(DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                       DT_DATA_HEADER_TYPE_STRUCT** destination_dancer,
                                       JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    return editor_run(run_form::dancers, source_dancer, destination_dancer, map);
}

bool jmw_joint_map_editor_dancer_do_f(DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** destination, JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    return editor_run(run_form::dancer, source_dancer, destination, map);
}

void jmw_joint_map_editor_hooks_install()
{
    // The form with a source dancer and a destination skeleton has no hook here; it is reached by
    // calling its entry point directly.
    jts_hooks.joint_map_editor_do = &hook_skeletons;
    jts_hooks.joint_map_editor_dancers_do = &hook_dancers;
}
