/*
 * Keeps the downloaded high-score table, queues the entries added to it, and sends them to the
 * service over HTTP through libcurl. Download replaces the table, drops queued entries and learns
 * the service's clock offset from the Date header. AddEntry places an entry in the table and
 * queues it with a nonce. Upload signs and posts the queued entries oldest first under one shared
 * deadline, and drops each one the service accepts. The last entry sent without a usable answer is
 * remembered, so that a later entry with the same points reuses its nonce.
 */
#include "platform/itop10/Top10Client.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

#include "common/support/CodePage.h"
#include "common/top10/ServiceDefaults.h"

namespace top10 {

// ---- table ----

void Top10Table::Assign(std::vector<TableRow> rows) {
    rows_ = std::move(rows);
    // Keeps the first kTableRows rows in the order given; their order is not checked here.
    if (rows_.size() > size_t(kTableRows)) rows_.resize(kTableRows);
}

bool Top10Table::Insert(TableRow entry) {
    // Stops at the first row with fewer points, so ties go below: with 50, 50, 40 and a new 50,
    // place is 2.
    size_t place = 0;
    while (place < rows_.size() && rows_[place].points >= entry.points) ++place;
    // With ten rows, an entry that only ties tenth gets place 10 and is refused.
    if (place >= size_t(kTableRows)) return false;
    rows_.insert(rows_.begin() + long(place), std::move(entry));
    // Drops the row pushed past tenth by the insert.
    if (rows_.size() > size_t(kTableRows)) rows_.pop_back();
    return true;
}

const std::string& Top10Table::Name(int row) const {
    // A static empty string, so the returned reference stays valid for rows out of range.
    static const std::string empty;
    return (row >= 0 && size_t(row) < rows_.size()) ? rows_[size_t(row)].name : empty;
}

int32_t Top10Table::Points(int row) const {
    return (row >= 0 && size_t(row) < rows_.size()) ? rows_[size_t(row)].points : 0;
}

// ---- HTTP ----

namespace {

// Shared by both callbacks of one transfer; overflow records that Collect stopped because the body
// would pass limit.
struct Sink {
    std::string body;
    size_t limit = 0;
    bool overflow = false;
    int64_t date = 0;
};

size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    std::string_view line(data, bytes);
    // The value after "Date:" still has its leading space and line end; a parse result of 0 or
    // less leaves date at 0.
    if (line.size() > 5 && line.size() < 100 && strncasecmp(line.data(), "Date:", 5) == 0) {
        std::string value(line.substr(5));
        time_t t = curl_getdate(value.c_str(), nullptr);
        if (t > 0) sink->date = int64_t(t);
    }
    return bytes;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    // Checked before appending, so body never exceeds limit. Returning fewer bytes than given
    // makes curl fail with CURLE_WRITE_ERROR, which Exchange reads together with overflow.
    if (sink->body.size() + bytes > sink->limit) {
        sink->overflow = true;
        return 0;  // ends the transfer
    }
    sink->body.append(data, bytes);
    return bytes;
}

bool IsHttpAddress(const std::string& url) {
    auto starts = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower((unsigned char)url[i]) != prefix[i]) return false;
        return true;
    };
    return (starts("http://") && url.size() > 7) || (starts("https://") && url.size() > 8);
}

