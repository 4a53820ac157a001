// Any byte string goes through the filter without a crash, keeps its length, changes bytes only into
// asterisks, leaves none of the words behind, and a second pass changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/names/PlayerNameFilter.h"

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool HoldsWord(const std::string& text, std::string_view word) {
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && Lower(text[i + k]) == Lower(word[k])) ++k;
        if (k == word.size()) return true;
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string filtered = FilterPlayerName(name);
    if (filtered.size() != name.size()) std::abort();
    for (size_t i = 0; i < name.size(); ++i)
        if (filtered[i] != name[i] && filtered[i] != '*') std::abort();
    for (const auto& row : kNameFilterWords)
        if (HoldsWord(filtered, row.word)) std::abort();
    if (FilterPlayerName(filtered) != filtered) std::abort();
    return 0;
}
