// 8-bit (Windows-1252) text helpers the game needs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Only a-z change; umlauts and all other bytes stay as they are.
std::string UpperCase(std::string_view text);
// The first n characters; shorter text stays whole.
std::string LeftText(std::string_view text, size_t n);
// Decimal with a minus sign for negative values, no leading zeros or blanks.
std::string IntToText(int32_t value);
// Replaces every non-overlapping occurrence of word, scanning left to right; text already written is not
// scanned again. Letters A-Z compare without case when ignoreCase is set; all other bytes must be equal.
std::string ReplaceWord(std::string_view text, std::string_view word, std::string_view replacement,
                        bool ignoreCase);
