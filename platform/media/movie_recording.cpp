// Recording movies over FFmpeg: pictures handed one by one, encoded into a QuickTime
// file at an exact frame rate, with a soundtrack's sound copied in.
#include "pl_media.h"
#include "media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace pl {

namespace {

// The encoders a QuickTime movie holds that the recorder offers, by the codec types a
// stored compression choice names.
struct encoder_row {
    // The four characters stand in reading order from the top byte down, so avc1 is 0x61766331,
    // and a three-letter type is filled up with a trailing space.
    uint32_t codec_type;
    const char* encoder;
    bool lossless;
    bool depth_choice;  // millions of colours, or millions with alpha
};
// The rows are offered in this order by movie_encoders. The encoder names are also compared as
// text in MovieRecorder::open to pick the pixel format and quality, so a renamed or added row has
// to be followed up there.
constexpr encoder_row kEncoders[] = {
    {0x61766331u /* avc1 */, "libx264", false, false},
    {0x726C6520u /* rle  */, "qtrle", true, true},
    {0x706E6720u /* png  */, "png", true, true},
    {0x6A706567u /* jpeg */, "mjpeg", false, false},
};

// The match is exact and case-sensitive. An unknown or empty name gives null, which open reports
// as an encoder that is not installed.
const encoder_row* encoder_row_of(const std::string& name)
{
    for (const encoder_row& row : kEncoders)
        if (name == row.encoder) return &row;
    return nullptr;
}

} // namespace

// Turns a decimal rate into a fraction. 29.97 times 1.001 is 29.99997, close enough to 30, so it
// becomes 30000/1001; 25 times 1.001 is 25.025, too far from a whole number, so it goes on to
// av_d2q and becomes 25/1.
movie_rate movie_rate_exact(double frames_per_second)
{
    movie_rate rate;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // rates.
    if (!(frames_per_second > 0) || !std::isfinite(frames_per_second)) return rate;
    // The broadcast rates (29.97, 59.94, 23.976) are whole numbers slowed by 1000/1001.
    const double slowed = frames_per_second * 1.001;
    const double whole = std::round(slowed);
    // The last test keeps a slow whole rate whole: 1 frame a second gives 1.001, which can pass as
    // close to 1, but the rate itself already is 1.
    if (whole >= 1 && std::fabs(slowed - whole) < 1e-3 && std::fabs(frames_per_second - whole) > 1e-3) {
        rate.numerator = int64_t(whole) * 1000;
        rate.denominator = 1001;
        return rate;
    }
    // Numerator and denominator are each held to 1 << 20, so 12.5 becomes 25/2. A rate too small
    // or too large for that may come back with a zero part, which the next test catches.
    const AVRational q = av_d2q(frames_per_second, 1 << 20);
    if (q.num <= 0 || q.den <= 0) return rate;
    rate.numerator = q.num;
    rate.denominator = q.den;
    return rate;
}

std::vector<movie_encoder_choice> movie_encoders()
{
    std::vector<movie_encoder_choice> out;
    // Null when this FFmpeg has no QuickTime writer; each row is then skipped and the list comes
    // back empty.
    const AVOutputFormat* mov = av_guess_format("mov", nullptr, nullptr);
    for (const encoder_row& row : kEncoders) {
        const AVCodec* codec = avcodec_find_encoder_by_name(row.encoder);
        // The query answers 1 for yes, 0 for no and a negative code when the format cannot tell,
        // so an undecided answer leaves the encoder out.
        if (!codec || !mov || avformat_query_codec(mov, codec->id, FF_COMPLIANCE_NORMAL) != 1) continue;
        movie_encoder_choice choice;
        choice.codec_type = row.codec_type;
        choice.name = row.encoder;
        choice.description = codec->long_name ? codec->long_name : row.encoder;
        choice.lossless = row.lossless;
        choice.depth_choice = row.depth_choice;
        out.push_back(choice);
    }
    return out;
}

// Looks at the table alone, so the name may belong to an encoder this FFmpeg lacks; opening the
// recording then reports it. An unknown type gives an empty string.
std::string movie_encoder_for_codec_type(uint32_t codec_type)
{
    for (const encoder_row& row : kEncoders)
        if (row.codec_type == codec_type) return row.encoder;
    return std::string();
}

