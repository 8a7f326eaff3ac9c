// Movies over FFmpeg: opening from a plain file, an index of the pictures' times, exact
// positioning, and writing an edited movie.
#include "pl_media.h"
#include "media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace pl {

namespace {

std::string error_text(int code) { return media_error_text(code); }

bool fail(std::string* error, const std::string& text) { return media_fail(error, text); }

// Demuxers that read other files named inside the one opened, or that take any text
// for a picture: a movie is one self-contained file, and a text file is never a movie.
const std::set<std::string> kRefusedFormats = {
    "concat", "hls", "applehttp", "dash", "image2", "tty", "bin", "xbin", "adf", "idf", "ffmetadata",
    "srt", "ass", "webvtt", "subviewer", "subviewer1", "microdvd", "mpl2", "mpsub", "pjs", "realtext",
    "sami", "stl", "vplayer", "jacosub", "lrc", "aqtitle", "scc", "sup", "mcc", "sdp", "rtsp", "data",
};

// Refuses by exact demuxer name, by the flag of formats that do not read from an opened file, and
// by words in the long name, which also catches subtitle formats the list lacks.
bool format_refused(const AVInputFormat* format)
{
    if (kRefusedFormats.count(format->name) || (format->flags & AVFMT_NOFILE)) return true;
    const std::string long_name = format->long_name ? format->long_name : "";
    // The search is case-sensitive, hence both spellings of each word.
    for (const char* word : {"subtitle", "Subtitle", "caption", "Caption"})
        if (long_name.find(word) != std::string::npos) return true;
    return false;
}

// The largest picture decoded, in pixels.
constexpr int64_t kPictureMax = int64_t(1) << 26;

struct FormatDeleter {
    void operator()(AVFormatContext* f) const { media_input_close(f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatDeleter>;

// Whatever `out` held before is closed. On failure it is left null and the reason comes from
// media_input_open.
bool input_open(const std::string& path, FormatPtr& out, std::string* error)
{
    out.reset(media_input_open(path, error));
    return out != nullptr;
}

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Used for the pictures of a Movie and for the sound read by AacSound. On failure `out` may hold a
// decoder that was not opened, which its owner frees.
bool decoder_open(AVStream* stream, CodecPtr& out, std::string* error)
{
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return fail(error, "no decoder for the movie's " + std::string(avcodec_get_name(stream->codecpar->codec_id)));
    out.reset(avcodec_alloc_context3(decoder));
    if (!out) return fail(error, "out of memory");
    int r = avcodec_parameters_to_context(out.get(), stream->codecpar);
    // A single thread spares the delay that frame threading adds between a packet going in and its
    // picture coming out.
    out->thread_count = 1;
    // Tells the decoder what the packets' timestamps count in.
    out->pkt_timebase = stream->time_base;
    // A failure to copy the parameters skips the opening, and the next line reports either error.
    if (r >= 0) r = avcodec_open2(out.get(), decoder, nullptr);
    if (r < 0) return fail(error, error_text(r));
    return true;
}

// FFmpeg's own chatter stays out of the program's output; its errors come back as
// results and are reported by the callers.
void library_quiet()
{
    // Set up once, at the first call, even when several threads arrive together. The log level is
    // global to FFmpeg in this process.
    static const bool done = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)done;
}

// Divides the limits instead of multiplying, so the test itself cannot overflow. It is written for
// b of zero or more; the callers pass `unit`, which open has made positive.
bool multiply_fits(int64_t a, int64_t b) { return b == 0 || (a <= INT64_MAX / b && a >= INT64_MIN / b); }

// ---- the movie's own user data ----
// FFmpeg's metadata shows that a 'LOOP' item is there but not the value it holds, so the
// movie box's user data is read here: only box headers and the item's first four bytes,
// each read checked against the box around it, so that a damaged file is never read past
// its end or its boxes.

// The most boxes looked at on one level before the search gives up.
constexpr int kBoxesMax = 1 << 16;

// Box sizes and types are stored with the highest byte first: 00 00 02 58 reads as 600. Each byte
// is widened before it is shifted.
uint32_t big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A short read counts as failure, so a caller does not see a half-filled buffer as data. The seek
// uses a wide offset because movies can pass 2 GB.
bool bytes_at(FILE* file, int64_t at, uint8_t* out, size_t count)
{
    return fseeko(file, off_t(at), SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
}

struct Box {
    // Zero also stands for no box found, see box_find.
    uint32_t type = 0;
    int64_t body = 0;  // where its contents start
    int64_t end = 0;   // one past its last byte
};

// The box at `at` of a level that ends at `end`. A size of 0 runs to the level's end
// (allowed at the file's own level only); a size of 1 is followed by a 64-bit size.
bool box_at(FILE* file, int64_t at, int64_t end, bool zero_runs_to_end, Box* box)
{
    // Room for the short header and the 64-bit size that may follow it.
    uint8_t header[16];
    // Less than a whole header left on the level means damage, whatever the file holds after it.
    if (end - at < 8 || !bytes_at(file, at, header, 8)) return false;
    uint64_t size = big32(header);
    int64_t header_size = 8;
    if (size == 1) {
        if (end - at < 16 || !bytes_at(file, at + 8, header + 8, 8)) return false;
        size = uint64_t(big32(header + 8)) << 32 | big32(header + 12);
        header_size = 16;
    } else if (size == 0) {
        if (!zero_runs_to_end) return false;
        size = uint64_t(end - at);
    }
    // The size counts the header too. Refusing a smaller one makes each step move forward, and
    // refusing one that passes the level's end keeps a child inside its parent. Compared unsigned,
    // a huge 64-bit size is caught before it is turned into a signed offset.
    if (size < uint64_t(header_size) || size > uint64_t(end - at)) return false;
    box->type = big32(header + 4);
    box->body = at + header_size;
    box->end = at + int64_t(size);
    return true;
}

// Takes a literal of exactly four characters and its terminator, so another length does not
// compile. "moov" gives 0x6D6F6F76, the same number big32 reads from the file.
constexpr uint32_t box_type(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

// The first box of the type on the level [at, end): true with it in `found`, true with
// found->type 0 when the level holds none, false when the level is damaged. A user data
// list may end in a 32-bit 0 instead of a box.
bool box_find(FILE* file, int64_t at, int64_t end, uint32_t type, bool top, Box* found)
{
    // Cleared up front, so a level that ends without a match already carries the answer that there
    // is none.
    found->type = 0;
    for (int count = 0; at < end; ++count) {
        // Bounds the work on a file made of a great many tiny boxes.
        if (count == kBoxesMax) return false;
        // Four to seven bytes cannot hold a box header. Exactly four zero bytes are the list's end
        // mark; anything else of that length is damage.
        if (!top && end - at >= 4 && end - at < 8) {
            uint8_t rest[4];
            return bytes_at(file, at, rest, 4) && big32(rest) == 0 && end - at == 4;
        }
        Box box;
        if (!box_at(file, at, end, top, &box)) return false;
        if (box.type == type) {
            *found = box;
            return true;
        }
        // box_at has checked that this lies beyond `at`, so the loop ends.
        at = box.end;
    }
    return true;
}

// Walks from the top level into moov, then through each udta in turn until one holds LOOP. A file
// that cannot be read or is damaged on the way counts as having no loop setting.
MovieLoop loop_mode_read(const std::string& path)
{
    // The pointer closes the file on each return below; a null pointer is not passed to fclose.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || fseeko(file.get(), 0, SEEK_END) != 0) return MovieLoop::none;
    const int64_t size = int64_t(ftello(file.get()));
    if (size <= 0) return MovieLoop::none;
    Box moov, udta, loop;
    // A damaged level gives false, a missing box gives type 0; both end the search.
    if (!box_find(file.get(), 0, size, box_type("moov"), true, &moov) || !moov.type) return MovieLoop::none;
    // Writers may leave more than one user data box (one of their own, one added later).
    int64_t at = moov.body;
    for (;;) {
        if (!box_find(file.get(), at, moov.end, box_type("udta"), false, &udta) || !udta.type)
            return MovieLoop::none;
        if (!box_find(file.get(), udta.body, udta.end, box_type("LOOP"), false, &loop)) return MovieLoop::none;
        if (loop.type) break;
        // Goes on behind this user data box, so the next search does not find it again.
        at = udta.end;
    }
    uint8_t value[4];
    // An item with the value 1 plays back and forth. One with another value, or with fewer than
    // four bytes, is a plain loop.
    if (loop.end - loop.body >= 4 && bytes_at(file.get(), loop.body, value, 4) && big32(value) == 1)
        return MovieLoop::back_and_forth;
    return MovieLoop::loop;
}

} // namespace

// Opens the file through the file protocol only, refusing formats that reach out to
// other files or take any text.
AVFormatContext* media_input_open(const std::string& path, std::string* error)
{
    // The file is opened and probed by hand so that the format is known, and can be refused,
    // before its demuxer runs. The context returned must go to media_input_close, which also
    // closes the I/O handed in here.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVIOContext* io = nullptr;
    int r = avio_open2(&io, path.c_str(), AVIO_FLAG_READ, nullptr, &options);
    // Freeing also nulls the pointer, so the same variable serves for the second set of options
    // below.
    av_dict_free(&options);
    if (r < 0) {
        fail(error, error_text(r));
        return nullptr;
    }
    const AVInputFormat* format = nullptr;
    // Judges by the contents, with the path as a hint, and then rewinds, so the demuxer still
    // reads from the first byte.
    r = av_probe_input_buffer2(io, &format, path.c_str(), nullptr, 0, 0);
    if (r < 0 || !format || format_refused(format)) {
        avio_closep(&io);
        fail(error, "the file is no movie or sound of a known format");
        return nullptr;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        avio_closep(&io);
        fail(error, "out of memory");
        return nullptr;
    }
    // The context now uses I/O it does not own. The flag on the next line keeps
    // avformat_close_input from closing it and tells media_input_close to do so.
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The first whitelist covered one open; this one applies to whatever the demuxer might open on
    // its own.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Stops the QuickTime demuxer from following references to media data in other files. Other
    // demuxers do not know the option and leave it in the dictionary.
    av_dict_set(&options, "enable_drefs", "0", 0);
    r = avformat_open_input(&context, path.c_str(), format, &options);
    av_dict_free(&options);
    if (r < 0) {
        // A failed open frees the context but leaves custom I/O to its owner.
        avio_closep(&io);
        fail(error, error_text(r));
        return nullptr;
    }
    // Reads ahead into the file to fill in what the headers leave out, such as sizes and sample
    // formats. From here on the context is open, so failure goes through media_input_close.
    r = avformat_find_stream_info(context, nullptr);
    if (r < 0) {
        media_input_close(context);
        fail(error, error_text(r));
        return nullptr;
    }
    return context;
}

std::string media_error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Answers false in each case so that a caller can report and return in one statement. A null
// `error` drops the text.
bool media_fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

void media_input_close(AVFormatContext* context)
{
    if (!context) return;
    // Both are read before the close, which frees the context they are in.
    AVIOContext* io = context->pb;
    const bool custom = context->flags & AVFMT_FLAG_CUSTOM_IO;
    avformat_close_input(&context);
    if (custom) avio_closep(&io);
}

int32_t media_version() { return MEDIA_VERSION; }

// av_version_info speaks for the library that is running, while the two macros come from the
// headers compiled against, so the parts can differ.
std::string media_library_version()
{
    return std::string("FFmpeg ") + av_version_info() + " (libavformat " + AV_STRINGIFY(LIBAVFORMAT_VERSION) +
           ", libavcodec " + AV_STRINGIFY(LIBAVCODEC_VERSION) + ")";
}

// A movie open for reading. Opening indexes the pictures' times, which leaves the file at its end,
// so decoding starts with seek_to. The file position, the decoder and `decoded` belong together:
// moving one without the others shows the wrong picture. Writer drives seek_to and next_frame
// directly on movies of its own.
class Movie {
public:
    std::string path;
    FormatPtr format;
    CodecPtr video;
    // -1 means the file has no such stream; each use of the video decoder or the index depends on
    // this.
    int video_stream = -1;
    int audio_stream = -1;
    // Time = stream timestamp × unit, counted in 1/scale seconds.
    int32_t scale = 600;
    // Times are kept as whole numbers, so a timestamp can be had back exactly by dividing.
    int64_t unit = 1;
    int64_t duration = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Strictly rising once index_make has run, with `keys` matching it entry by entry; the binary
    // searches rely on the order.
    std::vector<int64_t> times;  // showing order
    std::vector<uint8_t> keys;
    // The time last asked for, which may lie between two pictures.
    int64_t time = 0;
    // The frame last decoded (index into times), -1 when the decoder must be positioned.
    int64_t decoded = -1;
    MovieLoop loop = MovieLoop::none;
    // Set once the decoder has been told that no more packets come; seek_to clears it.
    bool draining = false;
    PacketPtr packet{av_packet_alloc()};
    // Receives each picture from the decoder, while `shown` on the next line keeps the one to
    // display, so that decoding can look one picture ahead.
    FramePtr frame{av_frame_alloc()};
    FramePtr shown{av_frame_alloc()};
    SwsContext* sws = nullptr;
    still_image picture;
    // What the scaler writes into: its vector code stores whole vectors at the end of a
    // row and past the last one, so its rows are aligned and the buffer padded, and the
    // picture takes the rows from it.
    std::vector<uint8_t> scaled;

    ~Movie() { sws_freeContext(sws); }

    // Passes a missing timestamp through unchanged, since multiplying it would make it look like a
    // real time.
    int64_t time_of(int64_t ts) const { return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : ts * unit; }

    bool open(const std::string& file, std::string* error)
    {
        path = file;
        if (!packet || !frame || !shown) return fail(error, "out of memory");
        if (!input_open(file, format, error)) return false;
        // Takes the first stream of each kind and passes over cover art, which is stored as a
        // video stream holding a single picture.
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* p = format->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_VIDEO && video_stream < 0 &&
                !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
                video_stream = int(i);
            if (p->codec_type == AVMEDIA_TYPE_AUDIO && audio_stream < 0) audio_stream = int(i);
        }
        if (video_stream < 0 && audio_stream < 0) return fail(error, "the file holds neither pictures nor sound");
        const AVStream* shown_stream = format->streams[video_stream >= 0 ? video_stream : audio_stream];
        const AVRational base = shown_stream->time_base;
        if (base.num <= 0 || base.den <= 0) return fail(error, "the movie's time base is not valid");
        // A base of 20/600 is simply 1/30, giving scale 30 and unit 1. 1001/30000 does not divide
        // evenly, so scale is 30000 and each timestamp counts 1001.
        if (base.den % base.num == 0) {
            scale = base.den / base.num;
            unit = 1;
        } else {
            scale = base.den;
            unit = base.num;
        }
        if (video_stream >= 0) {
            AVStream* stream = format->streams[video_stream];
            const AVCodecParameters* p = stream->codecpar;
            // These bounds also keep the row sizes worked out in picture_make within an int.
            if (p->width <= 0 || p->height <= 0 || int64_t(p->width) * p->height > kPictureMax || p->width > 32767 ||
                p->height > 32767)
                return fail(error, "the movie's picture size is not valid");
            width = p->width;
            height = p->height;
            if (!decoder_open(stream, video, error)) return false;
            if (!index_make(error)) return false;
        }
        // Runs after the index, because the last picture's time can lengthen the duration.
        duration_find();
        loop = loop_mode_read(file);
        return true;
    }

    // Reads every packet of the pictures once for their times and key frames.
    bool index_make(std::string* error)
    {
        // Packets are read but not decoded, so this costs one pass over the file and leaves it at
        // its end.
        while (av_read_frame(format.get(), packet.get()) >= 0) {
            if (packet->stream_index == video_stream) {
                // Some formats store no showing time; the decoding time then stands in. A picture
                // with neither fails the whole movie, as it could not be placed.
                int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (ts == AV_NOPTS_VALUE || !multiply_fits(ts, unit)) {
                    av_packet_unref(packet.get());
                    return fail(error, "the movie's pictures have no times");
                }
                if (int64_t(times.size()) >= movie_frames_max) {
                    av_packet_unref(packet.get());
                    return fail(error, "the movie has too many pictures");
                }
                times.push_back(ts * unit);
                keys.push_back((packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0);
            }
            av_packet_unref(packet.get());
        }
        if (times.empty()) return fail(error, "the movie's pictures cannot be read");
        // Sort by time, carrying the key flags along; equal times are kept once.
        std::vector<size_t> order(times.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Packets come in decoding order, so times such as 0, 60, 20, 40 are normal. Sorting
        // indices moves each key flag with its time, and a stable sort makes the first one read
        // win among equal times.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return times[a] < times[b]; });
        std::vector<int64_t> sorted_times;
        std::vector<uint8_t> sorted_keys;
        for (size_t i : order) {
            if (!sorted_times.empty() && sorted_times.back() == times[i]) continue;
            sorted_times.push_back(times[i]);
            sorted_keys.push_back(keys[i]);
        }
        times.swap(sorted_times);
        keys.swap(sorted_keys);
        // The first picture counts as a key frame whatever the file says, so that walking back
        // from any index ends at an entry to start from.
        keys.front() = 1;
        decoded = -1;
        return true;
    }

    void duration_find()
    {
        const int shown_index = video_stream >= 0 ? video_stream : audio_stream;
        const AVStream* stream = format->streams[shown_index];
        int64_t d = 0;
        // The stream's own duration comes first. The container's, counted in microseconds, is used
        // when the stream has none or it would overflow.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && multiply_fits(stream->duration, unit))
            d = stream->duration * unit;
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            d = av_rescale(format->duration, scale, AV_TIME_BASE);
        if (!times.empty()) {
            // At least to the end of the last picture.
            const int64_t step = times.size() > 1 ? times.back() - times[times.size() - 2] : 1;
            // With times 0, 20 and 40 the last step is 20, so the movie lasts at least 60. A
            // single picture gets one tick.
            d = std::max(d, times.back() + std::max<int64_t>(step, 1));
        }
        duration = std::max<int64_t>(d, 0);
    }

    // Gives the picture on show at t, the last one that starts at or before it. With times 0, 20
    // and 40, t = 25 gives 1; a t before the first picture gives 0, and a movie without pictures
    // gives -1.
    int64_t frame_at(int64_t t) const
    {
        if (times.empty()) return -1;
        auto it = std::upper_bound(times.begin(), times.end(), t);
        if (it == times.begin()) return 0;
        return int64_t(it - times.begin()) - 1;
    }

    // Puts file and decoder at the key frame at or before the picture. The picture itself still
    // has to be decoded, which next_frame or decode_to does.
    bool seek_to(int64_t index, std::string* error)
    {
        int64_t key = index;
        while (key > 0 && !keys[size_t(key)]) --key;
        AVStream* stream = format->streams[video_stream];
        // Exact, since index_make multiplied by the same unit.
        const int64_t ts = times[size_t(key)] / unit;
        // The target is also the upper limit, so the file does not land behind the key frame.
        // Formats that cannot do this get the older call.
        int r = avformat_seek_file(format.get(), video_stream, INT64_MIN, ts, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0) r = av_seek_frame(format.get(), video_stream, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0) {
            (void)stream;
            return fail(error, error_text(r));
        }
        // Drops pictures from the old position and lets a decoder that was drained take packets
        // again.
        avcodec_flush_buffers(video.get());
        draining = false;
        decoded = -1;
        return true;
    }

    // The next picture out of the decoder; false at the end or on a damaged stream.
    bool next_frame()
    {
        for (;;) {
            // Asks for a finished picture before feeding more, because one packet may give none or
            // several.
            int r = avcodec_receive_frame(video.get(), frame.get());
            if (r == 0) return true;
            // While draining, a decoder that wants more input is treated like any other error:
            // there is nothing left to give it.
            if (r != AVERROR(EAGAIN) || draining) return false;
            r = av_read_frame(format.get(), packet.get());
            // Any read failure counts as the end of the file. The null packet makes the decoder
            // release the pictures it was holding back.
            if (r < 0) {
                draining = true;
                avcodec_send_packet(video.get(), nullptr);
                continue;
            }
            if (packet->stream_index == video_stream) {
                r = avcodec_send_packet(video.get(), packet.get());
                // A damaged packet is dropped and reading goes on with the next one; another kind
                // of error ends the decoding.
                if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet.get());
                    return false;
                }
            }
            av_packet_unref(packet.get());
        }
    }

    // Decodes forward to the picture of `index`, keeping the last one not after it.
    bool decode_to(int64_t index, std::string* error)
    {
        // Expects the decoder to be positioned at or before the picture, as time_set arranges. The
        // result is left in `shown`.
        const int64_t target = times[size_t(index)];
        bool have = false;
        for (int attempt = 0; attempt < 2; ++attempt) {
            while (next_frame()) {
                const int64_t t = time_of(frame->best_effort_timestamp);
                // Decoded times need not match the index exactly. When a picture already lies past
                // the target and an earlier one is kept, the earlier one is the one on show.
                if (t != AV_NOPTS_VALUE && t > target && have) {
                    // The one kept is shown; this one is thrown away (the decoder
                    // must be positioned again before it is needed).
                    av_frame_unref(frame.get());
                    decoded = -1;
                    return true;
                }
                // Moving a frame does not release what the target held, so it is emptied first.
                av_frame_unref(shown.get());
                av_frame_move_ref(shown.get(), frame.get());
                have = true;
                // A picture without a time cannot be compared, so it is taken as the one wanted.
                if (t == AV_NOPTS_VALUE || t >= target) {
                    decoded = index;
                    return true;
                }
            }
            // The stream ended before the target. The last picture is shown, and since the decoder
            // is now drained, -1 forces a new seek next time.
            if (have) {
                decoded = -1;
                return true;
            }
            // Nothing came before the end: start once more from the first key frame.
            if (attempt == 0 && !seek_to(0, error)) return false;
        }
        return fail(error, "the movie's picture cannot be decoded");
    }

    bool picture_make(std::string* error)
    {
        const AVFrame* f = shown.get();
        // The size is checked again on the decoded picture, because a stream can change size after
        // its header.
        if (f->width <= 0 || f->height <= 0 || int64_t(f->width) * f->height > kPictureMax)
            return fail(error, "the movie's picture size is not valid");
        // Takes the decoded picture's size but gives the movie's, so a change of size midway does
        // not reach the caller. The call frees the old context if it cannot be used again.
        sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), width, height, AV_PIX_FMT_ARGB,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) return fail(error, "the movie's pictures cannot be converted");
        picture.width = width;
        picture.height = height;
        picture.row_bytes = 4 * width;
        picture.pixels.resize(size_t(picture.row_bytes) * size_t(height));
        constexpr int kScaledAlign = 64;
        // Rounded up to the next 64 bytes: a 101 wide picture has rows of 404 bytes and a stride
        // of 448.
        const int stride = (picture.row_bytes + kScaledAlign - 1) / kScaledAlign * kScaledAlign;
        scaled.resize(size_t(stride) * size_t(height) + kScaledAlign);
        uint8_t* planes[4] = {scaled.data(), nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides);
        // Copies row by row to leave the alignment bytes behind, so the picture's rows lie close
        // together.
        for (int32_t row = 0; row < height; ++row)
            memcpy(picture.pixels.data() + size_t(row) * size_t(picture.row_bytes),
                   scaled.data() + size_t(row) * size_t(stride), size_t(picture.row_bytes));
        return true;
    }

