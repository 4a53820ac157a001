// The sound table and its operations.
#include "src/sound/Sound.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/support/Library.h"
#include "src/sound/SoundDecoder.h"
#include "src/sound/SoundLoading.h"
#include "src/sound/SoundOutput.h"
#include "src/sound/SoundPrefetch.h"

namespace {
constexpr std::size_t InitialSlots = 64;
constexpr std::size_t GrowthSlots = 64;
// The program uses a handful of numbers; a wild one must not claim gigabytes of table.
constexpr int MaxSoundNumber = 1 << 20;

struct Slot {
    SoundVoice voice;
    SoundFileKey file;  // the file the sound was loaded from; an empty path for data given directly
};

struct SoundState {
    const SoundOutput* output = &OpenALSoundOutput();
    const SoundOutput* openOutput = nullptr;  // null while no device is open
    std::vector<Slot> table;
    std::vector<SoundDecoder> decoders;
    bool oggRegistered = false;
    bool startFailed = false;  // the last start found no device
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

// Puts the decoded sound in the number's slot; the old sound goes only once the new one is in the output.
int Store(int number, const DecodedSound& sound, const SoundFileKey& file) {
    if (!GrowTableFor(number)) return 0;
    SoundVoice voice;
    if (!State().openOutput->CreateVoice(sound.format, sound.samples, sound.bytes, voice)) return 0;
    FreeSoundNumber(number);
    State().table[std::size_t(number)] = {voice, file};
    return 1;
}
}  // namespace

void UseSoundOutput(const SoundOutput& output) { State().output = &output; }

SoundVoice SoundSlotVoice(int number) {
    return InTable(number) ? State().table[std::size_t(number)].voice : SoundVoice{};
}

std::size_t SoundTableCapacity() { return State().table.size(); }

std::size_t SoundDecoderCount() { return State().decoders.size(); }

const SoundDecoder& SoundDecoderAt(std::size_t index) { return State().decoders.at(index); }

void AddSoundDecoder(const SoundDecoder& decoder) { State().decoders.push_back(decoder); }

int StartSound() {
    auto& state = State();
    if (state.openOutput) return 1;
    if (!state.output->Open()) {
        // Once, however often the game tries.
        static bool told = false;
        if (!told) std::fputs("skarvel3d: no sound device found; the game runs silent\n", stderr);
        told = true;
        state.startFailed = true;
        DropSoundPrefetches();
        return 0;
    }
    state.startFailed = false;
    state.openOutput = state.output;
    state.table.assign(InitialSlots, Slot{});
    return 1;
}

void RegisterOggDecoder() {
    auto& state = State();
    if (state.oggRegistered) return;
    AddSoundDecoder(OggVorbisDecoder());
    state.oggRegistered = true;
}

static void ReportUnplayable(std::string_view path, const std::string& why) {
    std::fprintf(stderr, "skarvel3d: cannot play %s: %s\n", PlatformFilePath(path).c_str(), why.c_str());
}

void PrefetchSoundFile(std::string_view path, int cores) {
    if (State().startFailed) return;
    StartSoundPrefetch(State().decoders, path, cores);
}

int LoadSoundFile(int number, std::string_view path) {
    if (!SoundReady() || number < 0) return 0;
    SoundFileKey now;
    if (!CurrentSoundFileKey(path, now)) {
        // The game goes on without this sound: one line says which file and why.
        ReportUnplayable(path, SoundFileProblem(path));
        return 0;
    }
    // The slot already holds this very file's sound: it is the same sound, stopped and at its beginning as a
    // freshly loaded one would be.
    if (InTable(number)) {
        const Slot& slot = State().table[std::size_t(number)];
        if (slot.voice.buffer && slot.file == now) {
            State().openOutput->StopVoice(slot.voice);
            return 1;
        }
    }
    std::unique_ptr<DecodedFile> file = TakeSoundPrefetch(now);
    if (!file) {
        file = std::make_unique<DecodedFile>();
        if (!DecodeSoundFile(State().decoders, path, *file)) {
            ReportUnplayable(path, file->failure);
            return 0;
        }
    }
    if (!Store(number, file->sound, file->key)) {
        ReportUnplayable(path, "the sound device refused it");
        return 0;
    }
    return 1;
}

int DecodeSoundData(int number, const void* data, std::size_t size) {
    if (!data || !SoundReady() || number < 0) return 0;
    DecodedSound sound;
    if (!DecodeSamples(State().decoders, static_cast<const unsigned char*>(data), size, sound)) return 0;
    return Store(number, sound, SoundFileKey{});
}

int PlaySoundNumber(int number, int flags) {
    if (!SoundReady() || !InTable(number)) return 0;
    const SoundVoice& voice = State().table[std::size_t(number)].voice;
    if (!voice.buffer) return 0;
    return State().openOutput->PlayVoice(voice, (flags & 1) != 0) ? 1 : 0;
}

void StopSoundNumber(int number) {
    if (!SoundReady()) return;
    auto& state = State();
    if (number == -1) {
        for (const Slot& slot : state.table)
            if (slot.voice.buffer) state.openOutput->StopVoice(slot.voice);
        return;
    }
    if (InTable(number) && state.table[std::size_t(number)].voice.buffer)
        state.openOutput->StopVoice(state.table[std::size_t(number)].voice);
}

void FreeSoundNumber(int number) {
    if (!SoundReady() || !InTable(number)) return;
    Slot& slot = State().table[std::size_t(number)];
    if (slot.voice.buffer) State().openOutput->ReleaseVoice(slot.voice);
    slot = {};
}

void EndSound() {
    auto& state = State();
    if (!state.openOutput) return;
    DropSoundPrefetches();
    for (std::size_t number = 0; number < state.table.size(); ++number) FreeSoundNumber(int(number));
    state.table.clear();
    state.openOutput->Close();
    state.openOutput = nullptr;
}
