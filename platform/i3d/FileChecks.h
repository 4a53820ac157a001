// What the engine checks of a file before a decoder sees it. The system's decoders trust a file's header:
// a BMP that claims more pixels than it holds is read past its end, one that claims billions of pixels
// ends the process. Here the header's claims are held against the file's length and against sizes a game
// can sensibly use, from the header alone (a few bytes read, nothing decoded).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace i3d {

enum class FileUse { Image, HeightMap, Mesh };

// Largest image side and pixel count the engine takes; a height map becomes one vertex per pixel and is
// held to a smaller side.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;
constexpr uint32_t kMaxHeightMapSide = 2049;

// Empty when the file may go to the decoder; otherwise why not, in a few words for the engine's line.
// The name decides nothing for images (the decoders look at the content too); for meshes the extension
// names the loader.
std::string CheckFile(const std::string& path, FileUse use);
std::string CheckBytes(const uint8_t* data, size_t size, FileUse use, const std::string& name);

// For the engine's load sites: true when the file is refused, after one line on stderr naming the file and
// why (once per file), as for a file that cannot be read. The caller then goes on as for such a file.
bool RefuseDamagedFile(const std::string& path, FileUse use);

}  // namespace i3d
