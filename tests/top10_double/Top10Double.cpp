// The ITop10 double: records every call and answers from a script (see tests/README.md).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/common/DoubleSupport.h"

// The functions are exported with C names and default visibility, so a program that loads the
// library can find them by these names.
#define TOP10_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Row {
    std::string name;  // Windows-1252
    int32_t points = 0;
};

// A scripted sequence of results: each call takes the next; the last one repeats.
struct Results {
    std::vector<int32_t> values;
    size_t next = 0;
    bool scripted() const { return !values.empty(); }
    // With no values scripted, Take returns the fallback. Otherwise the index is clamped at the
    // last value, so {0, 1} yields 0, 1, 1, 1 and so on.
    int32_t Take(int32_t fallback) {
        if (values.empty()) return fallback;
        int32_t v = values[std::min(next, values.size() - 1)];
        ++next;
        return v;
    }
};

struct Top10Double {
    doubles::Record record{"SKARVEL_TOP10_LOG"};
    Row rows[10];
    Results download, addEntry, upload;
    std::string reason;
    std::string returned;  // text handed out until the next call

    Top10Double() {
        // Repeated download, addentry and upload lines append to their sequences. A reason line
        // takes the rest of the line, converted from UTF-8 to Windows-1252. A row line sets one of
        // the ten rows, where "-" gives an empty name and an index outside 0 to 9 is skipped.
        for (const auto& line : doubles::ReadScript("SKARVEL_TOP10_SCRIPT")) {
            const auto& w = line.words;
            auto fill = [&](Results& r) {
                for (size_t i = 1; i < w.size(); ++i) r.values.push_back(std::stoi(w[i]));
            };
            if (w[0] == "download") fill(download);
            if (w[0] == "addentry") fill(addEntry);
            if (w[0] == "upload") fill(upload);
            if (w[0] == "reason") reason = Utf16ToWin1252(doubles::Utf8ToUtf16(doubles::RestOfLine(line.line, 1)));
            if (w[0] == "row" && w.size() >= 4) {
                int i = std::stoi(w[1]);
                if (i < 0 || i > 9) continue;
                rows[i].name = w[2] == "-" ? "" : Utf16ToWin1252(doubles::Utf8ToUtf16(w[2]));
                rows[i].points = std::stoi(w[3]);
            }
        }
    }

    void Log(const char* name, std::vector<std::string> args, const std::string& result) {
        // Every call is logged with frame 0 and flushed after each line.
        record.Line(0, name, args, &result);
        record.Flush();
    }
};

// The instance is a function-local static, so the script is read on the first call into any
// exported function.
Top10Double& T() {
    static Top10Double instance;
    return instance;
}

bool ValidRow(int row) { return row >= 0 && row < 10; }

}  // namespace

TOP10_EXPORT int ITop10_DownloadInternet(const char* url) {
    int32_t r = T().download.Take(1);
    T().Log("ITop10_DownloadInternet", {doubles::Format(url)}, std::to_string(r));
    return r;
}

TOP10_EXPORT const char* ITop10_GetName(int row) {
    // The text is kept in returned, so the pointer handed out stays valid until the next call that
    // replaces it.
    T().returned = ValidRow(row) ? T().rows[row].name : "";
    T().Log("ITop10_GetName", {std::to_string(row)}, doubles::Format(T().returned.c_str()));
    return T().returned.c_str();
}

TOP10_EXPORT int ITop10_GetPoints(int row) {
    int32_t points = ValidRow(row) ? T().rows[row].points : 0;
    T().Log("ITop10_GetPoints", {std::to_string(row)}, std::to_string(points));
    return points;
}

TOP10_EXPORT int ITop10_AddEntry(const char* name, int points) {
    // When unscripted, an entry is placed only if it beats the tenth row: 50 points against 40
    // gives 1, and equal points give 0.
    int32_t r = T().addEntry.Take(points > T().rows[9].points ? 1 : 0);
    T().Log("ITop10_AddEntry", {doubles::Format(name), std::to_string(points)}, std::to_string(r));
    return r;
}

TOP10_EXPORT int ITop10_UploadInternet(const char* t1, const char* t2, const char* t3) {
    int32_t r = T().upload.Take(1);
    T().Log("ITop10_UploadInternet", {doubles::Format(t1), doubles::Format(t2), doubles::Format(t3)},
            std::to_string(r));
    return r;
}

TOP10_EXPORT const char* ITop10_UploadResult() {
    T().returned = T().reason;
    T().Log("ITop10_UploadResult", {}, doubles::Format(T().returned.c_str()));
    return T().returned.c_str();
}

#ifdef TOP10_DOUBLE_TAKES_FLIGHTS
// Only in the variant that takes flights (top10_double_flights): the flight's record goes to flight.bin in
// the working folder, and the call is recorded with the record's size.
TOP10_EXPORT int ITop10_AttachFlight(const char* data, int size) {
    // A null pointer or a size of zero or less writes no file and returns 0.
    int32_t r = data && size > 0 ? 1 : 0;
    if (r) {
        if (FILE* f = std::fopen("flight.bin", "wb")) {
            std::fwrite(data, 1, size_t(size), f);
            std::fclose(f);
        }
    }
    T().Log("ITop10_AttachFlight", {std::to_string(size)}, std::to_string(r));
    return r;
}
#endif
