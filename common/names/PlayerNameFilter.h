// Masks offensive words in a player's name before it goes into the online top-ten table.
// Pure text work on Windows-1252 bytes: the result is always exactly as long as the name.
#pragma once
#include <string>
#include <string_view>

struct NameFilterWord {
    std::string_view word;
    std::string_view replacement;
};

// Applied top to bottom, each row on the result of the rows before it, so "Arschloch" is masked whole
// before "Arsch" is tried. The high-score service masks with this same list.
inline constexpr NameFilterWord kNameFilterWords[] = {
    {"Arschloch", "*********"},
    {"Arsch", "*****"},
    {"Sau", "***"},
    {"Schwein", "*******"},
    {"dumm", "****"},
    {"fett", "****"},
    {"shit", "****"},
    {"kuh", "***"},
    {"rind", "****"},
    {"penner", "******"},
};

namespace name_filter_detail {
constexpr bool IsMask(const NameFilterWord& row) {
    if (row.word.empty() || row.replacement.size() != row.word.size()) return false;
    for (char c : row.replacement)
        if (c != '*') return false;
    return true;
}
constexpr bool AllMasks() {
    for (const auto& row : kNameFilterWords)
        if (!IsMask(row)) return false;
    return true;
}
}  // namespace name_filter_detail

// A replacement that holds letters or differs in length would break the length rule and could be matched
// again by a later row.
static_assert(name_filter_detail::AllMasks(), "every replacement is a run of asterisks as long as its word");

// Letters A-Z compare without case; every other byte, umlauts included, must be equal.
std::string FilterPlayerName(const std::string& name);
