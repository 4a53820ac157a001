/*
 * Parses a RIFF WAVE buffer in place into a playable PCM format plus a pointer and length for its
 * samples, copying nothing. ReadFormat checks the "fmt " chunk, which must sit right after the
 * 12-byte RIFF header, and ParseWaveData then walks the chunks that follow until it meets "data".
 * All multi-byte fields are read little-endian through Read16 and Read32.
 */
#include "src/sound/WaveData.h"

#include <cstdint>
#include <cstring>

namespace {
// Builds the value byte by byte, so it works at any alignment and on any host byte order.
std::uint32_t Read32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Read16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
// 12 bytes of RIFF header plus the "fmt " chunk's 8-byte tag and size.
constexpr std::size_t FormatStart = 20;

bool ReadFormat(const unsigned char* format, std::uint32_t size, SoundFormat& out) {
    // 16 bytes is the smallest block that holds the tag, channels, rate and bits per sample read
    // below.
    if (size < 16) return false;
    std::uint16_t tag = Read16(format);
    // An extensible format is PCM when its sub-format GUID starts with the PCM tag.
    if (tag == FormatExtensible && size >= 40 && Read16(format + 24) == FormatPcm) tag = FormatPcm;
    if (tag != FormatPcm) return false;
    const int channels = Read16(format + 2);
    const std::uint32_t rate = Read32(format + 4);
    const int bits = Read16(format + 14);
    // Only 1 or 2 channels of 8- or 16-bit samples pass; anything else is refused, not converted.
    if (channels != 1 && channels != 2) return false;
    if (bits != 8 && bits != 16) return false;
    if (rate == 0 || rate > 1000000) return false;
    out.channels = channels;
    out.bitsPerSample = bits;
    out.rate = long(rate);
    return true;
}
}  // namespace

bool ParseWaveData(const unsigned char* data, std::size_t size, WaveSamples& wave) {
    if (!IsWaveData(data, size) || size < FormatStart) return false;
    if (std::memcmp(data + 12, "fmt ", 4) != 0) return false;
    const std::uint32_t formatSize = Read32(data + 16);
    // Checked against what remains after byte 20 rather than by adding, so a huge size cannot wrap
    // around.
    if (formatSize > size - FormatStart) return false;
    SoundFormat format;
    if (!ReadFormat(data + FormatStart, formatSize, format)) return false;

    // Each chunk: tag, 32-bit content size, content; the next chunk follows the content.
    std::size_t at = FormatStart + formatSize;
    // Each step keeps at <= size (the checks bound every chunk by what is left), so this
    // subtraction never wraps.
    while (size - at >= 8) {
        const std::uint32_t chunkSize = Read32(data + at + 4);
        if (chunkSize > size - at - 8) return false;
        if (std::memcmp(data + at, "data", 4) == 0) {
            const std::size_t frame = std::size_t(format.FrameBytes());
            wave.format = format;
            wave.samples = data + at + 8;
            // Rounds down to whole frames: a 1001-byte chunk of stereo 16-bit (4-byte frames)
            // gives 1000 bytes.
            wave.bytes = chunkSize / frame * frame;
            // A data chunk smaller than one frame is refused.
            return wave.bytes > 0;
        }
        at += 8 + std::size_t(chunkSize);
    }
    return false;
}