HttpReply Exchange(const std::string& url, const std::string* form, size_t maxBody, CallClock::time_point deadline) {
    HttpReply reply;
    // Computed once from the shared deadline, so several exchanges in one Upload together never
    // run past it.
    const long leftMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CallClock::now()).count());
    if (leftMs <= 0) {
        reply.outcome = HttpReply::Outcome::TimedOut;
        return reply;
    }
    if (!IsHttpAddress(url) || url.find_first_of(" \t\r\n") != std::string::npos) {
        reply.outcome = HttpReply::Outcome::BadAddress;
        return reply;
    }
    static std::once_flag once;
    // curl_global_init runs once per process, before the first handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    // Without a handle the reply keeps its default outcome, Failed.
    if (!curl) return reply;
    Sink sink;
    sink.limit = maxBody;
    curl_slist* headers = nullptr;
    // An empty Expect header keeps curl from asking for 100-continue and waiting for it before the
    // form.
    headers = curl_slist_append(headers, "Expect:");
    if (form) headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, whatever the address check let through.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The whole exchange, the name lookup and the connection included.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, leftMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, leftMs);
    // Redirects are not followed, so a 3xx reaches the caller as its status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Skarvel3D-ITop10/1.2");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    if (form) {
        // The size is set before COPYPOSTFIELDS, so curl copies exactly form->size() bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form->size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, form->c_str());
    }

    CURLcode code = curl_easy_perform(curl);
    switch (code) {
        case CURLE_OK:
            reply.outcome = HttpReply::Outcome::Ok;
            // Status, body and server time are filled only on CURLE_OK; every failed outcome
            // leaves the body empty.
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
            reply.body = std::move(sink.body);
            reply.serverTime = sink.date;
            break;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            reply.outcome = HttpReply::Outcome::Unreachable;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            reply.outcome = HttpReply::Outcome::TimedOut;
            break;
        case CURLE_URL_MALFORMAT:
            reply.outcome = HttpReply::Outcome::BadAddress;
            break;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:  // a reply that is not HTTP at all
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_FILESIZE_EXCEEDED:
            reply.outcome = HttpReply::Outcome::BadReply;
            break;
        case CURLE_WRITE_ERROR:
            // A write error caused by Collect's limit means the reply was too long; any other
            // write error is a plain failure.
            reply.outcome = sink.overflow ? HttpReply::Outcome::BadReply : HttpReply::Outcome::Failed;
            break;
        default:
            reply.outcome = HttpReply::Outcome::Failed;
            break;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

}  // namespace

HttpReply HttpGet(const std::string& url, size_t maxBody, CallClock::time_point deadline) {
    return Exchange(url, nullptr, maxBody, deadline);
}

HttpReply HttpPostForm(const std::string& url, const std::string& form, size_t maxBody,
                       CallClock::time_point deadline) {
    return Exchange(url, &form, maxBody, deadline);
}

std::string ApplyServerOverride(std::string_view url, const char* server) {
    if (!server || !*server) return std::string(url);
    std::string base(server);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.find("://") == std::string::npos) base = "http://" + base;
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    size_t path = url.find('/', scheme + 3);
    return base + std::string(path == std::string_view::npos ? std::string_view("/") : url.substr(path));
}

// ---- client ----

namespace {

// Read on every call, so a change to the variable takes effect on the next request.
const char* ServerVariable() { return std::getenv(kTop10ServerVariable); }

std::string ReasonFor(HttpReply::Outcome outcome) {
    switch (outcome) {
        case HttpReply::Outcome::BadAddress: return kReasonBadAddress;
        case HttpReply::Outcome::Unreachable: return kReasonUnreachable;
        case HttpReply::Outcome::TimedOut: return kReasonTimedOut;
        case HttpReply::Outcome::BadReply: return kReasonBadReply;
        case HttpReply::Outcome::Ok:
        case HttpReply::Outcome::Failed: break;
    }
    // Ok and Failed both give the general connection reason.
    return kReasonConnection;
}

// The service explains a refusal in its first line; anything that does not read like such a line is
// replaced by a reason of our own.
std::string ReasonFromRefusal(const HttpReply& reply) {
    std::string_view body(reply.body);
    body = body.substr(0, body.find('\n'));
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    // Only a first line of 1 to 120 bytes that converts to at most 60 Windows-1252 bytes can be
    // shown as the reason.
    if (!body.empty() && body.size() <= 120) {
        std::optional<std::string> text = Utf8ToWin1252(body);
        if (text && text->size() <= 60) {
            bool clean = true;
            // Each byte is checked on its own as a one-character name, so any single byte
            // CheckName refuses rejects the whole line.
            for (char c : *text) clean = clean && CheckName(std::string_view(&c, 1)) == NameProblem::None;
            if (clean) return *text;
        }
    }
    // Reached only when the body gives no usable line; for example, a 429 with an empty body gives
    // kReasonTooMany.
    if (reply.status == 429) return kReasonTooMany;
    if (reply.status >= 500) return kReasonServerError;
    return kReasonRefused;
}

}  // namespace

