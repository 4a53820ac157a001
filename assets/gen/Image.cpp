/*
 * Holds a row-major float RGB canvas with optional alpha and encodes it as BMP or PNG. Both
 * encoders read pixels through At and AlphaAt and turn each channel into a byte with Quantise. BMP
 * writes bottom-up BGR rows padded to four bytes. PNG writes unfiltered rows, compresses them with
 * zlib, and wraps them in CRC-checked chunks.
 */
#include "assets/gen/Image.h"

#include <zlib.h>

#include <cmath>
#include <stdexcept>

namespace gen {

// Stops must be non-empty and sorted by at. Values below the first stop or above the last clamp to
// the end colours. With stops at 0 and 1, t = 0.25 gives 75% of the first colour and 25% of the
// second.
Rgb Ramp(const std::vector<RampStop>& stops, double t) {
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].at)
      return Lerp(stops[i - 1].colour, stops[i].colour,
                  (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
  return stops.back().colour;
}

Image::Image(int width, int height, Rgb fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * height, fill) {}

uint8_t Image::Quantise(double v) {
  // Rounds half up, then clamps: 0.5 gives floor(128.0) = 128, -0.1 gives 0, 1.2 gives 255.
  double s = std::floor(v * 255.0 + 0.5);
  return static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
}

namespace {
// BMP fields are little-endian.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF); out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF); Put16(out, v >> 16);
}
// PNG fields are big-endian.
void Put32Be(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back((v >> s) & 0xFF);
}
void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32Be(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the chunk type and data but not the length, as PNG requires.
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32Be(out, static_cast<uint32_t>(crc));
}
}  // namespace

std::vector<uint8_t> EncodeBmp(const Image& image) {
  const int w = image.Width(), h = image.Height();
  // Rows are rounded up to a multiple of four bytes: w = 5 gives 15 bytes, which becomes 16.
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3U;
  const uint32_t pixelBytes = stride * static_cast<uint32_t>(h);
  std::vector<uint8_t> out;
  out.reserve(54 + pixelBytes);
  out.push_back('B'); out.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header.
  Put32(out, 54 + pixelBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);               // BITMAPINFOHEADER
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));  // positive: bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);                // BI_RGB
  Put32(out, pixelBytes);
  Put32(out, 2835); Put32(out, 2835);    // 72 dpi
  Put32(out, 0); Put32(out, 0);
  // A positive height means bottom-up, so the last image row is written first.
  for (int y = h - 1; y >= 0; --y) {
    uint32_t written = 0;
    for (int x = 0; x < w; ++x) {
      const Rgb& p = image.At(x, y);
      out.push_back(Image::Quantise(p.b));
      out.push_back(Image::Quantise(p.g));
      out.push_back(Image::Quantise(p.r));
      written += 3;
    }
    for (; written < stride; ++written) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  const int w = image.Width(), h = image.Height();
  const bool alpha = image.HasAlpha();
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (w * (alpha ? 4 : 3) + 1));
  for (int y = 0; y < h; ++y) {
    // Every PNG row starts with its filter type byte.
    raw.push_back(0);  // filter: none
    for (int x = 0; x < w; ++x) {
      const Rgb& p = image.At(x, y);
      raw.push_back(Image::Quantise(p.r));
      raw.push_back(Image::Quantise(p.g));
      raw.push_back(Image::Quantise(p.b));
      if (alpha) raw.push_back(Image::Quantise(image.AlphaAt(x, y)));
    }
  }
  // compressBound gives the worst-case size; compress2 rewrites packedSize to the real length, and
  // the buffer is trimmed to it.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("zlib could not compress the PNG image data");
  packed.resize(packedSize);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32Be(header, static_cast<uint32_t>(w));
  Put32Be(header, static_cast<uint32_t>(h));
  // 8 bits, RGB or RGBA, deflate, no filter set, no interlace
  header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
  PngChunk(out, "IHDR", header);
  PngChunk(out, "IDAT", packed);
  PngChunk(out, "IEND", {});
  return out;
}

}  // namespace gen
