// One flight (or more, should the plane lose its lives) of the real game on the real engine, for 60 seconds
// from the menu's click on the plane: the flight's set-up is inside the measurement. The real menu and flight
// code run unchanged; only the player is a script: the click on the plane, a pointer that weaves and an
// arrow key held now and then, and instant answers to the game end's boxes. Every frame is time-stamped
// right after I3D_EndScene. Usage: flight_bench [SECONDS=60]
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "src/engine/Engine.h"
#include "src/shell/Shell.h"
#include "src/shell/ShellGlobals.h"

namespace {

using Clock = std::chrono::steady_clock;

AbiFunction<void()>* realEndScene = nullptr;
AbiFunction<int()>* realGetFPS = nullptr;
AbiFunction<int(int)>* realIsKeyPressed = nullptr;
AbiFunction<Handle(int, int, int)>* realPickEntity = nullptr;

double seconds = 60;
bool clicked = false;     // the plane was clicked: the measurement runs
bool clickPending = false;  // the menu asked for the button: its next pick is the click's
int menuPasses = 0;         // since the menu was last shown afresh
Clock::time_point start;  // the last frame shown before the click
std::vector<double> presents;  // seconds since start
int lowFpsFrames = 0, flights = 0;
Display* display = nullptr;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void Report() {
    std::vector<double> intervals;
    double last = 0;
    for (double t : presents) {
        intervals.push_back((t - last) * 1000.0);
        last = t;
    }
    std::sort(intervals.begin(), intervals.end());
    auto pct = [&](double p) { return intervals[std::min(intervals.size() - 1, size_t(p * intervals.size()))]; };
    std::printf("flight seconds %.0f flights %d frames %zu\n", seconds, flights, presents.size());
    std::printf("low_fps_frames %d\n", lowFpsFrames);
    std::printf("frame_interval_ms p50 %.2f p99 %.2f max %.2f\n", pct(0.50), pct(0.99), intervals.back());
    std::fflush(stdout);
}

// The script's pointer: a slow weave, moved relative to where the camera last put it.
void MovePointer(double t) {
    if (!display) return;
    const int dx = int(std::lround(5.0 * std::sin(t * 1.3))), dy = int(std::lround(4.0 * std::cos(t * 0.7)));
    XWarpPointer(display, 0, 0, 0, 0, 0, 0, dx, dy);
    XFlush(display);
}

void TimedEndScene() {
    realEndScene();
    if (!clicked) {
        start = Clock::now();
        return;
    }
    const double t = Since(start);
    presents.push_back(t);
    if (t >= seconds) {
        Report();
        std::_Exit(0);
    }
    MovePointer(t);
}

// Only a flight's passes ask. The game's own rule: a pass whose one-second average is under 28 counts as a slow frame.
int CountingGetFPS() {
    const int fps = realGetFPS();
    if (clicked && fps < 28) ++lowFpsFrames;
    return fps;
}

int ScriptedKeys(int key) {
    if (key == kKeyLeftButton) {
        // Only the menu asks for the button, once a pass: the script clicks the plane after a second of the
        // menu, and again after a game end.
        if (++menuPasses < 30) return 0;
        menuPasses = 0;
        clickPending = true;
        return 1;
    }
    if (key == kKeyEscape || key == kKeyP || key == kKeyC) return 0;
    // Faster for four seconds in every ten, slower for one.
    const double t = clicked ? std::fmod(Since(start), 10.0) : 0;
    if (key == kKeyArrowUp) return t >= 2 && t < 6;
    if (key == kKeyArrowDown) return t >= 8 && t < 9;
    return realIsKeyPressed(key);
}

Handle PickThePlane(int x, int y, int mode) {
    if (!clickPending) return realPickEntity(x, y, mode);
    clickPending = false;
    clicked = true;
    ++flights;
    return Shell.MenuPlane;
}

int AnswerBox(const char16_t*, const char16_t*, int) { return 0; }  // "Nein" where there is a choice
const char16_t* AnswerInput(const char16_t*, const char16_t*, const char16_t*) { return u""; }

}  // namespace

int main(int argc, char** argv) {
    seconds = std::max(1.0, argc > 1 ? std::atof(argv[1]) : 60.0);
    if (chdir(GAME_DIR) != 0) return 1;
    const std::string error = BindEngine();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    display = XOpenDisplay(nullptr);
    realEndScene = engine_binding::ReplaceEntry(EntrySlot::I3D_EndScene, &TimedEndScene);
    realGetFPS = engine_binding::ReplaceEntry(EntrySlot::I3D_GetFPS, &CountingGetFPS);
    realIsKeyPressed = engine_binding::ReplaceEntry(EntrySlot::I3D_IsKeyPressed, &ScriptedKeys);
    realPickEntity = engine_binding::ReplaceEntry(EntrySlot::I3D_PickEntity, &PickThePlane);
    engine_binding::ReplaceEntry(EntrySlot::I3D_MsgBox, &AnswerBox);
    engine_binding::ReplaceEntry(EntrySlot::I3D_InputBox, &AnswerInput);

    // The start-up's steps from the window on, as the game takes them.
    if (OpenWindowAndBuildMenu() != 1) return 1;
    RunMainMenu();
    std::fprintf(stderr, "flight_bench: the menu ended before the time was up\n");
    return 1;
}
