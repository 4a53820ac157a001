// Checks a stretch of recorded engine calls against a table written like the record itself: one call per
// line, "name|arg|arg|...", optionally ending in "|=label" to name the call's result. An argument "$label"
// stands for the result named earlier, so handles are checked without knowing their numbers.
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/GameRun.h"

struct CallTableMatch {
    std::string difference;  // empty when the calls match the table
    size_t end = 0;          // index of the first recorded call after the matched stretch
    std::map<std::string, std::string> labels;
};

inline std::vector<std::string> SplitBars(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '|')) fields.push_back(field);
    return fields;
}

// Matches table lines against the calls from `start` on, idle markers skipped.
inline CallTableMatch MatchCallTable(const std::vector<RecordedCall>& calls, size_t start, const std::string& table) {
    CallTableMatch match;
    std::stringstream lines(table);
    std::string line;
    size_t index = start;
    int row = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        ++row;
        while (index < calls.size() && calls[index].name == "idle") ++index;
        if (index >= calls.size()) {
            match.difference = "row " + std::to_string(row) + " (" + line + "): no more calls";
            return match;
        }
        const RecordedCall& call = calls[index];
        std::vector<std::string> fields = SplitBars(line);
        std::string label;
        if (fields.size() > 1 && fields.back().rfind("=", 0) == 0) {
            label = fields.back().substr(1);
            fields.pop_back();
        }
        std::vector<std::string> expected(fields.begin() + 1, fields.end());
        for (auto& arg : expected)
            if (arg.rfind("$", 0) == 0 && match.labels.count(arg.substr(1))) arg = match.labels[arg.substr(1)];
        if (call.name != fields[0] || call.args != expected) {
            match.difference = "row " + std::to_string(row) + ": expected " + line + "\n   recorded " +
                               DescribeCall(call);
            return match;
        }
        if (!label.empty()) match.labels[label] = call.result;
        ++index;
    }
    match.end = index;
    return match;
}

// Index of the first call of this name at or after `start`; calls.size() when there is none.
inline size_t FindCall(const std::vector<RecordedCall>& calls, const std::string& name, size_t start = 0) {
    for (size_t i = start; i < calls.size(); ++i)
        if (calls[i].name == name) return i;
    return calls.size();
}

// Text as the record shows it: line ends and backslashes escaped.
inline std::string Logged(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}
