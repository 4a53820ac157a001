#include "server/Submission.h"

#include "common/names/PlayerNameFilter.h"
#include "common/support/CodePage.h"
#include "common/top10/Top10Wire.h"
#include "server/FlightVerifier.h"
#include "server/PlayerNames.h"

namespace top10 {
namespace {
Verdict Refuse(int status, const char* reason) {
    Verdict v;
    v.status = status;
    v.reason = reason;
    return v;
}
}  // namespace

Verdict CheckSubmission(std::string_view body, std::string_view key, int64_t now, bool acceptUnverified) {
    if (body.size() > kMaxEntryBodyBytes) return Refuse(413, kReasonTooLarge);
    std::optional<SignedEntry> form = ParseEntryForm(body);
    if (!form) return Refuse(400, kReasonBadRequest);
    // Nothing of an unsigned entry is looked at further.
    if (!SignatureMatches(key, *form)) return Refuse(403, kReasonBadSignature);
    if (form->timestamp < now - kMaxClockSkewSeconds || form->timestamp > now + kMaxClockSkewSeconds)
        return Refuse(403, kReasonBadTimestamp);

    // The game enters whatever the player typed, the empty name and its default "Name" too.
    std::optional<std::string> name = Utf8ToWin1252(WithoutInvisibleCharacters(form->nameUtf8));
    if (!name) return Refuse(422, kReasonNameInvalid);
    switch (CheckName(*name)) {
        case NameProblem::TooLong: return Refuse(422, kReasonNameTooLong);
        case NameProblem::ControlCharacter: return Refuse(422, kReasonNameInvalid);
        case NameProblem::None: break;
    }
    if (form->points < 0 || form->points > kMaxPoints) return Refuse(422, kReasonPointsInvalid);
    // Last, as the dearest check: the flight must fly again to the points claimed.
    FlightVerdict flight = CheckFlight(form->flight, form->points, acceptUnverified);
    if (!flight.accepted) {
        Verdict refused = Refuse(422, flight.reason.c_str());
        refused.detail = std::move(flight.detail);
        return refused;
    }

    Verdict v;
    v.entry.flightSeconds = flight.flightSeconds;
    v.detail = std::move(flight.detail);
    // A changed client cannot post the words the game masks.
    v.entry.nameUtf8 = Win1252ToUtf8(FilterPlayerName(*name));
    v.entry.points = int32_t(form->points);
    v.entry.receivedAt = now;
    v.entry.nonce = std::move(form->nonce);
    return v;
}

}  // namespace top10
