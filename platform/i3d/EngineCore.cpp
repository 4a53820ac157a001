// The core: the Irrlicht device and its window, handles, file lookup, the texture cache, window events,
// frame presentation with pacing and the frame-rate count, and the hooks that modal boxes use.
#include "platform/i3d/EngineCore.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/FileChecks.h"
#include "platform/i3d/FrameBuffer.h"
#include "platform/i3d/X11Window.h"

using namespace irr;
using Clock = std::chrono::steady_clock;

namespace i3d {
namespace {

// How the image of the last frame is kept for a frame that does not clear.
enum class KeepMode {
    BackBufferSurvives,  // the renderer leaves the back buffer as it was after the swap (llvmpipe, software)
    CopyBeforeSwap,      // the back buffer is undefined after the swap: keep a copy of each frame
};

// A press or release of a key as the window's events report it (they come in once per frame). A press the
// program has not seen held (shorter than a frame) is kept for it to read once.
void NotePress(int vk, bool down);

class Receiver : public IEventReceiver {
public:
    bool OnEvent(const SEvent& event) override;
};

struct Core {
    IrrlichtDevice* device = nullptr;
    Receiver receiver;
    bool closed = false;
    int32_t lastHandle = 0;
    int width = 800, height = 600;
    bool opengl = false;
    KeepMode keepMode = KeepMode::BackBufferSurvives;

    bool inFrame = false;
    int frameLimit = 30;
    Clock::time_point deadline{};
    bool deadlineSet = false;
    std::deque<Clock::time_point> presents;

    std::function<bool(const SEvent&)> modalSink;
    bool inModal = false;
    video::ITexture* modalBackground = nullptr;  // the program's last image while a box is shown
    bool modalBackgroundPending = false;         // the next no-clear frame shows it

    std::set<int> suppressedKeys;
    std::map<int, Clock::time_point> seenHeld;   // when the program last found the key held
    std::map<int, Clock::time_point> unseenPress;  // a press the program has not seen held
    std::set<int> downByEvents;                    // keys the events report down (repeats are not presses)
    int keyPollsInARow = 0;  // key queries since the last frame or window event
    bool pointerReset = true;

