// Fuzz target: a roster file of any bytes read one record a line, and the writer's round
// trip: the file written from those records reads back as the same records, in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "roster/records.h"
#include "roster/roster.h"

namespace {
bool same(const kb::Wrestler& a, const kb::Wrestler& b) {
    return a.pictureFile == b.pictureFile && a.name == b.name && a.rank == b.rank && a.fightsFought == b.fightsFought &&
           a.fightsWon == b.fightsWon && a.weight == b.weight && a.biceps == b.biceps;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = kb::recordLines(bytes);
    std::string file;
    std::vector<kb::Wrestler> records;
    for (const std::string_view line : lines) {
        kb::ItemReader reader(line);
        records.push_back(kb::readRosterRecord(reader));
        kb::writeRosterRecord(file, records.back());
    }
    // The file the game would write holds the same records, one a line, in the same order.
    const std::vector<std::string_view> again = kb::recordLines(file);
    if (again.size() != records.size()) __builtin_trap();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const kb::Wrestler& w = records[i];
        kb::ItemReader reader(again[i]);
        // Strings lose only the characters an item cannot hold (quotes, CR, LF) and their
        // length beyond the limit; names from the game's own entry field never have them.
        if (w.name.find_first_of("\"\r\n") == std::string::npos &&
            w.pictureFile.find_first_of("\"\r\n") == std::string::npos && !same(w, kb::readRosterRecord(reader))) {
            __builtin_trap();
        }
    }
    return 0;
}
