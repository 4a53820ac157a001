// The inside of the ITop10 library: the downloaded table, the entries waiting for upload, and the HTTP
// exchange with the high-score service.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/top10/Top10Wire.h"

namespace top10 {

// Up to ten entries, best first; rows beyond them read as "" and 0.
class Top10Table {
public:
    void Assign(std::vector<TableRow> rows);
    void Clear() { rows_.clear(); }
    // Places the entry below every entry with at least as many points; false when that is below tenth.
    bool Insert(TableRow entry);
    const std::string& Name(int row) const;
    int32_t Points(int row) const;
    const std::vector<TableRow>& Rows() const { return rows_; }

private:
    std::vector<TableRow> rows_;
};

struct HttpReply {
    enum class Outcome { Ok, BadAddress, Unreachable, TimedOut, BadReply, Failed };
    Outcome outcome = Outcome::Failed;
    long status = 0;
    std::string body;
    int64_t serverTime = 0;  // from the Date header; 0 without one
};

// Firm limits, so that the game, which waits for every call, never waits long: each library call gives up
// after kCallTimeoutMs in all, connecting and every exchange it makes included.
using CallClock = std::chrono::steady_clock;
inline constexpr long kConnectTimeoutMs = 3000;
inline constexpr long kCallTimeoutMs = 4500;

// A body longer than maxBody bytes ends the exchange as a bad reply; nothing is waited for past deadline.
HttpReply HttpGet(const std::string& url, size_t maxBody, CallClock::time_point deadline);
HttpReply HttpPostForm(const std::string& url, const std::string& form, size_t maxBody,
                       CallClock::time_point deadline);

// With a server such as "http://127.0.0.1:52001", keeps only the path of url and puts it behind the
// server; without one (null or empty) the url stays as it is.
std::string ApplyServerOverride(std::string_view url, const char* server);

class Top10Client {
public:
    // A fresh table also drops entries not yet sent: they belonged to the table they were added to.
    bool Download(std::string_view url);
    bool AddEntry(std::string_view name, int32_t points);
    // The service needs only the entries address; the table's is not asked for again.
    bool Upload(std::string_view entriesUrl, std::string_view key);
    // The flight's record goes with the entries uploaded from now on, through every retry, until an
    // upload succeeds.
    bool AttachFlight(std::string flight);
    const std::string& Flight() const { return flight_; }

    const Top10Table& Table() const { return table_; }
    const std::string& UploadReason() const { return reason_; }

private:
    // An entry and the nonce it keeps across every try to send it.
    struct Pending {
        TableRow row;
        std::string nonce;
    };
    bool Fail(std::string reason);

    Top10Table table_;
    std::vector<Pending> pending_;
    // The last entry whose sending ended without an answer: the service may have stored it. The game's
    // retry (a fresh download, the same flight's points again) sends it under the same nonce, so the
    // service knows it and the score is not kept twice.
    std::optional<Pending> unanswered_;
    std::string reason_;
    std::string flight_;
    // Service clock minus ours, learnt from the last download: a player's wrong clock must not make the
    // service refuse the entry's time stamp.
    int64_t clockOffset_ = 0;
};

// Reasons for a failed upload, in Windows-1252.
inline constexpr char kReasonUnreachable[] = "Server nicht erreichbar";
inline constexpr char kReasonTimedOut[] = "Zeit\xFC" "berschreitung";
inline constexpr char kReasonBadReply[] = "Antwort ung\xFC" "ltig";
inline constexpr char kReasonConnection[] = "Verbindungsfehler";
inline constexpr char kReasonBadAddress[] = "Adresse ung\xFC" "ltig";
inline constexpr char kReasonNothingToSend[] = "Kein Eintrag zum Senden";
inline constexpr char kReasonServerError[] = "Serverfehler";
inline constexpr char kReasonRefused[] = "Eintrag abgelehnt";
inline constexpr char kReasonTooMany[] = "Zu viele Einsendungen";
inline constexpr char kReasonInternal[] = "Interner Fehler";

}  // namespace top10
