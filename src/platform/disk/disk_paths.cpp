#include "platform/disk/disk_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/disk/disk.h"
#include "platform/disk/listing/descriptors.h"
#include "platform/disk/listing/directory_cache.h"
#include "platform/disk/listing/readahead.h"
#include "platform/disk/listing/safe_open.h"

namespace zelkor::platform {

namespace {

constexpr int kMaxDepth = 2048;  // a path of 4,095 characters holds fewer directories

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A directory step of a path. It has no initializer, so that the room a path keeps for the
// deepest steps costs nothing until used: clearing it on every lookup cost more than the lookup.
struct Step {
    const char* data;
    std::size_t size;
    operator std::string_view() const { return {data, size}; }  // NOLINT: a step is a name
};

// Opens the subdirectory a component names, on the drive's file system only, and only when it
// is the very directory its name was first found as in this round: one renamed away and
// replaced, or one that took the name after a listing, is not the one a catalogued path meant.
// -1 with code kPathNotFound, kAccessDenied when the host will not let it be entered (it is
// still there, and so are its files), or kTooManyOpenFiles when no descriptor was to be had.
int openSubdirectory(int parentFd, const DriveRoot& root, DirectoryNames& parentNames, std::string_view component,
                     DirectoryIdentity& identity, std::int16_t& code) {
    code = kPathNotFound;
    const SubdirectoryName* sub = findSubdirectory(parentNames, component);
    if (sub == nullptr) {
        // Not in this round's table (or never listed): the directory may be new.
        DirectoryListing listing;
        if (listDirectory(parentFd, root, parentNames, listing) != kDosOk) return -1;
        sub = findSubdirectory(parentNames, component);
        if (sub == nullptr) return -1;
    }
    int fd = openGivingBack([&] {
        return openat(parentFd, sub->hostName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    if (fd < 0) {
        if (outOfDescriptors(errno)) code = kTooManyOpenFiles;
        if (errno == EACCES || errno == EPERM) code = kAccessDenied;
        return -1;
    }
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0 || !S_ISDIR(sx.stx_mode) ||
        !onDriveFileSystem(root, sx) || identityOfStatx(sx) != sub->identity) {
        close(fd);
        return -1;
    }
    identity = identityOfStatx(sx);
    return fd;
}

bool sameIdentity(int fd, const DirectoryIdentity& expected) {
    struct statx sx {};
    return statx(fd, "", AT_EMPTY_PATH, STATX_INO, &sx) == 0 && identityOfStatx(sx) == expected;
}

// Kernels before openat2, or sandboxes that forbid it, leave only the walk.
bool walkOnly = false;

// The quick way to a directory whose every step the subdirectory tables know: the host path
// they spell is opened in one call that the kernel keeps beneath the drive's root, away from
// symbolic links and other mounts, and the directory reached must be the one the tables name.
// False sends the caller on the walk, which reads what the tables lack.
//
// With keepOpen every directory on the way is watched before the open, so that the directory
// reached can be kept for later calls under key (see directory_cache.h).
bool openKnownDirectory(const DriveRoot& root, const Step* steps, int depth, const std::string& key, bool keepOpen,
                        OpenedDirectory& directory) {
    if (walkOnly) return false;
    char hostPath[PATH_MAX];
    std::size_t used = 0;
    DirectoryNames* names = &directoryNames(root.identity);
    DirectoryIdentity expected;
    for (int i = 0; i < depth; ++i) {
        const SubdirectoryName* sub = findSubdirectory(*names, steps[i]);
        if (sub == nullptr || used + sub->hostName.size() + 1 >= sizeof hostPath) return false;
        std::memcpy(hostPath + used, sub->hostName.data(), sub->hostName.size());
        used += sub->hostName.size();
        hostPath[used++] = '/';
        expected = sub->identity;
        names = &namesOf(*sub);
    }
    hostPath[used - 1] = '\0';
    const bool keepable = keepOpen && watchTheWay(root, std::string_view(hostPath, used - 1));
    int fd = openGivingBack([&] { return openBeneathRoot(root.fd, hostPath, O_PATH); });
    if (fd < 0) {
        if (openat2Refused(errno)) walkOnly = true;
        return false;
    }
    if (!sameIdentity(fd, expected)) {
        close(fd);
        return false;
    }
    const std::string_view way(hostPath, used - 1);
    int kept = keepable ? keepDirectory(key, fd, names, way) : -1;
    directory.fd = fd;
    directory.owned = kept < 0;
    directory.pathOnly = true;
    directory.names = names;
    directory.wayKnown = kept >= 0;
    if (directory.wayKnown) directory.way.assign(way);
    return true;
}

// The walk: one directory at a time, each opened from the one before, each listed afresh when
// its table does not know the next step. Codes as openSubdirectory's.
std::int16_t walkToDirectory(const DriveRoot& root, const Step* steps, int depth,
                             OpenedDirectory& directory) {
    int fd = root.fd;
    DirectoryNames* names = &directoryNames(root.identity);
    for (int i = 0; i < depth; ++i) {
        DirectoryIdentity identity;
        std::int16_t code = kDosOk;
        int child = openSubdirectory(fd, root, *names, steps[i], identity, code);
        if (i > 0) close(fd);
        if (child < 0) return code;
        fd = child;
        names = &directoryNames(identity);
    }
    directory.fd = fd;
    directory.owned = true;
    directory.pathOnly = false;
    directory.names = names;
    return kDosOk;
}

// The code of an open of a directory already reached that failed.
std::int16_t openFailure(int error) { return outOfDescriptors(error) ? kTooManyOpenFiles : kAccessDenied; }

}  // namespace

OpenedDirectory::~OpenedDirectory() {
    if (owned && fd >= 0) close(fd);
}

// Short of descriptors, a kept directory in hand leaves the cache, so that the cache can give
// back every descriptor it holds.
int OpenedDirectory::openReadable() {
    int readable = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0 || !outOfDescriptors(errno)) return readable;
    giveOthersBack();
    return openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void OpenedDirectory::giveOthersBack() {
    if (!owned && takeKeptDirectory(fd)) owned = true;
    giveDescriptorsBack();
}

int OpenedDirectory::listingFd() {
    if (!pathOnly) return fd;
    int readable = openReadable();
    if (readable < 0) return -1;
    if (owned) close(fd);
    fd = readable;
    owned = true;
    pathOnly = false;
    return fd;
}

int OpenedDirectory::handOver() {
    if (!owned) return fcntl(fd, F_DUPFD_CLOEXEC, 0);
    int handed = fd;
    owned = false;
    fd = -1;
    return handed;
}

int OpenedDirectory::release() {
    int handed = owned && !pathOnly ? fd : openReadable();
    int error = errno;
    if (owned && handed != fd) close(fd);
    errno = error;
    fd = -1;
    owned = false;
    pathOnly = false;
    return handed;
}

bool quickOpensInUse() { return !walkOnly; }

bool isDotName(std::string_view component) { return component == "." || component == ".."; }

bool hasWildcard(std::string_view component) { return component.find_first_of("*?") != std::string_view::npos; }

bool isCreatableName(std::string_view component) {
    return !component.empty() && component.size() <= 255 && !isDotName(component) && !hasWildcard(component) &&
           component.find('\0') == std::string_view::npos;
}

namespace {

// A path taken apart: its drive, its directory steps ('.' and '..' applied) and its last
// component.
struct PathSteps {
    int drive = 0;
    const DriveRoot* root = nullptr;
    Step steps[kMaxDepth];
    int depth = 0;
    std::string_view last;
};

// The one path taken apart at a time (only the program's thread resolves paths, and never one
// within another): its steps take 32 KB, which setting afresh for every path would cost more
// than resolving it.
PathSteps& pathSteps() {
    static PathSteps split;
    return split;
}

// False when the drive is not mapped or the path holds more directories than any can.
bool splitPath(std::string_view path, PathSteps& split) {
    split.drive = currentDrive();
    if (path.size() >= 2 && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter >= 'A' && letter <= 'Z') {
            split.drive = letter <= 'J' ? letter - 'A' + 1 : 0;
            path.remove_prefix(2);
        }
    }
    split.root = driveRoot(split.drive);
    if (split.root == nullptr) return false;

    std::size_t cut = path.find_last_of("\\/");
    split.last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    std::string_view rest = cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut);
    split.depth = 0;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        std::string_view step = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (split.depth > 0) --split.depth;
            continue;
        }
        if (split.depth == kMaxDepth) return false;
        split.steps[split.depth++] = Step{step.data(), step.size()};
    }
    return true;
}

}  // namespace

