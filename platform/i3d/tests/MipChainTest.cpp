// Mipmap chains: level sizes and averages on small images whose expected texels are written out here.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/i3d/MipChain.h"

namespace {

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
constexpr uint32_t Grey(uint32_t v) { return Argb(255, v, v, v); }

struct Case {
    const char* name;
    unsigned width, height;
    std::vector<uint32_t> pixels;  // row by row
    std::vector<uint32_t> chain;   // every level after the first, as the renderer takes them
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MipChainCases : public ::testing::TestWithParam<Case> {};

TEST_P(MipChainCases, LevelsAreAreaAverages) {
    const Case& c = GetParam();
    EXPECT_EQ(i3d::BuildMipChain(c.pixels.data(), c.width, c.height, c.width), c.chain);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MipChainCases,
    ::testing::Values(
        Case{"OnePixelHasNoFurtherLevel", 1, 1, {Grey(7)}, {}},
        Case{"TwoByTwoAveragesAllFour", 2, 2, {Grey(0), Grey(10), Grey(20), Grey(30)}, {Grey(15)}},
        // 3x3 to 1x1 takes all nine texels alike, the middle ones included.
        Case{"ThreeByThreeAveragesAllNine", 3, 3,
             {Grey(0), Grey(0), Grey(0), Grey(0), Grey(90), Grey(0), Grey(0), Grey(0), Grey(0)}, {Grey(10)}},
        // 5 to 2: each half covers two texels and half of the middle one.
        Case{"FiveWideSharesTheMiddleTexel", 5, 1, {Grey(0), Grey(0), Grey(100), Grey(200), Grey(200)},
             {Grey(20), Grey(180), Grey(100)}},
        Case{"WideImageHalvesOnlyItsWidthAtTheEnd", 4, 2,
             {Grey(0), Grey(40), Grey(80), Grey(120), Grey(0), Grey(40), Grey(80), Grey(120)},
             {Grey(20), Grey(100), Grey(60)}},
        Case{"TallImage", 1, 2, {Grey(100), Grey(201)}, {Grey(151)}},
        // A transparent texel keeps its colour out of the average; the alpha itself is averaged.
        Case{"TransparentColourDoesNotBleed", 2, 1, {Argb(255, 200, 0, 0), Argb(0, 0, 255, 0)},
             {Argb(128, 200, 0, 0)}},
        Case{"AllTransparentKeepsThePlainAverage", 2, 1, {Argb(0, 100, 0, 0), Argb(0, 0, 50, 0)},
             {Argb(0, 50, 25, 0)}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// 257x257 (the terrain's size): eight levels, 128 down to 1, and stripes one texel wide keep their mean on
// every level; sampling single texels would pick the black columns only.
TEST(MipChain, OddTerrainSizeKeepsItsMeanOnEveryLevel) {
    const unsigned size = 257;
    std::vector<uint32_t> stripes(size * size);
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x) stripes[y * size + x] = Grey(x % 2 ? 255 : 0);
    // The odd columns are white: 128 of 257.
    const double mean = 255.0 * 128 / 257;
    const std::vector<uint32_t> chain = i3d::BuildMipChain(stripes.data(), size, size, size);
    size_t offset = 0;
    for (unsigned level = size / 2; level >= 1; level /= 2) {
        ASSERT_LE(offset + size_t(level) * level, chain.size()) << level;
        double sum = 0;
        for (size_t i = 0; i < size_t(level) * level; ++i) {
            const uint32_t p = chain[offset + i];
            EXPECT_EQ(p >> 24, 255u);
            sum += p & 0xFFu;
        }
        EXPECT_NEAR(sum / (double(level) * level), mean, 0.5) << "level of " << level;
        offset += size_t(level) * level;
    }
    EXPECT_EQ(offset, chain.size());
    EXPECT_EQ(chain.size(), size_t(128 * 128 + 64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1));
}

// A row pitch wider than the image: the texels past the width are never read.
TEST(MipChain, ReadsOnlyTheImageWithinItsPitch) {
    const std::vector<uint32_t> pixels = {Grey(10), Grey(30), Grey(255), Grey(50), Grey(70), Grey(255)};
    EXPECT_EQ(i3d::BuildMipChain(pixels.data(), 2, 2, 3), std::vector<uint32_t>{Grey(40)});
}

}  // namespace
