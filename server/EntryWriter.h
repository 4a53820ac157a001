// Group commit: submissions that arrive while a transaction is being made durable wait together and go
// into the next one, so a hundred clients cost a few disk flushes, not a hundred.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "server/EntryStore.h"

namespace top10 {

class EntryWriter {
public:
    using Done = std::function<void(AddOutcome)>;
    // afterCommit runs on the writer's thread after every transaction that kept something, before any of
    // its entries is answered.
    EntryWriter(EntryStore& store, std::function<void()> afterCommit);
    ~EntryWriter();
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;

    // Queues the entry; done runs once, on the writer's thread, when the entry is durable (Added), was
    // stored before (Repeat, Replay) or could not be kept (Failed; at once when the writer has stopped).
    void Submit(NewEntry entry, Done done);
    // Blocks until the entry's outcome is known.
    AddOutcome Add(NewEntry entry);
    // Writes what is queued, then refuses further entries.
    void Stop();

private:
    struct Job {
        NewEntry entry;
        Done done;
    };
    void Run();

    EntryStore& store_;
    std::function<void()> afterCommit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace top10
