// top10d: the Skarvel 3D high-score service.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/top10/ServiceDefaults.h"
#include "server/HouseTable.h"
#include "server/Top10Service.h"

namespace {

constexpr char kUsage[] =
    "usage: top10d --db LOCATION --key-file PATH [options]\n"
    "  --listen HOST:PORT        address to serve (default %s; port 0 picks a free one)\n"
    "  --db LOCATION             SQLite database file (created when missing), or sqlite:PATH, or a\n"
    "                            postgresql://USER@HOST:PORT/DATABASE shared by several instances\n"
    "  --key-file PATH           file holding the signing key the game uses\n"
    "  --init-key                create the key file with the game's key when it does not exist\n"
    "  --house-table             fill an empty database once with ten house rows a beginner can beat\n"
    "  --rate-limit N            submissions per minute and address, an IPv6 address counted by its /64\n"
    "                            (default 10, 0 = no limit)\n"
    "  --trusted-proxy ADDRESS   take the client address from X-Forwarded-For on requests from ADDRESS\n"
    "  --max-connections N       connections open at once (default 4096)\n"
    "  --max-connections-per-address N\n"
    "                            connections open at once from one address, the proxy excepted (default 32)\n"
    "  --request-deadline S      seconds a connection has for each request (default 10)\n"
    "  --threads N               threads serving the connections (default 2)\n"
    "  --accept-unverified       take entries that come without a flight to fly again (marked unverified)\n";

bool ParseListen(const std::string& text, top10::ServiceOptions& options) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon), port = text.substr(colon + 1);
    // Square brackets around an IPv6 host are dropped, and rfind keeps the colons inside it; for
    // example, "[::1]:8080" gives host "::1" and port 8080.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // At most five digits keeps stoi within int; values up to 99999 then get the 65535 check
    // below.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    int value = std::stoi(port);
    if (value > 65535) return false;
    options.host = host;
    options.port = value;
    return true;
}

bool ParseCount(const char* text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // Rejects an empty string, trailing characters, negatives and values above 100000; for
    // example, "12x" leaves end at 'x' and fails.
    if (!*text || *end || value < 0 || value > 100000) return false;
    out = int(value);
    return true;
}

bool CreateKeyFile(const std::string& path) {
    // With O_EXCL an existing file is never opened or overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // A file that already exists counts as success; its contents are checked later by ReadKeyFile.
    if (fd < 0) return errno == EEXIST;
    std::string line = std::string(kTop10SigningKey) + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (ok) top10::LogLine("created key file " + path);
    return ok;
}

bool ReadKeyFile(const std::string& path, std::string& key, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read key file " + path;
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    key = content.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    // A CR or LF still present after trimming means the file holds more than one line.
    if (key.empty() || key.size() > 1024 || key.find_first_of("\r\n") != std::string::npos) {
        error = "key file " + path + " must hold the key on one line";
        return false;
    }
    // Anyone who can read the key can sign entries.
    struct stat st{};
    // The file is refused when the permission bits for other users allow reading or writing it.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IROTH | S_IWOTH))) {
        error = "key file " + path + " can be read or changed by every user; make it private: chmod 600 " + path;
        return false;
    }
    return true;
}

