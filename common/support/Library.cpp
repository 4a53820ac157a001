/*
 * Maps the program's backslash paths to this platform and opens shared libraries through dlopen.
 * Two function-local statics hold the handles to close at shutdown and the text of the last loader
 * failure. OpenLibrary converts its path through PlatformLibraryPath; CloseAllLibraries releases
 * the recorded handles in reverse order.
 */
#include "common/support/Library.h"

#include <dlfcn.h>

#include <vector>

namespace {
// A function-local static exists from its first call, whatever order static objects start in.
std::vector<void*>& OpenedLibraries() {
    static std::vector<void*> libraries;
    return libraries;
}
std::string& LastError() {
    static std::string error;
    return error;
}
}  // namespace

std::string PlatformFilePath(std::string_view programPath) {
    std::string path(programPath);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string PlatformLibraryPath(std::string_view programPath) {
    std::string path = PlatformFilePath(programPath);
    const std::string_view dll = ".dll";
    // Only the last four characters are compared, in lower case, so ".DLL" also matches while
    // "libm.so.6" stays as it is.
    if (path.size() >= dll.size()) {
        std::string tail = path.substr(path.size() - dll.size());
        for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (tail == dll) path.replace(path.size() - dll.size(), dll.size(), ".so");
    }
    return path;
}

void* OpenLibrary(std::string_view programPath, LibraryLifetime lifetime) {
    std::string path = PlatformLibraryPath(programPath);
    // dlopen searches the system paths for a bare name; "./" keeps it relative to the working directory.
    if (path.find('/') == std::string::npos) path = "./" + path;
    // RTLD_NOW resolves every symbol during loading, so unresolved symbols fail here rather than
    // at their first call; RTLD_LOCAL keeps this library's symbols out of later loads.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        // dlerror can return null, so the path itself then names the failure.
        LastError() = error ? error : path + ": cannot be loaded";
        return nullptr;
    }
    // UntilExit handles are not recorded, so CloseAllLibraries never closes them.
    if (lifetime == LibraryLifetime::UntilShutdown) OpenedLibraries().push_back(library);
    return library;
}

void* LibraryEntryPoint(void* library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

// A successful open does not clear this text, so it describes the latest failure.
std::string LibraryError() { return LastError(); }

void CloseAllLibraries() {
    auto& libraries = OpenedLibraries();
    while (!libraries.empty()) {
        dlclose(libraries.back());
        libraries.pop_back();
    }
}
