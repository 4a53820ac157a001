/*
 * Byte-wise helpers for 8-bit text. Case folding touches only ASCII a-z, both in UpperCase and in
 * the case-blind comparison of ReplaceWord.
 */
#include "common/support/Text.h"

namespace {
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

// substr stops at the end, so a text shorter than n comes back whole.
std::string LeftText(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

std::string IntToText(int32_t value) { return std::to_string(value); }

std::string ReplaceWord(std::string_view text, std::string_view word, std::string_view replacement,
                        bool ignoreCase) {
    // An empty word would match everywhere without advancing, so the text is returned unchanged.
    if (word.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // A word that would run past the end cannot match there.
        bool match = i + word.size() <= text.size();
        for (size_t k = 0; match && k < word.size(); ++k) {
            char a = text[i + k], b = word[k];
            match = ignoreCase ? AsciiUpper(a) == AsciiUpper(b) : a == b;
        }
        if (match) {
            out += replacement;
            // Skipping the whole word means matches never overlap and the inserted replacement is
            // never scanned; for "aaa" with "aa" -> "a", the match at 0 gives "a", then the last
            // 'a' is copied, giving "aa".
            i += word.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}
