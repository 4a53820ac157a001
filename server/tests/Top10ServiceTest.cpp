// The service through its real HTTP server on loopback, on each storage backend.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <thread>

#include "server/tests/PostgresServer.h"
#include "common/top10/ServiceDefaults.h"
#include "server/tests/ServiceProcess.h"
#include "common/top10/Top10Wire.h"

namespace {

using top10test::Backend;
using top10test::ServiceProcess;
using top10test::StoredRow;
using top10test::TempDir;

std::string SignedBody(const std::string& nameUtf8, int64_t points, int64_t timestamp = std::time(nullptr),
                       std::string_view key = kTop10SigningKey) {
    return top10::EncodeEntryForm(top10::SignEntry(key, nameUtf8, points, timestamp, top10::MakeNonce()));
}

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct Answer {
    int status = 0;
    std::string body;
};

Answer Post(httplib::Client& client, const std::string& body,
            const httplib::Headers& headers = {}) {
    auto res = client.Post(std::string(top10::kEntriesPath), headers, body, "application/x-www-form-urlencoded");
    return res ? Answer{res->status, res->body} : Answer{};
}

std::string TableText(httplib::Client& client) {
    auto res = client.Get(std::string(top10::kTablePath));
    return res && res->status == 200 ? res->body : "<no table>";
}

class Top10Service : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::string skip, error;
        std::string database = top10test::FreshDatabase(GetParam(), dir.Path(), skip, error);
        if (!skip.empty()) GTEST_SKIP() << skip;
        ASSERT_FALSE(database.empty()) << error;
        service = std::make_unique<ServiceProcess>(dir.Path(), database);
    }

    void StartService(std::vector<std::string> args = {"--rate-limit", "0"}) {
        ASSERT_TRUE(service->Start(args)) << service->Log();
        client = std::make_unique<httplib::Client>("127.0.0.1", service->Port());
        client->set_read_timeout(10);
    }

    TempDir dir;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<httplib::Client> client;
};

std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "sqlite" : "postgresql";
}
INSTANTIATE_TEST_SUITE_P(SQLite, Top10Service, testing::Values(Backend::SQLite), BackendName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, Top10Service, testing::Values(Backend::PostgreSQL), BackendName);

TEST_P(Top10Service, TableListsTheTenBestBestFirstWithTiesToTheEarlierEntry) {
    StartService();
    const std::pair<const char*, int> sent[] = {
        {"Anna", 50}, {"Bert", 70}, {"Cora", 50}, {"Dirk", 90}, {"Emil", 10}, {"Finn", 70},
        {"Gabi", 30}, {"Hans", 50}, {"Ines", 20}, {"Jan", 5},   {"Kai", 60},  {"Lena", 10}};
    for (auto& [name, points] : sent) ASSERT_EQ(Post(*client, SignedBody(name, points)).status, 201) << name;

    auto res = client->Get(std::string(top10::kTablePath));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_FALSE(res->get_header_value("Date").empty());  // clients set their clock by it
    EXPECT_EQ(res->body,
              "90\tDirk\n70\tBert\n70\tFinn\n60\tKai\n50\tAnna\n50\tCora\n50\tHans\n30\tGabi\n20\tIne"
              "s\n10\tEmil\n");

    // One log line per request, none lost or merged.
    service->Terminate();
    const std::string log = service->Log();
    size_t posts = 0;
    for (size_t at = 0; (at = log.find("POST /skarvel3d/entries 201", at)) != std::string::npos; ++at) ++posts;
    EXPECT_EQ(posts, std::size(sent));
}

TEST_P(Top10Service, NamesAreStoredMaskedAndServedAsUtf8) {
    StartService();
    ASSERT_EQ(Post(*client, SignedBody("M\xC3\xBCller", 30)).status, 201);
    // A client that skips the game's filter gets the same masking.
    ASSERT_EQ(Post(*client, SignedBody("Saukuh \xC3\x84rger", 20)).status, 201);
    EXPECT_EQ(TableText(*client), "30\tM\xC3\xBCller\n20\t****** \xC3\x84rger\n");
}

