/*
 * Fits the program's fixed-size picture into the real window and converts positions between the
 * two. PictureIn finds the largest centred rectangle of the game's shape, Bars gives the strips
 * around it, and Picture's methods map each way. Game pixels are found from a window pixel's
 * middle, and window pixels from a game pixel's middle.
 */
#include "platform/i3d/Viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace i3d {
namespace {

// Rounds toward minus infinity, also for the negative offsets left of and above the picture.
int FloorDiv(int64_t a, int64_t b) { return int(a / b - ((a % b != 0) && ((a < 0) != (b < 0)))); }

}  // namespace

float Picture::Scale() const { return float(real.width) / float(gameWidth); }

float Picture::RealX(float gameX) const { return float(real.x) + gameX * float(real.width) / float(gameWidth); }
float Picture::RealY(float gameY) const { return float(real.y) + gameY * float(real.height) / float(gameHeight); }

// By the window pixel's middle, so that a pixel that straddles two game pixels goes to the one it mostly shows.
int Picture::GameX(int realX) const {
    // Doubling keeps the half-pixel offset in integers, and int64 keeps the products from
    // overflowing. Example: real.x 200, width 1200, gameWidth 800, realX 215 gives (31*800)/2400 =
    // 10.33, so game pixel 10.
    return FloorDiv((2 * int64_t(realX - real.x) + 1) * gameWidth, 2 * int64_t(real.width));
}
int Picture::GameY(int realY) const {
    return FloorDiv((2 * int64_t(realY - real.y) + 1) * gameHeight, 2 * int64_t(real.height));
}

int Picture::RealPixelX(int gameX) const {
    return real.x + FloorDiv((2 * int64_t(gameX) + 1) * real.width, 2 * int64_t(gameWidth));
}
int Picture::RealPixelY(int gameY) const {
    return real.y + FloorDiv((2 * int64_t(gameY) + 1) * real.height, 2 * int64_t(gameHeight));
}

bool Picture::Plain() const {
    return real.x == 0 && real.y == 0 && real.width == gameWidth && real.height == gameHeight;
}

Picture PictureIn(int windowWidth, int windowHeight, int gameWidth, int gameHeight) {
    Picture p;
    p.gameWidth = std::max(1, gameWidth);
    p.gameHeight = std::max(1, gameHeight);
    const int64_t w = std::max(1, windowWidth), h = std::max(1, windowHeight);
    int64_t width = w, height = h;
    // Compares the two shapes by cross-multiplying. A window wider than the game keeps its full
    // height and narrows the width, rounded to nearest. Example: 1920x1080 for 800x600 gives
    // (1728000+600)/1200 = 1440, then x = 240.
    if (w * p.gameHeight > h * p.gameWidth)
        width = (h * p.gameWidth * 2 + p.gameHeight) / (2 * p.gameHeight);  // rounded
    else
        height = (w * p.gameHeight * 2 + p.gameWidth) / (2 * p.gameWidth);
    // Stops the rounding from exceeding the window or reaching zero.
    width = std::clamp<int64_t>(width, 1, w);
    height = std::clamp<int64_t>(height, 1, h);
    p.real = {int((w - width) / 2), int((h - height) / 2), int(width), int(height)};
    return p;
}

std::vector<Area> Bars(const Picture& picture, int windowWidth, int windowHeight) {
    std::vector<Area> bars;
    const Area& r = picture.real;
    auto add = [&bars](int x, int y, int width, int height) {
        if (width > 0 && height > 0) bars.push_back({x, y, width, height});
    };
    // The top and bottom bars span the full width, and the side bars only the picture's height, so
    // no two bars overlap.
    add(0, 0, windowWidth, r.y);                                        // top
    add(0, r.y + r.height, windowWidth, windowHeight - r.y - r.height);  // bottom
    add(0, r.y, r.x, r.height);                                          // left
    add(r.x + r.width, r.y, windowWidth - r.x - r.width, r.height);     // right
    return bars;
}

Size OpeningSize(int roomWidth, int roomHeight, int gameWidth, int gameHeight) {
    // Non-positive sizes come back unchanged rather than being divided by.
    if (gameWidth <= 0 || gameHeight <= 0) return {gameWidth, gameHeight};
    // Example: room 1900x1000 for 800x600 gives min(2, 1) = 1, so 800x600.
    const int times = std::max(1, std::min(roomWidth / gameWidth, roomHeight / gameHeight));
    return {gameWidth * times, gameHeight * times};
}

}  // namespace i3d
