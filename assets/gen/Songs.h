// The game's two songs, as stereo loops at 44.1 kHz.
#pragma once
#include "assets/gen/Synth.h"

namespace gen {

Bus MakeMenuSong();    // calm and inviting, D major, 84 beats a minute
Bus MakeFlightSong();  // driving and rising, A minor lifting to B minor, 126 beats a minute

}  // namespace gen
