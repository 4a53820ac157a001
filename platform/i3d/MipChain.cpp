// Mipmap chains made on the CPU: area averages, correct for odd sizes.
#include "platform/i3d/MipChain.h"

#include <cmath>

namespace i3d {
namespace {

// Which source texels one destination texel covers along an axis, and by how much of each.
struct Tap {
    // Index of the leftmost source texel touched; the weights apply to it and to the texels that
    // follow it in order.
    unsigned first = 0;
    std::vector<double> weights;  // fractions of source texels, summing to the covered length
};

// Destination texel i covers source span [i*scale, (i+1)*scale). For 5 to 2, scale is 2.5: texel 0
// starts at 0 with weights 1, 1, 0.5, and texel 1 starts at 2 with weights 0.5, 1, 1.
std::vector<Tap> TapsFor(unsigned from, unsigned to) {
    std::vector<Tap> taps(to);
    const double scale = double(from) / double(to);
    for (unsigned i = 0; i < to; ++i) {
        const double begin = i * scale, end = (i + 1) * scale;
        Tap& tap = taps[i];
        tap.first = unsigned(std::floor(begin));
        for (unsigned s = tap.first; s < from && s < end; ++s) {
            const double covered = std::fmin(end, s + 1.0) - std::fmax(begin, double(s));
            if (covered > 0) tap.weights.push_back(covered);
        }
    }
    return taps;
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// Rounds halves up, then clamps to 0..255.
uint32_t RoundByte(double value) {
    const double rounded = std::floor(value + 0.5);
    return uint32_t(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

// One level from the one above.
void Halve(const uint32_t* source, unsigned width, unsigned height, size_t pitch, uint32_t* target,
           unsigned targetWidth, unsigned targetHeight) {
    const std::vector<Tap> columns = TapsFor(width, targetWidth), rows = TapsFor(height, targetHeight);
    for (unsigned y = 0; y < targetHeight; ++y) {
        for (unsigned x = 0; x < targetWidth; ++x) {
            // area is the covered source area and alpha the summed alpha. colour holds channels
            // weighted by alpha, while plain holds them weighted by area only.
            double area = 0, alpha = 0, colour[3] = {0, 0, 0}, plain[3] = {0, 0, 0};
            const Tap& row = rows[y];
            const Tap& column = columns[x];
            for (size_t j = 0; j < row.weights.size(); ++j) {
                // A tap's texels are consecutive, so row j of the footprint is row.first + j. Rows
                // step by pitch, which is the caller's pitch for level 1 and the packed width
                // after that.
                const uint32_t* line = source + size_t(row.first + j) * pitch + column.first;
                for (size_t i = 0; i < column.weights.size(); ++i) {
                    const double w = row.weights[j] * column.weights[i];
                    const uint32_t p = line[i];
                    const double a = Channel(p, 24) * w;
                    area += w;
                    alpha += a;
                    for (int c = 0; c < 3; ++c) {
                        colour[c] += Channel(p, 16 - 8 * c) * a;
                        plain[c] += Channel(p, 16 - 8 * c) * w;
                    }
                }
            }
            // All transparent: the plain average keeps the colour defined; it is never seen.
            uint32_t out = RoundByte(alpha / area) << 24;
            // Dividing by the summed alpha stops transparent texels from tinting the result.
            // Opaque red (alpha 255) beside transparent blue (alpha 0) gives alpha 128 and pure
            // red, not purple.
            for (int c = 0; c < 3; ++c)
                out |= RoundByte(alpha > 0 ? colour[c] / alpha : plain[c] / area) << (16 - 8 * c);
            // Levels are written packed, each row targetWidth wide, which is why BuildMipChain
            // sets pitch to nextWidth for the next level.
            target[size_t(y) * targetWidth + x] = out;
        }
    }
}

}  // namespace

std::vector<uint32_t> BuildMipChain(const uint32_t* pixels, unsigned width, unsigned height,
                                    size_t pitchInPixels) {
    std::vector<uint32_t> chain;
    // The result is also empty for a 1x1 image, since neither loop below runs.
    if (!pixels || width == 0 || height == 0) return chain;
    size_t total = 0;
    // First pass sizes the whole chain. For 5x3 the levels are 2x1, then 1x1, so the total is 3
    // texels.
    for (unsigned w = width, h = height; w > 1 || h > 1;) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        total += size_t(w) * h;
    }
    chain.resize(total);
    const uint32_t* source = pixels;
    size_t pitch = pitchInPixels;
    uint32_t* target = chain.data();
    // Each level is read back from the chain itself, so level n must be complete before level n+1
    // is made from it.
    for (unsigned w = width, h = height; w > 1 || h > 1;) {
        const unsigned nextWidth = w > 1 ? w / 2 : 1, nextHeight = h > 1 ? h / 2 : 1;
        Halve(source, w, h, pitch, target, nextWidth, nextHeight);
        source = target;
        pitch = nextWidth;
        target += size_t(nextWidth) * nextHeight;
        w = nextWidth;
        h = nextHeight;
    }
    return chain;
}

}  // namespace i3d
