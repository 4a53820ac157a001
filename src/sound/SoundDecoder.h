// Decoders turn compressed sound data into interleaved signed 16-bit little-endian samples.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

struct SoundDecoder {
    // Gives an instance reading the data (which must outlive it), or null when the data is not its kind.
    void* (*Open)(const void* data, std::size_t size);
    // Decodes up to `bytes` bytes into destination; gives the bytes produced.
    std::size_t (*Decode)(void* instance, void* destination, std::size_t bytes);
    int (*Channels)(void* instance);
    // Samples per channel of the whole stream.
    std::int64_t (*Length)(void* instance);
    // Samples per second.
    long (*Rate)(void* instance);
    void (*Close)(void* instance);
};

const SoundDecoder& OggVorbisDecoder();

// The registered decoders, in registration order.
std::size_t SoundDecoderCount();
const SoundDecoder& SoundDecoderAt(std::size_t index);
void AddSoundDecoder(const SoundDecoder& decoder);

// How many cores a decode on the calling thread may use: 0 (the default) for all of them, 1 for a decode in
// the background that leaves the other cores to the game.
void SetDecodeCoresOfThisThread(int cores);
int DecodeCoresOfThisThread();
// A flag that, once set, makes a decode on the calling thread stop early (its result is then to be dropped);
// null for none, the default.
void SetDecodeCancelOfThisThread(const std::atomic<bool>* cancel);
const std::atomic<bool>* DecodeCancelOfThisThread();
bool DecodeCancelled();
