#include "server/HouseTable.h"

#include <iterator>

namespace top10 {

namespace {

// Arcade style: the house's own pilots, with points a first few flights reach.
struct HouseRow {
    const char* name;
    int32_t points;
};
constexpr HouseRow kHouseRows[] = {
    {"Skarvel", 50}, {"Tolm", 45}, {"Birke", 40}, {"Nebelkr\xC3\xA4he", 35}, {"Wendel", 30},
    {"Lotte", 25},   {"Falk", 20}, {"Mira", 15},  {"Quirin", 10},            {"Ansgar", 5},
};

}  // namespace

int SeedHouseTableIfEmpty(EntryStore& store, int64_t now, std::string& error) {
    int64_t count = store.CountEntries();
    if (count < 0) {
        error = "cannot read the store to see whether it is empty";
        return -1;
    }
    if (count > 0) return 0;
    std::vector<NewEntry> rows;
    for (size_t i = 0; i < std::size(kHouseRows); ++i)
        rows.push_back(NewEntry{kHouseRows[i].name, kHouseRows[i].points, now, "house-row-" + std::to_string(i + 1),
                                "house"});
    int added = 0;
    for (AddOutcome outcome : store.AddEntries(rows)) {
        if (outcome == AddOutcome::Failed) {
            error = "cannot write the house table";
            return -1;
        }
        if (outcome == AddOutcome::Added) ++added;
    }
    return added;
}

}  // namespace top10
