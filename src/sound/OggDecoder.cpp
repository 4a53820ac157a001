// The Ogg Vorbis decoder over libvorbisfile, reading from memory through its data callbacks.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "src/sound/SoundDecoder.h"

namespace {
struct MemoryReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

struct OggDecoderInstance {
    OggVorbis_File stream;
    int channels;
    std::int64_t length;
    long rate;
    MemoryReader reader;
};

// The library asks for bytes (element size 1); the count is the byte count.
std::size_t ReadMemory(void* destination, std::size_t, std::size_t count, void* source) {
    auto& reader = *static_cast<MemoryReader*>(source);
    const std::size_t n = std::min(count, reader.size - reader.position);
    if (n > 0) std::memcpy(destination, reader.data + reader.position, n);
    reader.position += n;
    return n;
}

// A seek outside the data is refused, so the position always stays within it.
int SeekMemory(void* source, ogg_int64_t offset, int origin) {
    auto& reader = *static_cast<MemoryReader*>(source);
    ogg_int64_t base;
    switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = ogg_int64_t(reader.position); break;
        case SEEK_END: base = ogg_int64_t(reader.size); break;
        default: return -1;
    }
    if (offset < -base || offset > ogg_int64_t(reader.size) - base) return -1;
    reader.position = std::size_t(base + offset);
    return 0;
}

int CloseMemory(void* source) {
    static_cast<MemoryReader*>(source)->position = 0;
    return 0;
}

long TellMemory(void* source) { return long(static_cast<MemoryReader*>(source)->position); }

void* OpenOgg(const void* data, std::size_t size) {
    auto* ogg = new (std::nothrow) OggDecoderInstance{};
    if (!ogg) return nullptr;
    ogg->reader = {static_cast<const unsigned char*>(data), size, 0};
    const ov_callbacks callbacks{ReadMemory, SeekMemory, CloseMemory, TellMemory};
    if (ov_open_callbacks(&ogg->reader, &ogg->stream, nullptr, 0, callbacks) < 0) {
        delete ogg;
        return nullptr;
    }
    const vorbis_info* info = ov_info(&ogg->stream, -1);
    const ogg_int64_t length = ov_pcm_total(&ogg->stream, -1);
    if (!info || length < 0) {
        ov_clear(&ogg->stream);
        delete ogg;
        return nullptr;
    }
    ogg->channels = info->channels;
    ogg->rate = info->rate;
    ogg->length = length;
    return ogg;
}

// Damaged data makes the library report errors; past this many in a row the rest is given up.
constexpr int MaxErrorsInARow = 32;
constexpr std::size_t MaxBytesPerRead = 4096;

std::size_t DecodeOgg(void* instance, void* destination, std::size_t bytes) {
    auto* ogg = static_cast<OggDecoderInstance*>(instance);
    auto* out = static_cast<char*>(destination);
    std::size_t done = 0;
    int errorsInARow = 0;
    while (done < bytes) {
        const int want = int(std::min(MaxBytesPerRead, bytes - done));
        int section = 0;
        const long got = ov_read(&ogg->stream, out + done, want, 0 /* little-endian */, 2, 1 /* signed */, &section);
        if (got == 0) break;
        if (got < 0) {
            if (++errorsInARow >= MaxErrorsInARow) break;
            continue;
        }
        errorsInARow = 0;
        done += std::min(std::size_t(got), std::size_t(want));
    }
    return done;
}

int OggChannels(void* instance) { return static_cast<OggDecoderInstance*>(instance)->channels; }
std::int64_t OggLength(void* instance) { return static_cast<OggDecoderInstance*>(instance)->length; }
long OggRate(void* instance) { return static_cast<OggDecoderInstance*>(instance)->rate; }

void CloseOgg(void* instance) {
    auto* ogg = static_cast<OggDecoderInstance*>(instance);
    ov_clear(&ogg->stream);
    delete ogg;
}
}  // namespace

const SoundDecoder& OggVorbisDecoder() {
    static const SoundDecoder decoder{OpenOgg, DecodeOgg, OggChannels, OggLength, OggRate, CloseOgg};
    return decoder;
}
