#include "server/Top10Service.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "server/EntryWriter.h"
#include "server/RateLimiter.h"
#include "server/Submission.h"
#include "server/TablePage.h"
#include "common/top10/Top10Wire.h"

namespace top10 {

void LogLine(const std::string& line) {
    static std::mutex mutex;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    std::string out = std::string(stamp) + " " + line + "\n";
    std::lock_guard lock(mutex);
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

namespace {

using Clock = std::chrono::steady_clock;

// The table is read far more often than it changes: it is kept built, dropped after every commit and
// rebuilt after a second at most, so that other instances' entries show up too.
constexpr auto kTableFreshness = std::chrono::seconds(1);

struct Snapshot {
    std::vector<StoredEntry> best;
    std::string text;
    Clock::time_point builtAt;
};

// Keeps log lines on one line and short, whatever a client sends.
std::string ForLog(std::string_view text, size_t max = 200) {
    std::string out;
    for (char c : text.substr(0, max)) out += ((unsigned char)c < 0x20 || c == 0x7F) ? '?' : c;
    if (text.size() > max) out += "...";
    return out;
}

bool LooksLikeAddress(std::string_view text) {
    if (text.empty() || text.size() > 45) return false;
    for (char c : text)
        if (!(std::isxdigit((unsigned char)c) || c == '.' || c == ':')) return false;
    return true;
}

// Clients set their clock by it: an entry carries a time stamp the service checks.
std::string HttpDate(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

thread_local Clock::time_point requestStart;
thread_local bool requestStarted = false;

}  // namespace

struct Top10Service::Impl {
    Impl(EntryStore& s, ServiceOptions o)
        : store(s), options(std::move(o)), limiter(store.MakeRateLimiter(options.submissionsPerMinute)),
          writer(store, [this] { DropTable(); }) {}

    EntryStore& store;
    ServiceOptions options;
    std::unique_ptr<RateLimiter> limiter;
    EntryWriter writer;
    httplib::Server server;
    std::atomic<int> listenSocket{-1};
    int port = 0;

    std::mutex tableMutex;
    std::shared_ptr<const Snapshot> table;

    void DropTable() {
        std::lock_guard lock(tableMutex);
        table.reset();
    }

    std::shared_ptr<const Snapshot> Table() {
        std::lock_guard lock(tableMutex);
        if (table && Clock::now() - table->builtAt < kTableFreshness) return table;
        std::optional<std::vector<StoredEntry>> best = store.BestEntries(kTableRows);
        if (!best) return nullptr;
        auto fresh = std::make_shared<Snapshot>();
        fresh->text = RenderTableText(*best);
        fresh->best = std::move(*best);
        fresh->builtAt = Clock::now();
        table = fresh;
        return table;
    }

    std::string ClientAddress(const httplib::Request& req) const {
        if (!options.trustedProxy.empty() && req.remote_addr == options.trustedProxy) {
            std::string forwarded = req.get_header_value("X-Forwarded-For");
            std::string_view last(forwarded);
            size_t comma = last.rfind(',');
            if (comma != std::string_view::npos) last.remove_prefix(comma + 1);
            while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
            while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
            if (LooksLikeAddress(last)) return std::string(last);
        }
        return req.remote_addr;
    }

    static void Reply(httplib::Response& res, int status, const std::string& reason) {
        res.status = status;
        res.set_content(reason + "\n", "text/plain; charset=utf-8");
    }

    void ServeTableText(const httplib::Request&, httplib::Response& res) {
        auto snapshot = Table();
        if (!snapshot) return Reply(res, 503, kReasonTableUnavailable);
        res.set_header("Cache-Control", "no-cache");
        res.set_content(snapshot->text, "text/plain; charset=utf-8");
    }

    void ServePage(const httplib::Request&, httplib::Response& res) {
        auto snapshot = Table();
        if (!snapshot) return Reply(res, 503, kReasonTableUnavailable);
        res.set_header("Cache-Control", "no-cache");
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(RenderTablePage(snapshot->best, int64_t(std::time(nullptr))), "text/html; charset=utf-8");
    }

    void TakeEntry(const httplib::Request& req, httplib::Response& res) {
        const std::string address = ClientAddress(req);
        if (!limiter->Allow(address)) return Reply(res, 429, kReasonTooMany);
        Verdict verdict = CheckSubmission(req.body, options.key, int64_t(std::time(nullptr)));
        if (!verdict.Accepted()) return Reply(res, verdict.status, verdict.reason);
        verdict.entry.address = address;
        switch (writer.Add(std::move(verdict.entry))) {
            case AddOutcome::Added:
                res.status = 201;
                res.set_content("OK\n", "text/plain; charset=utf-8");
                return;
            case AddOutcome::Replay: return Reply(res, 409, kReasonReplay);
            case AddOutcome::Failed:
                return Reply(res, server.is_running() ? 500 : 503,
                             server.is_running() ? kReasonStoreFailed : kReasonStopping);
        }
    }

    void Log(const httplib::Request& req, const httplib::Response& res) {
        std::string line = ClientAddress(req) + " " + ForLog(req.method, 16) + " " + ForLog(req.path) + " " +
                           std::to_string(res.status) + " " + std::to_string(res.body.size()) + "B";
        if (requestStarted) {
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - requestStart).count();
            char took[32];
            std::snprintf(took, sizeof took, " %.1fms", double(us) / 1000.0);
            line += took;
            requestStarted = false;
        }
        if (res.status >= 400) {
            std::string_view reason(res.body);
            line += " \"" + ForLog(reason.substr(0, reason.find('\n')), 80) + "\"";
        }
        LogLine(line);
    }

    void SetUp() {
        const int workers = options.workers > 0 ? options.workers : 1;
        server.new_task_queue = [workers] { return new httplib::ThreadPool(size_t(workers)); };
        server.set_payload_max_length(kMaxEntryBodyBytes);
        server.set_keep_alive_max_count(100);
        server.set_keep_alive_timeout(5);
        server.set_read_timeout(5);
        server.set_write_timeout(5);
        server.set_tcp_nodelay(true);
        // Only SO_REUSEADDR: a second service on the same port must fail, not share it.
        server.set_socket_options([this](int sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listenSocket = sock;
        });
        server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            requestStart = Clock::now();
            requestStarted = true;
            return httplib::Server::HandlerResponse::Unhandled;
        });

        server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
            res.set_header("Date", HttpDate(std::time(nullptr)));
        });

        const std::string table(kTablePath), entries(kEntriesPath), page(kPagePath), health(kHealthPath);
        server.Get(table, [this](const auto& req, auto& res) { ServeTableText(req, res); });
        server.Get(page, [this](const auto& req, auto& res) { ServePage(req, res); });
        server.Get(page.substr(0, page.size() - 1), [page](const auto&, auto& res) { res.set_redirect(page, 301); });
        server.Post(entries, [this](const auto& req, auto& res) { TakeEntry(req, res); });
        server.Get(entries, [](const auto&, auto& res) { Reply(res, 405, kReasonMethod); });
        server.Get(health, [this](const auto&, auto& res) {
            if (store.Healthy())
                res.set_content("ok\n", "text/plain; charset=utf-8");
            else
                Reply(res, 503, kReasonTableUnavailable);
        });
        server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;
            switch (res.status) {
                case 404: Reply(res, 404, kReasonNotFound); break;
                case 405: Reply(res, 405, kReasonMethod); break;
                case 413: Reply(res, 413, kReasonTooLarge); break;
                default:
                    Reply(res, res.status, res.status >= 500 ? kReasonServerError : kReasonBadRequest);
            }
        });
        server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            Reply(res, 500, kReasonServerError);
        });
        server.set_logger([this](const httplib::Request& req, const httplib::Response& res) { Log(req, res); });
    }
};

Top10Service::Top10Service(EntryStore& store, ServiceOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {
    impl_->SetUp();
}

Top10Service::~Top10Service() {
    impl_->server.stop();
    impl_->writer.Stop();
}

bool Top10Service::Bind(std::string& error) {
    Impl& s = *impl_;
    if (s.options.port == 0) {
        s.port = s.server.bind_to_any_port(s.options.host);
        if (s.port <= 0) {
            error = "cannot listen on " + s.options.host + " (any port)";
            return false;
        }
    } else if (s.server.bind_to_port(s.options.host, s.options.port)) {
        s.port = s.options.port;
    } else {
        error = "cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) +
                " (in use, or not an address of this machine)";
        return false;
    }
    // The library listens with a short queue; a burst of players connecting at once needs a longer one.
    if (s.listenSocket >= 0) ::listen(s.listenSocket, SOMAXCONN);
    return true;
}

int Top10Service::Port() const { return impl_->port; }

void Top10Service::Serve() {
    impl_->server.listen_after_bind();
    impl_->writer.Stop();
}

void Top10Service::Stop() { impl_->server.stop(); }

}  // namespace top10
