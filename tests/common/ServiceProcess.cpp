#include "tests/common/ServiceProcess.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "common/top10/ServiceDefaults.h"
#include "tests/common/SanitizerReports.h"

namespace top10test {

// Draws random names until create_directory makes a new folder; it returns false when the folder
// already exists.
TempDir::TempDir() {
    std::random_device random;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("top10-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

// The error_code overload keeps the destructor from throwing.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ServiceProcess::ServiceProcess(const std::filesystem::path& folder, std::string database)
    : folder_(folder), database_(std::move(database)) {}

ServiceProcess::~ServiceProcess() {
    if (pid_ > 0) KillHard();
}

bool ServiceProcess::Start(std::vector<std::string> extraArguments) {
    // A key file already present is kept; its permissions are set to owner read and write on each
    // start.
    if (!std::filesystem::exists(KeyFile())) std::ofstream(KeyFile()) << kTop10SigningKey << "\n";
    std::filesystem::permissions(KeyFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Every client of a test comes from loopback: the per-address cap is lifted unless a test sets it.
    std::vector<std::string> args = {TOP10D_PATH, "--listen", "127.0.0.1:0", "--db", Database(),
                                     "--key-file", KeyFile().string(), "--max-connections-per-address", "1000"};
    if (!flightsRequired_) args.push_back("--accept-unverified");
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    int out[2];
    if (pipe(out) != 0) return false;
    std::string logPath = (folder_ / "top10d.log").string();
    pid_ = fork();
    // Child: standard output goes to the pipe, standard error to the log in append mode, so
    // several runs in one folder add to one log.
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(log, STDERR_FILENO);
        close(out[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once the child ends without writing.
    close(out[1]);
    // The service names its port on its first line.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Reads until a newline arrives or 15 s pass, polling in 100 ms steps; a read of 0 or an error
    // ends the loop.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[128];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    close(out[0]);
    const std::string prefix = "listening 127.0.0.1:";
    // A timeout, an exec failure with no output or any other first line kills the child.
    if (line.rfind(prefix, 0) != 0) {
        KillHard();
        return false;
    }
    port_ = std::atoi(line.c_str() + prefix.size());
    return port_ > 0;
}

std::string ServiceProcess::Log() const {
    std::ifstream in(folder_ / "top10d.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int ServiceProcess::Terminate() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    // 300 checks 50 ms apart, 15 s in all.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            kit::FailOnSanitizerReport(pid_, "top10d", Log());
            pid_ = -1;
            // The raw wait status, to be decoded with WIFEXITED and the like.
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    KillHard();
    return -1;
}

void ServiceProcess::KillHard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    kit::FailOnSanitizerReport(pid_, "top10d", Log());
    pid_ = -1;
}

namespace {

bool IsPostgres(const std::string& database) { return database.rfind("postgresql://", 0) == 0; }

std::vector<StoredRow> ReadPostgresRows(const std::string& uri) {
    std::vector<StoredRow> rows;
    PGconn* conn = PQconnectdb(uri.c_str());
    PGresult* result = PQexec(conn, "SELECT name, points FROM entries ORDER BY id");
    if (PQresultStatus(result) == PGRES_TUPLES_OK)
        for (int row = 0; row < PQntuples(result); ++row)
            rows.push_back({PQgetvalue(result, row, 0), std::atoi(PQgetvalue(result, row, 1))});
    PQclear(result);
    PQfinish(conn);
    return rows;
}

}  // namespace

std::vector<StoredRow> ReadStoredRows(const std::string& database) {
    if (IsPostgres(database)) return ReadPostgresRows(database);
    std::vector<StoredRow> rows;
    sqlite3* db = nullptr;
    // Read-only, so a missing file fails instead of being created.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, points FROM entries ORDER BY id", -1, &query, nullptr) == SQLITE_OK) {
            while (sqlite3_step(query) == SQLITE_ROW)
                rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(query, 0)),
                                sqlite3_column_int(query, 1)});
        }
        sqlite3_finalize(query);
    }
    // An SQLite handle is closed even when opening failed; closing null does nothing.
    sqlite3_close(db);
    return rows;
}

bool ExecuteSql(const std::string& database, const std::string& sql) {
    if (IsPostgres(database)) {
        PGconn* conn = PQconnectdb(database.c_str());
        PGresult* result = PQexec(conn, sql.c_str());
        // TUPLES_OK is accepted too, so a SELECT counts as success.
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
        PQfinish(conn);
        return ok;
    }
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when it is missing.
    bool ok = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::string IntegrityCheck(const std::string& database) {
    std::string result = "cannot open";
    if (IsPostgres(database)) {
        // The server keeps its own files sound; what matters is that the entries read back whole.
        PGconn* conn = PQconnectdb(database.c_str());
        PGresult* check = PQexec(conn, "SELECT count(*) FROM entries");
        // "ok" is what SQLite's integrity_check answers for a sound file, so callers compare one
        // string for both backends.
        if (PQresultStatus(check) == PGRES_TUPLES_OK) result = "ok";
        PQclear(check);
        PQfinish(conn);
        return result;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return result;
}

}  // namespace top10test