    std::map<std::string, video::ITexture*> textures;  // by resolved path
    std::set<std::string> reported;                    // missing or unreadable files already named
};

Core g;

// A press seen held this recently is the one the event reports, not a new one.
constexpr auto kSeenWindow = std::chrono::milliseconds(150);
// An unseen press counts for a few frames; one the program never asks about in time is stale.
constexpr auto kUnseenLifetime = std::chrono::milliseconds(250);

void NotePress(int vk, bool down) {
    if (!down) {
        g.downByEvents.erase(vk);
        return;
    }
    if (!g.downByEvents.insert(vk).second) return;  // held down: a repeat
    const auto now = Clock::now();
    auto seen = g.seenHeld.find(vk);
    if (seen != g.seenHeld.end() && now - seen->second < kSeenWindow) return;
    g.unseenPress[vk] = now;
}

bool Receiver::OnEvent(const SEvent& event) {
    if (g.modalSink &&
        (event.EventType == EET_KEY_INPUT_EVENT || event.EventType == EET_MOUSE_INPUT_EVENT)) {
        auto sink = g.modalSink;
        sink(event);
        return true;
    }
    if (event.EventType == EET_KEY_INPUT_EVENT) {
        NotePress(int(event.KeyInput.Key), event.KeyInput.PressedDown);
    } else if (event.EventType == EET_MOUSE_INPUT_EVENT) {
        switch (event.MouseInput.Event) {
        case EMIE_LMOUSE_PRESSED_DOWN: NotePress(1, true); break;
        case EMIE_RMOUSE_PRESSED_DOWN: NotePress(2, true); break;
        case EMIE_MMOUSE_PRESSED_DOWN: NotePress(4, true); break;
        case EMIE_LMOUSE_LEFT_UP: NotePress(1, false); break;
        case EMIE_RMOUSE_LEFT_UP: NotePress(2, false); break;
        case EMIE_MMOUSE_LEFT_UP: NotePress(4, false); break;
        default: break;
        }
    }
    return false;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

// The entry of dir whose name equals name without regard to case; the first in name order if several.
std::string FindCaseBlind(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) matches.push_back(e->d_name);
    }
    ::closedir(d);
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

void MarkClosed() {
    if (g.closed) return;
    g.closed = true;
    g.inFrame = false;
    x11::HideWindow();
}

// Reads the last image shown (or the frame being drawn) into an image of the window's size.
video::IImage* GrabImage() {
    video::IVideoDriver* driver = Driver();
    if (!driver) return nullptr;
    if (!g.opengl) return driver->createScreenShot();
    // Mesa's software rasteriser reads past its buffers once the window is gone: no read-back then.
    if (x11::WindowLostNow()) {
        MarkClosed();
        return nullptr;
    }
    std::vector<uint8_t> rgba;
    bool ok = false;
    if (g.keepMode == KeepMode::CopyBeforeSwap && !g.inFrame)
        ok = gl::ReadCopy(g.width, g.height, rgba);
    else
        ok = gl::ReadBackBuffer(g.width, g.height, rgba);
    if (!ok) return nullptr;
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(g.width, g.height));
    auto* pixels = static_cast<uint32_t*>(image->lock());
    for (size_t i = 0; i < size_t(g.width) * g.height; ++i) {
        const uint8_t* p = &rgba[i * 4];
        pixels[i] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    image->unlock();
    return image;
}

// Whether the back buffer still holds the frame just shown: two frames of barely different colours.
KeepMode ProbeKeepMode() {
    if (const char* forced = std::getenv("I3D_KEEP_FRAME")) {
        if (std::string(forced) == "copy") return KeepMode::CopyBeforeSwap;
    }
    video::IVideoDriver* driver = Driver();
    driver->beginScene(true, true, video::SColor(255, 1, 2, 3));
    driver->endScene();
    driver->beginScene(true, true, video::SColor(255, 4, 5, 6));
    driver->endScene();
    uint8_t px[4] = {};
    if (gl::ReadBackPixel(g.width / 2, g.height / 2, g.height, px) && px[0] == 4 && px[1] == 5 && px[2] == 6)
        return KeepMode::BackBufferSurvives;
    return KeepMode::CopyBeforeSwap;
}

void DrawModalBackground() {
    if (!g.modalBackground) return;
    Driver()->draw2DImage(g.modalBackground, core::position2di(0, 0));
}

void Pace() {
    if (g.frameLimit <= 0) return;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / g.frameLimit));
    const auto now = Clock::now();
    if (!g.deadlineSet) {
        g.deadline = now;
        g.deadlineSet = true;
    }
    g.deadline += period;
    // A frame or two late: the next ones go out at once, so the game keeps its pace over the second. Far
    // behind (a box, a long load): start afresh rather than rushing a burst of frames out.
    if (g.deadline < now - std::chrono::milliseconds(250)) g.deadline = now;
    if (g.deadline > now) std::this_thread::sleep_until(g.deadline);
}

void RecordPresent() {
    const auto now = Clock::now();
    g.presents.push_back(now);
    while (!g.presents.empty() && g.presents.front() < now - std::chrono::milliseconds(1500)) g.presents.pop_front();
}

void Present() {
    video::IVideoDriver* driver = Driver();
    if (g.opengl && g.keepMode == KeepMode::CopyBeforeSwap && !x11::WindowLostNow()) gl::SaveCopy(g.width, g.height);
    driver->endScene();
    RecordPresent();
}

}  // namespace

// --- interface shared with the 2D part ---

IrrlichtDevice* Device() { return g.device; }
video::IVideoDriver* Driver() { return g.device ? g.device->getVideoDriver() : nullptr; }
scene::ISceneManager* Scene() { return g.device ? g.device->getSceneManager() : nullptr; }
bool WindowClosed() { return g.closed; }
int32_t NewHandle() { return ++g.lastHandle; }
int ScreenWidth() { return g.width; }
int ScreenHeight() { return g.height; }

void ReportOnce(const std::string& what, const std::string& path) {
    if (g.reported.insert(what + '\n' + path).second)
        std::fprintf(stderr, "I3DEngine: %s: %s\n", what.c_str(), path.c_str());
}

std::string NormalisedPath(const char* programPath) {
    std::string path = programPath ? programPath : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string ResolvePath(const char* programPath) {
    const std::string path = NormalisedPath(programPath);
    if (path.empty()) return {};
    if (Exists(path)) return path;
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        std::string next = Join(resolved, part);
        if (!Exists(next)) {
            const std::string match = FindCaseBlind(resolved, part);
            if (match.empty()) return {};
            next = Join(resolved, match);
        }
        resolved = next;
    }
    return Exists(resolved) ? resolved : std::string();
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result = real;
    std::free(real);
    return result;
}

