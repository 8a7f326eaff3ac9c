#include "dwc_dance_window.h"

#include "v3c_view_3d.h"

void dwc_dance_window_class::dispose()
{
    if (dance_selection_) dn_dance_selection_dispose(dance_selection_);
    dance_selection_ = nullptr;
    vwc_view_window_class::dispose();
}

void dwc_dance_window_class::create_e()
{
    vwc_view_window_class::create_e();
    frame_set(0);
    dance_selection_ = nullptr;
    display_with_attributes_ = 0;
}

int32_t dwc_dance_window_class::selection_size_get_f()
{
    // Through the accessor: a window that keeps its selection elsewhere (the camera
    // window keeps it in its view) answers for the selection it shows.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dance_selection_get_f();
    return selection ? dn_dance_selection_size_get_f(selection) : 0;
}

DS_DANCE_SELECTION_TYPE_STRUCT** dwc_dance_window_class::dance_selection_get_f()
{
    return dance_selection_;
}

void dwc_dance_window_class::dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (selection == dance_selection_) return;
    if (dance_selection_) dn_dance_selection_dispose(dance_selection_);
    dance_selection_ = selection;
}

void dwc_dance_window_class::dance_selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    dance_selection_set(selection);
    selection_changed();
}

void dwc_dance_window_class::frame_set(int32_t frame)
{
    frame_ = frame;
}

void dwc_dance_window_class::frame_change(int32_t frame)
{
    frame_set(frame);
}

DT_DATA_HEADER_TYPE_STRUCT** dwc_dance_window_class::stage_floor_get_f()
{
    return nullptr;
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** dwc_dance_window_class::joints_selection_get_f()
{
    return nullptr;
}

int16_t dwc_dance_window_class::simple_view_get_f()
{
    v3c_view_3d_class* view = view_3d_get_f();
    return view ? view->simple_view_get_f() : DWC_SIMPLE_VIEW_NONE;
}

void dwc_dance_window_class::simple_view_change(int16_t code)
{
    if (v3c_view_3d_class* view = view_3d_get_f()) view->simple_view_change(code);
}

v3c_view_3d_class* dwc_dance_window_class::view_3d_get_f()
{
    return nullptr;
}
