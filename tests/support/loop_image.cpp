/*
 * Makes an ext4 file system in a temporary image file and mounts it on a given directory by way of
 * a loop device. The constructor goes step by step and stops at the first refusal, leaving its
 * reason, with the mount made in the process's own mount namespace. Each holder is let go once the
 * next one has taken over: the image's descriptor after the loop device is attached, the device's
 * descriptor after the mount.
 */
#include "support/loop_image.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/fixture_tree.h"

namespace zelkor::test {

namespace {

// Reads errno, so it has to be called before any cleanup that could overwrite it.
std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Attaches the image to a free loop device that lets itself go once nothing holds it (the mount,
// the descriptor given back); -1 with the reason. Another test may take the device found free
// first: then the next is asked.
int attachLoopDevice(int imageFd, std::string& device, std::string& reason) {
    int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        reason = failed("no loop devices (/dev/loop-control)");
        return -1;
    }
    int attached = -1;
    for (int attempt = 0; attempt < 20 && attached < 0; ++attempt) {
        // This only names a free device and does not reserve it, so another process can attach to
        // it before the configure call below.
        int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            reason = failed("no free loop device");
            break;
        }
        std::string path = "/dev/loop" + std::to_string(number);
        int loop = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) {
            reason = failed("cannot open " + path);
            break;
        }
        loop_config config{};
        config.fd = static_cast<unsigned>(imageFd);
        // With autoclear the kernel detaches the image at the last release, so the descriptor must
        // stay open until the mount holds the device.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
            device = path;
            attached = loop;
            break;
        }
        // Noted at once, since close may change errno. Only a busy device is worth another round;
        // other errors would come back.
        bool taken = errno == EBUSY;
        if (!taken) reason = failed("the loop device refused the image");
        close(loop);
        if (!taken) break;
    }
    close(control);
    return attached;
}

}  // namespace

LoopImage::LoopImage(const std::string& directory, const std::string& mkfsOptions, int sizeMb)
    : directory_(directory) {
    if (!ownMountNamespace(reason_)) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "zelkor-image-XXXXXX").string();
    int imageFd = mkstemp(pattern.data());
    if (imageFd < 0) {
        reason_ = failed("no image file");
        return;
    }
    image_ = pattern;
    // The shift turns mebibytes into bytes, so 64 gives 67108864; the file is sparse and takes up
    // disk space only as blocks are written.
    if (ftruncate(imageFd, off_t{sizeMb} << 20) != 0) {
        reason_ = failed("the image cannot be sized");
        close(imageFd);
        return;
    }
    // -F makes mkfs accept a regular file where it expects a block device.
    std::string mkfs = "mkfs.ext4 -q -F " + mkfsOptions + " " + image_ + " >/dev/null 2>&1";
    if (std::system(mkfs.c_str()) != 0) {
        reason_ = "mkfs.ext4 " + mkfsOptions + " failed or is missing";
        close(imageFd);
        return;
    }
    std::string device;
    int loop = attachLoopDevice(imageFd, device, reason_);
    close(imageFd);
    if (loop < 0) return;
    mounted_ = mount(device.c_str(), directory_.c_str(), "ext4", 0, nullptr) == 0;
    // The reason is taken before the close below. After a refused mount, that close is the last
    // release and frees the device.
    if (!mounted_) reason_ = failed("ext4 mount of " + device + " refused");
    close(loop);  // from now on the mount alone holds the device
}

std::string LoopImage::unmount() {
    if (!mounted_) return "not mounted";
    // Without MNT_DETACH this fails while a file on the mount is still open, and mounted_ stays
    // true so that the destructor can still detach it.
    if (umount2(directory_.c_str(), 0) != 0) return failed("unmount of " + directory_ + " refused");
    mounted_ = false;
    return {};
}

LoopImage::~LoopImage() {
    if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
    // Set as soon as the file was created, so the image is removed after a constructor that
    // stopped halfway too.
    if (!image_.empty()) unlink(image_.c_str());
}

}  // namespace zelkor::test
