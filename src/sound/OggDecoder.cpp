// The Ogg Vorbis decoder over libvorbisfile, reading from memory. A whole stream asked for at once is
// decoded in parts on every core.
#include <algorithm>
#include <new>
#include <thread>

#include "src/sound/OggMemory.h"
#include "src/sound/OggParts.h"
#include "src/sound/SoundDecoder.h"

namespace {
struct OggDecoderInstance {
    OggMemoryStream stream;
    int channels = 0;
    std::int64_t length = 0;
    long rate = 0;
    bool started = false;
    bool finished = false;
};

// Shorter parts would spend more on their set-up and warm-up than the other core saves.
constexpr std::int64_t MinFramesPerPart = 1 << 16;
constexpr int MaxParts = 8;

int PartsFor(std::int64_t frames) {
    const int allowed = DecodeCoresOfThisThread();
    const auto cores = std::int64_t(allowed > 0 ? unsigned(allowed) : std::max(1u, std::thread::hardware_concurrency()));
    return int(std::clamp<std::int64_t>(std::min(cores, frames / MinFramesPerPart), 1, MaxParts));
}

void* OpenOgg(const void* data, std::size_t size) {
    auto* ogg = new (std::nothrow) OggDecoderInstance{};
    if (!ogg) return nullptr;
    if (!OpenOggMemory(ogg->stream, data, size)) {
        delete ogg;
        return nullptr;
    }
    const vorbis_info* info = ov_info(&ogg->stream.file, -1);
    const ogg_int64_t length = ov_pcm_total(&ogg->stream.file, -1);
    if (!info || length < 0) {
        CloseOggMemory(ogg->stream);
        delete ogg;
        return nullptr;
    }
    ogg->channels = info->channels;
    ogg->rate = info->rate;
    ogg->length = length;
    return ogg;
}

std::size_t DecodeOgg(void* instance, void* destination, std::size_t bytes) {
    auto* ogg = static_cast<OggDecoderInstance*>(instance);
    if (ogg->finished) return 0;
    const bool fromStart = !ogg->started;
    ogg->started = true;
    const int parts = fromStart ? PartsFor(ogg->length) : 1;
    if (parts == 1) return ReadOggSamples(ogg->stream.file, destination, bytes).bytes;
    // The parts leave the stream's position inside it; what they gave is all there is.
    ogg->finished = true;
    return DecodeOggInParts(ogg->stream, destination, bytes, parts);
}

int OggChannels(void* instance) { return static_cast<OggDecoderInstance*>(instance)->channels; }
std::int64_t OggLength(void* instance) { return static_cast<OggDecoderInstance*>(instance)->length; }
long OggRate(void* instance) { return static_cast<OggDecoderInstance*>(instance)->rate; }

void CloseOgg(void* instance) {
    auto* ogg = static_cast<OggDecoderInstance*>(instance);
    CloseOggMemory(ogg->stream);
    delete ogg;
}
}  // namespace

const SoundDecoder& OggVorbisDecoder() {
    static const SoundDecoder decoder{OpenOgg, DecodeOgg, OggChannels, OggLength, OggRate, CloseOgg};
    return decoder;
}
