// Images of the data generator: a float RGB canvas and its BMP and PNG encodings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gen {

struct Rgb {
  double r = 0, g = 0, b = 0;
  Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
  Rgb operator*(double s) const { return {r * s, g * s, b * s}; }
  Rgb operator*(const Rgb& o) const { return {r * o.r, g * o.g, b * o.b}; }
};
inline Rgb Lerp(const Rgb& a, const Rgb& b, double t) { return a * (1 - t) + b * t; }
// Colour from 0..255 components.
inline Rgb Byte(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
// Piecewise linear colour ramp over stops at increasing positions.
struct RampStop { double at; Rgb colour; };
Rgb Ramp(const std::vector<RampStop>& stops, double t);

class Image {
 public:
  Image(int width, int height, Rgb fill = {});
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgb& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  const Rgb& At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  // Opacity, 0..1; the first call gives the image an alpha channel, fully opaque.
  double& Alpha(int x, int y) {
    if (alpha_.empty()) alpha_.assign(px_.size(), 1.0);
    return alpha_[static_cast<size_t>(y) * w_ + x];
  }
  bool HasAlpha() const { return !alpha_.empty(); }
  double AlphaAt(int x, int y) const { return alpha_.empty() ? 1.0 : alpha_[static_cast<size_t>(y) * w_ + x]; }
  // The 8-bit value of one channel as written to a file (rounded, clamped).
  static uint8_t Quantise(double v);

 private:
  int w_, h_;
  std::vector<Rgb> px_;
  std::vector<double> alpha_;
};

// 24-bit uncompressed Windows bitmap, rows bottom-up, each padded to four bytes.
std::vector<uint8_t> EncodeBmp(const Image& image);
// 8-bit RGB PNG without interlacing; RGBA when the image has an alpha channel.
std::vector<uint8_t> EncodePng(const Image& image);

}  // namespace gen
