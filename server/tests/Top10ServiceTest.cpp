// The service through its real HTTP server on loopback, on each storage backend.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/top10/ServiceDefaults.h"
#include "common/top10/Top10Wire.h"
#include "tests/common/PostgresServer.h"
#include "tests/common/ServiceProcess.h"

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

size_t Count(const std::string& text, std::string_view piece) {
    size_t count = 0;
    for (size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++count;
    return count;
}

// A plain TCP connection to the service from a chosen loopback address; -1 when it cannot connect.
int Connect(int port, const char* from = "127.0.0.1") {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    remote.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the service ended the connection within the time: end of stream or reset, not just no answer.
bool ClosedWithin(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, milliseconds) > 0) {
        char buffer[512];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
    return false;
}

// Sends a request on a plain connection and reads the status code of the answer; 0 for none.
int StatusOn(int fd, const std::string& request) {
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return 0;
    pollfd p{fd, POLLIN, 0};
    char buffer[1024];
    if (poll(&p, 1, 10000) <= 0) return 0;
    ssize_t n = recv(fd, buffer, sizeof buffer - 1, 0);
    if (n < 12) return 0;
    return std::atoi(buffer + 9);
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
        {"body over the limit", SignedBody("Tolm", 40) + "&pad=" + std::string(top10::kMaxEntryBodyBytes, 'x'), 413,
         "Anfrage zu gro\xC3\x9F"},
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

// The game sends an entry again when the answer to it was lost: the repeat is told it is stored, and the
// score takes one row. Another entry under a nonce already used is a replay.
TEST_P(Top10Service, RepeatedEntryIsAnsweredAsStoredAndKeptOnce) {
    StartService();
    const std::string nonce = top10::MakeNonce();
    const int64_t now = std::time(nullptr);
    auto signedWith = [&](const std::string& name, int64_t points, int64_t timestamp) {
        return top10::EncodeEntryForm(top10::SignEntry(kTop10SigningKey, name, points, timestamp, nonce));
    };
    EXPECT_EQ(Post(*client, signedWith("Tolm", 40, now)).status, 201);
    Answer again = Post(*client, signedWith("Tolm", 40, now));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, "OK\n");
    // A retry signs again with a later time; it is the same entry.
    EXPECT_EQ(Post(*client, signedWith("Tolm", 40, now + 5)).status, 200);
    Answer other = Post(*client, signedWith("Tolm", 41, now));
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.body, "Eintrag bereits gesendet\n");
    EXPECT_EQ(Post(*client, signedWith("Nicht Tolm", 40, now)).status, 409);

    // The nonces outlive a restart.
    service->Terminate();
    ASSERT_TRUE(service->Start({"--rate-limit", "0"}));
    httplib::Client fresh("127.0.0.1", service->Port());
    EXPECT_EQ(Post(fresh, signedWith("Tolm", 40, now)).status, 200);
    EXPECT_EQ(Post(fresh, signedWith("Tolm", 39, now)).status, 409);
    EXPECT_EQ(TableText(fresh), "40\tTolm\n");
    service->Terminate();
    EXPECT_EQ(top10test::ReadStoredRows(service->Database()), (std::vector<StoredRow>{{"Tolm", 40}}));
}

// Characters that show nothing cannot hide a masked word; the empty name and the box's default "Name"
// are entered as the game sends them, and the page shows an empty name as "(ohne Namen)".
TEST_P(Top10Service, InvisibleCharactersAreRemovedBeforeTheMaskAndEmptyNamesAreEntered) {
    StartService();
    const std::pair<std::string, int> sent[] = {
        {"Ar\xC2\xADsch", 90},                    // soft hyphen
        {"S\xE2\x80\x8B" "au", 80},              // zero-width space
        {"\xE2\x80\x8Fkuh\xE2\x80\xAE", 70},  // direction marks
        {"\xEF\xBB\xBFMax\xE2\x81\xA0", 60},  // byte order mark, word joiner
        {"", 50},
        {"Name", 40},
        {"\xE2\x80\x8D", 30},  // nothing but a zero-width joiner: the empty name
    };
    for (auto& [name, points] : sent) EXPECT_EQ(Post(*client, SignedBody(name, points)).status, 201) << points;
    EXPECT_EQ(TableText(*client), "90\t*****\n80\t***\n70\t***\n60\tMax\n50\t\n40\tName\n30\t\n");

    // Stored before this rule, such a name is still shown cleaned and masked.
    service->Terminate();
    ASSERT_TRUE(top10test::ExecuteSql(service->Database(),
                                      "INSERT INTO entries (name, points, received_at) VALUES "
                                      "('Schw\xC2\xAD" "ein', 95, 1), ('\xE2\x80\x8B', 20, 1)"));
    ASSERT_TRUE(service->Start({"--rate-limit", "0"}));
    httplib::Client fresh("127.0.0.1", service->Port());
    EXPECT_EQ(TableText(fresh).substr(0, 11), "95\t*******\n");
    auto page = fresh.Get(std::string(top10::kPagePath));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("Schw"), std::string::npos);
    EXPECT_EQ(page->body.find("\xC2\xAD"), std::string::npos);
    EXPECT_EQ(Count(page->body, "\xE2\x80"), Count(page->body, "\xE2\x80\x93")) << "only the title's dashes";
    EXPECT_EQ(Count(page->body, ">(ohne Namen)</td>"), 3u);
    EXPECT_NE(page->body.find(">Name</td>"), std::string::npos);
}

