/*
 * Forwards each ITop10 call to the entry point of the same name in Top10Library, looked up afresh
 * on every call. When no entry point is found, integer calls give 0 and text calls an empty
 * string. Arguments go from local copies, so a library that writes into them leaves the caller's
 * strings intact. Text results are copied into std::string at once, before a later call can
 * overwrite the library's buffer.
 */
#include "src/highscore/Top10Calls.h"

#include "common/support/Library.h"

// Null means there is no library.
void* Top10Library = nullptr;
std::string Top10ServiceText1;
std::string Top10ServiceText2;
std::string Top10ServiceText3;

namespace {
// Looked up at every call, as the library may lack any of them.
template <class Function> Function* Entry(const char* name) {
    return reinterpret_cast<Function*>(LibraryEntryPoint(Top10Library, name));
}
// Text results belong to the library until its next call: copy them out at once.
std::string CopyText(const char* text) { return text ? std::string(text) : std::string(); }
}  // namespace

int32_t ITop10_DownloadInternet(const std::string& url) {
    auto entry = Entry<int32_t(const char*)>("ITop10_DownloadInternet");
    if (!entry) return 0;
    // A private copy, because the library may write into the text it is given.
    std::string urlCopy = url;
    return entry(urlCopy.c_str());
}

std::string ITop10_GetName(int32_t row) {
    auto entry = Entry<const char*(int32_t)>("ITop10_GetName");
    return entry ? CopyText(entry(row)) : std::string();
}

int32_t ITop10_GetPoints(int32_t row) {
    auto entry = Entry<int32_t(int32_t)>("ITop10_GetPoints");
    return entry ? entry(row) : 0;
}

int32_t ITop10_AddEntry(const std::string& name, int32_t points) {
    auto entry = Entry<int32_t(const char*, int32_t)>("ITop10_AddEntry");
    if (!entry) return 0;
    std::string nameCopy = name;
    return entry(nameCopy.c_str(), points);
}

int32_t ITop10_UploadInternet(const std::string& text1, const std::string& text2, const std::string& text3) {
    auto entry = Entry<int32_t(const char*, const char*, const char*)>("ITop10_UploadInternet");
    if (!entry) return 0;
    std::string copy1 = text1, copy2 = text2, copy3 = text3;
    return entry(copy1.c_str(), copy2.c_str(), copy3.c_str());
}

std::string ITop10_UploadResult() {
    auto entry = Entry<const char*()>("ITop10_UploadResult");
    return entry ? CopyText(entry()) : std::string();
}

int32_t ITop10_AttachFlight(const std::string& flightRecord) {
    auto entry = Entry<int32_t(const char*, int32_t)>("ITop10_AttachFlight");
    if (!entry) return 0;
    std::string copy = flightRecord;
    // Passed as pointer and size, so the binary record is not cut short at a zero byte.
    return entry(copy.data(), int32_t(copy.size()));
}
