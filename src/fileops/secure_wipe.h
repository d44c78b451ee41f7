// The secure wipe: before a file is erased in secure mode its data is overwritten in place with
// records of random printable characters, so that it is gone from the disk and not only from
// the directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

enum class WipeOutcome : std::uint8_t {
    wiped,           // records cover the file's whole length as it was opened, synced and cut
    notOverwritten,  // gone, or data not the name's alone (a link, more hard links than one):
                     // the name is erased all the same
    failed,          // the records fall short of the old length, or the sync, cut or close
                     // failed: old data may be left, so the file must not be erased
};

struct Wipe {
    WipeOutcome outcome;
    std::string reason;  // failed: the host's words for what failed
};

// Overwrites the file with length div 2048 + 1 records, its length taken from the file as
// opened; the platform's record file writes in place, syncs before it closes, and refuses links
// and files with more than one hard link (whose data belongs to their other names as well). A
// file that is no longer there is left alone: nothing is created in its place.
Wipe wipeFile(std::string_view path, const WipeBuffer& buffer);

}  // namespace zelkor::fileops
