// The secure wipe: before a file is erased in secure mode its data is overwritten in place with
// records of random printable characters, so that it is gone from the disk and not only from
// the directory. The batch erase (disk.h) writes the records, as many as wipeRecordCount gives
// for the file's length as opened, syncs and cuts the file, and erases only a file wiped whole.
#pragma once

#include <cstdint>

namespace zelkor::fileops {

constexpr std::uint16_t kWipeRecordSize = 2048;

// One run of the File Deletion dialog writes the same record into every file it wipes.
struct WipeBuffer {
    std::uint8_t bytes[kWipeRecordSize];
};

// Each character drawn in order as 32 + randomBelow(25): the codes 32 (blank) to 56 (the 8).
void fillWipeBuffer(WipeBuffer& buffer);

// The records that cover a file of length bytes (its real length, not the size shown, which
// stops at 4 GiB): length div 2048 + 1.
std::uint64_t wipeRecordCount(std::uint64_t length);

}  // namespace zelkor::fileops
