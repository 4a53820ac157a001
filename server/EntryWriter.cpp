#include "server/EntryWriter.h"

#include <chrono>
#include <ctime>
#include <future>
#include <vector>

#include "common/top10/Top10Wire.h"

namespace top10 {

struct EntryWriter::Job {
    NewEntry entry;
    std::promise<AddOutcome> done;
};

namespace {
constexpr size_t kMaxBatch = 512;
// A nonce must outlive every timestamp that could still be accepted with it.
constexpr int64_t kNonceMemorySeconds = 3 * kMaxClockSkewSeconds;
}  // namespace

EntryWriter::EntryWriter(EntryStore& store, std::function<void()> afterCommit)
    : store_(store), afterCommit_(std::move(afterCommit)), thread_([this] { Run(); }) {}

EntryWriter::~EntryWriter() { Stop(); }

AddOutcome EntryWriter::Add(NewEntry entry) {
    Job job{std::move(entry), {}};
    std::future<AddOutcome> result = job.done.get_future();
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return AddOutcome::Failed;
        queue_.push_back(&job);
    }
    wake_.notify_one();
    return result.get();
}

void EntryWriter::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void EntryWriter::Run() {
    auto lastPrune = std::chrono::steady_clock::now() - std::chrono::hours(1);
    for (;;) {
        std::vector<Job*> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(60), [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty() && stopping_) return;
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(queue_.front());
                queue_.pop_front();
            }
        }
        if (std::chrono::steady_clock::now() - lastPrune > std::chrono::minutes(1)) {
            store_.ForgetNoncesBefore(int64_t(std::time(nullptr)) - kNonceMemorySeconds);
            lastPrune = std::chrono::steady_clock::now();
        }
        if (batch.empty()) continue;

        std::vector<NewEntry> entries;
        entries.reserve(batch.size());
        for (Job* job : batch) entries.push_back(job->entry);
        std::vector<AddOutcome> outcomes;
        try {
            outcomes = store_.AddEntries(entries);
        } catch (...) {
        }
        outcomes.resize(batch.size(), AddOutcome::Failed);
        bool kept = false;
        for (AddOutcome o : outcomes) kept = kept || o == AddOutcome::Added;
        if (kept && afterCommit_) afterCommit_();
        for (size_t i = 0; i < batch.size(); ++i) batch[i]->done.set_value(outcomes[i]);
    }
}

}  // namespace top10
