/*
 * Provides a throwaway PostgreSQL server for the tests. Get starts one per process on first use:
 * it finds the binaries, picks a user, makes a temporary folder, runs initdb and launches the
 * server on a free loopback port. It caches the outcome, so a failure is not retried. Each test
 * calls FreshDatabase, which returns a file path for SQLite or a new database's URI. The server
 * lives in a function-local static, so at process exit its destructor stops it and deletes the
 * folder.
 */
#include "tests/common/PostgresServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace top10test {
namespace {

namespace fs = std::filesystem;

// initdb and postgres: TOP10_PG_BINDIR, else where pg_config says, else the newest Debian version.
fs::path FindBinDir() {
    // A folder counts only when both initdb and postgres in it are executable.
    auto usable = [](const fs::path& dir) {
        return !dir.empty() && access((dir / "initdb").c_str(), X_OK) == 0 &&
               access((dir / "postgres").c_str(), X_OK) == 0;
    };
    if (const char* env = std::getenv("TOP10_PG_BINDIR"); env && usable(env)) return env;
    // pg_config prints the folder on its first line; the trailing newline is trimmed before the
    // check.
    if (FILE* pipe = popen("pg_config --bindir 2>/dev/null", "r")) {
        char line[512] = {};
        bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        std::string dir = read ? line : "";
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == ' ')) dir.pop_back();
        if (usable(dir)) return dir;
    }
    fs::path best;
    std::error_code ec;
    // The error code makes a missing folder yield no entries instead of throwing. Folder names are
    // read as version numbers with a leading 0, so a name without digits reads as 0 and 16 beats
    // 9.
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        fs::path bin = version.path() / "bin";
        if (usable(bin) && (best.empty() || std::stoi("0" + version.path().filename().string()) >
                                                std::stoi("0" + best.parent_path().filename().string())))
            best = bin;
    }
    return best;
}

// PostgreSQL refuses to run as root; tests that run as root hand it to its own user.
struct RunAs {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

bool PickUser(RunAs& user, std::string& error) {
    // Only root needs another user; the postgres account is preferred over nobody.
    if (geteuid() != 0) return true;
    for (const char* name : {"postgres", "nobody"}) {
        if (passwd* pw = getpwnam(name)) {
            user = {true, pw->pw_uid, pw->pw_gid};
            return true;
        }
    }
    error = "running as root and neither user postgres nor nobody exists";
    return false;
}

// Runs in the child before exec. Returns false when the user cannot be taken.
bool BecomeUser(const RunAs& user) {
    if (!user.change) return true;
    // Supplementary groups are dropped and the group is set before setuid, since after setuid the
    // process may no longer change them.
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const RunAs& user, const fs::path& folder, const fs::path& log,
            bool tieToParent) {
    // Everything is made before the fork: the child calls only what is safe in a copy of a threaded program.
    std::vector<char*> argv;
    // execve takes non-const char pointers. args outlives the fork, and the child sees the same
    // addresses.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Taken before fork, so the child can tell whether its parent has already gone.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    // Appending lets initdb and every launch share one log, which Tail reads when something fails.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // Exit codes 126, 125 and 127 tell a failed setup, a lost parent and a failed exec apart in
    // the wait status.
    if (chdir(folder.c_str()) != 0 || !BecomeUser(user)) _exit(126);
    // After the change of user, which would clear it: the server quits at once when the tests end.
    if (tieToParent && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent)) _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

std::string Tail(const fs::path& log) {
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

int FreeLoopbackPort() {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    // Binding port 0 lets the kernel choose a port, which is read back before the socket is
    // closed, leaving the port free. 0 is returned on failure.
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    close(sock);
    return port;
}

constexpr const char* kUser = "top10";

std::string Uri(int port, const std::string& database) {
    return "postgresql://" + std::string(kUser) + "@127.0.0.1:" + std::to_string(port) + "/" + database;
}

}  // namespace

const PostgresServer::Shared& PostgresServer::Get() {
    static std::unique_ptr<PostgresServer> server;
    // Built once by the language's static initialisation, so every later call returns the same
    // outcome, a failure included.
    static Shared shared = [] {
        Shared result;
        fs::path bin = FindBinDir();
        if (bin.empty()) {
            result.message = "PostgreSQL is not installed (no initdb and postgres found; apt-get install postgresql "
                             "or set TOP10_PG_BINDIR): the PostgreSQL backend is not tested";
            return result;
        }
        result.installed = true;
        server.reset(new PostgresServer());
        // On failure the server is destroyed at once, which removes its folder; result.message
        // keeps the reason.
        if (server->Start(bin, result.message))
            result.server = server.get();
        else
            server.reset();
        return result;
    }();
    return shared;
}

bool PostgresServer::Start(const fs::path& bin, std::string& error) {
    RunAs user;
    if (!PickUser(user, error)) return false;
    binDir_ = bin;
    changeUser_ = user.change;
    uid_ = user.uid;
    gid_ = user.gid;
    char pattern[] = "/tmp/top10-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "cannot make a temporary folder";
        return false;
    }
    folder_ = pattern;
    // The server's user must own the folder to write the data and the log.
    if (user.change && chown(folder_.c_str(), user.uid, user.gid) != 0) {
        error = "cannot hand " + folder_.string() + " to the server's user";
        return false;
    }

