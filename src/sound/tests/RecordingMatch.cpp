/*
 * Reads a recorded WAVE or an Ogg file into interleaved float samples and finds where an expected
 * sound lies inside a recording. Both finders fold each sound to mono, resample the expected sound
 * linearly to the recording's rate, and start it at its first sample louder than 0.01. They score
 * candidate offsets by normalised correlation over a window of the given length. FindStartAnywhere
 * searches the whole recording, coarse then fine, while FindInRecording searches only around the
 * recording's own onset. The returned Match holds the best correlation and the offset in seconds
 * of the expected sound within the recording.
 */
#include "src/sound/tests/RecordingMatch.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
std::uint32_t Read32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Averages the channels of each frame; a trailing partial frame is dropped by the integer
// division.
std::vector<float> Mono(const PcmSound& sound) {
    std::vector<float> mono(sound.samples.size() / std::size_t(sound.channels));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < sound.channels; ++c) sum += sound.samples[i * std::size_t(sound.channels) + std::size_t(c)];
        mono[i] = sum / float(sound.channels);
    }
    return mono;
}

std::vector<float> Resample(const std::vector<float>& in, long from, long to) {
    if (from == to || in.empty()) return in;
    // The length scales by to/from: 1000 samples at 22050 Hz become 2000 at 44100 Hz.
    std::vector<float> out(std::size_t(double(in.size()) * double(to) / double(from)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double at = double(i) * double(from) / double(to);
        // Linear interpolation between neighbours a and b; both are clamped to the last input
        // sample, so the tail repeats it.
        const auto a = std::min(std::size_t(at), in.size() - 1), b = std::min(a + 1, in.size() - 1);
        const double f = at - double(a);
        out[i] = float(in[a] * (1.0 - f) + in[b] * f);
    }
    return out;
}

// Returns size() when no sample exceeds 0.01; both finders treat that as a silent sound and give
// an empty Match.
std::size_t Onset(const std::vector<float>& mono) {
    for (std::size_t i = 0; i < mono.size(); ++i)
        if (std::fabs(mono[i]) > 0.01f) return i;
    return mono.size();
}
}  // namespace

// Skips the 12-byte RIFF header without checking it, walks the chunks, remembers the format from
// "fmt " and reads the first "data" chunk as 16-bit PCM (tag 1) or 32-bit float (tag 3); any other
// format fails.
bool ReadWaveFile(const std::string& path, PcmSound& sound) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 12) return false;
    int tag = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= data.size();) {
        const std::size_t size = Read32(&data[at + 4]);
        const std::string chunk(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at) + 4);
        if (chunk == "fmt " && at + 8 + 16 <= data.size()) {
            // Offsets are from the chunk start: the content begins at +8, so the tag sits at +8,
            // channels at +10, the rate at +12 and bits per sample at +22.
            tag = data[at + 8] | data[at + 9] << 8;
            sound.channels = data[at + 10] | data[at + 11] << 8;
            sound.rate = long(Read32(&data[at + 12]));
            bits = data[at + 22] | data[at + 23] << 8;
            // For an extensible format, the first two bytes of the sub-format at content offset 24
            // replace the tag.
            if (tag == 0xFFFE && at + 8 + 26 <= data.size()) tag = data[at + 32] | data[at + 33] << 8;
        } else if (chunk == "data") {
            if (sound.channels <= 0) return false;
            // A data size of zero, or one that runs past the file, is read to the end of the file
            // instead of being refused.
            const std::size_t end = size == 0 || size > data.size() - at - 8 ? data.size() : at + 8 + size;
            if (tag == 1 && bits == 16) {
                for (std::size_t i = at + 8; i + 2 <= end; i += 2)
                    sound.samples.push_back(float(std::int16_t(data[i] | data[i + 1] << 8)) / 32768.0f);
            } else if (tag == 3 && bits == 32) {
                for (std::size_t i = at + 8; i + 4 <= end; i += 4) {
                    const std::uint32_t u = Read32(&data[i]);
                    float f;
                    std::memcpy(&f, &u, 4);
                    sound.samples.push_back(f);
                }
            } else {
                return false;
            }
            return true;
        }
        at += 8 + size;
    }
    // False when no "data" chunk is found.
    return false;
}

