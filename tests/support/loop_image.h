// A file system of its own for a test: an ext4 image made with the options given, mounted
// through a loop device on a directory, in the test process's own mount namespace. For what a
// tmpfs cannot show: a clock that ticks once a second (small inodes keep no nanoseconds), blocks
// that stay on a disk. Unmounted, its loop device let go and the image removed with the object.
#pragma once

#include <string>

namespace zelkor::test {

class LoopImage {
public:
    // mkfsOptions go to mkfs.ext4 ("-I 128"); the image holds sizeMb.
    LoopImage(const std::string& directory, const std::string& mkfsOptions, int sizeMb);
    ~LoopImage();
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    // False with the reason where the host refuses (no mount namespace, no loop device, no
    // mkfs.ext4, no ext4).
    bool valid() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& image() const { return image_; }

    // Unmounts the file system now, so that all it wrote is in the image, which stays until
    // the object goes; "" or the reason the host refused.
    std::string unmount();

private:
    std::string directory_, image_, reason_;
    bool mounted_ = false;
};

}  // namespace zelkor::test
