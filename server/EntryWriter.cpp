#include "server/EntryWriter.h"

#include <future>
#include <vector>

namespace top10 {

namespace {
constexpr size_t kMaxBatch = 512;
}  // namespace

EntryWriter::EntryWriter(EntryStore& store, std::function<void()> afterCommit)
    : store_(store), afterCommit_(std::move(afterCommit)), thread_([this] { Run(); }) {}

EntryWriter::~EntryWriter() { Stop(); }

void EntryWriter::Submit(NewEntry entry, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back(Job{std::move(entry), std::move(done)});
            wake_.notify_one();
            return;
        }
    }
    done(AddOutcome::Failed);
}

AddOutcome EntryWriter::Add(NewEntry entry) {
    std::promise<AddOutcome> result;
    std::future<AddOutcome> outcome = result.get_future();
    Submit(std::move(entry), [&result](AddOutcome o) { result.set_value(o); });
    return outcome.get();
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
    for (;;) {
        std::vector<Job> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty() && stopping_) return;
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        std::vector<NewEntry> entries;
        entries.reserve(batch.size());
        for (const Job& job : batch) entries.push_back(job.entry);
        std::vector<AddOutcome> outcomes;
        try {
            outcomes = store_.AddEntries(entries);
        } catch (...) {
        }
        outcomes.resize(batch.size(), AddOutcome::Failed);
        bool kept = false;
        for (AddOutcome o : outcomes) kept = kept || o == AddOutcome::Added;
        if (kept && afterCommit_) afterCommit_();
        for (size_t i = 0; i < batch.size(); ++i) batch[i].done(outcomes[i]);
    }
}

}  // namespace top10
