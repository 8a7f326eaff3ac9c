// espeak-ng in retrieval mode: the samples come back through a callback and are handed
// to the media layer's mix as clips.
#include "pl_speech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "pl_media.h"

namespace pl {

namespace {

// Every call into espeak-ng holds this: the library keeps one synthesiser.
std::mutex g_engine;
// Initialisation is attempted once per process. After a failure the rate stays 0, so later calls
// report no speech without trying again.
bool g_tried = false;
int32_t g_sample_rate = 0;  // 0: not available
// Where the callback appends samples. It is set only while render_locked synthesises, under
// g_engine, and the vector belongs to the caller.
std::vector<int16_t>* g_target = nullptr;

// The library delivers one text in several blocks, so each is appended to the last. A null wav
// marks the end and adds nothing; returning 0 lets synthesis go on.
int synth_callback(short* wav, int count, espeak_EVENT*)
{
    if (wav && count > 0 && g_target) g_target->insert(g_target->end(), wav, wav + count);
    return 0;
}

// Under g_engine.
bool engine_ready()
{
    if (!g_tried) {
        g_tried = true;
        // Returns the sample rate, or a negative value on failure. The option makes the library
        // report missing data here instead of ending the process.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate > 0) {
            g_sample_rate = rate;
            espeak_SetSynthCallback(synth_callback);
        }
    }
    return g_sample_rate > 0;
}

// Under g_engine.
bool render_locked(const std::string& voice, int32_t words_per_minute, const std::string& text,
                   std::vector<int16_t>* samples, std::string* error)
{
    if (!engine_ready()) {
        if (error) *error = "speech is not available";
        return false;
    }
    // The library keeps its voice between calls, so it is set for each request; otherwise an empty
    // or unknown name would speak in the previous request's voice.
    if (voice.empty() || espeak_SetVoiceByName(voice.c_str()) != EE_OK) espeak_SetVoiceByName("en");
    // A rate of 500 becomes 450, and 20 becomes 80.
    espeak_SetParameter(espeakRATE, std::clamp(words_per_minute, SPEECH_RATE_MIN, SPEECH_RATE_MAX), 0);
    samples->clear();
    g_target = samples;
    // The size counts the terminating zero, hence the + 1.
    const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    // All samples must have arrived before g_target is cleared, as the callback drops blocks
    // without a target.
    if (result == EE_OK) espeak_Synchronize();
    g_target = nullptr;
    if (result != EE_OK) {
        if (error) *error = "the synthesiser refused the text";
        return false;
    }
    return true;
}

// ---- the worker that speaks without making the caller wait ----

struct Request {
    uint32_t id;
    std::string voice;
    int32_t rate;
    std::string text;
};

std::mutex g_queue_lock;
std::condition_variable g_queue_wake;
std::deque<Request> g_queue;
std::map<uint32_t, uint32_t> g_clips;  // request -> clip, once playing
// Zero when idle, and also set to zero by speech_stop to tell the worker that its current request
// is no longer wanted.
uint32_t g_working = 0;                // the request being made
uint32_t g_next_id = 1;
std::thread g_worker;
bool g_stopping = false;

void worker()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(g_queue_lock);
            g_queue_wake.wait(lock, [] { return g_stopping || !g_queue.empty(); });
            // Stopping alone does not end the loop: requests still queued are made first, and the
            // worker leaves once none remain.
            if (g_queue.empty()) return;
            request = std::move(g_queue.front());
            g_queue.pop_front();
            // Set under the same lock as the pop, so speech_busy finds the request either queued
            // or being made, with no gap between.
            g_working = request.id;
        }
        std::vector<int16_t> samples;
        bool made;
        int32_t rate;
        {
            // g_queue_lock is not held during synthesis, so speech_busy and speech_stop can answer
            // meanwhile.
            std::lock_guard<std::mutex> engine(g_engine);
            made = render_locked(request.voice, request.rate, request.text, &samples, nullptr);
            rate = g_sample_rate;
        }
        const uint32_t clip = made ? audio_clip_play(samples.data(), samples.size(), rate) : 0;
        std::lock_guard<std::mutex> lock(g_queue_lock);
        if (g_working == request.id && clip) g_clips[request.id] = clip;
        else if (clip) audio_clip_stop(clip);  // stopped while it was being made
        g_working = 0;
    }
}

} // namespace

