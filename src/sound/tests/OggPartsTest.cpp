// Decoding in parts gives the very samples of libvorbisfile's own whole decode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "src/sound/OggParts.h"
#include "src/sound/SoundDecoder.h"
#include "src/sound/tests/SoundFixtures.h"

namespace {
// libvorbisfile reading a file through stdio, start to end: the yardstick.
Bytes WholeDecodeOfFile(const Bytes& data) {
    const auto path = std::filesystem::temp_directory_path() / ("ogg-parts-" + std::to_string(getpid()) + ".ogg");
    Bytes pcm;
    if (!WriteFile(path.string(), data)) return pcm;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) == 0) {
        char buffer[4096];
        int section = 0;
        long got;
        while ((got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) != 0)
            if (got > 0) pcm.insert(pcm.end(), buffer, buffer + got);
        ov_clear(&file);
    }
    std::filesystem::remove(path);
    return pcm;
}

// A sine broken by loud clicks: the encoder switches between short and long blocks around each.
Bytes MakeOggClicks(double seconds) {
    std::vector<std::int16_t> samples = SineSamples(2, 44100, seconds, 330.0);
    for (std::size_t at = 5000; at + 400 < samples.size(); at += 2 * 13230)
        for (std::size_t i = 0; i < 400; ++i) samples[at + i] = std::int16_t(i % 2 ? 30000 : -30000);
    return EncodeOggVorbis(samples, 2, 44100, 0.5f);
}

// A full-scale square wave: the decoded waveform overshoots the 16-bit range, and the decode clips.
Bytes MakeOggClipped(double seconds) {
    std::vector<std::int16_t> samples(std::size_t(seconds * 44100) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t((i / 2) % 100 < 50 ? 32767 : -32768);
    return EncodeOggVorbis(samples, 2, 44100, 0.5f);
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Decoding {
    Bytes pcm;
    std::size_t splits = 0;
};

// The first `bytes` bytes of samples, decoded in `parts` parts.
Decoding DecodeInParts(const Bytes& data, std::size_t bytes, int parts) {
    Decoding d;
    OggMemoryStream stream;
    if (!OpenOggMemory(stream, data.data(), data.size())) return d;
    const int channels = ov_info(&stream.file, -1)->channels;
    d.splits = OggSplitPoints(stream, parts, std::int64_t(bytes) / (2 * channels)).size();
    d.pcm.resize(bytes);
    d.pcm.resize(DecodeOggInParts(stream, d.pcm.data(), bytes, parts));
    CloseOggMemory(stream);
    return d;
}

struct SongCase {
    const char* name;
    Bytes data;
    bool splits;  // long enough to be cut
};

void CheckSameAsWholeDecode(const SongCase& song) {
    const Bytes whole = WholeDecodeOfFile(song.data);
    ASSERT_FALSE(whole.empty()) << song.name;
    for (int parts : {1, 2, 3, 4, 40}) {
        // The whole stream, and a cut inside it as for a sound longer than the table keeps.
        for (std::size_t bytes : {whole.size(), whole.size() * 3 / 5 / 4 * 4}) {
            const Decoding d = DecodeInParts(song.data, bytes, parts);
            ASSERT_EQ(d.pcm.size(), bytes) << song.name << ", " << parts << " parts";
            EXPECT_TRUE(std::equal(d.pcm.begin(), d.pcm.end(), whole.begin()))
                << song.name << ", " << parts << " parts, " << bytes << " bytes";
            if (!song.splits) {
                EXPECT_EQ(d.splits, 0u) << song.name;
            } else if (bytes == whole.size() && parts > 1) {
                // Not a whole decode in disguise: the stream is really cut.
                EXPECT_GE(d.splits, std::size_t(std::min(parts - 1, 2))) << song.name << ", " << parts << " parts";
            }
        }
    }
}

TEST(OggParts, SameSamplesAsTheWholeDecode) {
    const SongCase songs[] = {
        {"single page, mono 8 kHz", MakeOggSine(1, 8000, 0.05, 300.0), false},
        {"short, 22 kHz, odd length", MakeOggSine(2, 22050, 1.3333, 1000.0), false},
        {"sine, 44 kHz", MakeOggSine(2, 44100, 6.0), true},
        {"chords and noise", MakeOggSong(12.0), true},
        {"clicks: short and long blocks", MakeOggClicks(10.0), true},
        {"full-scale square, clipped", MakeOggClipped(4.0), true},
    };
    for (const SongCase& song : songs) CheckSameAsWholeDecode(song);
}

// The clipped case really reaches both ends of the range (so the decode's clipping is compared above).
TEST(OggParts, ClippedSongReachesBothEndsOfTheRange) {
    const Bytes whole = WholeDecodeOfFile(MakeOggClipped(4.0));
    std::vector<std::int16_t> samples(whole.size() / 2);
    std::memcpy(samples.data(), whole.data(), samples.size() * 2);
    EXPECT_GT(std::count(samples.begin(), samples.end(), std::int16_t(32767)), 100);
    EXPECT_GT(std::count(samples.begin(), samples.end(), std::int16_t(-32768)), 100);
}

// A destination at an odd address gets the same samples (the sanitizer run also sees no misaligned store).
TEST(OggParts, DecodeToAnOddAddressGivesTheSameSamples) {
    for (const Bytes& song : {MakeOggSine(1, 8000, 0.3, 300.0), MakeOggSong(2.0)}) {
        const Bytes whole = WholeDecodeOfFile(song);
        OggMemoryStream stream;
        ASSERT_TRUE(OpenOggMemory(stream, song.data(), song.size()));
        Bytes shifted(whole.size() + 1);
        const std::size_t got = ReadOggSamples(stream.file, shifted.data() + 1, whole.size()).bytes;
        CloseOggMemory(stream);
        ASSERT_EQ(got, whole.size());
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), shifted.begin() + 1));
    }
}

