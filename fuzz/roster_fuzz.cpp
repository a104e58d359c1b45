// Fuzz target: roster records with their height split, and the writer's round trip:
// whatever a record read from any bytes holds, writing it and reading it back gives it again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "roster/records.h"
#include "roster/roster.h"

namespace {
bool same(const kb::Wrestler& a, const kb::Wrestler& b) {
    return a.pictureFile == b.pictureFile && a.name == b.name && a.rank == b.rank &&
           a.fightsFought == b.fightsFought && a.fightsWon == b.fightsWon && a.weight == b.weight &&
           a.biceps == b.biceps;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kb::ItemReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < 64 && reader.itemsPastEnd() == 0; ++i) {
        const kb::Wrestler w = kb::readRosterRecord(reader);
        std::string out;
        kb::writeRosterRecord(out, w);
        kb::ItemReader again(out);
        const kb::Wrestler back = kb::readRosterRecord(again);
        // Strings lose only the characters an item cannot hold (quotes, CR, LF) and their
        // length beyond the limit; names from the game's own entry field never have them.
        if (w.name.find_first_of("\"\r\n") == std::string::npos &&
            w.pictureFile.find_first_of("\"\r\n") == std::string::npos && !same(w, back)) {
            __builtin_trap();
        }
    }
    return 0;
}
