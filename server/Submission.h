// Checks one posted entry before anything is stored: form, signature, clock, name and points. The reasons
// are for the player (UTF-8); the client shows them in its error question.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "server/EntryStore.h"

namespace top10 {

inline constexpr char kReasonBadRequest[] = "Anfrage ung\xC3\xBC" "ltig";
inline constexpr char kReasonTooLarge[] = "Anfrage zu gro\xC3\x9F";
inline constexpr char kReasonEncoding[] = "Komprimierte Anfragen werden nicht angenommen";
inline constexpr char kReasonBadSignature[] = "Signatur ung\xC3\xBC" "ltig";
inline constexpr char kReasonBadTimestamp[] = "Zeitstempel ung\xC3\xBC" "ltig";
inline constexpr char kReasonReplay[] = "Eintrag bereits gesendet";
inline constexpr char kReasonNameTooLong[] = "Name zu lang";
inline constexpr char kReasonNameInvalid[] = "Name ung\xC3\xBC" "ltig";
inline constexpr char kReasonPointsInvalid[] = "Punktzahl ung\xC3\xBC" "ltig";
inline constexpr char kReasonTooMany[] = "Zu viele Einsendungen";
inline constexpr char kReasonStoreFailed[] = "Speichern fehlgeschlagen";
inline constexpr char kReasonStopping[] = "Server wird beendet";
inline constexpr char kReasonTableUnavailable[] = "Tabelle nicht verf\xC3\xBC" "gbar";
inline constexpr char kReasonNotFound[] = "Nicht gefunden";
inline constexpr char kReasonMethod[] = "Methode nicht erlaubt";
inline constexpr char kReasonServerError[] = "Serverfehler";

struct Verdict {
    int status = 0;      // an HTTP status for a refusal; 0 when the entry may be stored
    std::string reason;  // for a refusal
    NewEntry entry;      // for an acceptance: the name masked, nonce, time and flight length set; no address yet
    std::string detail;  // for the log: why a flight was refused, or how it flew again
    bool Accepted() const { return status == 0; }
};

// acceptUnverified takes entries that come without a flight (marked unverified); by default they are refused.
Verdict CheckSubmission(std::string_view body, std::string_view key, int64_t now, bool acceptUnverified = false);

}  // namespace top10
