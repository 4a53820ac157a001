#include "server/PostgresEntryStore.h"

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace top10 {
namespace {

// Several instances may start at once on a fresh database; this lock lets one of them create the tables.
constexpr int64_t kSchemaLock = 0x746f70313064;  // "top10d"

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS entries (
    id          bigint  GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name        text    NOT NULL,
    points      integer NOT NULL,
    received_at bigint  NOT NULL,
    address     text    NOT NULL DEFAULT '',
    flight_seconds integer NOT NULL DEFAULT -1
);
CREATE INDEX IF NOT EXISTS entries_best ON entries (points DESC, id ASC);
-- Entries stored before they kept their nonce have none; a nonce of theirs that comes back is a replay.
ALTER TABLE entries ADD COLUMN IF NOT EXISTS nonce text;
CREATE INDEX IF NOT EXISTS entries_nonce ON entries (nonce);
CREATE TABLE IF NOT EXISTS nonces (
    nonce   text   PRIMARY KEY,
    seen_at bigint NOT NULL
);
-- Lost after a crash of the database, which only forgives a minute of submissions; in exchange a count
-- costs no disk flush.
CREATE UNLOGGED TABLE IF NOT EXISTS submission_counts (
    address text     PRIMARY KEY,
    recent  bigint[] NOT NULL,
    allowed boolean  NOT NULL
);
)sql";

// The entries stored before under the nonces of a batch that were not fresh.
constexpr const char* kEarlierEntries = R"sql(
SELECT DISTINCT ON (nonce) nonce, name, points FROM entries WHERE nonce = ANY($1::text[]) ORDER BY nonce, id
)sql";

// One statement, so one transaction and one flush, for a whole batch. Nonces are claimed in sorted order,
// so that two instances claiming the same ones wait for each other instead of deadlocking; a nonce that
// is already there (or comes twice in the batch) keeps its entry out. Gives the batch positions (from 1)
// of the entries it kept.
constexpr const char* kAddBatch = R"sql(
WITH batch AS (
    SELECT * FROM unnest($1::text[], $2::integer[], $3::bigint[], $4::text[], $5::text[], $6::integer[])
        WITH ORDINALITY AS b(name, points, received_at, nonce, address, flight_seconds, position)
), fresh AS (
    INSERT INTO nonces (nonce, seen_at)
    SELECT nonce, received_at FROM batch ORDER BY nonce
    ON CONFLICT (nonce) DO NOTHING
    RETURNING nonce
), firsts AS (
    SELECT DISTINCT ON (nonce) * FROM batch WHERE nonce IN (SELECT nonce FROM fresh) ORDER BY nonce, position
), added AS (
    INSERT INTO entries (name, points, received_at, address, nonce, flight_seconds)
    SELECT name, points, received_at, address, nonce, flight_seconds FROM firsts ORDER BY position
)
SELECT position FROM firsts
)sql";

// The row of an address is locked while its recent times are counted and the new one is added, so two
// instances cannot both let the eleventh submission through.
constexpr const char* kCountSubmission = R"sql(
INSERT INTO submission_counts AS c (address, recent, allowed) VALUES ($1, ARRAY[$2::bigint], true)
ON CONFLICT (address) DO UPDATE SET
    allowed = (SELECT count(*) FROM unnest(c.recent) t WHERE t > $2::bigint - 60000000) < $3::integer,
    recent = ARRAY(SELECT t FROM unnest(c.recent) t WHERE t > $2::bigint - 60000000 ORDER BY t) ||
             CASE WHEN (SELECT count(*) FROM unnest(c.recent) t WHERE t > $2::bigint - 60000000) < $3::integer
                  THEN ARRAY[$2::bigint] ELSE '{}'::bigint[] END
RETURNING allowed
)sql";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result Exec(PGconn* conn, const char* sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    return Result(PQexecParams(conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0), &PQclear);
}

