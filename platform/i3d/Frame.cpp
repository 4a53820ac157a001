// Frames: the program's frame (begun, its 3D scene drawn, ended), each one shown and paced to the frame
// limit, the frame-rate count, and the frames of a modal box over the program's last image.
#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

using namespace irr;
using Clock = std::chrono::steady_clock;

namespace i3d {
namespace {

struct Pacing {
    int frameLimit = 30;
    Clock::time_point deadline{};
    bool deadlineSet = false;
    std::deque<Clock::time_point> presents;  // of the last 1.5 s, for the frame-rate count
};
Pacing g_pacing;

struct BoxFrames {
    bool inBox = false;                      // from a box's first frame to the program's next one
    video::ITexture* background = nullptr;   // the program's last image while a box is shown
    Area backgroundPicture;                  // where the program's picture lies in it
    bool backgroundPending = false;          // the next no-clear frame shows it
};
BoxFrames g_box;

void Pace() {
    Pacing& p = g_pacing;
    if (p.frameLimit <= 0) return;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / p.frameLimit));
    const auto now = Clock::now();
    if (!p.deadlineSet) {
        p.deadline = now;
        p.deadlineSet = true;
    }
    p.deadline += period;
    // A frame or two late: the next ones go out at once, so the game keeps its pace over the second. Far
    // behind (a box, a long load): start afresh rather than rushing a burst of frames out.
    if (p.deadline < now - std::chrono::milliseconds(250)) p.deadline = now;
    if (p.deadline > now) std::this_thread::sleep_until(p.deadline);
}

void RecordPresent() {
    std::deque<Clock::time_point>& presents = g_pacing.presents;
    const auto now = Clock::now();
    presents.push_back(now);
    while (!presents.empty() && presents.front() < now - std::chrono::milliseconds(1500)) presents.pop_front();
}

core::rect<s32> ToIrr(const Area& a) { return core::rect<s32>(a.x, a.y, a.x + a.width, a.y + a.height); }

// Whatever was drawn outside the program's picture (the clear colour, text running past its edge) goes
// under black bars: the program sees nothing beyond its window.
void CoverBars() {
    for (const Area& bar : Bars(CurrentPicture(), ScreenWidth(), ScreenHeight()))
        Driver()->draw2DRectangle(video::SColor(255, 0, 0, 0), ToIrr(bar));
}

// Shows the open frame, keeping a copy first where the swap would lose it.
void Present() {
    CoverBars();
    if (FramesKeptByCopy() && !x11::WindowLostNow()) gl::SaveCopy(ScreenWidth(), ScreenHeight());
    SwapFrame();
    RecordPresent();
}

// Stretched from where the picture was to where it is, should the window have changed size meanwhile.
void DrawBoxBackground() {
    if (!g_box.background) return;
    const Area& from = g_box.backgroundPicture;
    const Area& to = CurrentPicture().real;
    if (from == to)
        Driver()->draw2DImage(g_box.background, core::position2di(0, 0));
    else
        Driver()->draw2DImage(g_box.background, ToIrr(to), ToIrr(from));
}

// The kept copy back in the window, stretched from where the picture lay in it to where it lies now.
void RestoreKeptFrame() {
    const Picture& now = CurrentPicture();
    if (gl::CopyWidth() == ScreenWidth() && gl::CopyHeight() == ScreenHeight()) {
        const Area whole{0, 0, ScreenWidth(), ScreenHeight()};
        gl::RestoreCopy(ScreenHeight(), whole, whole);
    } else {
        const Picture then = PictureIn(gl::CopyWidth(), gl::CopyHeight(), now.gameWidth, now.gameHeight);
        gl::RestoreCopy(ScreenHeight(), then.real, now.real);
    }
}

// Without clearing, the frame starts from the last frame's image.
void BeginFrame(bool clearColour, bool clearDepth, uint32_t colour) {
    if (!Driver() || WindowClosed()) return;
    const bool afterBox = g_box.inBox;
    g_box.inBox = false;
    if (afterBox) g_box.backgroundPending = true;
    OpenFrame(clearColour, clearDepth, video::SColor(colour));
    if (!clearColour) {
        if (g_box.backgroundPending) {
            DrawBoxBackground();  // the program's image from before the box, not the box itself
        } else if (FramesKeptByCopy()) {
            RestoreKeptFrame();
        }
    }
    g_box.backgroundPending = false;
}

void EndFrame() {
    RestartKeyPolls();
    if (InFrame()) Present();
    Pace();
}

int FramesPerSecond() {
    const std::deque<Clock::time_point>& presents = g_pacing.presents;
    if (presents.size() < 2) return 0;
    const auto newest = presents.back();
    if (Clock::now() - newest > std::chrono::seconds(1)) return 0;
    // Frames within the second up to the newest one.
    size_t first = presents.size() - 1;
    while (first > 0 && newest - presents[first - 1] <= std::chrono::seconds(1)) --first;
    const size_t intervals = presents.size() - 1 - first;
    if (intervals == 0) return 0;
    const double span = std::chrono::duration<double>(newest - presents[first]).count();
    return span > 0 ? int(std::lround(intervals / span)) : 0;
}

}  // namespace

void BeginModalFrame() {
    video::IVideoDriver* driver = Driver();
    if (!driver || WindowClosed()) return;
    if (!g_box.inBox) {
        // Freeze the program's last image once; every frame of the box is drawn over it.
        video::IImage* image = GrabImage();
        if (g_box.background) driver->removeTexture(g_box.background);
        g_box.background = nullptr;
        if (image) {
            g_box.backgroundPicture = PictureIn(int(image->getDimension().Width), int(image->getDimension().Height),
                                                CurrentPicture().gameWidth, CurrentPicture().gameHeight)
                                          .real;
            const bool mipmaps = driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
            driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
            g_box.background = driver->addTexture("i3d:last-frame", image);
            driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mipmaps);
            image->drop();
        }
        g_box.inBox = true;
    }
    OpenFrame(true, true, video::SColor(255, 0, 0, 0));
    DrawBoxBackground();
}

void PresentFrameForModal() {
    if (InFrame()) Present();
    Pace();
}

}  // namespace i3d

using namespace i3d;

void I3D_BeginSceneEx(int clearColour, int clearDepth, Colour colour) {
    BeginFrame(clearColour != 0, clearDepth != 0, colour);
}

void I3D_RenderScene() {
    if (!InFrame()) return;
    scene::ISceneManager* smgr = Scene();
    Device()->getTimer()->tick();
    PrepareScene();
    QuadsBeforeRender();
    // The scene at the window's real resolution, in the picture only; 2D drawing goes by the whole window.
    video::IVideoDriver* driver = Driver();
    const Area& picture = CurrentPicture().real;
    driver->setViewPort(core::rect<s32>(picture.x, picture.y, picture.x + picture.width, picture.y + picture.height));
    if (smgr->getActiveCamera()) smgr->drawAll();
    driver->setViewPort(core::rect<s32>(0, 0, ScreenWidth(), ScreenHeight()));
    QuadsAfterRender();
}

void I3D_EndScene() {
    QuadsAtFrameEnd();
    EndFrame();
}

void I3D_SetFrameLimit(int framesPerSecond) {
    g_pacing.frameLimit = framesPerSecond;
    g_pacing.deadlineSet = false;
}

int I3D_GetFPS() { return FramesPerSecond(); }
