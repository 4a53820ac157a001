// The online top-ten table shown over its own small 3D scene; the menu calls it and builds its scene again
// afterwards.
#pragma once

// Fetches the table, shows it until the player clicks the pot's "back" hint, presses Escape or closes the
// window, then clears the scene.
void ShowTop10Screen();

