// What the ITop10 client and the top10d service agree on: paths, limits, the table's text format, the
// signed entry form, and the rules for a name. Names travel as UTF-8; the game works in Windows-1252.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace top10 {

inline constexpr std::string_view kTablePath = "/skarvel3d/top10.txt";
inline constexpr std::string_view kEntriesPath = "/skarvel3d/entries";
inline constexpr std::string_view kPagePath = "/skarvel3d/";
inline constexpr std::string_view kHealthPath = "/healthz";

inline constexpr int kTableRows = 10;
// Characters of Windows-1252, the same cut the game makes before the name is filtered.
inline constexpr size_t kMaxNameLength = 20;
// One point per ring and at most one ring per frame: far beyond any flight the tunnel allows.
inline constexpr int64_t kMaxPoints = 100000;
// The flight's record, compressed, as it travels with an entry.
inline constexpr size_t kMaxFlightBytes = 192 * 1024;
// An entry's fields, and its flight in base64.
inline constexpr size_t kMaxEntryBodyBytes = 4096 + (kMaxFlightBytes + 2) / 3 * 4;
inline constexpr int64_t kMaxClockSkewSeconds = 600;
// A table that large is not ours.
inline constexpr size_t kMaxTableBytes = 64 * 1024;

// One row of the table; the name in Windows-1252.
struct TableRow {
    std::string name;
    int32_t points = 0;
    bool operator==(const TableRow&) const = default;
};

// Strict UTF-8 decoding into Windows-1252; nothing when the text is not valid UTF-8 or holds a character
// that Windows-1252 cannot show.
std::optional<std::string> Utf8ToWin1252(std::string_view utf8);

enum class NameProblem { None, TooLong, ControlCharacter };
// Checks a Windows-1252 name: at most 20 characters, no control characters (C0, DEL, and the C1 range that
// Windows-1252 leaves undefined). The empty name is a name: the game enters it like any other.
NameProblem CheckName(std::string_view win1252);

// The table as text: one line "points<TAB>name" per row, best first, the name in UTF-8.
std::string FormatTableLine(int64_t points, std::string_view nameUtf8);
// Reads the table text back; nothing when any line is malformed, a name breaks the name rules, there are
// more than ten rows or the rows are not best first.
std::optional<std::vector<TableRow>> ParseTable(std::string_view text);

// One signed submission.
struct SignedEntry {
    std::string nameUtf8;
    int64_t points = 0;
    int64_t timestamp = 0;  // seconds since the Unix epoch
    std::string nonce;      // hexadecimal, fresh for every submission
    std::string signature;  // HMAC-SHA256 of EntryMessage, hexadecimal
    std::string flight;     // the flight's record (binary); "" for an entry without one
};

// The signed text. An entry with a flight signs the flight's SHA-256 with it.
std::string EntryMessage(std::string_view nameUtf8, int64_t points, int64_t timestamp, std::string_view nonce,
                         std::string_view flight = {});
// HMAC-SHA256 in lower-case hexadecimal.
std::string HmacSha256Hex(std::string_view key, std::string_view message);
// Compares in constant time.
bool SignatureMatches(std::string_view key, const SignedEntry& entry);
// 32 hexadecimal digits from the system's random source; "" if it fails.
std::string MakeNonce();
SignedEntry SignEntry(std::string_view key, std::string nameUtf8, int64_t points, int64_t timestamp,
                      std::string nonce, std::string flight = {});

// application/x-www-form-urlencoded: name, points, ts, nonce, sig, and flight (base64url) when there is one.
std::string EncodeEntryForm(const SignedEntry& entry);
// Nothing unless the body holds each of the five fields exactly once, well formed, and flight at most once.
std::optional<SignedEntry> ParseEntryForm(std::string_view body);

std::string FormEncode(std::string_view text);
// Base64 with the URL's alphabet and no padding, so that it passes a form unchanged.
std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);
std::optional<std::string> FormDecode(std::string_view text);

}  // namespace top10