bool Ok(const Result& r) {
    ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string Message(PGconn* conn) {
    std::string text = PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A text array literal: every element quoted, so that commas, braces and quotes in names stay data.
std::string TextArray(const std::vector<const std::string*>& items) {
    std::string out = "{";
    for (const std::string* item : items) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char c : *item) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

template <typename Number>
std::string NumberArray(const std::vector<Number>& items) {
    std::string out = "{";
    for (Number n : items) {
        if (out.size() > 1) out += ',';
        out += std::to_string(n);
    }
    return out + "}";
}

int64_t Integer(const PGresult* r, int row, int column) {
    return std::strtoll(PQgetvalue(r, row, column), nullptr, 10);
}

}  // namespace

// A few connections shared by the service's threads; a broken one is reconnected when it is next taken,
// so the service goes on after the database restarts.
class PgPool {
public:
    static constexpr size_t kMaxConnections = 8;

    explicit PgPool(std::string uri) : uri_(std::move(uri)) {}
    ~PgPool() {
        for (PGconn* c : idle_) PQfinish(c);
    }

    class Lease {
    public:
        Lease(PgPool* pool, PGconn* conn) : pool_(pool), conn_(conn) {}
        Lease(Lease&& other) noexcept : pool_(other.pool_), conn_(other.conn_) { other.conn_ = nullptr; }
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (conn_) pool_->Release(conn_);
        }
        PGconn* get() const { return conn_; }
        explicit operator bool() const { return conn_ != nullptr; }

    private:
        PgPool* pool_;
        PGconn* conn_;
    };

    // A working connection, or an empty lease (with the reason in error) when the database cannot be
    // reached.
    Lease Acquire(std::string* error = nullptr) {
        PGconn* conn = nullptr;
        {
            std::unique_lock lock(mutex_);
            freed_.wait(lock, [this] { return !idle_.empty() || open_ < kMaxConnections; });
            if (!idle_.empty()) {
                conn = idle_.back();
                idle_.pop_back();
            } else {
                ++open_;
            }
        }
        if (!conn) conn = Connect(error);
        if (!conn) Forget();
        return Lease(this, conn);
    }

    // One statement that may safely run twice: when the connection turns out broken (the database was
    // restarted since it was last used), it runs again on another one.
    Result Run(const char* sql, const std::vector<std::string>& params = {}) {
        for (size_t attempt = 0; attempt <= kMaxConnections; ++attempt) {
            Lease conn = Acquire();
            if (!conn) break;
            Result result = Exec(conn.get(), sql, params);
            if (Ok(result) || PQstatus(conn.get()) == CONNECTION_OK) return result;
        }
        return Result(nullptr, &PQclear);
    }

    // A connection that answered just now. For a statement that must not run twice: a connection that
    // broke while it lay idle is found out before the statement is sent, not after.
    Lease AcquireAnswering() {
        for (size_t attempt = 0; attempt <= kMaxConnections; ++attempt) {
            Lease conn = Acquire();
            if (!conn || Ok(Exec(conn.get(), "SELECT 1")) || PQstatus(conn.get()) == CONNECTION_OK) return conn;
        }
        return Lease(this, nullptr);
    }

private:
    PGconn* Connect(std::string* error) {
        // Defaults first: whatever the URI says wins.
        const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {"5", "top10d", uri_.c_str(), nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 1);
        if (conn && PQstatus(conn) == CONNECTION_OK && Prepare(conn)) return conn;
        if (error) *error = conn ? Message(conn) : "out of memory";
        PQfinish(conn);
        return nullptr;
    }

    // A client gives up on a submission after a few seconds; a statement waiting much longer only holds a
    // worker. An entry is acknowledged only once its commit is flushed, whatever the database's default.
    static bool Prepare(PGconn* conn) {
        PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
        return Ok(Exec(conn, "SET statement_timeout = '10s'")) &&
               Ok(Exec(conn, "SELECT set_config('synchronous_commit', 'on', false) "
                             "WHERE current_setting('synchronous_commit') = 'off'"));
    }

    void Release(PGconn* conn) {
        // A connection left inside a transaction (a statement cut short) is not handed out again.
        if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE) {
            PQfinish(conn);
            Forget();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(conn);
        }
        freed_.notify_one();
    }

    void Forget() {
        {
            std::lock_guard lock(mutex_);
            --open_;
        }
        freed_.notify_one();
    }

    std::string uri_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<PGconn*> idle_;
    size_t open_ = 0;
};

