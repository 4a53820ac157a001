// The table's rules, through a sound output that records what it is asked to do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <map>
#include <string>

#include "src/sound/Sound.h"
#include "src/sound/SoundDecoder.h"
#include "src/sound/tests/SoundFixtures.h"
#include "src/sound/SoundOutput.h"

namespace {
struct Recorded {
    bool openFails = false;
    bool refuseVoices = false;
    unsigned nextBuffer = 1;
    std::vector<std::string> events;
    std::map<unsigned, Bytes> samples;  // by buffer
    std::map<unsigned, SoundFormat> formats;
} Output;

bool OpenRecorded() { return !Output.openFails; }
void CloseRecorded() { Output.events.push_back("close"); }
// Keeps a copy of the samples and the format under the new buffer's number, so tests can compare
// exactly what the table handed over. The voice gets that buffer number and the number plus 100.
bool CreateRecorded(const SoundFormat& format, const void* samples, std::size_t bytes, SoundVoice& voice) {
    if (Output.refuseVoices) return false;
    const unsigned buffer = Output.nextBuffer++;
    const auto* p = static_cast<const unsigned char*>(samples);
    Output.samples[buffer] = Bytes(p, p + bytes);
    Output.formats[buffer] = format;
    Output.events.push_back("create " + std::to_string(buffer));
    voice = {buffer, buffer + 100};
    return true;
}
void ReleaseRecorded(SoundVoice& voice) {
    Output.events.push_back("release " + std::to_string(voice.buffer));
    voice = {};
}
bool PlayRecorded(const SoundVoice& voice, bool loop) {
    Output.events.push_back("play " + std::to_string(voice.buffer) + (loop ? " looped" : " once"));
    return true;
}
void StopRecorded(const SoundVoice& voice) { Output.events.push_back("stop " + std::to_string(voice.buffer)); }

// The callbacks are filled in by position, so their order must follow SoundOutput's members.
const SoundOutput RecordingOutput{OpenRecorded,    CloseRecorded, CreateRecorded,
                                  ReleaseRecorded, PlayRecorded,  StopRecorded};

// A decoder for data that begins with "FAKE": announces `length` stereo frames and produces `produce` bytes.
struct FakeStream {
    std::int64_t length;
    std::size_t produce;
};
// Atomic because decodes ahead may open data on another thread. WaitForDecodes polls it.
std::atomic<int> FakeOpens{0};  // decodes of fake data, on whichever thread
// Stays -1 until a fake decode runs.
std::atomic<int> FakeDecodeCores{-1};  // the cores the last decode was allowed
// Returns null for data that is too short or lacks the "FAKE" tag. The stream settings are copied
// from the bytes after the tag.
void* OpenFake(const void* data, std::size_t size) {
    if (size < 4 + sizeof(FakeStream) || std::memcmp(data, "FAKE", 4) != 0) return nullptr;
    ++FakeOpens;
    auto* stream = new FakeStream;
    std::memcpy(stream, static_cast<const char*>(data) + 4, sizeof(FakeStream));
    return stream;
}
// Records the calling thread's cores, then fills up to `produce` bytes with 0x21 on every call.
// Tests compare the output's samples against runs of that byte.
std::size_t DecodeFake(void* instance, void* destination, std::size_t bytes) {
    FakeDecodeCores = DecodeCoresOfThisThread();
    const std::size_t n = std::min(bytes, static_cast<FakeStream*>(instance)->produce);
    std::memset(destination, 0x21, n);
    return n;
}
int FakeChannels(void*) { return 2; }
std::int64_t FakeLength(void* instance) { return static_cast<FakeStream*>(instance)->length; }
long FakeRate(void*) { return 48000; }
void CloseFake(void* instance) { delete static_cast<FakeStream*>(instance); }

// The struct is copied as raw bytes, which only OpenFake in this same process reads back.
Bytes FakeData(std::int64_t length, std::size_t produce) {
    const FakeStream stream{length, produce};
    Bytes data(4 + sizeof stream);
    std::memcpy(data.data(), "FAKE", 4);
    std::memcpy(data.data() + 4, &stream, sizeof stream);
    return data;
}

class SoundTable : public testing::Test {
protected:
    // Decoders are registered once per process, because the registry outlives each test and
    // SecondRegistrationAddsNothing counts its entries. Ogg is registered first and so sits at
    // index 0.
    void SetUp() override {
        static bool decodersAdded = false;
        if (!decodersAdded) {
            RegisterOggDecoder();
            AddSoundDecoder({OpenFake, DecodeFake, FakeChannels, FakeLength, FakeRate, CloseFake});
            decodersAdded = true;
        }
        Output = {};
        UseSoundOutput(RecordingOutput);
        ASSERT_NE(StartSound(), 0);
    }
    // Puts the OpenAL output back so that code running after the fixture starts from the default
    // output.
    void TearDown() override {
        EndSound();
        UseSoundOutput(OpenALSoundOutput());
    }
    static int Decode(int number, const Bytes& data) { return DecodeSoundData(number, data.data(), data.size()); }

