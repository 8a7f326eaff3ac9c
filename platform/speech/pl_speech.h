// Speech: espeak-ng synthesises text into samples that the media layer's mix plays.
// espeak-ng has one synthesiser per process; every request goes through it in turn.
// Without espeak-ng's data the service is absent and nothing is spoken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

struct SpeechVoice {
    std::string name;        // the voice's given name (UTF-8)
    std::string identifier;  // its file within espeak-ng's voices, which selects it
    std::string language;    // the first language tag ("en-gb")
    int gender = 0;          // 0 none, 1 male, 2 female
    int age = 0;             // 0 when not given
};

// Whether speech can be synthesised here (the library and its data are found).
bool speech_available();
// The installed voices, in the library's order; empty without speech.
std::vector<SpeechVoice> speech_voices();
// The library's version text ("1.51").
std::string speech_version();
// The slowest and fastest rates the synthesiser takes, words per minute.
constexpr int32_t SPEECH_RATE_MIN = 80;
constexpr int32_t SPEECH_RATE_MAX = 450;

// Synthesises the text now, at the rate (clamped to the synthesiser's range), in the
// voice named by its identifier (the default voice when empty or unknown). False with
// the reason when nothing could be made.
bool speech_render(const std::string& voice, int32_t words_per_minute, const std::string& text,
                   std::vector<int16_t>* samples, int32_t* sample_rate, std::string* error);
// Speaks the text into the mix without waiting: it is synthesised after the requests
// before it and played as soon as it is made. Its id, 0 without speech.
uint32_t speech_speak(const std::string& voice, int32_t words_per_minute, const std::string& text);
// Whether the request is still waiting, being made or sounding.
bool speech_busy(uint32_t id);
// Drops the request, or silences it when it already sounds.
void speech_stop(uint32_t id);
// Waits for the queue to empty and ends the worker (tests, the end of the program).
void speech_shutdown();

} // namespace pl
