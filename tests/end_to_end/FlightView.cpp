#include "tests/end_to_end/FlightView.h"

#include "tests/end_to_end/ReadText.h"

namespace e2e {

int LifeIcons(const kit::Image& shot) {
    int icons = 0;
    for (int n = 0; n < 10; ++n) icons += kit::Count(shot, {10 + 21 * n, 8, 10 + 21 * n + 16, 28}, IsFlightRed) > 15;
    return icons;
}

std::optional<Box> FindBox(const kit::Image& shot) {
    const auto body = kit::NearTo({240, 240, 240}, 0), face = kit::NearTo({225, 225, 225}, 0);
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
            runs += on && !inside;
            inside = on;
        }
        if (faces > bestFace) bestFace = faces, box.buttons = runs;
    }
    if (bestFace < 40) box.buttons = 0;
    return box;
}

bool IsFrameRateMessage(const kit::Image& shot, const Box& box, const std::string& path) {
    const std::string text = ReadText(
        shot, box.place, [](kit::Rgb c) { return c.r < 100 && c.g < 100 && c.b < 100; }, path);
    return !LineWith(text, "FPS").empty() || !LineWith(text, "wenig").empty();
}

}  // namespace e2e