    // Moves to time t and makes its picture. `time` is set last, so after a failure it still holds
    // the old value.
    bool time_set(int64_t t, std::string* error)
    {
        // A file with sound alone has no picture to find, so any time is taken as it is.
        if (video_stream < 0) {
            time = t;
            return true;
        }
        const int64_t index = frame_at(t);
        // Moving within the picture already decoded changes the time and nothing else.
        if (index != decoded || picture.pixels.empty()) {
            // Forward within reach (no key frame between) goes on decoding; anything
            // else starts from the key frame at or before the frame.
            bool forward = decoded >= 0 && index > decoded;
            // With key frames at 0 and 12, going from 5 to 9 decodes on, while going from 5 to 14
            // meets 12 and seeks there, which skips the pictures in between.
            for (int64_t i = decoded + 1; forward && i <= index; ++i)
                if (keys[size_t(i)]) forward = false;
            if (index == decoded && !picture.pixels.empty()) forward = true;
            if (!forward && !seek_to(index, error)) return false;
            if (!decode_to(index, error)) return false;
            if (!picture_make(error)) return false;
            if (decoded < 0) decoded = -1;
        }
        time = t;
        return true;
    }
};

// The caller owns the movie and hands it to movie_close. A movie that fails to open is freed here,
// and `error` then holds a reason that is not empty.
Movie* movie_open(const std::string& path, std::string* error)
{
    library_quiet();
    auto movie = std::make_unique<Movie>();
    std::string why;
    if (!movie->open(path, &why)) {
        if (error) *error = why.empty() ? "the file is no movie" : why;
        return nullptr;
    }
    return movie.release();
}

// Accepts null, as delete does. The plain getters that follow read through the pointer unchecked,
// so they need a movie.
void movie_close(Movie* movie) { delete movie; }
const std::string& movie_path(const Movie* movie) { return movie->path; }
int32_t movie_time_scale(const Movie* movie) { return movie->scale; }
int64_t movie_duration(const Movie* movie) { return movie->duration; }
int32_t movie_width(const Movie* movie) { return movie->width; }
int32_t movie_height(const Movie* movie) { return movie->height; }
bool movie_has_sound(const Movie* movie) { return movie->audio_stream >= 0; }

MovieLoop movie_loop_mode(const Movie* movie) { return movie->loop; }
// Reads the boxes alone, without opening a decoder or indexing pictures.
MovieLoop movie_file_loop_mode(const std::string& path) { return loop_mode_read(path); }
int64_t movie_frame_count(const Movie* movie) { return int64_t(movie->times.size()); }

// Gives -1 for an index outside the movie.
int64_t movie_frame_time(const Movie* movie, int64_t index)
{
    if (index < 0 || index >= int64_t(movie->times.size())) return -1;
    return movie->times[size_t(index)];
}

bool movie_frame_is_key(const Movie* movie, int64_t index)
{
    return index >= 0 && index < int64_t(movie->keys.size()) && movie->keys[size_t(index)];
}

int64_t movie_frame_at(const Movie* movie, int64_t time) { return movie->frame_at(time); }

// Looks strictly past the time given, so repeated calls walk along the pictures. With times 0, 20
// and 40, going from 20 leads to 40 forward and 0 backward, and going back from 25 leads to 20; -1
// means there is none.
int64_t movie_next_interesting_time(const Movie* movie, int64_t time, bool forward)
{
    const auto& times = movie->times;
    if (forward) {
        auto it = std::upper_bound(times.begin(), times.end(), time);
        return it == times.end() ? -1 : *it;
    }
    auto it = std::lower_bound(times.begin(), times.end(), time);
    return it == times.begin() ? -1 : *(it - 1);
}

int64_t movie_time_get(const Movie* movie) { return movie->time; }

bool movie_time_set(Movie* movie, int64_t time, std::string* error) { return movie->time_set(time, error); }

// Refers to the movie's own buffer: it is empty until movie_time_set has made a picture, is
// overwritten by later calls, and ends with the movie.
const still_image& movie_picture(const Movie* movie) { return movie->picture; }

// The MIME types and extensions of common formats that FFmpeg lists without them (it
// knows them by their contents).
struct KnownFormat {
    // Compared as a whole, so a demuxer with several names needs the full comma list just as
    // FFmpeg gives it.
    const char* name;
    const char* mime_types;
    const char* extensions;
};
const KnownFormat kKnownFormats[] = {
    {"mov,mp4,m4a,3gp,3g2,mj2", "video/quicktime,video/mp4,audio/mp4,video/3gpp", nullptr},
    {"avi", "video/x-msvideo", nullptr},
    {"mpeg", "video/mpeg", "mpg,mpeg,vob"},
    {"mpegts", "video/mp2t", "ts,m2ts,mts"},
    {"flv", "video/x-flv", nullptr},
    {"asf", "video/x-ms-asf", "asf,wmv,wma"},
    {"dv", "video/dv", nullptr},
    {"ogg", "video/ogg,audio/ogg", "ogg,ogv,oga"},
    {"mp3", "audio/mpeg", nullptr},
    {"wav", "audio/x-wav", "wav"},
    {"aiff", "audio/x-aiff", "aif,aiff,aifc"},
    {"flac", "audio/flac", nullptr},
    {"au", "audio/basic", "au,snd"},
    {"gif", "image/gif", "gif"},
};

std::vector<movie_demuxer> movie_demuxers()
{
    std::vector<movie_demuxer> list;
    void* state = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&state)) {
        // The same test that media_input_open applies, so a refused format is not offered either.
        if (format_refused(format)) continue;
        movie_demuxer d;
        d.name = format->name;
        d.long_name = format->long_name ? format->long_name : format->name;
        d.mime_types = format->mime_type ? format->mime_type : "";
        d.extensions = format->extensions ? format->extensions : "";
        for (const KnownFormat& known : kKnownFormats) {
            if (d.name != known.name) continue;
            // Fills gaps and nothing more: what FFmpeg itself states is kept.
            if (d.mime_types.empty() && known.mime_types) d.mime_types = known.mime_types;
            if (d.extensions.empty() && known.extensions) d.extensions = known.extensions;
        }
        // With neither a type nor an extension there is nothing to match a file by, so the format
        // is left out.
        if (d.mime_types.empty() && d.extensions.empty()) continue;
        list.push_back(d);
    }
    return list;
}

