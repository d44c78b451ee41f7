// Text files: each line written as given with CR LF.
//
// Every line goes to the host as it is written, so the code of each write is the truth about
// it (a full disk shows at the line that did not fit). An existing file is not cut: the new
// text goes into a new file beside it, which takes the old one's name only once it is whole and
// synced; until then the old file is untouched, and a failure removes only the new one.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/write_all.h"
#include "platform/disk/disk.h"
#include "platform/disk/file_calls.h"
#include "platform/disk/file_writing.h"

namespace zelkor::platform {

struct TextFile {
    int fd = -1;
    int directoryFd = -1;       // the directory that holds the file (its own descriptor)
    std::string name;           // the host name the text is for
    std::string besideName;     // the new file beside it, or empty when written in place
    DirectoryIdentity written;  // the file fd holds
    std::int16_t failure = kDosOk;  // the first write that failed
};

namespace {

constexpr int kBesideAttempts = 100;

// A new file beside the old one, given the old one's owner and mode: a hidden name of the
// program's own, never one that is there already.
std::int16_t createBeside(const OpenedDirectory& directory, const struct statx& old, TextFile& file) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < kBesideAttempts; ++attempt) {
        std::string name = ".zelkor-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".tmp";
        int fd = -1;
        std::int16_t code = createNew(directory, name, 0600, fd);
        if (code != kDosOk) {
            if (errno == EEXIST) continue;
            return code;
        }
        if ((old.stx_uid != geteuid() || old.stx_gid != getegid()) && fchown(fd, old.stx_uid, old.stx_gid) != 0) {
            // Only root may give a file away: the new one is then the writer's, with the old mode.
        }
        if (fchmod(fd, old.stx_mode & 07777) != 0) {
            close(fd);
            unlinkat(directory.fd, name.c_str(), 0);
            return kAccessDenied;
        }
        file.fd = fd;
        file.besideName = std::move(name);
        return kDosOk;
    }
    return kAccessDenied;
}

std::int16_t openReport(const OpenedDirectory& directory, const FoundEntry& found, TextFile& file) {
    if (found.kind != EntryKind::regular) return kAccessDenied;
    int pathFd = -1;
    struct statx sx {};
    std::int16_t code = openEntryPath(directory, found, pathFd, sx);
    if (code != kDosOk) return code;
    // A read-only file is refused as the disk operating system refuses it, whoever runs the program.
    if (!S_ISREG(sx.stx_mode) || (sx.stx_mode & S_IWUSR) == 0) {
        code = kAccessDenied;
    } else if (sx.stx_nlink > 1) {
        code = reopenForWriting(pathFd, sx, file.fd);
        if (code == kDosOk && ftruncate(file.fd, 0) != 0) code = kAccessDenied;
    } else {
        code = createBeside(directory, sx, file);
    }
    close(pathFd);
    file.name = found.hostName;
    return code;
}

// Removes the name only while it is still the file the program wrote.
void removeWritten(const TextFile& file, const std::string& name) {
    struct statx sx {};
    if (statx(file.directoryFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &sx) == 0 &&
        identityOfStatx(sx) == file.written) {
        unlinkat(file.directoryFd, name.c_str(), 0);
    }
}

}  // namespace

std::int16_t createTextFile(std::string_view path, TextFile*& file) {
    file = nullptr;
    OpenedDirectory directory;
    std::string_view last;
    FoundEntry found;
    TextFile opened;
    std::int16_t code = locateEntry(path, directory, last, found);
    if (code == kFileNotFound) {
        code = createNew(directory, last, 0666, opened.fd);
        opened.name.assign(last);
    } else if (code == kDosOk) {
        code = openReport(directory, found, opened);
    }
    struct statx sx {};
    if (code == kDosOk && statx(opened.fd, "", AT_EMPTY_PATH, STATX_INO, &sx) != 0) code = kAccessDenied;
    if (code == kDosOk) opened.directoryFd = fcntl(directory.fd, F_DUPFD_CLOEXEC, 0);
    if (code == kDosOk && opened.directoryFd < 0) code = kAccessDenied;
    if (code != kDosOk) {
        if (opened.fd >= 0) close(opened.fd);
        if (!opened.besideName.empty()) unlinkat(directory.fd, opened.besideName.c_str(), 0);
        return code;
    }
    opened.written = identityOfStatx(sx);
    file = new TextFile(std::move(opened));
    return kDosOk;
}

std::int16_t writeTextLine(TextFile* file, std::string_view text) {
    if (file == nullptr) return kInvalidHandle;
    static const char kLineEnd[2] = {'\r', '\n'};
    std::size_t total = text.size() + 2;
    iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {const_cast<char*>(kLineEnd), 2}};
    ssize_t written = writev(file->fd, parts, 2);
    while (written < 0 && errno == EINTR) written = writev(file->fd, parts, 2);
    bool sound = written >= 0;
    if (sound && static_cast<std::size_t>(written) < total) {
        // A short write: the rest goes out piece by piece.
        auto done = static_cast<std::size_t>(written);
        if (done < text.size()) {
            sound = writeAll(file->fd, text.data() + done, text.size() - done);
            done = text.size();
        }
        if (sound) sound = writeAll(file->fd, kLineEnd + (done - text.size()), total - done);
    }
    if (sound) return kDosOk;
    std::int16_t code = writeFailureCode(errno);
    if (file->failure == kDosOk) file->failure = code;
    return code;
}

std::int16_t closeTextFile(TextFile* file) {
    if (file == nullptr) return kInvalidHandle;
    std::int16_t code = file->failure;
    const bool beside = !file->besideName.empty();
    FileCalls& calls = fileCalls();
    // Synced before the rename: a new report whose data the host has not written yet must not
    // take the old one's name, or a crash could leave the name holding neither.
    if (code == kDosOk && beside && calls.sync(file->fd) != 0) code = writeFailureCode(errno);
    if (calls.close(file->fd) != 0 && code == kDosOk) code = writeFailureCode(errno);
    if (code == kDosOk && beside &&
        renameat(file->directoryFd, file->besideName.c_str(), file->directoryFd, file->name.c_str()) != 0) {
        code = kAccessDenied;  // the old name cannot be taken (a mount made on it, say)
    }
    if (code != kDosOk) removeWritten(*file, beside ? file->besideName : file->name);
    close(file->directoryFd);
    delete file;
    return code;
}

}  // namespace zelkor::platform
