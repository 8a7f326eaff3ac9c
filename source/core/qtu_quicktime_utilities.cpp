// Movies over the media layer: the edit list, time, editing and saving; the toolbox
// operations the rest of the program calls; importer registration.
#include "qtu_quicktime_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <map>
#include <memory>

#include "em_error_mgr.h"
#include "en_environment.h"
#include "flt_filters.h"
#include "mm_memory_mgr.h"
#include "pl_media.h"
#include "st_strings.h"

namespace {

// Keeps a movie as a list of pieces, each a stretch of a source file in that file's own time
// units, and edits, positions and saves by working on that list. Movie time is the running sum of
// the piece lengths in the movie's scale, so most operations walk the list to find a piece and
// then convert into source time. Clearing and pasting finish in edited(), which keeps the former
// list for undo. The rest hands out movie file references, turns dance frames into movie times,
// and registers importers whose filter delivers the picture at time 0.
int64_t rescale(int64_t value, int64_t to_scale, int64_t from_scale)
{
    // A scale of zero or less cannot be divided by; the value becomes 0.
    if (from_scale <= 0) return 0;
    // Two 64-bit factors can overflow 64 bits, so the product is formed in 128 bits and the result
    // is clamped at the end.
    const __int128 product = __int128(value) * to_scale;
    const __int128 half = from_scale / 2;
    // Rounds to the nearest unit. Division cuts toward zero, so half is added or subtracted by
    // sign: 40 units from scale 600 to scale 24 give (960 + 300) / 600 = 2, and -40 gives -2.
    const __int128 result = product >= 0 ? (product + half) / from_scale : (product - half) / from_scale;
    if (result > INT64_MAX) return INT64_MAX;
    if (result < INT64_MIN) return INT64_MIN;
    return int64_t(result);
}

// Lets a shared pointer close the source through the media layer when its last holder lets go.
struct SourceCloser {
    void operator()(pl::Movie* movie) const { pl::movie_close(movie); }
};
using SourcePtr = std::shared_ptr<pl::Movie>;

SourcePtr source_open(const std::string& path, std::string* error)
{
    pl::Movie* movie = pl::movie_open(path, error);
    return movie ? SourcePtr(movie, SourceCloser()) : nullptr;
}

bool default_write(const std::vector<qtu_edit_type>& pieces, const std::string& path, std::string* error)
{
    std::vector<pl::movie_segment> segments;
    for (const qtu_edit_type& piece : pieces) segments.push_back({piece.path, piece.in, piece.out});
    return pl::movie_write(segments, path, error);
}

std::string leaf_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Scraps and saves both write through this pointer, so replacing it redirects both; qtu_test_reset
// puts default_write back.
qtu_hooks_type qtu_hooks = {default_write};

// Rule to keep: sources holds an open file for each path named in edits and in undo_edits, because
// undo swaps the two lists without opening anything. The in and out of a piece count in its
// source's scale, while time and duration() count in the movie's scale.
struct QTU_MOVIE_TYPE {
    std::string path;
    std::vector<qtu_edit_type> edits;
    // The open file of every piece's path.
    std::map<std::string, SourcePtr> sources;
    // Units per second of movie time. Opening and saving take it from the file; pasting pieces of
    // another scale leaves it alone.
    int32_t scale = 600;
    int64_t time = 0;
    double rate = 0;
    double preferred_rate = 1.0;
    gm_2d_rect_type box{0, 0, 0, 0};
    bool pictures = false;
    bool sound = false;
    bool video_on = true;
    bool audio_on = true;
    bool changed = false;
    pl::MovieLoop loop = pl::MovieLoop::none;
    // Goes up with each clear, paste, undo and completed save. A copy takes the number along, so
    // comparing numbers tells whether the movie was edited since it was copied.
    uint32_t generation = 0;
    std::vector<qtu_edit_type> undo_edits;
    bool undo_available = false;
    // The source whose picture is shown, null before the first positioning.
    pl::Movie* shown = nullptr;

    pl::Movie* source_of(const std::string& file) const
    {
        auto it = sources.find(file);
        return it == sources.end() ? nullptr : it->second.get();
    }

    // Converts a piece's length to movie units: 48 units of a source at scale 24 are two seconds,
    // so 1200 units in a movie of scale 600. A piece whose source is not open counts as 0.
    int64_t piece_length(const qtu_edit_type& piece) const
    {
        pl::Movie* source = source_of(piece.path);
        return source ? rescale(piece.out - piece.in, scale, pl::movie_time_scale(source)) : 0;
    }

    // Adds up lengths that are already rounded, as piece_at, piece_start and split_at do. Rounding
    // the total instead would let the end of the movie disagree with the piece boundaries.
    int64_t duration() const
    {
        int64_t total = 0;
        for (const qtu_edit_type& piece : edits) total += piece_length(piece);
        return total;
    }

    // The piece that shows the time and the piece's start; -1 past the end.
    int piece_at(int64_t t, int64_t* start) const
    {
        int64_t offset = 0;
        for (size_t i = 0; i < edits.size(); ++i) {
            const int64_t length = piece_length(edits[i]);
            // A piece includes its start but not its end. With pieces of 600 and 300 units, time
            // 600 belongs to the second piece, and time 900 falls out of the loop with -1 and a
            // start of 900. From time 0 on, a piece of length 0 is passed over.
            if (t < offset + length) {
                *start = offset;
                return int(i);
            }
            offset += length;
        }
        *start = offset;
        return -1;
    }

    int64_t piece_start(int index) const
    {
        int64_t offset = 0;
        for (int i = 0; i < index; ++i) offset += piece_length(edits[size_t(i)]);
        return offset;
    }

    // Opens the files that are not open yet. On failure those opened so far stay in the map, so
    // the caller either drops the movie, as qtu_movie_copy_f does, or calls forget_unused_sources,
    // as qtu_movie_paste_e does.
    bool add_sources(const std::vector<qtu_edit_type>& pieces, std::string* error)
    {
        for (const qtu_edit_type& piece : pieces) {
            // Pieces of the same file share one open source, and with it one position.
            if (sources.count(piece.path)) continue;
            SourcePtr source = source_open(piece.path, error);
            if (!source) {
                if (error) *error = leaf_of(piece.path) + ": " + *error;
                return false;
            }
            sources[piece.path] = source;
        }
        return true;
    }

