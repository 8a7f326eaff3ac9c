// The audio output, its mix and the soundtracks decoded into it.
#include "pl_media.h"
#include "media_input.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <fluidsynth.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace pl {

namespace {

// Samples lie interleaved, left then right. Several loops write the two slots by hand as index and
// index + 1, so this number cannot be changed alone.
constexpr int kChannels = 2;
// How much sound is decoded ahead of what is heard: enough to ride out a slow frame of
// the program, little enough that a seek throws little work away.
constexpr int64_t kAheadFrames = AUDIO_SAMPLE_RATE / 2;
// Twice kAheadFrames, so a piece decoded just below that mark has half a second of room. What
// still does not fit waits in Soundtrack::pending.
constexpr int64_t kRingFrames = AUDIO_SAMPLE_RATE;
// What opening decodes before the soundtrack can start.
constexpr int32_t kOpenBudgetMicroseconds = 200000;
constexpr int64_t kMidiChunkFrames = 1024;
// The most a sound file's header may declare.
constexpr int kSampleRateMax = 768000;
// Below this each sample would be stretched over dozens of output samples: a header of
// a few hertz made the resampler take seconds and hundreds of megabytes per frame.
constexpr int kSampleRateMin = 1000;
constexpr int kChannelsMax = 64;

using steady = std::chrono::steady_clock;

// A ring of interleaved stereo frames. Counters only grow; the slot of frame n is
// n modulo the capacity. Used under the mix lock only.
struct Ring {
    std::vector<float> data = std::vector<float>(size_t(kRingFrames * kChannels));
    int64_t read = 0;
    int64_t write = 0;

    // Neither counter is ever wrapped, so the difference is the fill level, and a full ring
    // (difference kRingFrames) cannot be mistaken for an empty one (difference 0).
    int64_t available() const { return write - read; }
    int64_t space() const { return kRingFrames - available(); }
    // The old samples stay in `data`. With both counters at 0 nothing reads them before push
    // overwrites them.
    void clear() { read = write = 0; }
    // The caller must keep `frames` within space(): there is no check here, and a larger number
    // would overwrite frames not yet heard. pending_flush takes the minimum first.
    void push(const float* in, int64_t frames)
    {
        for (int64_t i = 0; i < frames; ++i, ++write) {
            const size_t slot = size_t(write % kRingFrames) * kChannels;
            data[slot] = in[i * kChannels];
            data[slot + 1] = in[i * kChannels + 1];
        }
    }
    // Adds up to `frames` frames into `out`; the number taken.
    int64_t mix_into(float* out, int64_t frames)
    {
        // With fewer frames queued than asked, the rest of `out` keeps what it held. The count
        // returned lets the caller advance its clock by real sound only.
        const int64_t n = std::min(frames, available());
        for (int64_t i = 0; i < n; ++i, ++read) {
            const size_t slot = size_t(read % kRingFrames) * kChannels;
            out[i * kChannels] += data[slot];
            out[i * kChannels + 1] += data[slot + 1];
        }
        return n;
    }
};

struct Clip {
    std::vector<float> frames;  // interleaved stereo at the mix rate
    // Stays at or below the clip's frame count; mix erases the clip from the map once the two are
    // equal.
    size_t position = 0;        // in frames
};

} // namespace

// ---- sources ----

namespace {

std::string av_error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A file decoded by FFmpeg into stereo floats at the mix rate.
class FfmpegSource {
public:
    // FFmpeg's own free functions accept members that are still null, so a source whose open
    // stopped halfway can be destroyed like a complete one.
    ~FfmpegSource()
    {
        swr_free(&swr_);
        av_channel_layout_uninit(&in_layout_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        media_input_close(format_);
    }

    // Each early return leaves what was already made in the members for the destructor to release.
    // The object is usable only after this returned true, since produce and seek do not test their
    // pointers.
    bool open(const std::string& path, std::string* error)
    {
        format_ = media_input_open(path, error);
        if (!format_) return false;
        int r = 0;
        const AVCodec* decoder = nullptr;
        // Also picks the decoder. The result is the stream's index, or a negative error code, and
        // produce later uses the index to tell this stream's packets from others.
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream_ < 0 || !decoder) return fail(error, "the file holds no sound");
        // A header's rate and channels size every buffer that follows.
        const AVCodecParameters* header = format_->streams[stream_]->codecpar;
        if (header->sample_rate < kSampleRateMin || header->sample_rate > kSampleRateMax || header->ch_layout.nb_channels <= 0 ||
            header->ch_layout.nb_channels > kChannelsMax)
            return fail(error, "the sound's header is not valid");
        codec_ = avcodec_alloc_context3(decoder);
        if (!codec_) return fail(error, "out of memory");
        r = avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
        if (r >= 0) r = avcodec_open2(codec_, decoder, nullptr);
        if (r < 0) return fail(error, av_error_text(r));
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) return fail(error, "out of memory");
        return resampler_make(error);
    }

