// Fuzz target: the record item reader, taking string and integer items in an order the
// first bytes choose, until the input is used up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "roster/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t pattern = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    kb::ItemReader reader(text);
    // Every item consumes at least one byte or reads past the end, so this bound is safe.
    for (std::size_t i = 0; i < text.size() + 2 && reader.itemsPastEnd() == 0; ++i) {
        if (pattern & (1u << (i % 8))) {
            const std::string item = reader.readStringItem();
            if (item.size() > kb::kStringItemLimit) __builtin_trap();
        } else {
            reader.readIntItem();
        }
    }
    kb::textToNumber(text);
    kb::integerItemValue(text);
    return 0;
}
