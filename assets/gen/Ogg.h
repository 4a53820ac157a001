// Ogg Vorbis encoding of the songs.
#pragma once
#include <cstdint>
#include <vector>

#include "assets/gen/Synth.h"

namespace gen {

// Encodes the loop as stereo Ogg Vorbis at kRate. The stream's serial number is fixed, so the
// same samples always give the same bytes.
std::vector<uint8_t> EncodeOgg(const Bus& song, float quality, int serial);

}  // namespace gen