// One recording: open, then picture_put for each picture, then finish. Members are destroyed in
// reverse order of declaration, so `out` must stay ahead of `aac`, which holds a plain pointer to
// it and to a stream it owns.
struct MovieRecorder {
    struct OutputDeleter {
        void operator()(AVFormatContext* f) const
        {
            if (!f) return;
            // avformat_free_context does not close the file, so that comes first. After a
            // completed finish pb is already null and this step is skipped.
            if (f->pb) avio_closep(&f->pb);
            avformat_free_context(f);
        }
    };
    struct CodecDeleter {
        void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    };
    struct FrameDeleter {
        void operator()(AVFrame* f) const { av_frame_free(&f); }
    };
    struct PacketDeleter {
        void operator()(AVPacket* p) const { av_packet_free(&p); }
    };
    struct SwsDeleter {
        void operator()(SwsContext* s) const { sws_freeContext(s); }
    };
    struct InputDeleter {
        void operator()(AVFormatContext* f) const { media_input_close(f); }
    };
    struct AacDeleter {
        void operator()(AacSound* s) const { aac_sound_free(s); }
    };

    std::string path;
    movie_recording_settings settings;
    std::unique_ptr<AVFormatContext, OutputDeleter> out;
    std::unique_ptr<AVCodecContext, CodecDeleter> encoder;
    // A failed allocation cannot be reported from an initializer, so open checks both this and the
    // packet before anything else.
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    std::unique_ptr<AVFormatContext, InputDeleter> sound;
    std::unique_ptr<AacSound, AacDeleter> aac;  // a soundtrack the movie cannot hold as it is
    // Both streams belong to `out` and are freed with it.
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    // The stream's index in the soundtrack file, not in the movie being written.
    int sound_stream = -1;
    int32_t width = 0, height = 0;  // the pictures handed in
    // The next picture's number. It doubles as the count of pictures taken and, in sound_copy, as
    // the measure of how much sound is needed.
    int64_t next_pts = 0;
    bool header_written = false;

