// Between scripted runs in one test process: releases what an earlier run left in the catalog
// and the list slots, as a fresh machine would start without them.
#pragma once

namespace zelkor::test {

void releaseProgramState();

}  // namespace zelkor::test
