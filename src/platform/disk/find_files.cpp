// Find-first and find-next: the directory search of the disk operating system.
//
// A pattern whose last component holds a wildcard lists its directory afresh and walks the
// listing; any other names one entry, looked up in the directory's kept listing. What an entry
// is (directory, file, something else, hidden) is known from the listing; whether the owner
// may write it and its size are asked of the host only when attribute() or size() wants them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/drive_table.h"
#include "platform/disk/drives.h"
#include "platform/disk/listing/descriptors.h"
#include "platform/disk/listing/readahead.h"

namespace zelkor::platform {

namespace {

constexpr std::int32_t kDotEntry = -2;     // "." of a subdirectory
constexpr std::int32_t kDotDotEntry = -1;  // ".."
constexpr std::uint32_t kLargestSize = 4294967295U;
constexpr std::uint8_t kKindBits = kAttrHidden | kAttrSystem | kAttrDirectory;

}  // namespace

struct FindState {
    int fd = -1;  // the listed directory, for what is asked of an entry later
    DirectoryListing listing;
    char pattern[11] = {};
    std::string longPattern;  // with long names: the last component as typed, for patterns other than *.*
    bool everyName = false;
    std::uint8_t mask = 0;
    bool everyEntry = false;  // every name and every kind: the search hands out the whole listing
    bool searching = false;  // a wildcard search that findNext goes on with
    std::int32_t next = 0;   // kDotEntry, kDotDotEntry, then indexes of the listing

    // The entry in hand.
    std::int32_t current = 0;
    EntryKind kind = EntryKind::regular;
    bool hidden = false;
    bool hiddenByName = false;  // hidden is still to be told by the entry's host name
    bool hostAsked = false;  // readOnly and size known
    std::uint8_t readOnly = 0;
    std::uint64_t size = 0;

