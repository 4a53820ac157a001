/*
 * Applies each kNameFilterWords row in turn to the result of the rows before it.
 */
#include "common/names/PlayerNameFilter.h"

#include "common/support/Text.h"

std::string FilterPlayerName(const std::string& name) {
    std::string current = name;
    for (const auto& row : kNameFilterWords) current = ReplaceWord(current, row.word, row.replacement, true);
    return current;
}
