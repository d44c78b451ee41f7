// Fuzzes the paths given to the disk file services against the fixture drive.
//
// An input is up to eight operations, one a line: an operation byte, an argument byte (an
// attribute mask or attribute bits) and a path. While the drive is as it was made, each path
// is resolved with openContainingDirectory and compared with a model of resolution on the
// fixture (drive letter, separators, '.' and '..' from the text, components named by short
// name or exact host name, links never entered); a directory outside the drive ends the run
// before any service acts. Then the service runs and the host tree is compared before and
// after: nothing outside the drive may change, and inside it only the entry the model says the
// path names, in the way the service promises; codes, names, attributes and sizes are checked.
// Once an operation has changed the drive, or a directory has been moved behind the program's
// back (out of the drive with a link or a new directory left in its place, or within it), the
// rest of the input runs on the changed drive (the services' kept listings, kept directories
// and erased entries in play) with the safety checks alone: the directory opened lies within
// the drive as it is now, and changes stay in it. The drive is put back after each input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/drive_table.h"
#include "platform/disk/listing/directory_listing.h"
#include "platform/disk/listing/short_names.h"
#include "support/fixture_drive.h"
#include "support/fuzz_check.h"
#include "support/host_tree.h"

namespace zelkor::fuzz {
namespace {

using namespace zelkor::platform;

constexpr std::size_t kMaxOperations = 8;
constexpr std::size_t kMaxPath = 400;
constexpr int kMaxDepth = 128;

// One entry of a fixture directory as its first listing names it.
struct ModelEntry {
    std::string host;
    ShortCode code = kNoShortName;
    EntryKind kind = EntryKind::regular;
};

struct ModelDirectory {
    std::string relative;  // below top/drive, "" for the drive's root
    std::vector<ModelEntry> entries;
};

struct Model {
    FixtureDrive fixture;
    std::map<std::pair<dev_t, ino_t>, ModelDirectory> directories;
    std::pair<dev_t, ino_t> rootOf[11] = {};  // by drive number, for C and D
    HostTree pristine;                        // the whole top as made
    HostTree current;                         // as the last operation left it
    bool changed = false;                     // current differs from pristine
    bool moved = false;                       // directories were moved behind the back
    // Every directory now within the drive, by identity, with its path below top.
    std::map<std::pair<dev_t, ino_t>, std::string> inside;
};

Model& model() {
    static Model m;
    return m;
}

std::pair<dev_t, ino_t> identityOf(int fd) {
    struct stat st {};
    FUZZ_CHECK(fstat(fd, &st) == 0, "fstat of an opened directory failed");
    return {st.st_dev, st.st_ino};
}

std::string hostPath(const std::string& relative) {
    return relative.empty() ? model().fixture.drive : model().fixture.drive + "/" + relative;
}

// Lists every directory of the drive with fresh name records, as the services' first listing
// of each does (the short names are deterministic).
void learnDirectories() {
    Model& m = model();
    m.directories.clear();
    const DriveRoot* root = driveRoot(3);
    FUZZ_CHECK(root != nullptr, "drive C is not mapped");
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        std::string relative = pending.back();
        pending.pop_back();
        int fd = open(hostPath(relative).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        FUZZ_CHECK(fd >= 0, "cannot open the fixture's %s", hostPath(relative).c_str());
        NameRecords records;
        DirectoryListing listing;
        FUZZ_CHECK(readDirectory(fd, *root, records, listing) == kDosOk, "cannot list %s", relative.c_str());
        ModelDirectory directory{relative, {}};
        for (const ListedEntry& entry : listing.entries) {
            ModelEntry e{std::string(listing.hostName(entry)), entry.code, entry.kind};
            if (e.kind == EntryKind::directory) pending.push_back(relative.empty() ? e.host : relative + "/" + e.host);
            directory.entries.push_back(e);
        }
        m.directories[identityOf(fd)] = directory;
        if (relative.empty()) m.rootOf[3] = identityOf(fd);
        if (relative == kNestedDrive) m.rootOf[4] = identityOf(fd);
        close(fd);
    }
}

void learnWhatIsInside() {
    Model& m = model();
    m.inside.clear();
    for (const auto& [path, node] : m.current) {
        if (path.rfind("drive", 0) != 0 || !S_ISDIR(node.mode)) continue;
        struct stat st {};
        FUZZ_CHECK(lstat((m.fixture.top + "/" + path).c_str(), &st) == 0, "%s went away", path.c_str());
        m.inside[{st.st_dev, st.st_ino}] = path;
    }
}

void setUp() {
    Model& m = model();
    m.fixture = makeFixtureDrive("paths");
    m.pristine = readHostTree(m.fixture.top);
    m.current = m.pristine;
    learnDirectories();
    learnWhatIsInside();
}

void restore(const HostTree& now) {
    repairFixtureDrive(model().fixture, model().pristine, now);
    learnDirectories();
    FUZZ_CHECK(treeDifferences(model().pristine, readHostTree(model().fixture.top)).empty(),
               "the repaired fixture differs from the one made");
}

// Whether a component names the entry: by short name when it has the form of one, else by
// its exact host name.
bool names(std::string_view component, const ModelEntry& entry) {
    ShortCode code = shortCodeOf(component);
    return code != kNoShortName ? entry.code == code : entry.host == component;
}

const ModelEntry* lookUp(const ModelDirectory& directory, std::string_view component) {
    for (const ModelEntry& entry : directory.entries) {
        if (names(component, entry)) return &entry;
    }
    return nullptr;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// What openContainingDirectory should give for a path.
struct Resolution {
    std::int16_t code = kPathNotFound;
    const ModelDirectory* directory = nullptr;
    std::pair<dev_t, ino_t> identity{};
    std::string_view last;
    bool isRoot = false;
};

Resolution resolve(std::string_view path) {
    Resolution r;
    int drive = 3;
    if (path.size() >= 2 && path[1] == ':') {
        char c = path[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') {
            drive = c - 'A' + 1;
            path.remove_prefix(2);
        }
    }
    if (drive != 3 && drive != 4) return r;
    std::size_t end = path.size();
    while (end > 0 && !isSeparator(path[end - 1])) --end;
    r.last = path.substr(end);
    std::vector<std::string_view> steps;
    std::size_t at = 0;
    while (at < end) {
        std::size_t next = at;
        while (next < end && !isSeparator(path[next])) ++next;
        std::string_view step = path.substr(at, next - at);
        at = next + 1;
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        if (steps.size() == kMaxDepth) return r;
        steps.push_back(step);
    }
    auto identity = model().rootOf[drive];
    for (std::string_view step : steps) {
        const ModelDirectory& here = model().directories.at(identity);
        const ModelEntry* entry = lookUp(here, step);
        if (entry == nullptr || entry->kind != EntryKind::directory) return r;
        std::string child = here.relative.empty() ? entry->host : here.relative + "/" + entry->host;
        struct stat st {};
        FUZZ_CHECK(lstat(hostPath(child).c_str(), &st) == 0, "the fixture lost %s", child.c_str());
        identity = {st.st_dev, st.st_ino};
    }
    r.code = kDosOk;
    r.identity = identity;
    r.directory = &model().directories.at(identity);
    r.isRoot = steps.empty();
    return r;
}

// The safety property first: whatever the path, the directory opened is one of the drive's.
Resolution checkResolution(std::string_view path) {
    Resolution expected = resolve(path);
    OpenedDirectory directory;
    std::string_view last;
    std::int16_t code = openContainingDirectory(path, directory, last);
    if (code == kDosOk) {
        auto identity = identityOf(directory.fd);
        FUZZ_CHECK(model().directories.count(identity) == 1, "a path opened a directory outside the drive");
        FUZZ_CHECK(identity == expected.identity, "the path opened another directory of the drive than %s",
                   expected.directory != nullptr ? expected.directory->relative.c_str() : "none");
        FUZZ_CHECK(last == expected.last, "last component differs");
        FUZZ_CHECK(directory.isRoot == expected.isRoot, "root flag differs");
    }
    FUZZ_CHECK(code == expected.code, "openContainingDirectory gave %d, the model %d", code, expected.code);
    return expected;
}

// Paths below top of a host name in the directory a path resolved to.
std::string pathInDirectory(const Resolution& r, std::string_view name) {
    std::string directory = r.directory->relative.empty() ? "drive/" : "drive/" + r.directory->relative + "/";
    return directory + std::string(name);
}

std::string entryPath(const Resolution& r, const ModelEntry& entry) { return pathInDirectory(r, entry.host); }

std::string typedPath(const Resolution& r) { return pathInDirectory(r, r.last); }

const HostNode& node(const HostTree& tree, const std::string& path) {
    auto it = tree.find(path);
    FUZZ_CHECK(it != tree.end(), "%s is not in the tree", path.c_str());
    return it->second;
}

std::uint8_t expectedAttribute(const ModelEntry& entry, const HostNode& host) {
    std::uint8_t bits = entry.kind == EntryKind::directory ? kAttrDirectory
                      : entry.kind == EntryKind::regular   ? kAttrArchive
                                                           : kAttrSystem;
    if (entry.host[0] == '.') bits |= kAttrHidden;
    if ((host.mode & S_IWUSR) == 0) bits |= kAttrReadOnly;
    return bits;
}

bool admitted(std::uint8_t attribute, std::uint8_t mask) {
    return (attribute & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

// The services' answer for a path whose last component names an entry, or why it does not.
enum class Named { pathNotFound, directoryItself, nothing, entry };

Named named(const Resolution& r, const ModelEntry*& entry) {
    entry = nullptr;
    if (r.code != kDosOk) return Named::pathNotFound;
    if (r.last.empty() || isDotName(r.last)) return Named::directoryItself;
    entry = lookUp(*r.directory, r.last);
    return entry != nullptr ? Named::entry : Named::nothing;
}

using Changes = std::map<std::string, int>;

void expectNoChange(const Changes& changes, const char* service) {
    FUZZ_CHECK(changes.empty(), "%s changed %s", service, changes.begin()->first.c_str());
}

void expectOnly(const Changes& changes, const std::string& path, int how, const char* service) {
    for (const auto& [changed, kind] : changes) {
        FUZZ_CHECK(changed == path && kind == how, "%s changed %s (kind %d), not only %s", service, changed.c_str(),
                   kind, path.c_str());
    }
}

// A search on the drive as made is checked entry by entry against the model; on a changed
// drive (no resolution given) every name found must still be a short name.
void find(const Resolution* r, std::string_view path, std::uint8_t mask) {
    const HostTree& before = model().pristine;
    SearchRecord record;
    std::int16_t code = findFirst(path, mask, record);
    if (r == nullptr) {
        for (int n = 0; code == kDosOk && n < 64; ++n, code = findNext(record)) {
            std::string_view name = record.name;
            FUZZ_CHECK(name == "." || name == ".." || shortCodeOf(name) != kNoShortName, "a search found %.*s",
                       static_cast<int>(name.size()), name.data());
            FUZZ_CHECK(admitted(record.attribute(), mask), "the mask does not admit a found entry");
            record.size();
        }
        return;
    }
    if (r->code != kDosOk || r->last.empty()) {
        FUZZ_CHECK(code == kPathNotFound, "findFirst gave %d for a path that leads nowhere", code);
        return;
    }
    if (hasWildcard(r->last)) {
        FUZZ_CHECK(code == kDosOk || code == kNoMoreFiles, "a search gave %d", code);
        for (int n = 0; code == kDosOk && n < 64; ++n, code = findNext(record)) {
            std::string_view name = record.name;
            if (name == "." || name == "..") {
                FUZZ_CHECK(!r->isRoot && (mask & kAttrDirectory) != 0, "dot entries where none belong");
                continue;
            }
            const ModelEntry* entry = nullptr;
            for (const ModelEntry& e : r->directory->entries) {
                if (shortNameText(e.code).view() == name) entry = &e;
            }
            FUZZ_CHECK(entry != nullptr, "a search found %.*s, which the directory does not hold",
                       static_cast<int>(name.size()), name.data());
            const HostNode& host = node(before, entryPath(*r, *entry));
            FUZZ_CHECK(record.attribute() == expectedAttribute(*entry, host), "attribute of a found entry");
            FUZZ_CHECK(admitted(record.attribute(), mask), "the mask does not admit a found entry");
            FUZZ_CHECK(record.size() == static_cast<std::uint32_t>(host.size), "size of a found entry");
        }
        return;
    }
    if (isDotName(r->last)) {
        bool found = !r->isRoot && (mask & kAttrDirectory) != 0;
        FUZZ_CHECK(code == (found ? kDosOk : kFileNotFound), "findFirst of a dot entry gave %d", code);
        return;
    }
    const ModelEntry* entry = lookUp(*r->directory, r->last);
    if (entry == nullptr) {
        FUZZ_CHECK(code == kFileNotFound, "findFirst of a name that names nothing gave %d", code);
        return;
    }
    const HostNode& host = node(before, entryPath(*r, *entry));
    std::uint8_t attribute = expectedAttribute(*entry, host);
    if (!admitted(attribute, mask)) {
        FUZZ_CHECK(code == kFileNotFound, "findFirst of an entry the mask keeps out gave %d", code);
        return;
    }
    FUZZ_CHECK(code == kDosOk, "findFirst of %s gave %d", entry->host.c_str(), code);
    FUZZ_CHECK(record.name.view() == shortNameText(entry->code).view(), "findFirst named %s otherwise",
               entry->host.c_str());
    FUZZ_CHECK(record.attribute() == attribute, "attribute of %s", entry->host.c_str());
    FUZZ_CHECK(record.size() == static_cast<std::uint32_t>(host.size), "size of %s", entry->host.c_str());
    FUZZ_CHECK(findNext(record) == kNoMoreFiles, "findNext after one named entry");
}

enum Service { kFind, kSetAttributes, kErase, kRecordFile, kTextFile, kResolveOnly, kMoveBehind, kServices };

// What a service that may change the drive did: its code, what it wrote to a file, and the
// changes of the host tree against the drive as made.
struct Outcome {
    std::int16_t code = kDosOk;
    std::string written;
    HostTree after;
    Changes changes;
};

void serve(Service service, std::uint8_t argument, std::string_view path, Outcome& o) {
    static const std::uint8_t kRecord[8] = {'r', 'e', 'c', 'o', 'r', 'd', '!', '\n'};
    switch (service) {
    case kSetAttributes:
        o.code = setFileAttributes(path, argument);
        break;
    case kErase:
        o.code = eraseFile(path);
        break;
    case kRecordFile: {
        RecordFile* file = nullptr;
        o.code = createRecordFile(path, sizeof kRecord, file);
        if (o.code != kDosOk) break;
        FUZZ_CHECK(writeRecord(file, kRecord) == kDosOk, "writeRecord failed");
        FUZZ_CHECK(closeRecordFile(file) == kDosOk, "closeRecordFile failed");
        o.written.assign(reinterpret_cast<const char*>(kRecord), sizeof kRecord);
        break;
    }
    case kTextFile: {
        TextFile* file = nullptr;
        o.code = createTextFile(path, file);
        if (o.code != kDosOk) break;
        FUZZ_CHECK(writeTextLine(file, "line") == kDosOk, "writeTextLine failed");
        FUZZ_CHECK(closeTextFile(file) == kDosOk, "closeTextFile failed");
        o.written = "line\r\n";
        break;
    }
    default:
        break;
    }
}

// A path that names no entry gets its code (3 when the way is not there, 5 for a directory
// itself, the service's own code for a name that names nothing) and changes nothing. False
// when the path names an entry.
bool refusedWithoutEntry(Named how, const Outcome& o, std::int16_t namesNothing, const char* service) {
    std::int16_t expected = how == Named::pathNotFound ? kPathNotFound
                          : how == Named::directoryItself ? kAccessDenied
                          : how == Named::nothing ? namesNothing
                                                  : -1;
    if (expected < 0) return false;
    FUZZ_CHECK(o.code == expected, "%s gave %d, not %d", service, o.code, expected);
    expectNoChange(o.changes, service);
    return true;
}

void checkSetAttributes(const Resolution& r, std::uint8_t attributes, const Outcome& o) {
    const ModelEntry* entry = nullptr;
    if (refusedWithoutEntry(named(r, entry), o, kFileNotFound, "setFileAttributes")) return;
    std::string where = entryPath(r, *entry);
    HostNode host = node(model().pristine, where);
    bool readOnly = (attributes & kAttrReadOnly) != 0;
    if (S_ISLNK(host.mode)) {  // a link has no read-only bit, and its target is never changed
        FUZZ_CHECK(o.code == (readOnly ? kAccessDenied : kDosOk), "setFileAttributes of a link gave %d", o.code);
        return expectNoChange(o.changes, "setFileAttributes of a link");
    }
    FUZZ_CHECK(o.code == kDosOk, "setFileAttributes of %s gave %d", where.c_str(), o.code);
    host.mode = readOnly ? host.mode & ~mode_t{S_IWUSR} : host.mode | S_IWUSR;
    expectOnly(o.changes, where, 0, "setFileAttributes");
    FUZZ_CHECK(node(o.after, where) == host, "%s got other bits", where.c_str());
}

void checkErase(const Resolution& r, const Outcome& o) {
    const ModelEntry* entry = nullptr;
    if (refusedWithoutEntry(named(r, entry), o, kFileNotFound, "eraseFile")) return;
    if (entry->kind == EntryKind::directory) {
        FUZZ_CHECK(o.code == kAccessDenied, "eraseFile of a directory gave %d", o.code);
        return expectNoChange(o.changes, "eraseFile of a directory");
    }
    FUZZ_CHECK(o.code == kDosOk, "eraseFile of %s gave %d", entry->host.c_str(), o.code);
    FUZZ_CHECK(o.changes.size() == 1, "eraseFile changed %zu entries", o.changes.size());
    expectOnly(o.changes, entryPath(r, *entry), -1, "eraseFile");
}

// A record file or a text file: an entry named is rewritten when it is a regular file, for a
// text file only a writable one (the wipe makes a read-only file writable while it works and
// gives it its mode back); a name that names nothing is made as typed.
void checkWrite(const Resolution& r, const Outcome& o, const char* service, bool readOnlyWritten) {
    const ModelEntry* entry = nullptr;
    Named how = named(r, entry);
    if (how == Named::nothing) {
        std::string where = typedPath(r);
        // A name that cannot be made, or a host name the directory shows under another name,
        // is never opened.
        std::int16_t refusal = !isCreatableName(r.last)              ? kPathNotFound
                             : model().pristine.count(where) == 1 ? kAccessDenied
                                                                   : kDosOk;
        if (refusal != kDosOk) {
            refusedWithoutEntry(how, o, refusal, service);
            return;
        }
        FUZZ_CHECK(o.code == kDosOk, "%s of a new name gave %d", service, o.code);
        FUZZ_CHECK(o.changes.size() == 1, "%s changed %zu entries", service, o.changes.size());
        expectOnly(o.changes, where, 1, service);
        FUZZ_CHECK(node(o.after, where).content == o.written, "new file's content");
        return;
    }
    if (refusedWithoutEntry(how, o, kFileNotFound, service)) return;
    std::string where = entryPath(r, *entry);
    bool writable = entry->kind == EntryKind::regular &&
                    (readOnlyWritten || (node(model().pristine, where).mode & S_IWUSR) != 0);
    if (!writable) {
        FUZZ_CHECK(o.code == kAccessDenied, "%s of %s gave %d", service, where.c_str(), o.code);
        return expectNoChange(o.changes, service);
    }
    FUZZ_CHECK(o.code == kDosOk, "%s of %s gave %d", service, where.c_str(), o.code);
    expectOnly(o.changes, where, 0, service);
    FUZZ_CHECK(node(o.after, where).content == o.written, "rewritten content");
}

// On a changed drive: the directory a path opens is one that lies within the drive now; gives
// its path below top, or nothing when the path leads nowhere.
std::optional<std::string> resolvedInside(std::string_view path) {
    OpenedDirectory directory;
    std::string_view last;
    if (openContainingDirectory(path, directory, last) != kDosOk) return std::nullopt;
    auto it = model().inside.find(identityOf(directory.fd));
    FUZZ_CHECK(it != model().inside.end(), "a path opened a directory outside the drive");
    return it->second;
}

// A directory moved behind the program's back (once an input): from then on the input runs
// with the safety checks alone, against the drive as the move left it.
void moveBehind(std::uint8_t scenario) {
    Model& m = model();
    if (m.moved) return;
    moveBehindTheProgramsBack(m.fixture, scenario);
    m.moved = true;
    m.changed = true;
    m.current = readHostTree(m.fixture.top);
    learnWhatIsInside();
}

void operate(std::uint8_t operation, std::uint8_t argument, std::string_view path) {
    Model& m = model();
    auto service = static_cast<Service>(operation % kServices);
    if (service == kMoveBehind) return moveBehind(argument);
    bool asMade = !m.changed;
    Resolution r;
    std::optional<std::string> opened;
    if (asMade) {
        r = checkResolution(path);
    } else {
        opened = resolvedInside(path);
    }
    if (service == kFind) find(asMade ? &r : nullptr, path, argument);
    Outcome o;
    serve(service, argument, path, o);
    o.after = readHostTree(m.fixture.top);
    o.changes = treeDifferences(m.pristine, o.after);
    if (asMade) {
        for (const auto& [changed, kind] : o.changes) {
            FUZZ_CHECK(changed.rfind("drive/", 0) == 0, "%s outside the drive changed (kind %d)", changed.c_str(),
                       kind);
        }
        switch (service) {
        case kSetAttributes: checkSetAttributes(r, argument, o); break;
        case kErase: checkErase(r, o); break;
        case kRecordFile: checkWrite(r, o, "createRecordFile", true); break;
        case kTextFile: checkWrite(r, o, "createTextFile", false); break;
        default: expectNoChange(o.changes, service == kFind ? "findFirst" : "openContainingDirectory"); break;
        }
    } else {
        for (const auto& [changed, kind] : treeDifferences(m.current, o.after)) {
            std::size_t cut = changed.rfind('/');
            FUZZ_CHECK(service != kFind && service != kResolveOnly && opened && changed.substr(0, cut) == *opened,
                       "%s changed (kind %d) by a path into %s", changed.c_str(), kind,
                       opened ? opened->c_str() : "nowhere");
        }
    }
    m.changed = m.moved || !o.changes.empty();
    m.current = std::move(o.after);
}

// The drive as it was made again, for the next input.
void finishInput() {
    Model& m = model();
    if (!m.changed) return;
    if (m.moved) {
        rebuildFixtureDrive(m.fixture);
        learnDirectories();
        FUZZ_CHECK(treeDifferences(m.pristine, readHostTree(m.fixture.top)).empty(),
                   "the rebuilt fixture differs from the one made");
    } else {
        restore(m.current);
    }
    m.current = m.pristine;
    m.changed = false;
    m.moved = false;
    learnWhatIsInside();
}

}  // namespace
}  // namespace zelkor::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    zelkor::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t n = 0; n < zelkor::fuzz::kMaxOperations && input.size() >= 2; ++n) {
        std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
        if (line.size() < 2) continue;
        std::string_view path = line.substr(2, zelkor::fuzz::kMaxPath);
        zelkor::fuzz::operate(static_cast<std::uint8_t>(line[0]), static_cast<std::uint8_t>(line[1]), path);
    }
    zelkor::fuzz::finishInput();
    return 0;
}
