// libvorbisfile reading an Ogg Vorbis stream from memory, through its data callbacks.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstddef>

struct OggMemoryStream {
    OggVorbis_File file;
    const unsigned char* data = nullptr;  // must outlive the stream
    std::size_t size = 0;
    std::size_t position = 0;
};

// Opens the stream (it must not move while open); false when the data is not Ogg Vorbis.
bool OpenOggMemory(OggMemoryStream& stream, const void* data, std::size_t size);
void CloseOggMemory(OggMemoryStream& stream);

struct OggReadResult {
    std::size_t bytes = 0;
    bool clean = true;  // no hole or damaged packet on the way
};

// Decodes from the stream's position up to `bytes` bytes of signed 16-bit little-endian samples. Damaged
// data makes the library report errors; past a run of them the rest is given up.
OggReadResult ReadOggSamples(OggVorbis_File& file, void* destination, std::size_t bytes);
