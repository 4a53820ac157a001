#include "server/PlayerNames.h"

#include <optional>

#include "common/names/PlayerNameFilter.h"
#include "common/support/CodePage.h"
#include "common/top10/Top10Wire.h"

namespace top10 {
namespace {

struct Range {
    char32_t first, last;
};

// Default-ignorable and format code points (Unicode category Cf and its invisible kin).
constexpr Range kInvisible[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool IsInvisible(char32_t cp) {
    for (const Range& r : kInvisible)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

// The code point at text[at] and its length in bytes; nothing for a byte that starts no valid sequence.
std::optional<std::pair<char32_t, size_t>> Decode(std::string_view text, size_t at) {
    unsigned char lead = (unsigned char)text[at];
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4                ? 4
                                                                                  : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    char32_t cp = length == 1 ? lead : char32_t(lead & (0x7F >> length));
    for (size_t i = 1; i < length; ++i) {
        unsigned char c = (unsigned char)text[at + i];
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (c & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return std::make_pair(cp, length);
}

}  // namespace

std::string WithoutInvisibleCharacters(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        auto decoded = Decode(utf8, at);
        size_t length = decoded ? decoded->second : 1;
        if (!decoded || !IsInvisible(decoded->first)) out.append(utf8.substr(at, length));
        at += length;
    }
    return out;
}

std::string ShownName(std::string_view utf8) {
    std::string visible = WithoutInvisibleCharacters(utf8);
    std::optional<std::string> win1252 = Utf8ToWin1252(visible);
    return win1252 ? Win1252ToUtf8(FilterPlayerName(*win1252)) : visible;
}

}  // namespace top10
