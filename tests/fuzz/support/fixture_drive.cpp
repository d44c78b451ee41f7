/*
 * Builds the host directories behind drives C and D, disturbs them on request and puts them back.
 * Two tables describe the trees; makeItems turns their rows into host objects and mapDrives points
 * the drives at the result. A run starts with makeFixtureDrive, whose returned paths the other
 * functions take. Afterwards repairFixtureDrive undoes single differences between two snapshots,
 * while rebuildFixtureDrive clears and remakes both trees, as the directory moves of
 * moveBehindTheProgramsBack require. A host call that fails ends the run through FUZZ_CHECK, so no
 * target goes on with a half-made drive.
 */
#include "support/fixture_drive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/disk/drives.h"
#include "platform/machine/machine_setup.h"
#include "support/fuzz_check.h"
#include "support/host_tree.h"
#include "support/scratch_dir.h"

namespace zelkor::fuzz {

namespace {

enum class Make { file, readOnlyFile, directory, link, fifo };

// The value is null for directories and the FIFO; makeItems reads it for files and links alone,
// since a string built from null is undefined.
struct Item {
    Make make;
    const char* path;   // relative to top
    const char* value;  // a file's content or a link's target ("@" stands for top)
};

// Links aim at the outside with sizes that differ from anything inside, so that a followed
// link shows in a size or an attribute as well as in the outside tree.
constexpr Item kOutside[] = {
    {Make::directory, "outside", nullptr},
    {Make::file, "outside/secret.txt", "the outside secret, never to be named by the drive\n"},
    {Make::file, "outside/README.TXT", "outside readme, not the drive's\n"},
    {Make::directory, "outside/dir", nullptr},
    {Make::file, "outside/dir/inner.txt", "inner outside\n"},
    {Make::directory, "outside/SUB", nullptr},
    {Make::file, "outside/SUB/NESTED.TXT", "a decoy of the drive's nested file\n"},
};

// A directory's row must stand before the rows inside it, as makeItems works from top to bottom.
// README.TXT and readme.txt need a host file system that tells case apart, or the second exclusive
// create fails. The split literal after \xFF keeps the b of "byte" from being read as a further
// hex digit.
constexpr Item kDrive[] = {
    {Make::directory, "drive", nullptr},
    {Make::file, "drive/README.TXT", "readme\n"},
    {Make::file, "drive/readme.txt", "lower-case twin\n"},
    {Make::file, "drive/readme.md", "md\n"},
    {Make::file, "drive/a", "a"},
    {Make::file, "drive/AB.C", "ab.c"},
    {Make::file, "drive/ABCDEFGHI", "nine letters"},
    {Make::file, "drive/12345678.123", "full 8.3"},
    {Make::file, "drive/long file name.txt", "long"},
    {Make::file, "drive/.hidden", "hidden"},
    {Make::file, "drive/x.tar.gz", "tarball"},
    {Make::file, "drive/FOO BAR", "foo bar"},
    {Make::file, "drive/FOOBAR~1", "a host name in alias form"},
    {Make::file, "drive/\xC3\xA9t\xC3\xA9.txt", "utf-8"},
    {Make::file, "drive/bad\xFF" "byte", "not utf-8"},
    {Make::file, "drive/Mixed.Case", "mixed"},
    {Make::readOnlyFile, "drive/LOCKED.TXT", "read-only"},
    {Make::file, "drive/{brace}.x", "brace"},
    {Make::file, "drive/~tilde", "tilde"},
    {Make::file, "drive/sp ace.t x t", "spaces"},
    {Make::fifo, "drive/PIPE", nullptr},
    {Make::directory, "drive/SUB", nullptr},
    {Make::file, "drive/SUB/NESTED.TXT", "nested"},
    {Make::file, "drive/SUB/inner file.dat", "inner"},
    {Make::directory, "drive/SUB/DEEP", nullptr},
    {Make::file, "drive/SUB/DEEP/BOTTOM.TXT", "bottom"},
    {Make::link, "drive/SUB/up", "../.."},
    {Make::link, "drive/SUB/self", "."},
    {Make::link, "drive/SUB/OUT", "../../outside"},
    {Make::directory, "drive/Sub Two", nullptr},
    {Make::file, "drive/Sub Two/TWO.TXT", "two"},
    {Make::link, "drive/link_out", "../outside"},
    {Make::link, "drive/abs_out", "@/outside"},
    {Make::link, "drive/secret", "../outside/secret.txt"},
    {Make::link, "drive/abs_secret", "@/outside/secret.txt"},
    {Make::link, "drive/DIR", "../outside/dir"},
    {Make::link, "drive/dangling", "nowhere"},
    {Make::link, "drive/top", ".."},
};

// Expects top to exist and the items' own paths to be free: mkdir, mkfifo, symlink and the O_EXCL
// open all refuse a name already taken, a dangling link included.
void makeItems(const std::string& top, const Item* items, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = items[i];
        std::string path = top + "/" + item.path;
        int made = 0;
        switch (item.make) {
        case Make::directory:
            made = mkdir(path.c_str(), 0755);
            break;
        case Make::fifo:
            made = mkfifo(path.c_str(), 0644);
            break;
        case Make::link: {
            std::string target = item.value;
            // With top "/tmp/t", "@/outside" becomes "/tmp/t/outside"; other targets stay relative
            // to the directory that holds the link.
            if (target[0] == '@') target = top + target.substr(1);
            made = symlink(target.c_str(), path.c_str());
            break;
        }
        case Make::file:
        case Make::readOnlyFile: {
            // Mode 0444 binds later opens only, so the descriptor that creates a read-only file
            // can still write its content.
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, item.make == Make::file ? 0644 : 0444);
            std::string_view content = item.value;
            // A short write counts as a failure too.
            made = fd >= 0 && write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) ? 0 : -1;
            if (fd >= 0) close(fd);
            break;
        }
        }
        FUZZ_CHECK(made == 0, "cannot make the fixture's %s", path.c_str());
    }
}

