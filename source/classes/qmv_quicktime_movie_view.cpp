// The movie view and its controller.
#include "qmv_quicktime_movie_view.h"

#include <algorithm>
#include <cstring>

#include "clr_color.h"
#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "flt_filters.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pl_graphics.h"
#include "pl_media.h"
#include "pl_text_edit.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "ut_utilities.h"
#include "vwc_view_window.h"

namespace {

// The bar's buttons: play at the left, the two steps at the right, the slider between.
constexpr int16_t kPlayWidth = 22;
constexpr int16_t kStepWidth = 16;
constexpr int16_t kSliderMargin = 6;
constexpr int16_t kThumbWidth = 7;
// A read of the sound clock decodes ahead for at most this long.
constexpr int32_t kTopUpMicroseconds = 1500;
// The error action of opening and of saving.
constexpr int16_t kActionOpen = 2, kActionSave = 1;
// Keys the view takes: Space and Return play or pause, the arrows step.
constexpr int32_t kKeySpace = ' ', kKeyReturn = 13, kKeyLeft = 28, kKeyRight = 29;
constexpr int32_t kShift = 0x200;

// Saturates instead of wrapping: 40000 becomes 32767. The wide parameter lets callers pass 32-bit
// or 64-bit results without narrowing them first.
int16_t clamp16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

pl::Rect pl_rect(const gm_2d_rect_type& r)
{
    return pl::Rect{r.top, r.left, r.bottom, r.right};
}

// Levels run from 0 for black to 65535 for white.
gm_color_type grey(uint16_t level)
{
    return gm_color_type{level, level, level, 0};
}

// A filled triangle `size` pixels tall pointing right (+1) or left (-1), its tip at h.
void triangle_fill(int16_t h, int16_t v_middle, int16_t size, int direction)
{
    const int16_t half = int16_t(size / 2);
    for (int16_t row = 0; row <= half; ++row) {
        // Rows further from the middle are shorter; each runs from the flat side.
        const int16_t span = int16_t(half - row);
        const int16_t flat = int16_t(direction > 0 ? h - half : h + half);
        const int16_t end = int16_t(direction > 0 ? flat + span : flat - span);
        for (int16_t v : {int16_t(v_middle - row), int16_t(v_middle + row)}) {
            gm_2d_move_to(flat, v);
            gm_2d_line_to(end, v);
        }
    }
}

// Leaves c->sound null, which is also the sign by which the clock runs on ticks. Repeated calls do
// nothing, so callers need not check whether a sound is open.
void controller_sound_close(qmv_controller_type c)
{
    if (!c->sound) return;
    pl::soundtrack_stop(c->sound);
    pl::soundtrack_close(c->sound);
    c->sound = nullptr;
}

// Starts the clock at movie time t: the sound of the piece that plays there (when the
// movie has sound that is switched on), else the tick count.
void controller_clock_start(qmv_controller_type c, int64_t t)
{
    // The sound of the previous piece has to go first, since the controller holds one soundtrack
    // at a time and the pointer is about to be replaced.
    controller_sound_close(c);
    // Time is later measured from this base and the tick count below it. Both are set before the
    // sound is tried, so each early return leaves a working tick clock.
    c->clock_movie_time = t;
    c->ticks_start = ut_ticks_get_f();
    std::string path;
    double seconds = 0;
    int64_t end = qtu_movie_duration_get_f(c->movie);
    // When no piece is found at t, end is put back to the movie's duration, so the clock runs on
    // to the end of the movie.
    if (!qtu_movie_source_at_f(c->movie, t, &path, &seconds, &end)) end = qtu_movie_duration_get_f(c->movie);
    c->clock_piece_end = end;
    if (path.empty() || !qtu_movie_has_sound_f(c->movie) ||
        !qtu_movie_track_enabled_f(c->movie, QTU_CHARACTERISTIC_AUDIBLE))
        return;
    std::string error;
    pl::Soundtrack* sound = pl::soundtrack_open(path, &error);
    if (!sound) return;  // a piece without sound plays by the tick clock
    // Turns the position inside the source file into the soundtrack's own units, rounded to the
    // nearest: 1.5 seconds at a time scale of 44100 gives 66150.
    const int64_t at = int64_t(seconds * double(pl::soundtrack_time_scale(sound)) + 0.5);
    if (!pl::soundtrack_time_set(sound, at, &error)) {
        pl::soundtrack_close(sound);
        return;
    }
    // Decodes four times the usual amount, 6000 microseconds, before the start, so that the sound
    // has something to play until the first clock read tops it up.
    pl::soundtrack_top_up(sound, kTopUpMicroseconds * 4);
    c->sound = sound;
    // Read back instead of taken from at, and before the start, so that elapsed time counts from
    // where the soundtrack really stands.
    c->sound_start = pl::soundtrack_time_get(sound);
    pl::soundtrack_start(sound);
}

} // namespace

// ---------------------------------------------------------------------------------
// The controller

qmv_controller_type qmv_controller_new_f(qtu_movie_type movie, const gm_2d_rect_type& box)
{
    // The box is the picture's area alone; the bar's height is added below it, so bounds covers
    // both. A caller that hides the bar has to take that height off again, as movie_open_e does.
    // The caller owns the result and ends it with qmv_controller_dispose.
    if (!movie) return nullptr;
    auto* c = new QMV_CONTROLLER_TYPE;
    c->movie = movie;
    c->bounds = box;
    c->bounds.bottom = int16_t(box.bottom + QMV_BAR_HEIGHT);
    c->selection_start = qtu_movie_time_get_f(movie);
    return c;
}

// The movie is borrowed and stays open; its owner disposes it after the controller.
void qmv_controller_dispose(qmv_controller_type controller)
{
    if (!controller) return;
    controller_sound_close(controller);
    delete controller;
}

gm_2d_rect_type qmv_controller_picture_rect_f(qmv_controller_type c)
{
    if (!c || !c->attached) return gm_2d_rect_type{0, 0, 0, 0};
    gm_2d_rect_type r = c->bounds;
    // In bounds lower than the bar the picture becomes empty instead of turning upside down, and
    // the bar takes the whole height.
    if (c->visible) r.bottom = int16_t(std::max<int32_t>(r.top, r.bottom - QMV_BAR_HEIGHT));
    return r;
}

