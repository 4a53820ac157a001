// Mipmap chains made on the CPU: each level the area average of the one above, so that odd sizes
// (257x257) lose nothing at their edges and distant textures do not shimmer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace i3d {

// Pixels are 32 bits with alpha in the top byte (A8R8G8B8); the other three channels are treated alike.
// Returns levels 1 to the last, one after another without gaps: each level halves the one above,
// rounded down and at least 1, down to 1x1 (the sizes OpenGL counts). A 1x1 image has no further level.
// Colours are weighted by their alpha, so that a transparent texel's colour (a colour key) does not
// bleed into its neighbours at a distance.
std::vector<uint32_t> BuildMipChain(const uint32_t* pixels, unsigned width, unsigned height,
                                    size_t pitchInPixels);

}  // namespace i3d