    // The steps depend on each other: the encoder is opened before its parameters are copied to
    // the stream, and both tracks exist before the header is written. On failure the half-built
    // state stays for movie_recording_cancel to clear away.
    bool open(std::string* error)
    {
        if (!frame || !packet) return media_fail(error, "out of memory");
        const encoder_row* row = encoder_row_of(settings.encoder);
        const AVCodec* codec = row ? avcodec_find_encoder_by_name(row->encoder) : nullptr;
        if (!codec) return media_fail(error, "the movie encoder \"" + settings.encoder + "\" is not installed");
        if (settings.rate.numerator <= 0 || settings.rate.denominator <= 0)
            return media_fail(error, "the movie's frame rate is not positive");
        AVFormatContext* context = nullptr;
        int r = avformat_alloc_output_context2(&context, nullptr, "mov", path.c_str());
        if (r < 0 || !context) return media_fail(error, media_error_text(r));
        out.reset(context);

        encoder.reset(avcodec_alloc_context3(codec));
        if (!encoder) return media_fail(error, "out of memory");
        // Formats that halve the colour planes need an even size: an odd picture is
        // padded by one row or column, repeated from its edge.
        AVPixelFormat format = AV_PIX_FMT_YUV420P;
        // A depth of 32 keeps alpha; any other depth is written as 24-bit colour. The two lossless
        // encoders want the alpha byte in different places, hence ARGB here and RGBA for png.
        if (settings.encoder == "qtrle") format = settings.depth == 32 ? AV_PIX_FMT_ARGB : AV_PIX_FMT_RGB24;
        if (settings.encoder == "png") format = settings.depth == 32 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
        if (settings.encoder == "mjpeg") format = AV_PIX_FMT_YUVJ420P;
        const bool halves = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
        // Rounds up to even: 641 becomes 642 while 640 stays. The size handed in is kept in
        // `width`, and pad_edges fills the difference.
        encoder->width = halves ? (width + 1) & ~1 : width;
        encoder->height = halves ? (height + 1) & ~1 : height;
        encoder->pix_fmt = format;
        // One tick of the time base is one frame: 30000/1001 frames a second is a time
        // base of 1001/30000.
        encoder->time_base = AVRational{int(settings.rate.denominator), int(settings.rate.numerator)};
        encoder->framerate = AVRational{int(settings.rate.numerator), int(settings.rate.denominator)};
        // Zero or less leaves the encoder's own key frame spacing.
        if (settings.key_frame_interval > 0) encoder->gop_size = settings.key_frame_interval;
        // Without B-frames the packets come out in the order the pictures went in.
        encoder->max_b_frames = 0;
        encoder->thread_count = 2;
        // QuickTime keeps the codec's headers in the track description instead of in the pictures,
        // and the encoder must know this before it is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        const int32_t quality = std::clamp(settings.quality, 0, 1024);
        if (settings.encoder == "libx264") {
            av_dict_set(&options, "preset", "veryfast", 0);
            // Quality 1024 is lossless (0); 512, the normal quality, is 20.
            av_dict_set_int(&options, "crf", 40 - int64_t(quality) * 40 / 1024, 0);
        } else if (settings.encoder == "mjpeg") {
            // Makes the encoder hold a fixed quantiser taken from global_quality instead of aiming
            // at a bit rate.
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            // Maps quality onto quantisers from 31 (worst) to 2 (best): 0 gives 31, 512 gives 31 -
            // 14 = 17 and 1024 gives 2.
            encoder->global_quality = FF_QP2LAMBDA * (31 - quality * 29 / 1024);
            encoder->color_range = AVCOL_RANGE_JPEG;
        }
        r = avcodec_open2(encoder.get(), codec, &options);
        // avcodec_open2 takes out the options it used and leaves the rest, so the dictionary is
        // freed whatever the result.
        av_dict_free(&options);
        if (r < 0) return media_fail(error, media_error_text(r));
        video = avformat_new_stream(out.get(), nullptr);
        if (!video) return media_fail(error, "out of memory");
        video->time_base = encoder->time_base;
        video->avg_frame_rate = encoder->framerate;
        r = avcodec_parameters_from_context(video->codecpar, encoder.get());
        if (r < 0) return media_fail(error, media_error_text(r));
        // Format and size must be set before av_frame_get_buffer, which works out the planes from
        // them.
        frame->format = encoder->pix_fmt;
        frame->width = encoder->width;
        frame->height = encoder->height;
        r = av_frame_get_buffer(frame.get(), 0);
        if (r < 0) return media_fail(error, media_error_text(r));
        // Comes before the header because it may add a track. It reports nothing: a soundtrack
        // that fails here does not stop the recording.
        if (!settings.sound_path.empty()) sound_open();

        AVDictionary* io = nullptr;
        av_dict_set(&io, "protocol_whitelist", "file", 0);
        // The file is created this late so that a failure in the steps above does not touch what
        // is at the path; movie_recording_cancel goes by pb to tell the two cases apart.
        r = avio_open2(&out->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, &io);
        av_dict_free(&io);
        if (r < 0) return media_fail(error, media_error_text(r));
        AVDictionary* header = nullptr;
        // Has the trailer move the index in front of the picture data, which takes a second pass
        // over the file at the end.
        if (settings.index_first) av_dict_set(&header, "movflags", "+faststart", 0);
        // The track counts in frames of the exact rate.
        av_dict_set_int(&header, "video_track_timescale", int64_t(settings.rate.numerator), 0);
        // The muxer may replace the streams' time bases here, so packets are rescaled to the
        // stream's own base later on.
        r = avformat_write_header(out.get(), &header);
        av_dict_free(&header);
        if (r < 0) return media_fail(error, media_error_text(r));
        header_written = true;
        return true;
    }

