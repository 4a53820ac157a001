/*
 * Converts text between Windows-1252 bytes and UTF-16 units, and from either of them to UTF-8.
 * Bytes 0x80 to 0x9F go through the kHighControls table, and every other byte equals its code
 * point; the reverse direction uses the same rule and searches the table. The string functions
 * convert one byte or unit at a time. All UTF-8 output goes through AppendUtf8, which writes one
 * to four bytes per code point.
 */
#include "common/support/CodePage.h"

namespace {
// 0x80..0x9F; the rest of Windows-1252 equals Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Chooses the length from the code point's range and writes its bits high to low into the lead
// byte and the 10xxxxxx continuation bytes; for example, U+00E4 becomes 0xC3 0xA4.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}
}  // namespace

// Only 0x80 to 0x9F need the table, at index byte - 0x80; for example, byte 0xE4 gives U+00E4
// unchanged.
char16_t Win1252ToUtf16Char(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
    return char16_t(byte);
}

// ASCII and 0xA0 to 0xFF come back as they are; any other unit is found by a linear search of the
// 32 table entries, and the first match gives byte 0x80 + i.
unsigned char Utf16ToWin1252Char(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return (unsigned char)unit;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == unit) return (unsigned char)(0x80 + i);
    return '?';
}

std::u16string Win1252ToUtf16(std::string_view text) {
    std::u16string out;
    // One UTF-16 unit per byte, so the output has exactly the input's length.
    out.reserve(text.size());
    for (char c : text) out += Win1252ToUtf16Char((unsigned char)c);
    return out;
}

std::string Utf16ToWin1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each unit is mapped on its own, so each half of a surrogate pair becomes its own '?'.
    for (char16_t u : text) out += char(Utf16ToWin1252Char(u));
    return out;
}

std::string Utf16ToWin1252(const char16_t* text) {
    return text ? Utf16ToWin1252(std::u16string_view(text)) : std::string();
}

std::string Win1252ToUtf8(std::string_view text) {
    std::string out;
    // Every Windows-1252 character lies below U+10000, so each byte becomes at most three UTF-8
    // bytes.
    for (char c : text) AppendUtf8(out, Win1252ToUtf16Char((unsigned char)c));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate is combined only when a low surrogate follows it; any other unit goes
        // to AppendUtf8 as it stands.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // and the low unit is skipped.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);
    }
    return out;
}
