/*
 * Fills the overwrite record and counts its repeats per file.
 */
#include "fileops/secure_wipe.h"

#include "platform/machine/machine_services.h"

namespace zelkor::fileops {

void fillWipeBuffer(WipeBuffer& buffer) {
    for (std::uint8_t& b : buffer.bytes) b = static_cast<std::uint8_t>(32 + platform::randomBelow(25));
}

// An exact multiple gets one extra: 4096 gives 3, 0 gives 1.
std::uint64_t wipeRecordCount(std::uint64_t length) { return length / kWipeRecordSize + 1; }

}  // namespace zelkor::fileops
