// Speech for talking notes: whether speech is present, the installed voices and their
// descriptions, speech channels (each with its own voice, rate and waiting text) and
// speaking. A channel is this program's object; channels take turns on the platform's
// one synthesiser. Every operation accepts a null channel and then does nothing.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"

struct TTS_VOICE_SPEC_TYPE {
    int32_t creator;  // 'espk'
    int32_t id;       // a stable number made from the voice's identifier
};
static_assert(sizeof(TTS_VOICE_SPEC_TYPE) == 8);

constexpr int32_t TTS_VOICE_CREATOR = int32_t(fourcc("espk"));

struct TTS_SPEECH_CHANNEL;
typedef TTS_SPEECH_CHANNEL* tts_speech_channel_type;

bool tts_text_to_speech_present_f();
int16_t tts_voices_count_get_f();
// Voice `index` (from 1); false when there is no such voice.
bool tts_voice_get_by_index_f(int16_t index, TTS_VOICE_SPEC_TYPE* voice);
// Fills the description of an installed voice; false when the voice named is not
// installed here.
bool tts_voice_description_get_f(const TTS_VOICE_SPEC_TYPE* voice, TTS_VOICE_DESCRIPTION_TYPE* description);
// Puts a voice's name into a description: at most 62 bytes, never ending inside a
// character, and a terminating zero.
void tts_voice_description_name_set(TTS_VOICE_DESCRIPTION_TYPE* description, const char* name);
// A new channel speaking with the voice; the default voice for null or for a voice not
// installed here. Null without speech.
tts_speech_channel_type tts_speech_channel_create_f(const TTS_VOICE_SPEC_TYPE* voice);
void tts_speech_channel_dispose(tts_speech_channel_type channel);
// The rate in words per minute, kept as 16.16 fixed point (truncated).
void tts_speech_rate_set(tts_speech_channel_type channel, float rate);
float tts_speech_rate_get_f(tts_speech_channel_type channel);
int32_t tts_speech_rate_fixed_get_f(tts_speech_channel_type channel);
// Hands the channel a text to speak when it is continued; true on error.
bool tts_string_setup_e(tts_speech_channel_type channel, const char* text);
// Starts speaking the text handed over (asynchronously); true on error.
bool tts_speech_continue_e(tts_speech_channel_type channel);
// Speaks the text at once (asynchronously); true on error.
bool tts_string_speak_e(tts_speech_channel_type channel, const char* text);
// Whether the channel's last text is still being made or heard.
bool tts_speech_busy_f(tts_speech_channel_type channel);
// The number of channels alive (tests).
int32_t tts_speech_channel_count_get_f();
