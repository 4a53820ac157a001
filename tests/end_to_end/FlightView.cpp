/*
 * Reads the flight's state from screenshots: the lives row, a modal box with its number of
 * buttons, and the orange plane flying in the menu. StartFlight presses the button on the spot
 * MenuPlane finds and keeps it down until InFlight sees the flight's view. FlyIntoTheWall then
 * turns the pointer and polls until FindBox sees a box, which it hands back through its
 * out-parameter. IsFrameRateMessage reads that box's dark text.
 */
#include "tests/end_to_end/FlightView.h"

#include <algorithm>
#include <vector>

#include "tests/end_to_end/ReadText.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Where the menu's plane is: lit, it is orange against a sky of full blue (the logo left out).
std::optional<kit::Point> MenuPlane(const kit::Image& shot) {
    // The plane's centre is the median of the matching pixels' coordinates, so a few stray orange
    // pixels cannot pull it away.
    std::vector<int> xs, ys;
    for (int y = 90; y < 450; ++y)
        for (int x = 0; x < shot.Width(); ++x) {
            // Rows 90 to 99 right of x 480 lie under the logo and are skipped.
            if (x > 480 && y < 100) continue;
            const kit::Rgb c = shot.At(x, y);
            if (c.r > 200 && c.b < 190 && c.r - c.b > 40) xs.push_back(x), ys.push_back(y);
        }
    // With fewer than 160 orange pixels, no plane is taken.
    if (xs.size() < 160) return std::nullopt;
    // nth_element only puts the middle value in its place. With 161 pixels, that is index 80.
    std::nth_element(xs.begin(), xs.begin() + long(xs.size() / 2), xs.end());
    std::nth_element(ys.begin(), ys.begin() + long(ys.size() / 2), ys.end());
    return kit::Point{double(xs[xs.size() / 2]), double(ys[ys.size() / 2])};
}

}  // namespace

int LifeIcons(const kit::Image& shot) {
    int icons = 0;
    // Each of the ten slots is a 16x20 rectangle. It counts as an icon when more than 15 of its
    // pixels are red; slot 2, for example, spans x 52 to 68.
    for (int n = 0; n < 10; ++n) icons += kit::Count(shot, {10 + 21 * n, 8, 10 + 21 * n + 16, 28}, IsFlightRed) > 15;
    return icons;
}

std::optional<Box> FindBox(const kit::Image& shot) {
    // Both colours must match exactly (tolerance 0).
    const auto body = kit::NearTo({240, 240, 240}, 0), face = kit::NearTo({225, 225, 225}, 0);
    // 24000 pixels is a tenth of the 600x400 middle area, so a smaller patch of body colour is not
    // taken for a box.
    if (shot.Empty() || kit::Count(shot, {100, 100, 700, 500}, body) < 24000) return std::nullopt;
    Box box{kit::Bounds(shot, {100, 100, 700, 500}, body), 0};
    // The row of the box with most button face, above or below the labels: each run of face is one button.
    int bestFace = 0;
    for (int y = box.place.y0; y < box.place.y1; ++y) {
        int faces = 0, runs = 0;
        bool inside = false;
        for (int x = box.place.x0; x < box.place.x1; ++x) {
            const bool on = face(shot.At(x, y));
            faces += on;
            // A run starts where a face pixel follows a non-face pixel: off, on, on, off, on gives
            // 2 runs.
            runs += on && !inside;
            inside = on;
        }
        // A strict comparison keeps the first row on ties.
        if (faces > bestFace) bestFace = faces, box.buttons = runs;
    }
    // A best row with fewer than 40 face pixels is taken as a box without buttons.
    if (bestFace < 40) box.buttons = 0;
    return box;
}

bool StartFlight(GameSession& session) {
    bool down = false;
    const bool started = kit::WaitUntil(
        [&] {
            const kit::Image shot = session.Grab();
            if (InFlight(shot)) return true;
            if (const auto plane = MenuPlane(shot)) {
                session.MovePointer(*plane);
                // The button is pressed once while the plane is seen and let go when it is lost,
                // so that it is never held over anything else.
                if (!down) session.X().Button(1, down = true);
            } else if (down) {
                session.X().Button(1, down = false);
            }
            return false;
        },
        90s, GameSession::kShotInterval);
    // The button is let go whether the wait succeeded or timed out.
    if (down) session.X().Button(1, false);
    return started;
}

std::optional<kit::Image> FlyIntoTheWall(GameSession& session, std::optional<Box>& box) {
    // A life is lost at most every 100 passes: ten of them take over half a minute.
    int turns = 0;
    return session.WaitForShot(
        [&](const kit::Image& shot) {
            // Only the first six shots move the pointer, 150 pixels right each time. After that
            // the pointer stays put, so the turn is held.
            if (turns++ < 6) session.X().MovePointerBy(150, 0);
            // `box` is set on every shot, so after a timeout it holds nothing.
            return (box = FindBox(shot)).has_value();
        },
        "", 180s, 500ms);
}

bool IsFrameRateMessage(const kit::Image& shot, const Box& box, const std::string& path) {
    const std::string text = ReadText(
        shot, box.place, [](kit::Rgb c) { return c.r < 100 && c.g < 100 && c.b < 100; }, path);
    return !LineWith(text, "FPS").empty() || !LineWith(text, "wenig").empty();
}

}  // namespace e2e
