// The capture view, its grabber, and the device and format dialog.
#include "qvv_quicktime_vidio_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cm_command_mgr.h"
#include "dic_dialog.h"
#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pl_files.h"
#include "pl_graphics.h"
#include "pmc_popup_menu.h"
#include "qtu_quicktime_utilities.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "ut_utilities.h"
#include "vw_view_window.h"
#include "wm_window_mgr.h"

namespace {

// The view's text when no camera can be opened (then the reason on a line of its own).
constexpr int32_t kTextNoDevice = 17300;
// The device and format dialog: its title, template and items, and the row that
// captures no sound.
constexpr int32_t kTextSettingsTitle = 17304;
constexpr int32_t kTextNoSound = 17305;
constexpr int16_t kSettingsWindowKind = 37;

// View coordinates are 16 bits wide, and a plain cast would wrap: 40000 would turn into -25536,
// while here it becomes 32767.
int16_t clamp16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// One level for all three colour parts, so 0 gives black and 65535 white, the two that draw()
// uses.
gm_color_type grey(uint16_t level)
{
    return gm_color_type{level, level, level, 0};
}

// The buffer starts out empty, and the answer is a copy that outlives it.
std::string text_of(int32_t id)
{
    char text[ST_STRING_SIZE] = "";
    st_string_get_f(text, id);
    return text;
}

// Format and address together identify a device. The name is left out, so two cameras of the same
// name still count as different.
bool same_device(const pl::capture_device& a, const pl::capture_device& b)
{
    return a.format == b.format && a.url == b.url;
}

} // namespace

// One record for the whole run, made at the first call. It is answered by reference:
// settings_do_f() assigns to it, and the next grabber_open() reads the new choice from it.
qvv_capture_settings_type& qvv_capture_settings()
{
    static qvv_capture_settings_type settings;
    return settings;
}

// Works on a copy of the settings, so cancelling leaves the caller's record alone. The device
// lists are read once, before the template is set up: item_create_f() fills the combo boxes from
// them, and a row number later picks the entry of the same list.
int32_t qvv_capture_settings_dialog_class::settings_dialog_init_e(const qvv_capture_settings_type& settings)
{
    settings_ = settings;
    cameras_ = pl::capture_cameras();
    sounds_ = pl::capture_sound_inputs();
    sizes_ = pl::capture_sizes();
    const std::string title = text_of(kTextSettingsTitle);
    return dialog_dialog_from_template_init_e(kSettingsWindowKind, DIC_MOVABLE_MODAL_DEFINITION, title.c_str(),
                                              QVV_SETTINGS_TEMPLATE);
}

// Only the three combo boxes are made here, the other items by the base class. Rows are appended
// in list order, since item_values_store_f() turns a row number straight back into a list index. 0
// means the box could not be made.
uint8_t qvv_capture_settings_dialog_class::item_create_f(int16_t item)
{
    if (item != QVV_SETTINGS_ITEM_CAMERA && item != QVV_SETTINGS_ITEM_SOUND && item != QVV_SETTINGS_ITEM_SIZE)
        return dft_dialog_from_template_class::item_create_f(item);
    cmb_combo_box_class* combo = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
    if (!combo) return 0;
    if (item == QVV_SETTINGS_ITEM_CAMERA) {
        for (const pl::capture_device& camera : cameras_) combo->row_append_string_f(camera.name.c_str());
        camera_ = combo;
    } else if (item == QVV_SETTINGS_ITEM_SOUND) {
        // The row for no sound comes first, which moves the inputs down by one: sounds_[0] is row
        // 1, sounds_[1] is row 2.
        combo->row_append_string_f(text_of(kTextNoSound).c_str());
        for (const pl::capture_device& sound : sounds_) combo->row_append_string_f(sound.name.c_str());
        sound_ = combo;
    } else {
        for (const pl::capture_size& size : sizes_) {
            const std::string text = std::to_string(size.width) + " \u00D7 " + std::to_string(size.height);
            combo->row_append_string_f(text.c_str());
        }
        size_ = combo;
    }
    return 1;
}

