// When a loop that shows its progress frame by frame reads the tick clock. A repaint is
// due every few ticks, and a frame of a long import takes a microsecond or so: reading
// the clock at every frame costs more than the frame's own bookkeeping. The reads are
// spread to about kReadsPerTick a tick, from the frames counted between the last two
// changes of the clock, so a repaint comes at most an eighth of a tick late; frames
// slower than that read the clock every time. Header only, for the host and plug-ins.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

class tvh_progress_clock {
public:
    // Whether this frame is to read the clock.
    bool read_due()
    {
        if (since_change_ < kMostFrames) ++since_change_;
        return ++unread_ >= stride_;
    }
    // The tick this frame read.
    void read(int32_t now)
    {
        unread_ = 0;
        if (now == tick_) return;
        tick_ = now;
        stride_ = std::clamp(since_change_ / kReadsPerTick, int32_t(1), kLongestStride);
        since_change_ = 0;
    }

private:
    static constexpr int32_t kReadsPerTick = 8;
    static constexpr int32_t kLongestStride = 256;
    static constexpr int32_t kMostFrames = INT32_MAX / 2;
    int32_t stride_ = 1;
    int32_t unread_ = 0;
    int32_t since_change_ = 0;
    int32_t tick_ = 0;
};
