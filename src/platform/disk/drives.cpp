/*
 * Keeps the table of mapped drives that the other file services look up by number, and answers
 * what lies on a drive and how much room it has. Mapping opens a host directory and records its
 * device, inode, mount id and mount points; the file system checks compare entries against that
 * record. A scan begins by starting a new naming round, dropping what was kept or read ahead, and
 * reading the drive's mount points again. The table is plain shared state without a lock of its
 * own.
 */
#include "platform/disk/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/disk/drive_table.h"
#include "platform/disk/erase_batch.h"
#include "platform/disk/mount_points.h"
#include "platform/disk/listing/directory_cache.h"
#include "platform/disk/listing/directory_names.h"
#include "platform/disk/listing/readahead.h"

namespace zelkor::platform {

namespace {

// Indexed by drive number, 1 for A to 10 for J; slot 0 is never mapped, so 0 can mean "no drive".
DriveRoot drives[11];

// Takes exactly a letter and a colon in either case: "c:" gives 3, while "K:", "C" and "C:\" give
// 0, which driveRoot turns into nullptr.
int driveNumber(std::string_view letterColon) {
    if (letterColon.size() != 2 || letterColon[1] != ':') return 0;
    char c = letterColon[0];
    if (c >= 'a' && c <= 'j') return c - 'a' + 1;
    if (c >= 'A' && c <= 'J') return c - 'A' + 1;
    return 0;
}

// Resetting the slot puts fd back to -1, the mark of an unmapped drive, so closing it twice does
// no harm.
void closeDrive(DriveRoot& root) {
    if (root.fd >= 0) close(root.fd);
    root = DriveRoot{};
}

}  // namespace

const DriveRoot* driveRoot(int drive) {
    if (drive < 1 || drive > 10 || drives[drive].fd < 0) return nullptr;
    return &drives[drive];
}

int currentDrive() {
    if (drives[3].fd >= 0) return 3;
    for (int d = 1; d <= 10; ++d) {
        if (drives[d].fd >= 0) return d;
    }
    return 0;
}

bool onDriveFileSystem(const DriveRoot& root, const struct statx& entry) {
    if (makedev(entry.stx_dev_major, entry.stx_dev_minor) != root.identity.device) return false;
    // Mount ids are compared only when the kernel gave one for both the root and the entry;
    // otherwise the device and the mount root attribute decide.
    if (root.mountIdKnown && (entry.stx_mask & STATX_MNT_ID) != 0 && entry.stx_mnt_id != root.mountId) {
        return false;
    }
    // A bind mount of a directory of the same file system shows only as a mount root.
    if ((entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
        (entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
        return false;
    }
    return true;
}

bool onDriveFileSystem(const DriveRoot& root, int fd) {
    struct statx sx {};
    // An entry that cannot be queried counts as not on the drive.
    return statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0 &&
           onDriveFileSystem(root, sx);
}

namespace {

bool longNamesOn = false;

}  // namespace

void setLongNames(bool on) { longNamesOn = on; }
bool longNames() { return longNamesOn; }

void unmapAllDrives() {
    stopReadAhead();  // it holds descriptors of the drives' directories
    stopEraseWorkers();
    forgetKeptDirectories();
    for (auto& root : drives) closeDrive(root);
    closeMountTable();
    forgetAllDirectoryNames();
}

bool mapDrive(int drive, const std::string& hostDirectory, std::string& error) {
    if (drive < 1 || drive > 10) {
        error = "drive letters run from A to J";
        return false;
    }
    int fd = open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct statx sx {};
    if (fd < 0 || statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0) {
        error = "'" + hostDirectory + "' cannot be opened as a directory: " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    // The old mapping is closed only once the new directory is open and identified, so a failed
    // call leaves the drive as it was.
    closeDrive(drives[drive]);
    DriveRoot& root = drives[drive];
    root.fd = fd;
    root.identity.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    root.identity.inode = sx.stx_ino;
    root.mountIdKnown = (sx.stx_mask & STATX_MNT_ID) != 0;
    root.mountId = root.mountIdKnown ? sx.stx_mnt_id : 0;
    root.mounts = readMountPoints(fd);
    return true;
}

void beginDriveScan(int drive) {
    beginNamingRound();
    forgetKeptDirectories();  // each was opened under the identities of the round before
    dropReadAhead();          // and each listing read ahead under the mount table before
    if (drive >= 1 && drive <= 10 && drives[drive].fd >= 0) drives[drive].mounts = readMountPoints(drives[drive].fd);
}

bool driveExists(std::string_view letterColon) {
    return driveRoot(driveNumber(letterColon)) != nullptr;
}

// The drive is usable when its directory can still be opened and listed: a directory removed
// behind the program's back still opens through the kept descriptor but lists nothing.
std::int32_t freeBytes(int drive) {
    const DriveRoot* root = driveRoot(drive);
    if (root == nullptr) return -1;
    // A fresh open has its own read position, so the probe does not move that of the root's
    // descriptor.
    int fd = openat(root->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    alignas(8) char probe[1024];
    long listed = getdents64(fd, probe, sizeof probe);
    struct statvfs fs {};
    // A live directory lists at least one entry, so zero bytes means it was removed.
    bool usable = listed > 0 && fstatvfs(fd, &fs) == 0;
    close(fd);
    if (!usable) return -1;
    unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    // Clamped to the signed 32-bit result: 3 GiB free, 3,221,225,472 bytes, is reported as
    // 2,147,483,647.
    return bytes > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(bytes);
}

}  // namespace zelkor::platform