    // 0.1 s of stereo at 22050 Hz: 2205 frames, or 8820 sample bytes after a 44-byte header.
    const Bytes wave = MakeWave(SineSamples(2, 22050, 0.1), 2, 22050);
};

TEST_F(SoundTable, WaveDataGoesToTheOutputAsItsSamplesAndPlays) {
    ASSERT_NE(Decode(1, wave), 0);
    const SoundVoice voice = SoundSlotVoice(1);
    ASSERT_NE(voice.buffer, 0u);
    // The output must get the data chunk unchanged, that is, the file minus its 44-byte header.
    EXPECT_EQ(Output.samples[voice.buffer], Bytes(wave.begin() + 44, wave.end()));
    EXPECT_EQ(Output.formats[voice.buffer].channels, 2);
    EXPECT_EQ(Output.formats[voice.buffer].rate, 22050);
    // Flag 1 asks for looping and 0 for playing once, as the two play events show.
    EXPECT_EQ(PlaySoundNumber(1, 1), 1);
    EXPECT_EQ(PlaySoundNumber(1, 0), 1);
    EXPECT_EQ(Output.events.back(), "play 1 once");
    EXPECT_EQ(Output.events[Output.events.size() - 2], "play 1 looped");
}

TEST_F(SoundTable, OggDataIsDecodedWhole) {
    ASSERT_NE(Decode(2, MakeOggSine(2, 44100, 1.25)), 0);
    const SoundVoice voice = SoundSlotVoice(2);
    // 44100 × 1.25 = 55125 frames at 4 bytes each (16-bit stereo), so the whole stream came out
    // and no more.
    EXPECT_EQ(Output.samples[voice.buffer].size(), std::size_t(44100 * 1.25) * 4);
    EXPECT_EQ(Output.formats[voice.buffer].bitsPerSample, 16);
}

TEST_F(SoundTable, ReloadMakesTheNewSoundBeforeReleasingTheOld) {
    ASSERT_NE(Decode(1, wave), 0);
    ASSERT_NE(Decode(1, MakeOggSine(1, 8000, 0.2)), 0);
    // The new buffer is created before the old one is released, and the slot points at the new
    // buffer 2.
    EXPECT_EQ(Output.events, (std::vector<std::string>{"create 1", "create 2", "release 1"}));
    EXPECT_EQ(SoundSlotVoice(1).buffer, 2u);
}

TEST_F(SoundTable, FailedReloadKeepsTheEarlierSound) {
    ASSERT_NE(Decode(1, wave), 0);
    // Each rejected reload must leave the slot's first sound in place: unknown data, a cut WAVE, a
    // null pointer, and an output that refuses the voice.
    EXPECT_EQ(Decode(1, Bytes(300, 0x42)), 0);                      // neither WAVE nor a known stream
    EXPECT_EQ(Decode(1, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}), 0);  // cut WAVE
    EXPECT_EQ(DecodeSoundData(1, nullptr, 100), 0);
    Output.refuseVoices = true;
    EXPECT_EQ(Decode(1, wave), 0);
    EXPECT_EQ(Output.events, std::vector<std::string>{"create 1"});
    EXPECT_EQ(PlaySoundNumber(1, 1), 1);
}

