#include "src/sound/OggMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "src/sound/SoundDecoder.h"

namespace {
OggMemoryStream& Stream(void* source) { return *static_cast<OggMemoryStream*>(source); }

// The library asks for bytes (element size 1); the count is the byte count.
std::size_t ReadMemory(void* destination, std::size_t, std::size_t count, void* source) {
    OggMemoryStream& s = Stream(source);
    const std::size_t n = std::min(count, s.size - s.position);
    if (n > 0) std::memcpy(destination, s.data + s.position, n);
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

// libvorbisfile's ov_read: the next decoded samples as signed 16-bit little-endian, at most `bytes`. Gives the
// bytes written, 0 at the end, or the library's negative error.
long ReadConverted(OggVorbis_File& file, char* out, int bytes) {
    int section = 0;
    return ov_read(&file, out, bytes, 0 /* little-endian */, 2, 1 /* signed */, &section);
}

#if defined(__SSE2__)
// The same samples as ov_read's conversion, eight at a time. The library scales by 32768, rounds to nearest
// with the same instruction (a value beyond any int becoming the most negative one) and clips; the
// saturating pack clips alike.
std::int16_t ConvertOne(float sample) {
    const int rounded = _mm_cvtsd_si32(_mm_set_sd(double(sample * 32768.f)));
    return std::int16_t(std::clamp(rounded, -32768, 32767));
}

__m128i ConvertEight(const float* samples) {
    const __m128 scale = _mm_set1_ps(32768.f);
    return _mm_packs_epi32(_mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(samples), scale)),
                           _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(samples + 4), scale)));
}

// `out` may lie at any address: every store is an unaligned one.
void Interleave(float* const* pcm, int channels, long frames, char* out) {
    long at = 0;
    if (channels == 2) {
        for (; at + 8 <= frames; at += 8) {
            const __m128i left = ConvertEight(pcm[0] + at), right = ConvertEight(pcm[1] + at);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * at), _mm_unpacklo_epi16(left, right));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * at + 16), _mm_unpackhi_epi16(left, right));
        }
    } else if (channels == 1) {
        for (; at + 8 <= frames; at += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * at), ConvertEight(pcm[0] + at));
    }
    for (; at < frames; ++at)
        for (int c = 0; c < channels; ++c) {
            const std::int16_t sample = ConvertOne(pcm[c][at]);
            std::memcpy(out + 2 * (at * channels + c), &sample, 2);
        }
}

// ov_read's conversion takes a twentieth of the decode; this one a fraction of that. A chained stream (whose
// links may differ in channels) and more than two channels keep the library's.
long ReadFast(OggVorbis_File& file, char* out, int bytes) {
    const vorbis_info* info = ov_info(&file, -1);
    if (ov_streams(&file) != 1 || !info || info->channels < 1 || info->channels > 2)
        return ReadConverted(file, out, bytes);
    const int frameBytes = 2 * info->channels;
    if (bytes < frameBytes) return ReadConverted(file, out, bytes);  // the library's answer to a short buffer
    float** pcm = nullptr;
    int section = 0;
    const long frames = ov_read_float(&file, &pcm, bytes / frameBytes, &section);
    if (frames <= 0) return frames;
    Interleave(pcm, info->channels, frames, out);
    return frames * frameBytes;
}
#else
long ReadFast(OggVorbis_File& file, char* out, int bytes) { return ReadConverted(file, out, bytes); }
#endif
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
        const long got = ReadFast(file, out + result.bytes, want);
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
