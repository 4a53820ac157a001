// One flight through the tunnel, from the click on the plane back to the menu.
#pragma once

// Builds the flight's world, runs its frame loop and the game end, and returns to the menu loop, which
// then builds its own scene again.
void RunFlight();