// Unloaded slots, negative numbers and numbers past the table all give 0 and reach the output not
// at all. -1 is rejected for decoding because StopSoundNumber treats -1 as every slot.
TEST_F(SoundTable, EmptyOrUnknownNumbersDoNothing) {
    EXPECT_EQ(PlaySoundNumber(3, 1), 0);
    EXPECT_EQ(PlaySoundNumber(64, 1), 0);
    EXPECT_EQ(PlaySoundNumber(-5, 1), 0);
    StopSoundNumber(3);
    StopSoundNumber(1000);
    FreeSoundNumber(3);
    FreeSoundNumber(-7);
    EXPECT_EQ(Decode(-1, wave), 0);
    EXPECT_TRUE(Output.events.empty());
}

// The expected capacities grow to the number plus 64: slot 64 gives 128, slot 300 gives 364, and
// 100 already fits. Growing keeps slot 1's buffer. Slots 1, 64, 300 and 100 get buffers 1 to 4, so
// freeing 300 releases buffer 3.
TEST_F(SoundTable, NumbersBeyondTheTableGrowIt) {
    EXPECT_EQ(SoundTableCapacity(), 64u);
    ASSERT_NE(Decode(1, wave), 0);
    ASSERT_NE(Decode(64, wave), 0);
    EXPECT_EQ(SoundTableCapacity(), 128u);
    ASSERT_NE(Decode(300, wave), 0);
    EXPECT_EQ(SoundTableCapacity(), 364u);
    ASSERT_NE(Decode(100, wave), 0);
    EXPECT_EQ(SoundTableCapacity(), 364u);
    EXPECT_EQ(SoundSlotVoice(1).buffer, 1u);
    EXPECT_EQ(PlaySoundNumber(300, 1), 1);
    StopSoundNumber(64);
    FreeSoundNumber(300);
    EXPECT_EQ(PlaySoundNumber(300, 1), 0);
    EXPECT_EQ(Output.events.back(), "release 3");
    EXPECT_EQ(Decode(2000000000, wave), 0);  // would need gigabytes of table
}

// Slots 1, 2 and 70 hold buffers 1, 2 and 3, and stopping everything walks them in slot order.
TEST_F(SoundTable, StopAllStopsEveryLoadedSound) {
    for (int number : {1, 2, 70}) ASSERT_NE(Decode(number, wave), 0);
    Output.events.clear();
    StopSoundNumber(-1);
    EXPECT_EQ(Output.events, (std::vector<std::string>{"stop 1", "stop 2", "stop 3"}));
}

TEST_F(SoundTable, SecondRegistrationAddsNothing) {
    const std::size_t count = SoundDecoderCount();
    RegisterOggDecoder();
    RegisterOggDecoder();
    EXPECT_EQ(SoundDecoderCount(), count);
    EXPECT_EQ(SoundDecoderAt(0).Open, OggVorbisDecoder().Open);
}

// Announces and produces 2^40, and expects exactly 64,000,000 bytes to reach the output.
TEST_F(SoundTable, LongSoundsAreCutAtSixtyFourMillionBytes) {
    ASSERT_NE(Decode(1, FakeData(std::int64_t(1) << 40, std::size_t(1) << 40)), 0);
    EXPECT_EQ(Output.samples[SoundSlotVoice(1).buffer], Bytes(64000000, 0x21));
}

TEST_F(SoundTable, StreamEndingEarlyGivesAShorterSound) {
    // 1003 bytes come out as 1000, which is 250 whole 4-byte frames. A stream that produces
    // nothing, or announces no length, loads nothing.
    ASSERT_NE(Decode(1, FakeData(48000, 1003)), 0);  // announces 1 s, holds 250 frames and a bit
    EXPECT_EQ(Output.samples[SoundSlotVoice(1).buffer], Bytes(1000, 0x21));
    EXPECT_EQ(Decode(2, FakeData(48000, 0)), 0);
    EXPECT_EQ(Decode(2, FakeData(0, 100)), 0);
}

