/*
 * Resolves a guest path to an open host directory plus an unopened last component, then looks that
 * component up among the directory's entries. Separators, dots and drive letters are settled on
 * the text first; the walk then descends one descriptor at a time from the drive's root, matching
 * each step against the names known for its parent. The resulting OpenedDirectory carries the
 * descriptor and names that findEntry needs, and forgetEntry takes what findEntry filled in.
 */
#include "platform/disk_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/disk.h"

namespace zelkor::platform {

namespace {

constexpr int kMaxDepth = 128;  // a 255-character path holds fewer directories

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Opens the subdirectory a component names, on the drive's file system only.
int openSubdirectory(int parentFd, const DriveRoot& root, DirectoryNames& parentNames, std::string_view component,
                     DirectoryIdentity& identity) {
    const SubdirectoryName* sub = findSubdirectory(parentNames, component);
    if (sub == nullptr) {
        // Not in the latest listing (or never listed): the directory may be new.
        DirectoryListing listing;
        // The listing itself is thrown away; the call is made for the names it leaves in
        // parentNames, searched again below.
        if (listDirectory(parentFd, root, parentNames, listing) != kDosOk) return -1;
        sub = findSubdirectory(parentNames, component);
        if (sub == nullptr) return -1;
    }
    int fd = openat(parentFd, sub->hostName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct statx sx {};
    // Checked on the opened descriptor, not by name, so the directory checked is the very one the
    // walk continues from.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0 || !S_ISDIR(sx.stx_mode) ||
        !onDriveFileSystem(root, sx)) {
        close(fd);
        return -1;
    }
    identity.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    identity.inode = sx.stx_ino;
    return fd;
}

}  // namespace

OpenedDirectory::~OpenedDirectory() {
    if (owned && fd >= 0) close(fd);
}

// The caller owns the result. A borrowed drive root is reopened through ".", so that closing the
// result leaves the drive's own descriptor open; that reopening can fail with -1.
int OpenedDirectory::release() {
    int handed = owned ? fd : openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fd = -1;
    owned = false;
    return handed;
}

bool isDotName(std::string_view component) { return component == "." || component == ".."; }

bool hasWildcard(std::string_view component) { return component.find_first_of("*?") != std::string_view::npos; }

bool isCreatableName(std::string_view component) {
    return !component.empty() && component.size() <= 255 && !isDotName(component) && !hasWildcard(component) &&
           component.find('\0') == std::string_view::npos;
}

std::int16_t openContainingDirectory(std::string_view path, OpenedDirectory& directory,
                                     std::string_view& lastComponent) {
    int drive = currentDrive();
    if (path.size() >= 2 && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter >= 'A' && letter <= 'Z') {
            // A to J become 1 to 10, so "c:" gives 3; K to Z give 0. A colon after a non-letter
            // stays part of the name.
            drive = letter <= 'J' ? letter - 'A' + 1 : 0;
            path.remove_prefix(2);
        }
    }
    const DriveRoot* root = driveRoot(drive);
    if (root == nullptr) return kPathNotFound;

    // "C:\A\B.TXT" leaves "\A" to walk and "B.TXT" as lastComponent, a view into the caller's
    // path. A trailing separator makes it empty.
    std::size_t cut = path.find_last_of("\\/");
    lastComponent = cut == std::string_view::npos ? path : path.substr(cut + 1);
    std::string_view rest = cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut);

    std::string_view steps[kMaxDepth];
    int depth = 0;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        std::string_view step = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (step.empty() || step == ".") continue;
        // Taken back on the text alone, so "A\..\B" never opens A, and at the root ".." has no
        // effect. The depth limit thus counts only the steps that remain.
        if (step == "..") {
            if (depth > 0) --depth;
            continue;
        }
        if (depth == kMaxDepth) return kPathNotFound;
        steps[depth++] = step;
    }

    int fd = root->fd;
    DirectoryNames* names = &directoryNames(root->identity);
    for (int i = 0; i < depth; ++i) {
        DirectoryIdentity identity;
        int child = openSubdirectory(fd, *root, *names, steps[i], identity);
        // The parent is closed whether or not the child opened, except at step 0, where it is the
        // drive's root.
        if (i > 0) close(fd);
        if (child < 0) return kPathNotFound;
        fd = child;
        names = &directoryNames(identity);
    }
    // Reached only when the whole walk succeeded; a failed one leaves directory as it was, though
    // lastComponent may be set.
    if (directory.owned && directory.fd >= 0) close(directory.fd);
    directory.fd = fd;
    directory.owned = depth > 0;
    directory.drive = root;
    directory.names = names;
    directory.isRoot = depth == 0;
    return kDosOk;
}

bool findEntry(OpenedDirectory& directory, std::string_view component, FoundEntry& found, std::int16_t& code) {
    bool readNow = false;
    DirectoryListing* listing = keptListing(directory.fd, *directory.drive, *directory.names, false, readNow, code);
    std::int32_t index = listing != nullptr ? findListedEntry(*listing, component) : -1;
    // A miss is final only in a listing read during this call; otherwise a fresh one is asked for
    // and searched once more.
    if (index < 0 && listing != nullptr && !readNow) {
        listing = keptListing(directory.fd, *directory.drive, *directory.names, true, readNow, code);
        index = listing != nullptr ? findListedEntry(*listing, component) : -1;
    }
    if (index < 0) return false;
    const ListedEntry& entry = listing->entries[static_cast<std::size_t>(index)];
    found.hostName.assign(listing->hostName(entry));
    found.code = entry.code;
    found.kind = entry.kind;
    found.readOnly = entry.readOnly;
    found.index = static_cast<std::uint32_t>(index);
    return true;
}

// The listing may have changed since findEntry, hence the checks of index and code. The entry is
// marked, not erased, so other indices stay valid.
void forgetEntry(OpenedDirectory& directory, const FoundEntry& found) {
    DirectoryListing* listing = directory.names->kept.get();
    if (listing == nullptr || found.index >= listing->entries.size()) return;
    ListedEntry& entry = listing->entries[found.index];
    if (entry.code == found.code) entry.kind = EntryKind::gone;
}

}  // namespace zelkor::platform
