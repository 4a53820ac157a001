// A machine without a sound device: the game goes on silent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "src/sound/Sound.h"
#include "src/sound/tests/SoundFixtures.h"

TEST(NoSoundDevice, StartGivesZeroAndEveryLaterCallDoesNothing) {
    EXPECT_EQ(StartSound(), 0);
    RegisterOggDecoder();
    const Bytes wave = MakeWave(SineSamples(1, 8000, 0.1), 1, 8000);
    EXPECT_EQ(DecodeSoundData(1, wave.data(), wave.size()), 0);
    EXPECT_EQ(LoadSoundFile(1, "/proc/self/exe"), 0);
    EXPECT_EQ(PlaySoundNumber(1, 1), 0);
    StopSoundNumber(-1);
    StopSoundNumber(1);
    FreeSoundNumber(1);
    EndSound();
    EXPECT_EQ(StartSound(), 0);
}

int main(int argc, char** argv) {
    // No OpenAL driver that can open a device.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
