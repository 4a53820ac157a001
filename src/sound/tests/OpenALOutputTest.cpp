// The sound table on OpenAL Soft's silent device: real sources and buffers, no speakers.
#include <AL/al.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "src/sound/Sound.h"
#include "src/sound/tests/SoundFixtures.h"
#include "src/sound/SoundOutput.h"

namespace {
// These helpers read the OpenAL source behind a sound number through SoundSlotVoice; they are only
// used on numbers that hold a decoded sound.
ALint SourceState(int number) {
    ALint state = 0;
    alGetSourcei(SoundSlotVoice(number).source, AL_SOURCE_STATE, &state);
    return state;
}
ALint Looping(int number) {
    // Starts at -1, which is neither AL_TRUE nor AL_FALSE, so a query that writes nothing cannot
    // pass as either.
    ALint looping = -1;
    alGetSourcei(SoundSlotVoice(number).source, AL_LOOPING, &looping);
    return looping;
}
float Offset(int number) {
    ALfloat seconds = -1;
    alGetSourcef(SoundSlotVoice(number).source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

class OpenALSound : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts the sound system afresh and TearDown ends it, so sound numbers and
        // their sources do not carry over from one test to the next.
        ASSERT_NE(StartSound(), 0) << "OpenAL Soft's null device did not open";
        RegisterOggDecoder();
    }
    void TearDown() override { EndSound(); }
    static int Decode(int number, const Bytes& data) { return DecodeSoundData(number, data.data(), data.size()); }

    // Two seconds of stereo 16-bit audio at 44100 Hz, long enough to still be playing after the
    // 400 ms wait below.
    const Bytes wave = MakeWave(SineSamples(2, 44100, 2.0), 2, 44100);
};

TEST_F(OpenALSound, PlayLoopsOrNotAndStopRewinds) {
    ASSERT_NE(Decode(1, wave), 0);
    EXPECT_EQ(SourceState(1), AL_INITIAL);
    ASSERT_EQ(PlaySoundNumber(1, 1), 1);
    EXPECT_EQ(SourceState(1), AL_PLAYING);
    // The second argument to PlaySoundNumber sets looping: 1 loops and 0 plays once, as the
    // Looping checks show.
    EXPECT_EQ(Looping(1), AL_TRUE);
    StopSoundNumber(1);
    EXPECT_NE(SourceState(1), AL_PLAYING);
    // Stopping also rewinds the source to offset 0, so the next play starts from the beginning.
    EXPECT_EQ(Offset(1), 0.0f);
    ASSERT_EQ(PlaySoundNumber(1, 0), 1);
    EXPECT_EQ(Looping(1), AL_FALSE);
    EXPECT_EQ(SourceState(1), AL_PLAYING);
}

TEST_F(OpenALSound, PlayingAgainStartsFromTheBeginning) {
    ASSERT_NE(Decode(1, wave), 0);
    ASSERT_EQ(PlaySoundNumber(1, 1), 1);
    // After about 400 ms of play the offset is past 0.2 s; playing again must bring it back below
    // 0.1 s instead of carrying on.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_GT(Offset(1), 0.2f);
    ASSERT_EQ(PlaySoundNumber(1, 1), 1);
    EXPECT_LT(Offset(1), 0.1f);
}

TEST_F(OpenALSound, StopAllStopsEverySource) {
    // Number 99 checks that stopping everything reaches a high number too, not just the first few
    // slots.
    for (int number : {1, 2, 99}) {
        ASSERT_NE(Decode(number, wave), 0);
        ASSERT_EQ(PlaySoundNumber(number, 1), 1);
    }
    StopSoundNumber(-1);
    for (int number : {1, 2, 99}) EXPECT_NE(SourceState(number), AL_PLAYING) << number;
}

TEST_F(OpenALSound, ReloadReleasesTheOldBufferAndSource) {
    ASSERT_NE(Decode(1, wave), 0);
    ASSERT_EQ(PlaySoundNumber(1, 1), 1);
    const SoundVoice old = SoundSlotVoice(1);
    // Replaces the sound in slot 1 with a different one while the old source is still playing.
    ASSERT_NE(Decode(1, MakeOggSine(1, 22050, 0.5)), 0);
    const SoundVoice now = SoundSlotVoice(1);
    // Made while the old one still existed, so OpenAL gave it other names.
    EXPECT_NE(now.buffer, old.buffer);
    EXPECT_NE(now.source, old.source);
    EXPECT_FALSE(alIsBuffer(old.buffer));
    EXPECT_FALSE(alIsSource(old.source));
    ALint size = 0;
    alGetBufferi(now.buffer, AL_SIZE, &size);
    // 0.5 s of mono 16-bit audio at 22050 Hz is 11025 frames of 2 bytes each, so the buffer holds
    // exactly the new sound.
    EXPECT_EQ(size, 11025 * 2);
}

// A number that was never decoded plays nothing and returns 0.
TEST_F(OpenALSound, EmptyNumberGivesZero) { EXPECT_EQ(PlaySoundNumber(5, 1), 0); }

// The game's songs, when the asset generator has made them: loaded by the game's own paths.
TEST_F(OpenALSound, GeneratedSongsDecodeToTheirFullLength) {
    const std::filesystem::path data = GAME_DATA_DIR;
    for (const char* song : {"5.ogg", "4.ogg"})
        if (!std::filesystem::exists(data / song))
            GTEST_SKIP() << (data / song).string() << " is not there (the asset generator makes it)";
    const auto previous = std::filesystem::current_path();
    // The game loads songs as "Data\\name", so the working directory moves to the data directory's
    // parent for LoadSoundFile to find them; it is set back at the end.
    std::filesystem::current_path(data.parent_path());
    for (const char* song : {"5.ogg", "4.ogg"}) {
        OggVorbis_File file;
        ASSERT_EQ(ov_fopen((data / song).c_str(), &file), 0) << song;
        const std::int64_t expected =
            std::min<std::int64_t>(ov_pcm_total(&file, -1) * ov_info(&file, -1)->channels * 2, 64000000);
        ov_clear(&file);
        EXPECT_NE(LoadSoundFile(1, std::string("Data\\") + song), 0) << song;
        ALint size = 0;
        alGetBufferi(SoundSlotVoice(1).buffer, AL_SIZE, &size);
        EXPECT_EQ(size, expected) << song;
        EXPECT_EQ(PlaySoundNumber(1, 1), 1);
    }
    std::filesystem::current_path(previous);
}
}  // namespace

int main(int argc, char** argv) {
    // Selects OpenAL Soft's null driver before any test opens a device, so StartSound gets real
    // sources and buffers without sound hardware.
    setenv("ALSOFT_DRIVERS", "null", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
