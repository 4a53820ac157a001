// The game's meshes.
#pragma once
#include "assets/gen/Mesh.h"

namespace gen {

// Small propeller plane: nose towards -X, wings along Z, up +Y, about 60 units long.
Mesh MakePlane();
// Cooking pot with lid and two handles along X, about 10 units across.
Mesh MakePot();
// Plaque reading "TOP 10" facing -Z, about 10 units across, finely divided for wave animation.
Mesh MakeTop10Plaque();

}  // namespace gen
