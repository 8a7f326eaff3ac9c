// The figure edit view: the 3D view in the middle of the figure editor window. It is a
// skeleton edit view with a stage floor of its own (id 'FEVS', 4.75 by 4.75 unless the
// preferences hold one), asks its window about the dancer and about attribute display,
// and tells its window when the joint selection changed.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "sev_skeleton_edit_view.h"

// The floor record's id, also the id of the preferences record that replaces it.
constexpr uint32_t FEV_FLOOR_ID = fourcc("FEVS");
constexpr float FEV_FLOOR_SIZE = 4.75f;
constexpr int16_t FEV_VIEW_KIND = 102;

class fev_figure_edit_view_class : public sev_skeleton_edit_view_class {
public:
    // Null when an error is pending after the initialisation (the view is disposed).
    static fev_figure_edit_view_class* create_figure_edit_view_f(ve_view_class* parent, int16_t id, int16_t kind,
                                                                 int16_t top, int16_t left, int16_t bottom,
                                                                 int16_t right, const char* title);
    bool init_figure_edit_view_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                 int16_t bottom, int16_t right, const char* title);

    void color_setup() override;
    bool drag_receive_begin_e(void* drag, gm_2d_point_type* point) override;
    bool drag_receive_end_e(void* drag, gm_2d_point_type* point) override;
    // Movie files only; a dropped movie becomes a movie channel of the edited dancer,
    // starting at the window's frame, shown as a background behind the figure.
    uint8_t drag_file_acceptable_f(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    bool drag_file_receive_e(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    void drag_track(void* drag, gm_2d_point_type* point) override;
    void joints_selection_changed() override;

    uint8_t display_with_attributes_get_f() override;
    // The edited dancer of the window, or null (a stance palette, no window).
    DT_DATA_HEADER_TYPE_STRUCT** dancer_get_f() override;
};
