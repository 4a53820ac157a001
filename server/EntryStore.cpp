#include "server/EntryStore.h"

#include "server/PostgresEntryStore.h"
#include "server/SqliteEntryStore.h"

namespace top10 {

bool SameEntry(const NewEntry& entry, std::string_view storedName, int64_t storedPoints) {
    return entry.nameUtf8 == storedName && int64_t(entry.points) == storedPoints;
}

std::unique_ptr<RateLimiter> EntryStore::MakeRateLimiter(int perMinute) {
    return std::make_unique<LocalRateLimiter>(perMinute);
}

namespace {
bool IsPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}
}  // namespace

std::unique_ptr<EntryStore> OpenEntryStore(const std::string& location, std::string& error) {
    if (IsPostgresLocation(location)) return PostgresEntryStore::Open(location, error);
    std::string path = location.rfind("sqlite:", 0) == 0 ? location.substr(7) : location;
    if (path.empty()) {
        error = "no database path given";
        return nullptr;
    }
    return SqliteEntryStore::Open(path, error);
}

std::string LocationForLog(const std::string& location) {
    if (!IsPostgresLocation(location)) return location;
    std::string out = location;
    // postgresql://user:secret@host/db
    size_t scheme = out.find("://") + 3;
    size_t authorityEnd = out.find_first_of("/?", scheme);
    if (authorityEnd == std::string::npos) authorityEnd = out.size();
    size_t at = out.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= scheme) {
        size_t colon = out.find(':', scheme);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
    // ...?password=secret&...
    for (size_t at = out.find("password=", scheme); at != std::string::npos; at = out.find("password=", at + 1)) {
        if (at == 0 || (out[at - 1] != '?' && out[at - 1] != '&')) continue;
        size_t value = at + 9, end = out.find('&', value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

}  // namespace top10
