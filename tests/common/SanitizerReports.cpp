/*
 * Gathers what the sanitizers reported for a child process, from the file that log_path in
 * ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS names for that pid, and from the program's own
 * output. FailOnSanitizerReport joins both and adds a non-fatal gtest failure when either holds
 * anything, so the test goes on and reports all failures.
 */
#include "tests/common/SanitizerReports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kit {

namespace {

// The value of log_path in one runtime's options ("a=1:log_path=/x/y b=2"); the last one counts, as for
// the runtime itself.
std::string LogPathIn(const char* options) {
    std::string found;
    if (!options) return found;
    const std::string text = options;
    const std::string key = "log_path=";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        // Skips matches inside a longer key such as "xlog_path=": the key counts only at the start
        // or after ':' or ' '.
        if (at > 0 && text[at - 1] != ':' && text[at - 1] != ' ') continue;
        const size_t begin = at + key.size();
        // For "a=1:log_path=/x/y b=2" the value runs from after '=' up to the space, giving
        // "/x/y"; with no separator it runs to the end.
        const size_t end = text.find_first_of(": ", begin);
        found = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    return found;
}

}  // namespace

std::string TakeSanitizerReport(pid_t pid) {
    std::string report;
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const std::string prefix = LogPathIn(std::getenv(variable));
        // These values write to a stream, not a file, so there is nothing to read.
        if (prefix.empty() || prefix == "stderr" || prefix == "stdout") continue;
        // The runtime appends the pid to the prefix, e.g. "/x/y.4242" for process 4242.
        const std::string path = prefix + "." + std::to_string(pid);
        std::ifstream in(path);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        report += text.str();
        in.close();
        // Removed once read, so the same report is not taken twice.
        std::remove(path.c_str());
    }
    return report;
}

bool HoldsSanitizerReport(const std::string& output) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "})
        if (output.find(mark) != std::string::npos) return true;
    return false;
}

void FailOnSanitizerReport(pid_t pid, const std::string& program, const std::string& output) {
    std::string report = TakeSanitizerReport(pid);
    if (HoldsSanitizerReport(output)) report += output;
    if (!report.empty()) ADD_FAILURE() << program << " (process " << pid << ") wrote a sanitizer report:\n" << report;
}

}  // namespace kit
