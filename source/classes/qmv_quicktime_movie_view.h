// The movie view: an item that shows a movie file with a controller bar of our own
// under it (play and pause, a frame back, a frame on, and a time slider on which a
// Shift-drag selects), for the movie window, the movie preview and the movie
// backgrounds of dance windows. Playing follows the sound as the audio output plays it
// (or the tick clock for a movie without sound); the movie's edits (cut, copy, paste,
// clear, one undo) act on the controller's selection.
//
// A file that cannot be opened leaves a view that shows why (string 15104: the file's
// name, then the reason) instead of a movie; the failure never reaches the host as an
// error.
#pragma once

#include <cstdint>
#include <string>

#include "fm_files.h"
#include "qtu_quicktime_utilities.h"
#include "vbv_video_base_view.h"

namespace pl {
class Soundtrack;
}

// The text shown for a file that cannot be opened: its name, then the reason.
constexpr int32_t QMV_STRING_OPEN_FAILED = 15104;
// The controller bar's height, and the width a window of a sound-only movie gets.
constexpr int16_t QMV_BAR_HEIGHT = 16;
constexpr int16_t QMV_SOUND_ONLY_WIDTH = 200;
// The height a view keeps free for the bar when it scales a movie to fit.
constexpr int16_t QMV_BAR_ALLOWANCE = 20;
constexpr int16_t QMV_MESSAGE_SIZE = 256;
// The message a view sends its parent after it changed its size.
constexpr int32_t QMV_MESSAGE_SIZE_CHANGED = int32_t(fourcc("SIZE"));

// The parts of the controller bar.
enum : int16_t {
    QMV_PART_NONE = 0,
    QMV_PART_PLAY = 1,
    QMV_PART_SLIDER = 2,
    QMV_PART_STEP_BACK = 3,
    QMV_PART_STEP_ON = 4,
};

// The controller of a movie: where it lies, whether it is shown and attached to the
// movie (its bar under the picture), the selection it edits, and the play clock.
struct QMV_CONTROLLER_TYPE {
    qtu_movie_type movie = nullptr;
    gm_2d_rect_type bounds{0, 0, 0, 0};  // picture and bar, or the bar alone when detached
    bool visible = true;
    bool attached = true;
    bool editing = false;
    bool keys = false;
    bool looping = false;
    bool palindrome = false;
    int64_t selection_start = 0;
    int64_t selection_duration = 0;
    // Playing: the movie time when the clock was started and where the piece that
    // plays then ends; the sound of that piece, or the tick count at the start.
    bool playing = false;
    // Playing back and forth: on the way back, which runs on the tick clock without sound.
    bool backward = false;
    int64_t clock_movie_time = 0;
    int64_t clock_piece_end = 0;
    pl::Soundtrack* sound = nullptr;
    int64_t sound_start = 0;
    int32_t ticks_start = 0;
};
typedef QMV_CONTROLLER_TYPE* qmv_controller_type;

class qmv_quicktime_movie_view_class : public vbv_video_base_view_class {
public:
    // Null at once without the media library (en_quick_time_version 0); null (nothing
    // left behind) when an error is pending after the initialisation.
    static qmv_quicktime_movie_view_class* quicktime_movie_view_create_f(ve_view_class* parent, int16_t id,
                                                                        int16_t top, int16_t left, int16_t bottom,
                                                                        int16_t right,
                                                                        const FM_FILE_IDENTIFIER_TYPE* file,
                                                                        uint8_t controller_visible,
                                                                        uint8_t size_to_fit_movie);
    bool quicktime_movie_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                     int16_t right, const FM_FILE_IDENTIFIER_TYPE* file, uint8_t controller_visible,
                                     uint8_t size_to_fit_movie);

    // Opens the file; a failure becomes the view's message (the error stack is left as
    // it was before). Hosts that reuse a view close it first.
    void movie_open_e(const FM_FILE_IDENTIFIER_TYPE* file);
    // Saves a changed movie into its own file (never in place); a failure is reported
    // with the window's file name and the movie stays changed.
    void movie_save_e();

    qtu_movie_type movie_get_f() const { return movie_; }
    qmv_controller_type movie_controller_get_f() const { return controller_; }
    int32_t window_get_f();
    uint8_t playing_f() const;
    const char* message_get_f() const { return message_; }
    void natural_box_get(gm_2d_rect_type* box) const { *box = natural_box_; }
    void movie_rect_get(gm_2d_rect_type* rect) const { *rect = movie_rect_; }
    // The file the movie was opened from (its file reference's path); empty without.
    std::string movie_path_get_f() const;

    void cashe_image_set(uint8_t flag);
    void image_cashe_invalidate();
    void start_frame_set(int32_t frame);
    int32_t current_frame_get_f() const { return current_frame_; }
    void display_dialogs_set(uint8_t flag) { display_dialogs_ = flag; }
    void size_to_fit_movie_set(uint8_t flag) { size_to_fit_movie_ = flag; }
    void scale_larger_than_movie_bounds_set(uint8_t flag) { scale_larger_than_movie_bounds_ = flag; }
    void centre_set(uint8_t flag) override { centre_movie_ = flag; }
    uint8_t movie_callback_setup_f() { return 1; }

    // ---- playback ----
    uint8_t animate() override;
    uint8_t last() override;
    uint8_t rewind() override;
    uint8_t next_frame() override;
    uint8_t previous_frame() override;
    uint8_t frame_set(int32_t frame, int32_t rate) override;
    void close() override;

    // ---- the view ----
    void dispose() override;
    void update(unsigned char erase) override;
    void draw() override;
    void show() override;
    void idle() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void bounds_calc() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void resize() override;

