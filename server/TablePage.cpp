/*
 * Turns the stored best entries into the two forms the server hands out: plain text lines through
 * FormatTableLine, and a German HTML page with its styles inline. Both forms pass every name
 * through ShownName first. The page also escapes each name with HtmlEscape, adds a cell that says
 * whether the flight was checked, and ends with the time the page was built, in UTC.
 */
#include "server/TablePage.h"

#include <cstdio>
#include <ctime>

#include "common/top10/Top10Wire.h"
#include "server/PlayerNames.h"

namespace top10 {

std::string RenderTableText(const std::vector<StoredEntry>& best) {
    std::string text;
    // Entries are written in the order given, so the caller must pass them best first; an empty
    // vector yields an empty string.
    for (const StoredEntry& e : best) text += FormatTableLine(e.points, ShownName(e.nameUtf8));
    return text;
}

// Escapes the five characters that could open markup or end an attribute value, whether it is
// quoted with double or single quotes. Every other byte, UTF-8 sequences included, is copied
// unchanged, so a<b becomes a&lt;b.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    // The output is never shorter than the input, so this reserve saves most of the regrowth.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {
// "geprüft 3:05": the flight was flown again and lasted 3 minutes 5 seconds; "ungeprüft" without one.
std::string FlightCell(const StoredEntry& e) {
    if (!e.Verified()) return "<td class=\"flug ungeprueft\">ungepr\xC3\xBC" "ft</td>";
    char length[32];
    // Whole seconds are split into minutes and zero-padded seconds: 185 gives 3:05.
    std::snprintf(length, sizeof length, "%d:%02d", e.flightSeconds / 60, e.flightSeconds % 60);
    return std::string("<td class=\"flug geprueft\">\xE2\x9C\x93 gepr\xC3\xBC" "ft ") + length + "</td>";
}
}  // namespace

std::string RenderTablePage(const std::vector<StoredEntry>& best, int64_t now) {
    std::string page =
        "<!DOCTYPE html>\n"
        "<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Skarvel 3D \xE2\x80\x93 Online Top 10</title>\n"
        "<style>\n"
        "body{font-family:sans-serif;background:#1c1440;color:#f0e8ff;margin:2em auto;max-width:32em}\n"
        "h1{color:#ffb040;text-align:center}\n"
        "table{width:100%;border-collapse:collapse}\n"
        "th,td{padding:.35em .6em;border-bottom:1px solid #4a3a80}\n"
        "th{text-align:left;color:#c8b8ff}\n"
        "td.platz,td.punkte,th.punkte{text-align:right}\n"
        "td.ohne{font-style:italic;color:#9888c8}\n"
        "td.flug{font-size:.85em;color:#9888c8;white-space:nowrap}\n"
        "td.geprueft{color:#80e0a0}\n"
        "p.stand{font-size:.8em;color:#9888c8;text-align:center}\n"
        "</style>\n</head>\n<body>\n"
        "<h1>Skarvel 3D \xE2\x80\x93 Online Top 10</h1>\n";
    // An empty table gets a short notice in place of the table element.
    if (best.empty()) {
        page += "<p id=\"leer\">Noch keine Eintr\xC3\xA4ge.</p>\n";
    } else {
        page += "<table id=\"top10\">\n<thead><tr><th>Platz</th><th>Name</th><th class=\"punkte\">Punkte</th>"
                "<th>Flug</th></tr></thead>\n<tbody>\n";
        int place = 1;
        for (const StoredEntry& e : best) {
            std::string name = ShownName(e.nameUtf8);
            // A name that ShownName leaves empty gets an italic placeholder; any other name is
            // escaped before it goes into the cell.
            std::string cell = name.empty() ? "<td class=\"name ohne\">(ohne Namen)" : "<td class=\"name\">" + HtmlEscape(name);
            page += "<tr><td class=\"platz\">" + std::to_string(place++) + ".</td>" + cell +
                    "</td><td class=\"punkte\">" + std::to_string(e.points) + "</td>" + FlightCell(e) + "</tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    // The stamp starts empty, so if gmtime_r fails the page still ends with a stand line that has
    // no time in it.
    char stamp[32] = "";
    std::time_t t = std::time_t(now);
    std::tm tm{};
    // Formats the time as day.month.year hours:minutes in UTC; for example, now = 0 gives
    // 01.01.1970 00:00 UTC.
    if (gmtime_r(&t, &tm)) std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M UTC", &tm);
    page += "<p class=\"stand\">Stand: " + std::string(stamp) + "</p>\n</body>\n</html>\n";
    return page;
}

}  // namespace top10
