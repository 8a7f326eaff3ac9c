// The common base of the items that show video: the movie view and the live video
// view. It fixes the playback operations (play, stop, first, last, step, go to a dance
// frame, close), which do nothing here, and three layout flags that the derived views
// may use.
#pragma once

#include <cstdint>

#include "vic_view_item_class.h"

struct FM_FILE_IDENTIFIER_TYPE;

// The item kind of every video item.
constexpr int16_t VBV_ITEM_KIND = 1001;

class vbv_video_base_view_class : public vic_view_item_class {
public:
    // The item with kind VBV_ITEM_KIND, user data 0 and no title; the file and the two
    // flags are the derived views' business. Whether an error is pending.
    bool video_base_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                int16_t right, const FM_FILE_IDENTIFIER_TYPE* file, uint8_t flag_1, uint8_t flag_2);

    // Playback. Each answers 1 when it acted on a video, 0 when there is none.
    virtual uint8_t animate();
    virtual void animate_stop();
    virtual uint8_t last();
    virtual uint8_t rewind();
    virtual uint8_t next_frame();
    virtual uint8_t previous_frame();
    // Shows the picture of a dance frame at `rate` frames a minute.
    virtual uint8_t frame_set(int32_t frame, int32_t rate);
    virtual void close();

    virtual void size_to_fit_video_set(uint8_t flag) { size_to_fit_video_ = flag; }
    virtual void scale_larger_than_video_bounds_set(uint8_t flag) { scale_larger_than_video_bounds_ = flag; }
    virtual void centre_set(uint8_t flag) { centre_ = flag; }

protected:
    uint8_t size_to_fit_video_ = 0;
    uint8_t scale_larger_than_video_bounds_ = 0;
    uint8_t centre_ = 0;
};
