// Runs the real top10d for a test: a private folder with database and key file, a free loopback port.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace top10test {

// A fresh folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ServiceProcess {
public:
    explicit ServiceProcess(const std::filesystem::path& folder);
    ~ServiceProcess();

    // Starts top10d with --listen 127.0.0.1:0 and waits until it listens. The key file is written with the
    // game's key unless it exists.
    bool Start(std::vector<std::string> extraArguments = {});
    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::filesystem::path Database() const { return folder_ / "top10.db"; }
    std::filesystem::path KeyFile() const { return folder_ / "top10.key"; }
    std::string Log() const;

    // SIGTERM and wait; the exit status as from waitpid, -1 when it had to be killed.
    int Terminate();
    void KillHard();

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Entries stored in an SQLite file, read directly: (name, points) in insertion order.
struct StoredRow {
    std::string name;
    int points;
    bool operator==(const StoredRow&) const = default;
};
std::vector<StoredRow> ReadStoredRows(const std::filesystem::path& database);
// "ok" for a sound database file.
std::string IntegrityCheck(const std::filesystem::path& database);

}  // namespace top10test
