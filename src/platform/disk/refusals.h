// Why a file service refused, in the host's words, for the event log: the disk operating system's
// result codes say too little ("access denied" for a read-only file system, a locked directory,
// an immutable file alike), and the record of a deletion names the host's reason.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor::platform {

// Forgets the reason of an earlier refusal: a service that may refuse calls it first, so that
// failureReason() never tells an old story.
void clearRefusal();

// The DOS code of a host error (ENOENT file not found, ENOTDIR path not found, anything else
// access denied), with the host's text for it kept as the reason ("file not found" and "path
// not found" for the first two, as when the listing finds a name gone).
std::int16_t refuseForErrno(int error);

// A refusal of the disk services' own, with its reason (a short text that lives for the run).
std::int16_t refuseBecause(std::int16_t code, std::string_view reason);

}  // namespace zelkor::platform
