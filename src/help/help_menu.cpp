#include "help/help_menu.h"

namespace zelkor::help {

void helpMenu() {}

}  // namespace zelkor::help