    // Appends the next decoded piece; false at the end of the file (or on a damaged
    // stream, which ends the sound where it breaks).
    bool produce(std::vector<float>& out)
    {
        for (;;) {
            // The decoder is asked for a frame before it is fed, because one packet may yield
            // several frames. EAGAIN means that it has none left and wants another packet.
            int r = avcodec_receive_frame(codec_, frame_);
            if (r == 0) {
                const bool converted = convert(out);
                av_frame_unref(frame_);
                return converted;
            }
            // Covers both AVERROR_EOF, which arrives once a drained decoder is empty, and real
            // decoding errors.
            if (r != AVERROR(EAGAIN)) return false;
            // No packet can follow once draining has begun, so asking for more input here would
            // loop without end.
            if (draining_) return false;
            r = av_read_frame(format_, packet_);
            if (r < 0) {
                // A null packet tells the decoder that the input is over. It then hands out the
                // frames it still held back, which the next rounds of the loop collect, so the
                // tail of the sound is not lost.
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            // Packets of other streams, such as a cover picture or video, are read and dropped
            // here. A packet the decoder refuses is passed over without ending the sound.
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
            // av_read_frame hands over a reference with each packet, so it must be released
            // whether or not the packet was sent.
            av_packet_unref(packet_);
        }
    }

    // `time` counts frames at the mix rate. The demuxer moves first; if that fails, the decoder
    // and resampler are left as they were.
    bool seek(int64_t time, std::string* error)
    {
        AVStream* stream = format_->streams[stream_];
        // Changes units from mix frames to the stream's ticks: with a time base of 1/1000, a time
        // of 2 * AUDIO_SAMPLE_RATE becomes 2000.
        const int64_t ts = av_rescale_q(time, AVRational{1, AUDIO_SAMPLE_RATE}, stream->time_base);
        const int r = av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0) return fail(error, av_error_text(r));
        // Drops frames decoded from the old position and takes the decoder out of its drained
        // state, so that a seek after the end of the file can produce sound again.
        avcodec_flush_buffers(codec_);
        // The resampler keeps a short history of past input. A new one keeps sound from before the
        // jump out of the first samples after it.
        swr_free(&swr_);
        if (!resampler_make(error)) return false;
        draining_ = false;
        target_ = time;
        aligning_ = true;
        return true;
    }

private:
    static bool fail(std::string* error, const std::string& text)
    {
        if (error) *error = text;
        return false;
    }

    bool resampler_make(std::string* error)
    {
        return resampler_make(codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate, error);
    }