    // Closes the files that neither list names. The undo list counts as use, since
    // qtu_movie_undo_e expects its files to be open.
    void forget_unused_sources()
    {
        for (auto it = sources.begin(); it != sources.end();) {
            const bool used = std::any_of(edits.begin(), edits.end(), [&](const qtu_edit_type& e) {
                return e.path == it->first;
            }) || std::any_of(undo_edits.begin(), undo_edits.end(), [&](const qtu_edit_type& e) {
                return e.path == it->first;
            });
            if (used) {
                ++it;
            } else {
                // shown borrows its pointer from this map, so it has to be cleared before the
                // erase can close the file.
                if (shown == it->second.get()) shown = nullptr;
                it = sources.erase(it);
            }
        }
    }

    // Completes an edit and has to run after the new list is in place, since it measures the new
    // duration. The undo list is stored before unused sources are forgotten; the other way round,
    // files named just by the former list would be closed. With shown null, no picture is given
    // until the movie is positioned again.
    void edited(const std::vector<qtu_edit_type>& before)
    {
        undo_edits = before;
        undo_available = true;
        changed = true;
        ++generation;
        forget_unused_sources();
        time = std::min(time, duration());
        shown = nullptr;
    }

    // Splits the pieces at movie time t; the index of the first piece at or after t.
    size_t split_at(std::vector<qtu_edit_type>& pieces, int64_t t) const
    {
        int64_t offset = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const int64_t length = piece_length(pieces[i]);
            // A time on a boundary, or at or before 0, needs no cut: the piece that starts there
            // is the answer.
            if (t <= offset) return i;
            if (t < offset + length) {
                // Cannot be null here: t lies strictly inside the piece, so its length is above 0,
                // and piece_length gives that just for an open source.
                pl::Movie* source = source_of(pieces[i].path);
                // The cut is placed in source units. For a piece that begins at 100 in a source of
                // scale 24, a point 300 units into it at movie scale 600 gives 100 + 12 = 112: the
                // first part ends at 112 and the tail begins there.
                const int64_t cut = pieces[i].in + rescale(t - offset, pl::movie_time_scale(source), scale);
                qtu_edit_type tail = pieces[i];
                tail.in = cut;
                pieces[i].out = cut;
                pieces.insert(pieces.begin() + std::ptrdiff_t(i) + 1, tail);
                return i + 1;
            }
            offset += length;
        }
        // At or past the end the answer is the list's size, so an insertion there appends.
        return pieces.size();
    }
};

// ---- movies ----

qtu_movie_type qtu_movie_open_f(const std::string& path, std::string* error)
{
    SourcePtr source = source_open(path, error);
    if (!source) return nullptr;
    // Held by a unique pointer until the release at the end, so that an early exit frees the
    // half-built movie.
    auto movie = std::make_unique<QTU_MOVIE_TYPE>();
    movie->path = path;
    // With the source's own scale, the first piece has the same length in source and movie units,
    // and nothing is rounded.
    movie->scale = pl::movie_time_scale(source.get());
    movie->pictures = pl::movie_frame_count(source.get()) > 0;
    movie->sound = pl::movie_has_sound(source.get());
    movie->loop = pl::movie_loop_mode(source.get());
    // The box takes the height as its third member and the width as its fourth. A movie of sound
    // only keeps the empty box.
    if (movie->pictures)
        movie->box = {0, 0, int16_t(pl::movie_height(source.get())), int16_t(pl::movie_width(source.get()))};
    movie->edits.push_back({path, 0, pl::movie_duration(source.get())});
    movie->sources[path] = source;
    return movie.release();
}

// The copy has the same pieces, box, rates and track switches, but starts at time 0, unchanged and
// with nothing to undo. It is null when there is no movie or when a source file cannot be opened
// again.
qtu_movie_type qtu_movie_copy_f(qtu_movie_type movie, std::string* error)
{
    if (!movie) return nullptr;
    auto copy = std::make_unique<QTU_MOVIE_TYPE>();
    copy->path = movie->path;
    copy->scale = movie->scale;
    copy->pictures = movie->pictures;
    copy->sound = movie->sound;
    copy->box = movie->box;
    copy->video_on = movie->video_on;
    copy->audio_on = movie->audio_on;
    copy->rate = movie->rate;
    copy->preferred_rate = movie->preferred_rate;
    copy->edits = movie->edits;
    copy->generation = movie->generation;
    // Files of their own, so that positioning the copy never moves the original.
    if (!copy->add_sources(copy->edits, error)) return nullptr;
    return copy.release();
}

// Deleting the movie lets go of its sources, which closes them. Null is accepted.
void qtu_movie_dispose(qtu_movie_type movie) { delete movie; }
// Needs a movie, unlike the getters below, which answer 0 for null. The reference is good until
// the movie is disposed, and its text changes when the movie is saved under another path.
const std::string& qtu_movie_path_get(qtu_movie_type movie) { return movie->path; }
int32_t qtu_movie_time_scale_get_f(qtu_movie_type movie) { return movie ? movie->scale : 0; }
int64_t qtu_movie_duration_get_f(qtu_movie_type movie) { return movie ? movie->duration() : 0; }
int64_t qtu_movie_time_get_f(qtu_movie_type movie) { return movie ? movie->time : 0; }

