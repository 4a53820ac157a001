// The flight that comes with an entry is flown again with the game's rules before the entry is taken: only
// a flight that ends, with no life left, at the points claimed reaches the table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace top10 {

inline constexpr char kReasonFlightMissing[] = "Flug fehlt";
inline constexpr char kReasonFlightInvalid[] = "Flug ung\xC3\xBC" "ltig";

struct FlightVerdict {
    bool accepted = false;
    int32_t flightSeconds = -1;  // the flight's length, for an accepted flight
    std::string reason;          // for the player, when refused
    std::string detail;          // for the log: why it was refused, or how closely it flew again
};

// flight is the record as sent ("" for none); points as claimed. Without a flight the entry is refused
// unless acceptUnverified.
FlightVerdict CheckFlight(std::string_view flight, int64_t points, bool acceptUnverified);

}  // namespace top10
