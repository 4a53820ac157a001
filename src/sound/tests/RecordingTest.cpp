// What really comes out: OpenAL Soft's wave-file writer records the device's output in real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "src/sound/tests/RecordingMatch.h"
#include "src/sound/Sound.h"
#include "src/sound/tests/SoundFixtures.h"

namespace {
std::filesystem::path RecordingDir;
constexpr long Rate = 44100;

std::filesystem::path RecordingFile() { return RecordingDir / "out.wav"; }

// The recording as stereo frames at 44.1 kHz (as the configuration asks), scaled to 16-bit values.
std::vector<std::int16_t> ReadRecording() {
    PcmSound sound;
    EXPECT_TRUE(ReadWaveFile(RecordingFile().string(), sound));
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, Rate);
    std::vector<std::int16_t> samples;
    for (float f : sound.samples) samples.push_back(std::int16_t(std::lround(f * 32767.0f)));
    return samples;
}

// Root mean square of the left channel between two times (seconds from `start`, a frame index).
double Loudness(const std::vector<std::int16_t>& stereo, std::size_t start, double from, double to) {
    const std::size_t a = start + std::size_t(from * Rate), b = start + std::size_t(to * Rate);
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t frame = a; frame < b && 2 * frame < stereo.size(); ++frame, ++n)
        sum += double(stereo[2 * frame]) * double(stereo[2 * frame]);
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

std::size_t FirstSound(const std::vector<std::int16_t>& stereo) {
    for (std::size_t i = 0; i < stereo.size(); ++i)
        if (std::abs(stereo[i]) > 500) return i / 2;
    return stereo.size();
}

// Plays a quarter second of a tone, records a second and a quarter of output.
std::vector<std::int16_t> RecordPlaying(int flags, std::size_t& start) {
    EXPECT_NE(StartSound(), 0);
    const Bytes tone = MakeWave(SineSamples(1, Rate, 0.25, 500.0), 1, Rate);
    EXPECT_NE(DecodeSoundData(1, tone.data(), tone.size()), 0);
    EXPECT_EQ(PlaySoundNumber(1, flags), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1250));
    EndSound();
    std::vector<std::int16_t> stereo = ReadRecording();
    start = FirstSound(stereo);
    return stereo;
}

TEST(Recording, LoopedSoundGoesOnPastItsEnd) {
    std::size_t start = 0;
    const auto stereo = RecordPlaying(1, start);
    ASSERT_LT(start, std::size_t(Rate / 2)) << "nothing was heard";
    ASSERT_GE(stereo.size() / 2, start + std::size_t(0.9 * Rate)) << "the recording is too short";
    const double playing = Loudness(stereo, start, 0.05, 0.2);
    EXPECT_GT(playing, 3000.0);
    // Second and third time round.
    EXPECT_GT(Loudness(stereo, start, 0.3, 0.45), playing * 0.8);
    EXPECT_GT(Loudness(stereo, start, 0.55, 0.7), playing * 0.8);
}

TEST(Recording, SoundPlayedOnceStopsAtItsEnd) {
    std::size_t start = 0;
    const auto stereo = RecordPlaying(0, start);
    ASSERT_LT(start, std::size_t(Rate / 2)) << "nothing was heard";
    ASSERT_GE(stereo.size() / 2, start + std::size_t(0.9 * Rate)) << "the recording is too short";
    EXPECT_GT(Loudness(stereo, start, 0.05, 0.2), 3000.0);
    EXPECT_LT(Loudness(stereo, start, 0.3, 0.9), 50.0);
}
TEST(Recording, OggSongComesOutAsDecoded) {
    const std::string song = (RecordingDir / "song.ogg").string();
    ASSERT_TRUE(WriteFile(song, MakeOggSong(3.0)));
    ASSERT_NE(StartSound(), 0);
    RegisterOggDecoder();
    ASSERT_NE(LoadSoundFile(1, song), 0);
    ASSERT_EQ(PlaySoundNumber(1, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EndSound();
    PcmSound recorded, decoded;
    ASSERT_TRUE(ReadWaveFile(RecordingFile().string(), recorded));
    ASSERT_TRUE(DecodeOggFile(song, 3.0, decoded));
    const Match match = FindInRecording(recorded, decoded, 1.5);
    EXPECT_GT(match.correlation, 0.95);
    EXPECT_LT(match.offsetSeconds, 0.5);
}
// One song gives way to another with no pause between them, as when a flight starts: the second is found
// where it starts.
TEST(Recording, SongStartingRightAfterAnotherIsFoundWhereItStarts) {
    const std::string song = (RecordingDir / "song.ogg").string();
    ASSERT_TRUE(WriteFile(song, MakeOggSong(3.0)));
    const Bytes tone = MakeOggSine(2, Rate, 3.0, 440.0);
    ASSERT_NE(StartSound(), 0);
    RegisterOggDecoder();
    ASSERT_NE(DecodeSoundData(1, tone.data(), tone.size()), 0);
    ASSERT_NE(LoadSoundFile(2, song), 0);
    ASSERT_EQ(PlaySoundNumber(1, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    StopSoundNumber(1);
    ASSERT_EQ(PlaySoundNumber(2, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EndSound();
    PcmSound recorded, decoded;
    ASSERT_TRUE(ReadWaveFile(RecordingFile().string(), recorded));
    ASSERT_TRUE(DecodeOggFile(song, 3.0, decoded));
    const Match match = FindStartAnywhere(recorded, decoded, 1.5);
    EXPECT_GT(match.correlation, 0.95);
    // After the tone's 0.7 s (the device may have started a little before the tone).
    EXPECT_GT(match.offsetSeconds, 0.6);
    EXPECT_LT(match.offsetSeconds, 1.5);
}
}  // namespace

int main(int argc, char** argv) {
    RecordingDir = std::filesystem::temp_directory_path() / ("sound-recording-" + std::to_string(getpid()));
    std::filesystem::create_directories(RecordingDir);
    const auto config = RecordingDir / "alsoft.conf";
    std::ofstream(config) << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
                          << "[wave]\nfile = " << RecordingFile().string() << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(RecordingDir);
    return result;
}