// Every connection is an open file; the limit systemd and shells set (1024) is too small for many.
bool AllowOpenFiles(int connections) {
    // The 128 descriptors above the connection count leave room for files other than connections;
    // for example, the default 4096 connections need a limit of 4224.
    const rlim_t wanted = rlim_t(connections) + 128;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= wanted) return true;
    // An unprivileged process cannot raise the soft limit above the hard one, so start-up fails
    // here with a clear message instead.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
    // Only the soft limit is raised; the hard limit stays as it was.
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Signals are taken by one thread of our own; every other thread, the server's included, blocks them.
    // Blocked first of all, so that a stop request during start-up is not lost either.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // The mask is set before any thread is created, so every thread started later inherits it, the
    // server's and the signal thread's included.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // The database, its log and the key file created here are the service's alone.
    ::umask(0077);

    top10::ServiceOptions options;
    // The default address is parsed first so that a --listen given later overwrites host and port.
    ParseListen(kTop10DefaultListen, options);
    std::string db, keyFile;
    bool initKey = false, houseTable = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Consumes the next argument by advancing i, or gives nullptr when the flag is the last
        // argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::printf(kUsage, kTop10DefaultListen);
            return 0;
        } else if (arg == "--init-key") {
            initKey = true;
        } else if (arg == "--house-table") {
            houseTable = true;
        } else if (arg == "--accept-unverified") {
            options.acceptUnverified = true;
        } else if (!(v = value())) {
            ok = false;
        } else if (arg == "--listen") {
            ok = ParseListen(v, options);
        } else if (arg == "--db") {
            db = v;
        } else if (arg == "--key-file") {
            keyFile = v;
        } else if (arg == "--rate-limit") {
            ok = ParseCount(v, options.submissionsPerMinute);
        } else if (arg == "--threads") {
            // ParseCount allows 0 to 100000, and the thread count is narrowed further to 1 to 64.
            ok = ParseCount(v, options.threads) && options.threads > 0 && options.threads <= 64;
        } else if (arg == "--max-connections") {
            ok = ParseCount(v, options.maxConnections) && options.maxConnections > 0;
        } else if (arg == "--max-connections-per-address") {
            ok = ParseCount(v, options.maxConnectionsPerAddress);
        } else if (arg == "--request-deadline") {
            ok = ParseCount(v, options.requestDeadlineSeconds) && options.requestDeadlineSeconds > 0;
        } else if (arg == "--workers") {
            // Connections no longer hold a thread each; the option is accepted for old command lines.
            int unused = 0;
            ok = ParseCount(v, unused);
            if (ok) top10::LogLine("--workers is no longer used: connections do not hold threads (see --threads)");
        } else if (arg == "--trusted-proxy") {
            options.trustedProxy = v;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "top10d: bad argument %s\n", arg.c_str());
            std::fprintf(stderr, kUsage, kTop10DefaultListen);
            return 2;
        }
    }
    // Both --db and --key-file are required; without either, the usage goes to stderr and the exit
    // status is 2, as for a bad argument.
    if (db.empty() || keyFile.empty()) {
        std::fprintf(stderr, kUsage, kTop10DefaultListen);
        return 2;
    }

    std::string error;
    // Checked before the key file and the database are touched, so a limit too low ends start-up
    // without side effects.
    if (!AllowOpenFiles(options.maxConnections)) {
        top10::LogLine("cannot open " + std::to_string(options.maxConnections) +
                       " connections (open file limit); lower --max-connections or raise LimitNOFILE");
        return 1;
    }
    if (initKey && !CreateKeyFile(keyFile)) {
        top10::LogLine("cannot create key file " + keyFile + ": " + std::strerror(errno));
        return 1;
    }
    // The key is read back even when CreateKeyFile just wrote it, so the same one-line and
    // permission checks hold for every start; the umask above and mode 0600 let a new file pass.
    if (!ReadKeyFile(keyFile, options.key, error)) {
        top10::LogLine(error);
        return 1;
    }

    // The store is declared before the service, which is given a reference to it, so it is
    // destroyed after the service.
    std::unique_ptr<top10::EntryStore> store = top10::OpenEntryStore(db, error);
    if (!store) {
        top10::LogLine(error);
        return 1;
    }
    if (houseTable) {
        // A negative count means failure with error set; 0 means the table already held rows, on
        // this or another instance.
        int added = top10::SeedHouseTableIfEmpty(*store, std::time(nullptr), error);
        if (added < 0) {
            top10::LogLine(error);
            return 1;
        }
        if (added > 0) top10::LogLine("the empty table got " + std::to_string(added) + " house rows");
    }
    top10::Top10Service service(*store, options);
    // Bind resolves port 0 to a free port, so Port() is read only after Bind succeeded and reports
    // the port in use.
    if (!service.Bind(error)) {
        top10::LogLine(error);
        return 1;
    }
    top10::LogLine("listening on " + options.host + ":" + std::to_string(service.Port()) + ", database " +
                   top10::LocationForLog(db));
    // Flushed at once so that a process reading stdout through a pipe sees the line without
    // waiting for the buffer to fill.
    std::printf("listening %s:%d\n", options.host.c_str(), service.Port());
    std::fflush(stdout);

    // Set once Serve returns; it tells the signal thread whether a stop is still needed.
    std::atomic<bool> served{false};
    std::thread signalThread([&] {
        int received = 0;
        // SIGHUP is taken and ignored; the loop ends on SIGINT or SIGTERM, or when sigwait fails.
        while (sigwait(&signals, &received) == 0 && received == SIGHUP) {
        }
        // served is already true when the wake-up came from the SIGTERM sent below after Serve
        // ended, so nothing is logged.
        if (served) return;
        top10::LogLine(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
        // Until the server has started, a stop could be missed; ask again until it ended.
        while (!served) {
            service.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    service.Serve();
    served = true;
    // Wake the signal thread if the server ended by itself.
    if (signalThread.joinable()) {
        // SIGTERM is blocked in every thread, so this signal stays pending for the signal thread
        // until its sigwait takes it. If that thread already returned, the signal stays pending
        // and join still completes.
        pthread_kill(signalThread.native_handle(), SIGTERM);
        signalThread.join();
    }
    top10::LogLine("stopped");
    return 0;
}
