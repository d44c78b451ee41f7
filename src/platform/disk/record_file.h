// The secure wipe's record files (disk.h) as the disk services hold them: the record file
// services, and the batch erase, which wipes files on its workers.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/disk/disk_paths.h"

namespace zelkor::platform {

struct RecordFile {
    int fd = -1;
    std::uint16_t recordSize = 0;
    off_t oldLength = 0;       // as the opened descriptor had it
    off_t written = 0;         // from the first byte: whole records, or every byte a run wrote
    bool writeFailed = false;
    bool modeGranted = false;  // the owner's write permission was added for the wipe
    mode_t oldMode = 0;
};

// Opens an existing entry, as createRecordFile does, with its old length; on the program's
// thread. Short of descriptors, the file services give theirs back (the directory keeps its own)
// and it is tried once more. Codes: 0; kAccessDenied for what is no single-linked regular file
// of the drive (the name is no wipe's to overwrite); kFileNotFound when it is gone;
// kTooManyOpenFiles; else the host would not let it be written (kWriteFault, or as
// writeFailureCode gives), with its reason.
std::int16_t openRecordFile(OpenedDirectory& directory, const FoundEntry& found, std::uint16_t recordSize,
                            RecordFile& file);

// Writes bytes of records from the file's first byte in runs of runSize bytes (the record
// repeated, runSize a multiple of the record size), going on after a short write. Gives the
// host's error of the write that failed, or 0; written then counts every byte written. Touches
// nothing but the file: any thread may call it.
int writeRecordRun(RecordFile& file, const std::uint8_t* run, std::size_t runSize, std::uint64_t bytes);

// Syncs, cuts (to the length written, never below the old length once a write failed), gives
// the old mode back and closes, as closeRecordFile does, and gives the first failure for the
// caller to say later; touches nothing but the file.
struct CloseFailure {
    int error = 0;        // the host's; 0 when nothing failed
    bool ofMode = false;  // it was the old mode's return
};
CloseFailure closeRecords(RecordFile& file);

// The code closeRecordFile gives for such a failure (0 for none), with the reason kept.
std::int16_t closeFailureCode(const CloseFailure& failure);

}  // namespace zelkor::platform
