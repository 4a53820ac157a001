// The house table: ten rows a beginner can beat, so that a new service shows a table on the first visit.
#pragma once
#include <cstdint>
#include <string>

#include "server/EntryStore.h"

namespace top10 {

// Puts the ten house rows into the store when it holds no entry at all, and nothing otherwise; the rows
// carry fixed nonces, so two instances seeding one shared store at once keep them once. Returns how many
// rows were added (0 or 10), or -1 with a message in error when the store could not take them.
int SeedHouseTableIfEmpty(EntryStore& store, int64_t now, std::string& error);

}  // namespace top10
