// The menu's frame pacing at its limit of 30, measured the way bench/engine measures the engine's: the real
// menu code (scene and frame loop of the game) on the real engine, every frame time-stamped right after
// I3D_EndScene. Usage: menu_pacing [FRAMES=600]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "src/engine/Engine.h"
#include "src/shell/Shell.h"
#include "src/shell/ShellGlobals.h"
#include "src/sound/Sound.h"

namespace {

using Clock = std::chrono::steady_clock;
using EndSceneFunction = void();
using IntFunction = int();

EndSceneFunction* realEndScene = nullptr;
IntFunction* realWindowEvent = nullptr;
IntFunction* realGetFPS = nullptr;
Clock::time_point start;
std::vector<double> presents;  // seconds since start, one per frame
std::vector<int> reported;     // what I3D_GetFPS said after each frame
size_t framesWanted = 600;
double cpuStart = 0;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void TimedEndScene() {
    realEndScene();
    presents.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    reported.push_back(realGetFPS());
    if (presents.size() == 1) cpuStart = CpuSeconds();
}

// The close event once enough frames were shown: the menu then ends after that frame, as on a real close.
int WindowEventUntilDone() {
    const int event = realWindowEvent();
    return presents.size() + 1 >= framesWanted ? 15 : event;
}

}  // namespace

int main(int argc, char** argv) {
    framesWanted = size_t(std::max(10, argc > 1 ? std::atoi(argv[1]) : 600));
    if (chdir(GAME_DIR) != 0) return 1;
    const std::string error = BindEngine();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    realEndScene = engine_binding::ReplaceEntry(EntrySlot::I3D_EndScene, &TimedEndScene);
    realWindowEvent = engine_binding::ReplaceEntry(EntrySlot::I3D_WindowEvent, &WindowEventUntilDone);
    realGetFPS = reinterpret_cast<IntFunction*>(engine_binding::EntryTable[size_t(EntrySlot::I3D_GetFPS)]);

    // The start-up's steps from the window on, as the game takes them.
    if (OpenWindowAndBuildMenu() != 1) return 1;
    start = Clock::now();
    RunMainMenu();
    const double cpuMsPerFrame = (CpuSeconds() - cpuStart) * 1000.0 / double(presents.size() - 1);
    EndSound();

    std::vector<double> intervals;
    for (size_t i = 1; i < presents.size(); ++i) intervals.push_back((presents[i] - presents[i - 1]) * 1000.0);
    std::sort(intervals.begin(), intervals.end());
    auto pct = [&](double p) { return intervals[std::min(intervals.size() - 1, size_t(p * intervals.size()))]; };
    double reportedMean = 0;
    int counted = 0;
    for (size_t i = 60; i < reported.size(); ++i, ++counted) reportedMean += reported[i];
    const double fps = double(presents.size() - 1) / (presents.back() - presents.front());
    std::printf("menu limit 30 frames %zu mean_fps %.2f p50_ms %.2f p99_ms %.2f max_ms %.2f getfps_mean %.2f "
                "cpu_ms_per_frame %.2f\n",
                presents.size(), fps, pct(0.50), pct(0.99), intervals.back(), counted ? reportedMean / counted : 0.0,
                cpuMsPerFrame);
    return 0;
}
