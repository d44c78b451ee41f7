// Which drive letters the machine knows, and the drive prompt of the Drive Selection window.
#pragma once

#include <cstdint>

namespace zelkor::catalog {

// The letter of drive 1 (A) to 10 (J).
inline char driveLetter(int drive) { return static_cast<char>(64 + drive); }

// Fills driveValid[1..10] once at start-up; touches no disk.
void probeDrives();

// Shows the valid letters and takes one by key or click. Returns the drive 1..10 when it is
// valid and readable, else -1. Expects the cursor at the top left of the Drive Selection
// window's interior (screen column 21, row 11): its click columns rely on it.
std::int16_t selectDrive();

}  // namespace zelkor::catalog
