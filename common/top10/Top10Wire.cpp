/*
 * Defines the high-score service's wire format: the table as lines of points, a tab and a UTF-8
 * name, and an entry posted as a form body and signed with HMAC-SHA256. The signed message joins
 * the name, points, time and nonce with newlines; when a flight record is present, the version
 * line changes and the message ends with the flight's SHA-256. The flight itself travels in
 * unpadded base64url. Every parser rejects the whole input with nullopt on its first error, and
 * names are checked in Windows-1252, so their length is counted per character.
 */
#include "common/top10/Top10Wire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "common/support/CodePage.h"

namespace top10 {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

std::string ToHex(const unsigned char* data, size_t size) {
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += kHexDigits[data[i] >> 4];
        out += kHexDigits[data[i] & 0xF];
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLowerHex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Decimal with an optional minus sign; at most 18 digits, so the value always fits.
std::optional<int64_t> ParseDecimal(std::string_view text) {
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    // A bare "-" or more than 18 digits is rejected, since 18 decimal digits always fit in
    // int64_t.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// ASCII controls below the space, DEL, and the five undefined high bytes.
bool IsControlByte(unsigned char b) {
    // Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; they stand for C1 control codes.
    return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

}  // namespace

// Decodes one- to three-byte UTF-8 sequences with strict continuation ranges, then maps each code
// point back through Utf16ToWin1252Char; for example, 0xC3 0xA9 gives code point 0xE9 and byte
// 0xE9. Any malformed sequence or unmappable character fails the whole text.
std::optional<std::string> Utf8ToWin1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    // Returns the low six bits of the byte at position at when it lies in [low, high], or -1 when
    // it is outside that range or past the end.
    auto continuation = [&](size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) -> int {
        if (at >= utf8.size()) return -1;
        unsigned char c = (unsigned char)utf8[at];
        return (c >= low && c <= high) ? (c & 0x3F) : -1;
    };
    while (i < utf8.size()) {
        unsigned char lead = (unsigned char)utf8[i];
        char32_t cp;
        if (lead < 0x80) {
            cp = lead;
            i += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            int c1 = continuation(i + 1);
            if (c1 < 0) return std::nullopt;
            cp = char32_t((lead & 0x1F) << 6 | c1);
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // No overlong forms and no surrogates.
            unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
            int c1 = continuation(i + 1, low, high), c2 = continuation(i + 2);
            if (c1 < 0 || c2 < 0) return std::nullopt;
            cp = char32_t((lead & 0x0F) << 12 | c1 << 6 | c2);
            i += 3;
        } else {
            // Four-byte forms lie beyond Windows-1252 anyway, as do invalid lead bytes.
            return std::nullopt;
        }
        unsigned char byte = Utf16ToWin1252Char(char16_t(cp));
        // '?' is also the failure result of the mapping, so only a real '?' may produce it.
        if (byte == '?' && cp != U'?') return std::nullopt;
        out += char(byte);
    }
    return out;
}

NameProblem CheckName(std::string_view win1252) {
    // The length counts Windows-1252 bytes, so an umlaut counts once although it takes two bytes
    // in UTF-8.
    if (win1252.size() > kMaxNameLength) return NameProblem::TooLong;
    for (char c : win1252)
        if (IsControlByte((unsigned char)c)) return NameProblem::ControlCharacter;
    return NameProblem::None;
}

std::string FormatTableLine(int64_t points, std::string_view nameUtf8) {
    std::string line = std::to_string(points);
    line += '\t';
    line += nameUtf8;
    line += '\n';
    return line;
}

std::optional<std::vector<TableRow>> ParseTable(std::string_view text) {
    std::vector<TableRow> rows;
    if (text.size() > kMaxTableBytes) return std::nullopt;
    // An empty text gives an empty table, and a final newline ends the loop without adding a row.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still parsed.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t tab = line.find('\t');
        // An empty line in the middle has no tab and fails the whole table.
        if (tab == std::string_view::npos) return std::nullopt;
        std::optional<int64_t> points = ParseDecimal(line.substr(0, tab));
        // ParseDecimal allows up to 18 digits, so the table's int32 range is checked separately.
        if (!points || *points < INT32_MIN || *points > INT32_MAX) return std::nullopt;
        std::optional<std::string> name = Utf8ToWin1252(line.substr(tab + 1));
        if (!name || CheckName(*name) != NameProblem::None) return std::nullopt;
        if (rows.size() == size_t(kTableRows)) return std::nullopt;
        // Points must not increase down the table; equal points are allowed.
        if (!rows.empty() && rows.back().points < *points) return std::nullopt;
        rows.push_back({std::move(*name), int32_t(*points)});
    }
    return rows;
}

std::string EntryMessage(std::string_view nameUtf8, int64_t points, int64_t timestamp, std::string_view nonce,
                         std::string_view flight) {
    // The version line tells v1 from v2. In v2, the final line is the lower-case hex SHA-256 of
    // the flight bytes, so the signature covers the flight without the message holding it.
    std::string message = flight.empty() ? "skarvel3d-entry-v1\n" : "skarvel3d-entry-v2\n";
    message += nameUtf8;
    message += '\n' + std::to_string(points) + '\n' + std::to_string(timestamp) + '\n';
    message += nonce;
    if (!flight.empty()) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_Digest(flight.data(), flight.size(), digest, &size, EVP_sha256(), nullptr);
        message += '\n' + ToHex(digest, size);
    }
    return message;
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty result means the HMAC failed; SignatureMatches treats that as no match.
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
              message.size(), digest, &size))
        return std::string();
    return ToHex(digest, size);
}