// The game's songs, when the asset generator has made them.
TEST(OggParts, GameSongsGiveTheSameSamplesAsTheWholeDecode) {
    const std::filesystem::path data = GAME_DATA_DIR;
    for (const char* song : {"5.ogg", "4.ogg"}) {
        if (!std::filesystem::exists(data / song))
            GTEST_SKIP() << (data / song).string() << " is not there (the asset generator makes it)";
        CheckSameAsWholeDecode({song, ReadWholeFile(data / song), true});
    }
}

// Through the decoder the sound table uses, which picks the parts itself.
TEST(OggParts, DecoderGivesTheWholeDecode) {
    const Bytes song = MakeOggSong(8.0);
    const Bytes whole = WholeDecodeOfFile(song);
    const SoundDecoder& ogg = OggVorbisDecoder();
    void* instance = ogg.Open(song.data(), song.size());
    ASSERT_NE(instance, nullptr);
    Bytes pcm(std::size_t(ogg.Length(instance)) * 4 + 4096);
    pcm.resize(ogg.Decode(instance, pcm.data(), pcm.size()));
    EXPECT_EQ(ogg.Decode(instance, pcm.data(), pcm.size()), 0u);  // all of it came at once
    ogg.Close(instance);
    EXPECT_EQ(pcm, whole);
}

// A part that meets damage gives way to a plain decode of the whole, which ends where the damage makes it.
TEST(OggParts, DamagedStreamGivesWhatAPlainDecodeGives) {
    const Bytes song = MakeOggSong(8.0);
    for (std::size_t step : {1u, 97u, 4001u}) {
        Bytes damaged = song;
        for (std::size_t i = damaged.size() * 2 / 3; i < damaged.size() * 3 / 4; i += step) damaged[i] ^= 0x5A;
        OggMemoryStream plain;
        ASSERT_TRUE(OpenOggMemory(plain, damaged.data(), damaged.size()));
        const std::size_t bytes = std::size_t(ov_pcm_total(&plain.file, -1)) * 4;
        Bytes expected(bytes);
        expected.resize(ReadOggSamples(plain.file, expected.data(), bytes).bytes);
        CloseOggMemory(plain);
        EXPECT_EQ(DecodeInParts(damaged, bytes, 2).pcm, expected) << "every " << step << " bytes";
    }
}
}  // namespace

namespace {
// A background decode nobody wants any more stops early, in every part.
TEST(OggParts, DecodeStopsOnceCancelled) {
    const Bytes song = MakeOggSong(6.0);
    const std::size_t bytes = WholeDecodeOfFile(song).size();
    std::atomic<bool> cancel{false};
    SetDecodeCancelOfThisThread(&cancel);
    EXPECT_EQ(DecodeInParts(song, bytes, 2).pcm.size(), bytes);
    cancel = true;
    for (int parts : {1, 2})
        EXPECT_EQ(DecodeInParts(song, bytes, parts).pcm.size(), 0u) << parts << " parts";
    SetDecodeCancelOfThisThread(nullptr);
    EXPECT_EQ(DecodeInParts(song, bytes, 2).pcm.size(), bytes);
}
}  // namespace
