// The dance window base: the window over one dance document that holds its own dance
// selection (which dancers and frames its commands act on), the frame it shows and
// whether figures are drawn with their attributes. Every window over a dance derives
// from it, and the dance window protocol reaches each of them only through the virtual
// operations below: a window kind that keeps its state elsewhere (the stage and the
// timeline keep theirs in their dance window data) overrides them. The base answers
// none for what only a subclass has (stage floor, joint selection, 3D view, window
// data, playback).
//
// It stands on the old window class, so that the windows whose behaviour still comes
// from a message table (the stage, the timeline) are dance windows too; a kind without
// a table behaves exactly as a plain view window.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data_walk.h"
#include "vwo_view_window_old.h"

class v3c_view_3d_class;
struct DW_DANCE_WINDOW_DATA_TYPE;
typedef DT_DATA_HEADER_TYPE_STRUCT JTS_JOINTS_SELECTION_TYPE_STRUCT;

// The simple view code of a window without a 3D view.
constexpr int16_t DWC_SIMPLE_VIEW_NONE = 6;

// Copies the entries of `from` (ranges and fades, in their order) into `into`, which is
// cleared first; nothing when they are the same selection or `into` is null.
void dwc_dance_selection_copy_into(DS_DANCE_SELECTION_TYPE_STRUCT** into, DS_DANCE_SELECTION_TYPE_STRUCT** from);

class dwc_dance_window_class : public vwo_view_window_old_class {
public:
    void dispose() override;
    // Frame 0 (through frame_set, so a subclass sees it), no selection, no attributes;
    // then the kind's own creation.
    void create_e() override;
    // The size of the window's selection; 0 without one.
    int32_t selection_size_get_f() override;

    virtual DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f();
    // The selection that range edits of the window act on: its own by default.
    virtual DS_DANCE_SELECTION_TYPE_STRUCT** range_selection_get_f() { return dance_selection_get_f(); }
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

    // The frame field; the protocol asks current_frame_get_f, which a window that keeps
    // its frame elsewhere overrides.
    int32_t frame_get_f() const { return frame_; }
    virtual uint8_t display_with_attributes_get_f() { return display_with_attributes_; }
    virtual void display_with_attributes_set(uint8_t flag) { display_with_attributes_ = flag; }

    // ---- what the dance window protocol asks of each window ----
    // The frame the window shows (the frame field by default).
    virtual int32_t current_frame_get_f();
    // Moves the window to the frame: frame_change by default, which redraws even when
    // the frame stays; a window that keeps its frame elsewhere moves only when it
    // differs.
    virtual void current_frame_set(int32_t frame);
    // The dance's number of frames, and its last key frame minus 1; a window that shows
    // no frames answers 0.
    virtual int32_t number_of_frames_get_f();
    virtual int32_t last_key_frame_get_f();
    // The dance changed its number of frames (the window has not been redrawn yet).
    virtual void number_of_frames_changed(int32_t count);
    // The dancers were added or removed.
    virtual void dancer_count_changed();
    // A dancer left the dance: its entry leaves the window's selection, later dancers
    // close up, and the window hears selection_changed.
    virtual void dancer_delete(int32_t dancer_id);
    // The window data of the windows that keep one; null by default.
    virtual DW_DANCE_WINDOW_DATA_TYPE* dance_window_data_get_f();
    // The playback record while the window plays; null by default.
    virtual DT_DATA_HEADER_TYPE_STRUCT** animate_data_get_f();
    // The 2D figure drawing style of the window (0: none).
    virtual int16_t body_type_get_f();
    // Whether the window edits dancers' notes in place in its window data; false by
    // default.
    virtual bool notes_edit_f();
    // Scrolls so that the selection shows; nothing by default.
    virtual void selection_show();
    // Takes a copy of the caller's selection (the caller keeps its own) and tells the
    // window selection_changed; nothing without a selection of its own.
    virtual void dance_selection_copy(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    // Another window of the dance made a selection: unless this is the window that made
    // it (`origin`), the window takes a copy.
    virtual void selection_synchronize(DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool origin);
    // Redraws after an edit of the dance; `given` when this window is the one that made
    // it. The selections (the changed part and the new selection) and the active data
    // kinds may be null. The whole window by default.
    virtual void dance_update(bool given, DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                              DS_DANCE_SELECTION_TYPE_STRUCT** selection, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
    // The attributes of the selected dancers changed; nothing by default.
    virtual void attributes_update(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    // Playback from the window's frame (mode 2: the selection's range); false when the
    // window does not play, the default.
    virtual bool animate_start_f(int16_t mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool whole_screen);
    virtual void animate_stop();

protected:
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_ = nullptr;
    int32_t frame_ = 0;
    uint8_t display_with_attributes_ = 0;
};
