#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/names/PlayerNameFilter.h"

namespace {
struct FilterCase {
    std::string name;
    std::string expected;
};

class PlayerNameFilterCases : public testing::TestWithParam<FilterCase> {};

TEST_P(PlayerNameFilterCases, MasksListedWordsAndKeepsLength) {
    const FilterCase& c = GetParam();
    const std::string result = FilterPlayerName(c.name);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(result.size(), c.name.size());
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlayerNameFilterCases,
    testing::Values(
        FilterCase{"", ""},
        // The long word goes first, so no "Loch" is left over.
        FilterCase{"ArschLoch", "*********"},
        FilterCase{"ARSCH", "*****"},
        FilterCase{"Saukuh", "******"},
        FilterCase{"SAUBER", "***BER"},
        // Words inside longer words count.
        FilterCase{"Rindfleisch", "****fleisch"},
        FilterCase{"Dummy", "****y"},
        FilterCase{"Kuhn", "***n"},
        FilterCase{"dummdumm", "********"},
        // "Arsch" takes the shared letters before "Schwein" is tried.
        FilterCase{"Arschwein", "*****wein"},
        FilterCase{"Schweinebraten", "*******ebraten"},
        FilterCase{"Rennschwein", "Renn*******"},
        FilterCase{"FlugMeister 7", "FlugMeister 7"},
        FilterCase{"PENNERshitFETT", "**************"},
        // Umlauts are plain bytes: they never match a letter of a word, case folding leaves them alone.
        FilterCase{"M\xFCller", "M\xFCller"},
        FilterCase{"K\xFChe", "K\xFChe"},
        FilterCase{"S\xC4U", "S\xC4U"},
        FilterCase{"Sch\xF6nSau", "Sch\xF6n***"},
        FilterCase{"\xC4rschloch", "\xC4rschloch"},
        FilterCase{"Dumm\xFC\xDF", "****\xFC\xDF"},
        // Bytes that are not text at all pass through untouched.
        FilterCase{std::string("rind\0penner\xFF", 12), std::string("****\0******\xFF", 12)}),
    [](const testing::TestParamInfo<FilterCase>& info) { return "Case" + std::to_string(info.index); });

TEST(PlayerNameFilter, EveryListedWordIsMaskedInAnyLetterCase) {
    for (std::string word : {"arschloch", "arsch", "sau", "schwein", "dumm", "fett", "shit", "kuh", "rind", "penner"}) {
        const std::string mask(word.size(), '*');
        std::string upper = word, mixed = word;
        for (char& c : upper) c = char(std::toupper((unsigned char)c));
        for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = char(std::toupper((unsigned char)mixed[i]));
        EXPECT_EQ(FilterPlayerName(word), mask) << word;
        EXPECT_EQ(FilterPlayerName(upper), mask) << word;
        EXPECT_EQ(FilterPlayerName(mixed), mask) << word;
        EXPECT_EQ(FilterPlayerName("x" + word + "x"), "x" + mask + "x") << word;
    }
}
}  // namespace
