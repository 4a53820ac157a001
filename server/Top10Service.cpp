/*
 * Runs an HTTP front end on libmicrohttpd that serves a prepared top-ten table as text and as a
 * page, answers a health check and takes entry submissions. ConnectionGuard vets each connection
 * per address, through OnAccept and OnConnection. OnRequest hands each request to Handle, which
 * keeps a Request for it across the library's repeated calls. Reads are answered from responses
 * built in advance; a submission is suspended and queued to a WorkQueue, where Check applies the
 * rate limit, CheckSubmission and the EntryWriter before it resumes the connection with the
 * answer. The table is shared under a shared_mutex and is rebuilt by PublishTable after the
 * writer's commits and by the watcher in Serve. Bind must come before Serve, which blocks until
 * Stop.
 */
#include "server/Top10Service.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <shared_mutex>

#include "common/top10/Top10Wire.h"
#include "server/AddressKey.h"
#include "server/ConnectionGuard.h"
#include "server/EntryWriter.h"
#include "server/RateLimiter.h"
#include "server/Submission.h"
#include "server/TablePage.h"
#include "server/WorkQueue.h"

namespace top10 {

// The stamp and the text are joined outside the lock, so only the single write and flush are
// serialized. The millisecond field is the remainder of the epoch milliseconds: 1234 ms past the
// epoch prints .234.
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

// The table is read far more often than it changes: its answers are built once, after every commit that
// changes it, and looked at again every second for entries that other instances (or the operator) made.
constexpr auto kTableCheckInterval = std::chrono::seconds(1);
// How often the watcher in Serve wakes to cut overdue connections; with the one-second table
// interval, the table is checked about every fifth wake.
constexpr auto kDeadlineCheckInterval = std::chrono::milliseconds(200);
// Enough for any request head a browser sends; more is refused by the server (431).
constexpr size_t kConnectionMemory = 16 * 1024;
// Checks that may wait on the database (the shared rate limit) run here, off the connection threads.
constexpr int kCheckThreads = 4;

constexpr char kTextType[] = "text/plain; charset=utf-8";
constexpr char kHtmlType[] = "text/html; charset=utf-8";

// Keeps log lines on one line and short, whatever a client sends.
std::string ForLog(std::string_view text, size_t max = 200) {
    std::string out;
    // Control bytes and DEL become '?', so a CR or LF in a path cannot split a log line; bytes
    // from 0x80 up pass through unchanged.
    for (char c : text.substr(0, max)) out += ((unsigned char)c < 0x20 || c == 0x7F) ? '?' : c;
    if (text.size() > max) out += "...";
    return out;
}

// Checks only the shape of an X-Forwarded-For value, without parsing it: at most 45 hex digits,
// dots and colons, which covers textual IPv4 and IPv6.
bool LooksLikeAddress(std::string_view text) {
    if (text.empty() || text.size() > 45) return false;
    for (char c : text)
        if (!(std::isxdigit((unsigned char)c) || c == '.' || c == ':')) return false;
    return true;
}

std::string AddressText(const sockaddr* addr) {
    char text[INET6_ADDRSTRLEN] = "";
    // A null address, or a family other than IPv4 or IPv6, yields an empty string.
    if (!addr) return text;
    if (addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
    else if (addr->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
    // An IPv4 client of a dual-stack socket ("::ffff:a.b.c.d") shows as its IPv4 address.
    std::string key = AddressKey(text);
    // When the key holds a slash, the raw inet_ntop text is returned instead, so this function
    // always yields a single address and never a range.
    return key.find('/') == std::string::npos ? key : std::string(text);
}

// MHD_RESPMEM_MUST_COPY makes the library copy the body, so the caller may pass a temporary. The
// result is null if no response could be made, and the header is then skipped.
MHD_Response* TextResponse(std::string_view body, const char* type) {
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    return response;
}

// One request between its first and last call: what is read of the body, and the answer once known.
struct Request {
    // Reading lasts while body data arrives, Checking while the request is suspended and queued to
    // Check, and Answering once a response is queued; Reply looks at Reading to decide whether to
    // close the connection.
    enum class Stage { Reading, Checking, Answering };
    // Set when the Request is made on the first call, so the logged time covers reading, checking
    // and writing.
    Clock::time_point start = Clock::now();
    std::string method, path, address;
    bool submission = false;  // a POST of an entry
    Stage stage = Stage::Reading;
    std::string body;
    // Set once the body would exceed kMaxEntryBodyBytes; later data is dropped, and the request is
    // answered 413 when the body ends.
    bool tooLarge = false;
    // Filled by Check on a work thread before the connection is resumed, and read by Handle on the
    // call that follows.
    int status = 0;
    std::string answer;
};

// The answers that are the same for everyone until the table changes.
struct PreparedTable {
    // Kept for SameTable, so a read that matches what is served skips the rebuild.
    std::vector<StoredEntry> best;
    // Owned here, and released when replaced or in ~Impl. Until the first build succeeds these are
    // null, and ServeTable answers 503.
    MHD_Response* text = nullptr;
    MHD_Response* page = nullptr;
    // Body sizes, kept only for the log line.
    size_t textBytes = 0, pageBytes = 0;
};

// Entries match by id, name and points, position by position; a different length, or any position
// that differs, counts as a change.
bool SameTable(const std::vector<StoredEntry>& a, const std::vector<StoredEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].nameUtf8 != b[i].nameUtf8 || a[i].points != b[i].points) return false;
    return true;
}

}  // namespace