    bool resampler_make(const AVChannelLayout& layout, int format, int rate, std::string* error)
    {
        // Freed first so that a failure leaves swr_ null, which convert takes as a sign to build
        // it again from the next frame.
        swr_free(&swr_);
        // The decoder may give another rate than the header told.
        if (rate < kSampleRateMin || rate > kSampleRateMax || layout.nb_channels <= 0 || layout.nb_channels > kChannelsMax)
            return fail(error, "the sound's header is not valid");
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        int r = swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, AUDIO_SAMPLE_RATE,
                                    const_cast<AVChannelLayout*>(&layout), AVSampleFormat(format), rate, 0, nullptr);
        if (r >= 0) r = swr_init(swr_);
        if (r < 0) {
            swr_free(&swr_);
            return fail(error, av_error_text(r));
        }
        // The layout is copied, not borrowed, since the one passed in may belong to a frame that
        // is released right after. The old copy is released first because a custom layout can own
        // memory.
        av_channel_layout_uninit(&in_layout_);
        if (av_channel_layout_copy(&in_layout_, &layout) < 0) {
            swr_free(&swr_);
            return fail(error, "out of memory");
        }
        in_format_ = format;
        in_rate_ = rate;
        return true;
    }

    // False when the frame cannot be converted, which ends the sound there.
    bool convert(std::vector<float>& out)
    {
        // A stream may change its channels, sample format or rate between frames (an MP3
        // may go from stereo to mono): the resampler reads the frame as it was set up for,
        // so a frame of fewer planes than that would be read past its end.
        if (!swr_ || frame_->format != in_format_ || frame_->sample_rate != in_rate_ ||
            av_channel_layout_compare(&frame_->ch_layout, &in_layout_) != 0) {
            if (!resampler_make(frame_->ch_layout, frame_->format, frame_->sample_rate, nullptr)) return false;
        }
        // An upper bound that includes samples the resampler still holds from earlier frames. The
        // buffer is grown to this bound and cut back below to what was really written.
        const int room = swr_get_out_samples(swr_, frame_->nb_samples);
        if (room <= 0) return true;
        const size_t start = out.size();
        out.resize(start + size_t(room) * kChannels);
        uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + start);
        const int n = swr_convert(swr_, &target, room, const_cast<const uint8_t**>(frame_->extended_data),
                                  frame_->nb_samples);
        // A negative n is an error code. Counting it as 0 takes the added room off again, so no
        // blank frames are left in the output.
        out.resize(start + size_t(std::max(n, 0)) * kChannels);
        if (!aligning_ || n <= 0) return true;
        // After a seek the decoder starts at a packet at or before the asked time: drop
        // what lies before it, so the sound and its time agree to the frame.
        aligning_ = false;
        const int64_t pts = frame_->best_effort_timestamp;
        // Without a timestamp the piece's place is unknown, so it is kept whole.
        if (pts == AV_NOPTS_VALUE) return true;
        const int64_t at = av_rescale_q(pts, format_->streams[stream_]->time_base, AVRational{1, AUDIO_SAMPLE_RATE});
        // The bounds 0 and n keep the erase inside the piece just added. If target_ is 500 frames
        // past `at` and n is 1024, the first 500 go and 524 stay.
        const int64_t drop = std::clamp<int64_t>(target_ - at, 0, n);
        out.erase(out.begin() + std::ptrdiff_t(start), out.begin() + std::ptrdiff_t(start + size_t(drop) * kChannels));
        return true;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    // What the resampler was set up to read.
    AVChannelLayout in_layout_ = {};
    int in_format_ = -1;
    int in_rate_ = 0;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    // Index into format_->streams, or a negative number until open has found a sound stream.
    int stream_ = -1;
    // Set once the input has run out and the decoder was told so; only a seek clears it.
    bool draining_ = false;
    bool aligning_ = false;
    // The time last asked of seek, in frames at the mix rate; read only while aligning_ is set.
    int64_t target_ = 0;
};

// A static inside a function is built on first use, so the list exists however early it is set or
// read.
std::vector<std::string>& soundfont_candidates()
{
    static std::vector<std::string> candidates;
    return candidates;
}

const std::vector<std::string> kInstalledSoundFonts = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

// Decides by content, not by file name. A file shorter than four bytes fails the read and counts
// as not MIDI, so soundtrack_open hands it to FFmpeg.
bool midi_file_check(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, 4) && std::memcmp(magic, "MThd", 4) == 0;
}

// Reads the whole MIDI file for the check, refusing one larger than the budget before
// anything is allocated for it.
bool midi_file_load(const std::string& path, std::vector<uint8_t>& bytes, std::string* error)
{
    // Opened at its end so that tellg gives the size at once; the read below must therefore go
    // back to 0 first.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? std::streamoff(file.tellg()) : std::streamoff(-1);
    if (size < 0) {
        if (error) *error = "the MIDI file cannot be read";
        return false;
    }
    if (uint64_t(size) > midi_file_bytes_max) {
        if (error) *error = "the MIDI file is too large";
        return false;
    }
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
        return false;
    }
    file.seekg(0);
    // An empty file passes here with no bytes. midi_bytes_check then refuses it, as its header is
    // missing.
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        if (error) *error = "the MIDI file cannot be read";
        return false;
    }
    return true;
}

