// One Ogg Vorbis stream decoded on several cores. The stream is cut where pages end, near equal shares of
// its bytes; each part has its own libvorbisfile instance, which seeks to the part's first sample (decoding
// the packet before it, whose second half overlaps the part's first samples) and stops at the next part's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/sound/OggMemory.h"

// Where the stream is cut into at most `parts` parts: sample positions (frames from its first) at which pages
// end, near k/parts of the data; strictly increasing, inside (0, frames). None for a chained stream.
std::vector<std::int64_t> OggSplitPoints(OggMemoryStream& stream, int parts, std::int64_t frames);

// Decodes up to `bytes` bytes of samples from the start of the open stream into destination, the parts at
// once. The same bytes as ReadOggSamples from the start: when a part meets damaged data the whole stream is
// decoded again plainly. Leaves the stream's position somewhere inside it.
std::size_t DecodeOggInParts(OggMemoryStream& stream, void* destination, std::size_t bytes, int parts);
