/*
 * Checks a file's bytes before the engine's decoders see them, returning an empty string when it
 * passes and a short reason otherwise. Bytes gives bounds-checked reads over either an open file
 * (FileBytes) or a buffer in memory (MemoryBytes), so CheckFile and CheckBytes share every check
 * through Check. Check sends meshes to CheckMesh, which only looks inside .x files and scans the
 * numbers of text ones, and sends images to CheckImage, which picks BMP, PNG or JPEG by signature.
 * Each image check ends its size test in CheckSize. The integer readers give zero when a read runs
 * past the end, so a short file fails the range tests instead of reading out of bounds.
 */
#include "platform/i3d/FileChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace i3d {
namespace {

// A file's bytes, read only where a check looks.
class Bytes {
public:
    virtual ~Bytes() = default;
    virtual uint64_t Size() const = 0;
    // False when the file ends before offset + n.
    virtual bool Read(uint64_t offset, void* out, size_t n) const = 0;

    // Each reader gives 0 when the bytes lie past the end. For the bytes 01 02 03 04, Le32 gives
    // 0x04030201 and Be32 gives 0x01020304.
    uint32_t Le32(uint64_t at) const { return Le(at, 4); }
    uint32_t Le16(uint64_t at) const { return Le(at, 2); }
    uint32_t Be32(uint64_t at) const { return Be(at, 4); }
    uint32_t Be16(uint64_t at) const { return Be(at, 2); }
    uint8_t At(uint64_t at) const { return uint8_t(Le(at, 1)); }
    // Compares without the terminator, so "BM" matches any file starting with those two bytes.
    // Text longer than 16 bytes never matches.
    bool Holds(uint64_t at, const char* text) const {
        const size_t n = std::strlen(text);
        char buffer[16] = {};
        return n <= sizeof buffer && Read(at, buffer, n) && std::memcmp(buffer, text, n) == 0;
    }

private:
    uint32_t Le(uint64_t at, size_t n) const {
        uint8_t b[4] = {};
        if (!Read(at, b, n)) return 0;
        uint32_t v = 0;
        // Goes from the last byte down, so the first byte ends up lowest: the bytes 01 02 give
        // 0x0201.
        for (size_t i = n; i-- > 0;) v = v << 8 | b[i];
        return v;
    }
    uint32_t Be(uint64_t at, size_t n) const {
        uint8_t b[4] = {};
        if (!Read(at, b, n)) return 0;
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v = v << 8 | b[i];
        return v;
    }
};

class MemoryBytes : public Bytes {
public:
    MemoryBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* out, size_t n) const override {
        // Tests offset first and then compares n with what remains, so offset + n is never summed
        // and cannot wrap. With size 10, offset 8 and n 4, 4 > 2 refuses the read.
        if (offset > size_ || n > size_ - offset) return false;
        std::memcpy(out, data_ + offset, n);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class FileBytes : public Bytes {
public:
    // size_ stays 0 when open or fstat fails or the path is not a regular file. A directory that
    // opens therefore reads as an empty file.
    explicit FileBytes(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st;
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = uint64_t(st.st_size);
    }
    ~FileBytes() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Opened() const { return fd_ >= 0; }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* out, size_t n) const override {
        if (offset > size_ || n > size_ - offset) return false;
        // A short read counts as failure, the same as a range miss.
        return ::pread(fd_, out, n, off_t(offset)) == ssize_t(n);
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

std::string Dimensions(uint64_t width, uint64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// The product is only computed once both sides are within the side limit. A height map gets its
// own side limit.
std::string CheckSize(uint64_t width, uint64_t height, FileUse use) {
    if (width == 0 || height == 0) return "no pixels (" + Dimensions(width, height) + ")";
    const uint64_t side = use == FileUse::HeightMap ? kMaxHeightMapSide : kMaxImageSide;
    if (width > side || height > side || width * height > kMaxImagePixels)
        return Dimensions(width, height) + " pixels, more than the engine takes (" + Dimensions(side, side) +
               (use == FileUse::HeightMap ? " for a height map)" : ")");
    return {};
}

// Uncompressed BMP with the 40-byte header or a longer one, bottom-up rows. The decoder reads the 54 bytes
// of header, a palette up to the pixels, and then every row the header claims.
std::string CheckBmp(const Bytes& file, FileUse use) {
    // 54 is the 14-byte file header plus the 40-byte info header.
    constexpr uint64_t kHeader = 54;
    const uint64_t size = file.Size();
    if (size < kHeader) return "cut short: " + std::to_string(size) + " bytes, less than a BMP header";
    const uint32_t headerSize = file.Le32(14);
    if (headerSize < 40) return "old BMP header of " + std::to_string(headerSize) + " bytes (not read)";
    // Read as signed, so a top-down BMP with a negative height is refused along with zero sizes.
    const int32_t width = int32_t(file.Le32(18)), height = int32_t(file.Le32(22));
    if (width <= 0 || height <= 0)
        return "BMP of " + std::to_string(width) + "x" + std::to_string(height) + " pixels (not read)";
    const uint32_t bits = file.Le16(28);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::to_string(bits) + " bits per pixel (not read)";
    if (const uint32_t compression = file.Le32(30); compression != 0)
        return "compressed BMP (method " + std::to_string(compression) + ", not read)";
    // The decoder steps over a 16-bit row's padding twice and so reads past the pixels.
    if (bits == 16 && width % 2 == 1) return "16-bit BMP of odd width (not read)";
    if (std::string tooLarge = CheckSize(uint32_t(width), uint32_t(height), use); !tooLarge.empty()) return tooLarge;
    const uint64_t offset = file.Le32(10);
    if (offset < kHeader || offset > size) return "pixels said to start at byte " + std::to_string(offset);
    // Pixel values index the palette unchecked: it must hold every colour one can name.
    if ((bits == 4 || bits == 8) && (offset - kHeader) / 4 < (uint64_t(1) << bits))
        return "palette of " + std::to_string((offset - kHeader) / 4) + " colours for " + std::to_string(bits) +
               "-bit pixels";
    // Rows are padded to whole 4-byte words. A width of 3 at 24 bits is 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes.
    const uint64_t row = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t pixels = row * uint64_t(height);
    if (offset + pixels > size)
        return "cut short: " + Dimensions(width, height) + " pixels need " + std::to_string(offset + pixels) +
               " bytes, the file holds " + std::to_string(size);
    // The decoder reads as many bytes as the header's data size says (rounded up to whole words).
    const uint64_t dataSize = file.Le32(34);
    // Zero means the header gives no data size. Otherwise, rounded up to a word, it must cover the
    // pixels and stay within the file.
    if (dataSize != 0 && ((dataSize + 3) / 4 * 4 < pixels || dataSize > size))
        return "pixel data size " + std::to_string(dataSize) + " does not fit " + Dimensions(width, height) +
               " pixels in " + std::to_string(size) + " bytes";
    return {};
}

// PNG: the chunks must reach the end chunk within the file, and the compressed data must be able to hold
// the pixels the header claims (deflate packs at most 1032 bytes into one).
std::string CheckPng(const Bytes& file, FileUse use) {
    const uint64_t size = file.Size();
    // The 8-byte signature is followed by the IHDR chunk: length 13, type, data and CRC make 25
    // bytes. Without that chunk, width and height cannot be read.
    if (size < 8 + 25 || !file.Holds(12, "IHDR") || file.Be32(8) != 13) return "cut short or no PNG header";
    const uint32_t width = file.Be32(16), height = file.Be32(20);
    const unsigned depth = file.At(24), colourType = file.At(25);
    if (std::string tooLarge = CheckSize(width, height, use); !tooLarge.empty()) return tooLarge;
    // Channels by colour type: grey, -, RGB, palette, grey and alpha, -, RGBA.
    constexpr unsigned kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    const unsigned channels = colourType < 7 ? kChannels[colourType] : 0;
    if (channels == 0) return "PNG colour type " + std::to_string(colourType);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return "PNG bit depth " + std::to_string(depth);
    uint64_t data = 0;
    bool ended = false;
    // Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, so the walk steps
    // 12 + length. IDAT lengths add up to the compressed data, and the walk stops after IEND.
    for (uint64_t at = 8; !ended;) {
        if (at + 12 > size) return "cut short: the PNG ends before its end chunk";
        const uint64_t length = file.Be32(at);
        if (length > 0x7FFFFFFFu || at + 12 + length > size) return "cut short: a PNG chunk runs past the file's end";
        if (file.Holds(at + 4, "IDAT")) data += length;
        ended = file.Holds(at + 4, "IEND");
        at += 12 + length;
    }
    // Each row is one filter byte plus its packed samples. Width 10 in RGB at 8 bits is 240 bits,
    // 30 bytes plus 1, so 31 per row. Height 4 needs 124 bytes, which at least one byte of data
    // can hold.
    const uint64_t raw = uint64_t(height) * (1 + (uint64_t(width) * channels * depth + 7) / 8);
    if (raw > data * 1032 + 1024)
        return Dimensions(width, height) + " pixels, more than " + std::to_string(data) + " bytes of PNG data can hold";
    return {};
}

// JPEG: the frame header's size, found by walking the markers up to it.
std::string CheckJpeg(const Bytes& file, FileUse use) {
    const uint64_t size = file.Size();
    // Starts after the 2-byte start marker. Fill bytes of 0xFF step one byte, and markers 0x01 and
    // D0–D7 have no length field. End of image or start of scan before a frame means no size was
    // found.
    for (uint64_t at = 2; at + 4 <= size;) {
        if (file.At(at) != 0xFF) return "damaged JPEG markers";
        const unsigned marker = file.At(at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;
        const uint64_t length = file.Be16(at + 2);
        // C0–CF are frame headers except C4, C8 and CC. The height is at at+5 and the width at
        // at+7, after the length and the precision byte.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 2 + 7 > size) break;
            return CheckSize(file.Be16(at + 7), file.Be16(at + 5), use);
        }
        // A length below 2 would not move the walk past its own marker.
        if (length < 2) return "damaged JPEG markers";
        at += 2 + length;
    }
    return "cut short: no JPEG frame header";
}

std::string CheckImage(const Bytes& file, FileUse use) {
    if (file.Size() == 0) return "empty file";
    if (file.Holds(0, "BM")) return CheckBmp(file, use);
    if (file.Holds(0, "\x89PNG\r\n\x1a\n")) return CheckPng(file, use);
    if (file.Holds(0, "\xFF\xD8\xFF")) return CheckJpeg(file, use);
    return "not a BMP, PNG or JPEG image";
}

// Case-insensitive, so "MODEL.X" counts as ".x".
bool EndsWith(const std::string& name, const std::string& suffix) {
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

// A text .x file: every count and index is a bare whole number, and no true count exceeds the file's
// length (each element takes bytes of its own). The loader reserves memory by the count before it reads.
bool PartOfWord(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_'; }

std::string CheckTextX(const Bytes& file) {
    const uint64_t size = file.Size();
    // Numbers up to 1 MiB always pass, so small files are not refused over modest counts. Above
    // that, the file's size is the limit.
    const uint64_t limit = std::max<uint64_t>(size, 1u << 20);
    char buffer[65536];
    uint64_t value = 0;
    bool inNumber = false, wordBefore = false;
    char previous = ' ';
    for (uint64_t at = 0; at < size; at += sizeof buffer) {
        const size_t n = size_t(std::min<uint64_t>(sizeof buffer, size - at));
        if (!file.Read(at, buffer, n)) return "cannot be read";
        for (size_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c >= '0' && c <= '9') {
                if (!inNumber) {
                    inNumber = true;
                    // A number right after a letter, '.', '_' or '-' belongs to a name, a fraction
                    // or a negative value and is not tested. So is one followed by such a
                    // character. In a 100 KB file "2000000;" is refused, but "2000000.5" passes.
                    wordBefore = PartOfWord(previous) || previous == '-';
                    value = 0;
                }
                // The value stops growing near 2^40, so long digit runs cannot overflow and still
                // exceed the limit.
                if (value < (uint64_t(1) << 40)) value = value * 10 + uint64_t(c - '0');
            } else if (inNumber) {
                inNumber = false;
                if (value > limit && !wordBefore && !PartOfWord(c))
                    return "a count of " + std::to_string(value) + " in a file of " + std::to_string(size) + " bytes";
            }
            previous = c;
        }
    }
    return {};
}

std::string CheckMesh(const Bytes& file, const std::string& name) {
    if (file.Size() == 0) return "empty file";
    // Meshes other than .x pass once they are not empty.
    if (!EndsWith(name, ".x")) return {};
    // A .x header is "xof ", a version, then the format at byte 8. Only the text format is
    // scanned.
    if (file.Size() < 16 || !file.Holds(0, "xof ")) return "not a .x mesh";
    if (file.Holds(8, "txt ")) return CheckTextX(file);
    return {};
}

std::string Check(const Bytes& file, FileUse use, const std::string& name) {
    return use == FileUse::Mesh ? CheckMesh(file, name) : CheckImage(file, use);
}

}  // namespace

// The path doubles as the name, so its suffix decides whether a mesh is scanned.
std::string CheckFile(const std::string& path, FileUse use) {
    FileBytes file(path);
    if (!file.Opened()) return "cannot be opened";
    return Check(file, use, path);
}

// The name only matters for meshes.
std::string CheckBytes(const uint8_t* data, size_t size, FileUse use, const std::string& name) {
    return Check(MemoryBytes(data, size), use, name);
}

}  // namespace i3d