// Moves the movie to a time held within 0 and its duration, then positions the source of the piece
// found there so that its picture can be fetched. False means no movie or a source that could not
// be positioned; a movie or piece without pictures still succeeds.
bool qtu_movie_time_set_e(qtu_movie_type movie, int64_t time)
{
    if (!movie) return false;
    const int64_t duration = movie->duration();
    time = std::clamp<int64_t>(time, 0, duration);
    // Stored before the adjustment for the end, so a movie at its end reports the full duration
    // while the picture of one unit earlier is shown.
    movie->time = time;
    if (!movie->pictures) return true;
    int64_t start = 0;
    int index = movie->piece_at(time, &start);
    if (index < 0) {
        // The end shows the last picture.
        if (movie->edits.empty()) return true;
        index = int(movie->edits.size()) - 1;
        start = movie->piece_start(index);
        time = duration > 0 ? duration - 1 : 0;
    }
    const qtu_edit_type& piece = movie->edits[size_t(index)];
    pl::Movie* source = movie->source_of(piece.path);
    // A piece of sound only has nothing to show; clearing shown keeps the picture of an earlier
    // piece from staying up.
    if (!source || pl::movie_frame_count(source) == 0) {
        movie->shown = nullptr;
        return true;
    }
    const int64_t at = piece.in + rescale(time - start, pl::movie_time_scale(source), movie->scale);
    std::string error;
    // Rounding can carry the position past the piece. With a piece from 0 to 48 at scale 24 in a
    // movie of scale 600, time 1199 becomes 47.96, rounds to 48 and is held at 47. For an empty
    // piece the inner maximum falls back to its start.
    if (!pl::movie_time_set(source, std::min(at, std::max(piece.out - 1, piece.in)), &error)) {
        em_error_report_with_string("The movie %s cannot be shown: %s", leaf_of(piece.path).c_str(), error.c_str());
        return false;
    }
    movie->shown = source;
    return true;
}

// Asks the sources for their picture times and maps them back to movie time. A rate of 0 or more
// searches forward, a negative one backward. The answer is -1 when nothing is found, when
// something other than a visual step is asked for, or when the movie has no enabled pictures.
int64_t qtu_movie_next_interesting_time_f(qtu_movie_type movie, int16_t flags, int32_t characteristic, int64_t time,
                                          double rate)
{
    if (!movie || !(flags & QTU_NEXT_TIME_STEP) || characteristic != QTU_CHARACTERISTIC_VISUAL || !movie->pictures ||
        !movie->video_on)
        return -1;
    const auto& edits = movie->edits;
    int64_t offset = 0;
    if (rate >= 0) {
        for (const qtu_edit_type& piece : edits) {
            const int64_t length = movie->piece_length(piece);
            pl::Movie* source = movie->source_of(piece.path);
            const bool has = source && pl::movie_frame_count(source) > 0 && length > 0;
            // The searched time lies before this piece, so its first picture is the next change.
            // This also answers a search from -1, which qtu_movie_frame_set_f uses to learn
            // whether there is a picture at all.
            if (has && time < offset) return offset;
            if (has && time < offset + length) {
                const int32_t scale = pl::movie_time_scale(source);
                int64_t at = piece.in + rescale(time - offset, scale, movie->scale);
                for (;;) {
                    const int64_t next = pl::movie_next_interesting_time(source, at, true);
                    // Source pictures from the piece's out onward are cut off and do not count;
                    // the search goes on with the start of the next piece.
                    if (next < 0 || next >= piece.out) break;
                    const int64_t mapped = offset + rescale(next - piece.in, movie->scale, scale);
                    // Rounding can map a later source time onto the time searched from. At movie
                    // scale 24, time 1 is source unit 25 at scale 600, and a picture at unit 30
                    // maps back to 1 as well. Stepping on until the result is truly later keeps a
                    // caller from getting stuck.
                    if (mapped > time) return mapped;
                    at = next;
                }
            }
            offset += length;
        }
        return -1;
    }
    int64_t best = -1;
    for (const qtu_edit_type& piece : edits) {
        const int64_t length = movie->piece_length(piece);
        pl::Movie* source = movie->source_of(piece.path);
        // Pieces that start at or after the time cannot hold an earlier picture.
        if (offset >= time) break;
        if (source && pl::movie_frame_count(source) > 0 && length > 0) {
            // The start of a piece is itself a picture change and serves as the answer unless a
            // later one is found inside. Following pieces overwrite best because they lie nearer
            // to the time.
            best = offset;
            const int32_t scale = pl::movie_time_scale(source);
            // Searches back from the time itself in the piece that holds it, and from the piece's
            // end in those before it.
            const int64_t end = std::min(time, offset + length);
            int64_t at = piece.in + rescale(end - offset, scale, movie->scale);
            for (;;) {
                const int64_t previous = pl::movie_next_interesting_time(source, at, false);
                if (previous < 0 || previous <= piece.in) break;
                const int64_t mapped = offset + rescale(previous - piece.in, movie->scale, scale);
                // As in the forward search, a picture that rounds onto the time itself is passed
                // over and the search steps further back.
                if (mapped < time) {
                    best = std::max(best, mapped);
                    break;
                }
                at = previous;
            }
        }
        offset += length;
    }
    return best;
}

// Tells where in which file a movie time is found, without moving the movie. A piece starting at
// 48 in a source of scale 24, asked 300 units after its start at movie scale 600, gives (48 + 12)
// / 24 = 2.5 seconds. piece_end is in movie units, and each output may be null. A time at or past
// the end gives false.
bool qtu_movie_source_at_f(qtu_movie_type movie, int64_t time, std::string* path, double* source_seconds,
                           int64_t* piece_end)
{
    if (!movie || time < 0) return false;
    int64_t start = 0;
    const int index = movie->piece_at(time, &start);
    if (index < 0) return false;
    const qtu_edit_type& piece = movie->edits[size_t(index)];
    pl::Movie* source = movie->source_of(piece.path);
    if (!source) return false;
    const int32_t scale = pl::movie_time_scale(source);
    if (path) *path = piece.path;
    if (source_seconds)
        *source_seconds = double(piece.in + rescale(time - start, scale, movie->scale)) / double(scale);
    if (piece_end) *piece_end = start + movie->piece_length(piece);
    return true;
}