std::int16_t openContainingDirectory(std::string_view path, OpenedDirectory& directory,
                                     std::string_view& lastComponent, bool keepOpen) {
    PathSteps& split = pathSteps();
    if (!splitPath(path, split)) return kPathNotFound;
    lastComponent = split.last;
    const DriveRoot* root = split.root;
    const int depth = split.depth;
    const Step* steps = split.steps;

    noteReportedMoves();
    directory.drive = root;
    directory.isRoot = depth == 0;
    if (depth == 0) {
        directory.fd = root->fd;
        directory.names = &directoryNames(root->identity);
        directory.wayKnown = true;
        return kDosOk;
    }
    std::string key(1, static_cast<char>('@' + split.drive));
    for (int i = 0; i < depth; ++i) key.append(steps[i]).push_back('\\');
    if (const KeptDirectory* kept = findKeptDirectory(key)) {
        directory.fd = kept->fd;
        directory.owned = false;
        directory.pathOnly = true;
        directory.names = kept->names;
        directory.wayKnown = true;
        directory.way = kept->hostPath;
        return kDosOk;
    }
    if (openKnownDirectory(*root, steps, depth, key, keepOpen, directory)) return kDosOk;
    return walkToDirectory(*root, steps, depth, directory);
}

namespace {

// The directory the last known path's steps but its last led to: a breadth-first walk asks for
// the subdirectories of one directory after another, and so for the same way there each time.
// It holds while the tables are as they were (subdirectoryTablesVersion).
struct KnownWay {
    std::uint64_t version = 0;
    const DriveRoot* drive = nullptr;
    std::string steps;  // each step followed by a backslash
    int depth = 0;
    DirectoryNames* names = nullptr;
    DirectoryIdentity identity;
    std::string hostPath;
};
KnownWay lastWay;

// How many of the split path's first steps lastWay has walked: all of its own, or none.
int stepsKnown(const PathSteps& split) {
    if (lastWay.names == nullptr || lastWay.version != subdirectoryTablesVersion() || lastWay.drive != split.root ||
        lastWay.depth >= split.depth) {
        return 0;
    }
    std::string_view steps = lastWay.steps;
    for (int i = 0; i < lastWay.depth; ++i) {
        std::string_view step = split.steps[i];
        if (steps.size() <= step.size() || steps.compare(0, step.size(), step) != 0 || steps[step.size()] != '\\') {
            return 0;
        }
        steps.remove_prefix(step.size() + 1);
    }
    return lastWay.depth;
}

}  // namespace

