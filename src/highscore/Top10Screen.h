// The online top-ten table shown over its own small 3D scene; the menu calls it and builds its scene again
// afterwards.
#pragma once
#include <string>

// Fetches the table, shows it until the player clicks the pot's "back" hint, presses Escape or closes the
// window, then clears the scene.
void ShowTop10Screen();

// The text drawn on the screen: the ten rows as "name : points", each ended by "\n\r", or the error text
// when the table could not be fetched or all its rows are empty.
std::string BuildTop10TableText();
