#include "src/highscore/Top10Calls.h"

#include <cstdio>

#include "common/support/Library.h"

void* Top10Library = nullptr;
std::string Top10ServiceText1;
std::string Top10ServiceText2;
std::string Top10ServiceText3;

namespace {
constexpr const char* kTop10LibraryPath = "Data\\ITop10.dll";

// The entry points the game calls; the same names are checked when the library is opened.
constexpr const char* kDownloadInternet = "ITop10_DownloadInternet";
constexpr const char* kGetName = "ITop10_GetName";
constexpr const char* kGetPoints = "ITop10_GetPoints";
constexpr const char* kAddEntry = "ITop10_AddEntry";
constexpr const char* kUploadInternet = "ITop10_UploadInternet";
constexpr const char* kUploadResult = "ITop10_UploadResult";
constexpr const char* kEntryPoints[] = {kDownloadInternet, kGetName,        kGetPoints,
                                        kAddEntry,         kUploadInternet, kUploadResult};

// Looked up at every call, as the library may lack any of them.
template <class Function> Function* Entry(const char* name) {
    return reinterpret_cast<Function*>(LibraryEntryPoint(Top10Library, name));
}
// Text results belong to the library until its next call: copy them out at once.
std::string CopyText(const char* text) { return text ? std::string(text) : std::string(); }
}  // namespace

void OpenTop10Library() {
    Top10Library = OpenLibrary(kTop10LibraryPath);
    const std::string file = PlatformLibraryPath(kTop10LibraryPath);
    if (!Top10Library) {
        std::fprintf(stderr, "skarvel3d: no online top ten: %s\n", LibraryError().c_str());
        return;
    }
    std::string missing;
    for (const char* name : kEntryPoints)
        if (!LibraryEntryPoint(Top10Library, name)) missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (!missing.empty())
        std::fprintf(stderr, "skarvel3d: no online top ten: %s lacks %s\n", file.c_str(), missing.c_str());
}

int32_t ITop10_DownloadInternet(const std::string& url) {
    auto entry = Entry<int32_t(const char*)>(kDownloadInternet);
    if (!entry) return 0;
    std::string urlCopy = url;
    return entry(urlCopy.c_str());
}

std::string ITop10_GetName(int32_t row) {
    auto entry = Entry<const char*(int32_t)>(kGetName);
    return entry ? CopyText(entry(row)) : std::string();
}

int32_t ITop10_GetPoints(int32_t row) {
    auto entry = Entry<int32_t(int32_t)>(kGetPoints);
    return entry ? entry(row) : 0;
}

int32_t ITop10_AddEntry(const std::string& name, int32_t points) {
    auto entry = Entry<int32_t(const char*, int32_t)>(kAddEntry);
    if (!entry) return 0;
    std::string nameCopy = name;
    return entry(nameCopy.c_str(), points);
}

int32_t ITop10_UploadInternet(const std::string& text1, const std::string& text2, const std::string& text3) {
    auto entry = Entry<int32_t(const char*, const char*, const char*)>(kUploadInternet);
    if (!entry) return 0;
    std::string copy1 = text1, copy2 = text2, copy3 = text3;
    return entry(copy1.c_str(), copy2.c_str(), copy3.c_str());
}

std::string ITop10_UploadResult() {
    auto entry = Entry<const char*()>(kUploadResult);
    return entry ? CopyText(entry()) : std::string();
}

int32_t ITop10_AttachFlight(const std::string& flightRecord) {
    auto entry = Entry<int32_t(const char*, int32_t)>("ITop10_AttachFlight");
    if (!entry) return 0;
    std::string copy = flightRecord;
    return entry(copy.data(), int32_t(copy.size()));
}
