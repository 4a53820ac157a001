// Runs the real top10d for a test: a private folder with key file and log, a free loopback port, and its
// database in that folder or at a given location (a PostgreSQL URI).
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
    // database: empty for an SQLite file in the folder.
    explicit ServiceProcess(const std::filesystem::path& folder, std::string database = "");
    ~ServiceProcess();

    // Starts top10d with --listen 127.0.0.1:0 and waits until it listens. The key file is written with the
    // game's key unless it exists. Entries without a flight are taken unless RequireFlights() was called:
    // most tests are about the table, not the flights.
    bool Start(std::vector<std::string> extraArguments = {});
    void RequireFlights() { flightsRequired_ = true; }
    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Database() const { return database_.empty() ? (folder_ / "top10.db").string() : database_; }
    std::filesystem::path KeyFile() const { return folder_ / "top10.key"; }
    std::string Log() const;

    // SIGTERM and wait; the exit status as from waitpid, -1 when it had to be killed.
    int Terminate();
    void KillHard();

private:
    bool flightsRequired_ = false;
    std::filesystem::path folder_;
    std::string database_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Entries as stored, read directly from the database (an SQLite file or a PostgreSQL URI): (name, points)
// in insertion order.
struct StoredRow {
    std::string name;
    int points;
    bool operator==(const StoredRow&) const = default;
};
std::vector<StoredRow> ReadStoredRows(const std::string& database);
// Runs SQL (several statements) on the database; false when it fails.
bool ExecuteSql(const std::string& database, const std::string& sql);
// "ok" for a sound database.
std::string IntegrityCheck(const std::string& database);

}  // namespace top10test
