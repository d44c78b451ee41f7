// The secure wipe: before a file is erased in secure mode its data is overwritten in place with
// records of random printable characters, so that it is gone from the disk and not only from
// the directory.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/disk/disk.h"

namespace zelkor::fileops {

constexpr std::uint16_t kWipeRecordSize = 2048;

// One run of the File Deletion dialog writes the same record into every file it wipes.
struct WipeBuffer {
    std::uint8_t bytes[kWipeRecordSize];
};

// Each character drawn in order as 32 + randomBelow(25): the codes 32 (blank) to 56 (the 8).
void fillWipeBuffer(WipeBuffer& buffer);

// The records that cover a file the search found: its real length (not the size shown, which
// stops at 4 GiB) div 2048 + 1.
std::uint64_t wipeRecordCount(const platform::SearchRecord& found);

// Overwrites the file with size div 2048 + 1 records; the platform's record file writes in place,
// syncs before it closes, and refuses links and files with more than one hard link (whose data
// belongs to their other names as well). A file that is no longer there is left alone: nothing is
// created in its place. True when records were written over the file's data.
bool wipeFile(std::string_view path, const WipeBuffer& buffer);

}  // namespace zelkor::fileops
