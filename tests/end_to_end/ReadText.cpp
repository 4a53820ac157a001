/*
 * Turns a screen area into a black-on-white PNG enlarged threefold, runs the tesseract command on
 * it and gathers what it prints; the other functions search that text for a word, splitting each
 * line into runs of letters and digits and forgiving one edit in words longer than four
 * characters.
 */
#include "tests/end_to_end/ReadText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace e2e {

std::string ReadText(const Image& shot, Rect area, const Test& isGlyph, const std::string& path) {
    constexpr int kScale = 3;
    // Each source pixel becomes a 3x3 block: page pixel (x, y) takes shot pixel (x0 + x/3, y0 +
    // y/3), so a 100x20 area gives a 300x60 page.
    Image page((area.x1 - area.x0) * kScale, (area.y1 - area.y0) * kScale);
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            page.Set(x, y,
                     isGlyph(shot.At(area.x0 + x / kScale, area.y0 + y / kScale)) ? kit::Rgb{0, 0, 0}
                                                                                  : kit::Rgb{255, 255, 255});
    // With no PNG saved there is nothing to read, so "" is returned.
    if (!page.SavePng(path)) return "";
    std::string text;
    // When the command cannot be started, text stays "".
    if (FILE* ocr = popen(("tesseract '" + path + "' stdout --psm 6 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, ocr)) > 0) text.append(buffer, n);
        pclose(ocr);
    }
    return text;
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal holds the previous row's value at j-1, taken before row[j-1] is overwritten;
        // "ab" against "b" ends with 1.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // The appended space closes a word that ends the line.
    for (char c : line + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

std::string LineWith(const std::string& text, const std::string& word) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        for (const std::string& w : Words(line))
            if (EditDistance(w, word) <= (word.size() > 4 ? 1u : 0u)) return line;
    return "";
}

}  // namespace e2e
