/*
 * Checks ParseWaveData against a table of RIFF/WAVE byte images built with the fixture helpers,
 * each marked accepted or refused. For an accepted image, the parser's sample pointer must land at
 * a given offset inside the caller's own buffer, and the byte count must match. A second test
 * reads back the channel count, bit depth and rate.
 */
#include <gtest/gtest.h>

#include "src/sound/tests/SoundFixtures.h"
#include "src/sound/WaveData.h"

namespace {
// Appends the chunks in the order given, so a case can place any chunk ahead of or between others.
Bytes Chunks(std::initializer_list<std::pair<const char*, Bytes>> chunks) {
    Bytes out;
    for (const auto& [tag, content] : chunks) AppendChunk(out, tag, content);
    return out;
}

// Builds a format chunk with the tag 0xFFFE, stretched to 40 bytes with an extension size and a
// sub-format whose first byte is 1. Because the case expects acceptance, the parser must look past
// the tag.
Bytes ExtensiblePcm(int channels, int bits, long rate) {
    Bytes format = PcmFormat(channels, bits, rate);
    format[0] = 0xFE;
    format[1] = 0xFF;
    format.resize(40);
    format[16] = 22;  // extension size
    format[24] = 1;   // sub-format GUID begins with the PCM tag
    return format;
}

// Overwrites the 32-bit field at offset `at` in a copy, which plants chunk sizes that overrun the
// data.
Bytes WithSize(Bytes data, std::size_t at, std::uint32_t size) {
    Put32(data, at, size);
    return data;
}

const Bytes Stereo16 = PcmFormat(2, 16, 22050);
const Bytes Frames = Bytes(400, 0x11);  // 100 stereo 16-bit frames

struct WaveCase {
    const char* name;
    Bytes data;
    bool accepted;
    std::size_t samplesAt = 0;  // offset of the samples in the data
    std::size_t bytes = 0;
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const WaveCase& c, std::ostream* out) { *out << c.name; }

std::vector<WaveCase> Cases() {
    const Bytes plain = RiffWave(Chunks({{"fmt ", Stereo16}, {"data", Frames}}));
    Bytes notFmt = plain;
    // Bytes 12 to 15 hold the first chunk's tag, so renaming it leaves a file whose first chunk is
    // not the format chunk.
    notFmt[12] = 'f', notFmt[13] = 'a', notFmt[14] = 'c', notFmt[15] = 't';
    Bytes truncated = plain;
    // One byte short, so the data chunk's declared 400 bytes run past the end.
    truncated.resize(plain.size() - 1);
    // Offsets: 44 is the 12-byte RIFF header, 8 + 16 for the format chunk and 8 for the data
    // header. An 18-byte format chunk gives 46 and the 40-byte extensible one gives 68. LIST(10)
    // plus fact(4) with their headers add 30, for 74. A 3-byte LIST adds 11, for 55, with no pad
    // byte. Six data bytes hold one whole 4-byte frame, so 4 are kept.
    return {
        {"PlainStereo16", plain, true, 44, 400},
        {"Mono8", RiffWave(Chunks({{"fmt ", PcmFormat(1, 8, 8000)}, {"data", Bytes(7, 0x80)}})), true, 44, 7},
        {"LongerFormatChunk", RiffWave(Chunks({{"fmt ", [] { Bytes f = Stereo16; f.resize(18); return f; }()},
                                               {"data", Frames}})),
         true, 46, 400},
        {"ExtensiblePcm", RiffWave(Chunks({{"fmt ", ExtensiblePcm(2, 16, 44100)}, {"data", Frames}})), true, 68, 400},
        {"ChunksBeforeData", RiffWave(Chunks({{"fmt ", Stereo16}, {"LIST", Bytes(10)}, {"fact", Bytes(4)}, {"data", Frames}})),
         true, 74, 400},
        {"OddChunkIsFollowedDirectly", RiffWave(Chunks({{"fmt ", Stereo16}, {"LIST", Bytes(3)}, {"data", Frames}})), true, 55,
         400},
        {"PartialFrameIsDropped", RiffWave(Chunks({{"fmt ", Stereo16}, {"data", Bytes(6)}})), true, 44, 4},
        {"BytesTwelveToFifteenNotFmt", notFmt, false},
        {"FactChunkFirst", RiffWave(Chunks({{"fact", Bytes(4)}, {"fmt ", Stereo16}, {"data", Frames}})), false},
        {"OnlyRiff", Bytes{'R', 'I', 'F', 'F'}, false},
        {"HeaderCutInFormatSize", Bytes(plain.begin(), plain.begin() + 18), false},
        {"FormatChunkPastEnd", WithSize(plain, 16, 0xFFFFFFF0u), false},
        {"FormatChunkTooShort", RiffWave(Chunks({{"fmt ", Bytes(Stereo16.begin(), Stereo16.begin() + 14)}, {"data", Frames}})),
         false},
        {"FloatSamples", RiffWave(Chunks({{"fmt ", [] { Bytes f = PcmFormat(2, 32, 44100); f[0] = 3; return f; }()},
                                          {"data", Frames}})),
         false},
        {"SixChannels", RiffWave(Chunks({{"fmt ", PcmFormat(6, 16, 44100)}, {"data", Frames}})), false},
        {"TwentyFourBits", RiffWave(Chunks({{"fmt ", PcmFormat(2, 24, 44100)}, {"data", Frames}})), false},
        {"RateZero", RiffWave(Chunks({{"fmt ", PcmFormat(2, 16, 0)}, {"data", Frames}})), false},
        {"NoDataChunk", RiffWave(Chunks({{"fmt ", Stereo16}, {"LIST", Bytes(10)}})), false},
        {"StrayBytesAfterLastChunk", [] { Bytes d = RiffWave(Chunks({{"fmt ", Stereo16}})); d.insert(d.end(), {'d', 'a', 't', 'a', 1, 0, 0}); return d; }(),
         false},
        {"ChunkRunsPastEnd", WithSize(RiffWave(Chunks({{"fmt ", Stereo16}, {"LIST", Bytes(10)}, {"data", Frames}})), 40, 0x7FFFFFFF),
         false},
        {"DataRunsPastEnd", truncated, false},
        {"DataSizeAllOnes", WithSize(plain, 40, 0xFFFFFFFFu), false},
        {"EmptyData", RiffWave(Chunks({{"fmt ", Stereo16}, {"data", Bytes()}})), false},
    };
}

class WaveParsing : public testing::TestWithParam<WaveCase> {};

TEST_P(WaveParsing, AcceptsPlayablePcmAndRefusesTheRest) {
    const WaveCase& c = GetParam();
    WaveSamples wave;
    ASSERT_EQ(ParseWaveData(c.data.data(), c.data.size(), wave), c.accepted);
    if (!c.accepted) return;
    // The samples must point into the caller's buffer, not into a copy.
    EXPECT_EQ(wave.samples, c.data.data() + c.samplesAt);
    EXPECT_EQ(wave.bytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveParsing, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<WaveCase>& info) { return info.param.name; });

TEST(WaveParsing, ReadsTheFormat) {
    const Bytes data = RiffWave(Chunks({{"fmt ", PcmFormat(1, 8, 11025)}, {"data", Bytes(10, 0x80)}}));
    WaveSamples wave;
    ASSERT_TRUE(ParseWaveData(data.data(), data.size(), wave));
    EXPECT_EQ(wave.format.channels, 1);
    EXPECT_EQ(wave.format.bitsPerSample, 8);
    EXPECT_EQ(wave.format.rate, 11025);
}
}  // namespace