private:
    void message_set_from_error(const FM_FILE_IDENTIFIER_TYPE* file);
    void picture_draw(const gm_2d_rect_type& into);

    qtu_movie_type movie_ = nullptr;
    qmv_controller_type controller_ = nullptr;
    gm_2d_rect_type natural_box_{0, 0, 0, 0};
    gm_2d_rect_type movie_rect_{0, 0, 0, 0};
    uint8_t display_dialogs_ = 1;
    int16_t movie_file_ref_ = 0;
    int16_t movie_resource_id_ = 0;
    uint8_t size_to_fit_movie_ = 0;
    uint8_t controller_visible_ = 0;
    uint8_t scale_larger_than_movie_bounds_ = 0;
    uint8_t centre_movie_ = 1;
    // The cached picture of the current frame in the window's pixel order, and whether
    // drawing goes through it.
    std::string image_cashe_;
    int32_t image_cashe_width_ = 0;
    int32_t image_cashe_height_ = 0;
    uint8_t cashe_image_ = 0;
    int32_t start_frame_ = 0;
    int32_t current_frame_ = 0;
    char message_[QMV_MESSAGE_SIZE] = {};
};

// ---- the controller: the standard operations on a movie, for the view and its window ----

// A controller for the movie whose bar lies under `box` (box plus QMV_BAR_HEIGHT).
qmv_controller_type qmv_controller_new_f(qtu_movie_type movie, const gm_2d_rect_type& box);
void qmv_controller_dispose(qmv_controller_type controller);
// Where the picture is shown: the bounds less the bar, empty when detached or hidden.
gm_2d_rect_type qmv_controller_picture_rect_f(qmv_controller_type controller);
gm_2d_rect_type qmv_controller_bar_rect_f(qmv_controller_type controller);
// The bar's part at a window point, and the slider's track (its ends, in pixels).
int16_t qmv_controller_part_at_f(qmv_controller_type controller, gm_2d_point_type point);
void qmv_controller_slider_track_get(qmv_controller_type controller, int16_t* left, int16_t* right);
// The movie time at a horizontal position on the slider (clamped to the movie).
int64_t qmv_controller_slider_time_f(qmv_controller_type controller, int16_t h);
void qmv_controller_start(qmv_controller_type controller);
void qmv_controller_stop(qmv_controller_type controller);
// Moves a playing movie to what its clock says; true when the time changed.
bool qmv_controller_clock_advance_f(qmv_controller_type controller);
// Steps one picture forward (+1) or back (-1); stops a playing movie first.
bool qmv_controller_step_e(qmv_controller_type controller, int32_t direction);
void qmv_controller_selection_set(qmv_controller_type controller, int64_t start, int64_t duration);
// The edits on the selection (or at the current time for paste). Copy and cut put the
// selection on the clipboard as our movie flavour; each reports its failure. Answers
// whether the movie changed (copy: whether something was put on the clipboard).
bool qmv_controller_copy_e(qmv_controller_type controller);
bool qmv_controller_cut_e(qmv_controller_type controller);
bool qmv_controller_clear_e(qmv_controller_type controller);
bool qmv_controller_paste_e(qmv_controller_type controller, qtu_movie_type source);
bool qmv_controller_undo_e(qmv_controller_type controller);

// The clipboard's movie flavour: the path of a movie of its own in this run's
// temporary folder holding what was copied.
constexpr uint32_t QMV_SCRAP_FLAVOUR = fourcc("MooV");
// A new movie of what the clipboard holds; null (error reported) when it holds none.
qtu_movie_type qmv_movie_from_scrap_f();

// Whether the file is shown as a movie: its format is the movie format; never a script
// or a web page; a format of the movie or image importers; else whether the media
// library opens it. Errors of the last try are dropped.
uint8_t qmv_file_is_movie_f(const FM_FILE_IDENTIFIER_TYPE* file);
// Whether the movie file holds sound only; 0 when it is no movie (the error stays).
uint8_t qmv_file_audio_only_f(const FM_FILE_IDENTIFIER_TYPE* file);

// Sets a view's rectangle for a movie of `natural` size in `bounds` the way the view
// lays a movie out (scaled down to fit above the bar's allowance, or up when asked;
// centred when asked; at least 16 pixels each way).
gm_2d_rect_type qmv_movie_rect_calc_f(const gm_2d_rect_type& bounds, const gm_2d_rect_type& natural,
                                      bool scale_larger, bool centre);