// A hidden bar gives an empty rectangle, which bar_draw takes as the sign to draw nothing.
gm_2d_rect_type qmv_controller_bar_rect_f(qmv_controller_type c)
{
    if (!c || !c->visible) return gm_2d_rect_type{0, 0, 0, 0};
    gm_2d_rect_type r = c->bounds;
    r.top = int16_t(std::max<int32_t>(r.top, r.bottom - QMV_BAR_HEIGHT));
    return r;
}

void qmv_controller_slider_track_get(qmv_controller_type c, int16_t* left, int16_t* right)
{
    // For a bar from 0 to 320 the track runs from 28 (22 + 6) to 282 (320 - 32 - 6). In a narrow
    // bar right is raised to left, so users of the track have to test for right <= left before
    // dividing by its length.
    const gm_2d_rect_type bar = qmv_controller_bar_rect_f(c);
    *left = int16_t(bar.left + kPlayWidth + kSliderMargin);
    *right = int16_t(std::max<int32_t>(*left, bar.right - 2 * kStepWidth - kSliderMargin));
}

int16_t qmv_controller_part_at_f(qmv_controller_type c, gm_2d_point_type point)
{
    gm_2d_rect_type bar = qmv_controller_bar_rect_f(c);
    if (!gm_2d_point_in_rect(&point, &bar)) return QMV_PART_NONE;
    // The tests depend on their order, since each one assumes that those before it failed. In a
    // bar from 0 to 320, x up to 21 is play, 304 and more is step on, 288 to 303 is step back, and
    // the rest is the slider, margins included.
    if (point.x < bar.left + kPlayWidth) return QMV_PART_PLAY;
    if (point.x >= bar.right - kStepWidth) return QMV_PART_STEP_ON;
    if (point.x >= bar.right - 2 * kStepWidth) return QMV_PART_STEP_BACK;
    return QMV_PART_SLIDER;
}

int64_t qmv_controller_slider_time_f(qmv_controller_type c, int16_t h)
{
    if (!c) return 0;
    int16_t left, right;
    qmv_controller_slider_track_get(c, &left, &right);
    const int64_t duration = qtu_movie_duration_get_f(c->movie);
    if (right <= left) return 0;
    // A point in the margins or dragged outside the bar counts as the nearest end of the track,
    // giving time 0 or the full duration.
    const int64_t offset = std::clamp<int64_t>(h - left, 0, right - left);
    // Half the track's length is added before dividing, to round to the nearest unit. On a track
    // from 28 to 282 with duration 600, h = 155 gives (127 * 600 + 127) / 254 = 300.
    return (offset * duration + (right - left) / 2) / (right - left);
}

void qmv_controller_start(qmv_controller_type c)
{
    if (!c || c->playing) return;
    const int64_t duration = qtu_movie_duration_get_f(c->movie);
    if (duration <= 0) return;
    int64_t t = qtu_movie_time_get_f(c->movie);
    // Starting at the end plays again from the beginning; otherwise the first clock reading would
    // stop the movie at once.
    if (t >= duration) {
        t = 0;
        qtu_movie_time_set_e(c->movie, 0);
    }
    c->playing = true;
    c->backward = false;
    qtu_movie_rate_set(c->movie, 1.0);
    controller_clock_start(c, t);
}

// Leaves the movie's time where the last clock reading put it, so a later start goes on from
// there. Edits and jumps call this first, because a running clock would overwrite the time they
// set.
void qmv_controller_stop(qmv_controller_type c)
{
    if (!c) return;
    controller_sound_close(c);
    c->playing = false;
    c->backward = false;
    qtu_movie_rate_set(c->movie, 0);
}

// Works out the movie time afresh from the clock's base plus the elapsed time, instead of adding
// small steps, so late or uneven calls skip pictures but do not make the movie drift. Returns true
// when the movie's time changed, which idle takes as the signal to redraw.
bool qmv_controller_clock_advance_f(qmv_controller_type c)
{
    if (!c || !c->playing) return false;
    const int32_t scale = qtu_movie_time_scale_get_f(c->movie);
    double elapsed = 0;
    if (c->sound) {
        // Decoding ahead happens here, so the sound depends on this method being called often
        // while the movie plays.
        pl::soundtrack_top_up(c->sound, kTopUpMicroseconds);
        elapsed = double(pl::soundtrack_time_get(c->sound) - c->sound_start) /
                  double(pl::soundtrack_time_scale(c->sound));
        if (pl::soundtrack_done(c->sound)) {
            // The piece's sound ended before its pictures: the ticks go on from here.
            const int64_t at = c->clock_movie_time + int64_t(elapsed * scale);
            // The time reached so far goes into the new base, which is why elapsed drops to 0:
            // counting it again would make the movie jump ahead. The end of the piece stays as it
            // was, so the remaining pictures still play.
            controller_sound_close(c);
            c->clock_movie_time = at;
            c->ticks_start = ut_ticks_get_f();
            elapsed = 0;
        }
    } else {
        // Ticks are sixtieths of a second: 90 ticks are 1.5 seconds, which at a time scale of 600
        // moves the movie 900 units.
        elapsed = double(ut_ticks_get_f() - c->ticks_start) / 60.0;
    }
    const int64_t before = qtu_movie_time_get_f(c->movie);
    const int64_t duration = qtu_movie_duration_get_f(c->movie);
    if (c->backward) {
        // Going back, the base is the movie's duration and the elapsed time is taken off it.
        int64_t t = c->clock_movie_time - int64_t(elapsed * double(scale));
        if (t <= 0) {
            // Back at the start: forward again, with sound.
            t = 0;
            c->backward = false;
            qtu_movie_rate_set(c->movie, 1.0);
            controller_clock_start(c, 0);
        }
        if (t == before) return false;
        qtu_movie_time_set_e(c->movie, t);
        return true;
    }
    int64_t t = c->clock_movie_time + int64_t(elapsed * double(scale));
    // At the end of the last piece the movie turns round, starts over or stops. At the end of an
    // earlier piece the clock starts anew for the next one, which may have a different sound file.
    if (t >= c->clock_piece_end) {
        if (c->clock_piece_end >= duration) {
            if (c->looping && c->palindrome && duration > 0) {
                // The sound only plays forward: the way back runs on the ticks, silent.
                t = duration;
                controller_sound_close(c);
                c->backward = true;
                c->clock_movie_time = duration;
                c->ticks_start = ut_ticks_get_f();
                qtu_movie_rate_set(c->movie, -1.0);
            } else if (c->looping && duration > 0) {
                t = 0;
                controller_clock_start(c, 0);
            } else {
                // Sets the time to the exact end before stopping, so the last picture stays up and
                // the next start sees a finished movie and goes back to 0.
                qtu_movie_time_set_e(c->movie, duration);
                qmv_controller_stop(c);
                return before != duration;
            }
        } else {
            // Starts the next piece exactly on the boundary and drops any overrun, so its sound
            // begins at its first moment.
            t = c->clock_piece_end;
            controller_clock_start(c, t);
        }
    }
    if (t == before) return false;
    qtu_movie_time_set_e(c->movie, t);
    return true;
}