// Holds all the state the callbacks share. Its address is the closure pointer passed to every
// libmicrohttpd callback, so it must outlive the daemon.
struct Top10Service::Impl {
    Impl(EntryStore& s, ServiceOptions o)
        : store(s), options(std::move(o)), limiter(store.MakeRateLimiter(options.submissionsPerMinute)),
          guard(size_t(options.maxConnectionsPerAddress), std::chrono::seconds(options.requestDeadlineSeconds),
                options.trustedProxy),
          writer(store, [this] { PublishTable(); }) {
        // Both health responses are made once and reused for every health request.
        healthOk = TextResponse("ok\n", kTextType);
        healthBad = TextResponse(std::string(kReasonTableUnavailable) + "\n", kTextType);
    }
    // Releases only the responses this Impl holds; Top10Service's destructor has already stopped
    // the daemon before the Impl goes.
    ~Impl() {
        for (MHD_Response* r : {table.text, table.page, healthOk, healthBad})
            if (r) MHD_destroy_response(r);
    }

    EntryStore& store;
    ServiceOptions options;
    std::unique_ptr<RateLimiter> limiter;
    ConnectionGuard guard;
    EntryWriter writer;
    // Declared after writer, so it is destroyed first and its threads end before the writer that
    // Check uses.
    WorkQueue checks{kCheckThreads};
    // Set by Bind and handed to the daemon; set back to -1 when Serve ends.
    int listenSocket = -1;
    int port = 0;
    MHD_Daemon* daemon = nullptr;

    std::mutex stopMutex;
    std::condition_variable stopWake;
    // Guarded by stopMutex; Stop sets it and wakes stopWake to end the watcher loop in Serve.
    bool stopRequested = false;
    // Set when shutdown begins. New submissions are then refused with 503, and a failed write is
    // reported as stopping rather than as a store failure.
    std::atomic<bool> stopping{false};
    // Serve waits up to three seconds for this to reach zero before it stops the daemon.
    std::atomic<int> unanswered{0};  // submissions taken in and not yet answered

    std::mutex publishMutex;  // one builder at a time
    // ServeTable holds it shared while it queues a response; PublishTable holds it exclusive only
    // for the swap.
    std::shared_mutex tableMutex;
    PreparedTable table;
    // Written by the watcher and read by Route without a lock.
    std::atomic<bool> healthy{false};
    MHD_Response* healthOk = nullptr;
    MHD_Response* healthBad = nullptr;

    // ---- the prepared table ----

