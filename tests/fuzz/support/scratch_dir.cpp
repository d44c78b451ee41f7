/*
 * Makes temporary directories and deletes trees in two nftw walks: the first goes parents first
 * and gives directories owner access, the second children first, removing entries. Both pass
 * FTW_PHYS, so a symbolic link goes itself and its target stays. The callbacks get no user data,
 * so removeBelow names the top to keep in the shared keptTop, and its calls must not overlap.
 */
#include "support/scratch_dir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/fuzz_check.h"

namespace zelkor::fuzz {

namespace {

std::vector<std::string>& scratchDirectories() {
    static std::vector<std::string> made;
    return made;
}

// A directory a target made unwritable must be opened up before its entries can go.
int openUp(const char* path, const struct stat* /*st*/, int type, struct FTW* /*ftw*/) {
    if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
    return 0;
}

const char* keptTop = nullptr;  // the directory removeBelow empties but keeps

int removeOne(const char* path, const struct stat* /*st*/, int type, struct FTW* /*ftw*/) {
    if (type == FTW_DP) {
        // nftw reports the top by the string it was given, so strcmp finds it; at exit keptTop is
        // null and the top goes too.
        if (keptTop == nullptr || std::strcmp(path, keptTop) != 0) rmdir(path);
    } else {
        unlink(path);
    }
    return 0;
}

void removeTree(const std::string& directory) {
    nftw(directory.c_str(), openUp, 16, FTW_PHYS);
    nftw(directory.c_str(), removeOne, 16, FTW_PHYS | FTW_DEPTH);
}

void removeAllScratch() {
    for (const std::string& directory : scratchDirectories()) removeTree(directory);
}

}  // namespace

void removeBelow(const std::string& directory) {
    keptTop = directory.c_str();
    removeTree(directory);
    keptTop = nullptr;
}

std::string makeScratchDirectory(const char* purpose) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zelkor-fuzz-" + purpose +
                          "-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory from %s", pattern.c_str());
    // empty() constructs the static list before atexit registers the handler, so the handler runs
    // before the list is destroyed.
    if (scratchDirectories().empty()) std::atexit(removeAllScratch);
    scratchDirectories().push_back(pattern);
    return pattern;
}

}  // namespace zelkor::fuzz