video::ITexture* LoadTextureCached(const char* programPath) {
    video::IVideoDriver* driver = Driver();
    if (!driver) return nullptr;
    const std::string path = AbsolutePath(ResolvePath(programPath));
    if (path.empty()) {
        ReportOnce("file not found", NormalisedPath(programPath));
        return nullptr;
    }
    auto it = g.textures.find(path);
    if (it != g.textures.end()) return it->second;
    video::ITexture* texture = nullptr;
    if (!RefuseDamagedFile(path, FileUse::Image)) {
        texture = driver->getTexture(path.c_str());
        if (!texture) ReportOnce("cannot read image", path);
    }
    g.textures[path] = texture;
    return texture;
}

void SetModalEventSink(std::function<bool(const SEvent&)> sink) { g.modalSink = std::move(sink); }

bool PumpWindow() {
    g.keyPollsInARow = 0;
    if (!g.device || g.closed) return false;
    if (!g.device->run() || x11::WindowLost()) MarkClosed();
    return !g.closed;
}

void SuppressHeldKeysUntilReleased() {
    g.unseenPress.clear();
    for (int vk : x11::HeldVirtualKeys()) g.suppressedKeys.insert(vk);
}

void ResetPointerAfterModal() { g.pointerReset = true; }

void BeginModalFrame() {
    video::IVideoDriver* driver = Driver();
    if (!driver || g.closed) return;
    if (!g.inModal) {
        // Freeze the program's last image once; every frame of the box is drawn over it.
        video::IImage* image = GrabImage();
        if (g.modalBackground) driver->removeTexture(g.modalBackground);
        g.modalBackground = nullptr;
        if (image) {
            const bool mipmaps = driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
            driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
            g.modalBackground = driver->addTexture("i3d:last-frame", image);
            driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mipmaps);
            image->drop();
        }
        g.inModal = true;
        g.inFrame = false;
    }
    driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    DrawModalBackground();
    g.inFrame = true;
}

void PresentFrameForModal() {
    if (!Driver() || g.closed) {
        Pace();
        return;
    }
    if (g.inFrame) {
        Present();
        g.inFrame = false;
    }
    Pace();
}

// --- for the 3D entry points ---

bool CreateDevice(int width, int height, const std::u16string& title) {
    if (g.device) return true;
    SIrrlichtCreationParameters params;
    params.WindowSize = core::dimension2du(width > 0 ? width : 800, height > 0 ? height : 600);
    params.Bits = 32;
    params.ZBufferBits = 24;
    params.Fullscreen = false;
    params.Vsync = false;
    params.Doublebuffer = true;
    params.EventReceiver = &g.receiver;
    params.LoggingLevel = ELL_ERROR;
    const char* forced = std::getenv("I3D_DRIVER");
    const bool softwareOnly = forced && std::string(forced) == "software";
    // An X server may drop a new connection now and then (Xvfb does when another client leaves at the same
    // moment); such a refusal must not leave the whole run on the software renderer, so OpenGL gets a few
    // tries, and so does the fallback.
    for (int attempt = 0; attempt < 5 && !softwareOnly && !g.device; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        params.DriverType = video::EDT_OPENGL;
        g.device = createDeviceEx(params);
    }
    for (int attempt = 0; attempt < 3 && !g.device; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        params.DriverType = video::EDT_BURNINGSVIDEO;
        g.device = createDeviceEx(params);
    }
    if (!g.device) {
        std::fprintf(stderr, "I3DEngine: cannot open a window (neither OpenGL nor the software renderer)\n");
        return false;
    }
    video::IVideoDriver* driver = g.device->getVideoDriver();
    g.opengl = driver->getDriverType() == video::EDT_OPENGL;
    g.width = int(driver->getScreenSize().Width);
    g.height = int(driver->getScreenSize().Height);
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, true);

    unsigned long windowId = 0;
    std::string searchName;
    if (g.opengl) {
        windowId = driver->getExposedVideoData().OpenGLLinux.X11Window;
    } else {
        searchName = "i3d-window-" + std::to_string(::getpid());
        const std::wstring wide(searchName.begin(), searchName.end());
        g.device->setWindowCaption(wide.c_str());
        g.device->run();  // sends the renderer's pending requests, the name among them
    }
    if (!x11::Attach(windowId, searchName))
        std::fprintf(stderr, "I3DEngine: no direct access to the window; keys and mouse will read as idle\n");
    x11::SetTitle(title);

    if (g.opengl) g.keepMode = ProbeKeepMode();
    driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    driver->endScene();
    g.pointerReset = true;
    return true;
}