PostgresEntryStore::~PostgresEntryStore() = default;

std::unique_ptr<PostgresEntryStore> PostgresEntryStore::Open(const std::string& uri, std::string& error) {
    auto pool = std::make_shared<PgPool>(uri);
    std::string reason;
    PgPool::Lease conn = pool->Acquire(&reason);
    if (!conn) {
        error = "cannot connect to PostgreSQL: " + reason;
        return nullptr;
    }
    // Tables made by an owner earlier are used as they are: the service's role needs no right to create.
    Result missing = Exec(conn.get(),
                          "SELECT to_regclass('entries') IS NULL OR to_regclass('nonces') IS NULL OR "
                          "to_regclass('submission_counts') IS NULL OR NOT EXISTS (SELECT 1 FROM "
                          "information_schema.columns WHERE table_schema = current_schema() AND "
                          "table_name = 'entries' AND column_name = 'nonce')");
    if (!Ok(missing) || PQntuples(missing.get()) != 1) {
        error = "cannot read the PostgreSQL database: " + Message(conn.get());
        return nullptr;
    }
    if (std::string(PQgetvalue(missing.get(), 0, 0)) == "t") {
        bool made = Ok(Exec(conn.get(), "BEGIN")) &&
                    Ok(Exec(conn.get(), "SELECT pg_advisory_xact_lock($1)", {std::to_string(kSchemaLock)}));
        // PQexec, not PQexecParams: the schema is several statements.
        made = made && Ok(Result(PQexec(conn.get(), kSchema), &PQclear)) && Ok(Exec(conn.get(), "COMMIT"));
        if (!made) {
            error = "cannot create the tables in PostgreSQL: " + Message(conn.get());
            Exec(conn.get(), "ROLLBACK");
            return nullptr;
        }
    }
    // A table from before flights were flown again gets the column; its entries stay unverified.
    Result column = Exec(conn.get(),
                         "SELECT count(*) FROM information_schema.columns WHERE table_name = 'entries' AND "
                         "column_name = 'flight_seconds' AND table_schema = current_schema()");
    bool hasColumn = Ok(column) && PQntuples(column.get()) == 1 && std::string(PQgetvalue(column.get(), 0, 0)) != "0";
    if (!hasColumn &&
        !Ok(Exec(conn.get(), "ALTER TABLE entries ADD COLUMN IF NOT EXISTS flight_seconds integer NOT NULL DEFAULT -1"))) {
        error = "cannot add the flight column in PostgreSQL: " + Message(conn.get());
        return nullptr;
    }
    return std::unique_ptr<PostgresEntryStore>(new PostgresEntryStore(std::move(pool)));
}

