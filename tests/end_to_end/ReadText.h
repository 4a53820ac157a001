// Text read back from a screenshot with tesseract, and looked for with a misread letter forgiven.
#pragma once
#include <string>
#include <vector>

#include "tests/common/Image.h"

namespace e2e {

using kit::Image;
using kit::Rect;
using kit::Test;

// The text of an area whose glyph pixels pass `isGlyph`: they are drawn black on white, three times enlarged,
// kept as `path` (PNG) and read. "" when nothing could be read.
std::string ReadText(const Image& shot, Rect area, const Test& isGlyph, const std::string& path);
size_t EditDistance(const std::string& a, const std::string& b);
// The runs of letters and digits of a line.
std::vector<std::string> Words(const std::string& line);
// A line of the text holding the word (a letter's misreading forgiven in words longer than four), or "".
std::string LineWith(const std::string& text, const std::string& word);

}  // namespace e2e
