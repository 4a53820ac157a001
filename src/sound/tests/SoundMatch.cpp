// Checks that a recording of the sound output holds the start of an Ogg Vorbis song.
// Usage: sound_match RECORDING.wav SONG.ogg [seconds=3]; exit 0 when it does.
#include <cstdio>
#include <cstdlib>

#include "src/sound/tests/RecordingMatch.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RECORDING.wav SONG.ogg [seconds]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 3.0;
    PcmSound recorded, song;
    if (!ReadWaveFile(argv[1], recorded)) {
        std::fprintf(stderr, "%s: no 16-bit or float WAVE data\n", argv[1]);
        return 1;
    }
    if (!DecodeOggFile(argv[2], seconds + 1.0, song)) {
        std::fprintf(stderr, "%s: not Ogg Vorbis\n", argv[2]);
        return 1;
    }
    const Match match = FindInRecording(recorded, song, seconds);
    std::printf("correlation %.3f, song starts %.3f s into the recording\n", match.correlation, match.offsetSeconds);
    return match.correlation > 0.9 ? 0 : 1;
}
