// The Help menu and its five pages.
#pragma once

namespace zelkor::help {

void helpMenu();

}  // namespace zelkor::help