// ---- writing ----

namespace {

struct OutputDeleter {
    void operator()(AVFormatContext* f) const
    {
        if (!f) return;
        // The file is closed first because freeing the context does not do it; a finished Writer
        // has already closed it and left pb null.
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// The sample code passes exactly two planes, left and right, so this number cannot be changed by
// itself.
constexpr int kOutChannels = 2;

} // namespace

// Sound encoded as stereo AAC into a stream of a movie being written.
struct AacSound {
    // Borrowed from whoever writes the movie, and it must outlive this object while sound is
    // added.
    AVFormatContext* out = nullptr;
    CodecPtr aenc;
    AVStream* astream = nullptr;
    // Holds samples between callers, who bring any number at a time, and the encoder, which wants
    // frames of a fixed size.
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
    PacketPtr packet{av_packet_alloc()};
    // Also the time of the next frame, since the encoder counts in samples.
    int64_t audio_samples = 0;  // sound samples written so far

    // Adds a stream, so it has to run before the movie's header is written.
    bool open(int rate, std::string* error)
    {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!encoder) return fail(error, "no AAC encoder is installed");
        aenc.reset(avcodec_alloc_context3(encoder));
        if (!aenc || !packet) return fail(error, "out of memory");
        // 44100 is kept, while 0 or 192000 falls back to the mix's rate. Callers must therefore
        // ask aac_sound_rate for the rate in use.
        if (rate <= 0 || rate > 96000) rate = AUDIO_SAMPLE_RATE;
        aenc->sample_rate = rate;
        aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&aenc->ch_layout, kOutChannels);
        aenc->bit_rate = 160000;
        aenc->time_base = AVRational{1, rate};
        if (out->oformat->flags & AVFMT_GLOBALHEADER) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int r = avcodec_open2(aenc.get(), encoder, nullptr);
        if (r < 0) return fail(error, error_text(r));
        astream = avformat_new_stream(out, nullptr);
        if (!astream) return fail(error, "out of memory");
        astream->time_base = aenc->time_base;
        r = avcodec_parameters_from_context(astream->codecpar, aenc.get());
        if (r < 0) return fail(error, error_text(r));
        // The frame size is known once the encoder is open. This is a starting size, as the queue
        // grows when more is written.
        fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, kOutChannels, aenc->frame_size * 4));
        if (!fifo) return fail(error, "out of memory");
        return true;
    }

    bool drain(std::string* error)
    {
        for (;;) {
            int r = avcodec_receive_packet(aenc.get(), packet.get());
            // Either the encoder needs more samples, or it has given everything after the null
            // frame from finish.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return fail(error, error_text(r));
            av_packet_rescale_ts(packet.get(), aenc->time_base, astream->time_base);
            packet->stream_index = astream->index;
            r = av_interleaved_write_frame(out, packet.get());
            if (r < 0) return fail(error, error_text(r));
        }
    }

    // Cuts the queue into encoder frames. With a frame size of 1024, 2500 queued samples give two
    // frames and leave 452 waiting; `all` sends those as a short frame, which the encoder accepts
    // as the last one, so just finish asks for it.
    bool audio_flush(bool all, std::string* error)
    {
        const int size = aenc->frame_size > 0 ? aenc->frame_size : 1024;
        while (av_audio_fifo_size(fifo.get()) >= size || (all && av_audio_fifo_size(fifo.get()) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo.get()));
            // A new frame each time, because the encoder may hold on to the one it was given.
            FramePtr f(av_frame_alloc());
            if (!f) return fail(error, "out of memory");
            f->nb_samples = n;
            f->format = AV_SAMPLE_FMT_FLTP;
            f->sample_rate = aenc->sample_rate;
            av_channel_layout_copy(&f->ch_layout, &aenc->ch_layout);
            int r = av_frame_get_buffer(f.get(), 0);
            if (r < 0) return fail(error, error_text(r));
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(f->data), n);
            f->pts = audio_samples;
            audio_samples += n;
            r = avcodec_send_frame(aenc.get(), f.get());
            if (r < 0) return fail(error, error_text(r));
            if (!drain(error)) return false;
        }
        return true;
    }

    // `wanted` samples of the file's sound from sample `start` on, silence where it has none.
    bool file_sound_put(const std::string& path, int64_t start, int64_t wanted, std::string* error)
    {
        // Decodes, converts to the encoder's rate and layout, and queues exactly `wanted` samples
        // unless it fails. A file that cannot be opened or has no sound gives silence; sound with
        // no working decoder is an error.
        const int rate = aenc->sample_rate;
        int64_t written = 0;
        FormatPtr format;
        std::string ignored;
        int stream_index = -1;
        if (input_open(path, format, &ignored))
            stream_index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream_index >= 0) {
            AVStream* stream = format->streams[stream_index];
            CodecPtr decoder;
            if (!decoder_open(stream, decoder, error)) return false;
            SwrContext* raw = nullptr;
            int r = swr_alloc_set_opts2(&raw, &aenc->ch_layout, AV_SAMPLE_FMT_FLTP, rate, &decoder->ch_layout,
                                        decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
            std::unique_ptr<SwrContext, SwrDeleter> swr(raw);
            if (r >= 0) r = swr_init(raw);
            if (r < 0) return fail(error, error_text(r));
            // The start turns from samples into the stream's ticks. The seek may land earlier or
            // fail; surplus samples are cut off below, so its result is not needed.
            const int64_t ts = av_rescale_q(start, AVRational{1, rate}, stream->time_base);
            av_seek_frame(format.get(), stream_index, ts, AVSEEK_FLAG_BACKWARD);
            PacketPtr in_packet(av_packet_alloc());
            FramePtr in_frame(av_frame_alloc());
            if (!in_packet || !in_frame) return fail(error, "out of memory");
            bool draining = false;
            int64_t position = -1;  // output samples from the file's start of the next converted sample
            while (written < wanted) {
                r = avcodec_receive_frame(decoder.get(), in_frame.get());
                if (r == AVERROR(EAGAIN) && !draining) {
                    r = av_read_frame(format.get(), in_packet.get());
                    if (r < 0) {
                        // At the end of the file the decoder is asked for what it still holds, and
                        // the loop goes on until it has given that.
                        draining = true;
                        avcodec_send_packet(decoder.get(), nullptr);
                    } else {
                        if (in_packet->stream_index == stream_index) avcodec_send_packet(decoder.get(), in_packet.get());
                        av_packet_unref(in_packet.get());
                    }
                    continue;
                }
                if (r < 0) break;
                // The place in the file is taken from the first decoded frame's time and after
                // that counted by the samples converted, which avoids rounding each timestamp.
                if (position < 0) {
                    const int64_t pts = in_frame->best_effort_timestamp;
                    position = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, stream->time_base, AVRational{1, rate});
                }
                // An upper bound that includes samples the resampler has kept back, so the buffers
                // can hold whatever it delivers.
                const int room = swr_get_out_samples(swr.get(), in_frame->nb_samples);
                std::vector<float> left(size_t(std::max(room, 0))), right(size_t(std::max(room, 0)));
                uint8_t* planes[2] = {reinterpret_cast<uint8_t*>(left.data()), reinterpret_cast<uint8_t*>(right.data())};
                const int n = room > 0 ? swr_convert(swr.get(), planes, room,
                                                     const_cast<const uint8_t**>(in_frame->extended_data),
                                                     in_frame->nb_samples)
                                       : 0;
                av_frame_unref(in_frame.get());
                if (n <= 0) continue;
                // Keep the part inside [start, start + wanted).
                int64_t from = std::max<int64_t>(0, start + written - position);
                // With start 1000, wanted 500 and a first block of 1024 samples at position 0,
                // samples 1000 to 1023 are kept, which is 24. The next block at 1024 gives 0 to
                // 475, another 476, which makes 500.
                int64_t to = std::min<int64_t>(n, start + wanted - position);
                // Advances by the whole block even when none of it is kept, as the place in the
                // file moves on regardless.
                position += n;
                if (to <= from) continue;
                void* data[2] = {left.data() + from, right.data() + from};
                if (av_audio_fifo_write(fifo.get(), data, int(to - from)) < 0) return fail(error, "out of memory");
                written += to - from;
                // Encodes as it goes, so the queue stays short however long the sound is.
                if (!audio_flush(false, error)) return false;
            }
        }
        // Silence for what the file did not give.
        std::vector<float> zeros(4096, 0.0f);
        // Fills up in blocks of at most 4096, both channels from the same zeros, so that the sound
        // keeps its full length and later pieces stay in step.
        while (written < wanted) {
            const int n = int(std::min<int64_t>(wanted - written, int64_t(zeros.size())));
            void* data[2] = {zeros.data(), zeros.data()};
            if (av_audio_fifo_write(fifo.get(), data, n) < 0) return fail(error, "out of memory");
            written += n;
            if (!audio_flush(false, error)) return false;
        }
        return true;
    }

    // Planar stereo samples at the encoder's rate, appended as they are.
    bool samples_put(const float* left, const float* right, int count, std::string* error)
    {
        // Nothing to add counts as success.
        if (count <= 0) return true;
        void* data[2] = {const_cast<float*>(left), const_cast<float*>(right)};
        if (av_audio_fifo_write(fifo.get(), data, count) < count) return fail(error, "out of memory");
        return audio_flush(false, error);
    }

    // Sends the short remainder, then a null frame that makes the encoder give out what it holds
    // back. No sound can be added afterwards, and the movie's trailer must wait for this.
    bool finish(std::string* error)
    {
        if (!audio_flush(true, error)) return false;
        avcodec_send_frame(aenc.get(), nullptr);
        return drain(error);
    }
};

