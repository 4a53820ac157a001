#include "src/sound/OggMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "src/sound/SoundDecoder.h"

namespace {
OggMemoryStream& Stream(void* source) { return *static_cast<OggMemoryStream*>(source); }

// The library asks for bytes (element size 1); the count is the byte count.
std::size_t ReadMemory(void* destination, std::size_t, std::size_t count, void* source) {
    OggMemoryStream& s = Stream(source);
    const std::size_t n = std::min(count, s.size - s.position);
    std::memcpy(destination, s.data + s.position, n);
    s.position += n;
    return n;
}

// A seek outside the data is refused, so the position always stays within it.
int SeekMemory(void* source, ogg_int64_t offset, int origin) {
    OggMemoryStream& s = Stream(source);
    ogg_int64_t base;
    switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = ogg_int64_t(s.position); break;
        case SEEK_END: base = ogg_int64_t(s.size); break;
        default: return -1;
    }
    if (offset < -base || offset > ogg_int64_t(s.size) - base) return -1;
    s.position = std::size_t(base + offset);
    return 0;
}

int CloseMemory(void* source) {
    Stream(source).position = 0;
    return 0;
}

long TellMemory(void* source) { return long(Stream(source).position); }

constexpr int MaxErrorsInARow = 32;
constexpr std::size_t MaxBytesPerRead = 4096;
}  // namespace

bool OpenOggMemory(OggMemoryStream& stream, const void* data, std::size_t size) {
    stream.data = static_cast<const unsigned char*>(data);
    stream.size = size;
    stream.position = 0;
    const ov_callbacks callbacks{ReadMemory, SeekMemory, CloseMemory, TellMemory};
    return ov_open_callbacks(&stream, &stream.file, nullptr, 0, callbacks) >= 0;
}

void CloseOggMemory(OggMemoryStream& stream) { ov_clear(&stream.file); }

OggReadResult ReadOggSamples(OggVorbis_File& file, void* destination, std::size_t bytes) {
    auto* out = static_cast<char*>(destination);
    OggReadResult result;
    int errorsInARow = 0;
    while (result.bytes < bytes && !DecodeCancelled()) {
        const int want = int(std::min(MaxBytesPerRead, bytes - result.bytes));
        int section = 0;
        const long got = ov_read(&file, out + result.bytes, want, 0 /* little-endian */, 2, 1 /* signed */, &section);
        if (got == 0) break;
        if (got < 0) {
            result.clean = false;
            if (++errorsInARow >= MaxErrorsInARow) break;
            continue;
        }
        errorsInARow = 0;
        result.bytes += std::min(std::size_t(got), std::size_t(want));
    }
    return result;
}
