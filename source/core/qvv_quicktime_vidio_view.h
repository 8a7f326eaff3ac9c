// The capture view: a video item (kind 1001) that shows the camera's live picture and
// records pictures and sound into a movie. Its grabber is the media layer's capture,
// opened on the devices of the capture settings (the first camera and sound input until
// the user chooses others); a machine without a camera has no grabber, and the view
// then says "no capture device" and records nothing. It never shows a picture that did
// not come from a device.
//
// A recording goes into the program's private temporary folder; stopping it asks for the
// movie's file, writes it there as one self-contained movie (its index first) and hands
// that file to the texture command (180), only when the file was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fm_files.h"
#include "dic_dialog.h"
#include "pl_capture.h"
#include "vbv_video_base_view.h"

// Errors of capture, reported in the platform's class (0): no camera to capture from; a
// device that cannot be opened, stops or fails; a recording that cannot be made or
// finished. Each message takes one text, the reason.
constexpr int32_t QVV_ERROR_NO_DEVICE = -9400;
constexpr int32_t QVV_ERROR_CHANNEL = -9401;
constexpr int32_t QVV_ERROR_RECORDING = -9402;

// The texture command the recorded movie is handed to, with the movie's file.
constexpr int16_t QVV_COMMAND_TEXTURE = 180;
// The save dialog's default name, and the type and creator of the movie written.
constexpr const char* QVV_DEFAULT_MOVIE_NAME = "Whatever";
constexpr int32_t QVV_MOVIE_TYPE = int32_t(fourcc("MooV"));
constexpr int32_t QVV_MOVIE_CREATOR = int32_t(fourcc("TVOD"));

// The settings the capture view opens its devices with, kept for the run.
struct qvv_capture_settings_type {
    pl::capture_device camera;  // empty url: the first camera
    pl::capture_device sound;   // empty url: the first sound input
    bool sound_wanted = true;
    pl::capture_size size{640, 480};
};
qvv_capture_settings_type& qvv_capture_settings();

class cmb_combo_box_class;

// The device and format dialog: a camera, a sound input (or none) and a picture size,
// from what the system lists now.
constexpr int16_t QVV_SETTINGS_TEMPLATE = 3500;
enum : int16_t { QVV_SETTINGS_ITEM_CAMERA = 4, QVV_SETTINGS_ITEM_SOUND = 6, QVV_SETTINGS_ITEM_SIZE = 8 };

class qvv_capture_settings_dialog_class : public dft_dialog_from_template_class {
public:
    // Opens the dialog on the settings without running it; the window index, -1 on failure.
    int32_t settings_dialog_init_e(const qvv_capture_settings_type& settings);
    uint8_t item_create_f(int16_t item) override;
    void item_values_set_e() override;
    // Takes the rows chosen into the dialog's settings (settings_get_f).
    bool item_values_store_f() override;
    const qvv_capture_settings_type& settings_get_f() const { return settings_; }

private:
    qvv_capture_settings_type settings_;
    std::vector<pl::capture_device> cameras_;
    std::vector<pl::capture_device> sounds_;
    std::vector<pl::capture_size> sizes_;
    cmb_combo_box_class* camera_ = nullptr;
    cmb_combo_box_class* sound_ = nullptr;
    cmb_combo_box_class* size_ = nullptr;
};

class qvv_quicktime_vidio_view_class : public vbv_video_base_view_class {
public:
    // The flag is not used. Null (the view disposed) when an error is pending after the
    // initialisation.
    static qvv_quicktime_vidio_view_class* quicktime_video_view_create_f(ve_view_class* parent, int16_t id,
                                                                        int16_t top, int16_t left, int16_t bottom,
                                                                        int16_t right, uint8_t flag);
    // Opens the devices. What goes wrong there is kept, not reported (a window being
    // built is refused by any error): errors_report says it once the window exists.
    bool quicktime_video_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                     int16_t right, uint8_t flag);

    // ---- the view ----
    void dispose() override;
    // Redraws without erasing first, whatever it is asked.
    void update(unsigned char erase) override;
    void draw() override;
    // Takes the newest preview picture and says a device that stopped.
    void idle() override;
    void bounds_calc() override;
    void resize() override;

    // ---- the grabber ----
    // Preview on: un-pauses. Preview off and pause: pauses (a recording's time stops).
    uint8_t animate() override;
    void animate_stop() override;
    virtual void record();
    virtual void pause();
    // Ends the recording, asks for the movie's file and writes it there; true when the
    // file was written and handed to the texture command. Nothing is asked when nothing
    // is being recorded or the recording could not be finished (said on the error stack).
    virtual uint8_t record_stop();
    // The device and format dialog; when it is left with OK the devices are opened again
    // on the new settings. True.
    virtual uint8_t settings_do_f();

    int32_t window_get_f();
    void image_cashe_invalidate() {}

    // Says what opening the devices found: no capture device, or a device that could not
    // be opened (each in the platform's error class). Then forgets it.
    void errors_report();
    bool grabber_present_f() const { return grabber_ != nullptr; }
    bool recording_f() const;
    bool paused_f() const;
    pl::Capture* grabber_get_f() const { return grabber_; }
    // Where the picture is shown: the camera's proportions inside the view, centred.
    gm_2d_rect_type picture_rect_get_f() const { return picture_rect_; }
    // The file the recording goes to (in the private temporary folder); empty when none.
    const std::string& recording_path_get_f() const { return recording_path_; }
    // The text the view shows instead of a picture; empty while a camera is open.
    const std::string& message_get_f() const { return message_; }

private:
    void grabber_open();
    void grabber_close();
    void picture_rect_calc();

    pl::Capture* grabber_ = nullptr;
    uint8_t video_channel_ = 0;
    uint8_t sound_channel_ = 0;
    gm_2d_rect_type video_bounds_{0, 0, 0, 0};
    gm_2d_rect_type picture_rect_{0, 0, 0, 0};
    std::vector<uint8_t> preview_;
    pl::capture_size preview_size_;
    uint64_t preview_serial_ = 0;
    std::string recording_path_;
    std::string message_;
    // What opening found, for errors_report.
    std::string no_device_reason_;
    std::string channel_failure_;
};