void mapDrives(const FixtureDrive& fixture) {
    platform::MachineSetup setup;
    // The index counts drive letters from A as 1, so 3 is C and 4 is D.
    setup.driveDirectory[3] = fixture.drive;
    setup.driveDirectory[4] = fixture.drive + "/" + kNestedDrive;
    std::string error;
    FUZZ_CHECK(platform::configureMachine(setup, error), "machine set-up failed: %s", error.c_str());
}

}  // namespace

FixtureDrive makeFixtureDrive(const char* purpose) {
    FixtureDrive fixture;
    fixture.top = makeScratchDirectory(purpose);
    fixture.drive = fixture.top + "/drive";
    fixture.outside = fixture.top + "/outside";
    makeItems(fixture.top, kOutside, std::size(kOutside));
    makeItems(fixture.top, kDrive, std::size(kDrive));
    mapDrives(fixture);
    return fixture;
}

void repairFixtureDrive(const FixtureDrive& fixture, const HostTree& made, const HostTree& now) {
    // The differences come sorted by path, so a lost directory is made again before the files that
    // belong in it.
    for (const auto& [path, how] : treeDifferences(made, now)) {
        std::string host = fixture.top + "/" + path;
        if (how == 1) {  // a file a service made
            // unlink does not remove directories, so an added directory ends the run here.
            FUZZ_CHECK(unlink(host.c_str()) == 0, "cannot remove %s", host.c_str());
            continue;
        }
        const HostNode& was = made.at(path);
        // For a removed path (how is -1) the first test stops the evaluation, as now.at would
        // throw on a path that is not there.
        bool sameKind = how == 0 && (was.mode & S_IFMT) == (now.at(path).mode & S_IFMT);
        if (how == 0 && !sameKind) FUZZ_CHECK(unlink(host.c_str()) == 0, "cannot remove %s", host.c_str());
        if (!sameKind) {
            const Item* item = nullptr;
            // Only rows of kDrive are searched: a path of the outside tree that vanished or
            // changed its kind fails the check below instead of being put back.
            for (const Item& candidate : kDrive) {
                if (path == candidate.path) item = &candidate;
            }
            FUZZ_CHECK(item != nullptr, "%s is not the drive's to put back", path.c_str());
            makeItems(fixture.top, item, 1);
        } else if (S_ISREG(was.mode) && was.content != now.at(path).content) {
            // Rewriting in place keeps the file's inode, and O_NOFOLLOW keeps the write from going
            // through a link.
            int fd = open(host.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
            FUZZ_CHECK(fd >= 0 && write(fd, was.content.data(), was.content.size()) ==
                                      static_cast<ssize_t>(was.content.size()),
                       "cannot rewrite %s", host.c_str());
            close(fd);
        }
        // chmod follows links and would change the target's mode, so links are left out. Remade
        // items pass here as well, which gives them the recorded permission bits.
        if (!S_ISLNK(was.mode)) {
            FUZZ_CHECK(chmod(host.c_str(), was.mode & 07777) == 0, "cannot chmod %s", host.c_str());
        }
    }
    mapDrives(fixture);
}

// Each scenario expects the trees as made: a second run of the same one without
// rebuildFixtureDrive fails in its rename. Scenario 6 gives 6 % 4 = 2, the absolute link.
void moveBehindTheProgramsBack(const FixtureDrive& fixture, int scenario) {
    auto at = [&fixture](const char* relative) { return fixture.top + "/" + relative; };
    auto moved = [](int result, const char* what) { FUZZ_CHECK(result == 0, "cannot move %s behind the back", what); };
    switch (scenario % 4) {
    case 0:
        moved(rename(at("drive/Sub Two").c_str(), at("outside/moved two").c_str()), "Sub Two");
        // The target is resolved from top/drive, where the link lies, and so leads to
        // top/outside/moved two.
        moved(symlink("../outside/moved two", at("drive/Sub Two").c_str()), "a link to it");
        break;
    case 1:
        moved(rename(at("drive/SUB/DEEP").c_str(), at("outside/DEEP").c_str()), "DEEP");
        // The new DEEP is empty; BOTTOM.TXT went away with the old one.
        moved(mkdir(at("drive/SUB/DEEP").c_str(), 0755), "a new DEEP");
        break;
    case 2:
        moved(rename(at("drive/SUB/DEEP").c_str(), at("outside/DEEP").c_str()), "DEEP");
        moved(symlink(at("outside/DEEP").c_str(), at("drive/SUB/DEEP").c_str()), "an absolute link to it");
        break;
    default:
        moved(rename(at("drive/Sub Two").c_str(), at("drive/SUB/Sub Three").c_str()), "Sub Two within the drive");
        break;
    }
}

void rebuildFixtureDrive(const FixtureDrive& fixture) {
    platform::unmapAllDrives();
    // Both trees must be gone before makeItems runs, but top itself must remain, since no row
    // creates it.
    removeBelow(fixture.top);
    makeItems(fixture.top, kOutside, std::size(kOutside));
    makeItems(fixture.top, kDrive, std::size(kDrive));
    mapDrives(fixture);
}

}  // namespace zelkor::fuzz