// Selects the rows that match the settings. A camera or size that is not in its list falls back to
// row 0; should several entries match, the last one wins, as the loops run to the end.
void qvv_capture_settings_dialog_class::item_values_set_e()
{
    int16_t row = 0;
    for (size_t i = 0; i < cameras_.size(); ++i)
        if (same_device(cameras_[i], settings_.camera)) row = int16_t(i);
    if (camera_ && !cameras_.empty()) camera_->row_selected_set(row);
    // When sound is wanted but the stored input is gone, row 1, the first input, is preselected.
    // Row 0 is left for no sound wanted or no inputs at all.
    row = settings_.sound_wanted && !sounds_.empty() ? 1 : 0;
    for (size_t i = 0; i < sounds_.size() && settings_.sound_wanted; ++i)
        if (same_device(sounds_[i], settings_.sound)) row = int16_t(i + 1);
    if (sound_) sound_->row_selected_set(row);
    row = 0;
    for (size_t i = 0; i < sizes_.size(); ++i)
        if (sizes_[i].width == settings_.size.width && sizes_[i].height == settings_.size.height) row = int16_t(i);
    if (size_) size_->row_selected_set(row);
    item_enable_change(QVV_SETTINGS_ITEM_CAMERA, cameras_.empty() ? 0 : 1);
}

// The reverse of item_values_set_e(): turns the selected rows back into list entries. It changes
// only the dialog's own copy, which settings_do_f() fetches after OK.
bool qvv_capture_settings_dialog_class::item_values_store_f()
{
    // A missing box counts as row -1, which fails the range test below, so the earlier camera
    // stays. The size is handled in the same way.
    const int32_t camera = camera_ ? camera_->value_get_f() : -1;
    if (camera >= 0 && camera < int32_t(cameras_.size())) settings_.camera = cameras_[size_t(camera)];
    const int32_t sound = sound_ ? sound_->value_get_f() : 0;
    // Row 0 or a row past the list means no sound, and the device is then emptied as well. With
    // two inputs, row 2 passes the test and takes sounds_[1].
    settings_.sound_wanted = sound > 0 && sound <= int32_t(sounds_.size());
    settings_.sound = settings_.sound_wanted ? sounds_[size_t(sound - 1)] : pl::capture_device{};
    const int32_t size = size_ ? size_->value_get_f() : -1;
    if (size >= 0 && size < int32_t(sizes_.size())) settings_.size = sizes_[size_t(size)];
    return true;
}