// The sound returned belongs to the caller, who ends it with aac_sound_free. Its track stays in
// `out`, which is not taken over.
AacSound* aac_sound_open(AVFormatContext* out, int sample_rate, std::string* error)
{
    auto sound = std::make_unique<AacSound>();
    sound->out = out;
    if (!sound->open(sample_rate, error)) return nullptr;
    return sound.release();
}

bool aac_sound_file_put(AacSound* sound, const std::string& path, int64_t start, int64_t samples, std::string* error)
{
    return sound->file_sound_put(path, start, samples, error);
}

int aac_sound_rate(const AacSound* sound) { return sound->aenc->sample_rate; }

bool aac_sound_samples_put(AacSound* sound, const float* left, const float* right, int count, std::string* error)
{
    return sound->samples_put(left, right, count, error);
}

// Samples still waiting in the queue for a full frame are not counted until they are sent.
int64_t aac_sound_samples_written(const AacSound* sound) { return sound->audio_samples; }

bool aac_sound_finish(AacSound* sound, std::string* error) { return sound->finish(error); }

void aac_sound_free(AacSound* sound) { delete sound; }

namespace {

// Writes the edited movie: open with the first piece, then pictures and sound piece by piece with
// `offset` moved on after each, then finish. `out` is declared before the sound and so outlives
// it.
class Writer {
public:
    std::string path;
    OutputPtr out;
    CodecPtr venc;
    AVStream* vstream = nullptr;
    std::unique_ptr<AacSound> sound;
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    PacketPtr packet{av_packet_alloc()};
    FramePtr vframe{av_frame_alloc()};
    int64_t video_pts = 0;      // next picture's time, in the output's time scale
    double offset = 0;          // seconds already written