// Steps to the neighbouring picture in the given direction, 0 counting as forward. With no further
// step the movie is still stopped, but its time and selection stay as they were, and the answer is
// false.
bool qmv_controller_step_e(qmv_controller_type c, int32_t direction)
{
    if (!c) return false;
    qmv_controller_stop(c);
    const int64_t now = qtu_movie_time_get_f(c->movie);
    const int64_t next = qtu_movie_next_interesting_time_f(c->movie, QTU_NEXT_TIME_STEP, QTU_CHARACTERISTIC_VISUAL,
                                                           now, direction >= 0 ? 1.0 : -1.0);
    if (next < 0) return false;
    qtu_movie_time_set_e(c->movie, next);
    c->selection_start = next;
    c->selection_duration = 0;
    return true;
}

void qmv_controller_selection_set(qmv_controller_type c, int64_t start, int64_t duration)
{
    if (!c) return;
    const int64_t total = qtu_movie_duration_get_f(c->movie);
    // The start is limited first, so that the room left for the duration cannot be negative. In a
    // movie of 1000, a start of 900 and a duration of 300 give the selection 900 to 1000.
    start = std::clamp<int64_t>(start, 0, total);
    c->selection_start = start;
    c->selection_duration = std::clamp<int64_t>(duration, 0, total - start);
}

bool qmv_controller_copy_e(qmv_controller_type c)
{
    if (!c || c->selection_duration <= 0) return false;
    const std::vector<qtu_edit_type> pieces =
        qtu_movie_edits_of_f(c->movie, c->selection_start, c->selection_duration);
    qtu_edit_type scrap;
    // The scrap is made before the clipboard is cleared, so a failure here leaves the earlier
    // contents in place.
    if (!qtu_edits_scrap_make_e(pieces, &scrap)) return false;
    pl::clipboard_clear();
    // What goes on the clipboard is the path of the scrap, not its media; qmv_movie_from_scrap_f
    // opens the movie again from that path.
    if (!pl::clipboard_put(QMV_SCRAP_FLAVOUR, scrap.path.data(), scrap.path.size())) {
        em_error_report_with_string("The movie cannot be put on the clipboard");
        return false;
    }
    return true;
}

bool qmv_controller_clear_e(qmv_controller_type c)
{
    if (!c || c->selection_duration <= 0) return false;
    qmv_controller_stop(c);
    if (!qtu_movie_clear_e(c->movie, c->selection_start, c->selection_duration)) return false;
    // The part after the selection has moved up to its start, so that is where the time goes; the
    // old time could lie beyond the shortened movie.
    qtu_movie_time_set_e(c->movie, c->selection_start);
    c->selection_duration = 0;
    return true;
}

bool qmv_controller_cut_e(qmv_controller_type c)
{
    // Nothing is removed unless the copy reached the clipboard, so a failed cut loses no material.
    if (!qmv_controller_copy_e(c)) return false;
    return qmv_controller_clear_e(c);
}

bool qmv_controller_paste_e(qmv_controller_type c, qtu_movie_type source)
{
    if (!c || !source) return false;
    qmv_controller_stop(c);
    const std::vector<qtu_edit_type> pieces = qtu_movie_edits_get_f(source);
    // A selection is replaced by the pasted pieces; without one its duration of 0 makes this a
    // plain insertion at the current time.
    const int64_t at = c->selection_duration > 0 ? c->selection_start : qtu_movie_time_get_f(c->movie);
    if (!qtu_movie_paste_e(c->movie, at, c->selection_duration, pieces)) return false;
    // The pasted piece becomes the selection.
    const int64_t length = qtu_edits_duration_f(pieces, qtu_movie_time_scale_get_f(c->movie));
    qmv_controller_selection_set(c, at, length);
    qtu_movie_time_set_e(c->movie, at);
    return true;
}

bool qmv_controller_undo_e(qmv_controller_type c)
{
    if (!c) return false;
    qmv_controller_stop(c);
    if (!qtu_movie_undo_e(c->movie)) return false;
    // The undone edit may have been the one that lengthened the movie, so the time is pulled back
    // to the new end. The old selection may no longer fit and is dropped.
    const int64_t now = std::min(qtu_movie_time_get_f(c->movie), qtu_movie_duration_get_f(c->movie));
    qtu_movie_time_set_e(c->movie, now);
    qmv_controller_selection_set(c, now, 0);
    return true;
}

// Opens the movie whose path the clipboard holds. The result belongs to the caller; null means
// failure, and an error has then been reported.
qtu_movie_type qmv_movie_from_scrap_f()
{
    std::string path;
    // A zero byte inside the path would cut it short wherever it is used as a C string and could
    // name another file, so such contents are refused.
    if (!pl::clipboard_get(QMV_SCRAP_FLAVOUR, &path) || path.empty() || path.find('\0') != std::string::npos) {
        em_error_report_with_string("The clipboard holds no movie");
        return nullptr;
    }
    std::string error;
    qtu_movie_type movie = qtu_movie_open_f(path, &error);
    if (!movie) em_error_report_with_string("The movie on the clipboard cannot be read: %s", error.c_str());
    return movie;
}

// ---------------------------------------------------------------------------------
// Files

