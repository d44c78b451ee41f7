#include "catalog/drive_probe.h"

#include <string>

#include "catalog/records.h"
#include "platform/drives.h"

namespace zelkor::catalog {

void probeDrives() {
    for (int d = 1; d <= kMaxDrives; ++d) {
        std::string letter{static_cast<char>(64 + d), ':'};
        driveValid[d] = platform::driveExists(letter) ? 1 : 0;
    }
}

}  // namespace zelkor::catalog
