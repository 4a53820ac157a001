// OpenGL-level access to the window's back buffer: reading it, and keeping a copy of the last frame for
// renderers whose back buffer does not survive the swap. Only for the OpenGL renderer.
#pragma once
#include <cstdint>
#include <vector>

namespace i3d::gl {

// RGBA of one pixel of the back buffer (y counted from the top).
bool ReadBackPixel(int x, int y, int height, uint8_t rgba[4]);

// The whole back buffer as rows of RGBA from the top.
bool ReadBackBuffer(int width, int height, std::vector<uint8_t>& rgba);

// A copy of the back buffer in a framebuffer object of our own. Save before the swap; Restore draws it
// back into the back buffer; ReadCopy gives its pixels like ReadBackBuffer.
bool SaveCopy(int width, int height);
bool RestoreCopy(int width, int height);
bool ReadCopy(int width, int height, std::vector<uint8_t>& rgba);
bool HasCopy();

}  // namespace i3d::gl