    // Throwaway data: initdb need not flush it.
    pid_t init = Spawn({(bin / "initdb").string(), "-D", (folder_ / "data").string(), "-U", kUser, "-A", "trust",
                        "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"},
                       user, folder_, folder_ / "server.log", false);
    int status = 0;
    // init is negative when fork failed; anything but a clean exit with status 0 counts as
    // failure.
    if (init < 0 || waitpid(init, &status, 0) != init || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "initdb failed:\n" + Tail(folder_ / "server.log");
        return false;
    }
    // The port is free when picked; another program may take it before the server does, so try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreeLoopbackPort();
        if (Launch()) return true;
    }
    error = "the PostgreSQL server did not start:\n" + Tail(folder_ / "server.log");
    return false;
}

bool PostgresServer::Launch() {
    RunAs user{changeUser_, uid_, gid_};
    // Listens only on TCP loopback: the empty socket directory list turns off Unix sockets.
    // tieToParent makes the server die with the test process.
    pid_ = Spawn({(binDir_ / "postgres").string(), "-D", (folder_ / "data").string(), "-c",
                  "listen_addresses=127.0.0.1", "-c", "port=" + std::to_string(port_), "-c",
                  "unix_socket_directories=", "-c", "max_connections=60", "-c", "shared_buffers=32MB"},
                 user, folder_, folder_ / "server.log", true);
    const std::string ping = "host=127.0.0.1 port=" + std::to_string(port_) + " user=" + kUser + " dbname=postgres";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PQping(ping.c_str()) == PQPING_OK) return true;
        int status = 0;
        // If the server has exited, as when another program took the port, it is reaped and this
        // attempt fails, so Start can pick another port.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Still not answering after 30 seconds, so it is killed and Launch reports failure.
    Kill(SIGKILL);
    return false;
}

void PostgresServer::Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    bool ended = false;
    // Polls up to 200 times at 50 ms, 10 seconds in all, then kills outright and waits without a
    // limit. pid_ is then -1, so a later Kill does nothing.
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

bool PostgresServer::CrashAndRestart(std::string& error) {
    // SIGQUIT: every server process quits at once, nothing is written out, as in a crash.
    Kill(SIGQUIT);
    // Uses the same port and data folder, so the restarted server starts from what the crash left.
    // Each attempt may itself wait up to 30 seconds.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (Launch()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error = "the PostgreSQL server did not come back:\n" + Tail(folder_ / "server.log");
    return false;
}

PostgresServer::~PostgresServer() {
    // Immediate shutdown: the data is thrown away, so nothing is written out first.
    Kill(SIGQUIT);
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string PostgresServer::CreateDatabase(std::string& error) {
    // Names run t1, t2 and so on, counted per server, and the database is created through the
    // built-in postgres database.
    const std::string name = "t" + std::to_string(++databases_);
    PGconn* conn = PQconnectdb(Uri(port_, "postgres").c_str());
    PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) error = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    return ok ? Uri(port_, name) : "";
}

std::string FreshDatabase(Backend backend, const std::filesystem::path& folder, std::string& skip,
                          std::string& error) {
    // SQLite needs no server, only the path of a file in the given folder.
    if (backend == Backend::SQLite) return (folder / "top10.db").string();
    const PostgresServer::Shared& shared = PostgresServer::Get();
    if (!shared.installed) {
        // skip means the test should be skipped. error, set below, means PostgreSQL is installed
        // but its server failed to start.
        skip = shared.message;
        return "";
    }
    if (!shared.server) {
        error = shared.message;
        return "";
    }
    return shared.server->CreateDatabase(error);
}

}  // namespace top10test
