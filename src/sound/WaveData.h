// RIFF WAVE data: the PCM format and where its samples lie.
#pragma once
#include <cstddef>

#include "src/sound/SoundOutput.h"

struct WaveSamples {
    SoundFormat format;
    const unsigned char* samples = nullptr;  // inside the parsed data
    std::size_t bytes = 0;                   // whole frames only
};

inline bool IsWaveData(const unsigned char* data, std::size_t size) {
    return size >= 4 && data[0] == 'R' && data[1] == 'I' && data[2] == 'F' && data[3] == 'F';
}

// False when the data is refused: no "fmt " chunk at byte 12, a format the sound output cannot play, a chunk
// that runs past the end, or no "data" chunk with at least one frame.
bool ParseWaveData(const unsigned char* data, std::size_t size, WaveSamples& wave);
