// One call as the doubles record it: the frame it was made in, its name, its arguments as text and its
// result, if it has one (see tests/README.md for how each value is written).
#pragma once
#include <string>
#include <vector>

struct RecordedCall {
    int frame = 0;
    std::string name;
    std::vector<std::string> args;
    std::string result;  // "" for calls without a result
    bool hasResult = false;
};

// "name|arg|arg|...|=result", as the call tables of the tests write a call.
inline std::string DescribeCall(const RecordedCall& call) {
    std::string text = call.name;
    for (const auto& a : call.args) text += "|" + a;
    if (call.hasResult) text += "|=" + call.result;
    return text;
}