    ~FindState() { closeListedDirectory(fd, listing); }
};

void FindStateRelease::operator()(FindState* state) const { delete state; }

namespace {

std::uint8_t kindBits(EntryKind kind, bool hidden) {
    std::uint8_t bits = kind == EntryKind::directory ? kAttrDirectory
                      : kind == EntryKind::regular   ? kAttrArchive
                                                     : kAttrSystem;
    return hidden ? static_cast<std::uint8_t>(bits | kAttrHidden) : bits;
}

// Hidden, system and directory entries only when the mask has their bit.
bool admitted(std::uint8_t attribute, std::uint8_t mask) { return (attribute & kKindBits & ~mask) == 0; }

// The pattern as DOS parses a name into its two fields: '*' fills the rest of its field with
// '?', letters are upper-cased, everything past a field's length is dropped.
void patternFields(std::string_view pattern, char fields[11]) {
    std::memset(fields, ' ', 11);
    std::size_t dot = pattern.find('.');
    std::string_view parts[2] = {pattern.substr(0, dot),
                                 dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1)};
    int widths[2] = {8, 3};
    char* field = fields;
    for (int p = 0; p < 2; field += widths[p], ++p) {
        for (int i = 0; i < widths[p] && static_cast<std::size_t>(i) < parts[p].size(); ++i) {
            char c = parts[p][static_cast<std::size_t>(i)];
            if (c == '*') {
                std::memset(field + i, '?', static_cast<std::size_t>(widths[p] - i));
                break;
            }
            field[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
}

// A long-name pattern: '*' any run of characters, '?' any one, ASCII letters in either case.
bool longNameMatch(std::string_view pattern, std::string_view name) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    std::size_t p = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool fieldsMatch(const char* pattern, const char* fields) {
    for (int i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != fields[i]) return false;
    }
    return true;
}

void dotFields(std::string_view dots, char fields[11]) {
    std::memset(fields, ' ', 11);
    std::memcpy(fields, dots.data(), dots.size());
}

void takeHostAnswer(FindState& state, mode_t mode, std::uint64_t size) {
    state.readOnly = (mode & S_IWUSR) == 0 ? 1 : 0;
    state.size = state.kind != EntryKind::directory ? size : 0;
    state.hostAsked = true;
}

void askHost(FindState& state) {
    if (state.hostAsked) return;
    state.hostAsked = true;
    if (state.current < 0) return;
    const ListedEntry& entry = state.listing.entries[static_cast<std::size_t>(state.current)];
    char host[256];
    std::memcpy(host, state.listing.names.data() + entry.nameOffset, entry.nameLength);
    host[entry.nameLength] = '\0';
    struct stat st {};
    if (fstatat(state.fd, host, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        takeHostAnswer(state, st.st_mode, static_cast<std::uint64_t>(st.st_size));
    }
}

// Whether a wildcard search hands out this entry of its listing: the mask admits its kind and
// the pattern its name. A mask that admits every kind (the scan's) needs no look at the name.
bool handsOut(const FindState& state, const ListedEntry& entry) {
    if ((state.mask & kKindBits) != kKindBits) {
        const bool hidden = state.listing.names[entry.nameOffset] == '.';
        if (!admitted(kindBits(entry.kind, hidden), state.mask)) return false;
    }
    if (state.everyName) return true;
    if (longNames()) return longNameMatch(state.longPattern, dosName(state.listing, entry));
    char fields[11];
    shortNameFields(entry.code, fields);
    return fieldsMatch(state.pattern, fields);
}

// The subdirectories the search will hand out, in its order, go to the read-ahead: a listing
// that walks the drive breadth-first asks for them next.
void readAheadHandedOut(const FindState& state, const DriveRoot& root, std::string_view hostPath) {
    if ((state.mask & kAttrDirectory) == 0) return;
    static std::vector<QueuedDirectory> directories;  // kept for the next listing
    directories.clear();
    for (const ListedEntry& entry : state.listing.entries) {
        if (entry.kind != EntryKind::directory || !handsOut(state, entry)) continue;
        directories.push_back({state.listing.hostName(entry), identityOf(state.listing, entry)});
    }
    readAheadSubdirectories(root, hostPath, directories);
}

// Moves the search to the next entry that the pattern and the mask admit.
bool advance(SearchRecord& record) {
    FindState& state = *record.state;
    while (true) {
        std::int32_t at = state.next++;
        char fields[11];
        if (at < 0) {
            std::string_view dots = at == kDotEntry ? "." : "..";
            dotFields(dots, fields);
            if ((state.mask & kAttrDirectory) == 0 || !fieldsMatch(state.pattern, fields)) continue;
            state.current = at;
            state.kind = EntryKind::directory;
            state.hidden = false;
            state.hiddenByName = false;
            state.readOnly = 0;
            state.size = 0;
            state.hostAsked = true;
            record.name = dots;
            return true;
        }
        if (static_cast<std::size_t>(at) >= state.listing.entries.size()) return false;
        const ListedEntry& entry = state.listing.entries[static_cast<std::size_t>(at)];
        if (!state.everyEntry && !handsOut(state, entry)) continue;
        state.current = at;
        state.kind = entry.kind;
        state.hiddenByName = true;
        state.readOnly = entry.readOnly;
        state.size = 0;
        state.hostAsked = entry.kind == EntryKind::directory && state.listing.directoryModesListed;
        writeDosName(state.listing, static_cast<std::size_t>(at), record.name);
        return true;
    }
}

// Hands out the first entry of a wildcard search whose listing is in hand. With queueOn, the
// subdirectories it will hand out go to the read-ahead first (the directory's host path below
// that drive's root is hostPath).
std::int16_t beginSearch(std::unique_ptr<FindState, FindStateRelease> state, std::string_view last, std::uint8_t mask,
                         bool isRoot, const DriveRoot* queueOn, std::string_view hostPath, SearchRecord& record) {
    state->longPattern.assign(last);
    state->mask = mask;
    state->everyEntry = state->everyName && (mask & kKindBits) == kKindBits;
    if (queueOn != nullptr) readAheadHandedOut(*state, *queueOn, hostPath);
    state->searching = true;
    state->next = isRoot ? 0 : kDotEntry;
    record.state = std::move(state);
    if (advance(record)) return kDosOk;
    record.state.reset();
    return kNoMoreFiles;
}

void setWildcards(FindState& state, std::string_view last) {
    patternFields(last, state.pattern);
    state.everyName = std::all_of(state.pattern, state.pattern + 11, [](char c) { return c == '?'; });
}

// A directory the tables know is taken from the read-ahead when it has the listing; any other
// is opened and listed here.
std::int16_t findByWildcard(std::string_view pattern, std::uint8_t mask, SearchRecord& record) {
    std::unique_ptr<FindState, FindStateRelease> state(new FindState);
    static KnownDirectory known;  // every field set anew; its host path's room kept for the next search
    std::string_view last;
    const bool isKnown = knownContainingDirectory(pattern, known, last);
    setWildcards(*state, last);
    bool subdirectoriesQueued = false;
    if (isKnown) {
        const bool everySubdirectory = state->everyName && (mask & kKindBits) == kKindBits;
        state->fd = takeReadAhead(known.identity, *known.drive, *known.names, state->listing, everySubdirectory,
                                  subdirectoriesQueued);
    }
    const DriveRoot* root = known.drive;
    bool isRoot = known.isRoot;
    if (state->fd < 0) {
        OpenedDirectory directory;
        std::int16_t code = openContainingDirectory(pattern, directory, last, false);
        if (code != kDosOk) return code;
        root = directory.drive;
        isRoot = directory.isRoot;
        state->fd = directory.release();
        if (state->fd < 0) return outOfDescriptors(errno) ? std::int16_t{kTooManyOpenFiles} : std::int16_t{kAccessDenied};
        code = listDirectory(state->fd, *root, *directory.names, state->listing);
        if (code != kDosOk) return code;
    }
    return beginSearch(std::move(state), last, mask, isRoot, isKnown && !subdirectoriesQueued ? root : nullptr,
                       known.hostPath, record);
}

std::int16_t findOne(OpenedDirectory& directory, std::string_view last, std::uint8_t mask, SearchRecord& record) {
    std::unique_ptr<FindState, FindStateRelease> state(new FindState);
    state->hostAsked = true;
    if (isDotName(last)) {
        if (directory.isRoot || (mask & kAttrDirectory) == 0) return kFileNotFound;
        state->current = last == "." ? kDotEntry : kDotDotEntry;
        state->kind = EntryKind::directory;
        record.name = last;
        record.state = std::move(state);
        return kDosOk;
    }
    FoundEntry found;
    std::int16_t code = kDosOk;
    if (!findEntry(directory, last, found, code)) return code != kDosOk ? code : std::int16_t{kFileNotFound};
    struct statx sx {};
    std::int16_t onDrive = entryOnDrive(directory, found, sx);
    if (onDrive == kFileNotFound) forgetEntry(directory, found);
    // A mount made on the name since the listing: not part of the drive.
    if (onDrive != kDosOk) return kFileNotFound;
    // The host tells what the entry is now; a directory counts only as the listing saw it,
    // checked to lie on the drive.
    if (S_ISDIR(sx.stx_mode) != (found.kind == EntryKind::directory)) return kFileNotFound;
    state->kind = found.kind == EntryKind::directory ? EntryKind::directory
                : S_ISREG(sx.stx_mode)               ? EntryKind::regular
                                                     : EntryKind::other;
    state->hidden = found.hostName[0] == '.';
    if (!admitted(kindBits(state->kind, state->hidden), mask)) return kFileNotFound;
    takeHostAnswer(*state, sx.stx_mode, sx.stx_size);
    record.name = longNames() && found.byAlias == 0 ? Text(found.hostName) : Text(shortNameText(found.code).view());
    record.state = std::move(state);
    return kDosOk;
}

}  // namespace

std::uint8_t SearchRecord::attribute() const {
    if (!state) return 0;
    FindState& s = *state;
    askHost(s);
    if (s.hiddenByName) {
        s.hidden = s.listing.names[s.listing.entries[static_cast<std::size_t>(s.current)].nameOffset] == '.';
        s.hiddenByName = false;
    }
    std::uint8_t bits = kindBits(s.kind, s.hidden);
    return s.readOnly != 0 ? static_cast<std::uint8_t>(bits | kAttrReadOnly) : bits;
}

std::uint32_t SearchRecord::size() const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(hostSize(), kLargestSize));
}

std::uint64_t SearchRecord::hostSize() const {
    if (!state) return 0;
    askHost(*state);
    return state->size;
}

bool SearchRecord::isDirectory() const { return state && state->kind == EntryKind::directory; }

std::uint32_t SearchRecord::foundDirectory() const {
    if (!state || !state->searching || state->current < 0 || state->kind != EntryKind::directory) return 0;
    const DirectoryIdentity identity =
        identityOf(state->listing, state->listing.entries[static_cast<std::size_t>(state->current)]);
    return identity == DirectoryIdentity{} ? 0 : directoryNamesNumber(identity);
}

std::int16_t findFirst(std::string_view pattern, std::uint8_t mask, SearchRecord& record) {
    record.state.reset();
    record.name.clear();
    std::size_t cut = pattern.find_last_of("\\/");
    std::string_view lastText = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    if (hasWildcard(lastText)) return findByWildcard(pattern, mask, record);
    OpenedDirectory directory;
    std::string_view last;
    std::int16_t code = openContainingDirectory(pattern, directory, last);
    if (code != kDosOk) return code;
    if (last.empty()) return kPathNotFound;
    return findOne(directory, last, mask, record);
}

// The found directory's record gives its identity, and so the read-ahead's listing of it, without
// the path: the drive is the pattern's letter. Whatever else (no listing read ahead, another
// drive, a pattern without wildcards) goes the way of findFirst.
std::int16_t findFirstFound(std::uint32_t found, std::string_view pattern, std::uint8_t mask, SearchRecord& record) {
    record.state.reset();
    record.name.clear();
    DirectoryNames* names = numberedDirectoryNames(found);
    const char letter = pattern.size() >= 2 && pattern[1] == ':' ? static_cast<char>(pattern[0] & ~0x20) : '\0';
    const DriveRoot* root = letter >= 'A' && letter <= 'J' ? driveRoot(letter - 'A' + 1) : nullptr;
    const std::size_t cut = pattern.find_last_of("\\/");
    const std::string_view last = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    if (names == nullptr || root == nullptr || !hasWildcard(last)) return findFirst(pattern, mask, record);
    std::unique_ptr<FindState, FindStateRelease> state(new FindState);
    setWildcards(*state, last);
    const bool everySubdirectory = state->everyName && (mask & kKindBits) == kKindBits;
    bool subdirectoriesQueued = false;
    static std::string hostPath;  // its room kept for the next search
    state->fd = takeReadAhead(names->identity, *root, *names, state->listing, everySubdirectory, subdirectoriesQueued,
                              &hostPath);
    if (state->fd < 0) return findFirst(pattern, mask, record);
    return beginSearch(std::move(state), last, mask, false, subdirectoriesQueued ? nullptr : root, hostPath, record);
}

std::int16_t findNext(SearchRecord& record) {
    if (!record.state || !record.state->searching) {
        record.state.reset();
        return kNoMoreFiles;
    }
    if (advance(record)) return kDosOk;
    record.state.reset();
    return kNoMoreFiles;
}

}  // namespace zelkor::platform
