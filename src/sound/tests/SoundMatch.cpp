// Checks that a recording of the sound output holds the start of an Ogg Vorbis song.
// Usage: sound_match RECORDING.wav SONG.ogg [seconds=3] [anywhere]; exit 0 when it does. Without "anywhere"
// the song starts at the recording's first sound; with it, anywhere, also right after another sound.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/sound/tests/RecordingMatch.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RECORDING.wav SONG.ogg [seconds] [anywhere]\n", argv[0]);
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
    const bool anywhere = argc > 4 && std::strcmp(argv[4], "anywhere") == 0;
    const Match match =
        anywhere ? FindStartAnywhere(recorded, song, seconds) : FindInRecording(recorded, song, seconds);
    std::printf("correlation %.3f, song starts %.3f s into the recording\n", match.correlation, match.offsetSeconds);
    return match.correlation > 0.9 ? 0 : 1;
}