bool Top10Client::Download(std::string_view url) {
    // Cleared before the request, so a failed download leaves an empty table and nothing to send.
    table_.Clear();
    pending_.clear();
    const auto deadline = CallClock::now() + std::chrono::milliseconds(kCallTimeoutMs);
    HttpReply reply = HttpGet(ApplyServerOverride(url, ServerVariable()), kMaxTableBytes, deadline);
    // Only status 200 with a body that ParseTable accepts counts as a table.
    if (reply.outcome != HttpReply::Outcome::Ok || reply.status != 200) return false;
    std::optional<std::vector<TableRow>> rows = ParseTable(reply.body);
    if (!rows) return false;
    table_.Assign(std::move(*rows));
    // A service Date three hours ahead gives an offset of 10800 s, which Upload adds to each
    // entry's time; without a Date header the offset is reset to 0.
    clockOffset_ = reply.serverTime > 0 ? reply.serverTime - int64_t(std::time(nullptr)) : 0;
    return true;
}

bool Top10Client::AddEntry(std::string_view name, int32_t points) {
    TableRow entry{std::string(name), points};
    // An entry that misses the table is not queued at all.
    if (!table_.Insert(entry)) return false;
    // The points tell a retry of the same flight; its nonce stays whatever name is typed this time.
    std::string nonce = unanswered_ && unanswered_->row.points == points ? unanswered_->nonce : MakeNonce();
    pending_.push_back({std::move(entry), std::move(nonce)});
    return true;
}

bool Top10Client::Fail(std::string reason) {
    // Stores the reason for UploadReason and returns false, so callers can end with return
    // Fail(...).
    reason_ = std::move(reason);
    return false;
}

bool Top10Client::Upload(std::string_view entriesUrl, std::string_view key) {
    // Cleared first, so UploadReason describes this call only; it stays empty on success.
    reason_.clear();
    if (pending_.empty()) return Fail(kReasonNothingToSend);
    // One deadline for the whole call: with two entries waiting, the second gets only the time the
    // first left.
    const auto deadline = CallClock::now() + std::chrono::milliseconds(kCallTimeoutMs);
    const std::string url = ApplyServerOverride(entriesUrl, ServerVariable());
    // Sent one by one, oldest first; what the service took is not sent again.
    while (!pending_.empty()) {
        // A reference to the front entry; it is erased only after the service takes it, so a
        // failure leaves it first in the queue.
        const Pending& entry = pending_.front();
        if (entry.nonce.empty()) return Fail(kReasonInternal);
        SignedEntry signedEntry = SignEntry(key, Win1252ToUtf8(entry.row.name), entry.row.points,
                                            int64_t(std::time(nullptr)) + clockOffset_, entry.nonce, flight_);
        if (signedEntry.signature.empty()) return Fail(kReasonInternal);
        // Replies longer than 4096 bytes end as a bad reply.
        HttpReply reply = HttpPostForm(url, EncodeEntryForm(signedEntry), 4096, deadline);
        // Without an answer (or with the service's own failure) the entry may be stored all the same. A
        // refusal says nothing about an earlier try: what is remembered stays.
        if (reply.outcome != HttpReply::Outcome::Ok || reply.status >= 500) unanswered_ = entry;
        if (reply.outcome != HttpReply::Outcome::Ok) return Fail(ReasonFor(reply.outcome));
        if (reply.status < 200 || reply.status >= 300) return Fail(ReasonFromRefusal(reply));
        // 201: stored now; 200: stored by an earlier try whose answer was lost.
        if ((reply.status != 201 && reply.status != 200) || reply.body.rfind("OK", 0) != 0) {
            unanswered_ = entry;
            return Fail(kReasonBadReply);
        }
        // Forgotten only when the remembered entry is this one, so an earlier unanswered entry
        // survives a success with other points.
        if (unanswered_ && unanswered_->nonce == entry.nonce) unanswered_.reset();
        pending_.erase(pending_.begin());
    }
    // The flight went with its entry; a later entry needs a flight of its own.
    flight_.clear();
    return true;
}

bool Top10Client::AttachFlight(std::string flight) {
    // An empty flight or one over kMaxFlightBytes is refused, and the flight attached before
    // stays.
    if (flight.empty() || flight.size() > kMaxFlightBytes) return false;
    flight_ = std::move(flight);
    return true;
}

}  // namespace top10
