// The table as the client reads it (text) and as people read it (a German web page).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/EntryStore.h"

namespace top10 {

// Names are shown without invisible characters and masked (PlayerNames.h).
// One line "points<TAB>name" per entry, best first, UTF-8.
std::string RenderTableText(const std::vector<StoredEntry>& best);
// Every name is escaped: the page holds no markup from players. An empty name reads "(ohne Namen)".
std::string RenderTablePage(const std::vector<StoredEntry>& best, int64_t now);
std::string HtmlEscape(std::string_view text);

}  // namespace top10