std::vector<AddOutcome> PostgresEntryStore::AddEntries(const std::vector<NewEntry>& entries) {
    std::vector<AddOutcome> outcomes(entries.size(), AddOutcome::Failed);
    if (entries.empty()) return outcomes;
    PgPool::Lease conn = pool_->AcquireAnswering();
    if (!conn) return outcomes;

    std::vector<const std::string*> names, nonces, addresses;
    std::vector<int32_t> points, seconds;
    std::vector<int64_t> times;
    for (const NewEntry& e : entries) {
        names.push_back(&e.nameUtf8);
        nonces.push_back(&e.nonce);
        addresses.push_back(&e.address);
        points.push_back(e.points);
        times.push_back(e.receivedAt);
        seconds.push_back(e.flightSeconds);
    }
    Result kept = Exec(conn.get(), kAddBatch,
                       {TextArray(names), NumberArray(points), NumberArray(times), TextArray(nonces),
                        TextArray(addresses), NumberArray(seconds)});
    // Failed, the whole statement left nothing behind. (Had the connection broken during the commit, the
    // batch may be kept though reported failed: the client sends again with the same nonce and is told it
    // was stored.)
    if (!Ok(kept)) return outcomes;
    std::vector<bool> added(entries.size(), false);
    for (int row = 0; row < PQntuples(kept.get()); ++row) {
        int64_t position = Integer(kept.get(), row, 0);
        if (position >= 1 && size_t(position) <= outcomes.size()) added[size_t(position - 1)] = true;
    }
    std::vector<const std::string*> seen;
    for (size_t i = 0; i < entries.size(); ++i) {
        outcomes[i] = added[i] ? AddOutcome::Added : AddOutcome::Replay;
        if (!added[i]) seen.push_back(&entries[i].nonce);
    }
    if (seen.empty()) return outcomes;
    // The batch is committed; a repeat is told from a replay by what was stored under its nonce.
    Result earlier = Exec(conn.get(), kEarlierEntries, {TextArray(seen)});
    if (!Ok(earlier)) return outcomes;
    for (int row = 0; row < PQntuples(earlier.get()); ++row) {
        std::string_view nonce = PQgetvalue(earlier.get(), row, 0);
        for (size_t i = 0; i < entries.size(); ++i)
            if (!added[i] && entries[i].nonce == nonce &&
                SameEntry(entries[i], PQgetvalue(earlier.get(), row, 1), Integer(earlier.get(), row, 2)))
                outcomes[i] = AddOutcome::Repeat;
    }
    return outcomes;
}

std::optional<std::vector<StoredEntry>> PostgresEntryStore::BestEntries(int count) {
    Result rows = pool_->Run("SELECT id, name, points, received_at, flight_seconds FROM entries ORDER BY points DESC, id ASC "
                             "LIMIT $1",
                             {std::to_string(count)});
    if (!Ok(rows)) return std::nullopt;
    std::vector<StoredEntry> best;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
        StoredEntry e;
        e.id = Integer(rows.get(), row, 0);
        e.nameUtf8 = PQgetvalue(rows.get(), row, 1);
        e.points = int32_t(Integer(rows.get(), row, 2));
        e.receivedAt = Integer(rows.get(), row, 3);
        e.flightSeconds = int32_t(Integer(rows.get(), row, 4));
        best.push_back(std::move(e));
    }
    return best;
}

int64_t PostgresEntryStore::CountEntries() {
    Result count = pool_->Run("SELECT count(*) FROM entries");
    return Ok(count) && PQntuples(count.get()) == 1 ? Integer(count.get(), 0, 0) : -1;
}

bool PostgresEntryStore::Healthy() {
    return Ok(pool_->Run("SELECT 1 FROM entries LIMIT 1"));
}

std::unique_ptr<RateLimiter> PostgresEntryStore::MakeRateLimiter(int perMinute) {
    return std::make_unique<PostgresRateLimiter>(pool_, perMinute);
}

PostgresRateLimiter::PostgresRateLimiter(std::shared_ptr<PgPool> pool, int perMinute)
    : pool_(std::move(pool)), perMinute_(perMinute) {}

bool PostgresRateLimiter::Allow(const std::string& address) {
    using namespace std::chrono;
    return Allow(address, duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

bool PostgresRateLimiter::Allow(const std::string& address, int64_t nowMicros) {
    if (perMinute_ <= 0) return true;
    // Addresses quiet for a minute are dropped now and then.
    int64_t sweep = nextSweep_.load();
    if (nowMicros >= sweep && nextSweep_.compare_exchange_strong(sweep, nowMicros + 60000000))
        pool_->Run("DELETE FROM submission_counts WHERE recent[cardinality(recent)] <= $1::bigint - 60000000",
                   {std::to_string(nowMicros)});
    Result allowed = pool_->Run(kCountSubmission, {address, std::to_string(nowMicros), std::to_string(perMinute_)});
    // Without the database no entry can be kept anyway; the submission fails there with its own reason.
    if (!Ok(allowed) || PQntuples(allowed.get()) != 1) return true;
    return std::string(PQgetvalue(allowed.get(), 0, 0)) == "t";
}

}  // namespace top10
