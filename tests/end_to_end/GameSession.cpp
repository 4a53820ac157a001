/*
 * Backs GameSession and its free helpers: a fresh folder per test, a projection from camera space
 * to window pixels, and a logo check. The constructor builds the environment and starts the
 * process. WaitForMenu must come next: it opens the screen and finds the window whose id Grab,
 * MovePointer and the clicks use. WaitForShot is the polling loop most waits go through, and it
 * keeps the screenshot that passed or the one that timed out.
 */
#include "tests/end_to_end/GameSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace e2e {

std::string ShotFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test, the folder is named "shots".
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "shots";
    const std::filesystem::path folder = std::filesystem::path(E2E_SHOT_DIR) / name;
    std::error_code ignored;
    // Errors are ignored so that a folder that does not exist yet is no failure. Each run starts
    // empty.
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder.string();
}

Point Project(double x, double y, double z) {
    // Half of the 72 degree view, tan(36°) ≈ 0.7265: the half-height of the view plane at distance
    // 1.
    const double halfHeight = std::tan(M_PI / 2.5 / 2.0);  // Irrlicht's default field of view
    const double aspect = 800.0 / 600.0;
    // For Project(8, -6, 10): ndcX = 0.8 / 0.9687 ≈ 0.826, giving x ≈ 730, and ndcY ≈ -0.826,
    // giving y ≈ 548.
    const double ndcX = x / z / (halfHeight * aspect), ndcY = y / z / halfHeight;
    return {400.0 + ndcX * 400.0, 300.0 - ndcY * 300.0};
}

bool ShowsMenuLogo(const Image& shot) {
    // Loaded once, on the first call.
    static const std::optional<Image> logo = Image::LoadPng(std::string(GAME_DIR) + "/Data/Tolmarwerk.png");
    // The shot must hold the whole logo at x 500.
    if (!logo || shot.Width() < 500 + logo->Width() || shot.Height() < logo->Height()) return false;
    int pixels = 0, matches = 0;
    for (int y = 0; y < logo->Height(); ++y)
        for (int x = 0; x < logo->Width(); ++x) {
            const Rgb want = logo->At(x, y);
            // Magenta pixels are the logo's transparent colour and are not counted.
            if (Near(want, {255, 0, 255}, 0)) continue;
            ++pixels;
            matches += Near(shot.At(500 + x, y), want, 24);
        }
    // More than nine tenths must match: with 1000 pixels, 901.
    return matches > pixels * 9 / 10;
}

GameSession::GameSession(const Env& env, Sound sound, const std::string& gameDir,
                         const std::vector<std::string>& arguments)
    : folder_(ShotFolder()), game_(folder_ + "/game.log") {
    // Nothing here may reach the service on its default port by chance.
    Env all = {{"ALSOFT_DRIVERS", "null"}, {"ITOP10_SERVER", "http://127.0.0.1:9"}};
    if (sound == Sound::Recorded) {
        const std::string conf = folder_ + "/alsoft.conf";
        std::ofstream(conf) << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n[wave]\nfile = "
                            << Recording() << "\n";
        all = {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", conf}, {"ITOP10_SERVER", "http://127.0.0.1:9"}};
    }
    // The caller's entries go after the defaults.
    all.insert(all.end(), env.begin(), env.end());
    started_ = game_.Start(gameDir, "./skarvel3d", all, arguments);
}

bool GameSession::WaitForMenu() {
    if (!started_ || !screen_.Open()) return false;
    // The wait ends early if the game exits.
    window_ = screen_.WaitForWindow("Skarvel3D", kPatience, [this] { return game_.Running(); });
    if (!window_) return false;
    auto shot = WaitForShot(MenuShown);
    if (!shot) return false;
    firstMenu_ = std::move(*shot);
    return true;
}

bool GameSession::MenuShown(const Image& shot) {
    return !shot.Empty() && Fraction(shot, {0, 105, 800, 445}, IsMenuSky) > 0.2;
}

bool GameSession::TitleAtItsHeight(const Image& shot) {
    return Count(shot, kTitleArea, IsTextRed) >= 800 && Count(shot, kTitleArea, IsShadowGrey) >= 200 &&
           Count(shot, {0, 110, 440, 445}, IsTextRed) < 150;
}

Image GameSession::Shot(const std::string& name) {
    Image shot = Grab();
    Keep(shot, name);
    return shot;
}

void GameSession::Keep(const Image& shot, const std::string& name) const {
    if (!shot.Empty()) shot.SavePng(folder_ + "/" + name + ".png");
}

std::optional<Image> GameSession::WaitForShot(const std::function<bool(const Image&)>& test, const std::string& name,
                                              std::chrono::milliseconds limit, std::chrono::milliseconds interval) {
    Image shot;
    // `shot` keeps the last grab, so a timeout can save it. If nothing was grabbed it stays empty,
    // and Keep skips it.
    if (!WaitUntil([&] { return test(shot = Grab()); }, limit, interval)) {
        Keep(shot, (name.empty() ? "wait" : name) + "-timed-out");
        return std::nullopt;
    }
    if (!name.empty()) Keep(shot, name);
    return shot;
}

void GameSession::MovePointer(Point p) {
    // Rounded to the nearest pixel.
    screen_.MovePointer(window_, int(std::lround(p.x)), int(std::lround(p.y)));
}

double GameSession::RecordedSeconds() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(Recording(), error);
    // 44 is the WAV header. Stereo 16-bit at 44100 Hz is 176400 bytes a second, so 352844 bytes
    // hold 2 s.
    return error || size < 44 ? 0.0 : double(size - 44) / (44100.0 * 4);
}

void GameSession::Click(Point p) {
    MovePointer(p);
    screen_.Click(1);
}

bool GameSession::ClickUntil(Point p, const std::function<bool()>& taken, std::optional<Point> then) {
    MovePointer(p);
    screen_.Button(1, true);
    if (then) MovePointer(*then);
    // The game ending also ends the wait, so that a dead process is not waited on for the whole of
    // kPatience.
    const bool done = WaitUntil([&] { return taken() || !game_.Running(); }, kPatience, kShotInterval);
    // The button is let go whether or not the press was taken.
    screen_.Button(1, false);
    return done;
}

}  // namespace e2e
