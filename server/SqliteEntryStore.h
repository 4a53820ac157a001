// Entries in an SQLite database in WAL mode: one connection writes, another reads beside it.
#pragma once
#include <sqlite3.h>

#include <mutex>
#include <string>

#include "server/EntryStore.h"

namespace top10 {

class SqliteEntryStore final : public EntryStore {
public:
    ~SqliteEntryStore() override;
    static std::unique_ptr<SqliteEntryStore> Open(const std::string& path, std::string& error);

    std::vector<AddOutcome> AddEntries(const std::vector<NewEntry>& entries) override;
    std::optional<std::vector<StoredEntry>> BestEntries(int count) override;
    int64_t CountEntries() override;
    bool Healthy() override;

private:
    SqliteEntryStore() = default;

    std::mutex writeMutex_;
    sqlite3* writer_ = nullptr;
    std::mutex readMutex_;
    sqlite3* reader_ = nullptr;
};

}  // namespace top10
