// Two instances of the service on one PostgreSQL database, as behind a load balancer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "tests/common/PostgresServer.h"
#include "common/top10/ServiceDefaults.h"
#include "tests/common/ServiceProcess.h"
#include "common/top10/Top10Wire.h"

namespace {

using top10test::ServiceProcess;
using top10test::StoredRow;
using top10test::TempDir;

// Each call signs with the current time and a fresh nonce, so two calls with the same name and
// points give two distinct entries, while sending one body twice is a repeat.
std::string SignedBody(const std::string& nameUtf8, int64_t points) {
    return top10::EncodeEntryForm(
        top10::SignEntry(kTop10SigningKey, nameUtf8, points, std::time(nullptr), top10::MakeNonce()));
}

// 0 stands for no response at all, such as a refused connection or a read timeout, so callers only
// compare the status.
int Post(httplib::Client& client, const std::string& body, const httplib::Headers& headers = {}) {
    auto res = client.Post(std::string(top10::kEntriesPath), headers, body, "application/x-www-form-urlencoded");
    return res ? res->status : 0;
}

// A failed or non-200 fetch gives a text no table can equal, so comparisons with the expected
// table fail instead of passing on an empty body.
std::string TableText(int port) {
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get(std::string(top10::kTablePath));
    return res && res->status == 200 ? res->body : "<no table>";
}

class PostgreSQLInstances : public testing::Test {
protected:
    // FreshDatabase fills skip when no PostgreSQL server can be used; both services then get the
    // same database location, each with its own folder.
    void StartBoth(const std::vector<std::string>& args) {
        std::string skip, error;
        const std::string database =
            top10test::FreshDatabase(top10test::Backend::PostgreSQL, dirs[0].Path(), skip, error);
        if (!skip.empty()) GTEST_SKIP() << skip;
        ASSERT_FALSE(database.empty()) << error;
        for (int i = 0; i < 2; ++i) {
            services[i] = std::make_unique<ServiceProcess>(dirs[i].Path(), database);
            // An ASSERT inside this helper only returns from the helper, so each test checks
            // IsSkipped and HasFatalFailure right after calling it.
            ASSERT_TRUE(services[i]->Start(args)) << services[i]->Log();
        }
    }

