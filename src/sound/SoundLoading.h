// Reading sound files and decoding sound data into samples the sound output takes; no table, no device.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "src/sound/SoundDecoder.h"
#include "src/sound/SoundOutput.h"

// A file's bytes or a song's decoded samples: many megabytes, needed only during a load. Mapped directly so
// that they go back to the system at once, leaving only the sound output's copy.
class LoadBlock {
public:
    LoadBlock() = default;
    LoadBlock(const LoadBlock&) = delete;
    LoadBlock& operator=(const LoadBlock&) = delete;
    ~LoadBlock();
    bool Allocate(std::size_t size);
    void Release();
    bool Holds(const unsigned char* p) const { return data_ && p >= data_ && p < data_ + size_; }
    unsigned char* Data() const { return data_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Decoded samples ready for the sound output; they point into the decoded data or into `owned`.
struct DecodedSound {
    SoundFormat format;
    const unsigned char* samples = nullptr;
    std::size_t bytes = 0;
    LoadBlock owned;
};

// Decodes WAVE data, or data the first decoder that opens it decodes. Decoded sound beyond 64 million bytes
// is cut off.
bool DecodeSamples(const std::vector<SoundDecoder>& decoders, const unsigned char* data, std::size_t size,
                   DecodedSound& sound);

// Which file a sound came from, as it was then: a file replaced or written since differs.
struct SoundFileKey {
    std::string path;  // as the program gave it
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const SoundFileKey&) const = default;
};

// The key of the file at a program path ("Data\5.ogg"); false unless it is a regular file with content.
bool CurrentSoundFileKey(std::string_view path, SoundFileKey& key);

// A sound file read whole and decoded; the samples may point into its bytes (WAVE).
struct DecodedFile {
    SoundFileKey key;
    LoadBlock bytes;
    DecodedSound sound;
};

// False when the file is not there, not a regular file, empty, unreadable or not decodable.
bool DecodeSoundFile(const std::vector<SoundDecoder>& decoders, std::string_view path, DecodedFile& file);