// A compressed body is refused on its head alone, before the body is read: nothing is expanded.
TEST_P(Top10Service, CompressedOrOversizedBodiesAreRefusedUnread) {
    StartService();
    const std::string body = SignedBody("Tolm", 40);
    for (const char* encoding : {"br", "gzip", "deflate", "zstd", "GZIP, br"}) {
        Answer answer = Post(*client, body, {{"Content-Encoding", encoding}});
        EXPECT_EQ(answer.status, 415) << encoding;
        EXPECT_EQ(answer.body, "Komprimierte Anfragen werden nicht angenommen\n") << encoding;
    }
    EXPECT_EQ(Post(*client, body, {{"Content-Encoding", "identity"}}).status, 201);
    // A length over the cap is refused on its head too.
    httplib::Client raw("127.0.0.1", service->Port());
    auto big = raw.Post(std::string(top10::kEntriesPath), std::string(top10::kMaxEntryBodyBytes + 1, 'x'),
                        "application/x-www-form-urlencoded");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(TableText(*client), "40\tTolm\n");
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

// The key signs entries: a key file every user can read stops the start, with the reason. The database
// and its log are the service's alone, also when an older version left them readable to all.
TEST(Top10ServiceStart, RefusesAKeyOthersCanReadAndKeepsTheDatabasePrivate) {
    TempDir dir;
    ServiceProcess service(dir.Path());
    ASSERT_TRUE(service.Start());
    service.Terminate();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st{};
        if (stat((service.Database() + suffix).c_str(), &st) != 0) continue;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
    chmod(service.Database().c_str(), 0644);
    chmod(service.KeyFile().c_str(), 0644);
    const std::string command = std::string(TOP10D_PATH) + " --listen 127.0.0.1:0 --db " + service.Database() +
                                " --key-file " + service.KeyFile().string() + " 2>" +
                                (dir.Path() / "refused.log").string();
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::ifstream logFile(dir.Path() / "refused.log");
    std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("can be read or changed by every user"), std::string::npos) << log;
    EXPECT_NE(log.find("chmod 600"), std::string::npos) << log;

    chmod(service.KeyFile().c_str(), 0640);  // a group may share it
    ASSERT_TRUE(service.Start());
    service.Terminate();
    struct stat st{};
    ASSERT_EQ(stat(service.Database().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A connection that sends its request a line at a time loses it at the deadline, however busy it keeps it.
TEST(Top10ServiceConnections, SlowClientsMeetTheDeadline) {
    TempDir dir;
    ServiceProcess service(dir.Path());
    ASSERT_TRUE(service.Start({"--request-deadline", "2"}));

    int slow = Connect(service.Port());
    ASSERT_GE(slow, 0);
    const auto start = std::chrono::steady_clock::now();
    std::string line = "GET /healthz HTTP/1.1\r\n";
    bool cut = false;
    for (int i = 0; i < 40 && !cut; ++i) {
        cut = send(slow, line.data(), line.size(), MSG_NOSIGNAL) < 0 || ClosedWithin(slow, 250);
        line = "X-Slow-" + std::to_string(i) + ": 1\r\n";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(cut) << "a request sent a line every 250 ms was still open after 10 s";
    EXPECT_GE(seconds, 1.5);
    close(slow);
}

// One address holds no more than its share of connections, while others still get in.
TEST(Top10ServiceConnections, OneAddressHoldsNoMoreThanItsCap) {
    TempDir dir;
    ServiceProcess service(dir.Path());
    ASSERT_TRUE(service.Start({"--max-connections-per-address", "3"}));
    // Three from 127.0.0.1 are held, the fourth is closed at once; 127.0.0.2 is served.
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) held.push_back(Connect(service.Port()));
    for (int fd : held) ASSERT_GE(fd, 0);
    EXPECT_EQ(StatusOn(held[0], "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"), 200);
    int fourth = Connect(service.Port());
    EXPECT_TRUE(fourth < 0 || ClosedWithin(fourth, 3000)) << service.Log();
    if (fourth >= 0) close(fourth);
    int other = Connect(service.Port(), "127.0.0.2");
    ASSERT_GE(other, 0);
    EXPECT_EQ(StatusOn(other, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"), 200);
    close(other);
    for (int fd : held) close(fd);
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