    bool open(const Movie& first, std::string* error)
    {
        AVFormatContext* context = nullptr;
        const AVOutputFormat* guess = av_guess_format(nullptr, path.c_str(), nullptr);
        // Falls back to QuickTime when the path suggests no format, or one that plainly refuses
        // H.264; a format that cannot tell is kept.
        if (!guess || !avformat_query_codec(guess, AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL))
            guess = av_guess_format("mov", nullptr, nullptr);
        int r = avformat_alloc_output_context2(&context, guess, nullptr, path.c_str());
        if (r < 0 || !context) return fail(error, error_text(r));
        out.reset(context);
        // The first piece decides which tracks there are. If it has no sound, or no pictures,
        // those of the later pieces are left out.
        if (first.video_stream >= 0 && !video_open(first, error)) return false;
        if (first.audio_stream >= 0 && !audio_open(first, error)) return false;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        r = avio_open2(&out->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        if (r < 0) return fail(error, error_text(r));
        av_dict_set(&options, "movflags", "+faststart", 0);
        // The pictures keep the first piece's time scale, so that times read before a
        // save still mean the same afterwards.
        if (venc) av_dict_set_int(&options, "video_track_timescale", venc->time_base.den, 0);
        // The tracks are fixed from here on, which is why both were added before this point.
        r = avformat_write_header(out.get(), &options);
        av_dict_free(&options);
        if (r < 0) return fail(error, error_text(r));
        return true;
    }

    bool video_open(const Movie& first, std::string* error)
    {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!encoder) return fail(error, "no H.264 encoder is installed");
        venc.reset(avcodec_alloc_context3(encoder));
        if (!venc || !packet || !vframe) return fail(error, "out of memory");
        venc->width = first.width;
        venc->height = first.height;
        // Halved colour planes need even sides, so an odd size keeps its colour planes whole and
        // its exact size instead.
        venc->pix_fmt = (first.width % 2 || first.height % 2) ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
        venc->time_base = AVRational{1, first.scale};
        const AVRational rate = first.format->streams[first.video_stream]->avg_frame_rate;
        // Tells the encoder the usual rate; the pictures' real times come from their timestamps.
        if (rate.num > 0 && rate.den > 0) venc->framerate = rate;
        // A key frame at least every 12 pictures, so that positioning in the saved movie has
        // little to decode.
        venc->gop_size = 12;
        venc->thread_count = 2;
        // Keeps the packets in showing order, matching the rising times that segment_pictures
        // gives.
        venc->max_b_frames = 0;
        if (out->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "crf", "18", 0);
        int r = avcodec_open2(venc.get(), encoder, &options);
        av_dict_free(&options);
        if (r < 0) return fail(error, error_text(r));
        vstream = avformat_new_stream(out.get(), nullptr);
        if (!vstream) return fail(error, "out of memory");
        vstream->time_base = venc->time_base;
        r = avcodec_parameters_from_context(vstream->codecpar, venc.get());
        if (r < 0) return fail(error, error_text(r));
        vframe->format = venc->pix_fmt;
        vframe->width = venc->width;
        vframe->height = venc->height;
        r = av_frame_get_buffer(vframe.get(), 0);
        if (r < 0) return fail(error, error_text(r));
        return true;
    }

