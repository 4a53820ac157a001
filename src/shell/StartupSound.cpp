// The start-up's sound steps. The songs take a few hundred milliseconds of decoding each, done where the
// player does not wait for them: the menu's while the window opens and the menu's scene is built, the
// flight's while the menu runs.
#include "src/shell/Shell.h"
#include "src/sound/Sound.h"

namespace {
constexpr const char* kMenuSong = "Data\\5.ogg";
constexpr const char* kFlightSong = "Data\\4.ogg";
bool MenuSongStarted = false;
}  // namespace

void DecodeMenuSongAhead() {
    MenuSongStarted = false;
    RegisterOggDecoder();
    // On one core: the other is the window's and the scene's, whose first frame the player waits for; the
    // song is needed only after it, and one core has decoded it by then.
    PrefetchSoundFile(kMenuSong, 1);
}

void StartMenuSound() {
    StartSound();
    RegisterOggDecoder();
}

void PlayMenuSongOnce() {
    if (MenuSongStarted) return;
    MenuSongStarted = true;
    LoadSoundFile(1, kMenuSong);
    PlaySoundNumber(1, 1);
    PrefetchSoundFile(kFlightSong);
}
