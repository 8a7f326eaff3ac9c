// Speech channels over the platform's speech service.
#include "tts_speech.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pl_speech.h"

// Turns voice specs and channel objects into calls on the platform's speech service. A spec
// carries a hashed number instead of the identifier, so a lookup walks the voice list and hashes
// again until a number matches. A channel keeps its voice, rate and waiting text between calls;
// speaking hands these to the service and stores the request number that comes back, which the
// busy check and disposal use later. For delayed speech, set up the string first and then continue
// the channel.
struct TTS_SPEECH_CHANNEL {
    std::string voice;  // the platform's identifier, empty for its default
    int32_t rate_fixed;
    std::string text;
    bool has_text = false;
    // 0 means that nothing has been started yet or that the last start failed.
    uint32_t request = 0;
};

namespace {

// A new channel's rate: the synthesiser's usual pace.
constexpr int32_t kDefaultRateWordsPerMinute = 175;
// Language and region codes for a voice whose language this table does not know.
constexpr int16_t kUnspecified = 32767;

int32_t g_channels = 0;

const std::vector<pl::SpeechVoice>& voices()
{
    // Filled on the first call and kept unchanged, so indexes stay stable and the pointers that
    // voice_find returns stay valid. Voices installed while the program runs do not appear.
    static const std::vector<pl::SpeechVoice> list = pl::speech_voices();
    return list;
}

// A stable number for a voice: FNV-1a of its identifier, kept positive.
int32_t voice_id_of(const std::string& identifier)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : identifier) h = (h ^ c) * 16777619u;
    return int32_t(h & 0x7FFFFFFF);
}

const pl::SpeechVoice* voice_find(const TTS_VOICE_SPEC_TYPE* spec)
{
    // A spec from another creator is refused even if its number happens to match a voice here.
    if (!spec || spec->creator != TTS_VOICE_CREATOR) return nullptr;
    for (const pl::SpeechVoice& voice : voices())
        if (voice_id_of(voice.identifier) == spec->id) return &voice;
    return nullptr;
}

struct language_code {
    const char* tag;
    int16_t language;
    int16_t region;
};
// The old platform's language and region numbers of the common voices; the longest
// matching tag wins.
constexpr language_code kLanguages[] = {
    {"en", 0, 0},     {"en-us", 0, 0},  {"en-gb", 0, 2},  {"fr", 1, 1},   {"de", 2, 3},
    {"it", 3, 4},     {"nl", 4, 5},     {"sv", 5, 7},     {"es", 6, 8},   {"da", 7, 9},
    {"pt", 8, 10},    {"pt-br", 8, 71}, {"nb", 9, 12},    {"he", 10, 13}, {"ja", 11, 14},
    {"ar", 12, 16},   {"fi", 13, 17},   {"el", 14, 20},   {"is", 15, 21}, {"tr", 17, 24},
    {"hr", 18, 68},   {"cmn", 33, 52},  {"ru", 32, 49},   {"pl", 25, 42}, {"hu", 26, 43},
    {"cs", 38, 56},   {"ko", 23, 51},
};

void language_get(const std::string& tag, int16_t* language, int16_t* region)
{
    *language = kUnspecified;
    *region = kUnspecified;
    size_t best = 0;
    for (const language_code& code : kLanguages) {
        const size_t n = std::strlen(code.tag);
        // A shorter or equal match cannot replace a longer one: "en-gb" first matches "en" with 2
        // characters, then "en-gb" with 5, and ends with region 2.
        if (n <= best || tag.compare(0, n, code.tag) != 0) continue;
        // The match must stop at the tag's end or at a hyphen, so "fil" is not taken for "fi".
        if (tag.size() != n && tag[n] != '-') continue;
        best = n;
        *language = code.language;
        *region = code.region;
    }
}

// Copies at most `size` - 1 bytes and never ends inside a UTF-8 character.
void utf8_copy(char* out, size_t size, const std::string& text)
{
    // The size must be at least 1, because size - 1 would wrap round for 0.
    size_t n = std::min(text.size(), size - 1);
    // Backs up while the first byte left out continues a character. With size 4 and the 4-byte
    // text "abé", n starts at 3, falls to 2, and "ab" is copied.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, size - n);
}

int32_t words_per_minute(const TTS_SPEECH_CHANNEL* channel)
{
    // Drops the fraction: a rate of 180.5 is spoken at 180.
    return channel->rate_fixed / 65536;
}

} // namespace

