// Permissions that hold for the test process even when it runs as the superuser: while one of
// these lives, the process's threads made from here on lack the capabilities that let the
// superuser read and search any directory, so a directory closed to reading stays closed.
#pragma once

#include <string>

namespace zelkor::test {

class PermissionsBind {
public:
    PermissionsBind();
    ~PermissionsBind();
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;
    bool valid() const { return valid_; }
    const std::string& reason() const { return reason_; }

private:
    bool valid_ = false;
    bool dropped_ = false;
    std::string reason_;
};

}  // namespace zelkor::test
