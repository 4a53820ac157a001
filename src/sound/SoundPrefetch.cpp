#include "src/sound/SoundPrefetch.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace {
constexpr int BackgroundNice = 10;

// Shared by the worker and the list, so that either may let go first.
struct Work {
    std::unique_ptr<DecodedFile> file = std::make_unique<DecodedFile>();
    bool decoded = false;  // read only once `done` is ready
    std::atomic<bool> dropped{false};  // nobody wants it any more: stop decoding
};

struct Prefetch {
    std::string path;
    std::shared_ptr<Work> work;
    std::future<void> done;
};

// Touched only by the thread that runs the sound table.
std::vector<Prefetch>& Prefetches() {
    static std::vector<Prefetch> prefetches;
    return prefetches;
}
}  // namespace

void StartSoundPrefetch(const std::vector<SoundDecoder>& decoders, std::string_view path, int cores) {
    auto& prefetches = Prefetches();
    if (std::any_of(prefetches.begin(), prefetches.end(), [&](const Prefetch& p) { return p.path == path; })) return;
    Prefetch prefetch{std::string(path), std::make_shared<Work>(), {}};
    std::promise<void> finished;
    prefetch.done = finished.get_future();
    try {
        std::thread([work = prefetch.work, path = prefetch.path, decoders, cores,
                     finished = std::move(finished)]() mutable {
            // Below the game's own threads (its part threads inherit this): the decode takes what they leave
            // while the window opens or the menu waits for its next frame, and all of it once a load waits.
            setpriority(PRIO_PROCESS, id_t(gettid()), BackgroundNice);
            SetDecodeCancelOfThisThread(&work->dropped);
            SetDecodeCoresOfThisThread(cores);
            work->decoded = DecodeSoundFile(decoders, path, *work->file) && !work->dropped;
            finished.set_value();
        }).detach();
    } catch (const std::exception&) {
        return;  // no thread to be had: the load decodes the file itself
    }
    prefetches.push_back(std::move(prefetch));
}

std::unique_ptr<DecodedFile> TakeSoundPrefetch(const SoundFileKey& now) {
    auto& prefetches = Prefetches();
    const auto found =
        std::find_if(prefetches.begin(), prefetches.end(), [&](const Prefetch& p) { return p.path == now.path; });
    if (found == prefetches.end()) return nullptr;
    Prefetch prefetch = std::move(*found);
    prefetches.erase(found);
    prefetch.done.wait();
    if (!prefetch.work->decoded || !(prefetch.work->file->key == now)) return nullptr;
    return std::move(prefetch.work->file);
}

void DropSoundPrefetches() {
    for (Prefetch& prefetch : Prefetches()) prefetch.work->dropped = true;
    Prefetches().clear();
}