uint8_t qmv_file_is_movie_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return 0;
    const int32_t format = ffr_file_format_get_f(file);
    if (format == QTU_MOVIE_FORMAT) return 1;
    // Scripts and web pages are refused before the filters and the media library get a say, so
    // they are not movies even if one of those would accept them.
    if (format == int32_t(fourcc(".scp")) || fme_file_extension_equal_identifier_f(file, "scp")) return 0;
    if (fme_file_extension_equal_identifier_f(file, "html") || fme_file_extension_equal_identifier_f(file, "htm"))
        return 0;
    if (flt_filter_kind_file_check_f(file, QTU_KIND_MOVIE) || flt_filter_kind_file_check_f(file, QTU_KIND_IMAGE_IMPORT))
        return 1;
    // Otherwise: whether the media library opens it; its complaint is not the caller's.
    char path[4096] = {};
    if (!fm_file_identifier_path_get_f(file, path, int32_t(sizeof path))) return 0;
    // The count is put back after the attempt, so a file that fails to open is just an answer of 0
    // and leaves no error for the caller to trip over.
    const int16_t errors = em_error_count_get_f();
    std::string error;
    pl::Movie* movie = pl::movie_open(path, &error);
    em_error_count_set(errors);
    if (!movie) return 0;
    pl::movie_close(movie);
    return 1;
}

uint8_t qmv_file_audio_only_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    em_error_action_object_set(file ? file->file_name : "");
    em_error_action_set(kActionOpen);
    int16_t reference = 0, resource = 0;
    qtu_movie_type movie = getMovieFromFile(file, &reference, &resource, 0);
    if (!movie) return 0;
    // The box is copied out because the movie is gone by the time it is examined. A right edge of
    // 0 means there is no picture.
    const gm_2d_rect_type box = qtu_movie_box_get_f(movie);
    qtu_movie_file_close(reference);
    qtu_movie_dispose(movie);
    return box.right == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------
// Layout

gm_2d_rect_type qmv_movie_rect_calc_f(const gm_2d_rect_type& b, const gm_2d_rect_type& natural, bool scale_larger,
                                      bool centre)
{
    const int32_t movie_width = natural.right - natural.left, movie_height = natural.bottom - natural.top;
    // Starts with the movie at its natural size in the view's top left corner; the steps below
    // fit, centre and enlarge this rectangle.
    gm_2d_rect_type r{b.top, b.left, clamp16(b.top + movie_height), clamp16(b.left + movie_width)};
    const int32_t width = b.right - b.left;
    if (movie_height == 0) {
        // Sound only: a strip as wide as the view.
        r.left = b.left;
        r.right = b.right;
    } else {
        // Height for the bar is kept free below the picture.
        const int32_t available = b.bottom - QMV_BAR_ALLOWANCE - b.top;
        if (movie_height > available || movie_width > width || scale_larger) {
            // The smaller ratio wins, so both sides fit and the proportions stay. A 640 by 480
            // movie with 320 by 300 available has ratios 0.5 and 0.625 and becomes 320 by 240.
            // With scale_larger the ratio may exceed 1.
            const float s = std::min(float(width) / float(movie_width), float(available) / float(movie_height));
            r.right = clamp16(r.left + int32_t(float(movie_width) * s));
            r.bottom = clamp16(r.top + int32_t(float(movie_height) * s));
        }
    }
    if (centre) {
        const int32_t rw = r.right - r.left;
        // Centres across the width alone: a 320 wide movie in a 400 wide view starts 40 pixels in,
        // while its top stays at the top of the view.
        const int16_t left = clamp16(b.left + (width - rw) / 2);
        r.right = clamp16(left + rw);
        r.left = left;
        const int32_t rh = r.bottom - r.top;
        r.top = b.top;
        r.bottom = clamp16(b.top + rh);
    }
    // Each side is at least 16 pixels, even where that reaches beyond a tiny view.
    if (r.right - r.left <= 15) r.right = clamp16(r.left + 16);
    if (r.bottom - r.top <= 15) r.bottom = clamp16(r.top + 16);
    return r;
}

// ---------------------------------------------------------------------------------
// The view

qmv_quicktime_movie_view_class* qmv_quicktime_movie_view_class::quicktime_movie_view_create_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right,
    const FM_FILE_IDENTIFIER_TYPE* file, uint8_t controller_visible, uint8_t size_to_fit_movie)
{
    if (en_quick_time_version == 0) return nullptr;
    auto* view = new qmv_quicktime_movie_view_class;
    // The init answers true for failure. The half-built view is then disposed here, and the caller
    // gets null.
    if (view->quicktime_movie_view_init_e(parent, id, top, left, bottom, right, file, controller_visible,
                                          size_to_fit_movie)) {
        view->dispose();
        return nullptr;
    }
    return view;
}

bool qmv_quicktime_movie_view_class::quicktime_movie_view_init_e(ve_view_class* parent, int16_t id, int16_t top,
                                                                 int16_t left, int16_t bottom, int16_t right,
                                                                 const FM_FILE_IDENTIFIER_TYPE* file,
                                                                 uint8_t controller_visible,
                                                                 uint8_t size_to_fit_movie)
{
    // These are set before the base init, because after a failed init the view is disposed at
    // once, and close then has to find null pointers.
    movie_ = nullptr;
    controller_ = nullptr;
    display_dialogs_ = 1;
    movie_file_ref_ = 0;
    size_to_fit_movie_ = size_to_fit_movie;
    controller_visible_ = controller_visible;
    scale_larger_than_movie_bounds_ = 0;
    centre_movie_ = 1;
    cashe_image_ = 0;
    start_frame_ = 0;
    current_frame_ = 0;
    message_[0] = 0;
    if (video_base_view_init_e(parent, id, top, left, bottom, right, file, controller_visible, size_to_fit_movie))
        return true;
    // A file that cannot be opened does not make the view fail: movie_open_e turns its errors into
    // message_ and restores the error count, so a view showing the message is still created.
    if (file && !em_error_occurred_f()) movie_open_e(file);
    text_size_set(10);
    return em_error_occurred_f();
}

int32_t qmv_quicktime_movie_view_class::window_get_f() { return window_id_find_f(); }

