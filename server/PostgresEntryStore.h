// Entries in a PostgreSQL database that several instances of the service share. The nonces and the
// submission counts for the rate limit live there too, so a replay or a burst is caught whichever
// instance it reaches.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/EntryStore.h"

namespace top10 {

class PgPool;

class PostgresEntryStore final : public EntryStore {
public:
    ~PostgresEntryStore() override;
    // uri: a libpq connection URI. Creates the tables when they are missing.
    static std::unique_ptr<PostgresEntryStore> Open(const std::string& uri, std::string& error);

    std::vector<AddOutcome> AddEntries(const std::vector<NewEntry>& entries) override;
    std::optional<std::vector<StoredEntry>> BestEntries(int count) override;
    int64_t CountEntries() override;
    bool Healthy() override;
    std::unique_ptr<RateLimiter> MakeRateLimiter(int perMinute) override;

private:
    explicit PostgresEntryStore(std::shared_ptr<PgPool> pool) : pool_(std::move(pool)) {}
    std::shared_ptr<PgPool> pool_;
};

// The rate limit counted in the shared database: one row per address holding the times of its recent
// submissions, changed in one atomic statement.
class PostgresRateLimiter final : public RateLimiter {
public:
    PostgresRateLimiter(std::shared_ptr<PgPool> pool, int perMinute);
    bool Allow(const std::string& address) override;
    // nowMicros: microseconds since the Unix epoch. Every instance must keep its clock right (the entries'
    // timestamps are checked against it too).
    bool Allow(const std::string& address, int64_t nowMicros);

private:
    std::shared_ptr<PgPool> pool_;
    int perMinute_;
    std::atomic<int64_t> nextSweep_{0};
};

}  // namespace top10