    bool audio_open(const Movie& first, std::string* error)
    {
        // All pieces are converted to the rate of the first piece's sound.
        sound.reset(aac_sound_open(out.get(), first.format->streams[first.audio_stream]->codecpar->sample_rate, error));
        return sound != nullptr;
    }

    // Sound of [in, out) of the segment's file, silence where it has none.
    bool segment_sound(const movie_segment& piece, int32_t scale, std::string* error)
    {
        if (!sound) return true;
        const int rate = aac_sound_rate(sound.get());
        // From the piece's time scale to samples: at scale 600 and rate 48000, a piece from 300 to
        // 900 starts at sample 24000 and gives 48000. The length is passed whatever the file
        // holds, so silence fills the rest.
        return aac_sound_file_put(sound.get(), piece.path, av_rescale(piece.in, rate, scale),
                                  av_rescale(piece.out - piece.in, rate, scale), error);
    }

    bool drain(AVCodecContext* codec, AVStream* stream, std::string* error)
    {
        for (;;) {
            int r = avcodec_receive_packet(codec, packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return fail(error, error_text(r));
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(out.get(), packet.get());
            if (r < 0) return fail(error, error_text(r));
        }
    }

    bool picture_put(const AVFrame* source, int64_t pts, std::string* error)
    {
        int r = av_frame_make_writable(vframe.get());
        if (r < 0) return fail(error, error_text(r));
        // Pieces of another size are stretched to the first piece's size. The cached context
        // serves until a picture with a different size or format arrives.
        SwsContext* next = sws_getCachedContext(sws.release(), source->width, source->height,
                                                AVPixelFormat(source->format), venc->width, venc->height,
                                                venc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        sws.reset(next);
        if (!next) return fail(error, "the movie's pictures cannot be converted");
        sws_scale(next, source->data, source->linesize, 0, source->height, vframe->data, vframe->linesize);
        vframe->pts = pts;
        r = avcodec_send_frame(venc.get(), vframe.get());
        if (r < 0) return fail(error, error_text(r));
        return drain(venc.get(), vstream, error);
    }

    // Pictures of [in, out) of the segment's movie.
    bool segment_pictures(Movie& movie, const movie_segment& piece, std::string* error)
    {
        if (!venc) return true;
        // A piece with sound alone adds no pictures, but write_all still counts its time.
        if (movie.video_stream < 0) return true;
        const int64_t first = movie.frame_at(piece.in);
        if (first < 0) return true;
        // Begins at the key frame before the piece, since the pictures in it may be built on
        // earlier ones.
        if (!movie.seek_to(first, error)) return false;
        while (movie.next_frame()) {
            const int64_t t = movie.time_of(movie.frame->best_effort_timestamp);
            // Pictures ahead of the piece had to be decoded but are not written.
            if (t == AV_NOPTS_VALUE || t < piece.in) {
                av_frame_unref(movie.frame.get());
                continue;
            }
            // The end is not part of the piece, so a picture exactly there belongs to what
            // follows.
            if (t >= piece.out) {
                av_frame_unref(movie.frame.get());
                break;
            }
            // Goes through seconds because each piece may have its own scale. With 2 seconds
            // written, a picture 300 ticks into a piece of scale 600 lands at 2.5 seconds, which
            // is 1500 in an output that also counts in 600ths.
            const double seconds = offset + double(t - piece.in) / movie.scale;
            int64_t pts = int64_t(seconds * venc->time_base.den + 0.5);
            // The encoder needs rising times. Two pictures of a finer scale can round to the same
            // tick; the later one then moves up by one.
            if (pts < video_pts) pts = video_pts;
            const bool ok = picture_put(movie.frame.get(), pts, error);
            av_frame_unref(movie.frame.get());
            if (!ok) return false;
            video_pts = pts + 1;
        }
        return true;
    }

    bool finish(std::string* error)
    {
        if (venc) {
            // The null picture makes the encoder give out what it still holds. Both tracks must be
            // complete before the trailer indexes them.
            avcodec_send_frame(venc.get(), nullptr);
            if (!drain(venc.get(), vstream, error)) return false;
        }
        if (sound && !aac_sound_finish(sound.get(), error)) return false;
        int r = av_write_trailer(out.get());
        if (r < 0) return fail(error, error_text(r));
        // The last buffered bytes go out here, so the result counts as much as the trailer's.
        r = avio_closep(&out->pb);
        if (r < 0) return fail(error, error_text(r));
        return true;
    }
};

bool write_all(const std::vector<movie_segment>& segments, const std::string& path, std::string* error)
{
    if (segments.empty()) return fail(error, "the movie is empty");
    std::vector<std::unique_ptr<Movie>> movies;
    for (const movie_segment& piece : segments) {
        // Each piece gets its own Movie, even when two use the same file, so their positions do
        // not disturb each other. All are opened and checked before the output file is created.
        auto movie = std::make_unique<Movie>();
        std::string why;
        if (!movie->open(piece.path, &why)) return fail(error, piece.path + ": " + why);
        // Times are in the piece's own scale. An empty piece, with both times equal, is allowed.
        if (piece.in < 0 || piece.out < piece.in) return fail(error, "a piece of the movie has no valid times");
        movies.push_back(std::move(movie));
    }
    Writer writer;
    writer.path = path;
    if (!writer.packet || !writer.vframe) return fail(error, "out of memory");
    if (!writer.open(*movies.front(), error)) return false;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (!writer.segment_pictures(*movies[i], segments[i], error)) return false;
        if (!writer.segment_sound(segments[i], movies[i]->scale, error)) return false;
        // Adds the length asked for, not what was written, so a piece with missing pictures does
        // not pull the later ones forward.
        writer.offset += double(segments[i].out - segments[i].in) / movies[i]->scale;
    }
    return writer.finish(error);
}

} // namespace

bool movie_write(const std::vector<movie_segment>& segments, const std::string& path, std::string* error)
{
    library_quiet();
    std::string why;
    // The Writer lives inside write_all, so the output is closed again by the time the file is
    // removed below.
    if (write_all(segments, path, &why)) return true;
    std::remove(path.c_str());
    return fail(error, why.empty() ? "the movie cannot be written" : why);
}

} // namespace pl