    // Reads the ten best and, when they differ from what is served, builds the answers anew.
    void PublishTable() {
        // Serializes the writer's commits and the watcher, so two builds never interleave their
        // reads and swaps.
        std::lock_guard publishing(publishMutex);
        std::optional<std::vector<StoredEntry>> best = store.BestEntries(kTableRows);
        if (!best) return;  // the last table read stays served
        {
            std::shared_lock lock(tableMutex);
            // Skips the rebuild when a table is served and matches the fresh read, which keeps the
            // once-a-second check cheap; with no table served, the first read always builds.
            if (table.text && SameTable(table.best, *best)) return;
        }
        PreparedTable fresh;
        const std::string text = RenderTableText(*best);
        // The page's stand time is the build time, so it moves only when the table changes.
        const std::string page = RenderTablePage(*best, int64_t(std::time(nullptr)));
        fresh.text = TextResponse(text, kTextType);
        fresh.page = TextResponse(page, kHtmlType);
        fresh.textBytes = text.size();
        fresh.pageBytes = page.size();
        // Both responses must exist before anything is swapped; otherwise the table already served
        // is left in place.
        if (!fresh.text || !fresh.page) return;
        MHD_add_response_header(fresh.text, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
        MHD_add_response_header(fresh.page, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
        MHD_add_response_header(fresh.page, "Content-Security-Policy",
                                "default-src 'none'; style-src 'unsafe-inline'");
        MHD_add_response_header(fresh.page, "X-Content-Type-Options", "nosniff");
        fresh.best = std::move(*best);
        {
            std::unique_lock lock(tableMutex);
            // After the swap, fresh holds the old responses, which are released below, outside the
            // lock.
            std::swap(table, fresh);
        }
        // A connection still sending the old answer holds its own reference.
        if (fresh.text) MHD_destroy_response(fresh.text);
        if (fresh.page) MHD_destroy_response(fresh.page);
    }

    // Called before the daemon starts and then by the watcher; it refreshes the health flag and
    // picks up entries written elsewhere.
    void CheckHealthAndTable() {
        healthy = store.Healthy();
        PublishTable();
    }

    // ---- answers ----

    void Log(const Request& r, int status, size_t bytes, std::string_view reason) {
        // The line reads: address, method (capped at 16 bytes), path, status, bytes with a B, then
        // the time taken.
        std::string line = r.address + " " + ForLog(r.method, 16) + " " + ForLog(r.path) + " " +
                           std::to_string(status) + " " + std::to_string(bytes) + "B";
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - r.start).count();
        char took[32];
        // Microseconds become milliseconds with one decimal: 1234 µs prints 1.2ms.
        std::snprintf(took, sizeof took, " %.1fms", double(us) / 1000.0);
        line += took;
        // The reason is added, in quotes, only for a status of 400 and up.
        if (status >= 400) line += " \"" + ForLog(reason, 80) + "\"";
        LogLine(line);
    }

    MHD_Result Send(MHD_Connection* c, Request& r, int status, MHD_Response* response, size_t bytes,
                    std::string_view reason = {}) {
        // Marks the request answered before queueing. libmicrohttpd keeps its own reference to a
        // queued response, so the caller keeps and releases its own.
        r.stage = Request::Stage::Answering;
        Log(r, status, bytes, reason);
        return MHD_queue_response(c, unsigned(status), response);
    }

    MHD_Result Reply(MHD_Connection* c, Request& r, int status, std::string_view reason,
                     const char* location = nullptr) {
        // Every refusal or short answer is the reason text plus a newline, made fresh on each
        // call.
        const std::string body = std::string(reason) + "\n";
        MHD_Response* response = TextResponse(body, kTextType);
        if (!response) return MHD_NO;
        if (location) MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, location);
        // The body of a refused request is not read: the connection ends with the answer.
        if (r.stage == Request::Stage::Reading && status >= 400)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        MHD_Result result = Send(c, r, status, response, body.size(), reason);
        // The queued response holds the library's reference, so this one is released at once.
        MHD_destroy_response(response);
        return result;
    }

    MHD_Result ServeTable(MHD_Connection* c, Request& r, bool page) {
        // The shared lock is held across Send, so PublishTable cannot release the response between
        // reading the pointer and queueing it.
        std::shared_lock lock(tableMutex);
        MHD_Response* response = page ? table.page : table.text;
        if (!response) {
            // Unlocked before Reply, which makes and logs its own response and needs no table.
            lock.unlock();
            return Reply(c, r, 503, kReasonTableUnavailable);
        }
        return Send(c, r, 200, response, page ? table.pageBytes : table.textBytes);
    }

    // ---- requests ----