// Asked for, the house table shows on the first visit, stays once over restarts and is beaten like any entry;
// without the option a new table stays empty.
TEST_P(Top10Service, HouseTableFillsANewTableOnceWhenAsked) {
    StartService();
    EXPECT_EQ(TableText(*client), "");
    service->Terminate();

    StartService({"--rate-limit", "0", "--house-table"});
    const std::string table = TableText(*client);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 10) << table;
    ASSERT_EQ(Post(*client, SignedBody("Neuling", 51)).status, 201);
    EXPECT_EQ(TableText(*client).rfind("51\tNeuling\n", 0), 0u) << TableText(*client);
    service->Terminate();

    StartService({"--rate-limit", "0", "--house-table"});
    EXPECT_EQ(top10test::ReadStoredRows(service->Database()).size(), 11u);
    EXPECT_NE(service->Log().find("house rows"), std::string::npos) << service->Log();
}

TEST_P(Top10Service, HundredConcurrentClientsLoseNoneOfTwoThousandEntries) {
    StartService();
    constexpr int kClients = 100, kEach = 20;
    std::atomic<int> accepted{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client mine("127.0.0.1", service->Port());
            mine.set_read_timeout(30);
            for (int n = 0; n < kEach; ++n) {
                // Points are distinct, so the expected table does not depend on the order of arrival.
                int points = n * kClients + c;
                if (Post(mine, SignedBody("p" + std::to_string(c) + "-" + std::to_string(n), points)).status == 201)
                    ++accepted;
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(accepted, kClients * kEach);

    std::string expected;
    for (int points = kClients * kEach - 1; points >= kClients * kEach - 10; --points)
        expected += std::to_string(points) + "\tp" + std::to_string(points % kClients) + "-" +
                    std::to_string(points / kClients) + "\n";
    EXPECT_EQ(TableText(*client), expected);

    // A clean stop on SIGTERM, and every entry in the file.
    int status = service->Terminate();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(service->Log().find("stopped"), std::string::npos);
    std::vector<StoredRow> stored = top10test::ReadStoredRows(service->Database());
    ASSERT_EQ(stored.size(), size_t(kClients * kEach));
    std::set<int> points;
    for (const StoredRow& row : stored) {
        EXPECT_EQ(row.name, "p" + std::to_string(row.points % kClients) + "-" + std::to_string(row.points / kClients));
        points.insert(row.points);
    }
    EXPECT_EQ(points.size(), size_t(kClients * kEach));
}

struct BadInput {
    const char* what;
    std::string body;
    int status;
    const char* reason;
};

TEST_P(Top10Service, BadInputIsRefusedWithAReasonAndNothingIsStored) {
    StartService();
    const int64_t now = std::time(nullptr);
    auto tampered = [&] {
        std::string body = SignedBody("Tolm", 40);
        body.replace(body.find("points=40"), 9, "points=41");
        return body;
    };
    auto badSignatureDigit = [&] {
        std::string body = SignedBody("Tolm", 40);
        char& last = body.back();
        last = last == '0' ? '1' : '0';
        return body;
    };
    auto unsignedForm = [&](const std::string& fields) {
        return fields + "&ts=" + std::to_string(now) + "&nonce=" + top10::MakeNonce() + "&sig=" + std::string(64, 'a');
    };
    const BadInput cases[] = {
        {"empty body", "", 400, "Anfrage ung\xC3\xBCltig"},
        {"not a form", "\x01\x02\xFF garbage", 400, "Anfrage ung\xC3\xBCltig"},
        {"signature missing", "name=Tolm&points=40&ts=" + std::to_string(now) + "&nonce=" + top10::MakeNonce(), 400,
         "Anfrage ung\xC3\xBCltig"},
        {"unknown field", SignedBody("Tolm", 40) + "&admin=1", 400, "Anfrage ung\xC3\xBCltig"},
        {"field twice", SignedBody("Tolm", 40) + "&points=50", 400, "Anfrage ung\xC3\xBCltig"},
        {"points not a number", unsignedForm("name=Tolm&points=12abc"), 400, "Anfrage ung\xC3\xBCltig"},
        {"broken escape", unsignedForm("name=%G1&points=1"), 400, "Anfrage ung\xC3\xBCltig"},
        {"signature of other values", tampered(), 403, "Signatur ung\xC3\xBCltig"},
        {"signature digit changed", badSignatureDigit(), 403, "Signatur ung\xC3\xBCltig"},
        {"other key", SignedBody("Tolm", 40, now, "not-the-game-key-0123456789"), 403, "Signatur ung\xC3\xBCltig"},
        {"timestamp too old", SignedBody("Tolm", 40, now - 11 * 60), 403, "Zeitstempel ung\xC3\xBCltig"},
        {"timestamp ahead", SignedBody("Tolm", 40, now + 11 * 60), 403, "Zeitstempel ung\xC3\xBCltig"},
        {"name empty", SignedBody("", 40), 422, "Name fehlt"},
        {"name of 21", SignedBody("ABCDEFGHIJKLMNOPQRSTU", 40), 422, "Name zu lang"},
        {"name of 21 umlauts", SignedBody(Repeat("\xC3\xA4", 21), 40), 422, "Name zu lang"},
        {"name outside Windows-1252", SignedBody("Tolm\xE6\x97\xA5", 40), 422, "Name ung\xC3\xBCltig"},
        {"name of broken UTF-8", SignedBody("Tolm\xC3(", 40), 422, "Name ung\xC3\xBCltig"},
        {"name with overlong UTF-8", SignedBody("Tolm\xC0\xAF", 40), 422, "Name ung\xC3\xBCltig"},
        {"name with tab", SignedBody("To\tlm", 40), 422, "Name ung\xC3\xBCltig"},
        {"name with newline", SignedBody("Tolm\n99\tX", 40), 422, "Name ung\xC3\xBCltig"},
        {"name with NUL", SignedBody(std::string("To\0lm", 5), 40), 422, "Name ung\xC3\xBCltig"},
        {"name with DEL", SignedBody("Tolm\x7F", 40), 422, "Name ung\xC3\xBCltig"},
        {"name with C1 control", SignedBody("Tolm\xC2\x81", 40), 422, "Name ung\xC3\xBCltig"},
        {"points below 0", SignedBody("Tolm", -1), 422, "Punktzahl ung\xC3\xBCltig"},
        {"points above the bound", SignedBody("Tolm", top10::kMaxPoints + 1), 422, "Punktzahl ung\xC3\xBCltig"},
        {"points beyond 32 bits", SignedBody("Tolm", 99999999999LL), 422, "Punktzahl ung\xC3\xBCltig"},
        {"body over 4 KiB", SignedBody("Tolm", 40) + "&pad=" + std::string(4200, 'x'), 413, "Anfrage zu gro\xC3\x9F"},
    };
    for (const BadInput& c : cases) {
        Answer answer = Post(*client, c.body);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(answer.body, std::string(c.reason) + "\n") << c.what;
    }
    EXPECT_EQ(TableText(*client), "");
    service->Terminate();
    EXPECT_TRUE(top10test::ReadStoredRows(service->Database()).empty());
}

TEST_P(Top10Service, ReplayedEntryIsRefusedAndKeptOnce) {
    StartService();
    const std::string body = SignedBody("Tolm", 40);
    EXPECT_EQ(Post(*client, body).status, 201);
    Answer again = Post(*client, body);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body, "Eintrag bereits gesendet\n");

    // The nonces outlive a restart.
    service->Terminate();
    ASSERT_TRUE(service->Start({"--rate-limit", "0"}));
    httplib::Client fresh("127.0.0.1", service->Port());
    EXPECT_EQ(Post(fresh, body).status, 409);
    EXPECT_EQ(TableText(fresh), "40\tTolm\n");
}

TEST_P(Top10Service, NameOfTwentyUmlautsIsAccepted) {
    StartService();
    const std::string name = Repeat("\xC3\xB6", 20);  // 40 bytes of UTF-8, 20 characters
    EXPECT_EQ(Post(*client, SignedBody(name, 7)).status, 201);
    EXPECT_EQ(Post(*client, SignedBody("Null", 0)).status, 201);
    EXPECT_EQ(Post(*client, SignedBody("Max", top10::kMaxPoints)).status, 201);
    EXPECT_EQ(TableText(*client), std::to_string(top10::kMaxPoints) + "\tMax\n7\t" + name + "\n0\tNull\n");
}

TEST_P(Top10Service, MoreThanTenSubmissionsAMinuteFromOneAddressAreRefused) {
    StartService({"--trusted-proxy", "127.0.0.1"});
    const httplib::Headers player{{"X-Forwarded-For", "203.0.113.5"}};
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Post(*client, SignedBody("P" + std::to_string(i), i), player).status, 201);
    Answer refused = Post(*client, SignedBody("P10", 10), player);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, "Zu viele Einsendungen\n");
    // Another player behind the same proxy is not held back.
    EXPECT_EQ(Post(*client, SignedBody("Q", 1), {{"X-Forwarded-For", "10.0.0.7, 203.0.113.6"}}).status, 201);
    service->Terminate();
    EXPECT_EQ(top10test::ReadStoredRows(service->Database()).size(), 11u);
}