// A Standard MIDI File rendered by FluidSynth, its player timed by the samples rendered.
class MidiSource {
public:
    // The player refers to the synthesiser and the synthesiser to the settings, so they are
    // deleted in the reverse of the order they were made in.
    ~MidiSource()
    {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
        }
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    bool open(const std::string& path, std::string* error)
    {
        path_ = path;
        // FluidSynth plays what it can of a damaged file without a word: it is checked
        // whole first, so that a damaged file is refused with the reason.
        std::vector<uint8_t> bytes;
        if (!midi_file_load(path, bytes, error) || !midi_bytes_check(bytes.data(), bytes.size(), error))
            return false;
        const std::string soundfont = soundfont_path();
        if (soundfont.empty()) return fail(error, "no SoundFont installed");
        settings_ = new_fluid_settings();
        if (!settings_) return fail(error, "out of memory");
        // Rendering at the mix rate lets the frames go into the ring without resampling.
        fluid_settings_setnum(settings_, "synth.sample-rate", double(AUDIO_SAMPLE_RATE));
        // The player's clock advances with the samples rendered, not with real time. Decoding
        // ahead and the fast rendering in seek both depend on this.
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        synth_ = new_fluid_synth(settings_);
        if (!synth_) return fail(error, "the synthesiser cannot be made");
        if (fluid_synth_sfload(synth_, soundfont.c_str(), 1) == FLUID_FAILED)
            return fail(error, "the SoundFont " + soundfont + " cannot be read");
        return player_make(error);
    }

    bool produce(std::vector<float>& out)
    {
        // Tested before rendering, so the chunk in which the player reaches its end is still
        // delivered whole; the next call reports the end.
        if (fluid_player_get_status(player_) == FLUID_PLAYER_DONE) return false;
        const size_t start = out.size();
        out.resize(start + size_t(kMidiChunkFrames) * kChannels);
        float* p = out.data() + start;
        // Both channels go to the same buffer, left from offset 0 and right from offset 1, each
        // stepping by two, which gives interleaved stereo.
        fluid_synth_write_float(synth_, int(kMidiChunkFrames), p, 0, kChannels, p, 1, kChannels);
        return true;
    }

    // MIDI has no index to jump by: start again and render up to the time, unheard.
    bool seek(int64_t time, std::string* error)
    {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        // Cleared so that the destructor does not delete the old player again if making the new
        // one fails.
        player_ = nullptr;
        // Silences notes still sounding and resets the channels, so nothing set at the old
        // position colours the new one. The loaded SoundFont stays in use.
        fluid_synth_system_reset(synth_);
        if (!player_make(error)) return false;
        std::vector<float> scratch(size_t(kMidiChunkFrames) * kChannels);
        // The cost grows with the time asked for. A time of 2500 is rendered as 1024, 1024 and 452
        // frames, which lands on the exact frame.
        for (int64_t left = time; left > 0;) {
            const int n = int(std::min<int64_t>(left, kMidiChunkFrames));
            fluid_synth_write_float(synth_, n, scratch.data(), 0, kChannels, scratch.data(), 1, kChannels);
            left -= n;
            // A time beyond the end of the music stops here, and the next produce reports the end.
            if (fluid_player_get_status(player_) == FLUID_PLAYER_DONE) break;
        }
        return true;
    }

private:
    static bool fail(std::string* error, const std::string& text)
    {
        if (error) *error = text;
        return false;
    }

    // Needs synth_ and path_ to be set. It runs once from open and again for each seek, and the
    // player is given the path each time.
    bool player_make(std::string* error)
    {
        player_ = new_fluid_player(synth_);
        if (!player_ || fluid_player_add(player_, path_.c_str()) != FLUID_OK || fluid_player_play(player_) != FLUID_OK)
            return fail(error, "the MIDI file cannot be read");
        return true;
    }

    std::string path_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
};

} // namespace

namespace {

// A variable-length number of at most four bytes, read without passing `end`.
bool midi_number_read(const uint8_t*& at, const uint8_t* end, uint32_t& value)
{
    // Seven bits per byte, highest first, with the top bit saying that more follow: 0x81 0x48
    // gives (1 << 7) | 0x48 = 200. On success `at` stands just after the number.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at == end) return false;
        const uint8_t byte = *at++;
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return true;
    }
    // The fourth byte still announced another one, which is longer than the format allows.
    return false;
}

