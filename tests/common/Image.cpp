/*
 * Keeps an Image as packed 8-bit RGB, three bytes per pixel, rows from top to bottom, and moves it
 * to and from files: PNG through libpng, BMP by hand. Each check first clips the requested area to
 * the image and then scans it with a Test predicate, so callers may pass rectangles that reach
 * outside.
 */
#include "tests/common/Image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kit {

std::ostream& operator<<(std::ostream& os, Rgb c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }
std::ostream& operator<<(std::ostream& os, Rect r) {
    return os << "[" << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1 << ")";
}

void Image::Set(int x, int y, Rgb c) {
    // x and y must lie inside the image. Each channel is cast to a byte, so 300 is stored as 44.
    uint8_t* p = &rgb_[(size_t(y) * width_ + x) * 3];
    p[0] = uint8_t(c.r);
    p[1] = uint8_t(c.g);
    p[2] = uint8_t(c.b);
}

bool Image::SavePng(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back to this setjmp with a nonzero value, which skips the
    // block and leaves ok false. The cleanup below runs on either path.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height_; ++y) png_write_row(png, &rgb_[size_t(y) * width_ * 3]);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

std::optional<Image> Image::LoadPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    // Asking for RGB makes libpng convert any stored layout into three bytes per pixel, the same
    // layout as rgb_.
    png.format = PNG_FORMAT_RGB;
    Image image(int(png.width), int(png.height));
    if (!png_image_finish_read(&png, nullptr, image.rgb_.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::optional<Image> Image::LoadBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
    };
    // The header needs at least 54 bytes, the BM signature, and 24 or 32 bits per pixel in byte
    // 28.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || (d[28] != 24 && d[28] != 32)) return std::nullopt;
    // A positive height means rows are stored bottom-up; a negative one means top-down.
    const int width = int(u32(18)), signedHeight = int(u32(22)), height = std::abs(signedHeight);
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, rounded up to
    // 16.
    const size_t bytes = d[28] / 8, offset = u32(10), stride = (size_t(width) * bytes + 3) & ~size_t(3);
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000 || offset + stride * height > d.size())
        return std::nullopt;
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        const size_t row = signedHeight > 0 ? size_t(height - 1 - y) : size_t(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &d[offset + row * stride + size_t(x) * bytes];
            // BMP stores blue, green, red; the fourth byte of a 32-bit pixel is ignored.
            image.Set(x, y, {p[2], p[1], p[0]});
        }
    }
    return image;
}

bool Image::SaveBmp(const std::string& path) const {
    const size_t stride = (size_t(width_) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> d(54 + stride * height_, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
    };
    d[0] = 'B';
    d[1] = 'M';
    // Header fields: file size at 2, pixel offset 54 at 10, info header size 40 at 14, 1 plane, 24
    // bits, and the pixel byte count at 34. Padding bytes stay zero from the vector's fill.
    put32(2, uint32_t(d.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width_));
    put32(22, uint32_t(height_));
    d[26] = 1;
    d[28] = 24;
    put32(34, uint32_t(stride * height_));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Rgb c = At(x, y);
            // The positive height makes the file bottom-up, so picture row y goes to file row
            // height - 1 - y.
            uint8_t* p = &d[54 + size_t(height_ - 1 - y) * stride + size_t(x) * 3];
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    return bool(out);
}

Image Paint(int width, int height, const std::function<Rgb(int, int)>& colourAt) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.Set(x, y, colourAt(x, y));
    return image;
}

bool Near(Rgb c, Rgb want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

Test NearTo(Rgb want, int tolerance) {
    return [want, tolerance](Rgb c) { return Near(c, want, tolerance); };
}

Test Ink(Rgb background, int tolerance) {
    return [background, tolerance](Rgb c) { return !Near(c, background, tolerance); };
}

namespace {
// Intersects the area with the image. The result may be empty, and then every scan below does
// nothing.
Rect Clip(const Image& image, Rect a) {
    return {std::max(0, a.x0), std::max(0, a.y0), std::min(image.Width(), a.x1), std::min(image.Height(), a.y1)};
}
}  // namespace

int Count(const Image& image, Rect area, const Test& test) {
    const Rect a = Clip(image, area);
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) n += test(image.At(x, y)) ? 1 : 0;
    return n;
}

double Fraction(const Image& image, Rect area, const Test& test) {
    const Rect a = Clip(image, area);
    // An empty area gives 0 rather than a negative product; 10 passing pixels in a 10 by 4 area
    // give 0.25.
    const int all = a.Empty() ? 0 : a.Width() * a.Height();
    return all ? double(Count(image, a, test)) / all : 0.0;
}

std::optional<Point> Centroid(const Image& image, Rect area, const Test& test, int minimum) {
    const Rect a = Clip(image, area);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            if (test(image.At(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    // A minimum below 1 counts as 1, so the division never sees n = 0.
    if (n < std::max(1, minimum)) return std::nullopt;
    return Point{sx / n, sy / n};
}

int LeftmostX(const Image& image, Rect area, const Test& test) {
    const Rect a = Clip(image, area);
    // Columns are the outer loop and rows the inner, so the first hit has the smallest x.
    for (int x = a.x0; x < a.x1; ++x)
        for (int y = a.y0; y < a.y1; ++y)
            if (test(image.At(x, y))) return x;
    return -1;
}

Rect Bounds(const Image& image, Rect area, const Test& test) {
    const Rect a = Clip(image, area);
    // Starts inverted so the first passing pixel sets every edge; a single hit at (3,5) gives
    // {3,5,4,6}. With no hit the rectangle stays empty and Rect{} is returned.
    Rect b{a.x1, a.y1, a.x0, a.y0};
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            if (test(image.At(x, y))) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b.Empty() ? Rect{} : b;
}

std::vector<std::pair<int, int>> RowBands(const Image& image, Rect area, const Test& test, int gap) {
    const Rect a = Clip(image, area);
    std::vector<std::pair<int, int>> bands;
    for (int y = a.y0; y < a.y1; ++y) {
        if (Count(image, {a.x0, y, a.x1, y + 1}, test) == 0) continue;
        // A row joins the last band when it is at most `gap` rows after that band's last row. With
        // gap 1, rows 2 and 3 join but rows 2 and 4 do not; with gap 2, rows 2 and 4 join.
        if (!bands.empty() && y - bands.back().second <= gap)
            bands.back().second = y;
        else
            bands.push_back({y, y});
    }
    return bands;
}

double MeanDifference(const Image& a, const Image& b, Rect area, int step) {
    // Clipped to both images, so pictures of different sizes compare over their overlap. step must
    // be at least 1, and sampling starts at the area's corner.
    const Rect r = Clip(a, Clip(b, area));
    double sum = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; y += step)
        for (int x = r.x0; x < r.x1; x += step) {
            const Rgb p = a.At(x, y), q = b.At(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            n += 3;
        }
    return n ? sum / double(n) : 0.0;
}

int CountDifferent(const Image& a, const Image& b, Rect area, int tolerance) {
    const Rect r = Clip(a, Clip(b, area));
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += !Near(a.At(x, y), b.At(x, y), tolerance);
    return n;
}

}  // namespace kit
