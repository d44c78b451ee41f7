/*
 * Keeps the text behind the latest refusal in one shared string, which each new refusal
 * overwrites, and falls back to a fixed text per code when it is empty.
 */
#include "platform/disk/refusals.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/disk/disk.h"

namespace zelkor::platform {

namespace {

// No lock guards it, so refusals stay on one thread; closeRecords returns its error instead of
// setting it.
std::string reason;

std::string_view reasonOfCode(std::int16_t code) {
    switch (code) {
        case kFileNotFound: return "file not found";
        case kPathNotFound: return "path not found";
        case kTooManyOpenFiles: return "too many open files";
        case kAccessDenied: return "access denied";
        case kWriteFault: return "write fault";
        default: return "refused";
    }
}

}  // namespace

void clearRefusal() { reason.clear(); }

// A name that is gone reads the same whether the listing or the host found it gone.
std::int16_t refuseForErrno(int error) {
    std::int16_t code = error == ENOENT ? kFileNotFound : error == ENOTDIR ? kPathNotFound : kAccessDenied;
    // EROFS, for example, gives kAccessDenied with strerror's text, copied here because a later
    // strerror call may overwrite its buffer.
    reason = code == kAccessDenied ? std::strerror(error) : reasonOfCode(code);
    return code;
}

std::int16_t refuseBecause(std::int16_t code, std::string_view why) {
    reason.assign(why);
    return code;
}

// An empty reason, as from refuseBecause(kTooManyOpenFiles, {}), yields "too many open files".
// Otherwise the view points into reason and lasts only until the next refusal or clear.
std::string_view failureReason(std::int16_t code) { return reason.empty() ? reasonOfCode(code) : reason; }

}  // namespace zelkor::platform
