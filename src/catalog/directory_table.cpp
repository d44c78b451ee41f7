#include "catalog/directory_table.h"

#include <algorithm>
#include <vector>

#include "platform/machine/machine_setup.h"

namespace zelkor::catalog {

DirIndex dirCount = 0;

namespace {

struct DirectorySlot {
    DirIndex parent;          // -1 for the root
    NameAt name;
    std::uint32_t pathLength;  // final backslash included
    std::uint32_t found;       // as the disk services know it, 0 for none
};

std::vector<DirectorySlot> slots;
// Each name as a length byte and its bytes; a name is at most 255 bytes.
std::vector<char> names;

std::uint8_t nameLength(NameAt at) { return static_cast<std::uint8_t>(names[at]); }

// The table grows by a quarter at a time rather than doubling: a million directories would
// otherwise leave up to 16 MB unused at the scan's peak.
template <typename T>
void makeRoom(std::vector<T>& v, std::size_t more) {
    if (v.size() + more <= v.capacity()) return;
    v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 4 + 64));
}

bool inUse(DirIndex index) { return index >= 0 && static_cast<std::size_t>(index) < slots.size() && index <= dirCount; }

}  // namespace

DirIndex maxDirIndex() { return platform::directoryLimit(); }

void resetDirectoryTable(char driveLetter) {
    releaseDirectoryTable();
    const char root[2] = {driveLetter, ':'};
    slots.push_back({-1, keepDirectoryName({root, 2}), 3, 0});
}

void releaseDirectoryTable() {
    slots = {};
    names = {};
    dirCount = 0;
}

NameAt keepDirectoryName(std::string_view name) {
    if (name.size() > 255) name = name.substr(0, 255);
    auto at = static_cast<NameAt>(names.size());
    makeRoom(names, 1 + name.size());
    names.push_back(static_cast<char>(static_cast<std::uint8_t>(name.size())));
    names.insert(names.end(), name.begin(), name.end());
    return at;
}

std::string_view keptDirectoryName(NameAt at) {
    if (at == kNoName) return {};
    return {names.data() + at + 1, nameLength(at)};
}

void setDirectorySlot(DirIndex index, DirIndex parent, NameAt name, std::uint32_t found) {
    DirectorySlot slot{parent, name, slots[static_cast<std::size_t>(parent)].pathLength + nameLength(name) + 1u, found};
    if (static_cast<std::size_t>(index) == slots.size()) {
        makeRoom(slots, 1);
        slots.push_back(slot);
    } else {
        slots[static_cast<std::size_t>(index)] = slot;
    }
}

DirIndex directoryParent(DirIndex index) { return inUse(index) ? slots[static_cast<std::size_t>(index)].parent : -1; }

std::uint32_t directoryFound(DirIndex index) { return inUse(index) ? slots[static_cast<std::size_t>(index)].found : 0; }

NameAt directoryName(DirIndex index) { return inUse(index) ? slots[static_cast<std::size_t>(index)].name : kNoName; }

std::size_t directoryPathLength(DirIndex index) {
    return inUse(index) ? slots[static_cast<std::size_t>(index)].pathLength : 0;
}

PathText directoryPath(DirIndex index) {
    PathText path;
    spellDirectoryPath(index, path);
    return path;
}

// Spelled from the end: each slot's name goes in front of the part already written.
void spellDirectoryPath(DirIndex index, PathText& path) {
    path.clear();
    if (!inUse(index)) return;
    std::size_t end = slots[static_cast<std::size_t>(index)].pathLength;
    if (end > PathText::capacity()) return;
    path.length = static_cast<PathText::Length>(end);
    for (DirIndex at = index; at >= 0; at = slots[static_cast<std::size_t>(at)].parent) {
        std::string_view name = keptDirectoryName(slots[static_cast<std::size_t>(at)].name);
        path.bytes[--end] = '\\';
        end -= name.size();
        std::memcpy(path.bytes + end, name.data(), name.size());
    }
}

PathText childPath(DirIndex parent, std::string_view name) {
    PathText path = directoryPath(parent);
    path.append(name);
    path.append("\\");
    return path;
}

}  // namespace zelkor::catalog
