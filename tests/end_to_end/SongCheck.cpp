#include "tests/end_to_end/SongCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "src/sound/tests/RecordingMatch.h"

namespace e2e {

namespace {
constexpr double kComparedSeconds = 3.0;
constexpr double kSameSong = 0.9;

SongCheck Compare(const PcmSound& recorded, const std::string& song, double offset) {
    PcmSound expected;
    if (recorded.samples.empty() || !DecodeOggFile(song, kComparedSeconds + 1.0, expected)) return {};
    const Match match = FindInRecording(recorded, expected, kComparedSeconds);
    return {match.correlation > kSameSong, match.correlation, offset + match.offsetSeconds};
}
}  // namespace

std::string SongCheck::Describe() const {
    char text[96];
    std::snprintf(text, sizeof text, "correlation %.3f, the song starting %.3f s into the recording", correlation,
                  startSeconds);
    return text;
}

SongCheck SongStartsNear(const std::string& recording, double around, const std::string& song, double reach) {
    PcmSound recorded;
    if (!ReadWaveFile(recording, recorded) || recorded.channels <= 0) return {};
    const size_t channels = size_t(recorded.channels), frames = recorded.samples.size() / channels;
    const size_t window = size_t(recorded.rate / 200);  // 5 ms
    const double quiet = 200.0 / 32768.0;
    const size_t from = size_t(std::max(0.0, (around - reach) * recorded.rate));
    const size_t to = std::min(frames, size_t(std::max(0.0, (around + reach) * recorded.rate)));
    for (size_t k = from; k + window <= to; k += window) {
        const auto begin = recorded.samples.begin() + long(k * channels);
        const auto loudest = std::max_element(begin, begin + long(window * channels),
                                              [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        if (std::fabs(*loudest) >= quiet) continue;
        // Six seconds from the quiet moment on.
        PcmSound piece{recorded.channels, recorded.rate, {}};
        const size_t end = std::min(frames, k + size_t(6 * recorded.rate));
        piece.samples.assign(begin, recorded.samples.begin() + long(end * channels));
        return Compare(piece, song, double(k) / recorded.rate);
    }
    return {};
}

SongCheck SongStartsIn(const std::string& recording, const std::string& song) {
    PcmSound recorded;
    if (!ReadWaveFile(recording, recorded)) return {};
    return Compare(recorded, song, 0.0);
}

}  // namespace e2e
