// Shared by the engine double and the ITop10 double: the call record and script files.
#pragma once
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/support/CodePage.h"
#include "tests/common/RecordedCall.h"

namespace doubles {

inline std::string EscapeText(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

// The text as it was before EscapeText.
inline std::string UnescapeText(const std::string& escaped) {
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\' || i + 1 == escaped.size()) {
            out += escaped[i];
            continue;
        }
        char c = escaped[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

inline std::string Format(int32_t value) { return std::to_string(value); }
inline std::string Format(uint32_t colour) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", colour);
    return buffer;
}
inline std::string Format(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
inline std::string Format(const char16_t* text) { return text ? EscapeText(Utf16ToUtf8(text)) : "(null)"; }
// 8-bit names are Windows-1252.
inline std::string Format(const char* name) { return name ? EscapeText(Win1252ToUtf8(name)) : "(null)"; }

inline std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        char32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) cp = (cp << 6) | ((unsigned char)text[i] & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// The call record: a file named by an environment variable, and in memory when a test in this process
// reads it.
class Record {
public:
    explicit Record(const char* envName) {
        const char* path = std::getenv(envName);
        if (path) file_ = std::fopen(path, "w");
    }
    ~Record() {
        if (file_) std::fclose(file_);
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    void Line(int frame, const std::string& name, const std::vector<std::string>& args,
              const std::string* result) {
        if (keepInMemory || onLine) {
            RecordedCall call{frame, name, args, result ? *result : std::string(), result != nullptr};
            if (onLine) onLine(call);
            if (keepInMemory) calls.push_back(std::move(call));
        }
        if (!file_) return;
        std::string line = std::to_string(frame) + "\t" + name;
        for (const auto& a : args) line += "\t" + a;
        if (result) line += "\t=" + *result;
        line += "\n";
        std::fputs(line.c_str(), file_);
    }
    void Flush() {
        if (file_) std::fflush(file_);
    }

    bool keepInMemory = false;
    std::vector<RecordedCall> calls;                  // only while keepInMemory
    std::function<void(const RecordedCall&)> onLine;  // a test's look at each call as it is made

private:
    FILE* file_ = nullptr;
};

// Script lines split into words; the rest of a line is kept for text commands.
struct ScriptLine {
    std::vector<std::string> words;
    std::string line;
};

inline std::vector<ScriptLine> ParseScript(std::istream& in) {
    std::vector<ScriptLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        auto hash = line.find('#');
        std::string content = hash == std::string::npos ? line : line.substr(0, hash);
        std::istringstream words(content);
        ScriptLine parsed;
        parsed.line = line;
        for (std::string w; words >> w;) parsed.words.push_back(w);
        if (!parsed.words.empty()) lines.push_back(parsed);
    }
    return lines;
}

// The script in the file that the environment variable names; none when it is not set.
inline std::vector<ScriptLine> ReadScript(const char* envName) {
    const char* path = std::getenv(envName);
    if (!path) return {};
    std::ifstream in(path);
    return ParseScript(in);
}

// The text after the first n words of a line.
inline std::string RestOfLine(const std::string& line, size_t n) {
    size_t pos = 0;
    for (size_t k = 0; k < n; ++k) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return "";
    }
    if (pos < line.size()) ++pos;
    return line.substr(pos);
}

}  // namespace doubles
