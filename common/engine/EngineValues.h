// Values of the engine contract that the program, the engine library and its double must agree on.
#pragma once
#include <cstdint>

// What I3D_WindowEvent returns once the window was closed (and from then on).
inline constexpr int32_t kEventWindowClosed = 15;

// Windows virtual-key codes, as I3D_IsKeyPressed takes them.
inline constexpr int32_t kKeyLeftButton = 1;
inline constexpr int32_t kKeyEscape = 27;
inline constexpr int32_t kKeyArrowUp = 38;
inline constexpr int32_t kKeyArrowDown = 40;
inline constexpr int32_t kKeyC = 67;
inline constexpr int32_t kKeyP = 80;

// I3D_SetEntityMaterialType: additive transparency, for fire.
inline constexpr int32_t kMaterialAdditive = 12;

// I3D_MsgBox styles and what the boxes answer.
inline constexpr int32_t kBoxOk = 1;      // "OK" answers kAnswerOk
inline constexpr int32_t kBoxYesNo = 2;   // "Ja" answers kAnswerYes, "Nein" kAnswerNo
inline constexpr int32_t kAnswerOk = 1;
inline constexpr int32_t kAnswerYes = 2;
inline constexpr int32_t kAnswerNo = 0;

// I3D_SetWindowMode: how the window opens. The entry point is beyond the fixed list: the program looks it
// up by name, and an engine without it opens the plain window of the asked size.
inline constexpr int32_t kWindowAsScreenAllows = 0;  // the largest whole multiple of the asked size that fits
inline constexpr int32_t kWindowPlain = 1;           // exactly the asked size
inline constexpr int32_t kWindowFullscreen = 2;      // the whole screen; F11 leaves it