    std::string ClientAddress(MHD_Connection* c) const {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        std::string peer = AddressText(info ? info->client_addr : nullptr);
        // X-Forwarded-For is used only when the direct peer is the configured proxy. Its last
        // element is taken, the one the proxy appended: "a, b, c" gives c.
        if (!options.trustedProxy.empty() && peer == options.trustedProxy) {
            const char* forwarded = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "X-Forwarded-For");
            std::string_view last(forwarded ? forwarded : "");
            size_t comma = last.rfind(',');
            if (comma != std::string_view::npos) last.remove_prefix(comma + 1);
            while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
            while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
            // A last element that does not look like an address falls back to the proxy's own
            // address.
            if (LooksLikeAddress(last)) return std::string(last);
        }
        return peer;
    }

    // The socket context is the ConnectionGuard entry that OnConnection stored; the result is null
    // when the library reports none.
    static ConnectionGuard::Connection* Guarded(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<ConnectionGuard::Connection*>(info->socket_context) : nullptr;
    }

    MHD_Result Route(MHD_Connection* c, Request& r) {
        // HEAD is treated like GET.
        const bool get = r.method == "GET" || r.method == "HEAD";
        if (r.path == kTablePath || r.path == kPagePath || r.path == kHealthPath) {
            if (!get) return Reply(c, r, 405, kReasonMethod);
            if (r.path == kHealthPath)
                return healthy ? Send(c, r, 200, healthOk, 3)
                               : Send(c, r, 503, healthBad, 0, kReasonTableUnavailable);
            return ServeTable(c, r, r.path == kPagePath);
        }
        // The page path minus its final character is redirected with 301 to the full page path.
        if (r.path == kPagePath.substr(0, kPagePath.size() - 1) && get)
            return Reply(c, r, 301, kPagePath, std::string(kPagePath).c_str());
        // Any other request on the entries path; a POST there has already been taken as a
        // submission in Handle.
        if (r.path == kEntriesPath) return Reply(c, r, 405, kReasonMethod);
        return Reply(c, r, 404, kReasonNotFound);
    }

    // The first call for a submission: refused on its head alone where it can be, before any of the body
    // is read. A compressed body is never expanded.
    std::optional<std::pair<int, const char*>> RefuseHead(MHD_Connection* c) {
        const char* encoding = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_ENCODING);
        // Any Content-Encoding other than identity, matched without regard to case, is refused
        // with 415.
        if (encoding && strcasecmp(encoding, "identity") != 0) return std::make_pair(415, kReasonEncoding);
        const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        // A declared length over kMaxEntryBodyBytes is refused before any body is read. A value
        // that does not parse reads as 0 and passes, and the limit in Handle still applies.
        if (length && std::strtoull(length, nullptr, 10) > kMaxEntryBodyBytes)
            return std::make_pair(413, kReasonTooLarge);
        return std::nullopt;
    }

    static bool HasBody(MHD_Connection* c) {
        const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        // A Transfer-Encoding header, or a Content-Length above zero, counts as a body.
        return MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) ||
               (length && std::strtoull(length, nullptr, 10) > 0);
    }

    // Off the connection threads: the rate limit, the checks, then the writer; the connection is woken
    // with the answer.
    void Check(MHD_Connection* c, Request* r) {
        // Each refusal below, and each outcome the writer reports, resumes the suspended
        // connection through this, with its status and text stored in the Request.
        auto answer = [this, c, r](int status, std::string text) {
            r->status = status;
            r->answer = std::move(text);
            MHD_resume_connection(c);
        };
        // The limit is checked before any verification and is keyed through AddressKey, like the
        // connection guard.
        if (!limiter->Allow(AddressKey(r->address))) return answer(429, kReasonTooMany);
        // The server's own current time is passed to CheckSubmission.
        Verdict verdict =
            CheckSubmission(r->body, options.key, int64_t(std::time(nullptr)), options.acceptUnverified);
        if (!verdict.detail.empty())
            LogLine(r->address + (verdict.Accepted() ? " flight " : " flight refused: ") + verdict.detail);
        if (!verdict.Accepted()) return answer(verdict.status, verdict.reason);
        // The client address is attached only after the checks pass, so the stored entry carries
        // it.
        verdict.entry.address = r->address;
        writer.Submit(std::move(verdict.entry), [this, answer](AddOutcome outcome) {
            switch (outcome) {
                case AddOutcome::Added: return answer(201, "OK");
                // Stored before: the retry of an entry whose answer was lost gets the answer now.
                case AddOutcome::Repeat: return answer(200, "OK");
                case AddOutcome::Replay: return answer(409, kReasonReplay);
                case AddOutcome::Failed:
                    // A write that fails during shutdown is reported as 503 with the stopping
                    // reason; at any other time it is 500.
                    return stopping ? answer(503, kReasonStopping) : answer(500, kReasonStoreFailed);
            }
        });
    }

    // libmicrohttpd calls this several times for each request: first with the head, then with each
    // piece of the body, then with size 0 at the body's end, and once more after a resume.
    MHD_Result Handle(MHD_Connection* c, const char* url, const char* method, const char* data, size_t* size,
                      void** context) {
        auto* r = static_cast<Request*>(*context);
        // An answer given in the first call, before the server knows the request has no body, ends the
        // connection: only refusals that leave the body unread are given there.
        if (!r) {
            // Made on the first call and freed in OnRequestDone.
            r = new Request();
            *context = r;
            r->method = method ? method : "";
            r->path = url ? url : "";
            r->address = ClientAddress(c);
            r->submission = r->path == kEntriesPath && r->method == "POST";
            if (r->submission) {
                if (auto refusal = RefuseHead(c)) return Reply(c, *r, refusal->first, refusal->second);
            } else if (HasBody(c)) {
                // A request other than a submission that carries a body is routed at once, so its
                // body is never read.
                return Route(c, *r);
            }
            // No answer yet: returning yes lets the library read the body, or make the final call
            // if there is none.
            return MHD_YES;
        }
        if (r->stage == Request::Stage::Reading) {
            if (*size > 0) {
                // Data over the limit is dropped but reading goes on, so 413 is sent only after
                // the body ends. Setting *size to 0 marks each piece as consumed.
                if (r->body.size() + *size > kMaxEntryBodyBytes)
                    r->tooLarge = true;
                else
                    r->body.append(data, *size);
                *size = 0;
                return MHD_YES;
            }
            // The whole request has arrived; the guard is told so for this connection.
            guard.Received(Guarded(c));
            if (!r->submission) return Route(c, *r);
            if (r->tooLarge) return Reply(c, *r, 413, kReasonTooLarge);
            if (stopping) return Reply(c, *r, 503, kReasonStopping);
            // The stage and counter are set, and the connection suspended, before the work is
            // posted, so Check's resume can never run ahead of the suspend.
            r->stage = Request::Stage::Checking;
            ++unanswered;
            MHD_suspend_connection(c);
            // Post fails only once the queue has stopped; the connection is then resumed at once
            // with a 503.
            if (!checks.Post([this, c, r] { Check(c, r); })) {
                r->status = 503;
                r->answer = kReasonStopping;
                MHD_resume_connection(c);
            }
            return MHD_YES;
        }
        // Woken with the answer.
        --unanswered;
        // An accepted submission is answered with a plain OK and the status Check chose: 201 for a
        // new entry, 200 for a repeat.
        if (r->status == 200 || r->status == 201) {
            MHD_Response* response = TextResponse("OK\n", kTextType);
            MHD_Result result = Send(c, *r, r->status, response, 3);
            MHD_destroy_response(response);
            return result;
        }
        return Reply(c, *r, r->status, r->answer);
    }

    // ---- MHD's callbacks ----

    static MHD_Result OnRequest(void* self, MHD_Connection* c, const char* url, const char* method, const char*,
                                const char* data, size_t* size, void** context) {
        // Exceptions must not cross into the C library; any exception answers MHD_NO, which ends
        // the connection.
        try {
            return static_cast<Impl*>(self)->Handle(c, url, method, data, size, context);
        } catch (...) {
            return MHD_NO;
        }
    }

    // Frees the Request and tells the guard this connection's request has been answered, which is
    // where its next deadline counts from.
    static void OnRequestDone(void* self, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
        auto* impl = static_cast<Impl*>(self);
        delete static_cast<Request*>(*context);
        *context = nullptr;
        impl->guard.Answered(Guarded(c));
    }

    static MHD_Result OnAccept(void* self, const sockaddr* addr, socklen_t) {
        auto* impl = static_cast<Impl*>(self);
        // Refuses a connection before it is set up when the guard rejects its address key.
        return impl->guard.MayConnect(AddressKey(AddressText(addr))) ? MHD_YES : MHD_NO;
    }

    static void OnConnection(void* self, MHD_Connection* c, void** socketContext,
                             MHD_ConnectionNotificationCode code) {
        auto* impl = static_cast<Impl*>(self);
        // On start, the guard records the connection under the same address key OnAccept used,
        // along with its descriptor; the entry becomes the socket context that Guarded reads. Any
        // other notification closes that entry.
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            const MHD_ConnectionInfo* peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            *socketContext = impl->guard.Opened(AddressKey(AddressText(peer ? peer->client_addr : nullptr)),
                                                fd ? fd->connect_fd : -1);
        } else {
            impl->guard.Closed(static_cast<ConnectionGuard::Connection*>(*socketContext));
            *socketContext = nullptr;
        }
    }

    static void OnLibraryMessage(void*, const char* format, va_list args) {
        char text[512];
        // Library messages are cut at 511 bytes, and trailing newlines and spaces are trimmed, so
        // each message makes one log line.
        std::vsnprintf(text, sizeof text, format, args);
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
        LogLine("http: " + line);
    }
};

