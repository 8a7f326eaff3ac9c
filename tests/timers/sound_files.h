// Small sound files written by the tests themselves: a WAV of a sine tone and a Standard
// MIDI File of one held note, each of a known length.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace sound_files {

inline void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void put32_be(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

inline void write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 16-bit mono WAV of a 440 Hz tone lasting `seconds` at 22,050 samples a second.
inline void wav_write(const std::string& path, double seconds)
{
    const uint32_t rate = 22050;
    const uint32_t count = uint32_t(seconds * rate);
    std::vector<uint8_t> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put32(bytes, 36 + count * 2);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(bytes, 16);
    put16(bytes, 1);         // PCM
    put16(bytes, 1);         // mono
    put32(bytes, rate);
    put32(bytes, rate * 2);  // bytes a second
    put16(bytes, 2);         // bytes a frame
    put16(bytes, 16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(bytes, count * 2);
    for (uint32_t i = 0; i < count; ++i)
        put16(bytes, uint16_t(int16_t(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate))));
    write(path, bytes);
}

// A format-0 MIDI file: middle C held for `seconds` at the default tempo (120 beats a
// minute, 480 ticks a beat, so 960 ticks a second).
inline void midi_write(const std::string& path, double seconds)
{
    const uint32_t held = uint32_t(seconds * 960);
    std::vector<uint8_t> track = {0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100};
    // The note-off's delta as a variable-length number.
    std::vector<uint8_t> delta;
    for (uint32_t v = held;; v >>= 7) {
        delta.insert(delta.begin(), uint8_t((v & 0x7F) | (delta.empty() ? 0 : 0x80)));
        if (v < 0x80) break;
    }
    track.insert(track.end(), delta.begin(), delta.end());
    track.insert(track.end(), {0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd'};
    put32_be(bytes, 6);
    bytes.insert(bytes.end(), {0, 0, 0, 1, 0x01, 0xE0});
    bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
    put32_be(bytes, uint32_t(track.size()));
    bytes.insert(bytes.end(), track.begin(), track.end());
    write(path, bytes);
}

} // namespace sound_files
