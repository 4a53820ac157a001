/*
 * Reads a recorded WAVE file, decodes the start of an Ogg song and looks for three seconds of it
 * in the recording through FindInRecording or FindStartAnywhere. A match counts when its
 * correlation exceeds 0.9; SongStartsNear also requires the found start within reach of the
 * expected second. Starts are given in seconds from the recording's beginning.
 */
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
    // An empty recording or a song that cannot be decoded gives the default: not found,
    // correlation 0, start 0.
    if (recorded.samples.empty() || !DecodeOggFile(song, kComparedSeconds + 1.0, expected)) return {};
    const Match match = FindInRecording(recorded, expected, kComparedSeconds);
    // offset turns the match's place in the searched piece into a place in the whole recording.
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
    // Samples are interleaved, so frames = samples / channels; a channel count of zero or less is
    // refused before that division.
    const size_t channels = size_t(recorded.channels), frames = recorded.samples.size() / channels;
    // The song before may stop in the same instant as this one starts, so its start is searched for, not a pause.
    const size_t from = std::min(frames, size_t(std::max(0.0, (around - reach) * recorded.rate)));
    // Both ends are clamped to the recording. With around 10, reach 3 and rate 44100, from = 7 ×
    // 44100 = 308700 and to = 19 × 44100 = 837900; the 6 extra seconds leave room after the latest
    // allowed start.
    const size_t to = std::min(frames, size_t(std::max(0.0, (around + reach + 6.0) * recorded.rate)));
    PcmSound piece{recorded.channels, recorded.rate, {}};
    // Multiplying by channels keeps both ends on frame boundaries.
    piece.samples.assign(recorded.samples.begin() + long(from * channels), recorded.samples.begin() + long(to * channels));
    PcmSound expected;
    if (piece.samples.empty() || !DecodeOggFile(song, kComparedSeconds + 1.0, expected)) return {};
    const Match match = FindStartAnywhere(piece, expected, kComparedSeconds);
    const double offset = double(from) / recorded.rate;
    const double start = offset + match.offsetSeconds;
    return {match.correlation > kSameSong && std::fabs(start - around) <= reach, match.correlation, start};
}

SongCheck SongStartsIn(const std::string& recording, const std::string& song) {
    PcmSound recorded;
    if (!ReadWaveFile(recording, recorded)) return {};
    return Compare(recorded, song, 0.0);
}

}  // namespace e2e
