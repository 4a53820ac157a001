// Pictures for the real-window tests: screenshots and the game's own images as RGB pixels, and the checks
// made on them. Colours are compared with tolerances, never as exact pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kit {

struct Rgb {
    int r = 0, g = 0, b = 0;
};
std::ostream& operator<<(std::ostream& os, Rgb c);

// 0xAARRGGBB as the engine takes colours; the alpha is dropped.
inline Rgb FromArgb(uint32_t argb) { return {int((argb >> 16) & 255), int((argb >> 8) & 255), int(argb & 255)}; }

// Half-open: x0 <= x < x1, y0 <= y < y1.
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};
std::ostream& operator<<(std::ostream& os, Rect r);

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
    Rect Whole() const { return {0, 0, width_, height_}; }
    Rgb At(int x, int y) const {
        const uint8_t* p = &rgb_[(size_t(y) * width_ + x) * 3];
        return {p[0], p[1], p[2]};
    }
    void Set(int x, int y, Rgb c);

    bool SavePng(const std::string& path) const;
    static std::optional<Image> LoadPng(const std::string& path);
    // Uncompressed 24- or 32-bit BMP, stored either way up (the game's Data and the engine's screenshots).
    static std::optional<Image> LoadBmp(const std::string& path);
    // 24-bit, bottom-up: what the engine loads as a texture or sprite.
    bool SaveBmp(const std::string& path) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
};

// An image made from a function of the pixel's place.
Image Paint(int width, int height, const std::function<Rgb(int x, int y)>& colourAt);

using Test = std::function<bool(Rgb)>;

// Every channel within `tolerance` of `want`.
bool Near(Rgb c, Rgb want, int tolerance = 12);
Test NearTo(Rgb want, int tolerance);
// Anything that is not near the background.
Test Ink(Rgb background, int tolerance = 40);

// The checks below look at the part of `area` that lies in the image.
int Count(const Image& image, Rect area, const Test& test);
double Fraction(const Image& image, Rect area, const Test& test);
// Centre of the pixels that pass; nothing when fewer than `minimum` do.
std::optional<Point> Centroid(const Image& image, Rect area, const Test& test, int minimum = 1);
// Smallest x of a pixel that passes; -1 when none does.
int LeftmostX(const Image& image, Rect area, const Test& test);
// The smallest rectangle holding every pixel that passes; empty when none does.
Rect Bounds(const Image& image, Rect area, const Test& test);
// Runs of rows that hold passing pixels, as [first, last] rows; runs less than `gap` rows apart are joined.
std::vector<std::pair<int, int>> RowBands(const Image& image, Rect area, const Test& test, int gap = 1);
// The mean difference of two pictures of the same size over the area, in colour levels per channel,
// sampled every `step` pixels.
double MeanDifference(const Image& a, const Image& b, Rect area, int step = 1);
// How many pixels of the area differ by more than `tolerance` in some channel between the two pictures.
int CountDifferent(const Image& a, const Image& b, Rect area, int tolerance);

}  // namespace kit
