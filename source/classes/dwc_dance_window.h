// The dance window base: the window over one dance document that holds its own dance
// selection (which dancers and frames its commands act on), the frame it shows and
// whether figures are drawn with their attributes. Windows over a dance derive from it;
// the base answers none for what only a subclass has (stage floor, joint selection,
// 3D view).
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "vwc_view_window.h"

class v3c_view_3d_class;
typedef DT_DATA_HEADER_TYPE_STRUCT JTS_JOINTS_SELECTION_TYPE_STRUCT;

// The simple view code of a window without a 3D view.
constexpr int16_t DWC_SIMPLE_VIEW_NONE = 6;

class dwc_dance_window_class : public vwc_view_window_class {
public:
    void dispose() override;
    // Frame 0 (through frame_set, so a subclass sees it), no selection, no attributes.
    void create_e() override;
    // The size of the window's selection; 0 without one.
    int32_t selection_size_get_f() override;

    virtual DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f();
    // Takes ownership of `selection`; the one held before is disposed, unless it is
    // the same.
    virtual void dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    virtual void dance_selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    virtual void frame_set(int32_t frame);
    virtual void frame_change(int32_t frame);
    virtual DT_DATA_HEADER_TYPE_STRUCT** stage_floor_get_f();
    virtual JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_get_f();
    // The 3D view's simple view code; DWC_SIMPLE_VIEW_NONE without a 3D view.
    virtual int16_t simple_view_get_f();
    virtual void simple_view_change(int16_t view);
    virtual v3c_view_3d_class* view_3d_get_f();

    int32_t frame_get_f() const { return frame_; }
    uint8_t display_with_attributes_get_f() const { return display_with_attributes_; }
    void display_with_attributes_set(uint8_t flag) { display_with_attributes_ = flag; }

protected:
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_ = nullptr;
    int32_t frame_ = 0;
    uint8_t display_with_attributes_ = 0;
};
