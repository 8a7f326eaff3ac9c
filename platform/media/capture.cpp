// Video capture over FFmpeg's device layer (libavdevice): one reading thread per device,
// the preview scaled with swscale, the recording encoded as H.264 and AAC into a
// QuickTime file.
#include "pl_capture.h"
#include "media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace pl {

namespace {

using clock_type = std::chrono::steady_clock;

// Guards the two test graphs below. While a camera graph is set, the device lists hold test
// sources only.
std::mutex g_test_mutex;
std::string g_test_camera;
std::string g_test_sound;

// FFmpeg finds the device inputs by name only once they are registered, so listed and source_open
// both call this before av_find_input_format.
void devices_register()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // FFmpeg's own chatter stays out of the program's output, as for movies.
        av_log_set_level(AV_LOG_ERROR);
        avdevice_register_all();
    });
}

bool ends_with(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The devices FFmpeg lists for one of its inputs.
std::vector<capture_device> listed(const char* format_name)
{
    std::vector<capture_device> out;
    devices_register();
    const AVInputFormat* format = av_find_input_format(format_name);
    if (!format) return out;
    AVDeviceInfoList* list = nullptr;
    // A negative answer, as from an input that cannot list its devices, leaves the result empty
    // and is not reported as an error.
    if (avdevice_list_input_sources(format, nullptr, nullptr, &list) >= 0 && list) {
        for (int i = 0; i < list->nb_devices; ++i) {
            const AVDeviceInfo* device = list->devices[i];
            if (!device || !device->device_name) continue;
            const std::string url = device->device_name;
            std::string name = device->device_description && device->device_description[0]
                                   ? device->device_description
                                   : url;
            out.push_back({format_name, url, name});
        }
    }
    avdevice_free_list_devices(&list);
    return out;
}

// FFmpeg calls this while it waits on a device. Answering 1 once quit is set breaks off a blocked
// open or read, which lets the reading thread end and be joined.
int interrupted(void* quit)
{
    return static_cast<std::atomic<bool>*>(quit)->load() ? 1 : 0;
}

// One device being read.
struct Source {
    AVFormatContext* in = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;
    std::string name;
    std::thread thread;

    // The thread must be joined before the decoder and input are freed, since run uses both until
    // it returns. While the device still delivers, quit has to be set first or the join waits on.
    // There is no destructor to do this, so whoever drops a Source calls close; it also copes with
    // one that was only partly opened.
    void close()
    {
        if (thread.joinable()) thread.join();
        avcodec_free_context(&decoder);
        if (in) avformat_close_input(&in);
    }
};

// Takes over the options: they are freed on each way out, so the caller must not free them. After
// a failure the source may already hold an input or a decoder, and the caller has to call close on
// it.
bool source_open(Source& source, const capture_device& device, AVDictionary* options, AVMediaType type,
                 std::atomic<bool>* quit, std::string* error)
{
    devices_register();
    source.name = device.name;
    const std::string what = (type == AVMEDIA_TYPE_VIDEO ? "the camera \u201C" : "the sound input \u201C") + device.name +
                             "\u201D";
    const AVInputFormat* format = av_find_input_format(device.format.c_str());
    if (!format) {
        av_dict_free(&options);
        return media_fail(error, what + " cannot be opened: this FFmpeg has no \"" + device.format + "\" input");
    }
    AVFormatContext* in = avformat_alloc_context();
    if (!in) {
        av_dict_free(&options);
        return media_fail(error, "out of memory");
    }
    // Set before the opening, so that a wait inside avformat_open_input can be broken off as well.
    // The flag is used for as long as the input lives and must outlast it.
    in->interrupt_callback = AVIOInterruptCB{interrupted, quit};
    int r = avformat_open_input(&in, device.url.c_str(), format, &options);  // frees `in` on failure
    av_dict_free(&options);
    if (r < 0) return media_fail(error, what + " cannot be opened: " + media_error_text(r));
    // Stored only after the open succeeded; from here on, close frees the input, whichever later
    // step fails.
    source.in = in;
    source.stream = av_find_best_stream(in, type, -1, -1, nullptr, 0);
    if (source.stream < 0)
        return media_fail(error, what + (type == AVMEDIA_TYPE_VIDEO ? " gives no pictures" : " gives no sound"));
    const AVCodecParameters* parameters = in->streams[source.stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return media_fail(error, what + " sends what cannot be decoded");
    source.decoder = avcodec_alloc_context3(codec);
    if (!source.decoder) return media_fail(error, "out of memory");
    r = avcodec_parameters_to_context(source.decoder, parameters);
    if (r >= 0) r = avcodec_open2(source.decoder, codec, nullptr);
    if (r < 0) return media_fail(error, what + " cannot be opened: " + media_error_text(r));
    return true;
}

constexpr int kTimeBase = 1000;  // recorded pictures are stamped in milliseconds

// A recording in progress: the file, its picture encoder and its sound.
struct Recording {
    std::string path;
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* video_stream = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    AacSound* sound = nullptr;
    SwrContext* resample = nullptr;
    // The input form the resampler was built for; sound_put builds a new one when a frame differs
    // in any of the three.
    int resample_rate = 0, resample_format = -1, resample_channels = 0;
    bool header_written = false;
    // Starts below zero so that a first picture at 0 ms keeps its time.
    int64_t last_pts = -1;
    int64_t pictures = 0;
    // The first error met while recording. Once it is set, picture_put and sound_put do nothing
    // more, and finish reports it and removes the file.
    std::string failure;

    // The sound goes first because it was opened on this output. The output's file is closed
    // separately, as avformat_free_context does not do it; the streams, video_stream among them,
    // are freed with the context.
    ~Recording()
    {
        aac_sound_free(sound);
        swr_free(&resample);
        sws_freeContext(scale);
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        if (out) {
            if (out->pb) avio_closep(&out->pb);
            avformat_free_context(out);
        }
    }

    // Moves the finished packets from the picture encoder to the file. EAGAIN means the encoder
    // wants another picture first, and EOF that it has been flushed; both are the normal end of
    // the loop.
    bool drain(std::string* error)
    {
        for (;;) {
            int r = avcodec_receive_packet(video, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return media_fail(error, media_error_text(r));
            // The muxer may change the stream's time base when it writes the header, so times are
            // converted for each packet. With a stream base of 1/16000, a picture at 40 ms gets
            // 640.
            av_packet_rescale_ts(packet, video->time_base, video_stream->time_base);
            packet->stream_index = video_stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next round without an unref.
            r = av_interleaved_write_frame(out, packet);
            if (r < 0) return media_fail(error, media_error_text(r));
        }
    }

    // Scales one camera picture into the reused frame and encodes it at pts milliseconds.
    // Capture::picture calls it with the capture's mutex held, which keeps the sound thread from
    // writing to the same output meanwhile.
    void picture_put(const AVFrame* frame, int64_t pts)
    {
        if (!failure.empty()) return;
        // Returns the same context while sizes and formats stay as they were, and replaces it when
        // the camera changes them in mid-recording.
        scale = sws_getCachedContext(scale, frame->width, frame->height, AVPixelFormat(frame->format), video->width,
                                     video->height, video->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) {
            failure = "the camera's pictures cannot be converted";
            return;
        }
        // The encoder may still hold a reference to the previous picture's buffer. This gives the
        // frame a buffer of its own in that case; without it, the scaling would overwrite a
        // picture still being encoded.
        int r = av_frame_make_writable(picture);
        if (r < 0) {
            failure = media_error_text(r);
            return;
        }
        sws_scale(scale, frame->data, frame->linesize, 0, frame->height, picture->data, picture->linesize);
        // Two pictures in one millisecond still get times of their own.
        if (pts <= last_pts) pts = last_pts + 1;
        // Times must rise strictly for the encoder: pictures arriving at 40, 40 and 41 ms are
        // stamped 40, 41 and 42.
        last_pts = pts;
        picture->pts = pts;
        r = avcodec_send_frame(video, picture);
        if (r < 0) {
            failure = media_error_text(r);
            return;
        }
        if (!drain(&failure)) return;
        ++pictures;
    }

    // Converts one decoded frame to two planes of float samples at the AAC encoder's rate and
    // hands them on. Without a sound track it does nothing.
    void sound_put(const AVFrame* frame)
    {
        if (!failure.empty() || !sound) return;
        const int rate = aac_sound_rate(sound);
        if (!resample || resample_rate != frame->sample_rate || resample_format != frame->format ||
            resample_channels != frame->ch_layout.nb_channels) {
            // The old resampler goes with whatever samples it still held, since it cannot take
            // input of another form.
            swr_free(&resample);
            AVChannelLayout stereo;
            av_channel_layout_default(&stereo, 2);
            int r = swr_alloc_set_opts2(&resample, &stereo, AV_SAMPLE_FMT_FLTP, rate,
                                        const_cast<AVChannelLayout*>(&frame->ch_layout),
                                        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
            if (r >= 0) r = swr_init(resample);
            if (r < 0) {
                failure = "the sound cannot be converted: " + media_error_text(r);
                return;
            }
            resample_rate = frame->sample_rate;
            resample_format = frame->format;
            resample_channels = frame->ch_layout.nb_channels;
        }
        // An upper bound that also counts samples the resampler kept from earlier frames; the
        // number really written is n, which may be smaller or zero.
        const int room = swr_get_out_samples(resample, frame->nb_samples);
        if (room <= 0) return;
        std::vector<float> left(static_cast<size_t>(room)), right(static_cast<size_t>(room));
        uint8_t* planes[2] = {reinterpret_cast<uint8_t*>(left.data()), reinterpret_cast<uint8_t*>(right.data())};
        const int n = swr_convert(resample, planes, room, const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
        if (n > 0) aac_sound_samples_put(sound, left.data(), right.data(), n, &failure);
    }

    // Ends the file, and must come after the last picture_put and sound_put. Both encoders are
    // emptied before the trailer, because the trailer holds the index of all that was written. Any
    // failure, an earlier one or one met here, removes the file, so what remains on disk after
    // finish is a complete movie.
    bool finish(std::string* error)
    {
        bool done = failure.empty();
        if (!done) media_fail(error, failure);
        if (done && video) {
            // A null frame tells the encoder that no more pictures follow; drain then gets the
            // packets it held back, until EOF.
            avcodec_send_frame(video, nullptr);
            done = drain(error);
        }
        if (done && sound) done = aac_sound_finish(sound, error);
        if (done && pictures == 0) done = media_fail(error, "no picture was recorded");
        if (done) {
            const int r = av_write_trailer(out);
            if (r < 0) done = media_fail(error, media_error_text(r));
        }
        // The file is closed on failure too, before it is removed. A failed close counts as an
        // error, because buffered data may be written only then.
        if (out && out->pb) {
            const int r = avio_closep(&out->pb);
            if (done && r < 0) done = media_fail(error, media_error_text(r));
        }
        if (!done) std::remove(path.c_str());
        return done;
    }
};

} // namespace

// One camera and, if there is one, a sound input, each read by its own thread in run. Picture
// size, rate, names and has_sound are set by capture_open before the threads start and do not
// change afterwards, so they are read without the lock.
class Capture {
public:
    // Both flags are atomic because the reading threads look at them without taking the mutex.
    std::atomic<bool> quit{false};
    std::atomic<bool> paused{false};
    Source camera;
    Source sound;
    bool has_sound = false;
    capture_size picture_size;
    int32_t frames_per_second = 30;

    // What the threads and the caller share.
    mutable std::mutex mutex;
    capture_size preview_size;
    std::vector<uint8_t> preview;
    capture_size preview_made;
    // Goes up by one with each preview made; a caller compares it with the number it saw last to
    // learn whether there is a new one.
    uint64_t preview_serial = 0;
    std::unique_ptr<Recording> recording;
    clock_type::time_point record_start;
    clock_type::duration record_paused{0};
    clock_type::time_point pause_start;
    std::vector<std::string> failures;
    int64_t recorded_samples = 0;

    void failed(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        failures.push_back(text);
    }

    // Milliseconds of recording so far, without the time spent paused.
    int64_t record_time() const
    {
        const clock_type::duration d = clock_type::now() - record_start - record_paused;
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }

    // Serves the preview first, then the recording, from the same decoded frame. The scale context
    // and scratch buffer belong to the calling thread and are kept from picture to picture.
    void picture(const AVFrame* frame, SwsContext** preview_scale, std::vector<uint8_t>* scratch)
    {
        capture_size size;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Copied so that the scaling below runs without the lock and capture_preview_get need
            // not wait for it. The wanted size may change meanwhile, which is why preview_made
            // records the size really used.
            size = preview_size;
        }
        if (size.width > 0 && size.height > 0) {
            *preview_scale = sws_getCachedContext(*preview_scale, frame->width, frame->height,
                                                  AVPixelFormat(frame->format), size.width, size.height,
                                                  AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (*preview_scale) {
                scratch->resize(size_t(size.width) * size_t(size.height) * 4);
                uint8_t* planes[4] = {scratch->data(), nullptr, nullptr, nullptr};
                int strides[4] = {size.width * 4, 0, 0, 0};
                sws_scale(*preview_scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
                std::lock_guard<std::mutex> lock(mutex);
                // Swapping hands over the new pixels without copying them under the lock, and the
                // old buffer becomes scratch for the next picture.
                preview.swap(*scratch);
                preview_made = size;
                ++preview_serial;
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Encoding stays under the lock, so capture_record_stop cannot take the recording away in
        // the middle of a picture. The stamp is the time the picture gets here, not the device's
        // own.
        if (recording) recording->picture_put(frame, record_time());
    }

    void sound_frame(const AVFrame* frame)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!recording) return;
        recording->sound_put(frame);
        // Counts samples per channel at the input's own rate, before resampling: two seconds at
        // 48000 Hz add 96000, whether mono or stereo.
        recorded_samples += frame->nb_samples;
    }

    // Reads one device until it ends or the capture closes.
    void run(Source* source, bool pictures)
    {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* preview_scale = nullptr;
        std::vector<uint8_t> scratch;
        const std::string what = (pictures ? "the camera \u201C" : "the sound input \u201C") + source->name + "\u201D";
        while (packet && frame && !quit) {
            int r = av_read_frame(source->in, packet);
            // The device has nothing ready yet; the short sleep keeps the loop from using a whole
            // processor while it waits.
            if (r == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (r < 0) {
                // A read broken off by capture_close also ends in an error, and that one is not to
                // be reported.
                if (!quit)
                    failed(what + " stopped: " +
                           (r == AVERROR_EOF ? std::string("it sends nothing more") : media_error_text(r)));
                break;
            }
            if (packet->stream_index != source->stream) {
                av_packet_unref(packet);
                continue;
            }
            r = avcodec_send_packet(source->decoder, packet);
            // The decoder keeps its own reference to the data, so the packet can be emptied
            // whether or not it was accepted.
            av_packet_unref(packet);
            if (r < 0 && r != AVERROR(EAGAIN)) {
                failed(what + " sends what cannot be decoded: " + media_error_text(r));
                break;
            }
            // One packet may give no frame or several, so the decoder is emptied before the next
            // packet is read.
            while (avcodec_receive_frame(source->decoder, frame) >= 0) {
                // While paused, the device is still read and decoded so that its queue does not
                // fill with old data; the frames are dropped, and the preview stands still too.
                if (!paused) {
                    if (pictures)
                        picture(frame, &preview_scale, &scratch);
                    else
                        sound_frame(frame);
                }
                av_frame_unref(frame);
            }
        }
        sws_freeContext(preview_scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

std::vector<capture_device> capture_cameras()
{
    {
        std::lock_guard<std::mutex> lock(g_test_mutex);
        // The graph would otherwise yield pictures as fast as they are read; the realtime filter
        // holds them to their own times, as a camera would.
        if (!g_test_camera.empty()) return {{"lavfi", g_test_camera + ",realtime", "Test pictures"}};
    }
    return listed("video4linux2");
}

std::vector<capture_device> capture_sound_inputs()
{
    {
        std::lock_guard<std::mutex> lock(g_test_mutex);
        if (!g_test_camera.empty()) {
            // With a test camera but no test sound, the answer is no input at all, not the
            // machine's real ones.
            if (g_test_sound.empty()) return {};
            return {{"lavfi", g_test_sound + ",arealtime", "Test tone"}};
        }
    }
    // A PulseAudio source that only repeats an output is no input.
    std::vector<capture_device> out;
    for (const capture_device& device : listed("pulse"))
        if (!ends_with(device.url, ".monitor")) out.push_back(device);
    if (!out.empty()) return out;
    // ALSA is asked only when PulseAudio gave nothing. Its "null" device carries no sound, and
    // rfind at position 0 tests for a prefix, so names that start with "pulse" and lead back to
    // that server are left out.
    for (const capture_device& device : listed("alsa"))
        if (device.url != "null" && device.url.rfind("pulse", 0) != 0) out.push_back(device);
    return out;
}

std::vector<capture_size> capture_sizes()
{
    return {{320, 240}, {640, 480}, {1280, 720}};
}

void capture_test_sources_set(const std::string& camera_graph, const std::string& sound_graph)
{
    std::lock_guard<std::mutex> lock(g_test_mutex);
    g_test_camera = camera_graph;
    // A sound graph counts only together with a camera graph, so clearing the camera clears both.
    g_test_sound = camera_graph.empty() ? std::string() : sound_graph;
}

// Null with camera_error when the camera fails. A sound input that fails only fills sound_error,
// and the capture opens without sound, so the caller has to look at sound_error even on success.
Capture* capture_open(const capture_setup& setup, std::string* camera_error, std::string* sound_error)
{
    capture_device camera = setup.camera;
    if (camera.url.empty()) {
        const std::vector<capture_device> cameras = capture_cameras();
        if (cameras.empty()) {
            media_fail(camera_error, "no camera was found");
            return nullptr;
        }
        camera = cameras.front();
    }
    auto capture = std::make_unique<Capture>();
    // The rate becomes a divisor in the encoder's settings and must not be zero: 0 is raised to 1,
    // and 500 lowered to 120.
    capture->frames_per_second = std::clamp(setup.frames_per_second, 1, 120);
    AVDictionary* options = nullptr;
    // A lavfi graph sets its own size and rate, so these options go to real cameras only.
    if (camera.format != "lavfi") {
        if (setup.size.width > 0 && setup.size.height > 0)
            av_dict_set(&options, "video_size",
                        (std::to_string(setup.size.width) + "x" + std::to_string(setup.size.height)).c_str(), 0);
        av_dict_set_int(&options, "framerate", capture->frames_per_second, 0);
    }
    if (!source_open(capture->camera, camera, options, AVMEDIA_TYPE_VIDEO, &capture->quit, camera_error)) {
        capture->camera.close();
        return nullptr;
    }
    capture->picture_size = {capture->camera.decoder->width, capture->camera.decoder->height};
    if (capture->picture_size.width <= 0 || capture->picture_size.height <= 0) {
        media_fail(camera_error, "the camera \u201C" + camera.name + "\u201D gives pictures of no size");
        capture->camera.close();
        return nullptr;
    }

    if (setup.sound_wanted) {
        capture_device sound = setup.sound;
        if (sound.url.empty()) {
            const std::vector<capture_device> inputs = capture_sound_inputs();
            if (inputs.empty())
                media_fail(sound_error, "no sound input was found");
            else
                sound = inputs.front();
        }
        if (!sound.url.empty()) {
            if (source_open(capture->sound, sound, nullptr, AVMEDIA_TYPE_AUDIO, &capture->quit, sound_error))
                capture->has_sound = true;
            else
                capture->sound.close();
        }
    }
    Capture* c = capture.get();
    // The threads start last, when all they read is in place. They hold a plain pointer, valid
    // because capture_close joins them before it deletes the capture.
    c->camera.thread = std::thread([c] { c->run(&c->camera, true); });
    if (c->has_sound) c->sound.thread = std::thread([c] { c->run(&c->sound, false); });
    return capture.release();
}

void capture_close(Capture* capture)
{
    if (!capture) return;
    // Set before the joins, as it is what makes the threads leave their loops and blocked reads.
    // With both joined, nothing else touches the recording and the lock is not needed below.
    capture->quit = true;
    capture->camera.close();
    capture->sound.close();
    if (capture->recording) {
        std::string ignored;
        // A recording still running is given up: with a failure set, finish skips the trailer and
        // removes the file. To keep the movie, call capture_record_stop first.
        capture->recording->failure = "closed";
        capture->recording->finish(&ignored);
    }
    delete capture;
}

capture_size capture_picture_size(const Capture* capture) { return capture ? capture->picture_size : capture_size{}; }
bool capture_has_sound(const Capture* capture) { return capture && capture->has_sound; }
std::string capture_camera_name(const Capture* capture) { return capture ? capture->camera.name : std::string(); }
std::string capture_sound_name(const Capture* capture)
{
    return capture && capture->has_sound ? capture->sound.name : std::string();
}

void capture_pause(Capture* capture, bool paused)
{
    if (!capture) return;
    std::lock_guard<std::mutex> lock(capture->mutex);
    // A repeated call changes nothing; otherwise a second pause would move pause_start forward and
    // the time before it would count as recorded.
    if (paused == capture->paused) return;
    if (paused)
        capture->pause_start = clock_type::now();
    else
        capture->record_paused += clock_type::now() - capture->pause_start;
    capture->paused = paused;
}

bool capture_paused(const Capture* capture) { return capture && capture->paused; }

void capture_preview_size_set(Capture* capture, int32_t width, int32_t height)
{
    if (!capture) return;
    std::lock_guard<std::mutex> lock(capture->mutex);
    // A width or height of zero or less stops the making of previews; the last one made can still
    // be fetched.
    capture->preview_size = width > 0 && height > 0 ? capture_size{width, height} : capture_size{};
}

bool capture_preview_get(Capture* capture, uint64_t* serial, std::vector<uint8_t>* pixels, capture_size* size)
{
    if (!capture || !serial) return false;
    std::lock_guard<std::mutex> lock(capture->mutex);
    // A caller starts with serial 0 and passes the same variable each time. It gets true once per
    // new preview, and on false nothing it passed in is changed; previews made between two calls
    // are skipped.
    if (capture->preview_serial == *serial || capture->preview.empty()) return false;
    *serial = capture->preview_serial;
    if (pixels) *pixels = capture->preview;
    if (size) *size = capture->preview_made;
    return true;
}

// Builds the whole recording apart from the capture, without the lock, so that reading and preview
// go on meanwhile. The threads see it only after the final move, when the header is written. An
// early return frees what was built through Recording's destructor.
bool capture_record_start(Capture* capture, const std::string& path, std::string* error)
{
    if (!capture) return media_fail(error, "there is no capture");
    {
        std::lock_guard<std::mutex> lock(capture->mutex);
        if (capture->recording) return media_fail(error, "a recording is running already");
    }
    auto recording = std::make_unique<Recording>();
    recording->path = path;
    int r = avformat_alloc_output_context2(&recording->out, nullptr, "mov", path.c_str());
    if (r < 0 || !recording->out) return media_fail(error, media_error_text(r));
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) return media_fail(error, "no H.264 encoder is installed");
    recording->video = avcodec_alloc_context3(codec);
    recording->picture = av_frame_alloc();
    recording->packet = av_packet_alloc();
    if (!recording->video || !recording->picture || !recording->packet) return media_fail(error, "out of memory");
    AVCodecContext* video = recording->video;
    // The encoder halves the colour planes, so the size is made even.
    video->width = (capture->picture_size.width + 1) & ~1;
    video->height = (capture->picture_size.height + 1) & ~1;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, kTimeBase};
    video->framerate = AVRational{capture->frames_per_second, 1};
    video->gop_size = capture->frames_per_second;
    // Without B-frames, packets leave the encoder in the order in which the pictures are shown.
    video->max_b_frames = 0;
    video->thread_count = 2;
    // QuickTime keeps the encoder's parameters in the file's header, so they have to be ready when
    // the encoder is opened, before the stream's parameters are copied from it.
    if (recording->out->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "20", 0);
    r = avcodec_open2(video, codec, &options);
    av_dict_free(&options);
    if (r < 0) return media_fail(error, media_error_text(r));
    recording->video_stream = avformat_new_stream(recording->out, nullptr);
    if (!recording->video_stream) return media_fail(error, "out of memory");
    recording->video_stream->time_base = video->time_base;
    r = avcodec_parameters_from_context(recording->video_stream->codecpar, video);
    if (r < 0) return media_fail(error, media_error_text(r));
    recording->picture->format = video->pix_fmt;
    recording->picture->width = video->width;
    recording->picture->height = video->height;
    r = av_frame_get_buffer(recording->picture, 0);
    if (r < 0) return media_fail(error, media_error_text(r));
    if (capture->has_sound) {
        // The sound's stream has to be added before avformat_write_header, which fixes the set of
        // streams.
        recording->sound = aac_sound_open(recording->out, capture->sound.decoder->sample_rate, error);
        if (!recording->sound) return false;
    }
    // The file is created only after the encoders have opened, so a failure up to here leaves
    // nothing on disk. The whitelist lets FFmpeg treat the path as a plain file only, not as the
    // address of another protocol.
    AVDictionary* io = nullptr;
    av_dict_set(&io, "protocol_whitelist", "file", 0);
    r = avio_open2(&recording->out->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, &io);
    av_dict_free(&io);
    if (r < 0) return media_fail(error, path + ": " + media_error_text(r));
    r = avformat_write_header(recording->out, nullptr);
    if (r < 0) {
        std::remove(path.c_str());
        return media_fail(error, media_error_text(r));
    }
    recording->header_written = true;
    std::lock_guard<std::mutex> lock(capture->mutex);
    // The clock starts after the slow setup, so the first picture is stamped near zero.
    capture->record_start = clock_type::now();
    capture->record_paused = clock_type::duration{0};
    // When recording starts during a pause, the pause counts from this moment; the part before it
    // lies outside the recording and must not be subtracted.
    if (capture->paused) capture->pause_start = capture->record_start;
    capture->recorded_samples = 0;
    capture->recording = std::move(recording);
    return true;
}

bool capture_recording(const Capture* capture)
{
    if (!capture) return false;
    std::lock_guard<std::mutex> lock(capture->mutex);
    return capture->recording != nullptr;
}

bool capture_record_stop(Capture* capture, std::string* error)
{
    std::unique_ptr<Recording> recording;
    if (capture) {
        std::lock_guard<std::mutex> lock(capture->mutex);
        // Taking the recording out under the lock waits for a picture or sound being written and
        // hides it from later ones. The flush and the closing of the file then run without holding
        // up the threads.
        recording = std::move(capture->recording);
    }
    if (!recording) return media_fail(error, "nothing is being recorded");
    return recording->finish(error);
}

int64_t capture_recorded_pictures(const Capture* capture)
{
    if (!capture) return 0;
    std::lock_guard<std::mutex> lock(capture->mutex);
    return capture->recording ? capture->recording->pictures : 0;
}

int64_t capture_recorded_samples(const Capture* capture)
{
    if (!capture) return 0;
    std::lock_guard<std::mutex> lock(capture->mutex);
    return capture->recording ? capture->recorded_samples : 0;
}

// Gives the oldest message about a device and removes it, or an empty string when there is none;
// call it again for the next. Errors inside a recording do not come this way but through
// capture_record_stop.
std::string capture_failure_take(Capture* capture)
{
    if (!capture) return {};
    std::lock_guard<std::mutex> lock(capture->mutex);
    if (capture->failures.empty()) return {};
    std::string text = capture->failures.front();
    capture->failures.erase(capture->failures.begin());
    return text;
}

} // namespace pl