bool speech_available()
{
    std::lock_guard<std::mutex> engine(g_engine);
    return engine_ready();
}

std::vector<SpeechVoice> speech_voices()
{
    std::vector<SpeechVoice> voices;
    std::lock_guard<std::mutex> engine(g_engine);
    if (!engine_ready()) return voices;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    // The list ends with a null pointer.
    for (; list && *list; ++list) {
        const espeak_VOICE* v = *list;
        SpeechVoice voice;
        voice.name = v->name ? v->name : "";
        voice.identifier = v->identifier ? v->identifier : "";
        // languages: a priority byte, then a zero-terminated tag, repeated.
        if (v->languages && v->languages[0]) voice.language = v->languages + 1;
        voice.gender = v->gender;
        voice.age = v->age;
        voices.push_back(std::move(voice));
    }
    return voices;
}

std::string speech_version()
{
    std::lock_guard<std::mutex> engine(g_engine);
    const char* path = nullptr;
    const char* version = espeak_Info(&path);
    return version ? version : "";
}

bool speech_render(const std::string& voice, int32_t words_per_minute, const std::string& text,
                   std::vector<int16_t>* samples, int32_t* sample_rate, std::string* error)
{
    std::lock_guard<std::mutex> engine(g_engine);
    if (!render_locked(voice, words_per_minute, text, samples, error)) return false;
    if (sample_rate) *sample_rate = g_sample_rate;
    return true;
}

uint32_t speech_speak(const std::string& voice, int32_t words_per_minute, const std::string& text)
{
    if (!speech_available()) return 0;
    std::lock_guard<std::mutex> lock(g_queue_lock);
    // The first request starts the thread, and so does the first one after speech_shutdown has
    // joined it.
    if (!g_worker.joinable()) {
        g_stopping = false;
        g_worker = std::thread(worker);
    }
    const uint32_t id = g_next_id++;
    g_queue.push_back({id, voice, words_per_minute, text});
    g_queue_wake.notify_one();
    return id;
}

bool speech_busy(uint32_t id)
{
    uint32_t clip = 0;
    {
        std::lock_guard<std::mutex> lock(g_queue_lock);
        if (g_working == id) return true;
        for (const Request& request : g_queue)
            if (request.id == id) return true;
        auto it = g_clips.find(id);
        if (it == g_clips.end()) return false;
        clip = it->second;
    }
    // Asked without holding the queue lock. Once the clip has ended, its entry is erased by id,
    // which does nothing if speech_stop removed it in between.
    if (audio_clip_playing(clip)) return true;
    std::lock_guard<std::mutex> lock(g_queue_lock);
    g_clips.erase(id);
    return false;
}

void speech_stop(uint32_t id)
{
    // A request may be queued, being made or playing; one lock covers all three checks, so it
    // cannot move from one state to the next unnoticed.
    std::lock_guard<std::mutex> lock(g_queue_lock);
    g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(), [id](const Request& r) { return r.id == id; }),
                  g_queue.end());
    if (g_working == id) g_working = 0;
    auto it = g_clips.find(id);
    if (it != g_clips.end()) {
        audio_clip_stop(it->second);
        g_clips.erase(it);
    }
}

void speech_shutdown()
{
    {
        std::lock_guard<std::mutex> lock(g_queue_lock);
        g_stopping = true;
        g_queue_wake.notify_all();
    }
    // Joined with the lock released, because the worker needs it to finish the queue.
    if (g_worker.joinable()) g_worker.join();
    std::lock_guard<std::mutex> lock(g_queue_lock);
    g_clips.clear();
}

} // namespace pl