double qtu_movie_rate_get_f(qtu_movie_type movie) { return movie ? movie->rate : 0; }
void qtu_movie_rate_set(qtu_movie_type movie, double rate)
{
    if (movie) movie->rate = rate;
}
double qtu_movie_preferred_rate_get_f(qtu_movie_type movie) { return movie ? movie->preferred_rate : 0; }
void qtu_movie_preferred_rate_set(qtu_movie_type movie, double rate)
{
    if (movie) movie->preferred_rate = rate;
}
gm_2d_rect_type qtu_movie_box_get_f(qtu_movie_type movie) { return movie ? movie->box : gm_2d_rect_type{0, 0, 0, 0}; }
void qtu_movie_box_set(qtu_movie_type movie, const gm_2d_rect_type& box)
{
    if (movie) movie->box = box;
}

// Null until the movie has been positioned, again after each edit, undo or save until the next
// positioning, and while pictures are switched off.
const pl::still_image* qtu_movie_picture_get_f(qtu_movie_type movie)
{
    if (!movie || !movie->video_on || !movie->shown) return nullptr;
    const pl::still_image& picture = pl::movie_picture(movie->shown);
    return picture.pixels.empty() ? nullptr : &picture;
}

bool qtu_movie_has_pictures_f(qtu_movie_type movie) { return movie && movie->pictures; }
bool qtu_movie_has_sound_f(qtu_movie_type movie) { return movie && movie->sound; }

bool qtu_movie_track_enabled_f(qtu_movie_type movie, int32_t characteristic)
{
    if (!movie) return false;
    if (characteristic == QTU_CHARACTERISTIC_VISUAL) return movie->pictures && movie->video_on;
    if (characteristic == QTU_CHARACTERISTIC_AUDIBLE) return movie->sound && movie->audio_on;
    return false;
}

bool qtu_movie_changed_f(qtu_movie_type movie) { return movie && movie->changed; }
void qtu_movie_changed_clear(qtu_movie_type movie)
{
    if (movie) movie->changed = false;
}
uint32_t qtu_movie_edit_generation_get_f(qtu_movie_type movie) { return movie ? movie->generation : 0; }
bool qtu_movie_loop_get_f(qtu_movie_type movie) { return movie && movie->loop != pl::MovieLoop::none; }
bool qtu_movie_loop_back_and_forth_get_f(qtu_movie_type movie)
{
    return movie && movie->loop == pl::MovieLoop::back_and_forth;
}
// Switching looping on leaves a movie that already loops in its mode, so back and forth is not
// turned into a plain loop.
void qtu_movie_loop_set(qtu_movie_type movie, bool loop)
{
    if (!movie) return;
    if (!loop)
        movie->loop = pl::MovieLoop::none;
    else if (movie->loop == pl::MovieLoop::none)
        movie->loop = pl::MovieLoop::loop;
}

// ---- editing ----

const std::vector<qtu_edit_type>& qtu_movie_edits_get_f(qtu_movie_type movie) { return movie->edits; }

// Returns the pieces of a stretch of movie time, cut at both ends.
std::vector<qtu_edit_type> qtu_movie_edits_of_f(qtu_movie_type movie, int64_t start, int64_t duration)
{
    if (!movie || duration <= 0) return {};
    // The cuts are made in a copy, so the movie's own list is not split by a mere selection.
    std::vector<qtu_edit_type> pieces = movie->edits;
    const size_t first = movie->split_at(pieces, start);
    // The second cut works on the list the first one left and lands behind it, so first stays
    // right. With one piece of 1200 units, start 300 and duration 300, the list becomes 0-300,
    // 300-600, 600-1200 with first 1 and last 2.
    const size_t last = movie->split_at(pieces, start + duration);
    return std::vector<qtu_edit_type>(pieces.begin() + std::ptrdiff_t(first), pieces.begin() + std::ptrdiff_t(last));
}

bool qtu_movie_clear_e(qtu_movie_type movie, int64_t start, int64_t duration)
{
    if (!movie) return false;
    start = std::clamp<int64_t>(start, 0, movie->duration());
    // A stretch running past the end is shortened to it. If nothing remains, the call fails before
    // the undo list is touched, so the earlier undo is kept.
    duration = std::min(duration, movie->duration() - start);
    if (duration <= 0) return false;
    const std::vector<qtu_edit_type> before = movie->edits;
    std::vector<qtu_edit_type> pieces = before;
    const size_t first = movie->split_at(pieces, start);
    const size_t last = movie->split_at(pieces, start + duration);
    pieces.erase(pieces.begin() + std::ptrdiff_t(first), pieces.begin() + std::ptrdiff_t(last));
    movie->edits = pieces;
    // Called after the new list is stored, because it clamps the time to the new duration.
    movie->edited(before);
    return true;
}

bool qtu_movie_paste_e(qtu_movie_type movie, int64_t at, int64_t replaced_duration,
                       const std::vector<qtu_edit_type>& pieces)
{
    if (!movie || pieces.empty()) return false;
    std::string error;
    // The files are opened before the list is touched, so a piece that cannot be read leaves the
    // movie's edits as they were.
    if (!movie->add_sources(pieces, &error)) {
        em_error_report_with_string("The movie cannot be pasted: %s", error.c_str());
        // Closes the files that were opened for the pieces before the one that failed.
        movie->forget_unused_sources();
        return false;
    }
    const std::vector<qtu_edit_type> before = movie->edits;
    std::vector<qtu_edit_type> edits = before;
    at = std::clamp<int64_t>(at, 0, movie->duration());
    // The stretch to be replaced is taken out first, shortened to the end of the movie; the new
    // pieces then go in at the same time. Both steps land in one undo, since edited() gets the
    // list from before them.
    if (replaced_duration > 0) {
        const size_t first = movie->split_at(edits, at);
        const size_t last = movie->split_at(edits, std::min(at + replaced_duration, movie->duration()));
        edits.erase(edits.begin() + std::ptrdiff_t(first), edits.begin() + std::ptrdiff_t(last));
    }
    const size_t where = movie->split_at(edits, at);
    edits.insert(edits.begin() + std::ptrdiff_t(where), pieces.begin(), pieces.end());
    movie->edits = edits;
    // A movie of sound only that gets pictures shows them from now on.
    for (const qtu_edit_type& piece : pieces) {
        pl::Movie* source = movie->source_of(piece.path);
        // The box follows the first pasted piece with pictures; a movie that already has pictures
        // keeps its box.
        if (!movie->pictures && source && pl::movie_frame_count(source) > 0) {
            movie->pictures = true;
            movie->box = {0, 0, int16_t(pl::movie_height(source)), int16_t(pl::movie_width(source))};
        }
        if (source && pl::movie_has_sound(source)) movie->sound = true;
    }
    movie->edited(before);
    return true;
}