uint8_t qmv_quicktime_movie_view_class::playing_f() const
{
    if (!movie_) return 0;
    // Played backward, a movie is done at its start.
    const double rate = qtu_movie_rate_get_f(movie_);
    const int64_t t = qtu_movie_time_get_f(movie_);
    const bool done = rate < 0 ? t <= 0 : t >= qtu_movie_duration_get_f(movie_);
    return !done && rate != 0 ? 1 : 0;
}

std::string qmv_quicktime_movie_view_class::movie_path_get_f() const
{
    return qtu_movie_file_path_get(movie_file_ref_);
}

void qmv_quicktime_movie_view_class::message_set_from_error(const FM_FILE_IDENTIFIER_TYPE* file)
{
    char reason[QMV_MESSAGE_SIZE] = "";
    em_error_message_get(reason, int16_t(sizeof reason));
    char format[QMV_MESSAGE_SIZE] = "";
    // The stored format is used if it can be fetched and is not empty; otherwise the message is
    // simply the file's name, a colon and the reason.
    if (st_format_string_get_f(format, QMV_STRING_OPEN_FAILED, "string,string") && format[0])
        st_nprintf_f(message_, QMV_MESSAGE_SIZE, format, file ? file->file_name : "", reason);
    else
        st_nprintf_f(message_, QMV_MESSAGE_SIZE, "%s: %s", file ? file->file_name : "", reason);
}

void qmv_quicktime_movie_view_class::movie_open_e(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (en_quick_time_version == 0) {
        controller_visible_ = 0;
        movie_ = nullptr;
        controller_ = nullptr;
        return;
    }
    // Remembered so that the end of this method can tell errors raised by the opening from earlier
    // ones, show them as the view's message and take just them back.
    const int16_t errors = em_error_count_get_f();
    image_cashe_invalidate();
    movie_ = nullptr;
    controller_ = nullptr;
    em_error_action_object_set(file ? file->file_name : "");
    em_error_action_set(kActionOpen);
    int16_t reference = 0, resource = 0;
    qtu_movie_type movie = getMovieFromFile(file, &reference, &resource, display_dialogs_);
    qmv_controller_type controller = nullptr;
    if (movie) {
        gm_2d_rect_type box = qtu_movie_box_get_f(movie);
        // Kept as the movie gives it; bounds_calc moves its copy to the origin before fitting it
        // into the view.
        natural_box_ = box;
        // Here the window follows the movie instead of the movie fitting the view. The box moves
        // to the origin, and a movie with sound alone gets a width for its bar.
        if (size_to_fit_movie_) {
            gm_2d_rect_offset(&box, int16_t(-box.left), int16_t(-box.top));
            if (box.right == 0) box.right = QMV_SOUND_ONLY_WIDTH;
        }
        // Rewound before the controller is made, since the controller takes its selection start
        // from the movie's current time.
        qtu_movie_time_set_e(movie, 0);
        controller = qmv_controller_new_f(movie, box);
        // A movie with nothing to step through or listen to gets no bar.
        const bool something = qtu_movie_next_interesting_time_f(movie, QTU_NEXT_TIME_STEP,
                                                                  QTU_CHARACTERISTIC_VISUAL, 0, 1.0) >= 0 ||
                               (qtu_movie_has_sound_f(movie) && qtu_movie_duration_get_f(movie) > 0) ||
                               (qtu_movie_has_pictures_f(movie) && qtu_movie_duration_get_f(movie) > 0);
        controller->visible = something && controller_visible_;
        // The controller was made with room for a bar, so that height is taken off again when none
        // is shown. The window size below is computed from these bounds.
        if (!controller->visible) controller->bounds.bottom = box.bottom;
        box = controller->bounds;
        if (size_to_fit_movie_)
            if (auto* window = dynamic_cast<vwc_view_window_class*>(root_get_f()))
                window->size_set(int16_t(box.right - box.left), int16_t(box.bottom - box.top));
        controller->editing = true;
        controller->keys = true;
        controller->looping = qtu_movie_loop_get_f(movie);
        controller->palindrome = qtu_movie_loop_back_and_forth_get_f(movie);
        // The clock advances in idle, so without this the movie would not move when played.
        idle_change(1);
    }
    // The members are filled just now, so a resize set off by the window's size change above finds
    // no movie and returns early.
    movie_ = movie;
    controller_ = controller;
    movie_file_ref_ = reference;
    movie_resource_id_ = resource;
    if (movie_) {
        // When the window was sized to the movie, the base class's resize is called directly, so
        // that the controller keeps the bounds worked out above instead of taking them from the
        // view.
        if (!size_to_fit_movie_)
            resize();
        else
            vic_view_item_class::resize();
        movie_callback_setup_f();
    }
    if (em_error_count_get_f() > errors) {
        message_set_from_error(file);
        em_error_count_set(errors);
    }
}

void qmv_quicktime_movie_view_class::movie_save_e()
{
    if (!movie_ || !qtu_movie_changed_f(movie_)) return;
    FM_FILE_IDENTIFIER_TYPE file{};
    char name[256] = "";
    if (auto* window = dynamic_cast<vwc_view_window_class*>(root_get_f()))
        if (window->file_identifier_get_f(&file)) st_nprintf_f(name, int16_t(sizeof name), "%s", file.file_name);
    em_error_action_object_set(name);
    em_error_action_set(kActionSave);
    if (!qtu_movie_save_e(movie_)) {
        // A generic error is added just when the failed save reported none itself, so the user
        // does not see two for one failure.
        if (!em_error_occurred_f()) em_error_report_with_string("The movie %s cannot be saved", name);
        return;
    }
    image_cashe_invalidate();
    // Setting the time again brings it within the saved movie's length if it lay beyond the end.
    qtu_movie_time_set_e(movie_, std::min(qtu_movie_time_get_f(movie_), qtu_movie_duration_get_f(movie_)));
}

// When set, draw covers the whole view with the picture and leaves out the bar.
void qmv_quicktime_movie_view_class::cashe_image_set(uint8_t flag)
{
    if (!movie_) return;
    cashe_image_ = flag;
    image_cashe_invalidate();
}

// The emptied buffer is what makes picture_draw convert the movie's picture again. Code that
// changes the movie's time has to call this before drawing, or the earlier picture is shown.
void qmv_quicktime_movie_view_class::image_cashe_invalidate()
{
    image_cashe_.clear();
    image_cashe_width_ = image_cashe_height_ = 0;
}

