// The sound output the sound table plays through: one buffer and one source per sound.
#pragma once
#include <cstddef>

struct SoundFormat {
    int channels = 0;       // 1 or 2
    int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed little-endian)
    long rate = 0;          // frames per second
    int FrameBytes() const { return channels * bitsPerSample / 8; }
};

// A loaded sound in the output; empty while buffer is 0.
struct SoundVoice {
    unsigned buffer = 0;
    unsigned source = 0;
};

struct SoundOutput {
    bool (*Open)();
    void (*Close)();
    // Makes a voice holding a copy of the samples; false when the output refuses them.
    bool (*CreateVoice)(const SoundFormat& format, const void* samples, std::size_t bytes, SoundVoice& voice);
    void (*ReleaseVoice)(SoundVoice& voice);
    // Stops, rewinds and starts playing; false when the output did not accept it.
    bool (*PlayVoice)(const SoundVoice& voice, bool loop);
    // Stops and rewinds.
    void (*StopVoice)(const SoundVoice& voice);
};

// The real output: OpenAL Soft on the default device.
const SoundOutput& OpenALSoundOutput();

// The output StartSound opens; the OpenAL one unless tests chose another. Takes effect at the next StartSound.
void UseSoundOutput(const SoundOutput& output);
// The voice a slot holds (empty for an empty slot or a number outside the table).
SoundVoice SoundSlotVoice(int number);
std::size_t SoundTableCapacity();