bool qtu_movie_undo_available_f(qtu_movie_type movie) { return movie && movie->undo_available; }

bool qtu_movie_undo_e(qtu_movie_type movie)
{
    if (!movie || !movie->undo_available) return false;
    // Undo of an undo redoes: one level, swapped.
    std::vector<qtu_edit_type> now = movie->edits;
    // Does not go through edited(), which would overwrite the undo list. No source falls out of
    // use, since both lists live on with their places exchanged.
    movie->edits = movie->undo_edits;
    movie->undo_edits = now;
    // Counts as a change even when it brings back the list as it was opened or saved.
    movie->changed = true;
    ++movie->generation;
    movie->time = std::min(movie->time, movie->duration());
    movie->shown = nullptr;
    return true;
}

namespace {

// The folder of this run's scraps, removed when the program ends.
const std::string& scrap_folder()
{
    // The folder is made once, at the first call. A failure gives an empty string that is kept for
    // the rest of the run, so later calls fail without trying again.
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tervaly-scrap-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return std::string();
        // The exit handler captures nothing, so the path has to be static. Being built before
        // atexit is called, it is destroyed after the handler has run.
        static const std::string kept = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(kept, ignored);
        });
        return pattern;
    }();
    return folder;
}

} // namespace

// Writes the pieces into one file of their own and gives back a single piece spanning it. The
// scrap thereby stays the same when the files it came from are edited or replaced.
bool qtu_edits_scrap_make_e(const std::vector<qtu_edit_type>& pieces, qtu_edit_type* scrap)
{
    static int32_t count = 0;
    const std::string& folder = scrap_folder();
    if (pieces.empty() || folder.empty()) {
        em_error_report_with_string("The movie cannot be copied: %s",
                                    pieces.empty() ? "nothing is selected" : "no temporary folder");
        return false;
    }
    // The number goes up even when the writing fails, so no scrap takes the name of an earlier
    // one.
    const std::string path = folder + "/scrap-" + std::to_string(++count) + ".mov";
    std::string error;
    if (!qtu_hooks.movie_write(pieces, path, &error)) {
        em_error_report_with_string("The movie cannot be copied: %s", error.c_str());
        return false;
    }
    // Opened again to learn the duration in the new file's own scale and to find out that it can
    // be read. The scrap is filled in after that succeeded.
    SourcePtr source = source_open(path, &error);
    if (!source) {
        em_error_report_with_string("The movie cannot be copied: %s", error.c_str());
        return false;
    }
    *scrap = {path, 0, pl::movie_duration(source.get())};
    return true;
}

// Measures pieces that belong to no movie, so it opens the file of each piece anew. One that does
// not open adds nothing to the total.
int64_t qtu_edits_duration_f(const std::vector<qtu_edit_type>& pieces, int32_t time_scale)
{
    int64_t total = 0;
    for (const qtu_edit_type& piece : pieces) {
        std::string error;
        SourcePtr source = source_open(piece.path, &error);
        if (source) total += rescale(piece.out - piece.in, time_scale, pl::movie_time_scale(source.get()));
    }
    return total;
}

// ---- saving ----

namespace {

// Writes the movie into `path`; a failure is reported naming the file the user chose.
bool movie_write_named(qtu_movie_type movie, const std::string& path, const std::string& named)
{
    std::string error;
    if (qtu_hooks.movie_write(movie->edits, path, &error)) return true;
    em_error_action_set(1);
    em_error_action_object_set(leaf_of(named).c_str());
    em_error_report_with_string("The movie %s cannot be written: %s", leaf_of(named).c_str(), error.c_str());
    return false;
}

} // namespace

// Writes straight into the path and leaves the movie as it is, its changed mark included. The path
// must not be a file the movie's pieces are read from; qtu_movie_save_to_e handles that case.
bool qtu_movie_write_e(qtu_movie_type movie, const std::string& path)
{
    return movie && movie_write_named(movie, path, path);
}

// Writes a temporary file, puts it in the place of the target and then turns the movie into that
// one file. Up to the successful reopening, each failure leaves the movie's pieces, undo and
// changed mark as they were.
bool qtu_movie_save_to_e(qtu_movie_type movie, const std::string& path)
{
    if (!movie || path.empty()) return false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string leaf = leaf_of(path);
    const size_t dot = leaf.rfind('.');
    // For /a/clip.mov the temporary file is /a/.clip.mov.saving.mov. A name with no dot, or with
    // just a leading one, is written as .mov.
    const std::string extension = dot == std::string::npos || dot == 0 ? ".mov" : leaf.substr(dot);
    // Beside the file (the same file system, so the replacement is a rename), with its
    // extension, so that it is written in the file's own format. The movie's pieces may
    // be read from the very file being replaced: it is never written in place.
    const std::string temporary = folder + "/." + leaf + ".saving" + extension;
    // The target's own path is passed as well, so an error names the file the user chose and not
    // the temporary one.
    if (!movie_write_named(movie, temporary, path)) {
        std::remove(temporary.c_str());
        return false;
    }
    FM_FILE_IDENTIFIER_TYPE replacement{}, target{};
    if (!fm_file_identifier_from_path_f(&replacement, temporary.c_str()) ||
        !fm_file_identifier_from_path_f(&target, path.c_str()) || fm_file_replace_e(&replacement, &target)) {
        std::remove(temporary.c_str());
        return false;
    }
    // From now on the movie is the saved file, one piece long.
    std::string error;
    SourcePtr saved = source_open(path, &error);
    if (!saved) {
        em_error_report_with_string("The saved movie %s cannot be read again: %s", leaf.c_str(), error.c_str());
        return false;
    }
    movie->path = path;
    // Cleared before the sources, since it points to one of them.
    movie->shown = nullptr;
    movie->sources.clear();
    movie->sources[path] = saved;
    movie->edits = {{path, 0, pl::movie_duration(saved.get())}};
    // The former pieces refer to sources that were just closed, and perhaps to a file that was
    // just replaced, so undo does not reach back past a save.
    movie->undo_edits.clear();
    movie->undo_available = false;
    movie->scale = pl::movie_time_scale(saved.get());
    movie->changed = false;
    ++movie->generation;
    movie->time = std::min(movie->time, movie->duration());
    return true;
}