void qmv_quicktime_movie_view_class::start_frame_set(int32_t frame)
{
    start_frame_ = frame;
    // No frame number matches -1, since frame_set limits its frames to 0 and up, so the next call
    // is sure to set the movie.
    current_frame_ = -1;
    image_cashe_invalidate();
}

uint8_t qmv_quicktime_movie_view_class::frame_set(int32_t frame, int32_t rate)
{
    if (!movie_) return 0;
    // With a start frame of 30, frame 45 shows the movie's frame 15, and frames before 30 hold its
    // frame 0.
    const int32_t f = std::max(0, frame - start_frame_);
    if (f == current_frame_) return 1;
    current_frame_ = f;
    image_cashe_invalidate();
    return qtu_movie_frame_set_f(movie_, f, rate) ? 1 : 0;
}

uint8_t qmv_quicktime_movie_view_class::animate()
{
    if (!movie_) return 0;
    image_cashe_invalidate();
    // This just starts the clock; the pictures move on in later idle calls.
    qmv_controller_start(controller_);
    return 1;
}

uint8_t qmv_quicktime_movie_view_class::last()
{
    if (!movie_) return 0;
    image_cashe_invalidate();
    // The clock is stopped first, since a running one would set its own time over this one at the
    // next idle.
    qmv_controller_stop(controller_);
    qtu_movie_time_set_e(movie_, qtu_movie_duration_get_f(movie_));
    touch(nullptr);
    return 1;
}

uint8_t qmv_quicktime_movie_view_class::rewind()
{
    if (!movie_) return 0;
    image_cashe_invalidate();
    qmv_controller_stop(controller_);
    qtu_movie_time_set_e(movie_, 0);
    touch(nullptr);
    return 1;
}

uint8_t qmv_quicktime_movie_view_class::next_frame()
{
    if (!movie_) return 0;
    image_cashe_invalidate();
    if (controller_) qmv_controller_step_e(controller_, 1);
    touch(nullptr);
    return 1;
}

uint8_t qmv_quicktime_movie_view_class::previous_frame()
{
    if (!movie_) return 0;
    image_cashe_invalidate();
    if (controller_) qmv_controller_step_e(controller_, -1);
    touch(nullptr);
    return 1;
}

void qmv_quicktime_movie_view_class::close()
{
    // The controller points at the movie, so it goes before the movie does. The members are
    // cleared on the way, because dispose calls this again after an explicit close.
    qtu_movie_file_close(movie_file_ref_);
    movie_file_ref_ = 0;
    qmv_controller_dispose(controller_);
    controller_ = nullptr;
    qtu_movie_dispose(movie_);
    movie_ = nullptr;
    image_cashe_invalidate();
}

void qmv_quicktime_movie_view_class::dispose()
{
    image_cashe_invalidate();
    close();
    vbv_video_base_view_class::dispose();
}

// The caller's flag is dropped, so the update(1) calls in show and resize do not erase either.
void qmv_quicktime_movie_view_class::update(unsigned char)
{
    // The picture covers the view: never erased first.
    vic_view_item_class::update(0);
}

void qmv_quicktime_movie_view_class::picture_draw(const gm_2d_rect_type& into)
{
    if (into.right <= into.left || into.bottom <= into.top) return;
    const pl::still_image* picture = qtu_movie_picture_get_f(movie_);
    gm_2d_rect_type area = into;
    // Until there is a usable picture the area is black.
    if (!picture || picture->width <= 0 || picture->height <= 0) {
        gm_color_type black = grey(0);
        gm_color_rgb_foreground_set(&black);
        gm_2d_rect_fill(&area);
        return;
    }
    // The comparison covers the size alone and cannot notice a new picture of the same size; that
    // is what image_cashe_invalidate is for.
    if (image_cashe_.empty() || image_cashe_width_ != picture->width || image_cashe_height_ != picture->height) {
        // The picture's A, R, G, B bytes become the window's B, G, R, A.
        image_cashe_.resize(picture->pixels.size());
        const uint8_t* from = picture->pixels.data();
        auto* to = reinterpret_cast<uint8_t*>(image_cashe_.data());
        // The bytes FF 10 20 30 become 30 20 10 FF. The loop condition leaves out an incomplete
        // pixel at the end of the data.
        for (size_t i = 0; i + 3 < picture->pixels.size(); i += 4) {
            to[i] = from[i + 3];
            to[i + 1] = from[i + 2];
            to[i + 2] = from[i + 1];
            to[i + 3] = from[i];
        }
        image_cashe_width_ = picture->width;
        image_cashe_height_ = picture->height;
    }
    // The picture keeps its proportions inside the area, in its middle.
    const int32_t aw = area.right - area.left, ah = area.bottom - area.top;
    // Unlike the layout, this also enlarges: a 320 by 180 picture in a 400 by 300 area gets the
    // factor 1.25, is drawn 400 by 225, and starts 37 pixels down.
    const double s = std::min(double(aw) / picture->width, double(ah) / picture->height);
    const int32_t w = std::max(1, int32_t(picture->width * s + 0.5)), h = std::max(1, int32_t(picture->height * s + 0.5));
    gm_2d_rect_type shown{clamp16(area.top + (ah - h) / 2), clamp16(area.left + (aw - w) / 2), 0, 0};
    shown.bottom = clamp16(shown.top + h);
    shown.right = clamp16(shown.left + w);
    // The black goes underneath and is needed just where the picture leaves strips uncovered.
    if (w < aw || h < ah) {
        gm_color_type black = grey(0);
        gm_color_rgb_foreground_set(&black);
        gm_2d_rect_fill(&area);
    }
    pl::PixMap source;
    source.base_address = reinterpret_cast<uint8_t*>(image_cashe_.data());
    // By QuickDraw's convention a flag in the row bytes marks the record as a PixMap, so it is
    // combined with the real length of a row, four bytes a pixel.
    source.row_bytes = int16_t((picture->width * 4) | pl::row_bytes_flag);
    source.bounds = pl::Rect{0, 0, int16_t(picture->height), int16_t(picture->width)};
    source.pixel_format = pl::pixel_format_bgra;
    gm_color_type black = grey(0), white = grey(65535);
    // QuickDraw-style copying tints the result with the current foreground and background colours;
    // black on white leaves the picture's colours as they are.
    gm_color_rgb_foreground_set(&black);
    gm_color_rgb_background_set(&white);
    pl::copy_bits(source, source.bounds, pl_rect(shown), pl::mode_src_copy, nullptr);
}

