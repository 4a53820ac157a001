// Anything top10d may be sent as a flight: read it, and fly what reads, as the service does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/record/FlightRecord.h"
#include "common/record/FlightReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    record::ReadResult read = record::DecodeRecord(bytes);
    if (read.record) record::VerifyFlight(*read.record, 0);
    return 0;
}
