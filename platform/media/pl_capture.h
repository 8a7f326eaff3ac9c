// Video capture over FFmpeg's device layer: pictures from a camera (V4L2) and sound from
// a sound input (PulseAudio, else ALSA), shown as a live preview scaled to the size the
// caller asks for and recorded into a QuickTime file (H.264 pictures, AAC sound).
//
// Each open device is read by a thread of its own, so that a camera or a sound input is
// drained at its own pace; the caller's thread only picks up the newest preview and the
// failures. A device that stops or fails is said once (capture_failure_take); what was
// recorded before stays in the recording.
//
// A machine without a camera has no capture: capture_cameras() is empty and opening
// fails with the reason. Tests stand FFmpeg's lavfi sources (testsrc, sine) in for the
// devices (capture_test_sources_set); nothing else ever feeds a capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

// A device as FFmpeg's device layer opens it.
struct capture_device {
    std::string format;  // the input device: "v4l2", "pulse", "alsa" ("lavfi" in tests)
    std::string url;     // what it is opened by: "/dev/video0", "default", "hw:1,0"
    std::string name;    // what the user is shown
};

// The cameras present (capture devices of V4L2), in the order the system lists them.
std::vector<capture_device> capture_cameras();
// The sound inputs present: PulseAudio's sources when a server answers, else ALSA's
// capture devices.
std::vector<capture_device> capture_sound_inputs();

// The picture sizes a camera is asked for (the camera may give another).
struct capture_size {
    int32_t width = 0;
    int32_t height = 0;
};
std::vector<capture_size> capture_sizes();

struct capture_setup {
    capture_device camera;       // empty url: the first camera
    capture_device sound;        // empty url: the first sound input
    bool sound_wanted = true;    // false: pictures only
    capture_size size{640, 480};
    int32_t frames_per_second = 30;
};

// Tests: lavfi graphs that stand for the only camera and the only sound input, e.g.
// "testsrc=size=160x120:rate=30" and "sine=frequency=440:sample_rate=48000"; they are
// paced to real time as a device would be. An empty sound graph means no sound input;
// an empty camera graph puts the system's devices back.
void capture_test_sources_set(const std::string& camera_graph, const std::string& sound_graph);

class Capture;

// Opens the camera and, when wanted, the sound input. Null when no camera can be
// opened (the reason in `camera_error`); a sound input that cannot be opened leaves a
// capture of pictures only, with the reason in `sound_error`.
Capture* capture_open(const capture_setup& setup, std::string* camera_error, std::string* sound_error);
// Stops the threads, drops an unfinished recording (its file is removed).
void capture_close(Capture* capture);

// The size of the camera's pictures, and whether sound is captured.
capture_size capture_picture_size(const Capture* capture);
bool capture_has_sound(const Capture* capture);
// The names of the devices opened.
std::string capture_camera_name(const Capture* capture);
std::string capture_sound_name(const Capture* capture);

// Paused, pictures and sound are dropped: the preview stands still and a recording's
// time stops.
void capture_pause(Capture* capture, bool paused);
bool capture_paused(const Capture* capture);

// The size the preview pictures are scaled to (0 x 0: no preview is made).
void capture_preview_size_set(Capture* capture, int32_t width, int32_t height);
// The newest preview picture, 4 bytes a pixel in the order blue, green, red, alpha
// (the windows' order), rows top down; false when none came since `serial` (which is
// then updated). Its size is the one asked for when it was made.
bool capture_preview_get(Capture* capture, uint64_t* serial, std::vector<uint8_t>* pixels, capture_size* size);

// Records into a new QuickTime file at `path` (replacing one of that name). False with
// the reason when the file or an encoder cannot be made.
bool capture_record_start(Capture* capture, const std::string& path, std::string* error);
bool capture_recording(const Capture* capture);
// Ends the recording and finishes its file. False with the reason when nothing was
// recorded or the file cannot be finished; the file is then removed.
bool capture_record_stop(Capture* capture, std::string* error);
// The pictures and sound samples recorded so far.
int64_t capture_recorded_pictures(const Capture* capture);
int64_t capture_recorded_samples(const Capture* capture);

// A device that stopped or failed since the last call, with the reason ("the camera
// stopped: ..."); empty when none did.
std::string capture_failure_take(Capture* capture);

} // namespace pl
