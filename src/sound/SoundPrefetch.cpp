#include "src/sound/SoundPrefetch.h"

#include <algorithm>
#include <string>
#include <thread>

namespace {
struct Prefetch {
    std::string path;
    std::unique_ptr<DecodedFile> file = std::make_unique<DecodedFile>();
    bool decoded = false;  // written by the worker, read after joining it
    std::thread worker;
    // Also at exit, should the program end without ending its sound.
    ~Prefetch() {
        if (worker.joinable()) worker.join();
    }
};

// Touched only by the thread that runs the sound table.
std::vector<std::unique_ptr<Prefetch>>& Prefetches() {
    static std::vector<std::unique_ptr<Prefetch>> prefetches;
    return prefetches;
}

void Finish(Prefetch& prefetch) {
    if (prefetch.worker.joinable()) prefetch.worker.join();
}
}  // namespace

void StartSoundPrefetch(const std::vector<SoundDecoder>& decoders, std::string_view path) {
    auto& prefetches = Prefetches();
    if (std::any_of(prefetches.begin(), prefetches.end(), [&](const auto& p) { return p->path == path; })) return;
    auto prefetch = std::make_unique<Prefetch>();
    prefetch->path = path;
    Prefetch* p = prefetch.get();
    try {
        p->worker = std::thread([p, decoders] {
            SetDecodeCoresOfThisThread(1);
            p->decoded = DecodeSoundFile(decoders, p->path, *p->file);
        });
    } catch (const std::exception&) {
        return;  // no thread to be had: the load decodes the file itself
    }
    prefetches.push_back(std::move(prefetch));
}

std::unique_ptr<DecodedFile> TakeSoundPrefetch(const SoundFileKey& now) {
    auto& prefetches = Prefetches();
    const auto found =
        std::find_if(prefetches.begin(), prefetches.end(), [&](const auto& p) { return p->path == now.path; });
    if (found == prefetches.end()) return nullptr;
    std::unique_ptr<Prefetch> prefetch = std::move(*found);
    prefetches.erase(found);
    Finish(*prefetch);
    if (!prefetch->decoded || !(prefetch->file->key == now)) return nullptr;
    return std::move(prefetch->file);
}

void DropSoundPrefetches() {
    for (auto& prefetch : Prefetches()) Finish(*prefetch);
    Prefetches().clear();
}
