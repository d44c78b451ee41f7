// Text files: each line written as given with CR LF (LF alone for a report named by a host path).
//
// Every line goes to the host as it is written, so the code of each write is the truth about
// it (a full disk shows at the line that did not fit). An existing file is not cut: the new
// text goes into a new file beside it, which takes the old one's name only once it is whole and
// synced; until then the old file is untouched, and a failure removes only the new one. A report
// under a new name is synced too before it counts as written.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/write_all.h"
#include "platform/disk/disk.h"
#include "platform/disk/file_calls.h"
#include "platform/disk/file_writing.h"
#include "platform/disk/host_files.h"
#include "platform/disk/host_paths.h"

namespace zelkor::platform {

struct TextFile {
    int fd = -1;
    int directoryFd = -1;       // the directory that holds the file (its own descriptor)
    std::string name;           // the host name the text is for
    std::string besideName;     // the new file beside it, or empty when written in place
    DirectoryIdentity written;  // the file fd holds
    std::int16_t failure = kDosOk;  // the first write that failed
    std::string_view lineEnd = "\r\n";
    std::string hostPath;       // named by a host path: where it lies
};

namespace {

constexpr int kBesideAttempts = 100;

// A new file beside the old one, given the old one's owner and mode: a hidden name of the
// program's own, never one that is there already.
std::int16_t createBeside(int directoryFd, const struct statx& old, TextFile& file) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < kBesideAttempts; ++attempt) {
        std::string name = ".zelkor-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".tmp";
        int fd = -1;
        std::int16_t code = createNew(directoryFd, name, 0600, fd);
        if (code != kDosOk) {
            if (errno == EEXIST) continue;
            return code;
        }
        if ((old.stx_uid != geteuid() || old.stx_gid != getegid()) && fchown(fd, old.stx_uid, old.stx_gid) != 0) {
            // Only root may give a file away: the new one is then the writer's, with the old mode.
        }
        if (fchmod(fd, old.stx_mode & 07777) != 0) {
            close(fd);
            unlinkat(directoryFd, name.c_str(), 0);
            return kAccessDenied;
        }
        file.fd = fd;
        file.besideName = std::move(name);
        return kDosOk;
    }
    return kAccessDenied;
}

// An existing report, opened path-only as sx describes it, to be replaced: a new file beside it,
// or the file itself cut to nothing when it has other names.
std::int16_t openToReplace(int directoryFd, int pathFd, const struct statx& sx, TextFile& file) {
    // A read-only file is refused as the disk operating system refuses it, whoever runs the program.
    if (!S_ISREG(sx.stx_mode) || (sx.stx_mode & S_IWUSR) == 0) return kAccessDenied;
    if (sx.stx_nlink == 1) return createBeside(directoryFd, sx, file);
    std::int16_t code = reopenForWriting(pathFd, sx, file.fd);
    if (code == kDosOk && ftruncate(file.fd, 0) != 0) code = kAccessDenied;
    return code;
}

std::int16_t openReport(const OpenedDirectory& directory, const FoundEntry& found, TextFile& file) {
    if (found.kind != EntryKind::regular) return kAccessDenied;
    int pathFd = -1;
    struct statx sx {};
    std::int16_t code = openEntryPath(directory, found, pathFd, sx);
    if (code != kDosOk) return code;
    code = openToReplace(directory.fd, pathFd, sx, file);
    close(pathFd);
    file.name = found.hostName;
    return code;
}

// The report of a host path's last component in the directory open at directoryFd: made when
// it is not there, replaced when it is; a link there is opened as itself, and so refused.
std::int16_t openHostReport(int directoryFd, const std::string& name, TextFile& file) {
    file.name = name;
    int pathFd = openat(directoryFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0) {
        if (errno == ENOENT) return createNew(directoryFd, name, 0666, file.fd);
        return kAccessDenied;
    }
    struct statx sx {};
    const unsigned int want = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID;
    std::int16_t code = kAccessDenied;
    if (statx(pathFd, "", AT_EMPTY_PATH, want, &sx) == 0) code = openToReplace(directoryFd, pathFd, sx, file);
    close(pathFd);
    return code;
}

// The file is open (or code says why not): it takes its own descriptor of the directory and
// the identity of what it writes, or whatever was made for it is taken back.
std::int16_t finishOpening(std::int16_t code, int directoryFd, TextFile& opened, TextFile*& file) {
    struct statx sx {};
    if (code == kDosOk && statx(opened.fd, "", AT_EMPTY_PATH, STATX_INO, &sx) != 0) code = kAccessDenied;
    if (code == kDosOk) opened.directoryFd = fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (code == kDosOk && opened.directoryFd < 0) code = kAccessDenied;
    if (code != kDosOk) {
        if (opened.fd >= 0) close(opened.fd);
        if (!opened.besideName.empty()) unlinkat(directoryFd, opened.besideName.c_str(), 0);
        return code;
    }
    opened.written = identityOfStatx(sx);
    file = new TextFile(std::move(opened));
    return kDosOk;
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
    return finishOpening(code, directory.fd, opened, file);
}

std::int16_t createHostTextFile(std::string_view hostPath, TextFile*& file) {
    file = nullptr;
    int directoryFd = -1;
    std::string last;
    std::int16_t code = openHostDirectoryOf(hostPath, directoryFd, last);
    if (code != kDosOk) return code;
    TextFile opened;
    opened.lineEnd = "\n";
    std::string directoryPath;
    code = kPathNotFound;  // a directory the host cannot name has no path to give the report
    if (descriptorPath(directoryFd, directoryPath)) code = openHostReport(directoryFd, last, opened);
    opened.hostPath = joinHostPath(directoryPath, last);
    code = finishOpening(code, directoryFd, opened, file);
    close(directoryFd);
    return code;
}

std::string_view textFileHostPath(const TextFile* file) {
    return file != nullptr ? std::string_view(file->hostPath) : std::string_view{};
}

std::int16_t writeTextLine(TextFile* file, std::string_view text) {
    if (file == nullptr) return kInvalidHandle;
    const std::string_view lineEnd = file->lineEnd;
    std::size_t total = text.size() + lineEnd.size();
    iovec parts[2] = {{const_cast<char*>(text.data()), text.size()},
                      {const_cast<char*>(lineEnd.data()), lineEnd.size()}};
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
        if (sound) sound = writeAll(file->fd, lineEnd.data() + (done - text.size()), total - done);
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
    // Synced before it is said to be written: a disk that fails while the host writes the data
    // out tells it only here. And before the rename: a new report whose data the host has not
    // written yet must not take the old one's name, or a crash could leave the name holding neither.
    if (code == kDosOk && calls.sync(file->fd) != 0) code = writeFailureCode(errno);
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