namespace {

void bar_draw(qmv_controller_type c, bool active)
{
    gm_2d_rect_type bar = qmv_controller_bar_rect_f(c);
    if (bar.bottom <= bar.top) return;
    cl_placard_draw(&bar, active ? 1 : 0);
    const int16_t middle = int16_t((bar.top + bar.bottom) / 2);
    gm_color_type ink = grey(active ? 8192 : 32768);
    // Play or pause.
    gm_2d_rect_type play{bar.top, bar.left, bar.bottom, int16_t(bar.left + kPlayWidth)};
    cl_button_rect_draw(&play, active ? 1 : 0);
    gm_color_rgb_foreground_set(&ink);
    const int16_t cx = int16_t((play.left + play.right) / 2);
    if (c->playing) {
        // Two bars, each 3 wide and 9 high, with a gap of 2 around the centre.
        gm_2d_rect_type left{int16_t(middle - 4), int16_t(cx - 4), int16_t(middle + 5), int16_t(cx - 1)};
        gm_2d_rect_type right{int16_t(middle - 4), int16_t(cx + 1), int16_t(middle + 5), int16_t(cx + 4)};
        gm_2d_rect_fill(&left);
        gm_2d_rect_fill(&right);
    } else {
        triangle_fill(int16_t(cx + 4), middle, 10, 1);
    }
    // The two steps.
    gm_2d_rect_type back{bar.top, int16_t(bar.right - 2 * kStepWidth), bar.bottom, int16_t(bar.right - kStepWidth)};
    gm_2d_rect_type on{bar.top, int16_t(bar.right - kStepWidth), bar.bottom, bar.right};
    cl_button_rect_draw(&back, active ? 1 : 0);
    cl_button_rect_draw(&on, active ? 1 : 0);
    // The ink is set again because the button drawing in between may have left another foreground
    // colour.
    gm_color_rgb_foreground_set(&ink);
    triangle_fill(int16_t(back.left + 4), middle, 8, -1);
    gm_2d_move_to(int16_t(back.right - 5), int16_t(middle - 4));
    gm_2d_line_to(int16_t(back.right - 5), int16_t(middle + 4));
    triangle_fill(int16_t(on.left + 10), middle, 8, 1);
    gm_2d_move_to(int16_t(on.left + 4), int16_t(middle - 4));
    gm_2d_line_to(int16_t(on.left + 4), int16_t(middle + 4));
    // The slider: its track, the selection on it, and the thumb at the current time.
    int16_t left, right;
    qmv_controller_slider_track_get(c, &left, &right);
    if (right <= left) return;
    gm_2d_rect_type track{int16_t(middle - 2), left, int16_t(middle + 2), right};
    gm_color_type well = grey(49152), edge = grey(24576);
    gm_color_rgb_foreground_set(&well);
    gm_2d_rect_fill(&track);
    gm_color_rgb_foreground_set(&edge);
    gm_2d_rect_frame(&track);
    const int64_t duration = qtu_movie_duration_get_f(c->movie);
    // The reverse of qmv_controller_slider_time_f: on a track from 28 to 282 with duration 600,
    // time 300 lands at 28 + 127 = 155. A movie without duration keeps its thumb at the left end.
    auto position = [&](int64_t t) -> int16_t {
        if (duration <= 0) return left;
        return clamp16(left + (std::clamp<int64_t>(t, 0, duration) * (right - left)) / duration);
    };
    if (c->selection_duration > 0) {
        gm_2d_rect_type selection{int16_t(middle - 2), position(c->selection_start), int16_t(middle + 2),
                                  position(c->selection_start + c->selection_duration)};
        // A selection too short for the track's resolution still shows as one pixel.
        if (selection.right <= selection.left) selection.right = int16_t(selection.left + 1);
        gm_color_type dark = grey(active ? 12288 : 36864);
        gm_color_rgb_foreground_set(&dark);
        gm_2d_rect_fill(&selection);
    }
    const int16_t at = position(qtu_movie_time_get_f(c->movie));
    // The thumb reaches from at - 3 to at + 4, which puts its middle pixel on the current time.
    gm_2d_rect_type thumb{int16_t(bar.top + 2), int16_t(at - kThumbWidth / 2), int16_t(bar.bottom - 2),
                          int16_t(at - kThumbWidth / 2 + kThumbWidth)};
    cl_button_rect_draw(&thumb, active ? 1 : 0);
}

} // namespace

void qmv_quicktime_movie_view_class::draw()
{
    // Without a movie the view shows the text that movie_open_e left in message_, 7 pixels in from
    // its edges.
    if (!movie_) {
        current_view_push_set();
        clear(nullptr);
        gm_2d_rect_type box = bounds_;
        gm_2d_rect_inset(&box, 7, 7);
        gm_color_type black = grey(0);
        gm_color_rgb_foreground_set(&black);
        te_text_box_draw(message_, int32_t(std::strlen(message_)), &box, 1);
        current_view_pop();
        child_views_draw(0);
        return;
    }
    if (!drawing_enabled_f()) return;
    if (visable_f()) {
        current_view_push_set();
        // A background (no bar) shows its picture over the whole view.
        const gm_2d_rect_type picture =
            cashe_image_ || !controller_ ? bounds_ : qmv_controller_picture_rect_f(controller_);
        // A movie with sound alone draws nothing but its bar.
        if (qtu_movie_has_pictures_f(movie_)) picture_draw(picture);
        if (controller_ && !cashe_image_) bar_draw(controller_, active_get_f() != 0);
        current_view_pop();
    }
    child_views_draw(0);
}

void qmv_quicktime_movie_view_class::show()
{
    vbv_video_base_view_class::show();
    resize();
    update(1);
    activate();
}

