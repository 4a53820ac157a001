// The flame that follows the pointer over the menu and the top-ten screen.
#pragma once
#include <cstdint>

#include "common/engine/EngineTypes.h"

// Loads its fire texture and makes the particle system at the origin; the screens move it to each pick.
Handle CreatePointerFlame();

// Every fifth call: picks the entity under the pointer, keeps it and the hit point, and moves the flame
// there (also when nothing was hit). Picking is the expensive part, so the flame follows at a fifth of the
// frame rate. The counter runs 1 to 5; between picks the entity and the point stay those of the last pick.
void PickUnderPointer(Handle flame, int32_t mouseX, int32_t mouseY, int32_t& pickCounter, Handle& pickedEntity,
                      float pickPosition[3]);
