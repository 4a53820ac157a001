// The game's bitmaps and logo.
#pragma once
#include "assets/gen/Image.h"

namespace gen {

Image MakeStoneWall();     // Tex1: grey-blue stone blocks
Image MakeTechWall();      // Tex2: navy panels with cyan lights
Image MakeLavaWall();      // Tex3: basalt with glowing cracks
Image MakeHoneycombWall(); // Tex4: amber honeycomb
Image MakeLandscape();     // Tex5: 257 x 257, its lightness is the terrain's height
Image MakeFireParticle();  // Burn: soft flame on black
Image MakeLifeIcon();      // 1: heart on black
Image MakeCopper();        // height: hammered copper for the pot
Image MakeBackHint();      // Back: "Zurueck" button on magenta, 236 x 86
Image MakeLogo();          // Tolmarwerk: logo on magenta
Image MakeIcon();          // desktop icon, 256 x 256 with alpha

// Lightness of a colour as the terrain reads it: the mean of its largest and smallest channel (0..255).
double TerrainLightness(const Image& image, int x, int y);

}  // namespace gen
