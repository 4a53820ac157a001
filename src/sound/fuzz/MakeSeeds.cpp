// Writes the fuzzer's starting corpus: small WAVE and Ogg Vorbis data.
#include <cstdio>
#include <string>

#include "src/sound/tests/SoundFixtures.h"

// Takes exactly one argument, the corpus directory; any other count prints usage and exits with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // A LIST chunk between "fmt " and "data" gives the parser's chunk walk something to skip.
    Bytes withList;
    AppendChunk(withList, "fmt ", PcmFormat(2, 16, 22050));
    AppendChunk(withList, "LIST", Bytes{'I', 'N', 'F', 'O'});
    AppendChunk(withList, "data", ToBytes(SineSamples(2, 22050, 0.01)));
    Bytes mono8;
    AppendChunk(mono8, "fmt ", PcmFormat(1, 8, 8000));
    // 0x80 is the midpoint of unsigned 8-bit samples, so this is silence.
    AppendChunk(mono8, "data", Bytes(64, 0x80));
    const struct {
        const char* name;
        Bytes data;
    } seeds[] = {
        {"wave-stereo16.wav", MakeWave(SineSamples(2, 11025, 0.02), 2, 11025)},
        {"wave-list.wav", RiffWave(withList)},
        {"wave-mono8.wav", RiffWave(mono8)},
        {"ogg-mono.ogg", MakeOggSine(1, 8000, 0.1)},
        {"ogg-stereo.ogg", MakeOggSine(2, 22050, 0.2)},
        {"ogg-stereo-long.ogg", MakeOggSine(2, 44100, 1.0, 1000.0)},
    };
    // The first file that cannot be written stops the run with exit status 1; files written before
    // it stay.
    for (const auto& seed : seeds)
        if (!WriteFile(dir + "/" + seed.name, seed.data)) {
            std::perror(seed.name);
            return 1;
        }
    return 0;
}
