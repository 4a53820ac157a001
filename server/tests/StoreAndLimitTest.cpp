// The storage and the rate limit without HTTP.
#include <gtest/gtest.h>

#include "RateLimiter.h"
#include "ServiceProcess.h"
#include "SqliteEntryStore.h"

namespace {

using top10::AddOutcome;
using top10::NewEntry;

NewEntry Entry(std::string name, int32_t points, std::string nonce) {
    return NewEntry{std::move(name), points, 1000, std::move(nonce), "127.0.0.1"};
}

TEST(SqliteEntryStore, KeepsEveryEntryAndReadsTheBestWithTiesToTheEarlier) {
    top10test::TempDir dir;
    std::string error;
    auto store = top10::OpenEntryStore((dir.Path() / "t.db").string(), error);
    ASSERT_TRUE(store) << error;
    // Same name and points twice: two entries, never an overwrite.
    auto outcomes = store->AddEntries({Entry("A", 5, "n1"), Entry("B", 9, "n2"), Entry("A", 5, "n3")});
    EXPECT_EQ(outcomes, (std::vector<AddOutcome>{AddOutcome::Added, AddOutcome::Added, AddOutcome::Added}));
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

    // Old nonces are forgotten; fresh ones are kept.
    store->ForgetNoncesBefore(1001);
    EXPECT_EQ(store->AddEntries({Entry("F", 1, "n1")}), std::vector<AddOutcome>{AddOutcome::Added});
}

TEST(SqliteEntryStore, ReportsLocationsItCannotOpen) {
    std::string error;
    EXPECT_FALSE(top10::OpenEntryStore("/nonexistent-folder/x/t.db", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(top10::OpenEntryStore("postgresql://localhost/top10", error));
    EXPECT_NE(error.find("PostgreSQL"), std::string::npos);
}

TEST(RateLimiter, AllowsTenPerMinuteAndAddress) {
    top10::RateLimiter limiter(10);
    auto start = top10::RateLimiter::Clock::now();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(limiter.Allow("a", start + std::chrono::seconds(i)));
    EXPECT_FALSE(limiter.Allow("a", start + std::chrono::seconds(30)));
    EXPECT_TRUE(limiter.Allow("b", start + std::chrono::seconds(30)));
    // The window slides: the first attempt drops out after sixty seconds, and refusals did not count.
    EXPECT_TRUE(limiter.Allow("a", start + std::chrono::seconds(60)));
    EXPECT_FALSE(limiter.Allow("a", start + std::chrono::seconds(60)));
    EXPECT_TRUE(top10::RateLimiter(0).Allow("a"));
}

}  // namespace
