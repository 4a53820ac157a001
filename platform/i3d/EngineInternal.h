// What the 3D entry points need of the core beyond the interface shared with the 2D part.
#pragma once
#include <cstdint>
#include <string>

#include "platform/i3d/EngineCore.h"

namespace i3d {

// Opens the window: OpenGL, else Irrlicht's software renderer. False when neither can be had.
bool CreateDevice(int width, int height, const std::u16string& title);

// One frame of the program. BeginFrame without clearing shows the last frame's image underneath.
void BeginFrame(bool clearColour, bool clearDepth, uint32_t colour);
bool InFrame();
void EndFrame();

void SetFrameLimit(int framesPerSecond);
int FramesPerSecond();

// Writes the frame being drawn, or outside a frame the last one shown, as an image file (PNG by name).
bool SaveScreenshot(const char* path);

// Key state now, as the program sees it: held now, or pressed and let go since the program last asked
// (a click shorter than a frame). Keys held since a box are not reported until released.
bool KeyHeld(int virtualKey);

// True once after ResetPointerAfterModal or a cursor change: the first-person camera then re-centres the
// pointer without turning.
bool TakePointerReset();
void ShowCursor(bool visible);

// Called when the scene is cleared, for what the core keeps per scene.
void OnSceneCleared();

// One line on stderr per problem and file, however often the program asks for it.
void ReportOnce(const std::string& what, const std::string& path);

// The file's full path without links: the key under which it is loaded once.
std::string AbsolutePath(const std::string& resolvedPath);

// The path with backslashes turned into slashes, for messages and cache keys of missing files.
std::string NormalisedPath(const char* programPath);

}  // namespace i3d