bool knownContainingDirectory(std::string_view path, KnownDirectory& known, std::string_view& lastComponent) {
    PathSteps& split = pathSteps();
    if (!splitPath(path, split)) return false;
    lastComponent = split.last;
    known.drive = split.root;
    known.isRoot = split.depth == 0;
    int from = stepsKnown(split);
    if (from > 0) {
        known.identity = lastWay.identity;
        known.names = lastWay.names;
        known.hostPath = lastWay.hostPath;
    } else {
        known.identity = split.root->identity;
        known.names = &directoryNames(known.identity);
        known.hostPath.clear();
    }
    for (int i = from; i < split.depth; ++i) {
        if (i == split.depth - 1 && i > from) {
            lastWay = {subdirectoryTablesVersion(), split.root, {}, i, known.names, known.identity, known.hostPath};
            for (int k = 0; k < i; ++k) lastWay.steps.append(split.steps[k]).push_back('\\');
        }
        const SubdirectoryName* sub = findSubdirectory(*known.names, split.steps[i]);
        if (sub == nullptr) return false;
        if (i > 0) known.hostPath.push_back('/');
        known.hostPath.append(sub->hostName);
        known.identity = sub->identity;
        known.names = &namesOf(*sub);
    }
    return true;
}

bool findEntry(OpenedDirectory& directory, std::string_view component, FoundEntry& found, std::int16_t& code) {
    code = kDosOk;
    auto readAfresh = [&directory, &code]() -> DirectoryListing* {
        int fd = directory.listingFd();
        if (fd < 0) {
            code = openFailure(errno);
            return nullptr;
        }
        return readKeptListing(fd, *directory.drive, *directory.names, code);
    };
    DirectoryListing* listing = useKeptListing(*directory.names);
    bool readNow = listing == nullptr;
    if (readNow) listing = readAfresh();
    std::int32_t index = listing != nullptr ? findListedEntry(*listing, component) : -1;
    if (index < 0 && listing != nullptr && !readNow) {
        listing = readAfresh();  // the name may be new
        index = listing != nullptr ? findListedEntry(*listing, component) : -1;
    }
    if (index < 0) return false;
    const ListedEntry& entry = listing->entries[static_cast<std::size_t>(index)];
    found.hostName.assign(listing->hostName(entry));
    found.code = entry.code;
    found.kind = entry.kind;
    found.readOnly = entry.readOnly;
    found.byAlias = entry.byAlias;
    found.index = static_cast<std::uint32_t>(index);
    return true;
}

std::int16_t locateEntry(std::string_view path, OpenedDirectory& directory, std::string_view& last,
                         FoundEntry& found) {
    dropReadAhead();
    std::int16_t code = openContainingDirectory(path, directory, last);
    if (code != kDosOk) return code;
    if (last.empty() || isDotName(last)) return kAccessDenied;
    if (findEntry(directory, last, found, code)) return kDosOk;
    return code != kDosOk ? code : std::int16_t{kFileNotFound};
}

std::int16_t entryOnDrive(const OpenedDirectory& directory, const FoundEntry& found, struct statx& sx) {
    unsigned int want = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_MNT_ID | STATX_SIZE | STATX_MTIME |
                        STATX_CTIME;
    if (statx(directory.fd, found.hostName.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, want, &sx) != 0) {
        return errno == ENOENT ? kFileNotFound : kAccessDenied;
    }
    return onDriveFileSystem(*directory.drive, sx) ? kDosOk : kAccessDenied;
}

void forgetEntry(OpenedDirectory& directory, const FoundEntry& found) { forgetEntry(*directory.names, found); }

void forgetEntry(DirectoryNames& names, const FoundEntry& found) {
    DirectoryListing* listing = keptListing(names);
    if (listing == nullptr || found.index >= listing->entries.size()) return;
    ListedEntry& entry = listing->entries[found.index];
    if (entry.code == found.code) entry.kind = EntryKind::gone;
}

}  // namespace zelkor::platform