void qmv_quicktime_movie_view_class::idle()
{
    if (!movie_ || !controller_) return;
    // A paused movie, or one whose time has not moved since the last call, is not redrawn.
    if (qmv_controller_clock_advance_f(controller_)) {
        image_cashe_invalidate();
        update(0);
    }
    cm_commands_enable_handle();
}

uint8_t qmv_quicktime_movie_view_class::key(int32_t character, int32_t, int32_t, int32_t)
{
    if (!movie_) return 0;
    image_cashe_invalidate();
    if (controller_ && controller_->keys) {
        if (character == kKeySpace || character == kKeyReturn) {
            if (controller_->playing)
                qmv_controller_stop(controller_);
            else
                qmv_controller_start(controller_);
        } else if (character == kKeyLeft || character == kKeyRight) {
            qmv_controller_step_e(controller_, character == kKeyRight ? 1 : -1);
        }
        touch(nullptr);
        cm_commands_enable_handle();
    }
    // With a movie present the key counts as taken even if it did nothing, so it is not passed on.
    return 1;
}

void qmv_quicktime_movie_view_class::bounds_calc()
{
    vic_view_item_class::bounds_calc();
    // When the window was sized to the movie, the bounds from the base class already fit.
    if (!movie_ || size_to_fit_movie_) return;
    const gm_2d_rect_type b = bounds_;
    gm_2d_rect_type natural = natural_box_;
    gm_2d_rect_offset(&natural, int16_t(-natural.left), int16_t(-natural.top));
    gm_2d_rect_type r = qmv_movie_rect_calc_f(b, natural, scale_larger_than_movie_bounds_ != 0, centre_movie_ != 0);
    movie_rect_ = r;
    if (!centre_movie_) {
        gm_2d_rect_type a;
        bound_relative_get(&a);
        // An uncentred view is narrowed to the picture: with a left edge of 10 and a picture 320
        // wide, right becomes 331. Relative bounds with a negative edge are left alone.
        if (a.top >= 0 && a.left >= 0 && a.bottom >= 0 && a.right >= 0 && r.right - r.left < a.right - a.left)
            bound_relative_.right = int16_t(a.left + (r.right - r.left) + 1);
    }
    bounds_set(&r);
}

void qmv_quicktime_movie_view_class::activate()
{
    if (!movie_) return;
    vbv_video_base_view_class::activate();
    // The bar is drawn differently in an active view, so the change has to be shown.
    if (visable_f() && controller_) touch(nullptr);
}

void qmv_quicktime_movie_view_class::deactivate()
{
    if (!movie_) return;
    vbv_video_base_view_class::deactivate();
    if (visable_f() && controller_) touch(nullptr);
}

uint8_t qmv_quicktime_movie_view_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t)
{
    if (!movie_) return 0;
    // A disabled view swallows the click without acting on it.
    if (!enable_get_f() || !controller_) return 1;
    current_view_push_set();
    const int16_t part = qmv_controller_part_at_f(controller_, *point);
    qmv_controller_type c = controller_;
    switch (part) {
    case QMV_PART_PLAY:
        if (c->playing)
            qmv_controller_stop(c);
        else
            qmv_controller_start(c);
        break;
    case QMV_PART_STEP_BACK:
    case QMV_PART_STEP_ON:
        qmv_controller_step_e(c, part == QMV_PART_STEP_ON ? 1 : -1);
        break;
    case QMV_PART_SLIDER: {
        qmv_controller_stop(c);
        const bool extend = (modifiers & kShift) != 0;
        const int64_t pressed = qmv_controller_slider_time_f(c, point->x);
        // A Shift-drag selects from the far end of the selection there is, or from the
        // time shown when there is none.
        int64_t anchor = qtu_movie_time_get_f(movie_);
        if (extend && c->selection_duration > 0) {
            const int64_t end = c->selection_start + c->selection_duration;
            // The end nearer to the press moves and the other one holds. With 100 to 300 selected,
            // a press at 250 keeps 100 and gives 100 to 250, while a press at 120 keeps 300 and
            // gives 120 to 300.
            anchor = (pressed - c->selection_start) < (end - pressed) ? end : c->selection_start;
        }
        gm_2d_point_type at = *point;
        for (;;) {
            // The body runs once before the button is tested, so a short click also moves the
            // time. The pointer may leave the bar, since the slider time is limited to the track.
            const int64_t t = qmv_controller_slider_time_f(c, at.x);
            if (extend)
                qmv_controller_selection_set(c, std::min(anchor, t), t > anchor ? t - anchor : anchor - t);
            else
                qmv_controller_selection_set(c, t, 0);
            qtu_movie_time_set_e(movie_, t);
            image_cashe_invalidate();
            // Drawn directly, because this loop keeps control until the button is released and a
            // requested update would have to wait.
            draw();
            if (!gm_mouse_still_down_f()) break;
            gm_mouse_get(&at);
        }
        break;
    }
    default:
        break;
    }
    // Play and the steps come through here too, so the picture and the play button are renewed
    // whichever part was hit.
    image_cashe_invalidate();
    touch(nullptr);
    current_view_pop();
    cm_commands_enable_handle();
    return 1;
}

void qmv_quicktime_movie_view_class::cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!movie_ || !controller_) return;
    vbv_video_base_view_class::cursor_set(point, modifiers, when);
}

void qmv_quicktime_movie_view_class::resize()
{
    vbv_video_base_view_class::resize();
    if (!movie_) return;
    // A parent's bounds reach one pixel past its port on the right and at the bottom.
    gm_2d_rect_type r = bounds_;
    // The controller's bounds leave out that extra pixel, so the bar's last row and column stay
    // inside the port.
    r.bottom = int16_t(r.bottom - 1);
    r.right = int16_t(r.right - 1);
    if (controller_ && controller_->visible) {
        // An attached controller gets the whole view and divides it into picture and bar itself; a
        // detached one gets just the strip at the bottom.
        if (controller_->attached)
            controller_->bounds = r;
        else
            controller_->bounds = {int16_t(std::max<int32_t>(r.top, r.bottom - QMV_BAR_HEIGHT)), r.left, r.bottom,
                                   r.right};
    }
    update(1);
    // Sent last, so the parent finds the controller's new bounds already in place.
    parent_message_send_f(QMV_MESSAGE_SIZE_CHANGED, 0);
}