// The init method answers true on failure. A view that failed halfway is disposed of here, so the
// caller gets either a finished view or null.
qvv_quicktime_vidio_view_class* qvv_quicktime_vidio_view_class::quicktime_video_view_create_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t flag)
{
    auto* view = new qvv_quicktime_vidio_view_class;
    if (view->quicktime_video_view_init_e(parent, id, top, left, bottom, right, flag)) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// True means failure. A missing camera alone is not one: grabber_open() reports nothing itself and
// only keeps the reasons, so the view still comes up and shows its message.
bool qvv_quicktime_vidio_view_class::quicktime_video_view_init_e(ve_view_class* parent, int16_t id, int16_t top,
                                                                 int16_t left, int16_t bottom, int16_t right,
                                                                 uint8_t)
{
    if (video_base_view_init_e(parent, id, top, left, bottom, right, nullptr, 0, 0)) return true;
    grabber_open();
    // Has to follow grabber_open(): the picture's place depends on the camera's size, and the new
    // grabber must be told how large its preview should be.
    resize();
    // Only a view with a grabber has something to do in the idle pass.
    idle_change(grabber_ ? 1 : 0);
    return em_error_occurred_f();
}

// Opens the grabber from the shared settings and resets what belonged to the one before. The old
// grabber must be closed by then, because grabber_ is simply overwritten. On failure grabber_ is
// null and message_ holds the text for draw().
void qvv_quicktime_vidio_view_class::grabber_open()
{
    const qvv_capture_settings_type& settings = qvv_capture_settings();
    pl::capture_setup setup;
    setup.camera = settings.camera;
    setup.sound = settings.sound;
    setup.sound_wanted = settings.sound_wanted;
    setup.size = settings.size;
    no_device_reason_.clear();
    channel_failure_.clear();
    video_channel_ = sound_channel_ = 0;
    video_bounds_ = {0, 0, 0, 0};
    preview_.clear();
    preview_size_ = {};
    // A chosen camera that is gone falls back to the first one there is.
    if (!setup.camera.url.empty()) {
        bool present = false;
        for (const pl::capture_device& camera : pl::capture_cameras())
            if (same_device(camera, setup.camera)) present = true;
        if (!present) setup.camera = {};
    }
    std::string camera_error, sound_error;
    if (setup.camera.url.empty() && pl::capture_cameras().empty()) {
        no_device_reason_ = "no camera was found";
    } else {
        grabber_ = pl::capture_open(setup, &camera_error, &sound_error);
        if (!grabber_) no_device_reason_ = camera_error;
    }
    if (!grabber_) {
        // The reason is copied into the message because errors_report() empties no_device_reason_,
        // while draw() needs the text for as long as there is no grabber.
        message_ = text_of(kTextNoDevice) + "\r" + no_device_reason_;
        return;
    }
    message_.clear();
    video_channel_ = 1;
    sound_channel_ = pl::capture_has_sound(grabber_) ? 1 : 0;
    // Missing sound does not stop the picture: the grabber stays open, and the reason waits for
    // errors_report().
    if (settings.sound_wanted && !sound_channel_) channel_failure_ = sound_error;
    const pl::capture_size size = pl::capture_picture_size(grabber_);
    // Rectangles are given as top, left, bottom, right, so the height comes before the width: a
    // 1280 by 720 picture gives {0, 0, 720, 1280}.
    video_bounds_ = {0, 0, clamp16(size.height), clamp16(size.width)};
}

// Setting grabber_ to null is what turns the other methods into no-ops, as they test it first.
void qvv_quicktime_vidio_view_class::grabber_close()
{
    // Closing drops an unfinished recording with its file.
    pl::capture_close(grabber_);
    grabber_ = nullptr;
    recording_path_.clear();
    video_channel_ = sound_channel_ = 0;
}

// Reports the reasons kept by grabber_open() and then empties them, so that a second call does not
// report the same failure again.
void qvv_quicktime_vidio_view_class::errors_report()
{
    if (!no_device_reason_.empty()) em_error_report(QVV_ERROR_NO_DEVICE, EM_CLASS_PLATFORM, no_device_reason_.c_str());
    if (!channel_failure_.empty()) em_error_report(QVV_ERROR_CHANNEL, EM_CLASS_PLATFORM, channel_failure_.c_str());
    no_device_reason_.clear();
    channel_failure_.clear();
}

void qvv_quicktime_vidio_view_class::dispose()
{
    // The grabber goes first, while the view's own fields are still in use.
    grabber_close();
    vbv_video_base_view_class::dispose();
}

void qvv_quicktime_vidio_view_class::update(unsigned char)
{
    vbv_video_base_view_class::update(0);
}

// Draws the message without a grabber, otherwise the preview on a black ground that shows wherever
// the picture does not reach.
void qvv_quicktime_vidio_view_class::draw()
{
    if (!drawing_enabled_f() || !visable_f()) return;
    current_view_push_set();
    gm_color_type black = grey(0), white = grey(65535);
    if (!grabber_) {
        clear(nullptr);
        gm_2d_rect_type box = bounds_;
        gm_2d_rect_inset(&box, 7, 7);
        gm_color_rgb_foreground_set(&black);
        te_text_box_draw(message_.c_str(), int32_t(message_.size()), &box, 1);
    } else {
        gm_color_rgb_foreground_set(&black);
        gm_2d_rect_type all = bounds_;
        gm_2d_rect_fill(&all);
        const gm_2d_rect_type& r = picture_rect_;
        // After a resize the preview at hand may still have the old size. It is skipped rather
        // than stretched, and the view stays black until a picture of the right size arrives.
        if (!preview_.empty() && preview_size_.width == r.right - r.left && preview_size_.height == r.bottom - r.top) {
            pl::PixMap source;
            source.base_address = preview_.data();
            // Four bytes for each pixel and no padding: 640 pixels make rows of 2560 bytes, to
            // which the flag is added.
            source.row_bytes = int16_t((preview_size_.width * 4) | pl::row_bytes_flag);
            source.bounds = pl::Rect{0, 0, int16_t(preview_size_.height), int16_t(preview_size_.width)};
            source.pixel_format = pl::pixel_format_bgra;
            gm_color_rgb_background_set(&white);
            pl::copy_bits(source, source.bounds, pl::Rect{r.top, r.left, r.bottom, r.right}, pl::mode_src_copy,
                          nullptr);
        }
    }
    current_view_pop();
    child_views_draw(0);
}

void qvv_quicktime_vidio_view_class::idle()
{
    if (!grabber_) return;
    // Asked before the visibility test, so that a failure is reported for a hidden view too.
    const std::string failure = pl::capture_failure_take(grabber_);
    if (!failure.empty()) em_error_report(QVV_ERROR_CHANNEL, EM_CLASS_PLATFORM, failure.c_str());
    if (!visable_f()) return;
    if (pl::capture_preview_get(grabber_, &preview_serial_, &preview_, &preview_size_)) update(0);
}

void qvv_quicktime_vidio_view_class::bounds_calc()
{
    vbv_video_base_view_class::bounds_calc();
}

// Fits the camera's picture into the view. A 1280 by 720 camera in a 400 by 400 view gives s =
// 0.3125, so 400 by 225, placed 87 below the top. When either size is empty the whole view is
// used.
void qvv_quicktime_vidio_view_class::picture_rect_calc()
{
    picture_rect_ = bounds_;
    const int32_t vw = video_bounds_.right - video_bounds_.left, vh = video_bounds_.bottom - video_bounds_.top;
    const int32_t aw = bounds_.right - bounds_.left, ah = bounds_.bottom - bounds_.top;
    if (vw <= 0 || vh <= 0 || aw <= 0 || ah <= 0) return;
    // The camera's proportions, as large as the view holds, in its middle.
    const double s = std::min(double(aw) / vw, double(ah) / vh);
    // Cutting off the fraction could leave 0 for a tiny view; at least one pixel is kept each way.
    const int32_t w = std::max(1, int32_t(vw * s)), h = std::max(1, int32_t(vh * s));
    picture_rect_.top = clamp16(bounds_.top + (ah - h) / 2);
    picture_rect_.left = clamp16(bounds_.left + (aw - w) / 2);
    picture_rect_.bottom = clamp16(picture_rect_.top + h);
    picture_rect_.right = clamp16(picture_rect_.left + w);
}

// The order matters: the rectangle is worked out from bounds_ after the base class has resized,
// and the grabber is then asked for just that size, the only one draw() accepts.
void qvv_quicktime_vidio_view_class::resize()
{
    vbv_video_base_view_class::resize();
    picture_rect_calc();
    if (grabber_)
        pl::capture_preview_size_set(grabber_, picture_rect_.right - picture_rect_.left,
                                     picture_rect_.bottom - picture_rect_.top);
}

uint8_t qvv_quicktime_vidio_view_class::animate()
{
    if (!grabber_) return 0;
    pl::capture_pause(grabber_, false);
    return 1;
}

// Only pauses: the grabber stays open, so animate() can let it run again.
void qvv_quicktime_vidio_view_class::animate_stop()
{
    if (grabber_) pl::capture_pause(grabber_, true);
}

void qvv_quicktime_vidio_view_class::pause()
{
    if (grabber_) pl::capture_pause(grabber_, true);
}

bool qvv_quicktime_vidio_view_class::recording_f() const
{
    return grabber_ && pl::capture_recording(grabber_);
}

bool qvv_quicktime_vidio_view_class::paused_f() const
{
    return grabber_ && pl::capture_paused(grabber_);
}

// Starts recording into a temporary file; the user is asked for a name only in record_stop(). Does
// nothing without a grabber or while a recording runs.
void qvv_quicktime_vidio_view_class::record()
{
    if (!grabber_ || pl::capture_recording(grabber_)) return;
    pl::capture_pause(grabber_, false);
    const std::string folder = pl::private_temp_dir("tervaly");
    if (folder.empty()) {
        em_error_report(QVV_ERROR_RECORDING, EM_CLASS_PLATFORM, "the temporary folder cannot be made");
        return;
    }
    // Named by the tick count, as the recordings of one run never meet.
    std::string path = folder + "/capture-" + std::to_string(ut_ticks_get_f()) + ".mov";
    // A file that can be opened means the name is taken. With a tick count of 5000,
    // capture-5000.mov is tried first, then a name ending in -2, then -3, with the ticks read
    // afresh each time.
    for (int n = 2; std::FILE* existing = std::fopen(path.c_str(), "rb"); ++n) {
        std::fclose(existing);
        path = folder + "/capture-" + std::to_string(ut_ticks_get_f()) + "-" + std::to_string(n) + ".mov";
    }
    std::string error;
    if (!pl::capture_record_start(grabber_, path, &error)) {
        em_error_report(QVV_ERROR_RECORDING, EM_CLASS_PLATFORM, error.c_str());
        return;
    }
    // Set only once recording has started, so a failed start leaves no path behind.
    recording_path_ = path;
}

// Ends the recording, asks where to keep it and writes the movie there. 1 only when the movie was
// saved and handed on; 0 covers nothing to stop, a failure and a cancelled dialog.
uint8_t qvv_quicktime_vidio_view_class::record_stop()
{
    if (!grabber_ || !pl::capture_recording(grabber_)) return 0;
    std::string error;
    const bool finished = pl::capture_record_stop(grabber_, &error);
    // Copied before the field is emptied, as the temporary file must still be opened and deleted
    // below.
    const std::string recorded = recording_path_;
    recording_path_.clear();
    if (!finished) {
        em_error_report(QVV_ERROR_RECORDING, EM_CLASS_PLATFORM, error.c_str());
        return 0;
    }
    FM_FILE_IDENTIFIER_TYPE file{};
    if (!fmd_save_file_name_get_f(&file, "", QVV_DEFAULT_MOVIE_NAME, QVV_MOVIE_TYPE)) {
        // Cancelling the dialog discards the recording.
        std::remove(recorded.c_str());
        return 0;
    }
    char chosen[4096] = "";
    bool written = fm_file_identifier_path_get_f(&file, chosen, int32_t(sizeof chosen)) != 0;
    // Written as one self-contained movie, its index first, through a file beside the
    // chosen one: a failure leaves what was there.
    qtu_movie_type movie = written ? qtu_movie_open_f(recorded, &error) : nullptr;
    if (written && !movie) em_error_report(QVV_ERROR_RECORDING, EM_CLASS_PLATFORM, error.c_str());
    written = movie && qtu_movie_save_to_e(movie, chosen);
    // After a failed save the movie still reads from the temporary file, so it is closed before
    // that file is deleted.
    qtu_movie_dispose(movie);
    std::remove(recorded.c_str());
    if (!written) {
        // Opening and saving report their own errors. The general message is for failures that
        // reported none, such as a chosen file whose path cannot be had.
        if (!em_error_occurred_f())
            em_error_report(QVV_ERROR_RECORDING, EM_CLASS_PLATFORM, "the movie cannot be written");
        return 0;
    }
    {
        // The type and creator are kept where the file system can; a file without them is
        // still the movie.
        em_error_count_guard optional;
        fm_file_type_and_creator_set_e(&file, QVV_MOVIE_TYPE, QVV_MOVIE_CREATOR);
    }
    cm_command_do_typed_f(QVV_COMMAND_TEXTURE, cm_parameter_file(&file), -1, CM_MODE_EXECUTE);
    return 1;
}

// Lets the user choose devices and size, then replaces the grabber. The answer is 1 on every path,
// cancelled or not.
uint8_t qvv_quicktime_vidio_view_class::settings_do_f()
{
    // Without a camera there is nothing to choose; while recording the devices stay.
    if (!grabber_ || recording_f()) return 1;
    auto* dialog = new qvv_capture_settings_dialog_class;
    if (dialog->settings_dialog_init_e(qvv_capture_settings()) == -1) return 1;
    // The dialog is gone after the run: what OK stored is taken from it before.
    qvv_capture_settings_type chosen = qvv_capture_settings();
    const bool ok = [&] {
        const int32_t result = dialog->modal_handle_f();
        const bool accepted = result == dialog->item_id_ok_get_f();
        if (accepted) chosen = dialog->settings_get_f();
        dialog->dispose();
        return accepted;
    }();
    vw_view_window_layer_maintain_do();
    if (!ok) return 1;
    // Stored before reopening, since grabber_open() takes its setup from the shared record.
    qvv_capture_settings() = chosen;
    grabber_close();
    grabber_open();
    resize();
    // The new choice may fail to open, and then there is nothing left to poll in the idle pass.
    idle_change(grabber_ ? 1 : 0);
    errors_report();
    touch(nullptr);
    return 1;
}

int32_t qvv_quicktime_vidio_view_class::window_get_f()
{
    return window_id_get_f();
}
