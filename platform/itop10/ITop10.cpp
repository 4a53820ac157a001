// The C face of Data/ITop10.so. No exception leaves a call: a failure reads as 0 or "".
#include <mutex>
#include <string>

#include "platform/itop10/ITop10Exports.h"
#include "platform/itop10/Top10Client.h"

namespace {

// Holds all state behind the exported calls. The mutex lets only one call at a time touch the
// client or the returned text.
struct LibraryState {
    std::mutex mutex;
    top10::Top10Client client;
    std::string returned;  // the text handed out by the last call
};

// A function-local static, so the state is built on the first call into the library, not when it
// is loaded.
LibraryState& State() {
    static LibraryState state;
    return state;
}

// Copies the text into the state, so the returned pointer outlives the call. Each later HandOut
// overwrites it, and callers hold the lock while it is copied.
const char* HandOut(LibraryState& state, const std::string& text) {
    state.returned = text;
    return state.returned.c_str();
}

}  // namespace

extern "C" {

int ITop10_DownloadInternet(const char* url) {
    try {
        LibraryState& state = State();
        std::lock_guard lock(state.mutex);
        // A null address is passed on as an empty string. Any exception, even one from taking the
        // lock, reads as 0.
        return state.client.Download(url ? url : "") ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

const char* ITop10_GetName(int row) {
    try {
        LibraryState& state = State();
        std::lock_guard lock(state.mutex);
        // The client's name is copied under the lock, so the caller gets the library's own copy
        // and not a temporary.
        return HandOut(state, state.client.Table().Name(row));
    } catch (...) {
        return "";
    }
}

int ITop10_GetPoints(int row) {
    try {
        LibraryState& state = State();
        std::lock_guard lock(state.mutex);
        return state.client.Table().Points(row);
    } catch (...) {
        return 0;
    }
}

int ITop10_AddEntry(const char* name, int points) {
    try {
        LibraryState& state = State();
        std::lock_guard lock(state.mutex);
        return state.client.AddEntry(name ? name : "", points) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int ITop10_UploadInternet(const char* tableUrl, const char* entriesUrl, const char* key) {
    try {
        LibraryState& state = State();
        std::lock_guard lock(state.mutex);
        // The game passes the table's address first; an upload has no use for it.
        (void)tableUrl;
        return state.client.Upload(entriesUrl ? entriesUrl : "", key ? key : "") ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

const char* ITop10_UploadResult(void) {
    try {
        LibraryState& state = State();
        std::lock_guard lock(state.mutex);
        return HandOut(state, state.client.UploadReason());
    } catch (...) {
        return "";
    }
}

int ITop10_AttachFlight(const char* data, int size) {
    try {
        // Checked before locking. Because a size of 0 or less is refused here, the later size_t
        // cast never turns a negative size into a huge length.
        if (!data || size <= 0) return 0;
        LibraryState& state = State();
        std::lock_guard lock(state.mutex);
        return state.client.AttachFlight(std::string(data, size_t(size))) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
