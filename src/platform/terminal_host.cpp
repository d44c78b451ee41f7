/*
 * Opening yields no host: the caller gets null and a one-line reason in error.
 */
#include "platform/terminal_host.h"

namespace zelkor::platform {

std::unique_ptr<Host> openTerminalHost(const TerminalOptions&, std::string& error) {
    error = "the terminal presenter is not built yet";
    return nullptr;
}

void closeTerminalHost() {}

}  // namespace zelkor::platform