bool qtu_movie_save_e(qtu_movie_type movie) { return movie && qtu_movie_save_to_e(movie, movie->path); }

// ---- the toolbox operations ----

namespace {

// Maps a reference to a path and holds no file open; the open files belong to the movies.
std::map<int16_t, std::string>& movie_files()
{
    static std::map<int16_t, std::string> files;
    return files;
}

// Gives an empty string both for a null file and for one whose path cannot be had.
std::string path_of(const FM_FILE_IDENTIFIER_TYPE* file)
{
    char path[4096] = {};
    if (!file || !fm_file_identifier_path_get_f(file, path, int32_t(sizeof path))) return {};
    return path;
}

} // namespace

// Opens the movie of a file and enters the path under a new reference. The caller has to release
// both, the movie with qtu_movie_dispose and the reference with qtu_movie_file_close.
qtu_movie_type getMovieFromFile(const FM_FILE_IDENTIFIER_TYPE* file, int16_t* movie_file_reference,
                                int16_t* resource_id, uint8_t)
{
    // Set first, so that a failed call leaves 0, which stands for no movie file.
    if (movie_file_reference) *movie_file_reference = 0;
    if (!mm_memory_check_f()) {
        em_error_report(-41, 0);
        return nullptr;
    }
    const std::string path = path_of(file);
    // This text is reported when there is no path to try, since the open that would replace it is
    // then skipped.
    std::string error = "the file cannot be found";
    qtu_movie_type movie = path.empty() ? nullptr : qtu_movie_open_f(path, &error);
    if (!movie) {
        em_error_report_with_string("The movie %s cannot be opened: %s", file ? file->file_name : "",
                                    error.c_str());
        return nullptr;
    }
    if (resource_id) *resource_id = 0;
    // Takes the lowest free number from 1 upward: with 1 and 3 in use, the next file gets 2.
    int16_t reference = 1;
    auto& files = movie_files();
    while (files.count(reference) && reference < INT16_MAX) ++reference;
    files[reference] = path;
    if (movie_file_reference) *movie_file_reference = reference;
    return movie;
}

// Removes just the table entry; the movie opened with it stays open. An unknown reference, 0
// included, is ignored.
void qtu_movie_file_close(int16_t movie_file_reference) { movie_files().erase(movie_file_reference); }

std::string qtu_movie_file_path_get(int16_t movie_file_reference)
{
    auto it = movie_files().find(movie_file_reference);
    return it == movie_files().end() ? std::string() : it->second;
}

// Sets a switch for showing and searching. The pieces are untouched, so a save still writes them
// whole.
void qtu_movie_tracks_enable_set(qtu_movie_type movie, int32_t characteristic, bool enable)
{
    if (!movie) return;
    if (characteristic == QTU_CHARACTERISTIC_VISUAL) movie->video_on = enable;
    if (characteristic == QTU_CHARACTERISTIC_AUDIBLE) movie->audio_on = enable;
}

// Rounds to the nearest movie unit. Frame 30 at 1800 frames per minute, rate 1.0 and scale 600
// gives (1080000 + 900) / 1800 = 600, which is one second.
int64_t qtu_frame_to_time_f(int64_t frame, int32_t frames_per_minute, double movie_rate, int32_t time_scale)
{
    const double product = movie_rate * double(frames_per_minute);
    // Written as a negated comparison so that a rate that is not a number is refused too. -1 marks
    // the refusal.
    if (!(product >= 1.0) || product > double(INT64_MAX)) return -1;
    const int64_t b = int64_t(product);
    const __int128 t = (__int128(frame) * 60 * time_scale + b / 2) / b;
    return t > INT64_MAX ? INT64_MAX : int64_t(t);
}

bool qtu_movie_frame_set_f(qtu_movie_type movie, int32_t frame, int32_t frames_per_minute)
{
    if (!movie) return false;
    double rate = movie->rate;
    // A stopped movie has rate 0 and is placed by its preferred rate, or by 1.0 when that is 0
    // too.
    if (rate == 0) rate = movie->preferred_rate;
    if (rate == 0) rate = 1.0;
    // A rate that makes no steps (b = 0) is refused rather than divided by.
    const int64_t t = qtu_frame_to_time_f(frame, frames_per_minute, rate, movie->scale);
    if (t < 0) return false;
    const int64_t c = movie->time;
    // Already at this time: the source need not be positioned again.
    if (c == t) return false;
    if (!movie->pictures || !movie->video_on ||
        qtu_movie_next_interesting_time_f(movie, QTU_NEXT_TIME_STEP, QTU_CHARACTERISTIC_VISUAL, -1, 1.0) < 0)
        return false;
    // Looks from the new time toward the old one: forward when the movie moves back, backward when
    // it moves on.
    const int64_t s =
        qtu_movie_next_interesting_time_f(movie, QTU_NEXT_TIME_STEP, QTU_CHARACTERISTIC_VISUAL, t, c > t ? 1.0 : -1.0);
    if (!qtu_movie_time_set_e(movie, t)) return false;
    return t > c ? t >= s : t <= s;
}

// ---- atom containers ----

struct QTU_ATOM_CONTAINER_TYPE {
    // The atoms form a flat list; a tree exists just through parent, which holds the number of
    // another atom or QTU_ATOM_ROOT.
    struct Atom {
        int32_t parent;
        int32_t type;
        int32_t id;
        std::string data;
    };
    std::vector<Atom> atoms;  // atom n is atoms[n - 1]
};

