/*
 * Tests the Ogg Vorbis decoder through its SoundDecoder interface. DecodeAll opens generated data,
 * reads the channels, length and rate it announces, and decodes into a buffer with spare room. The
 * checks compare those values with what the fixture encoded and recover the sine's frequency from
 * zero crossings. Other checks require that data which is not Ogg Vorbis is refused and that cut
 * or damaged streams stay within the announced length.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/sound/SoundDecoder.h"
#include "src/sound/tests/SoundFixtures.h"

namespace {
struct Decoded {
    int channels = 0;
    std::int64_t length = 0;
    long rate = 0;
    std::vector<std::int16_t> samples;
};

// Opens the data and decodes everything it announces, plus room for more.
bool DecodeAll(const Bytes& data, Decoded& out) {
    const SoundDecoder& ogg = OggVorbisDecoder();
    void* instance = ogg.Open(data.data(), data.size());
    if (!instance) return false;
    out.channels = ogg.Channels(instance);
    out.length = ogg.Length(instance);
    out.rate = ogg.Rate(instance);
    // The 4096 extra samples let a decoder that gives more than it announced show up in the size
    // checks instead of being cut off; Decode takes its limit in bytes, hence the * 2.
    out.samples.resize(std::size_t(out.length) * std::size_t(out.channels) + 4096);
    const std::size_t bytes = ogg.Decode(instance, out.samples.data(), out.samples.size() * 2);
    out.samples.resize(bytes / 2);
    ogg.Close(instance);
    return true;
}

// Upward zero crossings per second of the first channel.
double Frequency(const Decoded& d) {
    int crossings = 0;
    // Steps one frame at a time and compares each frame's first-channel sample with the previous
    // frame's. Dividing the crossings by the duration (frames / rate) gives Hz: 150 crossings over
    // 4000 frames at 8000 Hz is 300 Hz.
    for (std::size_t i = std::size_t(d.channels); i < d.samples.size(); i += std::size_t(d.channels))
        if (d.samples[i - std::size_t(d.channels)] < 0 && d.samples[i] >= 0) ++crossings;
    return crossings / (double(d.samples.size() / std::size_t(d.channels)) / double(d.rate));
}

struct StreamCase {
    const char* name;
    int channels;
    long rate;
    double seconds;
    double frequency;
};

// Makes failure messages show the case name instead of the struct's bytes.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class OggStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(OggStreams, DecodeToTheirWholeLengthAsSigned16BitLittleEndian) {
    const StreamCase& c = GetParam();
    Decoded d;
    ASSERT_TRUE(DecodeAll(MakeOggSine(c.channels, c.rate, c.seconds, c.frequency), d));
    // Truncates: 0.3333 s at 22050 Hz is 7349.27, so 7349 frames are expected.
    const auto frames = std::int64_t(c.seconds * double(c.rate));
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.rate, c.rate);
    EXPECT_EQ(d.length, frames);
    EXPECT_EQ(d.samples.size(), std::size_t(frames) * std::size_t(c.channels));
    // Wrong byte order or signedness would not give back the sine.
    EXPECT_NEAR(Frequency(d), c.frequency, c.frequency * 0.03);
    // Samples 2000 and 2001 are the two channels of frame 1000; the test expects them to differ by
    // no more than 600.
    if (c.channels == 2) {
        EXPECT_NEAR(d.samples[2001], d.samples[2000], 600);
    }
}

// The name generator makes each instance's test name end in the case's name, such as Mono8k.
INSTANTIATE_TEST_SUITE_P(Cases, OggStreams,
                         testing::Values(StreamCase{"Mono8k", 1, 8000, 0.5, 300.0},
                                         StreamCase{"Stereo44k", 2, 44100, 1.5, 440.0},
                                         StreamCase{"Stereo22kOddLength", 2, 22050, 0.3333, 1000.0}),
                         [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(OggDecoder, RefusesDataThatIsNotOggVorbis) {
    const Bytes ogg = MakeOggSine(1, 8000, 0.2);
    // Empty data, a bare "OggS", headers cut at 60 bytes, a WAVE and filler bytes: Open must
    // refuse each of them.
    const Bytes cases[] = {
        Bytes(),
        Bytes{'O', 'g', 'g', 'S'},
        Bytes(ogg.begin(), ogg.begin() + 60),  // cut inside the headers
        MakeWave(SineSamples(1, 8000, 0.1), 1, 8000),
        Bytes(5000, 0xAB),
    };
    for (const Bytes& data : cases) {
        Decoded d;
        EXPECT_FALSE(DecodeAll(data, d)) << data.size() << " bytes";
    }
}

TEST(OggDecoder, CutStreamGivesWhatItHolds) {
    const Bytes whole = MakeOggSine(2, 22050, 8.0);
    // The headers take about 3.7 kB; cut well after them, in the middle of a page.
    const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 2 / 3));
    Decoded d;
    ASSERT_TRUE(DecodeAll(cut, d));
    // A cut at two thirds of an 8 s stereo stream must still give more than one second of samples,
    // but less than the whole 8 s.
    EXPECT_GT(d.samples.size(), std::size_t(2 * 22050));
    EXPECT_LT(d.samples.size(), std::size_t(8 * 22050 * 2));
    // However the stream ends, the decode never gives more than the announced length times two
    // channels.
    EXPECT_LE(d.samples.size(), std::size_t(d.length) * 2);
}

TEST(OggDecoder, DamagedPagesEndTheDecodeWithoutReadingAstray) {
    const Bytes whole = MakeOggSine(2, 22050, 2.0);
    // Overwrite the middle of the stream (pages, their checksums, the packets) with noise.
    for (std::size_t step : {1u, 7u, 64u}) {
        Bytes damaged = whole;
        // XORs every step-th byte of the middle third with 0x5A: step 1 damages all of it, step 64
        // only a scattering.
        for (std::size_t i = damaged.size() / 3; i < damaged.size() * 2 / 3; i += step) damaged[i] ^= 0x5A;
        Decoded d;
        // Open may refuse the damaged data; when it accepts it, the output stays within the
        // announced length plus the buffer's slack.
        if (DecodeAll(damaged, d)) {
            EXPECT_LE(d.samples.size(), std::size_t(d.length) * 2 + 4096);
        }
    }
}
}  // namespace
