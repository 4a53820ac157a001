// One run of the real game for a test: started from its folder as a player starts it (with a silent sound
// device unless the test records the sound), its window found, screenshots kept as PNG files beside the
// game's log under <build>/tests/end_to_end/shots/<test>/.
#pragma once
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/Image.h"
#include "tests/common/Process.h"
#include "tests/common/Screen.h"
#include "tests/common/Wait.h"

namespace e2e {

using namespace kit;

// A folder for this test's screenshots under the build tree, made afresh.
std::string ShotFolder();

// Where a point in front of the engine's default camera (at the origin, looking along +z, 800x600, the
// vertical field of view 72 degrees) appears in the window.
Point Project(double x, double y, double z);

inline constexpr Rgb kMenuSky{100, 100, 255};
// The menu's background: what shows wherever nothing else is drawn.
inline bool IsMenuSky(Rgb c) { return Near(c, kMenuSky, 12); }

// The game's sound goes to OpenAL Soft's silent device, or is recorded as it plays by its wave writer.
enum class Sound { Silent, Recorded };

inline const Rect kTitleArea{0, 0, 440, 105};
// The title and the hint line: red at alpha 200 over whatever lies below.
inline bool IsTextRed(Rgb c) { return c.r >= 170 && c.g <= 80 && c.b <= 120 && c.r - c.g >= 110; }
// Their shadow: grey at alpha 128 over the sky (one to three copies deep), a bluish grey.
inline bool IsShadowGrey(Rgb c) {
    return c.r >= 104 && c.r <= 134 && std::abs(c.r - c.g) <= 10 && c.b >= 130 && c.b <= 205;
}

// The menu's logo at the top right (Data/Tolmarwerk.png at (500, 0), its magenta left out): drawn over the
// scene, so no particle lightens it, and shown by no other screen.
bool ShowsMenuLogo(const Image& shot);

class GameSession {
public:
    // `env` is added to the game's environment; `gameDir` holds skarvel3d and its Data; `arguments` go on its
    // command line.
    explicit GameSession(const Env& env = {}, Sound sound = Sound::Silent, const std::string& gameDir = GAME_DIR,
                         const std::vector<std::string>& arguments = {});

    // Waits for the window and then for the first menu frame, which is kept (FirstMenu()).
    bool WaitForMenu();
    const Image& FirstMenu() const { return firstMenu_; }
    // The sky fills much of the space between the title and the horizon (the particles lighten parts of it).
    static bool MenuShown(const Image& shot);
    // The menu's title back at its height after its first 90 frames: red text with its shadow at the top, none
    // below (the plane's red markings may pass there). The menu has settled.
    static bool TitleAtItsHeight(const Image& shot);

    Image Grab() { return screen_.Grab(window_); }
    // A screenshot of the window, also kept as NAME.png.
    Image Shot(const std::string& name);
    void Keep(const Image& shot, const std::string& name) const;
    // Screenshots until one passes `test` (kept as NAME.png when a name is given); nothing after `limit`, when
    // the last one is kept as NAME-timed-out.png. A screenshot costs the game some of the machine: `interval`
    // between them.
    std::optional<Image> WaitForShot(const std::function<bool(const Image&)>& test, const std::string& name = "",
                                     std::chrono::milliseconds limit = kPatience,
                                     std::chrono::milliseconds interval = kShotInterval);
    static constexpr std::chrono::milliseconds kShotInterval{100};

    Screen& X() { return screen_; }
    unsigned long Window() const { return window_; }
    Process& Game() { return game_; }
    const std::string& Folder() const { return folder_; }

    void MovePointer(Point p);
    // A quick click, for where it must do nothing.
    void Click(Point p);
    // A player's click: the button goes down at `p` (and the pointer moves on to `then`, if given, with the
    // button down) and is let go once `taken` holds or the game has ended. The engine counts a press only for
    // a moment; on a busy machine a quick click can end unseen between two frames. Whether it was taken.
    bool ClickUntil(Point p, const std::function<bool()>& taken, std::optional<Point> then = std::nullopt);

    // The wave file being written (stereo, 16-bit, 44100 Hz) and the seconds it holds so far.
    std::string Recording() const { return folder_ + "/sound.wav"; }
    double RecordedSeconds() const;

private:
    std::string folder_;
    Process game_;
    Screen screen_;
    unsigned long window_ = 0;
    bool started_ = false;
    Image firstMenu_;
};

}  // namespace e2e