qtu_atom_container_type qtu_atom_container_new_f() { return new QTU_ATOM_CONTAINER_TYPE; }
void qtu_atom_container_dispose(qtu_atom_container_type container) { delete container; }

// Stores a copy of the data and returns the atom's number, counted from 1; 0 means it was refused.
// Equal type and id are not checked for, and a lookup then finds the atom added first.
int32_t qtu_atom_add_f(qtu_atom_container_type container, int32_t parent, int32_t type, int32_t id,
                       const void* data, int32_t size)
{
    if (!container || size < 0) return 0;
    container->atoms.push_back({parent, type, id, std::string(static_cast<const char*>(data), size_t(size))});
    return int32_t(container->atoms.size());
}

// Copies the data of the first atom that matches. Data longer than the buffer is cut and still
// counts as found; size receives the number of bytes copied, not the full length.
bool qtu_atom_data_get_f(qtu_atom_container_type container, int32_t parent, int32_t type, int32_t id, void* buffer,
                         int32_t buffer_size, int32_t* size)
{
    if (size) *size = 0;
    if (!container || buffer_size < 0) return false;
    for (const auto& atom : container->atoms) {
        if (atom.parent != parent || atom.type != type || atom.id != id) continue;
        const int32_t n = std::min<int32_t>(buffer_size, int32_t(atom.data.size()));
        if (n > 0) std::memcpy(buffer, atom.data.data(), size_t(n));
        if (size) *size = n;
        return true;
    }
    return false;
}

// out must have room for 256 bytes: up to 255 of text, where longer text is cut, and the closing
// zero. It is an empty string when the atom is not found.
bool qtu_atom_string_get_f(qtu_atom_container_type container, int32_t type, int32_t id, char* out)
{
    out[0] = 0;
    int32_t size = 0;
    if (!qtu_atom_data_get_f(container, QTU_ATOM_ROOT, type, id, out, 255, &size)) return false;
    out[size] = 0;
    return true;
}

// ---- importers ----

