/*
 * Tests the text helpers: ASCII-only upper-casing, cutting to a length, unpadded integer text, and
 * replacement that neither overlaps nor rescans its own output.
 */
#include <gtest/gtest.h>

#include "common/support/Text.h"

TEST(Text, UpperCaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperCase("zest"), "ZEST");
    EXPECT_EQ(UpperCase("47kvx"), "47KVX");
    EXPECT_EQ(UpperCase("m\xF6\xDF" "e"), "M\xF6\xDF" "E");  // ö and ß stay
    EXPECT_EQ(UpperCase(""), "");
}

TEST(Text, LeftTextCutsToLength) {
    EXPECT_EQ(LeftText("abcdefghijklmnopqrstuvwxy", 20), "abcdefghijklmnopqrst");
    EXPECT_EQ(LeftText("kurz", 20), "kurz");
    EXPECT_EQ(LeftText("", 20), "");
}

TEST(Text, IntToTextHasNoPadding) {
    struct Case { int32_t value; const char* text; } cases[] = {
        {0, "0"}, {57, "57"}, {-3, "-3"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto& c : cases) EXPECT_EQ(IntToText(c.value), c.text);
}

TEST(Text, ReplaceWordDoesNotRescanItsOwnOutput) {
    // Two back-to-back matches each become four stars.
    EXPECT_EQ(ReplaceWord("dummdumm", "dumm", "****", true), "********");
    EXPECT_EQ(ReplaceWord("aaa", "aa", "a", false), "aa");
    EXPECT_EQ(ReplaceWord("DuMmY", "dumm", "****", true), "****Y");
    EXPECT_EQ(ReplaceWord("DuMmY", "dumm", "****", false), "DuMmY");
    // ignoreCase folds only ASCII, so the upper and lower umlaut bytes stay different.
    EXPECT_EQ(ReplaceWord("x\xC4y", "\xE4", "*", true), "x\xC4y");  // Ä and ä are different bytes
}