    // Declared before services, so the processes are destroyed first and their folders are removed
    // afterwards.
    TempDir dirs[2];
    std::unique_ptr<ServiceProcess> services[2];
};

TEST_F(PostgreSQLInstances, KeepEveryAcknowledgedEntryThroughACrashOfTheDatabaseAndGoOn) {
    StartBoth({"--rate-limit", "0"});
    if (IsSkipped() || HasFatalFailure()) return;
    std::atomic<bool> run{true};
    std::atomic<int> acknowledgedCount{0};
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::vector<std::thread> senders;
    // Eight senders, four on each instance; each name k{s}-{n} is unique, so every acknowledged
    // name must appear once in the store.
    for (int s = 0; s < 8; ++s) {
        senders.emplace_back([&, s] {
            httplib::Client mine("127.0.0.1", services[s % 2]->Port());
            mine.set_read_timeout(15);
            for (int n = 0; run; ++n) {
                std::string name = "k" + std::to_string(s) + "-" + std::to_string(n);
                // Only a 201 counts as acknowledged; any other status, 0 included, is neither
                // recorded nor retried with the same body.
                if (Post(mine, SignedBody(name, n)) == 201) {
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(name);
                    ++acknowledgedCount;
                } else {
                    // Refused while the database is away: a player's game would show the reason and stop.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        });
    }
    auto waitFor = [&](int count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (acknowledgedCount < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return acknowledgedCount >= count;
    };
    bool before = waitFor(200);
    std::string error;
    // The database crashes while the senders keep posting; entries acknowledged before the crash
    // must still be stored afterwards.
    bool restarted = top10test::PostgresServer::Get().server->CrashAndRestart(error);
    // Both instances take entries again, without a restart of their own.
    bool after = restarted && waitFor(acknowledgedCount + 200);
    // The senders are stopped and joined before any ASSERT, because a failing ASSERT returns and
    // destroying a joinable std::thread ends the process.
    run = false;
    for (auto& t : senders) t.join();
    ASSERT_TRUE(before);
    ASSERT_TRUE(restarted) << error;
    EXPECT_TRUE(after);

    std::set<std::string> stored;
    for (const StoredRow& row : top10test::ReadStoredRows(services[0]->Database())) stored.insert(row.name);
    for (const std::string& name : acknowledged) EXPECT_TRUE(stored.count(name)) << name << " was acknowledged";
    for (auto& service : services) {
        httplib::Client client("127.0.0.1", service->Port());
        EXPECT_EQ(Post(client, SignedBody("Danach", 100000)), 201);
        // 100000 points are above any n the senders reached, so "Danach" leads the table. "100000"
        // plus a tab plus "Danach" is 6 + 1 + 6 = 13 characters. After the second post both
        // leading rows match it.
        EXPECT_EQ(TableText(service->Port()).substr(0, 13), "100000\tDanach");
    }
}

TEST_F(PostgreSQLInstances, ShareOneTableUnderLoadAndKnowRepeatsOnTheOther) {
    StartBoth({"--rate-limit", "0"});
    if (IsSkipped() || HasFatalFailure()) return;
    constexpr int kClients = 100, kEach = 20;
    std::atomic<int> accepted{0}, repeatsAnswered{0}, repeatsSent{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Half the clients reach one instance, half the other; every fifth entry is sent again to the
            // instance the client does not use, which answers that it is stored.
            httplib::Client mine("127.0.0.1", services[c % 2]->Port());
            httplib::Client other("127.0.0.1", services[(c + 1) % 2]->Port());
            mine.set_read_timeout(30);
            other.set_read_timeout(30);
            for (int n = 0; n < kEach; ++n) {
                // points = n * 100 + c is unique over all 2000 entries, 0 through 1999, and the
                // name encodes c and n again; for example, client 7's entry 3 is 307 with name
                // "p7-3".
                int points = n * kClients + c;
                const std::string body = SignedBody("p" + std::to_string(c) + "-" + std::to_string(n), points);
                if (Post(mine, body) == 201) ++accepted;
                // n = 0, 5, 10 and 15 give four repeats per client, 400 in all. Each must get a
                // 200 from the other instance because the shared database already holds the entry.
                if (n % 5 == 0) {
                    ++repeatsSent;
                    if (Post(other, body) == 200) ++repeatsAnswered;
                }
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(accepted, kClients * kEach);
    EXPECT_EQ(repeatsAnswered, repeatsSent);

    // Both serve the same table; an instance rebuilds it within a second of the other's last entry.
    std::string expected;
    // The top ten are 1999 down to 1990, each rebuilt into its name; for example, 1999 gives
    // "1999\tp99-19".
    for (int points = kClients * kEach - 1; points >= kClients * kEach - 10; --points)
        expected += std::to_string(points) + "\tp" + std::to_string(points % kClients) + "-" +
                    std::to_string(points / kClients) + "\n";
    // Up to three seconds, polling every 100 ms, for both instances to rebuild their table after
    // the last entry.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((TableText(services[0]->Port()) != expected || TableText(services[1]->Port()) != expected) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(TableText(services[0]->Port()), expected);
    EXPECT_EQ(TableText(services[1]->Port()), expected);

    for (auto& service : services) {
        // Terminate gives the waitpid status, so a clean stop means a normal exit with status 0
        // for each instance.
        int status = service->Terminate();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::vector<StoredRow> stored = top10test::ReadStoredRows(services[0]->Database());
    // Exactly 2000 rows means no repeat was stored a second time, and the set of points below
    // confirms there are no duplicates.
    ASSERT_EQ(stored.size(), size_t(kClients * kEach));
    std::set<int> points;
    for (const StoredRow& row : stored) {
        EXPECT_EQ(row.name, "p" + std::to_string(row.points % kClients) + "-" + std::to_string(row.points / kClients));
        points.insert(row.points);
    }
    EXPECT_EQ(points.size(), size_t(kClients * kEach));
}

TEST_F(PostgreSQLInstances, KeepOneOfTwoCopiesOfAnEntrySentToBothAtOnce) {
    StartBoth({"--rate-limit", "0"});
    if (IsSkipped() || HasFatalFailure()) return;
    constexpr int kEntries = 20;
    std::vector<std::string> bodies;
    for (int i = 0; i < kEntries; ++i) bodies.push_back(SignedBody("R" + std::to_string(i), i));
    std::atomic<int> ready{0}, accepted{0}, repeats{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 2 * kEntries; ++i) {
        senders.emplace_back([&, i] {
            // Even i go to the first instance and odd i to the second, and both of a pair send
            // bodies[i / 2], so each entry reaches both instances.
            httplib::Client mine("127.0.0.1", services[i % 2]->Port());
            mine.set_read_timeout(15);
            // Connected first, then all at once.
            mine.Get(std::string(top10::kHealthPath));
            ++ready;
            while (ready < 2 * kEntries) std::this_thread::yield();
            int status = Post(mine, bodies[size_t(i / 2)]);
            if (status == 201) ++accepted;
            if (status == 200) ++repeats;
        });
    }
    for (auto& t : senders) t.join();
    // Each pair must end with one 201 and one 200, leaving exactly 20 stored rows.
    EXPECT_EQ(accepted, kEntries);
    EXPECT_EQ(repeats, kEntries);
    EXPECT_EQ(top10test::ReadStoredRows(services[0]->Database()).size(), size_t(kEntries));
}

TEST_F(PostgreSQLInstances, HoldTheRateLimitPerAddressTogether) {
    // The trusted proxy is the loopback address the tests connect from, so X-Forwarded-For sets
    // the client address, and the default limit of 10 per minute applies.
    StartBoth({"--trusted-proxy", "127.0.0.1"});
    if (IsSkipped() || HasFatalFailure()) return;
    httplib::Client first("127.0.0.1", services[0]->Port()), second("127.0.0.1", services[1]->Port());
    httplib::Client* both[] = {&first, &second};

    // One player taking turns between the instances gets ten through, not twenty.
    const httplib::Headers player{{"X-Forwarded-For", "203.0.113.5"}};
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Post(*both[i % 2], SignedBody("P" + std::to_string(i), i), player), 201) << i;
    // The 11th and 12th posts from the same address are refused on either instance, because the
    // count is shared through the database.
    EXPECT_EQ(Post(first, SignedBody("P10", 10), player), 429);
    EXPECT_EQ(Post(second, SignedBody("P11", 11), player), 429);

    // Twenty at once from another, spread over both: exactly ten are counted in.
    std::atomic<int> accepted{0}, refused{0};
    std::vector<std::thread> burst;
    // Twenty concurrent posts from a second address alternate between instances; the shared count
    // must let exactly ten through.
    for (int i = 0; i < 20; ++i) {
        burst.emplace_back([&, i] {
            httplib::Client mine("127.0.0.1", services[i % 2]->Port());
            int status = Post(mine, SignedBody("B" + std::to_string(i), i), {{"X-Forwarded-For", "198.51.100.9"}});
            if (status == 201) ++accepted;
            if (status == 429) ++refused;
        });
    }
    for (auto& t : burst) t.join();
    EXPECT_EQ(accepted, 10);
    EXPECT_EQ(refused, 10);

    // Others are not held back.
    EXPECT_EQ(Post(second, SignedBody("Q", 1), {{"X-Forwarded-For", "192.0.2.1"}}), 201);
    // 10 from the first player, 10 from the burst and 1 from the third address make 21 stored
    // rows.
    EXPECT_EQ(top10test::ReadStoredRows(services[0]->Database()).size(), 21u);
}

}  // namespace
