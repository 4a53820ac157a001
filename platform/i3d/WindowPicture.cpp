// Where the program's picture lies in the window now: worked out again whenever the program's size or the
// window's size changes, read by everything that draws, reads back or takes the pointer.
#include "platform/i3d/EngineInternal.h"

namespace i3d {
namespace {

struct PictureState {
    int gameWidth = 800, gameHeight = 600;
    int windowWidth = 800, windowHeight = 600;
    Picture picture;
};
PictureState g_picture;

void Update() {
    PictureState& s = g_picture;
    s.picture = PictureIn(s.windowWidth, s.windowHeight, s.gameWidth, s.gameHeight);
}

}  // namespace

void SetGameSize(int width, int height) {
    g_picture.gameWidth = width > 0 ? width : 800;
    g_picture.gameHeight = height > 0 ? height : 600;
    Update();
}

void SetRealWindowSize(int width, int height) {
    if (width == g_picture.windowWidth && height == g_picture.windowHeight) return;
    g_picture.windowWidth = width;
    g_picture.windowHeight = height;
    Update();
}

const Picture& CurrentPicture() { return g_picture.picture; }

}  // namespace i3d