uint32_t midi_get32(const uint8_t* at)
{
    // Highest byte first: 00 00 00 06 is 6. Each byte is widened before its shift so that a value
    // of 0x80 or more cannot reach the sign bit of an int. The caller must have four bytes at
    // hand.
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

// One track's events: every length stays inside the track and every message is whole.
bool midi_track_check(const uint8_t* at, const uint8_t* end, std::string& why)
{
    // The last channel message's status byte, or 0 when there is none that data bytes could follow
    // on from.
    uint8_t running = 0;
    // Each round reads a time step and one event, so `at` always advances. A track of no bytes
    // passes.
    while (at < end) {
        uint32_t delta = 0;
        if (!midi_number_read(at, end, delta)) return (why = "a time step is cut short or too long"), false;
        if (at == end) return (why = "a track ends inside an event"), false;
        uint8_t status = *at;
        if (status & 0x80) {
            ++at;
        } else if (running) {
            status = running;   // running status: the data bytes follow at once
        } else {
            return (why = "a track starts with data bytes"), false;
        }
        // Meta events (0xFF) and system exclusive ones (0xF0, 0xF7) carry their own length;
        // channel messages have a length fixed by their kind.
        if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            if (status == 0xFF) {
                if (at == end) return (why = "a meta event is cut short"), false;
                ++at;   // its type
            }
            uint32_t length = 0;
            // Compared with the bytes left, not by adding to `at`, so an absurd length cannot
            // carry the pointer past the end.
            if (!midi_number_read(at, end, length) || length > uint64_t(end - at))
                return (why = "an event is longer than its track"), false;
            at += length;
            // These events cancel running status, so a data byte straight after one is refused.
            running = 0;
            continue;
        }
        if (status >= 0xF0) return (why = "a track holds a message that files may not hold"), false;
        // Program change (0xC0) and channel pressure (0xD0) have one data byte, the other channel
        // messages two. The low four bits are the channel: 0xC5 masks to 0xC0 and takes one, 0x93
        // takes two.
        const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (end - at < data) return (why = "a track ends inside an event"), false;
        for (int i = 0; i < data; ++i)
            if (at[i] & 0x80) return (why = "a message's data byte is out of range"), false;
        at += data;
        running = status;
    }
    return true;
}

} // namespace

// Walks the file chunk by chunk. `why` doubles as the state: while it is empty nothing is wrong,
// and the first reason found ends the loop and becomes the error text.
bool midi_bytes_check(const uint8_t* bytes, size_t size, std::string* error)
{
    std::string why;
    const uint8_t* at = bytes;
    const uint8_t* const end = bytes + size;
    uint32_t tracks_declared = 0;
    uint32_t tracks_found = 0;
    bool header = false;
    while (why.empty() && at < end) {
        // Every chunk opens with a four-byte type and a four-byte length, so fewer than eight
        // bytes left cannot be a chunk.
        if (end - at < 8) {
            why = "a chunk is cut short";
            break;
        }
        const uint8_t* type = at;
        const uint32_t length = midi_get32(at + 4);
        at += 8;
        if (length > uint64_t(end - at)) {
            why = "a chunk is longer than the file";
            break;
        }
        if (!header) {
            // The first chunk must be the header, and its six bytes are read just below. A longer
            // header is accepted and its extra bytes are skipped.
            if (std::memcmp(type, "MThd", 4) != 0 || length < 6) {
                why = "the header is missing";
                break;
            }
            // Format 0 means a single track, so it must declare exactly one; formats 1 and 2 may
            // declare more.
            const uint32_t format = uint32_t(at[0]) << 8 | at[1];
            tracks_declared = uint32_t(at[2]) << 8 | at[3];
            // With the top bit clear this is ticks per quarter note, so 0x01E0 is 480. With it
            // set, the low byte is ticks per frame, so 0xE700 is refused: time could not advance.
            const uint32_t division = uint32_t(at[4]) << 8 | at[5];
            if (format > 2 || tracks_declared == 0 || (format == 0 && tracks_declared != 1))
                why = "the header's format or track count is not valid";
            else if (division == 0 || ((division & 0x8000) && (division & 0xFF) == 0))
                why = "the header's time division is not valid";
            header = true;
        } else if (std::memcmp(type, "MTrk", 4) == 0) {
            // Tracks beyond the declared number are counted, but their events are not examined.
            if (tracks_found < tracks_declared) midi_track_check(at, at + length, why);
            ++tracks_found;
        } else if (std::memcmp(type, "MThd", 4) == 0) {
            why = "the file holds a second header";
        }
        // Chunks of other kinds are skipped, as readers of the format must.
        at += length;
    }
    if (why.empty() && !header) why = "the header is missing";
    if (why.empty() && tracks_found < tracks_declared) why = "the file holds fewer tracks than its header says";
    if (why.empty()) return true;
    if (error) *error = "the MIDI file is damaged: " + why;
    return false;
}

