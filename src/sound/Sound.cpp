// The sound table and its operations.
#include "src/sound/Sound.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/support/Library.h"
#include "src/sound/SoundDecoder.h"
#include "src/sound/SoundOutput.h"
#include "src/sound/WaveData.h"

namespace {
constexpr std::size_t InitialSlots = 64;
constexpr std::size_t GrowthSlots = 64;
// Decoded sound beyond this is cut off.
constexpr std::size_t MaxDecodedBytes = 64000000;
// The program uses a handful of numbers; a wild one must not claim gigabytes of table.
constexpr int MaxSoundNumber = 1 << 20;

struct SoundState {
    const SoundOutput* output = &OpenALSoundOutput();
    const SoundOutput* openOutput = nullptr;  // null while no device is open
    std::vector<SoundVoice> table;
    std::vector<SoundDecoder> decoders;
    bool oggRegistered = false;
};

SoundState& State() {
    static SoundState state;
    return state;
}

bool SoundReady() { return State().openOutput != nullptr; }

bool InTable(int number) { return number >= 0 && std::size_t(number) < State().table.size(); }

bool GrowTableFor(int number) {
    auto& table = State().table;
    if (std::size_t(number) < table.size()) return true;
    if (number > MaxSoundNumber) return false;
    try {
        table.resize(std::size_t(number) + GrowthSlots);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A file's bytes or a song's decoded samples: many megabytes, needed only during a load. Mapped directly so
// that they go back to the system at once, leaving only the sound output's copy.
class LoadBlock {
public:
    LoadBlock() = default;
    LoadBlock(const LoadBlock&) = delete;
    LoadBlock& operator=(const LoadBlock&) = delete;
    ~LoadBlock() {
        if (data_) munmap(data_, size_);
    }
    bool Allocate(std::size_t size) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<unsigned char*>(p);
        size_ = size;
        return true;
    }
    unsigned char* Data() const { return data_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Decoded samples ready for the sound output; they point into the data or into `owned`.
struct DecodedSound {
    SoundFormat format;
    const unsigned char* samples = nullptr;
    std::size_t bytes = 0;
    LoadBlock owned;
};

bool DecodeWithDecoder(const SoundDecoder& decoder, void* instance, DecodedSound& sound) {
    const int channels = decoder.Channels(instance);
    const std::int64_t length = decoder.Length(instance);
    const long rate = decoder.Rate(instance);
    if ((channels != 1 && channels != 2) || rate <= 0 || length <= 0) return false;
    const std::size_t frame = std::size_t(channels) * 2;
    const std::size_t bytes = std::uint64_t(length) > MaxDecodedBytes / frame ? MaxDecodedBytes / frame * frame
                                                                                : std::size_t(length) * frame;
    if (!sound.owned.Allocate(bytes)) return false;
    // A stream that ends early gives a shorter sound rather than trailing silence.
    const std::size_t done = decoder.Decode(instance, sound.owned.Data(), bytes);
    sound.format = {channels, 16, rate};
    sound.samples = sound.owned.Data();
    sound.bytes = std::min(done, bytes) / frame * frame;
    return sound.bytes > 0;
}

bool DecodeSamples(const unsigned char* data, std::size_t size, DecodedSound& sound) {
    if (IsWaveData(data, size)) {
        WaveSamples wave;
        if (!ParseWaveData(data, size, wave)) return false;
        sound.format = wave.format;
        sound.samples = wave.samples;
        sound.bytes = wave.bytes;
        return true;
    }
    for (const SoundDecoder& decoder : State().decoders) {
        void* instance = decoder.Open(data, size);
        if (!instance) continue;
        const bool decoded = DecodeWithDecoder(decoder, instance, sound);
        decoder.Close(instance);
        return decoded;
    }
    return false;
}
}  // namespace

void UseSoundOutput(const SoundOutput& output) { State().output = &output; }

SoundVoice SoundSlotVoice(int number) { return InTable(number) ? State().table[std::size_t(number)] : SoundVoice{}; }

std::size_t SoundTableCapacity() { return State().table.size(); }

std::size_t SoundDecoderCount() { return State().decoders.size(); }

const SoundDecoder& SoundDecoderAt(std::size_t index) { return State().decoders.at(index); }

void AddSoundDecoder(const SoundDecoder& decoder) { State().decoders.push_back(decoder); }

int StartSound() {
    auto& state = State();
    if (state.openOutput) return 1;
    if (!state.output->Open()) return 0;
    state.openOutput = state.output;
    state.table.assign(InitialSlots, SoundVoice{});
    return 1;
}

void RegisterOggDecoder() {
    auto& state = State();
    if (state.oggRegistered) return;
    AddSoundDecoder(OggVorbisDecoder());
    state.oggRegistered = true;
}

int LoadSoundFile(int number, std::string_view path) {
    if (!SoundReady() || number < 0) return 0;
    const std::string file = PlatformFilePath(path);
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return 0;
    struct stat info {};
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        std::fclose(f);
        return 0;
    }
    const std::size_t size = std::size_t(info.st_size);
    LoadBlock block;
    const bool read = block.Allocate(size) && std::fread(block.Data(), 1, size, f) == size;
    std::fclose(f);
    if (!read) return 0;
    return DecodeSoundData(number, block.Data(), size);
}

int DecodeSoundData(int number, const void* data, std::size_t size) {
    if (!data || !SoundReady() || number < 0) return 0;
    DecodedSound sound;
    if (!DecodeSamples(static_cast<const unsigned char*>(data), size, sound)) return 0;
    if (!GrowTableFor(number)) return 0;
    const SoundOutput& output = *State().openOutput;
    SoundVoice voice;
    if (!output.CreateVoice(sound.format, sound.samples, sound.bytes, voice)) return 0;
    // The old sound goes only once the new one is in the output.
    FreeSoundNumber(number);
    State().table[std::size_t(number)] = voice;
    return 1;
}

int PlaySoundNumber(int number, int flags) {
    if (!SoundReady() || !InTable(number)) return 0;
    const SoundVoice& voice = State().table[std::size_t(number)];
    if (!voice.buffer) return 0;
    return State().openOutput->PlayVoice(voice, (flags & 1) != 0) ? 1 : 0;
}

void StopSoundNumber(int number) {
    if (!SoundReady()) return;
    auto& state = State();
    if (number == -1) {
        for (const SoundVoice& voice : state.table)
            if (voice.buffer) state.openOutput->StopVoice(voice);
        return;
    }
    if (InTable(number) && state.table[std::size_t(number)].buffer)
        state.openOutput->StopVoice(state.table[std::size_t(number)]);
}

void FreeSoundNumber(int number) {
    if (!SoundReady() || !InTable(number)) return;
    SoundVoice& voice = State().table[std::size_t(number)];
    if (voice.buffer) State().openOutput->ReleaseVoice(voice);
    voice = {};
}

void EndSound() {
    auto& state = State();
    if (!state.openOutput) return;
    for (std::size_t number = 0; number < state.table.size(); ++number) FreeSoundNumber(int(number));
    state.table.clear();
    state.openOutput->Close();
    state.openOutput = nullptr;
}
