// Text files: created or cut to length 0, each line written as given with CR LF.
//
// Every line goes to the host as it is written, so the code of each write is the truth about
// it (a full disk shows at the line that did not fit).
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/write_all.h"
#include "platform/disk/disk.h"
#include "platform/disk/file_writing.h"

namespace zelkor::platform {

struct TextFile {
    int fd = -1;
};

std::int16_t createTextFile(std::string_view path, TextFile*& file) {
    file = nullptr;
    int fd = -1;
    std::int16_t code = openForWriting(path, ExistingFile::emptied, false, fd);
    if (code != kDosOk) return code;
    file = new TextFile{fd};
    return kDosOk;
}

std::int16_t writeTextLine(TextFile* file, std::string_view text) {
    if (file == nullptr) return kInvalidHandle;
    static const char kLineEnd[2] = {'\r', '\n'};
    std::size_t total = text.size() + 2;
    iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {const_cast<char*>(kLineEnd), 2}};
    ssize_t written = writev(file->fd, parts, 2);
    while (written < 0 && errno == EINTR) written = writev(file->fd, parts, 2);
    if (written < 0) return kWriteFault;
    if (static_cast<std::size_t>(written) == total) return kDosOk;
    // A short write: the rest goes out piece by piece.
    auto done = static_cast<std::size_t>(written);
    bool sound = true;
    if (done < text.size()) {
        sound = writeAll(file->fd, text.data() + done, text.size() - done);
        done = text.size();
    }
    if (sound) sound = writeAll(file->fd, kLineEnd + (done - text.size()), total - done);
    return sound ? kDosOk : kWriteFault;
}

std::int16_t closeTextFile(TextFile* file) {
    if (file == nullptr) return kInvalidHandle;
    bool sound = close(file->fd) == 0;
    delete file;
    return sound ? kDosOk : kWriteFault;
}

}  // namespace zelkor::platform
