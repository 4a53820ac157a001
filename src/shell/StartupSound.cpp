// The start-up's sound steps. The songs take a few hundred milliseconds of decoding each, done where the
// player does not wait for them: the menu's while the window opens, the flight's while the menu runs.
#include "src/shell/Shell.h"
#include "src/sound/Sound.h"

namespace {
constexpr const char* kMenuSong = "Data\\5.ogg";
constexpr const char* kFlightSong = "Data\\4.ogg";
}  // namespace

void DecodeMenuSongAhead() {
    RegisterOggDecoder();
    PrefetchSoundFile(kMenuSong);
}

void StartMenuSound() {
    StartSound();
    RegisterOggDecoder();
    LoadSoundFile(1, kMenuSong);
    PlaySoundNumber(1, 1);
    PrefetchSoundFile(kFlightSong);
}
