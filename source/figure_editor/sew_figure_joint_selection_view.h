// What the skeleton edit window takes from files and how it draws the dancer: the
// rendered figure view, which draws the edited dancer in the skeleton view's pose with
// the skeleton's mesh figure beside it; figures and joint geometry read from a file the
// user picks; and the transparency of a whole figure.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fjs_figure_joint_selection_view.h"
#include "sjv_joints_values.h"

class ven_view_enclosure_class;

// The rendered figure view of the skeleton edit window.
class sew_figure_joint_selection_view_class : public fjs_figure_joint_selection_view_class {
public:
    // In the place of template item `id`, fitted to the screen (100 to 600 pixels high),
    // over the dance document `document`; null (nothing left behind) when the item does
    // not fit or the view cannot be made.
    static sew_figure_joint_selection_view_class* sew_joint_selection_create_from_template_f(
        ven_view_enclosure_class* enclosure, int16_t id, int32_t document);

    void dispose() override;
    // The dancer at the origin in the view's pose, with its selected joints; then, while
    // the mesh is shown, the skeleton's mesh figure at its own place. The first
    // submission's result; false without a dancer.
    bool objects_submit_f() override;

    // Keeps a copy of the pose (the dancer is drawn in it) and redraws.
    void joints_values_change(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    void mesh_visable_change(bool visible);
    bool mesh_visable_get_f() const { return mesh_visable_ != 0; }
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose_copy_get_f() const { return pose_copy_; }

private:
    uint8_t mesh_visable_ = 1;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose_copy_ = nullptr;
};

// The place of a view of the window's template: the template's bounds, cut at the
// bottom where the screen-fitted bounds (100 to 600 pixels high) end; false when the
// screen cannot give the view that much.
bool sew_view_bounds_on_screen_get_f(ven_view_enclosure_class* enclosure, int16_t item, gm_2d_rect_type* rect);

// The mesh figure kept in a skeleton record (its first dancer element), bound to its
// figure so that it can be drawn; null without one.
DT_DATA_HEADER_TYPE_STRUCT** sew_skeleton_mesh_figure_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);

// Gives a dancer whose skeleton is a reference kept elsewhere (a figure file) its own
// copy of that skeleton and drops the file reference; true when the dancer then holds
// its own skeleton. False (the dancer unchanged) when the copy could not be made.
bool sew_dancer_skeleton_own_give_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);

// Lets the user choose a file of importable figures and, when the file holds more than
// one choice, the figure (and joint) in it with the figure selection dialog titled
// `prompt`. A dancer out gets a duplicate of the chosen dancer, an object out a
// duplicate of the chosen joint's geometry (the caller owns both; either out may be
// null and each starts as null). False when the user cancelled, the file holds no
// figure (said on the error stack) or the one joint wanted has no geometry. The file's
// document is closed on every path.
bool figure_and_object_get_from_file_f(DT_DATA_HEADER_TYPE_STRUCT*** dancer, DT_DATA_HEADER_TYPE_STRUCT*** object,
                                       const char* prompt);

// Sets the material transparency of every joint of the dancer, making materials where
// joints have none; the number of joints done (it stops at a joint whose material
// cannot be made or attached).
int32_t sew_dancer_transparency_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, float value);
