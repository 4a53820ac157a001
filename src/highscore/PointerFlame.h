// The flame that follows the pointer over the menu and the top-ten screen.
#pragma once
#include "common/engine/EngineTypes.h"

// Loads its fire texture and makes the particle system at the origin; the screens move it to each pick.
Handle CreatePointerFlame();
