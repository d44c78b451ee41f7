// The batch erase's workers (the service itself is startErase and finishErase in disk.h).
#pragma once

namespace zelkor::platform {

// Finishes every erase in flight and stops the workers: the drives are mapped afresh (also done
// at exit).
void stopEraseWorkers();

}  // namespace zelkor::platform
