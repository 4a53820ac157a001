/*
 * Pins the shared top10 wire rules with GoogleTest: UTF-8 to Windows-1252 conversion, the name
 * check, reading the table text, and building, parsing and verifying the signed entry form. Each
 * test passes literal inputs and compares against expected values, so any change to the text
 * formats or the signed message breaks a test.
 */
#include <gtest/gtest.h>

#include "common/top10/Top10Wire.h"

namespace {

using top10::TableRow;

TEST(Utf8ToWin1252, TakesWhatWindows1252CanShowAndNothingElse) {
    struct Case {
        std::string utf8;
        std::optional<std::string> win1252;
    };
    // Each case pairs a UTF-8 input with its expected Windows-1252 bytes, or nullopt where the
    // whole conversion must fail: bad sequences and characters Windows-1252 lacks reject the whole
    // string, with no partial result.
    const Case cases[] = {
        {"", std::string()},
        {"Tolm 7", std::string("Tolm 7")},
        {"M\xC3\xBCller \xC3\x84\xC3\x9F", std::string("M\xFCller \xC4\xDF")},
        {"\xE2\x82\xAC\xC2\xB4\xC5\xA0", std::string("\x80\xB4\x8A")},  // euro sign, acute accent, S caron
        {"\xE6\x97\xA5", std::nullopt},                                 // a CJK character
        {"\xF0\x9F\x98\x80", std::nullopt},                             // an emoji
        {"\xC3", std::nullopt},                                         // cut short
        {"\xC0\xAF", std::nullopt},                                     // overlong '/'
        {"\xE0\x80\xAF", std::nullopt},                                 // overlong '/'
        {"\xED\xA0\x80", std::nullopt},                                 // a surrogate
        {"\x80", std::nullopt},                                         // a lone continuation byte
        {"\xFF", std::nullopt},
    };
    // Streaming the input means a failing case names the text that caused it.
    for (const Case& c : cases) EXPECT_EQ(top10::Utf8ToWin1252(c.utf8), c.win1252) << c.utf8;
}

// The empty name is a name: the game enters it like any other.
TEST(CheckName, AcceptsUpToTwentyCharactersWithoutControlCharacters) {
    EXPECT_EQ(top10::CheckName(""), top10::NameProblem::None);
    EXPECT_EQ(top10::CheckName("x"), top10::NameProblem::None);
    // Twenty copies of one non-ASCII byte pass, so the limit counts Windows-1252 characters of one
    // byte each; 21 letters are one over.
    EXPECT_EQ(top10::CheckName(std::string(20, '\xE4')), top10::NameProblem::None);
    EXPECT_EQ(top10::CheckName(std::string(21, 'a')), top10::NameProblem::TooLong);
    // The list mixes C0 controls, DEL and bytes from the C1 range the header calls undefined, each
    // after two valid letters.
    for (char c : {'\0', '\t', '\n', '\x1F', '\x7F', '\x81', '\x8D', '\x8F', '\x90', '\x9D'})
        EXPECT_EQ(top10::CheckName(std::string("ab") + c), top10::NameProblem::ControlCharacter) << int(c);
}

TEST(ParseTable, ReadsTheServiceFormatAndRejectsAnythingElse) {
    // Empty text is an empty table, not a failure.
    EXPECT_EQ(top10::ParseTable(""), std::vector<TableRow>{});
    // Equal points may follow each other, negative points are read, and names come back converted
    // to Windows-1252.
    EXPECT_EQ(top10::ParseTable("90\tDirk\n70\tM\xC3\xBCller\n70\tBert\n-3\tZed\n"),
              (std::vector<TableRow>{{"Dirk", 90}, {"M\xFCller", 70}, {"Bert", 70}, {"Zed", -3}}));
    // CRLF line ends are accepted, and so is a last line with no newline.
    EXPECT_EQ(top10::ParseTable("5\tA\r\n4\tB"), (std::vector<TableRow>{{"A", 5}, {"B", 4}}));
    // Nothing after the tab is a row with the empty name.
    EXPECT_EQ(top10::ParseTable("5\t\n4\tName\n"), (std::vector<TableRow>{{"", 5}, {"Name", 4}}));
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += "1\tX\n";
    // Each text breaks one rule: no tab, no points, a non-digit, a value above the int32 range, a
    // blank line inside, a second tab, a 21-character name, invalid UTF-8, rising order, eleven
    // rows, or an HTML page.
    const std::string bad[] = {
        "garbage",
        "90 Dirk\n",
        "\tDirk\n",
        "9x\tDirk\n",
        "3000000000\tDirk\n",
        "5\tA\n\n4\tB\n",
        "5\tA\tB\n",
        "5\tABCDEFGHIJKLMNOPQRSTU\n",
        "5\t\xFF\xFE\n",
        "4\tA\n5\tB\n",  // not best first
        eleven,
        "<html><body>Fehler</body></html>",
    };
    for (const std::string& text : bad) EXPECT_FALSE(top10::ParseTable(text)) << text;
}

TEST(EntryForm, RoundTripsAndIsStrict) {
    // The name holds a non-ASCII letter and the form's reserved characters &, =, + and % to
    // exercise encoding.
    top10::SignedEntry entry =
        top10::SignEntry("key", "\xC3\x84 &=+%", 42, 1700000000, "0123456789abcdef0123456789abcdef");
    std::string form = top10::EncodeEntryForm(entry);
    // Spaces in the name must reach the form encoded.
    EXPECT_EQ(form.find(' '), std::string::npos);
    auto back = top10::ParseEntryForm(form);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nameUtf8, entry.nameUtf8);
    EXPECT_EQ(back->points, 42);
    EXPECT_EQ(back->timestamp, 1700000000);
    EXPECT_TRUE(top10::SignatureMatches("key", *back));
    EXPECT_FALSE(top10::SignatureMatches("other key", *back));
    // Changing a single field after parsing must break the signature.
    back->points = 43;
    EXPECT_FALSE(top10::SignatureMatches("key", *back));

    EXPECT_FALSE(top10::ParseEntryForm(""));
    // An unknown field and a repeated field each reject the whole form.
    EXPECT_FALSE(top10::ParseEntryForm(form + "&x=1"));
    EXPECT_FALSE(top10::ParseEntryForm(form + "&name=again"));
    EXPECT_FALSE(top10::ParseEntryForm(form.substr(0, form.size() - 1)));  // signature one digit short
    EXPECT_NE(top10::MakeNonce(), top10::MakeNonce());
    EXPECT_EQ(top10::MakeNonce().size(), 32u);
}

// The signature of a known message, so that client and service cannot drift apart unnoticed.
TEST(EntryForm, SignatureIsHmacSha256OfTheEntryMessage) {
    // A fixed HMAC-SHA256 vector, and the entry message: a tag line, then name, points, timestamp
    // and nonce separated by newlines, with no trailing newline and no flight line without a
    // flight.
    EXPECT_EQ(top10::HmacSha256Hex("key", "The quick brown fox jumps over the lazy dog"),
              "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
    EXPECT_EQ(top10::EntryMessage("Tolm", 57, 1700000000, "ab"), "skarvel3d-entry-v1\nTolm\n57\n1700000000\nab");
}

}  // namespace
