// Mounts for a test without touching the test process's own mount namespace: the body runs in a
// child process that has a namespace of its own, so whatever it mounts is seen by nobody else
// and goes away with it.
#pragma once

#include <functional>
#include <string>

namespace zelkor::test {

// Runs body in a forked child with a private mount namespace and waits for it. The body's test
// failures and skips count as the calling test's; a child that dies is a failure. Where the
// system refuses a mount namespace, the test is skipped with the reason and body never runs.
// Trees the body mounts into are best made before the call: the parent removes them after the
// child, and with it its mounts, are gone.
void inOwnMountNamespace(const std::function<void()>& body);

// In such a body: binds source over target (a file over a file, or a directory over a
// directory); "" or the reason the system refused.
std::string bindMount(const std::string& source, const std::string& target);

// In such a body: a tmpfs of sizeKb at directory; "" or the reason the system refused.
std::string mountTmpfs(const std::string& directory, int sizeKb);

}  // namespace zelkor::test