bool SignatureMatches(std::string_view key, const SignedEntry& entry) {
    std::string expected =
        HmacSha256Hex(key, EntryMessage(entry.nameUtf8, entry.points, entry.timestamp, entry.nonce, entry.flight));
    // CRYPTO_memcmp takes the same time wherever the strings differ and needs equal lengths, so
    // the length is checked first. The comparison is exact, so only lower-case hex can match.
    return !expected.empty() && expected.size() == entry.signature.size() &&
           CRYPTO_memcmp(expected.data(), entry.signature.data(), expected.size()) == 0;
}

// 16 random bytes give 32 lower-case hex characters, within the 16 to 64 that ParseEntryForm
// accepts; an empty string means the random generator failed.
std::string MakeNonce() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return std::string();
    return ToHex(bytes, sizeof bytes);
}

SignedEntry SignEntry(std::string_view key, std::string nameUtf8, int64_t points, int64_t timestamp,
                      std::string nonce, std::string flight) {
    // The signature is left empty here and computed from the stored fields on the next line.
    SignedEntry entry{std::move(nameUtf8), points, timestamp, std::move(nonce), {}, std::move(flight)};
    entry.signature = HmacSha256Hex(key, EntryMessage(entry.nameUtf8, points, timestamp, entry.nonce, entry.flight));
    return entry;
}

