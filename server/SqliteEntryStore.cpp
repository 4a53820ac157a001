/*
 * Keeps the top-ten entries in one SQLite file through two connections: a writer, used under
 * writeMutex_, and a read-only reader, used under readMutex_. Both are opened without SQLite's own
 * locking, so these mutexes are what keep each connection to one thread at a time. Open sets WAL
 * and full syncing, creates the schema, adds any missing columns, confirms WAL took effect, then
 * opens the reader and makes the files private. AddEntries claims each entry's nonce in the nonces
 * table before inserting the entry, all in one transaction.
 */
#include "server/SqliteEntryStore.h"

#include <sys/stat.h>

#include <cstdint>

namespace top10 {
namespace {

// The primary key on nonces is what makes a second insert of the same nonce fail with
// SQLITE_CONSTRAINT in AddEntries. The entries_best index matches the ORDER BY of BestEntries.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS entries (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    name        TEXT    NOT NULL,
    points      INTEGER NOT NULL,
    received_at INTEGER NOT NULL,
    address     TEXT    NOT NULL DEFAULT '',
    nonce       TEXT,
    flight_seconds INTEGER NOT NULL DEFAULT -1
);
CREATE INDEX IF NOT EXISTS entries_best ON entries (points DESC, id ASC);
CREATE TABLE IF NOT EXISTS nonces (
    nonce   TEXT    PRIMARY KEY,
    seen_at INTEGER NOT NULL
) WITHOUT ROWID;
)sql";

// Databases made before entries kept their nonce get the column; their older entries have none, and a
// nonce of theirs that comes back is a replay.
constexpr const char* kEntryNonceColumn = "ALTER TABLE entries ADD COLUMN nonce TEXT";
// Serves the lookup in AddEntries of the entry that first used a nonce.
constexpr const char* kEntryNonceIndex = "CREATE INDEX IF NOT EXISTS entries_nonce ON entries (nonce)";

// Owns one prepared statement and finalizes it once, which is why copying is deleted. If prepare
// fails, stmt_ stays null and Ok() is false.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return rc_ == SQLITE_OK && stmt_; }
    sqlite3_stmt* Get() { return stmt_; }
    // Clearing the bindings as well means a reused statement never carries a value over from the
    // previous entry.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the binding.
    void Bind(int i, const std::string& text) { sqlite3_bind_text(stmt_, i, text.data(), int(text.size()), SQLITE_TRANSIENT); }
    void Bind(int i, int64_t value) { sqlite3_bind_int64(stmt_, i, value); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// Drops SQLite's message; callers read sqlite3_errmsg instead.
bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

sqlite3* OpenConnection(const std::string& path, int flags, std::string& error) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves serialization to the store's mutexes.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // A failed open can still allocate a handle, and it must be closed.
        sqlite3_close(db);
        return nullptr;
    }
    // Writers wait for each other (a second process on the same file) instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

}  // namespace

// Open can fail after opening only the writer; closing the null reader is a no-op.
SqliteEntryStore::~SqliteEntryStore() {
    sqlite3_close(reader_);
    sqlite3_close(writer_);
}

std::unique_ptr<SqliteEntryStore> SqliteEntryStore::Open(const std::string& path, std::string& error) {
    std::unique_ptr<SqliteEntryStore> store(new SqliteEntryStore());
    store->writer_ = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (!store->writer_) return nullptr;
    // WAL lets the table be read while entries are written; FULL makes every acknowledged entry survive a
    // crash of the process or the machine.
    char* message = nullptr;
    // On failure sqlite3_exec fills message, which is freed below.
    if (sqlite3_exec(store->writer_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                     &message) != SQLITE_OK ||
        sqlite3_exec(store->writer_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = "cannot prepare database " + path + ": " + (message ? message : sqlite3_errmsg(store->writer_));
        sqlite3_free(message);
        return nullptr;
    }
    bool hasNonce = false;
    {
        Statement columns(store->writer_, "SELECT 1 FROM pragma_table_info('entries') WHERE name = 'nonce'");
        hasNonce = columns.Ok() && sqlite3_step(columns.Get()) == SQLITE_ROW;
    }
    // The index is created even when the column already existed, so older files get it too.
    if ((!hasNonce && !Exec(store->writer_, kEntryNonceColumn)) || !Exec(store->writer_, kEntryNonceIndex)) {
        error = "cannot prepare database " + path + ": " + sqlite3_errmsg(store->writer_);
        return nullptr;
    }
    // A table from before flights were flown again gets the column; its entries stay unverified.
    bool hasFlight = false;
    {
        Statement columns(store->writer_, "SELECT 1 FROM pragma_table_info('entries') WHERE name = 'flight_seconds'");
        hasFlight = columns.Ok() && sqlite3_step(columns.Get()) == SQLITE_ROW;
    }
    if (!hasFlight &&
        !Exec(store->writer_, "ALTER TABLE entries ADD COLUMN flight_seconds INTEGER NOT NULL DEFAULT -1")) {
        error = "cannot prepare database " + path + ": " + sqlite3_errmsg(store->writer_);
        return nullptr;
    }
    {
        // Asking for WAL does not guarantee it; for example, an in-memory database reports
        // "memory". The mode is read back so the reader never runs beside a writer without WAL.
        Statement mode(store->writer_, "PRAGMA journal_mode");
        if (!mode.Ok() || sqlite3_step(mode.Get()) != SQLITE_ROW ||
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(mode.Get(), 0))) != "wal") {
            error = "database " + path + " cannot use write-ahead logging";
            return nullptr;
        }
    }
    // The reader is opened only after the schema and columns exist.
    store->reader_ = OpenConnection(path, SQLITE_OPEN_READONLY, error);
    if (!store->reader_) return nullptr;
    // The entries hold the players' addresses: the file and its log are the service's alone, also when
    // an older version made them readable to all.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string file = path + suffix;
        struct stat st{};
        // Only group or other permission bits trigger chmod. A file that stat cannot find, such as
        // a -shm not yet created, is skipped.
        if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 0077) && ::chmod(file.c_str(), 0600) != 0) {
            error = "cannot make database file " + file + " private (mode 600)";
            return nullptr;
        }
    }
    return store;
}

