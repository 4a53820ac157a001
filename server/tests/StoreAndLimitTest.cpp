// The storage and the rate limit without HTTP, on each backend.
#include <gtest/gtest.h>

#include <functional>

#include "server/EntryStore.h"
#include "server/HouseTable.h"
#include "server/PostgresEntryStore.h"
#include "server/tests/PostgresServer.h"
#include "server/RateLimiter.h"
#include "server/tests/ServiceProcess.h"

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
    // A nonce seen before, and one that comes twice in the same batch, keep only the first.
    outcomes = store->AddEntries({Entry("C", 9, "n4"), Entry("D", 5, "n2"), Entry("E", 1, "n4")});
    EXPECT_EQ(outcomes, (std::vector<AddOutcome>{AddOutcome::Added, AddOutcome::Replay, AddOutcome::Replay}));
    EXPECT_EQ(store->CountEntries(), 4);
    auto best = store->BestEntries(3);
    ASSERT_TRUE(best);
    ASSERT_EQ(best->size(), 3u);
    EXPECT_EQ((*best)[0].nameUtf8, "B");
    EXPECT_EQ((*best)[1].nameUtf8, "C");
    EXPECT_EQ((*best)[2].nameUtf8, "A");
    EXPECT_LT((*best)[0].id, (*best)[1].id);
    EXPECT_EQ((*best)[0].receivedAt, 1000);

    // Old nonces are forgotten; fresh ones are kept.
    store->ForgetNoncesBefore(1001);
    EXPECT_EQ(store->AddEntries({Entry("F", 1, "n1")}), std::vector<AddOutcome>{AddOutcome::Added});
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

TEST(RateLimiter, ZeroTurnsTheLimitOff) {
    top10::LocalRateLimiter limiter(0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(limiter.Allow("a"));
}

}  // namespace
