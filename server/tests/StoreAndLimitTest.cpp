// The storage and the rate limit without HTTP, on each backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "server/AddressKey.h"
#include "server/EntryStore.h"
#include "server/HouseTable.h"
#include "server/PostgresEntryStore.h"
#include "tests/common/PostgresServer.h"
#include "server/RateLimiter.h"
#include "tests/common/ServiceProcess.h"

namespace {

using top10::AddOutcome;
using top10::NewEntry;
using top10test::Backend;

NewEntry Entry(std::string name, int32_t points, std::string nonce) {
    return NewEntry{std::move(name), points, 1000, std::move(nonce), "127.0.0.1"};
}

class EntryStore : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::string skip, error;
        location = top10test::FreshDatabase(GetParam(), dir.Path(), skip, error);
        if (!skip.empty()) GTEST_SKIP() << skip;
        ASSERT_FALSE(location.empty()) << error;
        store = top10::OpenEntryStore(location, error);
        ASSERT_TRUE(store) << error;
    }

    top10test::TempDir dir;
    std::string location;
    std::unique_ptr<top10::EntryStore> store;
};

std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "sqlite" : "postgresql";
}
INSTANTIATE_TEST_SUITE_P(SQLite, EntryStore, testing::Values(Backend::SQLite), BackendName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, EntryStore, testing::Values(Backend::PostgreSQL), BackendName);

TEST_P(EntryStore, KeepsEveryEntryAndReadsTheBestWithTiesToTheEarlier) {
    // Same name and points twice: two entries, never an overwrite.
    auto outcomes = store->AddEntries({Entry("A", 5, "n1"), Entry("B", 9, "n2"), Entry("A", 5, "n3")});
    EXPECT_EQ(outcomes, (std::vector<AddOutcome>{AddOutcome::Added, AddOutcome::Added, AddOutcome::Added}));
    // A nonce seen before, and one that comes twice in the same batch, keep only the first: the same entry
    // again is a repeat, another entry under its nonce a replay.
    outcomes = store->AddEntries(
        {Entry("C", 9, "n4"), Entry("D", 5, "n2"), Entry("C", 9, "n4"), Entry("E", 1, "n4"), Entry("B", 9, "n2"),
         Entry("B", 8, "n2")});
    EXPECT_EQ(outcomes, (std::vector<AddOutcome>{AddOutcome::Added, AddOutcome::Replay, AddOutcome::Repeat,
                                                 AddOutcome::Replay, AddOutcome::Repeat, AddOutcome::Replay}));
    EXPECT_EQ(store->CountEntries(), 4);
    auto best = store->BestEntries(3);
    ASSERT_TRUE(best);
    ASSERT_EQ(best->size(), 3u);
    EXPECT_EQ((*best)[0].nameUtf8, "B");
    EXPECT_EQ((*best)[1].nameUtf8, "C");
    EXPECT_EQ((*best)[2].nameUtf8, "A");
    EXPECT_LT((*best)[0].id, (*best)[1].id);
    EXPECT_EQ((*best)[0].receivedAt, 1000);
    EXPECT_TRUE(store->Healthy());
}

// Names travel as data whatever they hold, also where the backend quotes them.
TEST_P(EntryStore, NamesWithQuotesBracesAndBackslashesComeBackUnchanged) {
    const std::vector<std::string> names = {"a\"b", "c\\d", "{e,f}", "NULL", " g ", "'h'; DROP TABLE entries;--",
                                            "M\xC3\xBCller \xE2\x82\xAC", "\\\"", ","};
    std::vector<NewEntry> batch;
    for (size_t i = 0; i < names.size(); ++i)
        batch.push_back(Entry(names[i], int32_t(100 - i), "q" + std::to_string(i)));
    EXPECT_EQ(store->AddEntries(batch), std::vector<AddOutcome>(names.size(), AddOutcome::Added));
    auto best = store->BestEntries(int(names.size()));
    ASSERT_TRUE(best);
    std::vector<std::string> back;
    for (const auto& e : *best) back.push_back(e.nameUtf8);
    EXPECT_EQ(back, names);
}

TEST_P(EntryStore, StaysReadableWhenOpenedAgain) {
    ASSERT_EQ(store->AddEntries({Entry("A", 5, "n1")}), std::vector<AddOutcome>{AddOutcome::Added});
    std::string error;
    auto again = top10::OpenEntryStore(location, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->CountEntries(), 1);
    EXPECT_EQ(again->AddEntries({Entry("B", 5, "n1")}), std::vector<AddOutcome>{AddOutcome::Replay});
    EXPECT_EQ(again->AddEntries({Entry("A", 5, "n1")}), std::vector<AddOutcome>{AddOutcome::Repeat});
    EXPECT_EQ(again->CountEntries(), 1);
}