// Program paths use backslashes and are resolved from the current directory. A missing file, a
// directory and an empty file must all give 0. The directory is restored before the checks, so a
// failed expectation cannot leave the process elsewhere.
TEST_F(SoundTable, LoadsFilesByProgramPaths) {
    const auto dir = std::filesystem::temp_directory_path() / ("sound-table-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "Data" / "Sub");
    ASSERT_TRUE(WriteFile((dir / "Data" / "5.ogg").string(), MakeOggSine(2, 22050, 0.5)));
    ASSERT_TRUE(WriteFile((dir / "Data" / "empty.wav").string(), Bytes()));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    EXPECT_NE(LoadSoundFile(1, "Data\\5.ogg"), 0);
    EXPECT_EQ(LoadSoundFile(2, "Data\\missing.ogg"), 0);
    EXPECT_EQ(LoadSoundFile(2, "Data\\Sub"), 0);
    EXPECT_EQ(LoadSoundFile(2, "Data\\empty.wav"), 0);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    // 22050 × 0.5 = 11025 frames at 4 bytes each.
    EXPECT_EQ(Output.samples[SoundSlotVoice(1).buffer].size(), std::size_t(22050 * 0.5) * 4);
    EXPECT_EQ(SoundSlotVoice(2).buffer, 0u);
}

// A song that cannot be played leaves the game silent: one line on stderr says which file and why.
TEST_F(SoundTable, AFileThatCannotBePlayedGetsOneLineSayingWhichAndWhy) {
    const auto dir = std::filesystem::temp_directory_path() / ("sound-lines-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "Data" / "Sub");
    const Bytes ogg = MakeOggSine(2, 22050, 0.5);
    ASSERT_TRUE(WriteFile((dir / "Data" / "good.ogg").string(), ogg));
    ASSERT_TRUE(WriteFile((dir / "Data" / "empty.ogg").string(), Bytes()));
    ASSERT_TRUE(WriteFile((dir / "Data" / "text.ogg").string(), Bytes(300, 'x')));
    ASSERT_TRUE(WriteFile((dir / "Data" / "cut.ogg").string(), Bytes(ogg.begin(), ogg.begin() + 60)));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // Each case pairs a path with words its message must contain. refuse makes the output turn
    // down a file that decodes correctly.
    struct Case {
        const char* path;
        const char* why;
        bool refuse = false;
    };
    const Case cases[] = {
        {"Data\\missing.ogg", "No such file"},
        {"Data\\Sub", "not a file"},
        {"Data\\empty.ogg", "empty file"},
        {"Data\\text.ogg", "neither WAVE nor"},
        {"Data\\cut.ogg", "neither WAVE nor"},
        {"Data\\good.ogg", "refused", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Output.refuseVoices = c.refuse;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadSoundFile(2, c.path), 0);
        const std::string text = testing::internal::GetCapturedStderr();
        // Exactly one line per failure, starting with the program's prefix and the path with its
        // backslash turned into a slash. Each path here holds one backslash, so a single replace
        // is enough.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        std::string file = c.path;
        file.replace(file.find('\\'), 1, "/");
        EXPECT_EQ(text.rfind("skarvel3d: cannot play " + file + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
    }
    Output.refuseVoices = false;
    testing::internal::CaptureStderr();
    // A successful load must print nothing.
    EXPECT_NE(LoadSoundFile(1, "Data\\good.ogg"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

// EndSound releases each slot in order and then closes the output. After that, calls give 0 until
// StartSound, which brings back an empty table. TearDown's second EndSound must then do nothing.
TEST_F(SoundTable, EndSoundFreesEverythingAndLaterCallsDoNothing) {
    for (int number : {1, 2}) ASSERT_NE(Decode(number, wave), 0);
    EndSound();
    EXPECT_EQ(Output.events, (std::vector<std::string>{"create 1", "create 2", "release 1", "release 2", "close"}));
    EXPECT_EQ(PlaySoundNumber(1, 1), 0);
    EXPECT_EQ(Decode(1, wave), 0);
    ASSERT_NE(StartSound(), 0);
    EXPECT_EQ(SoundSlotVoice(1).buffer, 0u);
}

// Sound files in a folder of their own, loaded by program paths ("Data\\4.ogg").
class SoundFiles : public SoundTable {
protected:
    // The base SetUp runs first so the output is recording before the directory changes. FakeOpens
    // is reset so each test counts only its own decodes.
    void SetUp() override {
        SoundTable::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("sound-files-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "Data");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        FakeOpens = 0;
    }
    void TearDown() override {
        // The base TearDown runs first, ending the sound and dropping decodes ahead before their
        // files are removed.
        SoundTable::TearDown();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    // Written anew, as a generator or an update would: a new file in the old one's place.
    static void Write(const char* name, const Bytes& data) {
        ASSERT_TRUE(WriteFile(std::string("Data/") + name + ".new", data));
        // The rename puts the whole new file in place at once, so no reader sees it half written.
        std::filesystem::rename(std::string("Data/") + name + ".new", std::string("Data/") + name);
    }
    // Returns a copy. A missing buffer number gives empty bytes, because map's operator[] inserts
    // one.
    static Bytes Samples(int number) { return Output.samples[SoundSlotVoice(number).buffer]; }
    // Until a decode has opened the data (it has read the whole file by then), up to a generous deadline.
    static bool WaitForDecodes(int count) {
        // Polls every millisecond, allowing 60 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FakeOpens < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return FakeOpens >= count;
    }

    std::filesystem::path dir_, previous_;
};

TEST_F(SoundFiles, SameFileIntoTheSameSlotIsNotDecodedAgain) {
    Write("4.fake", FakeData(48000, 4000));
    ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
    ASSERT_NE(PlaySoundNumber(2, 1), 0);
    Output.events.clear();
    // The slot gets the sound: the very one, stopped and rewound as a fresh one would be.
    ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
    EXPECT_EQ(FakeOpens, 1);
    // The only output call is a stop of the existing voice; nothing is created or released.
    EXPECT_EQ(Output.events, std::vector<std::string>{"stop 1"});
    EXPECT_EQ(Samples(2), Bytes(4000, 0x21));
    EXPECT_EQ(PlaySoundNumber(2, 1), 1);
}

// Opens are counted as: first load 1, changed content 2, a new file with the same size and time 3,
// another slot 4, data given directly 5, and the file loaded over that 6.
TEST_F(SoundFiles, ChangedFileOrOtherSlotIsDecoded) {
    Write("4.fake", FakeData(48000, 4000));
    ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
    Write("4.fake", FakeData(48000, 2000));
    ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
    EXPECT_EQ(Samples(2), Bytes(2000, 0x21));
    // Same size and modification time, but another file in its place.
    const auto modified = std::filesystem::last_write_time("Data/4.fake");
    Write("4.fake", FakeData(48000, 2000));
    std::filesystem::last_write_time("Data/4.fake", modified);
    ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
    ASSERT_NE(LoadSoundFile(3, "Data\\4.fake"), 0);
    EXPECT_EQ(FakeOpens, 4);
    // Data given directly is no file's sound: loading the file again decodes it.
    ASSERT_NE(Decode(3, FakeData(48000, 100)), 0);
    ASSERT_NE(LoadSoundFile(3, "Data\\4.fake"), 0);
    EXPECT_EQ(FakeOpens, 6);
    EXPECT_EQ(Samples(3), Bytes(2000, 0x21));
}

TEST_F(SoundFiles, LoadTakesTheSongDecodedAhead) {
    Write("4.fake", FakeData(48000, 4000));
    PrefetchSoundFile("Data\\4.fake");
    PrefetchSoundFile("Data\\4.fake");  // already under way
    // Decoding ahead creates no voices; those wait for the load.
    EXPECT_TRUE(Output.events.empty());
    ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
    EXPECT_EQ(FakeOpens, 1);
    EXPECT_EQ(Samples(2), Bytes(4000, 0x21));
    // Taken once: a load into another slot decodes.
    ASSERT_NE(LoadSoundFile(3, "Data\\4.fake"), 0);
    EXPECT_EQ(FakeOpens, 2);
}

// A decode ahead on one core leaves the others to the game; by default it has them all.
TEST_F(SoundFiles, DecodeAheadUsesTheCoresItIsGiven) {
    // FakeOpens is not reset between rounds: round one opens once, and round two rewrites the
    // file, so its decode ahead is the second open. 0 asks for the default, which the decode sees
    // as 0.
    for (int cores : {1, 0}) {
        Write("4.fake", FakeData(48000, 4000));
        PrefetchSoundFile("Data\\4.fake", cores);
        ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
        EXPECT_EQ(FakeOpens, cores == 1 ? 1 : 2);  // the load took the decode ahead
        EXPECT_EQ(FakeDecodeCores, cores);
    }
}

// An ahead decode of an older file is thrown away and the load decodes the file again, giving 2
// opens and the new 3000 bytes. A decode ahead of a file not yet written does not stop a later
// load. A file that never appears still fails.
TEST_F(SoundFiles, FileChangedOrMissingWhenDecodedAheadIsDecodedByTheLoad) {
    Write("4.fake", FakeData(48000, 4000));
    PrefetchSoundFile("Data\\4.fake");
    ASSERT_TRUE(WaitForDecodes(1));
    Write("4.fake", FakeData(48000, 3000));
    ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
    EXPECT_EQ(Samples(2), Bytes(3000, 0x21));
    EXPECT_EQ(FakeOpens, 2);

    PrefetchSoundFile("Data\\5.fake");  // not there yet
    Write("5.fake", FakeData(48000, 1000));
    ASSERT_NE(LoadSoundFile(1, "Data\\5.fake"), 0);
    EXPECT_EQ(Samples(1), Bytes(1000, 0x21));

    PrefetchSoundFile("Data\\6.fake");
    EXPECT_EQ(LoadSoundFile(4, "Data\\6.fake"), 0);
}

// Decoding ahead needs no open device, and its result survives until the load after StartSound.
TEST_F(SoundFiles, DecodedAheadBeforeTheDeviceOpens) {
    EndSound();
    Write("5.fake", FakeData(48000, 4000));
    PrefetchSoundFile("Data\\5.fake");
    ASSERT_NE(StartSound(), 0);
    ASSERT_NE(LoadSoundFile(1, "Data\\5.fake"), 0);
    EXPECT_EQ(FakeOpens, 1);
    EXPECT_EQ(Samples(1), Bytes(4000, 0x21));
}

TEST_F(SoundFiles, EndingTheSoundDropsWhatWasDecodedAhead) {
    Write("4.fake", FakeData(48000, 4000));
    PrefetchSoundFile("Data\\4.fake");
    ASSERT_TRUE(WaitForDecodes(1));
    EndSound();
    ASSERT_NE(StartSound(), 0);
    ASSERT_NE(LoadSoundFile(2, "Data\\4.fake"), 0);
    // The second open shows that EndSound threw away the earlier decode ahead.
    EXPECT_EQ(FakeOpens, 2);
}

// Not a fixture: it sets the output up itself and restores the OpenAL output at the end. With
// opening refused, every call gives 0, prints nothing and reaches none of the output's other
// callbacks.
TEST(SoundWithoutDevice, EveryCallDoesNothingAndGivesZero) {
    Output = {};
    Output.openFails = true;
    UseSoundOutput(RecordingOutput);
    EXPECT_EQ(StartSound(), 0);
    RegisterOggDecoder();
    const Bytes wave = MakeWave(SineSamples(1, 8000, 0.1), 1, 8000);
    EXPECT_EQ(DecodeSoundData(1, wave.data(), wave.size()), 0);
    // Silent by design: nothing is said about files it does not read.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSoundFile(1, "/proc/self/exe"), 0);
    PrefetchSoundFile("/proc/self/exe");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(PlaySoundNumber(1, 1), 0);
    StopSoundNumber(-1);
    FreeSoundNumber(1);
    EndSound();
    EXPECT_TRUE(Output.events.empty());
    UseSoundOutput(OpenALSoundOutput());
}
}  // namespace
