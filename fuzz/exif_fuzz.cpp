// Fuzz target: the EXIF reader on any block, as it finds them in a JPEG's APP1 segments; the
// orientation it gives must always be one of the eight.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/picture_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int orientation = kb::exifOrientation({data, size});
    if (orientation < 1 || orientation > 8) std::abort();
    return 0;
}
