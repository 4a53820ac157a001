/*
 * Reads sound files whole and decodes WAVE data, or data a registered decoder opens, into
 * memory-mapped blocks. DecodeSoundFile reads the file into a LoadBlock and keys it by device,
 * inode, size and modification time. DecodeSamples then either points into the WAVE bytes or
 * decodes through the first decoder that opens the data into a second LoadBlock. A thread_local
 * core count and cancel flag let each thread set up its own decodes.
 */
#include "src/sound/SoundLoading.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdio>

#include "common/support/Library.h"
#include "src/sound/WaveData.h"

namespace {
// At 44,100 Hz in 16-bit stereo, which is 176,400 bytes a second, this cap is about 363 seconds.
constexpr std::size_t MaxDecodedBytes = 64000000;
constexpr std::size_t HugePageSize = std::size_t(2) << 20;
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it
#endif

// These are per thread, so a background decode can limit itself without changing the game thread's
// decodes.
thread_local int DecodeCores = 0;
thread_local const std::atomic<bool>* DecodeCancel = nullptr;

bool DecodeWithDecoder(const SoundDecoder& decoder, void* instance, DecodedSound& sound) {
    const int channels = decoder.Channels(instance);
    const std::int64_t length = decoder.Length(instance);
    const long rate = decoder.Rate(instance);
    if ((channels != 1 && channels != 2) || rate <= 0 || length <= 0) return false;
    const std::size_t frame = std::size_t(channels) * 2;
    // The length is compared before multiplying, so the product cannot overflow. In stereo,
    // 20,000,000 frames are cut to 64,000,000 bytes, while 1,000,000 frames give 4,000,000 bytes.
    const std::size_t bytes = std::uint64_t(length) > MaxDecodedBytes / frame ? MaxDecodedBytes / frame * frame
                                                                                : std::size_t(length) * frame;
    if (!sound.owned.Allocate(bytes)) return false;
    // A stream that ends early gives a shorter sound rather than trailing silence.
    const std::size_t done = decoder.Decode(instance, sound.owned.Data(), bytes);
    sound.format = {channels, 16, rate};
    sound.samples = sound.owned.Data();
    // Trimmed to whole frames: 4,001 stereo bytes become 4,000. The min guards against a decoder
    // that reports more bytes than it was asked for.
    sound.bytes = std::min(done, bytes) / frame * frame;
    return sound.bytes > 0;
}

bool KeyOf(std::string_view path, const struct stat& info, SoundFileKey& key) {
    if (!S_ISREG(info.st_mode) || info.st_size <= 0) return false;
    // Replacing or rewriting the file changes its inode, size or modification time, so the key no
    // longer compares equal.
    key = {std::string(path), info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    return true;
}
}  // namespace

LoadBlock::~LoadBlock() { Release(); }

void LoadBlock::Release() {
    // A null data_ means nothing is mapped. After Release, the block can be allocated again.
    if (data_) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

bool LoadBlock::Allocate(std::size_t size) {
    // A zero size makes mmap fail, so Allocate(0) gives false. Anonymous pages start out zeroed.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // A song's samples fill thousands of small pages: in large ones the block is made and given back in a
    // fraction of the time. Mapped in before the decode, whose parts would otherwise each stop to fault
    // them in; where the system offers neither, the pages come as they are written.
    if (size >= HugePageSize) madvise(p, size, MADV_HUGEPAGE);
    // The result is not checked. If the call fails, the pages are faulted in as the decode writes
    // them.
    madvise(p, size, MADV_POPULATE_WRITE);
    data_ = static_cast<unsigned char*>(p);
    size_ = size;
    return true;
}

bool DecodeSamples(const std::vector<SoundDecoder>& decoders, const unsigned char* data, std::size_t size,
                   DecodedSound& sound) {
    // The WAVE samples point into data itself, which must outlive the sound.
    if (IsWaveData(data, size)) {
        WaveSamples wave;
        if (!ParseWaveData(data, size, wave)) return false;
        sound.format = wave.format;
        sound.samples = wave.samples;
        sound.bytes = wave.bytes;
        return true;
    }
    // Only the first decoder that opens the data is used. If its decode fails, the later decoders
    // are not tried.
    for (const SoundDecoder& decoder : decoders) {
        void* instance = decoder.Open(data, size);
        if (!instance) continue;
        const bool decoded = DecodeWithDecoder(decoder, instance, sound);
        decoder.Close(instance);
        return decoded;
    }
    return false;
}

std::string SoundFileProblem(std::string_view path) {
    struct stat info {};
    if (stat(PlatformFilePath(path).c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a file";
    if (info.st_size <= 0) return "empty file";
    // Gives an empty string when stat finds nothing wrong.
    return {};
}

bool CurrentSoundFileKey(std::string_view path, SoundFileKey& key) {
    struct stat info {};
    return stat(PlatformFilePath(path).c_str(), &info) == 0 && KeyOf(path, info, key);
}

bool DecodeSoundFile(const std::vector<SoundDecoder>& decoders, std::string_view path, DecodedFile& file) {
    FILE* f = std::fopen(PlatformFilePath(path).c_str(), "rb");
    if (!f) {
        file.failure = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // fstat on the open file keys the very file that is read, even if the path is replaced after
    // the fopen.
    if (fstat(fileno(f), &info) != 0 || !KeyOf(path, info, file.key)) {
        std::fclose(f);
        file.failure = SoundFileProblem(path);
        return false;
    }
    const std::size_t size = std::size_t(info.st_size);
    // A short read counts as a failure.
    const bool read = file.bytes.Allocate(size) && std::fread(file.bytes.Data(), 1, size, f) == size;
    std::fclose(f);
    if (!read) {
        file.failure = "cannot be read";
        return false;
    }
    if (!DecodeSamples(decoders, file.bytes.Data(), size, file.sound)) {
        file.failure = "neither WAVE nor Ogg Vorbis that decodes";
        return false;
    }
    // Decoded samples do not need the file's bytes; a WAVE file's samples are those bytes.
    if (!file.bytes.Holds(file.sound.samples)) file.bytes.Release();
    return true;
}

// A negative count becomes 0, which means all cores.
void SetDecodeCoresOfThisThread(int cores) { DecodeCores = std::max(0, cores); }

int DecodeCoresOfThisThread() { return DecodeCores; }

void SetDecodeCancelOfThisThread(const std::atomic<bool>* cancel) { DecodeCancel = cancel; }

const std::atomic<bool>* DecodeCancelOfThisThread() { return DecodeCancel; }

// A relaxed load is used because the flag is only polled, with no other data passed through it.
bool DecodeCancelled() { return DecodeCancel && DecodeCancel->load(std::memory_order_relaxed); }