    // The soundtrack's sound goes in as it is when a movie holds it, else encoded again
    // as AAC; one that cannot be opened, or has no sound, leaves the movie silent.
    void sound_open()
    {
        std::string ignored;
        sound.reset(media_input_open(settings.sound_path, &ignored));
        if (!sound) return;
        const int index = av_find_best_stream(sound.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0) {
            sound.reset();
            return;
        }
        if (avformat_query_codec(out->oformat, sound->streams[index]->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
            // Adds the AAC track to the movie now. The input is closed straight away because
            // aac_sound_file_put opens the path again by itself.
            aac.reset(aac_sound_open(out.get(), sound->streams[index]->codecpar->sample_rate, &ignored));
            sound.reset();
            return;
        }
        audio = avformat_new_stream(out.get(), nullptr);
        if (!audio || avcodec_parameters_copy(audio->codecpar, sound->streams[index]->codecpar) < 0) {
            sound.reset();
            audio = nullptr;
            return;
        }
        // The tag comes from the source's container and may mean nothing in QuickTime; zero lets
        // the muxer choose its own.
        audio->codecpar->codec_tag = 0;
        audio->time_base = sound->streams[index]->time_base;
        sound_stream = index;
    }

    bool drain(std::string* error)
    {
        for (;;) {
            int r = avcodec_receive_packet(encoder.get(), packet.get());
            // Both are normal ends: the encoder wants another picture, or it has given its last
            // packet after the null frame sent by finish.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return media_fail(error, media_error_text(r));
            // The encoder counts in frames and the track in finer ticks: at 30000/1001 on a
            // 1/30000 track, picture 2 moves to 2002 and lasts 1001.
            av_packet_rescale_ts(packet.get(), encoder->time_base, video->time_base);
            packet->duration = av_rescale_q(1, encoder->time_base, video->time_base);
            packet->stream_index = video->index;
            // The muxer takes over the packet's data and leaves the packet blank, so it can be
            // filled again without an unref.
            r = av_interleaved_write_frame(out.get(), packet.get());
            if (r < 0) return media_fail(error, media_error_text(r));
        }
    }

    bool picture_put(const still_image& picture, std::string* error)
    {
        // Pictures are four bytes a pixel, so 640 by 480 needs rows of at least 2560 bytes and
        // 1228800 bytes in all. The row test comes before the cast to size_t, which a negative row
        // length would turn into a huge number.
        if (picture.width != width || picture.height != height || picture.row_bytes < 4 * width ||
            picture.pixels.size() < size_t(picture.row_bytes) * size_t(height))
            return media_fail(error, "the picture does not have the movie's size");
        // The encoder may still refer to the previous picture's buffer; this gives the frame a new
        // one in that case, so that a picture already sent is not overwritten.
        int r = av_frame_make_writable(frame.get());
        if (r < 0) return media_fail(error, media_error_text(r));
        // The call either hands back the old context or frees it and makes another, so the pointer
        // gives up ownership first and takes the result.
        SwsContext* next = sws_getCachedContext(sws.release(), width, height, AV_PIX_FMT_ARGB, width, height,
                                                encoder->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        sws.reset(next);
        if (!next) return media_fail(error, "the picture cannot be converted for the movie");
        const uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {picture.row_bytes, 0, 0, 0};
        sws_scale(next, planes, strides, 0, height, frame->data, frame->linesize);
        if (encoder->width > width || encoder->height > height) pad_edges();
        frame->pts = next_pts++;
        r = avcodec_send_frame(encoder.get(), frame.get());
        if (r < 0) return media_fail(error, media_error_text(r));
        return drain(error);
    }

    // Repeats the last column and row into the padding of an odd-sized picture.
    void pad_edges()
    {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
        for (int plane = 0; plane < 3; ++plane) {
            const int shift_x = plane ? d->log2_chroma_w : 0, shift_y = plane ? d->log2_chroma_h : 0;
            // Rounded up, so a 641 wide picture has 641 of 642 luma columns but 321 of 321 chroma
            // columns: just the luma plane needs filling.
            const int w = AV_CEIL_RSHIFT(width, shift_x), h = AV_CEIL_RSHIFT(height, shift_y);
            const int full_w = AV_CEIL_RSHIFT(frame->width, shift_x), full_h = AV_CEIL_RSHIFT(frame->height, shift_y);
            uint8_t* data = frame->data[plane];
            const int stride = frame->linesize[plane];
            for (int y = 0; y < h; ++y)
                for (int x = w; x < full_w; ++x) data[y * stride + x] = data[y * stride + w - 1];
            // Runs after the columns are filled and copies whole rows, which also fills the
            // corner.
            for (int y = h; y < full_h; ++y) std::copy_n(data + (h - 1) * stride, full_w, data + y * stride);
        }
    }

    // The soundtrack's packets from the start time on, for as long as the pictures last.
    bool sound_copy(std::string* error)
    {
        if (aac) {
            const int rate = aac_sound_rate(aac.get());
            const int64_t start = av_rescale(settings.sound_start_microseconds, rate, 1000000);
            // The pictures' length in samples: 300 frames at 30000/1001 last 10.01 seconds, which
            // is 480480 samples at 48000.
            const int64_t length = av_rescale_q(next_pts, encoder->time_base, AVRational{1, rate});
            return aac_sound_file_put(aac.get(), settings.sound_path, start, length, error) &&
                   aac_sound_finish(aac.get(), error);
        }
        if (!sound || !audio) return true;
        AVStream* from = sound->streams[sound_stream];
        const int64_t start = av_rescale_q(settings.sound_start_microseconds, AVRational{1, 1000000}, from->time_base);
        const int64_t length = av_rescale_q(next_pts, encoder->time_base, from->time_base);
        // Lands at or before the start; the packets that come too early are dropped in the loop.
        if (start > 0) av_seek_frame(sound.get(), sound_stream, start, AVSEEK_FLAG_BACKWARD);
        while (av_read_frame(sound.get(), packet.get()) >= 0) {
            if (packet->stream_index != sound_stream || packet->pts == AV_NOPTS_VALUE) {
                av_packet_unref(packet.get());
                continue;
            }
            const int64_t at = packet->pts - start;
            if (at >= length) {
                av_packet_unref(packet.get());
                break;
            }
            // Drops a packet that ends by the start but keeps one that reaches across it. With a
            // start of 1000, a packet at 500 lasting 1024 ends at 524 after the start, so it stays
            // and is moved to 0.
            if (at + std::max<int64_t>(packet->duration, 0) <= 0) {
                av_packet_unref(packet.get());
                continue;
            }
            packet->pts = std::max<int64_t>(at, 0);
            packet->dts = packet->pts;
            av_packet_rescale_ts(packet.get(), from->time_base, audio->time_base);
            packet->stream_index = audio->index;
            // The byte position belonged to the source file; -1 marks it unknown.
            packet->pos = -1;
            const int r = av_interleaved_write_frame(out.get(), packet.get());
            if (r < 0) return media_fail(error, media_error_text(r));
        }
        return true;
    }

    // The encoder is emptied first, then the sound is added, since its length follows from the
    // final picture count, and the trailer comes last because it indexes both tracks.
    bool finish(std::string* error)
    {
        int r = avcodec_send_frame(encoder.get(), nullptr);
        if (r < 0 && r != AVERROR_EOF) return media_fail(error, media_error_text(r));
        if (!drain(error)) return false;
        if (!sound_copy(error)) return false;
        r = av_write_trailer(out.get());
        if (r < 0) return media_fail(error, media_error_text(r));
        // Closing writes out what is still buffered, so a full disk may show up just here. It also
        // nulls pb, which keeps the deleter from closing twice.
        r = avio_closep(&out->pb);
        if (r < 0) return media_fail(error, media_error_text(r));
        return true;
    }
};

// The caller owns the recorder returned and ends it with movie_recording_close or
// movie_recording_cancel, both of which delete it.
MovieRecorder* movie_recording_open(const std::string& path, int32_t width, int32_t height,
                                    const movie_recording_settings& settings, std::string* error)
{
    av_log_set_level(AV_LOG_ERROR);
    // Multiplied in 64 bits, as two large 32-bit sides would overflow.
    if (width <= 0 || height <= 0 || int64_t(width) * height > still_image_pixels_max) {
        media_fail(error, "the movie's picture size is not allowed");
        return nullptr;
    }
    auto recorder = std::make_unique<MovieRecorder>();
    recorder->path = path;
    recorder->settings = settings;
    recorder->width = width;
    recorder->height = height;
    if (!recorder->open(error)) {
        movie_recording_cancel(recorder.release());
        return nullptr;
    }
    return recorder.release();
}

bool movie_recording_frame(MovieRecorder* recorder, const still_image& picture, std::string* error)
{
    if (!recorder) return media_fail(error, "no movie is being recorded");
    return recorder->picture_put(picture, error);
}

int64_t movie_recording_frame_count(const MovieRecorder* recorder) { return recorder ? recorder->next_pts : 0; }

// The recorder is gone afterwards whatever the result. The path is copied first because it lives
// in the recorder, and a file that could not be finished is removed once deletion has closed it.
bool movie_recording_close(MovieRecorder* recorder, std::string* error)
{
    if (!recorder) return media_fail(error, "no movie is being recorded");
    const bool done = recorder->finish(error);
    const std::string path = recorder->path;
    delete recorder;
    if (!done) std::remove(path.c_str());
    return done;
}

void movie_recording_cancel(MovieRecorder* recorder)
{
    if (!recorder) return;
    const std::string path = recorder->path;
    // Read before the recorder is deleted. Without an open output this recording has written
    // nothing, and a file already at the path is left in place.
    const bool started = recorder->out && recorder->out->pb;
    delete recorder;
    if (started) std::remove(path.c_str());
}

} // namespace pl