std::vector<AddOutcome> SqliteEntryStore::AddEntries(const std::vector<NewEntry>& entries) {
    // Every slot starts as Failed. An empty batch returns an empty vector without touching the
    // database.
    std::vector<AddOutcome> outcomes(entries.size(), AddOutcome::Failed);
    if (entries.empty()) return outcomes;
    std::lock_guard lock(writeMutex_);
    Statement nonce(writer_, "INSERT INTO nonces (nonce, seen_at) VALUES (?, ?)");
    Statement entry(writer_, "INSERT INTO entries (name, points, received_at, address, nonce, flight_seconds) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
    Statement earlier(writer_, "SELECT name, points FROM entries WHERE nonce = ? ORDER BY id LIMIT 1");
    // IMMEDIATE takes the write lock at the start, so a second writer waits here under the busy
    // timeout rather than failing partway through the batch.
    if (!nonce.Ok() || !entry.Ok() || !earlier.Ok() || !Exec(writer_, "BEGIN IMMEDIATE")) return outcomes;
    for (size_t i = 0; i < entries.size(); ++i) {
        const NewEntry& e = entries[i];
        nonce.Reset();
        nonce.Bind(1, e.nonce);
        nonce.Bind(2, e.receivedAt);
        int rc = sqlite3_step(nonce.Get());
        // The nonce was already claimed. If an earlier entry with that nonce has the same name and
        // points, the result is Repeat. If it differs, or no entry holds the nonce, the result is
        // Replay.
        if (rc == SQLITE_CONSTRAINT) {
            // The failed statement changed nothing; the other entries of the batch go on.
            earlier.Reset();
            earlier.Bind(1, e.nonce);
            bool same = sqlite3_step(earlier.Get()) == SQLITE_ROW &&
                        SameEntry(e, reinterpret_cast<const char*>(sqlite3_column_text(earlier.Get(), 0)),
                                  sqlite3_column_int64(earlier.Get(), 1));
            outcomes[i] = same ? AddOutcome::Repeat : AddOutcome::Replay;
            continue;
        }
        entry.Reset();
        entry.Bind(1, e.nameUtf8);
        entry.Bind(2, int64_t(e.points));
        entry.Bind(3, e.receivedAt);
        entry.Bind(4, e.address);
        entry.Bind(5, e.nonce);
        entry.Bind(6, int64_t(e.flightSeconds));
        // Any other step result aborts the whole batch. For example, with outcomes Added, Repeat,
        // then a failing third insert, the first insert is rolled back and all three come back
        // Failed.
        if (rc != SQLITE_DONE || sqlite3_step(entry.Get()) != SQLITE_DONE) {
            Exec(writer_, "ROLLBACK");
            return std::vector<AddOutcome>(entries.size(), AddOutcome::Failed);
        }
        outcomes[i] = AddOutcome::Added;
    }
    // No statement is left mid-step when COMMIT runs.
    nonce.Reset();
    entry.Reset();
    earlier.Reset();
    // If COMMIT fails, the rollback keeps the writer from staying inside an open transaction.
    if (!Exec(writer_, "COMMIT")) {
        Exec(writer_, "ROLLBACK");
        return std::vector<AddOutcome>(entries.size(), AddOutcome::Failed);
    }
    return outcomes;
}

std::optional<std::vector<StoredEntry>> SqliteEntryStore::BestEntries(int count) {
    std::vector<StoredEntry> best;
    std::lock_guard lock(readMutex_);
    Statement query(reader_,
                    "SELECT id, name, points, received_at, flight_seconds FROM entries ORDER BY points DESC, id ASC LIMIT ?");
    if (!query.Ok()) return std::nullopt;
    // SQLite treats a negative LIMIT as no limit.
    query.Bind(1, int64_t(count));
    int rc;
    while ((rc = sqlite3_step(query.Get())) == SQLITE_ROW) {
        StoredEntry e;
        e.id = sqlite3_column_int64(query.Get(), 0);
        const unsigned char* name = sqlite3_column_text(query.Get(), 1);
        // A NULL name becomes the empty string.
        e.nameUtf8 = name ? reinterpret_cast<const char*>(name) : "";
        e.points = int32_t(sqlite3_column_int64(query.Get(), 2));
        e.receivedAt = sqlite3_column_int64(query.Get(), 3);
        e.flightSeconds = int32_t(sqlite3_column_int64(query.Get(), 4));
        best.push_back(std::move(e));
    }
    // An error partway through returns nothing rather than a partial list.
    if (rc != SQLITE_DONE) return std::nullopt;
    return best;
}

int64_t SqliteEntryStore::CountEntries() {
    std::lock_guard lock(readMutex_);
    Statement query(reader_, "SELECT count(*) FROM entries");
    // -1 signals that counting failed.
    if (!query.Ok() || sqlite3_step(query.Get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(query.Get(), 0);
}

bool SqliteEntryStore::Healthy() {
    std::lock_guard lock(readMutex_);
    Statement query(reader_, "SELECT 1 FROM entries LIMIT 1");
    if (!query.Ok()) return false;
    int rc = sqlite3_step(query.Get());
    // An empty table still counts as healthy; only a failed read of the table does not.
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

}  // namespace top10
