// Where the program's picture lies in the window. The program always sees a window of the size it asked
// for (800x600); the real window may be larger or of another shape and shows the picture as large as fits,
// at the same shape, centred, black bars on the rest. The 3D scene is drawn at the real resolution inside
// it; 2D drawing and the pointer are converted between the two here and nowhere else.
#pragma once
#include <vector>

namespace i3d {

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Area& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

struct Picture {
    Area real{0, 0, 800, 600};           // in the window's pixels
    int gameWidth = 800, gameHeight = 600;  // the window as the program sees it

    // Real pixels per game pixel (the same across and down).
    float Scale() const;
    // A game position in the window's pixels; fractions are kept, for text and sprites.
    float RealX(float gameX) const;
    float RealY(float gameY) const;
    // The game pixel that a window pixel shows. Outside the picture (a bar, beyond the window) the values
    // run on past 0 and the game's size, as the pointer's do beyond a window's edge.
    int GameX(int realX) const;
    int GameY(int realY) const;
    // The window pixel at the middle of a game pixel: a pointer there reads back as that game pixel.
    int RealPixelX(int gameX) const;
    int RealPixelY(int gameY) const;
    // Whether the picture is the whole window at the program's own size: nothing to convert.
    bool Plain() const;
};

// The largest picture of the game's shape that fits the window, centred. A window too small for even one
// pixel gives a one-pixel picture, so that no conversion divides by zero.
Picture PictureIn(int windowWidth, int windowHeight, int gameWidth, int gameHeight);

// The parts of the window outside the picture: none, the two side bars or the top and bottom ones.
std::vector<Area> Bars(const Picture& picture, int windowWidth, int windowHeight);

// The size the window opens at: the largest whole multiple of the game's size that fits in the room the
// desktop leaves; the game's own size when no larger one fits.
struct Size {
    int width = 0, height = 0;
};
Size OpeningSize(int roomWidth, int roomHeight, int gameWidth, int gameHeight);

}  // namespace i3d
