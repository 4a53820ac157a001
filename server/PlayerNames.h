// Names as the service keeps and shows them. Characters that show nothing (soft hyphen, zero-width
// characters, direction marks and the like) are taken out before the word mask, so that they cannot hide a
// masked word; names stored before this rule get the same treatment when they are shown.
#pragma once
#include <string>
#include <string_view>

namespace top10 {

// The text without invisible and format characters. Bytes that are not valid UTF-8 are kept as they are,
// for the strict check that follows to refuse.
std::string WithoutInvisibleCharacters(std::string_view utf8);

// A stored name as it is shown: invisible characters out, then masked with the game's word list.
std::string ShownName(std::string_view utf8);

}  // namespace top10
