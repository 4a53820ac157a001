/*
 * Tests the Windows-1252 and UTF-16 conversions: every non-zero byte makes the round trip, sample
 * German letters and two symbols map to their code points in UTF-16 and UTF-8, and unmappable or
 * absent text gives '?' or an empty string.
 */
#include <gtest/gtest.h>

#include "common/support/CodePage.h"

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    EXPECT_EQ(Utf16ToWin1252(Win1252ToUtf16(all)), all);
}

TEST(CodePage, GermanLettersAndAccentMapToTheirCodePoints) {
    std::string text = "\xE4\xF6\xFC\xDF\xB4\x80";  // ä ö ü ß ´ €
    EXPECT_EQ(Win1252ToUtf16(text), u"\u00E4\u00F6\u00FC\u00DF\u00B4\u20AC");
    EXPECT_EQ(Utf16ToWin1252(u"M\u00F6chten f\u00FCr Zur\u00FCck"), "M\xF6" "chten f\xFCr Zur\xFC" "ck");
    EXPECT_EQ(Win1252ToUtf8("Tolm\xB4s"), "Tolm\u00B4s");
}

TEST(CodePage, UnmappableAndMissingTextAreSafe) {
    // A character beyond Windows-1252 becomes a single '?'.
    EXPECT_EQ(Utf16ToWin1252(u"\u4E2D"), "?");
    EXPECT_EQ(Utf16ToWin1252(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(Win1252ToUtf16(""), u"");
}