class Soundtrack {
public:
    // Shared with the output's callback, under the mix lock.
    Ring ring;
    // While false, mix passes the track over, so its ring and its clock both stand still.
    bool playing = false;
    // Advanced by mix by the frames it really took, so when the ring runs dry the clock waits with
    // the sound.
    int64_t played = 0;          // frames heard since time 0
    // Frames may still be waiting in the ring or in `pending` when this is set; soundtrack_done
    // checks for them too.
    bool source_ended = false;   // nothing more will be decoded

    // The main thread's own.
    std::unique_ptr<FfmpegSource> ffmpeg;
    // Exactly one of the two sources is set in an opened soundtrack, and a non-null midi is what
    // selects between them.
    std::unique_ptr<MidiSource> midi;
    std::vector<float> pending;  // decoded, not yet in the ring
};

// ---- the output and its mix ----

namespace {

// Guards the two containers below and the shared members of each soundtrack. The audio thread
// waits on it, so decoding and resampling are done without holding it.
std::mutex g_mix;
// Pointers that are not owned here. soundtrack_close takes a track out of this list before
// deleting it.
std::vector<Soundtrack*> g_tracks;
std::map<uint32_t, Clip> g_clips;
// Starts at 1 because audio_clip_play returns 0 for refused input.
uint32_t g_next_clip = 1;

bool g_opened = false;
bool g_device = false;
SDL_AudioDeviceID g_device_id = 0;
std::thread g_silent_thread;
std::atomic<bool> g_silent_running{false};

// Fills `out` with the next `frames` frames of the mix.
void mix(float* out, int64_t frames)
{
    // The sources are added onto this silence; when none has sound, silence is what is heard.
    std::fill(out, out + frames * kChannels, 0.0f);
    std::lock_guard<std::mutex> lock(g_mix);
    for (Soundtrack* track : g_tracks) {
        if (!track->playing) continue;
        track->played += track->ring.mix_into(out, frames);
    }
    for (auto it = g_clips.begin(); it != g_clips.end();) {
        Clip& clip = it->second;
        const size_t total = clip.frames.size() / kChannels;
        // The clip's last block may be shorter than the one asked for: with 300 frames left of a
        // block of 1024, only 300 are added.
        const size_t n = std::min(size_t(frames), total - clip.position);
        for (size_t i = 0; i < n; ++i) {
            out[i * kChannels] += clip.frames[(clip.position + i) * kChannels];
            out[i * kChannels + 1] += clip.frames[(clip.position + i) * kChannels + 1];
        }
        clip.position += n;
        // A finished clip is removed here, which is what makes audio_clip_playing false. erase
        // gives the next iterator, so the walk goes on.
        it = clip.position >= total ? g_clips.erase(it) : std::next(it);
    }
}

void device_callback(void*, Uint8* stream, int length)
{
    // SDL gives the length in bytes, and a stereo float frame takes eight: 8192 bytes are 1024
    // frames.
    mix(reinterpret_cast<float*>(stream), length / int(sizeof(float) * kChannels));
}

// Without a device the mix is taken at the pace it would be heard.
void silent_consumer()
{
    std::vector<float> scratch(size_t(AUDIO_SAMPLE_RATE / 10) * kChannels);
    const steady::time_point start = steady::now();
    int64_t consumed = 0;
    while (g_silent_running.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - start).count();
        // Worked out from the whole time since the start, not from the last sleep, so late
        // wake-ups and rounding do not add up to drift.
        int64_t due = elapsed * AUDIO_SAMPLE_RATE / 1000000 - consumed;
        while (due > 0) {
            // A block never exceeds the scratch buffer's tenth of a second. After a stall of 250
            // ms the mix is taken as 100, 100 and 50 ms.
            const int64_t n = std::min<int64_t>(due, AUDIO_SAMPLE_RATE / 10);
            mix(scratch.data(), n);
            consumed += n;
            due -= n;
        }
    }
}

bool device_open()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = AUDIO_SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = device_callback;
    SDL_AudioSpec have{};
    // The 0 for allowed changes makes SDL convert to the hardware's format itself, so the callback
    // gets stereo floats at the mix rate whatever the device uses.
    g_device_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device_id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; the callback is not run until this.
    SDL_PauseAudioDevice(g_device_id, 0);
    return true;
}

bool enough_queued(const Soundtrack* track)
{
    std::lock_guard<std::mutex> lock(g_mix);
    return track->ring.available() >= kAheadFrames || track->ring.space() <= 0;
}

