// Data/ITop10.so as the game loads it, against the real service and against services that misbehave.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/top10/ServiceDefaults.h"
#include "common/record/SimulatedFlight.h"
#include "tests/common/ServiceProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// The entry points, looked up by name like the game does.
struct Library {
    void* handle = nullptr;
    int (*DownloadInternet)(const char*) = nullptr;
    const char* (*GetName)(int) = nullptr;
    int (*GetPoints)(int) = nullptr;
    int (*AddEntry)(const char*, int) = nullptr;
    int (*UploadInternet)(const char*, const char*, const char*) = nullptr;
    const char* (*UploadResult)() = nullptr;
    int (*AttachFlight)(const char*, int) = nullptr;

    bool Load() {
        handle = dlopen(ITOP10_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        DownloadInternet = reinterpret_cast<decltype(DownloadInternet)>(dlsym(handle, "ITop10_DownloadInternet"));
        GetName = reinterpret_cast<decltype(GetName)>(dlsym(handle, "ITop10_GetName"));
        GetPoints = reinterpret_cast<decltype(GetPoints)>(dlsym(handle, "ITop10_GetPoints"));
        AddEntry = reinterpret_cast<decltype(AddEntry)>(dlsym(handle, "ITop10_AddEntry"));
        UploadInternet = reinterpret_cast<decltype(UploadInternet)>(dlsym(handle, "ITop10_UploadInternet"));
        UploadResult = reinterpret_cast<decltype(UploadResult)>(dlsym(handle, "ITop10_UploadResult"));
        AttachFlight = reinterpret_cast<decltype(AttachFlight)>(dlsym(handle, "ITop10_AttachFlight"));
        return DownloadInternet && GetName && GetPoints && AddEntry && UploadInternet && UploadResult && AttachFlight;
    }
    void Unload() {
        if (handle) dlclose(handle);
        handle = nullptr;
    }

    // What the game does: download, then the upload with its three texts.
    int Download() { return DownloadInternet(kTop10TableUrl); }
    int Upload(const char* key = kTop10SigningKey) { return UploadInternet(kTop10TableUrl, kTop10EntriesUrl, key); }
    std::string Reason() { return UploadResult(); }
    bool TableIsEmpty() {
        for (int row = 0; row < 10; ++row)
            if (*GetName(row) || GetPoints(row)) return false;
        return true;
    }
};

// A loopback port that answers every connection with the same bytes, or never answers at all.
class CannedServer {
public:
    explicit CannedServer(std::string reply, bool answer = true) : reply_(std::move(reply)) {
        sock_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(sock_, 16);
        socklen_t size = sizeof addr;
        getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
        if (answer) thread_ = std::thread([this] { Run(); });
    }
    ~CannedServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(sock_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string LastRequest() {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }

private:
    void Run() {
        while (!stop_) {
            pollfd p{sock_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int conn = accept(sock_, nullptr, nullptr);
            if (conn < 0) continue;
            // Read the request head (and a small body) before answering.
            char buffer[8192];
            pollfd c{conn, POLLIN, 0};
            std::string request;
            ssize_t n;
            while (poll(&c, 1, 100) > 0 && (n = read(conn, buffer, sizeof buffer)) > 0) request.append(buffer, size_t(n));
            {
                std::lock_guard lock(mutex_);
                lastRequest_ = request;
            }
            size_t sent = 0;
            while (sent < reply_.size()) {
                ssize_t n = send(conn, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            close(conn);
        }
    }

    std::string reply_;
    std::mutex mutex_;
    std::string lastRequest_;
    int sock_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string HttpReply(const std::string& statusLine, const std::string& body) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void PointAt(const std::string& server) { setenv(kTop10ServerVariable, server.c_str(), 1); }

class ITop10Library : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lib.Load()) << dlerror(); }
    void TearDown() override {
        unsetenv(kTop10ServerVariable);
        lib.Unload();
    }
    void StartService(std::vector<std::string> args = {"--rate-limit", "0"}) {
        ASSERT_TRUE(service.Start(args)) << service.Log();
        PointAt(service.BaseUrl());
    }
    // Fills the table through the library the way the game would, one entry per upload.
    void Submit(const char* name, int points) {
        ASSERT_TRUE(lib.Download());
        ASSERT_EQ(lib.AddEntry(name, points), 1) << name;
        ASSERT_TRUE(lib.Upload()) << lib.Reason();
    }

    Library lib;
    top10test::TempDir dir;
    top10test::ServiceProcess service{dir.Path()};
};

TEST_F(ITop10Library, DownloadAddAndUploadAgainstTheService) {
    StartService();
    ASSERT_NE(lib.Download(), 0);
    EXPECT_TRUE(lib.TableIsEmpty());
    EXPECT_EQ(lib.GetPoints(9), 0);

    EXPECT_EQ(lib.AddEntry("M\xFCller", 57), 1);
    // The entry stands in the downloaded table at once.
    EXPECT_STREQ(lib.GetName(0), "M\xFCller");
    EXPECT_EQ(lib.GetPoints(0), 57);
    EXPECT_NE(lib.Upload(), 0) << lib.Reason();

    ASSERT_NE(lib.Download(), 0);
    EXPECT_STREQ(lib.GetName(0), "M\xFCller");
    EXPECT_EQ(lib.GetPoints(0), 57);
    EXPECT_STREQ(lib.GetName(1), "");
    EXPECT_EQ(lib.GetPoints(1), 0);
    EXPECT_STREQ(lib.GetName(10), "");
    EXPECT_STREQ(lib.GetName(-1), "");
}

TEST_F(ITop10Library, TenthPlaceMustBeBeatenAndTiesGoBelow) {
    StartService();
    for (int i = 1; i <= 10; ++i) Submit(("R" + std::to_string(i)).c_str(), i * 10);
    ASSERT_NE(lib.Download(), 0);
    EXPECT_EQ(lib.GetPoints(9), 10);
    EXPECT_EQ(lib.AddEntry("Gleich", 10), 0);
    EXPECT_EQ(lib.AddEntry("Mitte", 50), 1);
    EXPECT_STREQ(lib.GetName(5), "R5");  // the earlier 50 stays above
    EXPECT_STREQ(lib.GetName(6), "Mitte");
    EXPECT_NE(lib.Upload(), 0) << lib.Reason();

    ASSERT_NE(lib.Download(), 0);
    EXPECT_STREQ(lib.GetName(5), "R5");
    EXPECT_STREQ(lib.GetName(6), "Mitte");
    EXPECT_STREQ(lib.GetName(9), "R2");
    EXPECT_EQ(lib.GetPoints(9), 20);
}

// The game enters whatever the name box returns: its default "Name" and the empty text too; a name with a
// soft hyphen comes back masked all the same.
TEST_F(ITop10Library, EmptyAndDefaultNamesAreEnteredAndHiddenWordsMasked) {
    StartService();
    Submit("", 30);
    Submit("Name", 20);
    Submit("Ar\xADsch", 10);
    ASSERT_NE(lib.Download(), 0);
    EXPECT_STREQ(lib.GetName(0), "");
    EXPECT_EQ(lib.GetPoints(0), 30);
    EXPECT_STREQ(lib.GetName(1), "Name");
    EXPECT_STREQ(lib.GetName(2), "*****");
    EXPECT_EQ(lib.GetPoints(2), 10);
}

TEST_F(ITop10Library, RefusedUploadsGiveTheServicesReason) {
    StartService({"--rate-limit", "3"});
    struct Case {
        const char* name;
        int points;
        const char* key;
        const char* reason;
    };
    const Case cases[] = {
        {"To\x01lm", 5, kTop10SigningKey, "Name ung\xFCltig"},
        {"Tolm", 5, "Sk3D-0000000000000000-Tolm5", "Signatur ung\xFCltig"},
        {"Tolm", 100001, kTop10SigningKey, "Punktzahl ung\xFCltig"},
        {"Tolm", 5, kTop10SigningKey, "Zu viele Einsendungen"},  // the fourth in a minute
    };
    for (const Case& c : cases) {
        ASSERT_NE(lib.Download(), 0);
        ASSERT_EQ(lib.AddEntry(c.name, c.points), 1);
        EXPECT_EQ(lib.Upload(c.key), 0) << c.reason;
        EXPECT_EQ(lib.Reason(), c.reason);
    }
    // A download starts afresh: nothing is left to send.
    ASSERT_NE(lib.Download(), 0);
    EXPECT_EQ(lib.Upload(), 0);
    EXPECT_EQ(lib.Reason(), "Kein Eintrag zum Senden");
    service.Terminate();
    EXPECT_TRUE(top10test::ReadStoredRows(service.Database()).empty());
}

TEST_F(ITop10Library, TheFlightGoesWithTheEntryThroughARetryAndOnlyWithIt) {
    record::PilotScript script;
    script.intoTheWallFrom = 300;
    record::SimulatedFlight flight = record::FlySimulatedFlight(script);
    const std::string bytes = record::EncodeRecord(flight.record);
    ASSERT_EQ(lib.AttachFlight(bytes.data(), int(bytes.size())), 1);
    EXPECT_EQ(lib.AttachFlight(nullptr, 5), 0);
    EXPECT_EQ(lib.AttachFlight(bytes.data(), 0), 0);

    // The first upload finds no service; the flight is kept for the retry, which a fresh table does not undo.
    PointAt("http://127.0.0.1:1");
    lib.Download();
    ASSERT_EQ(lib.AddEntry("Pilot", flight.points), 1);
    EXPECT_EQ(lib.Upload(), 0);
    service.RequireFlights();
    StartService();
    ASSERT_NE(lib.Download(), 0);
    ASSERT_EQ(lib.AddEntry("Pilot", flight.points), 1);
    EXPECT_NE(lib.Upload(), 0) << lib.Reason();
    EXPECT_NE(service.Log().find("flight flown again"), std::string::npos) << service.Log();

    // Sent once, the flight is gone: a later entry without one of its own is refused.
    ASSERT_NE(lib.Download(), 0);
    ASSERT_EQ(lib.AddEntry("Noch", flight.points + 1), 1);
    EXPECT_EQ(lib.Upload(), 0);
    EXPECT_EQ(lib.Reason(), "Flug fehlt");
    EXPECT_EQ(top10test::ReadStoredRows(service.Database()),
              (std::vector<top10test::StoredRow>{{"Pilot", flight.points}}));
}

TEST_F(ITop10Library, ServiceThatIsDownFailsAtOnceAndEmptiesTheTable) {
    StartService();
    Submit("Tolm", 30);
    ASSERT_NE(lib.Download(), 0);
    ASSERT_FALSE(lib.TableIsEmpty());
    service.Terminate();

    auto start = Clock::now();
    EXPECT_EQ(lib.Download(), 0);
    EXPECT_TRUE(lib.TableIsEmpty());
    EXPECT_EQ(lib.AddEntry("Tolm", 40), 1);
    EXPECT_EQ(lib.Upload(), 0);
    EXPECT_EQ(lib.Reason(), "Server nicht erreichbar");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

// The game waits for each call: a service that takes its connections and never answers costs at most
// 4.5 s a call, so the download and upload after the name box stay under 10 s together.
TEST_F(ITop10Library, ServiceThatNeverAnswersIsGivenUpWithinTheLimit) {
    CannedServer silent("", false);
    PointAt(silent.Url());
    auto start = Clock::now();
    EXPECT_EQ(lib.Download(), 0);
    auto download = Clock::now() - start;
    EXPECT_GE(download, std::chrono::milliseconds(4000));
    EXPECT_LT(download, std::chrono::milliseconds(5000));
    EXPECT_TRUE(lib.TableIsEmpty());

    // Two entries waiting: the limit holds for the call, not for each of them.
    EXPECT_EQ(lib.AddEntry("Tolm", 40), 1);
    EXPECT_EQ(lib.AddEntry("Lena", 30), 1);
    start = Clock::now();
    EXPECT_EQ(lib.Upload(), 0);
    auto upload = Clock::now() - start;
    EXPECT_LT(upload, std::chrono::milliseconds(5000));
    EXPECT_LT(download + upload, std::chrono::seconds(10));
    EXPECT_EQ(lib.Reason(), "Zeit\xFC" "berschreitung");
}

// Passes requests on to the service but drops its answers: the entry is stored, the game never hears so.
class AnswerDroppingProxy {
public:
    explicit AnswerDroppingProxy(int servicePort) : servicePort_(servicePort) {
        sock_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(sock_, 16);
        socklen_t size = sizeof addr;
        getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~AnswerDroppingProxy() {
        stop_ = true;
        thread_.join();
        close(sock_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Dropped() const { return dropped_; }

private:
    void Run() {
        while (!stop_) {
            pollfd p{sock_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int conn = accept(sock_, nullptr, nullptr);
            if (conn < 0) continue;
            std::string request;
            char buffer[8192];
            pollfd c{conn, POLLIN, 0};
            ssize_t n;
            while (poll(&c, 1, 200) > 0 && (n = read(conn, buffer, sizeof buffer)) > 0) request.append(buffer, size_t(n));
            int upstream = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(uint16_t(servicePort_));
            if (connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                send(upstream, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
                pollfd u{upstream, POLLIN, 0};
                if (poll(&u, 1, 5000) > 0 && read(upstream, buffer, sizeof buffer) > 0) ++dropped_;
            }
            close(upstream);
            close(conn);
        }
    }

    int servicePort_;
    int sock_ = -1;
    int port_ = 0;
    std::atomic<int> dropped_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The answer to a stored entry is lost; the game asks the player, who tries again: a fresh download, the
// same flight's points, the name typed again. The score takes one row, and the retry is told it is in.
TEST_F(ITop10Library, RetryAfterALostAnswerKeepsTheScoreOnce) {
    StartService();
    Submit("Vorher", 10);
    AnswerDroppingProxy proxy(service.Port());
    ASSERT_NE(lib.Download(), 0);
    ASSERT_EQ(lib.AddEntry("Tolm", 40), 1);
    PointAt(proxy.Url());
    EXPECT_EQ(lib.Upload(), 0);
    EXPECT_EQ(proxy.Dropped(), 1);

    PointAt(service.BaseUrl());
    ASSERT_NE(lib.Download(), 0);
    EXPECT_EQ(lib.GetPoints(0), 40);  // stored, though the game was not told
    ASSERT_EQ(lib.AddEntry("Tolm", 40), 1);
    EXPECT_EQ(lib.Upload(), 1) << lib.Reason();
    // A later flight with other points is an entry of its own.
    Submit("Tolm", 50);
    service.Terminate();
    EXPECT_EQ(top10test::ReadStoredRows(service.Database()),
              (std::vector<top10test::StoredRow>{{"Vorher", 10}, {"Tolm", 40}, {"Tolm", 50}}));
}

TEST_F(ITop10Library, GarbageFromTheServiceIsAFailureNotACrash) {
    std::string binary;
    for (int i = 0; i < 3000; ++i) binary += char((i * 7919) & 0xFF);
    const std::string replies[] = {
        "",
        "SSH-2.0-OpenSSH_9.2\r\n",
        binary,
        HttpReply("200 OK", binary),
        HttpReply("200 OK", "<html><body>Willkommen</body></html>"),
        HttpReply("200 OK", "10\tA\n20\tB\n"),
        HttpReply("200 OK", std::string(200000, 'x')),
        HttpReply("200 OK", "99999999999\tA\n"),
        HttpReply("404 Not Found", "Nicht gefunden\n"),
        HttpReply("500 Internal Server Error", ""),
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n5\tA\n",  // cut short
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxx\r\n",
    };
    for (const std::string& reply : replies) {
        CannedServer garbage(reply);
        PointAt(garbage.Url());
        EXPECT_EQ(lib.Download(), 0) << reply.substr(0, 60);
        EXPECT_TRUE(lib.TableIsEmpty()) << reply.substr(0, 60);
        EXPECT_EQ(lib.AddEntry("Tolm", 40), 1);
        EXPECT_EQ(lib.Upload(), 0) << reply.substr(0, 60);
        EXPECT_FALSE(lib.Reason().empty());
    }
    // Taken only when the service says so in its own words.
    CannedServer almost(HttpReply("201 Created", "Danke"));
    PointAt(almost.Url());
    lib.Download();
    lib.AddEntry("Tolm", 40);
    EXPECT_EQ(lib.Upload(), 0);
    EXPECT_EQ(lib.Reason(), "Antwort ung\xFCltig");
    CannedServer refusing(HttpReply("403 Forbidden", "\x01\x02"));
    PointAt(refusing.Url());
    lib.AddEntry("Tolm", 40);
    EXPECT_EQ(lib.Upload(), 0);
    EXPECT_EQ(lib.Reason(), "Eintrag abgelehnt");
}

// A player's clock that is off must not make the service refuse the entry's time stamp.
TEST_F(ITop10Library, EntryTimeFollowsTheServicesClock) {
    const std::time_t serviceNow = std::time(nullptr) + 3 * 3600;
    char date[64];
    std::tm tm{};
    gmtime_r(&serviceNow, &tm);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    CannedServer service("HTTP/1.1 200 OK\r\nDate: " + std::string(date) +
                         "\r\nContent-Length: 7\r\nConnection: close\r\n\r\n9\tTolm\n");
    PointAt(service.Url());
    ASSERT_NE(lib.Download(), 0);
    ASSERT_EQ(lib.AddEntry("Tolm", 10), 1);
    lib.Upload();  // the stand-in does not take it; what matters is what was sent
    const std::string request = service.LastRequest();
    const size_t at = request.find("&ts=");
    ASSERT_NE(at, std::string::npos) << request;
    const long long sent = std::atoll(request.c_str() + at + 4);
    EXPECT_NEAR(double(sent), double(serviceNow), 5.0);
}

TEST_F(ITop10Library, BadArgumentsFailQuietly) {
    EXPECT_EQ(lib.DownloadInternet(nullptr), 0);
    EXPECT_EQ(lib.DownloadInternet("ftp://127.0.0.1/skarvel3d/top10.txt"), 0);
    EXPECT_EQ(lib.DownloadInternet("file:///etc/passwd"), 0);
    EXPECT_EQ(lib.DownloadInternet("http://127.0.0.1:1/x y"), 0);
    EXPECT_TRUE(lib.TableIsEmpty());
    EXPECT_EQ(lib.AddEntry(nullptr, 5), 1);
    EXPECT_EQ(lib.UploadInternet(nullptr, "file:///tmp/x", nullptr), 0);
    EXPECT_EQ(lib.Reason(), "Adresse ung\xFCltig");
    EXPECT_EQ(lib.UploadInternet(nullptr, nullptr, nullptr), 0);
}

TEST_F(ITop10Library, SurvivesBeingClosedAndOpenedAgain) {
    StartService();
    Submit("Tolm", 30);
    lib.Unload();
    ASSERT_TRUE(lib.Load());
    ASSERT_NE(lib.Download(), 0);
    EXPECT_STREQ(lib.GetName(0), "Tolm");
}

}  // namespace
