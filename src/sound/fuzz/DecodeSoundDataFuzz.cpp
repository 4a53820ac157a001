// libFuzzer target: any bytes given to DecodeSoundData give 0 or a sound, and a sound's samples lie inside
// the data or in memory the decoder made. The sound output here reads every sample byte, so that
// AddressSanitizer sees a range that runs outside.
#include <cstdint>
#include <cstdlib>

#include "src/sound/Sound.h"
#include "src/sound/SoundOutput.h"

namespace {
volatile unsigned SampleSum;
unsigned NextBuffer = 1;

bool OpenChecking() { return true; }
void CloseChecking() {}

bool CreateChecking(const SoundFormat& format, const void* samples, std::size_t bytes, SoundVoice& voice) {
    if (bytes == 0 || bytes % std::size_t(format.FrameBytes()) != 0) std::abort();
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum += static_cast<const unsigned char*>(samples)[i];
    SampleSum = sum;
    voice = {NextBuffer++, 1};
    return true;
}
void ReleaseChecking(SoundVoice& voice) { voice = {}; }
bool PlayChecking(const SoundVoice&, bool) { return true; }
void StopChecking(const SoundVoice&) {}

const SoundOutput CheckingOutput{OpenChecking,    CloseChecking, CreateChecking,
                                 ReleaseChecking, PlayChecking,  StopChecking};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseSoundOutput(CheckingOutput);
    if (!StartSound()) std::abort();
    RegisterOggDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodeSoundData(1, data, size);
    return 0;
}
