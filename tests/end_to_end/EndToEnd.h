// The real game in a real window: starting it, finding its window, reading what it shows from the X server
// and driving the pointer and keys through XTest.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Half-open: x0 <= x < x1, y0 <= y < y1.
struct Rect {
    int x0, y0, x1, y1;
};

struct Point {
    double x = 0, y = 0;
};

class Image {
public:
    Image() = default;
    Image(int width, int height) : width_(width), height_(height), rgb_(size_t(width) * height * 3) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0; }
    Rgb At(int x, int y) const {
        const uint8_t* p = &rgb_[(size_t(y) * width_ + x) * 3];
        return {p[0], p[1], p[2]};
    }
    void Set(int x, int y, Rgb c);

    bool SavePng(const std::string& path) const;
    static std::optional<Image> LoadPng(const std::string& path);
    // Uncompressed 24-bit BMP, as the game's Data holds them.
    static std::optional<Image> LoadBmp(const std::string& path);

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
};

using Test = std::function<bool(Rgb)>;

// Every channel within `tolerance` of `want`.
bool Near(Rgb c, Rgb want, int tolerance);
int Count(const Image& image, Rect area, const Test& test);
double Fraction(const Image& image, Rect area, const Test& test);
// Centre of the pixels that pass; nothing when fewer than `minimum` do.
std::optional<Point> Centroid(const Image& image, Rect area, const Test& test, int minimum = 1);
// Smallest x of a pixel that passes; -1 when none does.
int LeftmostX(const Image& image, Rect area, const Test& test);

// Where a point in front of the engine's default camera (at the origin, looking along +z, 800x600, the
// vertical field of view 72 degrees) appears in the window.
Point Project(double x, double y, double z);

// One connection to the X server of DISPLAY.
class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    bool Open() const { return display_ != nullptr; }

    // The newest mapped top-level window whose title holds `title`; 0 when there is none.
    unsigned long FindWindow(const std::string& title);
    // The window's contents as shown (or a part of them); empty when it cannot be read (e.g. it is gone).
    Image Grab(unsigned long window);
    Image Grab(unsigned long window, Rect area);

    // Pointer and buttons in window coordinates; the pointer moves in one jump.
    void MovePointer(unsigned long window, int x, int y);
    void Button(int button, bool down);
    // Press, hold for `held`, release.
    void Click(int button, std::chrono::milliseconds held);
    void Key(const std::string& keysymName, std::chrono::milliseconds held);
    // WM_DELETE_WINDOW, as a window manager's close button sends it.
    bool Close(unsigned long window);
    // Destroys another program's window outright, as `xdotool windowclose` does.
    void Destroy(unsigned long window);

private:
    void* display_ = nullptr;
};

// The game started from its folder as a player starts it, its output in a log file.
class GameProcess {
public:
    explicit GameProcess(std::string logPath) : logPath_(std::move(logPath)) {}
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool Start(const std::string& gameDir, const std::vector<std::pair<std::string, std::string>>& env);
    bool Running();
    // The exit code (128 + signal for a killed process), or nothing when it is still running after `limit`.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    std::string Log() const;
    pid_t Pid() const { return pid_; }

private:
    std::string logPath_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Polls `ready` every 40 ms until it holds or `limit` has passed.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit);
void Sleep(std::chrono::milliseconds duration);

}  // namespace e2e