// Reads up to `seconds` of audio by interleaving the per-channel arrays that ov_read_float
// returns; a read can go past the wanted count by as much as one read of up to 4096 frames.
bool DecodeOggFile(const std::string& path, double seconds, PcmSound& sound) {
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) return false;
    sound.channels = ov_info(&file, -1)->channels;
    sound.rate = ov_info(&file, -1)->rate;
    // For example, 2 s of stereo at 44100 Hz wants 176400 floats.
    const auto wanted = std::size_t(seconds * double(sound.rate)) * std::size_t(sound.channels);
    float** pcm = nullptr;
    int section = 0;
    long frames;
    while (sound.samples.size() < wanted && (frames = ov_read_float(&file, &pcm, 4096, &section)) != 0) {
        // A negative result marks a hole in the stream; it is skipped and reading goes on.
        if (frames < 0) continue;
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < sound.channels; ++c) sound.samples.push_back(pcm[c][i]);
    }
    ov_clear(&file);
    return !sound.samples.empty();
}

namespace {
// Normalised correlation of ref[refStart, refStart + n) with rec[begin, begin + n), taking every step-th sample.
double Correlation(const std::vector<float>& ref, std::size_t refStart, const std::vector<float>& rec,
                   std::size_t begin, std::size_t n, std::size_t step) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < n; i += step) {
        const double x = ref[refStart + i], y = rec[begin + i];
        xy += x * y, xx += x * x, yy += y * y;
    }
    // When either side has no energy the result is 0 instead of a division by zero.
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}
}  // namespace

Match FindStartAnywhere(const PcmSound& recorded, const PcmSound& expected, double seconds) {
    const std::vector<float> rec = Mono(recorded);
    const std::vector<float> ref = Resample(Mono(expected), expected.rate, recorded.rate);
    const std::size_t refStart = Onset(ref);
    Match best;
    if (refStart >= ref.size()) return best;
    // The window is `seconds` at the recording's rate, but never runs past the end of the expected
    // sound.
    const std::size_t n = std::min(std::size_t(seconds * double(recorded.rate)), ref.size() - refStart);
    if (rec.size() < n) return best;
    // Every offset on a coarse grid of samples, then every sample near the best of them.
    constexpr std::size_t Coarse = 8;
    std::size_t at = 0;
    for (std::size_t begin = 0; begin + n <= rec.size(); begin += Coarse) {
        const double c = Correlation(ref, refStart, rec, begin, n, Coarse);
        if (c > best.correlation) best.correlation = c, at = begin;
    }
    // Resets the score so the fine pass sets both the correlation and the offset; the coarse score
    // only picks where that pass looks.
    best.correlation = 0;
    // The fine pass covers 32 samples on each side of the best coarse offset, clamped at the start
    // of the recording.
    const std::size_t from = at > 4 * Coarse ? at - 4 * Coarse : 0;
    for (std::size_t begin = from; begin <= at + 4 * Coarse && begin + n <= rec.size(); ++begin) {
        const double c = Correlation(ref, refStart, rec, begin, n, 1);
        // The offset is begin minus the expected onset, in recording samples over the rate: begin
        // 48000 and refStart 4000 at 44100 Hz give about 0.998 s.
        if (c > best.correlation) best = {c, double(long(begin) - long(refStart)) / double(recorded.rate)};
    }
    return best;
}

Match FindInRecording(const PcmSound& recorded, const PcmSound& expected, double seconds) {
    const std::vector<float> rec = Mono(recorded);
    const std::vector<float> ref = Resample(Mono(expected), expected.rate, recorded.rate);
    const std::size_t refStart = Onset(ref), recStart = Onset(rec);
    const auto window = std::size_t(seconds * double(recorded.rate));
    Match best;
    if (refStart >= ref.size() || recStart >= rec.size()) return best;
    const std::size_t n = std::min(window, ref.size() - refStart);
    // The onsets line up to within a few milliseconds; look around them for the best fit.
    const long search = recorded.rate / 20;
    for (long shift = -search; shift <= search; ++shift) {
        const long begin = long(recStart) + shift;
        // Shifts that would start before the recording or run past its end are skipped.
        if (begin < 0 || std::size_t(begin) + n > rec.size()) continue;
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = ref[refStart + i], y = rec[std::size_t(begin) + i];
            xy += x * y, xx += x * x, yy += y * y;
        }
        const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
        // A positive offset means the expected sound starts later in the recording than in its own
        // data.
        if (c > best.correlation) best = {c, double(begin - long(refStart)) / double(recorded.rate)};
    }
    return best;
}
