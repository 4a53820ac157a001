// Sound data made at test time: Ogg Vorbis encoded in memory, WAVE data built chunk by chunk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Interleaved signed 16-bit samples of a sine, amplitude about half of full scale.
std::vector<std::int16_t> SineSamples(int channels, long rate, double seconds, double frequency = 440.0);

// Encodes interleaved 16-bit samples as an Ogg Vorbis stream.
Bytes EncodeOggVorbis(const std::vector<std::int16_t>& samples, int channels, long rate, float quality = 0.1f);
Bytes MakeOggSine(int channels, long rate, double seconds, double frequency = 440.0);
// Something closer to music for timing: changing chords with a little noise, stereo 44.1 kHz.
Bytes MakeOggSong(double seconds);

// WAVE building blocks.
void AppendChunk(Bytes& data, const char tag[4], const Bytes& content);
Bytes PcmFormat(int channels, int bits, long rate);
Bytes ToBytes(const std::vector<std::int16_t>& samples);
// "RIFF", size, "WAVE", then the chunks as given.
Bytes RiffWave(const Bytes& chunks);
Bytes MakeWave(const std::vector<std::int16_t>& samples, int channels, long rate);

void Put32(Bytes& data, std::size_t at, std::uint32_t value);
bool WriteFile(const std::string& path, const Bytes& data);
