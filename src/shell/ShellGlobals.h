// The program-wide record of the shell: zero until start-up and the menu set it.
#pragma once
#include <cstdint>
#include <string>

#include "common/engine/EngineTypes.h"

struct ShellGlobals {
    Handle MenuPlane = 0;
    Handle MenuTop10Object = 0;
    Handle MenuExitObject = 0;
    Handle PointerFlame = 0;
    Handle MenuLogo = 0;
    Handle MenuFont = 0;
    int32_t QuitRequested = 0;
    int32_t LastWindowEvent = 0;
    Handle PickedEntity = 0;
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    int32_t PickCounter = 0;
    float PickPosition[3] = {0.0f, 0.0f, 0.0f};
    float TitleShrink = 0.0f;
    float TitleStretch = 0.0f;
    std::string BannerText;
    int32_t BannerX = 0;
    int32_t BannerY = 0;
};

extern ShellGlobals Shell;