Top10Service::Top10Service(EntryStore& store, ServiceOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {}

// Stops the watcher, then the daemon, then the work threads and the writer. The listening socket
// is closed here only if Bind opened it and no daemon took it over.
Top10Service::~Top10Service() {
    Stop();
    if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
    impl_->checks.Stop();
    impl_->writer.Stop();
    if (impl_->listenSocket >= 0 && !impl_->daemon) ::close(impl_->listenSocket);
}

bool Top10Service::Bind(std::string& error) {
    Impl& s = *impl_;
    const std::string where = s.options.host + ":" + std::to_string(s.options.port);
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    // AI_PASSIVE with the configured host; only the first result returned is tried.
    if (getaddrinfo(s.options.host.c_str(), std::to_string(s.options.port).c_str(), &hints, &found) != 0 || !found) {
        error = "cannot listen on " + where + " (not an address)";
        return false;
    }
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    // Only SO_REUSEADDR: a second service on the same port must fail, not share it.
    int yes = 1;
    bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
              ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
    freeaddrinfo(found);
    if (!ok) {
        if (fd >= 0) ::close(fd);
        error = "cannot listen on " + where + " (in use, or not an address of this machine)";
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // With port 0 the system picks the port, and reading it back here lets Port() report the real
    // one.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    s.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    s.listenSocket = fd;
    return true;
}

int Top10Service::Port() const { return impl_->port; }

void Top10Service::Serve() {
    Impl& s = *impl_;
    // The table is built before the daemon starts, so the first requests find it ready when the
    // store can be read.
    s.CheckHealthAndTable();
    // Suspend and resume are what let submissions wait for Check off the connection threads.
    const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO |
                           MHD_USE_ERROR_LOG;
    s.daemon = MHD_start_daemon(
        flags, 0, &Impl::OnAccept, &s, &Impl::OnRequest, &s, MHD_OPTION_EXTERNAL_LOGGER, &Impl::OnLibraryMessage, &s,
        MHD_OPTION_LISTEN_SOCKET, s.listenSocket,
        MHD_OPTION_THREAD_POOL_SIZE, unsigned(std::max(1, s.options.threads)), MHD_OPTION_CONNECTION_LIMIT,
        unsigned(std::max(1, s.options.maxConnections)), MHD_OPTION_CONNECTION_TIMEOUT,
        unsigned(std::max(1, s.options.requestDeadlineSeconds)), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kConnectionMemory, MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnRequestDone, &s, MHD_OPTION_NOTIFY_CONNECTION,
        &Impl::OnConnection, &s, MHD_OPTION_END);
    if (!s.daemon) {
        LogLine("cannot start the HTTP server");
        s.writer.Stop();
        return;
    }
    // The watcher cuts overdue connections every 200 ms and refreshes health and the table every
    // second. It drops the lock around that work, so Stop never waits on it.
    std::thread watcher([&s] {
        auto nextTable = Clock::now() + kTableCheckInterval;
        std::unique_lock lock(s.stopMutex);
        while (!s.stopRequested) {
            s.stopWake.wait_for(lock, kDeadlineCheckInterval);
            if (s.stopRequested) break;
            lock.unlock();
            s.guard.CutOverdue();
            if (Clock::now() >= nextTable) {
                s.CheckHealthAndTable();
                nextTable = Clock::now() + kTableCheckInterval;
            }
            lock.lock();
        }
    });
    watcher.join();

    // No new connections; what was taken in is checked, written and answered.
    s.stopping = true;
    // Quiescing stops new connections while open ones keep being served; the listening socket it
    // returns is closed here.
    MHD_socket listening = MHD_quiesce_daemon(s.daemon);
    if (listening != MHD_INVALID_SOCKET) ::close(listening);
    // Checks drain first, then the writer, so every entry that has passed Check still reaches the
    // writer before the writer stops.
    s.checks.Stop();
    s.writer.Stop();
    // Waits up to three seconds for resumed submissions to be answered.
    for (auto until = Clock::now() + std::chrono::seconds(3); s.unanswered > 0 && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last answers leave the socket
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
    // The socket was closed after quiescing, so the destructor must not close it again.
    s.listenSocket = -1;
}

void Top10Service::Stop() {
    {
        // Only sets the flag and wakes the watcher; the shutdown itself happens in Serve.
        std::lock_guard lock(impl_->stopMutex);
        impl_->stopRequested = true;
    }
    impl_->stopWake.notify_all();
}

}  // namespace top10
