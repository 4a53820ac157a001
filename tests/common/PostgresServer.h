// A private PostgreSQL server for tests: a fresh cluster in a temporary folder on a free loopback port,
// run as an unprivileged user when the tests run as root. One per test program, started on first use and
// stopped when the program ends (or dies: the server follows its parent).
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace top10test {

class PostgresServer {
public:
    struct Shared {
        PostgresServer* server = nullptr;  // null when it is not installed or did not start
        bool installed = false;            // false: skip, with the reason in message
        std::string message;
    };
    // Start it from the main thread: the server is tied to the thread that started it.
    static const Shared& Get();

    ~PostgresServer();
    // A new, empty database and its connection URI.
    std::string CreateDatabase(std::string& error);
    int Port() const { return port_; }
    // Kills the server as a crash would and starts it again on the same port; it recovers from its log.
    bool CrashAndRestart(std::string& error);

private:
    PostgresServer() = default;
    bool Start(const std::filesystem::path& binDir, std::string& error);
    // Runs the server on port_ and waits until it answers; false when it ended or did not answer.
    bool Launch();
    void Kill(int signal);

    std::filesystem::path binDir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool changeUser_ = false;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    int databases_ = 0;
};

enum class Backend { SQLite, PostgreSQL };

// The location of a fresh, empty database for a test: an SQLite file in folder, or a new database on the
// test program's PostgreSQL server. Empty when there is none: skip names why the backend cannot be tested
// here (not installed), error why it failed.
std::string FreshDatabase(Backend backend, const std::filesystem::path& folder, std::string& skip,
                          std::string& error);

}  // namespace top10test