void BeginFrame(bool clearColour, bool clearDepth, uint32_t colour) {
    video::IVideoDriver* driver = Driver();
    if (!driver || g.closed) return;
    const bool afterBox = g.inModal;
    g.inModal = false;
    if (afterBox) g.modalBackgroundPending = true;
    driver->beginScene(clearColour, clearDepth, video::SColor(colour));
    g.inFrame = true;
    if (!clearColour) {
        if (g.modalBackgroundPending) {
            DrawModalBackground();  // the program's image from before the box, not the box itself
        } else if (g.opengl && g.keepMode == KeepMode::CopyBeforeSwap) {
            gl::RestoreCopy(g.width, g.height);
        }
    }
    g.modalBackgroundPending = false;
}

bool InFrame() { return g.inFrame && !g.closed; }

void EndFrame() {
    g.keyPollsInARow = 0;
    if (g.device && !g.closed && g.inFrame) {
        Present();
        g.inFrame = false;
    }
    Pace();
}

void SetFrameLimit(int framesPerSecond) {
    g.frameLimit = framesPerSecond;
    g.deadlineSet = false;
}

int FramesPerSecond() {
    if (g.presents.size() < 2) return 0;
    const auto newest = g.presents.back();
    if (Clock::now() - newest > std::chrono::seconds(1)) return 0;
    // Frames within the second up to the newest one.
    size_t first = g.presents.size() - 1;
    while (first > 0 && newest - g.presents[first - 1] <= std::chrono::seconds(1)) --first;
    const size_t intervals = g.presents.size() - 1 - first;
    if (intervals == 0) return 0;
    const double span = std::chrono::duration<double>(newest - g.presents[first]).count();
    return span > 0 ? int(std::lround(intervals / span)) : 0;
}

bool SaveScreenshot(const char* path) {
    video::IVideoDriver* driver = Driver();
    if (!driver || !path || !*path) return false;
    video::IImage* image = GrabImage();
    if (!image) return false;
    // The format follows the name (.png, .bmp, .jpg, ...); any other name gets PNG.
    const std::string target = NormalisedPath(path);
    video::IImageWriter* writer = nullptr;
    for (u32 i = 0; i < driver->getImageWriterCount() && !writer; ++i)
        if (driver->getImageWriter(i)->isAWriteableFileExtension(target.c_str())) writer = driver->getImageWriter(i);
    for (u32 i = 0; i < driver->getImageWriterCount() && !writer; ++i)
        if (driver->getImageWriter(i)->isAWriteableFileExtension("x.png")) writer = driver->getImageWriter(i);
    bool ok = false;
    if (writer) {
        if (io::IWriteFile* file = g.device->getFileSystem()->createAndWriteFile(target.c_str())) {
            ok = writer->writeImage(file, image);
            file->drop();
        }
    }
    image->drop();
    return ok;
}

bool KeyHeld(int virtualKey) {
    // A loop that does nothing but wait for a key gets a breath between queries instead of a busy core.
    if (++g.keyPollsInARow > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool held = x11::IsVirtualKeyHeld(virtualKey);
    const auto now = Clock::now();
    if (held) g.seenHeld[virtualKey] = now;
    bool pressedMeanwhile = false;
    if (auto press = g.unseenPress.find(virtualKey); press != g.unseenPress.end()) {
        pressedMeanwhile = now - press->second < kUnseenLifetime;
        g.unseenPress.erase(press);
    }
    auto it = g.suppressedKeys.find(virtualKey);
    if (it != g.suppressedKeys.end()) {
        if (!held) g.suppressedKeys.erase(it);
        return false;
    }
    return held || pressedMeanwhile;
}

bool TakePointerReset() {
    const bool reset = g.pointerReset;
    g.pointerReset = false;
    return reset;
}

void ShowCursor(bool visible) {
    if (!g.device) return;
    g.device->getCursorControl()->setVisible(visible);
    g.pointerReset = true;
}

void OnSceneCleared() { g.pointerReset = true; }

}  // namespace i3d