// Moves what fits of the pending frames into the ring.
void pending_flush(Soundtrack* track)
{
    if (track->pending.empty()) return;
    std::lock_guard<std::mutex> lock(g_mix);
    const int64_t frames = int64_t(track->pending.size()) / kChannels;
    const int64_t n = std::min(frames, track->ring.space());
    track->ring.push(track->pending.data(), n);
    // Only what went into the ring is removed, so the remainder keeps its order and goes first
    // next time.
    track->pending.erase(track->pending.begin(), track->pending.begin() + std::ptrdiff_t(n * kChannels));
}

} // namespace

bool audio_open(std::string* warning)
{
    // Further calls change nothing and return the first outcome; they do not fill in the warning
    // again.
    if (g_opened) return g_device;
    g_opened = true;
    g_device = device_open();
    if (!g_device) {
        // Set before the thread starts, since its loop would otherwise see false and end at once.
        g_silent_running = true;
        g_silent_thread = std::thread(silent_consumer);
        if (warning) *warning = "no audio output device";
    }
    return g_device;
}

bool audio_device_present()
{
    return g_opened && g_device;
}

// Playback is stopped before the mix lock is taken. The callback and the silent thread both need
// that lock, so waiting for them while holding it could hang.
void audio_close()
{
    if (!g_opened) return;
    if (g_device) {
        SDL_CloseAudioDevice(g_device_id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_device_id = 0;
    } else {
        g_silent_running = false;
        if (g_silent_thread.joinable()) g_silent_thread.join();
    }
    std::lock_guard<std::mutex> lock(g_mix);
    // Clips are dropped, but soundtracks stay registered: they belong to their openers, who still
    // close them.
    g_clips.clear();
    g_opened = false;
    g_device = false;
}

// Takes mono samples and puts the same value in both channels. The input is converted into a
// buffer of the clip's own, so the caller's may go once this returns.
uint32_t audio_clip_play(const int16_t* samples, size_t count, int32_t sample_rate)
{
    if (!samples || count == 0 || sample_rate <= 0) return 0;
    // Makes sure that something consumes the mix, a device or the silent thread; otherwise the
    // clip would never finish.
    audio_open(nullptr);
    // Linear resampling to the mix rate is plenty for speech.
    const size_t out_frames = size_t(double(count) * AUDIO_SAMPLE_RATE / sample_rate);
    Clip clip;
    clip.frames.resize(out_frames * kChannels);
    const double step = double(sample_rate) / AUDIO_SAMPLE_RATE;
    for (size_t i = 0; i < out_frames; ++i) {
        // At half the mix rate the step is 0.5, so output frame 3 reads position 1.5: k is 1, f is
        // 0.5, and the value lies midway between samples 1 and 2.
        const double at = double(i) * step;
        const size_t k = size_t(at);
        const double f = at - double(k);
        const float a = samples[std::min(k, count - 1)] / 32768.0f;
        // At the last sample there is no next one, so that sample is used for both ends and its
        // value is held.
        const float b = samples[std::min(k + 1, count - 1)] / 32768.0f;
        const float v = float(a + (b - a) * f);
        clip.frames[i * kChannels] = v;
        clip.frames[i * kChannels + 1] = v;
    }
    std::lock_guard<std::mutex> lock(g_mix);
    const uint32_t id = g_next_clip++;
    g_clips.emplace(id, std::move(clip));
    return id;
}

// An id that has already finished, or was never given out, does nothing.
void audio_clip_stop(uint32_t id)
{
    std::lock_guard<std::mutex> lock(g_mix);
    g_clips.erase(id);
}

bool audio_clip_playing(uint32_t id)
{
    std::lock_guard<std::mutex> lock(g_mix);
    return g_clips.count(id) != 0;
}

// ---- soundtracks ----

Soundtrack* soundtrack_open(const std::string& path, std::string* error)
{
    auto track = std::make_unique<Soundtrack>();
    if (midi_file_check(path)) {
        track->midi = std::make_unique<MidiSource>();
        if (!track->midi->open(path, error)) return nullptr;
    } else {
        track->ffmpeg = std::make_unique<FfmpegSource>();
        if (!track->ffmpeg->open(path, error)) return nullptr;
    }
    audio_open(nullptr);
    // Filled before it joins g_tracks, so the mix first meets a track that has sound ready.
    soundtrack_top_up(track.get(), kOpenBudgetMicroseconds);
    std::lock_guard<std::mutex> lock(g_mix);
    g_tracks.push_back(track.get());
    return track.release();
}

void soundtrack_close(Soundtrack* track)
{
    if (!track) return;
    {
        // mix holds this lock for as long as it uses a track. Once the pointer is out of the list
        // the audio thread cannot reach it, and the delete can follow outside the lock.
        std::lock_guard<std::mutex> lock(g_mix);
        g_tracks.erase(std::remove(g_tracks.begin(), g_tracks.end(), track), g_tracks.end());
    }
    delete track;
}

int32_t soundtrack_time_scale(const Soundtrack*)
{
    // Soundtrack times are counted in mix frames, so three seconds is 3 * AUDIO_SAMPLE_RATE for
    // MIDI and sound files alike.
    return AUDIO_SAMPLE_RATE;
}

int64_t soundtrack_time_get(const Soundtrack* track)
{
    std::lock_guard<std::mutex> lock(g_mix);
    return track->played;
}

// Leaves `playing` as it was. A running track gives silence after the jump, its clock standing at
// `time`, until soundtrack_top_up has decoded new sound.
bool soundtrack_time_set(Soundtrack* track, int64_t time, std::string* error)
{
    if (time < 0) time = 0;
    {
        std::lock_guard<std::mutex> lock(g_mix);
        track->ring.clear();
        track->played = time;
        track->source_ended = false;
    }
    // Frames decoded for the old position would otherwise enter the ring ahead of the new ones.
    track->pending.clear();
    const bool done = track->midi ? track->midi->seek(time, error) : track->ffmpeg->seek(time, error);
    if (!done) {
        std::lock_guard<std::mutex> lock(g_mix);
        // With the queues already empty this makes soundtrack_done true and stops top_up from
        // decoding, until a later seek succeeds.
        track->source_ended = true;
        return false;
    }
    return true;
}

void soundtrack_start(Soundtrack* track)
{
    std::lock_guard<std::mutex> lock(g_mix);
    track->playing = true;
}

void soundtrack_stop(Soundtrack* track)
{
    std::lock_guard<std::mutex> lock(g_mix);
    track->playing = false;
}

bool soundtrack_playing(const Soundtrack* track)
{
    std::lock_guard<std::mutex> lock(g_mix);
    return track->playing;
}

bool soundtrack_done(const Soundtrack* track)
{
    std::lock_guard<std::mutex> lock(g_mix);
    // All three are needed: the decoder may have finished while up to a second of sound is still
    // in the ring and more waits in `pending`.
    return track->source_ended && track->ring.available() == 0 && track->pending.empty();
}

// Must be called regularly while a track plays, as nothing else refills its ring. Time is looked
// at between pieces, so one slow piece can overrun the budget.
void soundtrack_top_up(Soundtrack* track, int32_t budget_microseconds)
{
    const steady::time_point until = steady::now() + std::chrono::microseconds(budget_microseconds);
    // Leftovers go first to keep the order. If some still remain, the ring is full and the loop
    // below decodes nothing.
    pending_flush(track);
    std::vector<float> piece;
    while (track->pending.empty() && !enough_queued(track) && steady::now() < until) {
        {
            std::lock_guard<std::mutex> lock(g_mix);
            if (track->source_ended) return;
        }
        piece.clear();
        // Runs without the mix lock, so a slow decode does not hold up the audio thread.
        const bool more = track->midi ? track->midi->produce(piece) : track->ffmpeg->produce(piece);
        track->pending.insert(track->pending.end(), piece.begin(), piece.end());
        pending_flush(track);
        if (!more) {
            std::lock_guard<std::mutex> lock(g_mix);
            track->source_ended = true;
            return;
        }
    }
}

bool soundtrack_is_midi(const Soundtrack* track)
{
    return track && track->midi;
}

std::string soundfont_path()
{
    const std::vector<std::string>& chosen = soundfont_candidates();
    // A list that was set replaces the installed one entirely, with no falling back to it. The
    // first file that opens wins, and an empty result makes MidiSource::open fail.
    for (const std::string& path : chosen.empty() ? kInstalledSoundFonts : chosen) {
        std::ifstream file(path, std::ios::binary);
        if (file.good()) return path;
    }
    return {};
}

void soundfont_candidates_set(const std::vector<std::string>& paths)
{
    // Applies to MIDI files opened from now on, since an open one has loaded its SoundFont
    // already. An empty list brings the installed ones back.
    soundfont_candidates() = paths;
}

} // namespace pl