bool tts_text_to_speech_present_f()
{
    return pl::speech_available();
}

int16_t tts_voices_count_get_f()
{
    return int16_t(voices().size());
}

bool tts_voice_get_by_index_f(int16_t index, TTS_VOICE_SPEC_TYPE* voice)
{
    if (index < 1 || size_t(index) > voices().size()) return false;
    voice->creator = TTS_VOICE_CREATOR;
    voice->id = voice_id_of(voices()[size_t(index) - 1].identifier);
    return true;
}

bool tts_voice_description_get_f(const TTS_VOICE_SPEC_TYPE* voice, TTS_VOICE_DESCRIPTION_TYPE* description)
{
    const pl::SpeechVoice* found = voice_find(voice);
    if (!found) return false;
    std::memset(description, 0, sizeof *description);
    description->creator = voice->creator;
    description->id = voice->id;
    description->operating_system = 0;
    const std::string version = pl::speech_version();
    // The first number counts hundreds and the second is added: "1.51" gives 151 and "1.5" gives
    // 105. Anything after a second dot is ignored.
    description->version = int32_t(std::strtol(version.c_str(), nullptr, 10) * 100 +
                                   (version.find('.') != std::string::npos
                                        ? std::strtol(version.c_str() + version.find('.') + 1, nullptr, 10)
                                        : 0));
    tts_voice_description_name_set(description, found->name.c_str());
    description->gender = int16_t(found->gender);
    description->age = int16_t(found->age);
    int16_t language, region;
    language_get(found->language, &language, &region);
    description->language = language;
    description->region = region;
    return true;
}

void tts_voice_description_name_set(TTS_VOICE_DESCRIPTION_TYPE* description, const char* name)
{
    utf8_copy(description->name, sizeof description->name, name ? name : "");
}

tts_speech_channel_type tts_speech_channel_create_f(const TTS_VOICE_SPEC_TYPE* voice)
{
    if (!tts_text_to_speech_present_f()) return nullptr;
    auto* channel = new (std::nothrow) TTS_SPEECH_CHANNEL;
    if (!channel) return nullptr;
    const pl::SpeechVoice* found = voice_find(voice);
    if (found) channel->voice = found->identifier;
    // 175 words per minute is stored as 11468800.
    channel->rate_fixed = kDefaultRateWordsPerMinute * 65536;
    ++g_channels;
    return channel;
}

void tts_speech_channel_dispose(tts_speech_channel_type channel)
{
    if (!channel) return;
    // The request number goes away with the channel, so the speech has to be stopped before the
    // delete.
    if (channel->request) pl::speech_stop(channel->request);
    delete channel;
    --g_channels;
}

void tts_speech_rate_set(tts_speech_channel_type channel, float rate)
{
    if (!channel) return;
    channel->rate_fixed = int32_t(rate * 65536.0f);
}

float tts_speech_rate_get_f(tts_speech_channel_type channel)
{
    return channel ? float(channel->rate_fixed) / 65536.0f : 0.0f;
}

int32_t tts_speech_rate_fixed_get_f(tts_speech_channel_type channel)
{
    return channel ? channel->rate_fixed : 0;
}

bool tts_string_setup_e(tts_speech_channel_type channel, const char* text)
{
    if (!channel || !text) return false;
    // The channel keeps its own copy, so the caller may free the text after this call.
    channel->text = text;
    channel->has_text = true;
    return false;
}

bool tts_speech_continue_e(tts_speech_channel_type channel)
{
    if (!channel || !channel->has_text) return false;
    // Cleared before speaking, so a text is handed over once. Continuing again without a new setup
    // does nothing and reports no error.
    channel->has_text = false;
    channel->request = pl::speech_speak(channel->voice, words_per_minute(channel), channel->text);
    return channel->request == 0;
}

bool tts_string_speak_e(tts_speech_channel_type channel, const char* text)
{
    if (!channel || !text) return false;
    // Text set up earlier stays waiting, and a later continue still speaks it. The new request
    // number replaces the old one, so the busy check and disposal follow the latest text.
    channel->request = pl::speech_speak(channel->voice, words_per_minute(channel), text);
    return channel->request == 0;
}

bool tts_speech_busy_f(tts_speech_channel_type channel)
{
    return channel && channel->request && pl::speech_busy(channel->request);
}

int32_t tts_speech_channel_count_get_f()
{
    return g_channels;
}