// A database from before entries kept their nonce: it opens, its entries stay, a nonce it knew comes back
// as a replay, and new entries are told apart as usual.
TEST_P(EntryStore, DatabaseWithoutEntryNoncesIsTakenOver) {
    store.reset();
    const bool sqlite = GetParam() == Backend::SQLite;
    std::filesystem::remove(location);
    const std::string id = sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    const std::string old =
        "DROP TABLE IF EXISTS entries; DROP TABLE IF EXISTS nonces; DROP TABLE IF EXISTS submission_counts;"
        "CREATE TABLE entries (id " + id + ", name text NOT NULL, points integer NOT NULL, "
        "received_at bigint NOT NULL, address text NOT NULL DEFAULT '');"
        "CREATE TABLE nonces (nonce text PRIMARY KEY, seen_at bigint NOT NULL);"
        "INSERT INTO entries (name, points, received_at) VALUES ('Alt', 7, 900);"
        "INSERT INTO nonces (nonce, seen_at) VALUES ('old1', 900);" +
        (sqlite ? "" : "CREATE UNLOGGED TABLE submission_counts (address text PRIMARY KEY, recent bigint[] NOT NULL, "
                       "allowed boolean NOT NULL);");
    ASSERT_TRUE(top10test::ExecuteSql(location, old));
    std::string error;
    store = top10::OpenEntryStore(location, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->AddEntries({Entry("Alt", 7, "old1"), Entry("Neu", 8, "new1")}),
              (std::vector<AddOutcome>{AddOutcome::Replay, AddOutcome::Added}));
    EXPECT_EQ(store->AddEntries({Entry("Neu", 8, "new1")}), std::vector<AddOutcome>{AddOutcome::Repeat});
    EXPECT_EQ(top10test::ReadStoredRows(location), (std::vector<top10test::StoredRow>{{"Alt", 7}, {"Neu", 8}}));
}