namespace {

constexpr int32_t kImporter = int32_t(fourcc("eat "));
constexpr int32_t kConverter = int32_t(fourcc("conv"));
constexpr int32_t kAtomMime = int32_t(fourcc("mime"));
constexpr int32_t kAtomDescription = int32_t(fourcc("desc"));
constexpr int32_t kAtomExtensions = int32_t(fourcc("ext "));

// The keys are whole demuxer names, comma lists included, and have to match exactly. A demuxer
// missing here gets its code from the letters of its name.
const std::pair<const char*, uint32_t> kFormatCodes[] = {
    {"mov,mp4,m4a,3gp,3g2,mj2", fourcc("MooV")},
    {"avi", fourcc("VfW ")},
    {"mpeg", fourcc("MPEG")},
    {"wav", fourcc("WAVE")},
    {"aiff", fourcc("AIFF")},
    {"mp3", fourcc("MP3 ")},
    {"au", fourcc("ULAW")},
};

bool equal_ignoring_case(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    // Characters go through unsigned char because tolower is undefined for negative values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool media_present() { return en_quick_time_version > 0; }

// Steps shared by both registrations: the component's name, the duplicate rule, the
// record under `kind` and the file format. False when the component is skipped.
bool component_register(const qtu_component_type& component, int32_t kind)
{
    if (component.name.empty()) return false;
    const int32_t format = component.subtype;
    // Asks for a movie record whichever kind is being registered. Of two components with the same
    // code, the one after the first registered movie format is skipped.
    if (flt_filter_format_data_hndl_get_f(QTU_KIND_MOVIE, format)) return false;
    flt_filter_format_register_e(kind, format, 0, 0, component.name.c_str(), qtu_quicktime_movie_import_filter_f, 0, 0,
                                 nullptr);
    ffr_file_format_add_f(format, component.name.c_str());
    return true;
}

bool formats_register(int32_t type)
{
    if (!media_present()) return false;
    const std::vector<qtu_component_type> components = qtu_components_get(type);
    for (const qtu_component_type& component : components) {
        // Sound converters get the shared steps and nothing more; the MIME handling below is for
        // importers.
        if (type == kConverter) {
            component_register(component, QTU_KIND_SOUND);
            continue;
        }
        if (!component_register(component, QTU_KIND_MOVIE)) continue;
        if (!component.opens || en_quick_time_version <= 0x02FFFFFF || !component.mime_list) continue;
        char text[256];
        if (!qtu_atom_string_get_f(component.mime_list, kAtomMime, 1, text)) continue;
        std::string major = text;
        // Keeps the part before the first slash, so a list such as audio/x-wav,audio/wav is judged
        // by its first entry and gives audio.
        major = major.substr(0, major.find('/'));
        int32_t extra = 0;
        if (equal_ignoring_case(major, "audio")) {
            extra = QTU_KIND_SOUND;
        } else if (!equal_ignoring_case(major, "image")) {
            // Types other than audio and image, such as video, are registered under two further
            // kinds: as an image import, so that a picture can be taken from them, and as other
            // media. An image type gets neither here.
            extra = QTU_KIND_OTHER_MEDIA;
            flt_filter_format_register_e(QTU_KIND_IMAGE_IMPORT, component.subtype, 0, 0, component.name.c_str(),
                                         qtu_quicktime_movie_import_filter_f, 0, 0, nullptr);
        }
        if (extra)
            flt_filter_format_register_e(extra, component.subtype, 0, 0, component.name.c_str(),
                                         qtu_quicktime_movie_import_filter_f, 0, 0, nullptr);
        if (qtu_atom_string_get_f(component.mime_list, kAtomDescription, 1, text))
            ffr_file_format_add_f(component.subtype, text);
        if (qtu_atom_string_get_f(component.mime_list, kAtomExtensions, 1, text)) {
            std::string list = text;
            size_t from = 0;
            while (from <= list.size()) {
                // Without a further comma the item ends with the text. For mov,mp4 the items are 0
                // to 3 and 4 to 7, and then from is 8, past the length of 7, which ends the loop.
                // Empty items are skipped.
                const size_t comma = std::min(list.find(',', from), list.size());
                const std::string item = list.substr(from, comma - from);
                if (!item.empty()) ffr_file_format_extension_insert_f(component.subtype, item.c_str(), -1);
                from = comma + 1;
            }
        }
    }
    // The containers are released in a loop of their own because the loop above leaves many
    // components early. Components without a container hold null, which is accepted.
    for (const qtu_component_type& component : components) qtu_atom_container_dispose(component.mime_list);
    return true;
}

} // namespace

int32_t qtu_demuxer_format_code_f(const std::string& demuxer)
{
    for (const auto& [name, code] : kFormatCodes)
        if (demuxer == name) return int32_t(code);
    char code[4] = {' ', ' ', ' ', ' '};
    // Takes up to four letters, stops at a comma and pads with spaces: ogg becomes "ogg " and
    // matroska,webm becomes "matr". The first letter goes into the highest byte.
    for (size_t i = 0; i < 4 && i < demuxer.size() && demuxer[i] != ','; ++i) code[i] = demuxer[i];
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                   (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

// Turns the media layer's demuxers into components. The caller has to dispose their MIME
// containers, as formats_register does.
std::vector<qtu_component_type> qtu_media_components_get(int32_t type)
{
    std::vector<qtu_component_type> list;
    // FFmpeg reads every sound file as one of its formats: its importers are the only
    // components; there are no separate sound converters.
    if (type != kImporter) return list;
    for (const pl::movie_demuxer& demuxer : pl::movie_demuxers()) {
        qtu_component_type component;
        component.type = kImporter;
        component.subtype = qtu_demuxer_format_code_f(demuxer.name);
        component.name = demuxer.long_name;
        // Without MIME types there is no container, and formats_register stops at the basic
        // registration for that component.
        if (!demuxer.mime_types.empty()) {
            component.mime_list = qtu_atom_container_new_f();
            const auto add = [&](int32_t atom, const std::string& text) {
                // An empty text gets no atom, so the lookup fails later and that step is skipped.
                if (!text.empty())
                    qtu_atom_add_f(component.mime_list, QTU_ATOM_ROOT, atom, 1, text.data(), int32_t(text.size()));
            };
            add(kAtomMime, demuxer.mime_types);
            add(kAtomDescription, demuxer.long_name);
            add(kAtomExtensions, demuxer.extensions);
        }
        list.push_back(component);
    }
    return list;
}

// Registration asks for its components through this pointer, so another list can be put in;
// qtu_test_reset restores this one.
std::vector<qtu_component_type> (*qtu_components_get)(int32_t type) = qtu_media_components_get;

bool qtu_import_movie_formats_register_f() { return formats_register(kImporter); }
bool qtu_sound_formats_register_f() { return formats_register(kConverter); }

void qtu_movie_formats_register()
{
    // Sound comes first: once a format has its movie record, component_register would skip a sound
    // converter with the same code.
    qtu_sound_formats_register_f();
    qtu_import_movie_formats_register_f();
}

// The filter entry of the registered formats. It answers just the request to import an image,
// taking the file from a2 and putting the image into a3.
int32_t qtu_quicktime_movie_import_filter_f(int32_t selector, void*, void* a2, void* a3, void*, void*, void*, void*,
                                            void*)
{
    if (selector != QTU_SELECTOR_IMPORT_IMAGE) return QTU_FILTER_NOT_HANDLED;
    const auto* file = static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a2);
    pix_pixmap_hndl image = qtu_quicktime_file_pixmap_get_f(file);
    // Written before the outcome is judged, so on failure the caller finds null there.
    if (a3) *static_cast<pix_pixmap_hndl*>(a3) = image;
    // A reported error takes precedence. Without one, a missing image means that the file gave no
    // picture, as with a movie of sound only.
    if (em_error_occurred_f()) return QTU_FILTER_ERROR;
    return image ? QTU_FILTER_DONE : QTU_FILTER_NO_IMAGE;
}

bool qtu_picture_to_pixmap_f(const pl::still_image& picture, pix_pixmap_hndl pixmap)
{
    if (!pixmap || picture.width <= 0 || picture.height <= 0) return false;
    // A pixmap of the right size with a valid image is filled again as it is, so showing one frame
    // after another does not set it up anew each time.
    if ((*pixmap)->width != picture.width || (*pixmap)->height != picture.height || !pix_pixmap_image_valid_f(pixmap))
        if (!pix_pixmap_set(pixmap, picture.width, picture.height, 32, 0)) return false;
    return pix_pixmap_image_data_set_f(pixmap, picture.pixels.data(), picture.row_bytes, 0);
}

// Gives the first picture of a movie file as a new pixmap that the caller owns, or null when there
// are no media, no movie or no picture.
pix_pixmap_hndl qtu_quicktime_file_pixmap_get_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!media_present()) return nullptr;
    int16_t reference = 0, resource = 0;
    qtu_movie_type movie = getMovieFromFile(file, &reference, &resource, 1);
    if (!movie) return nullptr;
    pix_pixmap_hndl image = nullptr;
    // A freshly opened movie shows nothing until it is positioned, so this step is needed even for
    // time 0.
    if (qtu_movie_time_set_e(movie, 0)) {
        if (const pl::still_image* picture = qtu_movie_picture_get_f(movie)) {
            image = pix_pixmap_create_f();
            if (image && !qtu_picture_to_pixmap_f(*picture, image)) {
                pix_pixmap_dispose(image);
                image = nullptr;
            }
            // Marks the pixmap as coming from a movie, and does so after its pixels were filled
            // in.
            if (image) dt_data_id_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image), QTU_MOVIE_FORMAT);
        }
    }
    // Reached with or without a picture. The movie and its reference are separate and both have to
    // be released.
    qtu_movie_dispose(movie);
    qtu_movie_file_close(reference);
    return image;
}

// Returns the shared state to its starting point: the reference table, the writer and the
// component list. Movies still open are not disposed.
void qtu_test_reset()
{
    movie_files().clear();
    qtu_hooks = {default_write};
    qtu_components_get = qtu_media_components_get;
}