// Keeps the unreserved characters A-Z, a-z, 0-9, '-', '_', '.' and '~', and writes every other
// byte as %XX in upper-case hex; for example, UTF-8 "ä" becomes "%C3%A4", and a space becomes
// "%20", never '+'.
std::string FormEncode(std::string_view text) {
    std::string out;
    for (char ch : text) {
        unsigned char c = (unsigned char)ch;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kUpperHexDigits[c >> 4];
            out += kUpperHexDigits[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> FormDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // '+' stands for a space, as in form bodies.
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // A '%' needs two more characters; hex digits are accepted in either case.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += char(high << 4 | low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string EncodeEntryForm(const SignedEntry& entry) {
    // The base64url alphabet contains only unreserved characters, so the flight needs no form
    // encoding. The flight field is left out entirely when there is no flight.
    return "name=" + FormEncode(entry.nameUtf8) + "&points=" + std::to_string(entry.points) +
           "&ts=" + std::to_string(entry.timestamp) + "&nonce=" + FormEncode(entry.nonce) +
           "&sig=" + FormEncode(entry.signature) + (entry.flight.empty() ? "" : "&flight=" + Base64UrlEncode(entry.flight));
}

namespace {
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
int Base64UrlValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}
}  // namespace

// Unpadded base64url. Each byte adds 8 bits and each full 6 bits are written as one character; any
// 2 or 4 leftover bits are shifted to the top of one last character. For example, 0x4D gives 19
// ('T') and then (0x4D << 4) & 0x3F = 16 ('Q'), so "TQ". Bits shifted out of the top of the 32-bit
// value are never needed again.
std::string Base64UrlEncode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t bits = 0;
    int count = 0;
    for (char c : bytes) {
        bits = bits << 8 | (unsigned char)c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kBase64Url[(bits >> count) & 0x3F];
        }
    }
    if (count > 0) out += kBase64Url[(bits << (6 - count)) & 0x3F];
    return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
    // A single leftover character holds only 6 bits and cannot complete a byte, so that length is
    // rejected.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = Base64UrlValue(c);
        if (v < 0) return std::nullopt;
        bits = bits << 6 | uint32_t(v);
        count += 6;
        // For example, "TQ" builds (19 << 6) | 16 = 1232 in 12 bits, writes (1232 >> 4) & 0xFF =
        // 0x4D, and leaves 4 zero bits.
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    // The bits left over must be zero: one text for one byte string.
    if (bits & ((1u << count) - 1)) return std::nullopt;
    return out;
}

// Splits the body on '&' into key=value pairs and form-decodes both sides. An unknown or repeated
// key rejects the whole body, as does any malformed value. The name is not checked here.
std::optional<SignedEntry> ParseEntryForm(std::string_view body) {
    SignedEntry entry;
    bool seen[6] = {};
    constexpr std::string_view kFields[6] = {"name", "points", "ts", "nonce", "sig", "flight"};
    while (!body.empty()) {
        size_t end = body.find('&');
        std::string_view pair = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::optional<std::string> key = FormDecode(pair.substr(0, eq));
        std::optional<std::string> value = FormDecode(pair.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        int field = -1;
        for (int f = 0; f < 6; ++f)
            if (*key == kFields[f]) field = f;
        if (field < 0 || seen[field]) return std::nullopt;
        seen[field] = true;
        switch (field) {
            case 0: entry.nameUtf8 = std::move(*value); break;
            case 1: {
                auto points = ParseDecimal(*value);
                if (!points) return std::nullopt;
                entry.points = *points;
                break;
            }
            case 2: {
                auto ts = ParseDecimal(*value);
                if (!ts) return std::nullopt;
                entry.timestamp = *ts;
                break;
            }
            case 3:
                // The nonce must be 16 to 64 lower-case hex characters.
                if (value->size() < 16 || value->size() > 64 || !IsLowerHex(*value)) return std::nullopt;
                entry.nonce = std::move(*value);
                break;
            case 4:
                // The signature must be exactly 64 lower-case hex characters, the hex length of an
                // HMAC-SHA256.
                if (value->size() != 64 || !IsLowerHex(*value)) return std::nullopt;
                entry.signature = std::move(*value);
                break;
            case 5: {
                // The limit is the encoded length of kMaxFlightBytes bytes rounded up to whole
                // groups of four, so text longer than that is refused before it is decoded.
                if (value->size() > (kMaxFlightBytes + 2) / 3 * 4) return std::nullopt;
                auto flight = Base64UrlDecode(*value);
                // A flight field that is present must decode to at least one byte, because an
                // empty flight would change the signed message to v1.
                if (!flight || flight->empty()) return std::nullopt;
                entry.flight = std::move(*flight);
                break;
            }
        }
    }
    // Only the first five fields are required; without a flight the entry is checked against the
    // v1 message.
    for (int f = 0; f < 5; ++f)
        if (!seen[f]) return std::nullopt;
    return entry;
}

}  // namespace top10
