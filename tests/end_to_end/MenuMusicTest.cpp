// The running game plays the start of Data/5.ogg as its menu music, recorded through OpenAL Soft's wave
// writer as the game plays it.
#include <gtest/gtest.h>

#include "tests/end_to_end/GameSession.h"
#include "tests/end_to_end/SongCheck.h"

using namespace e2e;

TEST(MenuMusicWindow, TheMenuPlaysTheStartOfSongFive) {
    GameSession session({}, Sound::Recorded);
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    const std::string song = std::string(GAME_DIR) + "/Data/5.ogg";
    SongCheck check;
    // The recording grows in real time until it holds the song's first seconds.
    EXPECT_TRUE(WaitUntil([&] {
        return session.RecordedSeconds() > 4 && (check = SongStartsIn(session.Recording(), song)).found;
    })) << check.Describe()
        << " after " << session.RecordedSeconds() << " s of recording";
    ASSERT_TRUE(session.X().Close(session.Window()));
    EXPECT_EQ(session.Game().WaitForExit(kPatience), 0) << session.Game().Log();
}
