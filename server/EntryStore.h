// Where accepted entries are kept. Every entry is an insert, never an overwrite; the table is read as the
// best entries, ties going to the earlier one. A backend is chosen by the --db location.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/RateLimiter.h"

namespace top10 {

// An entry taken without a flight to fly again (the operator's --accept-unverified).
inline constexpr int32_t kUnverified = -1;

struct NewEntry {
    std::string nameUtf8;  // already checked and masked
    int32_t points = 0;
    int64_t receivedAt = 0;  // seconds since the Unix epoch
    std::string nonce;
    std::string address;  // the sender, for the operator
    int32_t flightSeconds = kUnverified;  // the length of the flight the service flew again
};

struct StoredEntry {
    int64_t id = 0;  // rises with every insert: a smaller id is the earlier entry
    std::string nameUtf8;
    int32_t points = 0;
    int64_t receivedAt = 0;
    int32_t flightSeconds = kUnverified;
    bool Verified() const { return flightSeconds >= 0; }
};

// Whether an entry is the one stored before under its nonce: everything the player signed that is stored.
bool SameEntry(const NewEntry& entry, std::string_view storedName, int64_t storedPoints);

enum class AddOutcome {
    Added,
    Repeat,  // the same entry (nonce, name and points) was stored before: a retry whose answer was lost
    Replay,  // the nonce was stored before with another entry
    Failed,
};

class EntryStore {
public:
    virtual ~EntryStore() = default;
    // Keeps the entries and their nonces in one durable transaction. An entry whose nonce was seen before
    // is left out (Repeat or Replay); if the transaction fails, nothing is kept and every outcome is Failed.
    // Nonces are kept for good: a retry may come back whenever the player tries again.
    virtual std::vector<AddOutcome> AddEntries(const std::vector<NewEntry>& entries) = 0;
    // Best first; among equal points the earlier entry first.
    // Nothing when the store cannot be read.
    virtual std::optional<std::vector<StoredEntry>> BestEntries(int count) = 0;
    virtual int64_t CountEntries() = 0;
    virtual bool Healthy() = 0;
    // The submission limit per address. A store that several instances share counts there, so that the
    // limit holds whichever instance a player reaches; by default each process counts for itself.
    virtual std::unique_ptr<RateLimiter> MakeRateLimiter(int perMinute);
};

// "PATH" or "sqlite:PATH" opens (and creates) an SQLite database; "postgresql://..." (or "postgres://...",
// a libpq connection URI) opens a PostgreSQL database that several instances may share, creating the
// tables when they are missing. Nothing, with a message in error, when the location cannot be opened.
std::unique_ptr<EntryStore> OpenEntryStore(const std::string& location, std::string& error);

// The location as it may be logged: a password in it is replaced by "***".
std::string LocationForLog(const std::string& location);

}  // namespace top10
