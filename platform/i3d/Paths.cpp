// File lookup for the program's paths: backslashes as on its first home, and names matched without regard
// to case where the file system keeps it; and the one line on stderr for a file that cannot be had.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/i3d/EngineInternal.h"

namespace i3d {
namespace {

std::set<std::string> g_reported;  // missing or unreadable files already named

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

// The entry of dir whose name equals name without regard to case; the first in name order if several.
std::string FindCaseBlind(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) matches.push_back(e->d_name);
    }
    ::closedir(d);
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

}  // namespace

void ReportOnce(const std::string& what, const std::string& path) {
    if (g_reported.insert(what + '\n' + path).second)
        std::fprintf(stderr, "I3DEngine: %s: %s\n", what.c_str(), path.c_str());
}

std::string NormalisedPath(const char* programPath) {
    std::string path = programPath ? programPath : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string ResolvePath(const char* programPath) {
    const std::string path = NormalisedPath(programPath);
    if (path.empty()) return {};
    if (Exists(path)) return path;
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        std::string next = Join(resolved, part);
        if (!Exists(next)) {
            const std::string match = FindCaseBlind(resolved, part);
            if (match.empty()) return {};
            next = Join(resolved, match);
        }
        resolved = next;
    }
    return Exists(resolved) ? resolved : std::string();
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result = real;
    std::free(real);
    return result;
}

}  // namespace i3d