TEST_P(Top10Service, OtherRequestsGetGermanAnswers) {
    StartService();
    auto health = client->Get(std::string(top10::kHealthPath));
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
    auto missing = client->Get("/skarvel3d/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "Nicht gefunden\n");
    auto wrongMethod = client->Get(std::string(top10::kEntriesPath));
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);
}

TEST_P(Top10Service, KillDuringSubmissionsKeepsEveryAcknowledgedEntry) {
    StartService();
    std::atomic<bool> run{true};
    std::atomic<int> acknowledgedCount{0};
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::vector<std::thread> senders;
    for (int s = 0; s < 8; ++s) {
        senders.emplace_back([&, s] {
            httplib::Client mine("127.0.0.1", service->Port());
            mine.set_read_timeout(5);
            for (int n = 0; run; ++n) {
                std::string name = "k" + std::to_string(s) + "-" + std::to_string(n);
                if (Post(mine, SignedBody(name, n)).status == 201) {
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(name);
                    ++acknowledgedCount;
                }
            }
        });
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (acknowledgedCount < 300 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    service->KillHard();
    run = false;
    for (auto& t : senders) t.join();
    ASSERT_GE(acknowledged.size(), 300u);

    EXPECT_EQ(top10test::IntegrityCheck(service->Database()), "ok");
    std::set<std::string> stored;
    for (const StoredRow& row : top10test::ReadStoredRows(service->Database())) stored.insert(row.name);
    for (const std::string& name : acknowledged) EXPECT_TRUE(stored.count(name)) << name << " was acknowledged";
    EXPECT_GE(stored.size(), acknowledged.size());

    // The service opens the file again and goes on.
    ASSERT_TRUE(service->Start({"--rate-limit", "0"}));
    httplib::Client fresh("127.0.0.1", service->Port());
    EXPECT_EQ(Post(fresh, SignedBody("Danach", 1)).status, 201);
}

TEST(Top10ServiceStart, RefusesABusyPortAndAMissingKey) {
    TempDir dir;
    ServiceProcess first(dir.Path());
    ASSERT_TRUE(first.Start());
    std::string command = std::string(TOP10D_PATH) + " --listen 127.0.0.1:" + std::to_string(first.Port()) +
                          " --db " + (dir.Path() / "other.db").string() + " --key-file " +
                          first.KeyFile().string() + " 2>/dev/null";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    command = std::string(TOP10D_PATH) + " --listen 127.0.0.1:0 --db " + (dir.Path() / "other.db").string() +
              " --key-file " + (dir.Path() / "missing.key").string() + " 2>/dev/null";
    status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

TEST(Top10ServiceStart, ReportsADatabaseItCannotReachWithoutItsPassword) {
    TempDir dir;
    // Nothing listens on port 1: the connection is refused at once.
    ServiceProcess service(dir.Path(), "postgresql://top10:secret-word@127.0.0.1:1/top10");
    EXPECT_FALSE(service.Start());
    const std::string log = service.Log();
    EXPECT_NE(log.find("cannot connect to PostgreSQL"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret-word"), std::string::npos) << log;
}

// The page as a browser builds it: names are text, never markup.
TEST_P(Top10Service, PageShowsNamesAsTextInChromium) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    StartService();
    for (const char* name : {"<script>alert(1)", "<b>Fe</b>&amp;", "\"Tolm'<i>", "M\xC3\xBCller"})
        ASSERT_EQ(Post(*client, SignedBody(name, 10)).status, 201) << name;

    TempDir profile;
    const std::string command = "chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
                                "--disable-component-update --disable-sync --no-first-run --user-data-dir=" +
                                profile.Path().string() + " --dump-dom " + service->BaseUrl() +
                                std::string(top10::kPagePath) + " 2>/dev/null";
    std::string dom;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) dom.append(buffer, n);
        pclose(pipe);
    }
    ASSERT_NE(dom.find("<table id=\"top10\">"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<script"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<b>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<i>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("&lt;script&gt;alert(1)"), std::string::npos) << dom;
    EXPECT_NE(dom.find("&lt;b&gt;Fe&lt;/b&gt;&amp;amp;"), std::string::npos) << dom;
    EXPECT_NE(dom.find("\"Tolm'&lt;i&gt;"), std::string::npos) << dom;
    EXPECT_NE(dom.find("M\xC3\xBCller"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<th>Platz</th>"), std::string::npos) << dom;
}

}  // namespace
