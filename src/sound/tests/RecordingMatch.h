// Comparing what the sound output recorded with the sound it was given.
#pragma once
#include <string>
#include <vector>

struct PcmSound {
    int channels = 0;
    long rate = 0;
    std::vector<float> samples;  // interleaved, -1 to 1
};

// Reads a WAVE file of 16-bit or 32-bit float samples. A data chunk whose size was never filled in (a recording
// that was not closed) runs to the end of the file.
bool ReadWaveFile(const std::string& path, PcmSound& sound);
// Decodes the first `seconds` of an Ogg Vorbis file.
bool DecodeOggFile(const std::string& path, double seconds, PcmSound& sound);

struct Match {
    double correlation = 0.0;  // of the two sounds, mixed to mono, where they line up best
    double offsetSeconds = 0.0;  // where the expected sound begins in the recording
};
// Finds `expected` in `recorded` (at its first sound) and compares `seconds` of it, after the first sound of both.
Match FindInRecording(const PcmSound& recorded, const PcmSound& expected, double seconds);
// Finds where the start of `expected` lies anywhere in `recorded`, also where it follows another sound without
// a pause, and compares `seconds` of it from its first sound.
Match FindStartAnywhere(const PcmSound& recorded, const PcmSound& expected, double seconds);
