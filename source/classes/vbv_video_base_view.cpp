// The video item base.
#include "vbv_video_base_view.h"

// Provides the common start for video items: one initialiser that makes the view item, and
// playback operations that do nothing or answer 0 until a derived view overrides them.
bool vbv_video_base_view_class::video_base_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                       int16_t bottom, int16_t right, const FM_FILE_IDENTIFIER_TYPE*,
                                                       uint8_t, uint8_t)
{
    // The flags are cleared here as well as in the class, so initialising again starts from the
    // same state.
    size_to_fit_video_ = 0;
    scale_larger_than_video_bounds_ = 0;
    centre_ = 0;
    return init_view_item_e(parent, id, VBV_ITEM_KIND, top, left, bottom, right, 0, "");
}

uint8_t vbv_video_base_view_class::animate() { return 0; }
void vbv_video_base_view_class::animate_stop() {}
uint8_t vbv_video_base_view_class::last() { return 0; }
uint8_t vbv_video_base_view_class::rewind() { return 0; }
uint8_t vbv_video_base_view_class::next_frame() { return 0; }
uint8_t vbv_video_base_view_class::previous_frame() { return 0; }
uint8_t vbv_video_base_view_class::frame_set(int32_t, int32_t) { return 0; }
void vbv_video_base_view_class::close() {}