// An empty store gets ten house rows a beginner can beat, once; a store with an entry gets none.
TEST_P(EntryStore, HouseTableFillsAnEmptyStoreOnceAndNothingElse) {
    std::string error;
    EXPECT_EQ(top10::SeedHouseTableIfEmpty(*store, 1000, error), 10) << error;
    auto best = store->BestEntries(20);
    ASSERT_TRUE(best);
    ASSERT_EQ(best->size(), 10u);
    for (size_t i = 0; i < best->size(); ++i) {
        const auto& row = (*best)[i];
        EXPECT_FALSE(row.nameUtf8.empty());
        EXPECT_GT(row.points, 0) << row.nameUtf8;
        EXPECT_LE(row.points, 50) << row.nameUtf8;
        if (i > 0) {
            EXPECT_LT(row.points, (*best)[i - 1].points) << "ties would hide the order";
        }
    }
    // Again, and from a second opening of the same database as a second instance would: nothing more.
    EXPECT_EQ(top10::SeedHouseTableIfEmpty(*store, 2000, error), 0);
    auto again = top10::OpenEntryStore(location, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(top10::SeedHouseTableIfEmpty(*again, 2000, error), 0);
    EXPECT_EQ(store->CountEntries(), 10);

    top10test::TempDir otherDir;
    std::string skip;
    std::string other = top10test::FreshDatabase(GetParam(), otherDir.Path(), skip, error);
    ASSERT_FALSE(other.empty()) << error;
    auto played = top10::OpenEntryStore(other, error);
    ASSERT_TRUE(played) << error;
    ASSERT_EQ(played->AddEntries({Entry("Erste", 3, "p1")}), std::vector<AddOutcome>{AddOutcome::Added});
    EXPECT_EQ(top10::SeedHouseTableIfEmpty(*played, 1000, error), 0);
    EXPECT_EQ(played->CountEntries(), 1);
}

TEST(OpenEntryStore, ReportsLocationsItCannotOpen) {
    std::string error;
    EXPECT_FALSE(top10::OpenEntryStore("/nonexistent-folder/x/t.db", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(top10::OpenEntryStore("", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // Nothing listens on port 1.
    EXPECT_FALSE(top10::OpenEntryStore("postgresql://top10@127.0.0.1:1/top10", error));
    EXPECT_NE(error.find("cannot connect to PostgreSQL"), std::string::npos) << error;
}

TEST(LocationForLog, HidesPasswords) {
    const std::pair<const char*, const char*> cases[] = {
        {"/var/lib/top10d/top10.db", "/var/lib/top10d/top10.db"},
        {"postgresql://top10d@db.example.org/top10", "postgresql://top10d@db.example.org/top10"},
        {"postgresql://top10d:s3cret@db:5432/top10", "postgresql://top10d:***@db:5432/top10"},
        {"postgres://u:p%40ss@db/top10?sslmode=require", "postgres://u:***@db/top10?sslmode=require"},
        {"postgresql://db/top10?user=u&password=s3cret&sslmode=require",
         "postgresql://db/top10?user=u&password=***&sslmode=require"},
    };
    for (auto& [location, logged] : cases) EXPECT_EQ(top10::LocationForLog(location), logged) << location;
}

// The same sliding window whichever keeps the count; with the shared one, two instances (two stores on
// one database) share it.
class RateLimit : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::SQLite) {
            auto limiter = std::make_shared<top10::LocalRateLimiter>(10);
            auto start = top10::LocalRateLimiter::Clock::now();
            allow = [limiter, start](const std::string& address, int second) {
                return limiter->Allow(address, start + std::chrono::seconds(second));
            };
            return;
        }
        std::string skip, error;
        std::string location = top10test::FreshDatabase(GetParam(), dir.Path(), skip, error);
        if (!skip.empty()) GTEST_SKIP() << skip;
        ASSERT_FALSE(location.empty()) << error;
        for (auto& store : stores) {
            store = top10::OpenEntryStore(location, error);
            ASSERT_TRUE(store) << error;
        }
        std::shared_ptr<top10::RateLimiter> limiters[] = {stores[0]->MakeRateLimiter(10),
                                                          stores[1]->MakeRateLimiter(10)};
        auto turn = std::make_shared<int>(0);
        const int64_t start = 1'700'000'000'000'000;
        allow = [limiters, turn, start](const std::string& address, int second) {
            auto* shared = dynamic_cast<top10::PostgresRateLimiter*>(limiters[(*turn)++ % 2].get());
            return shared && shared->Allow(address, start + int64_t(second) * 1'000'000);
        };
    }

    top10test::TempDir dir;
    std::unique_ptr<top10::EntryStore> stores[2];
    std::function<bool(const std::string&, int)> allow;
};
INSTANTIATE_TEST_SUITE_P(SQLite, RateLimit, testing::Values(Backend::SQLite), BackendName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, RateLimit, testing::Values(Backend::PostgreSQL), BackendName);

TEST_P(RateLimit, AllowsTenPerMinuteAndAddress) {
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(allow("a", i)) << i;
    EXPECT_FALSE(allow("a", 30));
    EXPECT_TRUE(allow("b", 30));
    // The window slides: the first attempt drops out after sixty seconds, and refusals did not count.
    EXPECT_TRUE(allow("a", 60));
    EXPECT_FALSE(allow("a", 60));
    EXPECT_TRUE(allow("a", 61));
    EXPECT_FALSE(allow("a", 61));
    // Quiet for a minute: a full allowance again.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(allow("a", 200)) << i;
    EXPECT_FALSE(allow("a", 200));
}

// An address quiet for a minute is forgotten; the table never holds more than its bound, and while it is
// full of active addresses a new one is refused, not let through uncounted.
TEST(RateLimiter, MemoryIsBounded) {
    top10::LocalRateLimiter limiter(10, 1000);
    const auto start = top10::LocalRateLimiter::Clock::now();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.Allow("a" + std::to_string(i), start));
    EXPECT_EQ(limiter.CountedAddresses(), 1000u);
    EXPECT_FALSE(limiter.Allow("late", start + std::chrono::seconds(30)));
    EXPECT_TRUE(limiter.Allow("a1", start + std::chrono::seconds(30)));
    // A minute on, the quiet ones are gone and newcomers get in.
    EXPECT_TRUE(limiter.Allow("late", start + std::chrono::seconds(61)));
    EXPECT_EQ(limiter.CountedAddresses(), 2u);  // a1 and late
    for (int i = 0; i < 5000; ++i) limiter.Allow("b" + std::to_string(i), start + std::chrono::seconds(200 + i / 100));
    EXPECT_LE(limiter.CountedAddresses(), 1000u);
}

TEST(AddressKey, CountsAnIPv6AddressByItsSlash64) {
    const std::pair<const char*, const char*> cases[] = {
        {"203.0.113.5", "203.0.113.5"},
        {"2001:db8:1:2:aa:bb:cc:dd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:DB8:1:2:ffff::", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::ffff:198.51.100.7", "198.51.100.7"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    for (auto& [address, key] : cases) EXPECT_EQ(top10::AddressKey(address), key) << address;
}

TEST(RateLimiter, ZeroTurnsTheLimitOff) {
    top10::LocalRateLimiter limiter(0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(limiter.Allow("a"));
}

}  // namespace
