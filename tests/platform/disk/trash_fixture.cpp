/*
 * Puts a trash under each test's drive and reads back what landed in it. Setup points the trash at
 * a home directory beside the drive, and teardown undoes that so nothing carries over to the next
 * test. The free functions read the host file system directly, so a test can check the trash
 * without going through the drives.
 */
#include "platform/disk/trash_fixture.h"

#include <pwd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/disk/drives.h"
#include "platform/disk/event_log.h"
#include "platform/disk/trash.h"

namespace zelkor::test {

using namespace zelkor::platform;

void Trash::SetUp() {
    DiskTest::SetUp();
    home = top + "/data/Trash";
    configureTrash(true, home);
}

// The trash and the log are set up, as a machine is, only while no worker reads ahead.
void Trash::TearDown() {
    unmapAllDrives();
    setTrashStepHook({});
    configureTrash(false, "");
    closeEventLog();
    DiskTest::TearDown();
}

// Goes down one component at a time, listing each directory and mapping every DOS name back to its
// host path until one equals sofar. For "odd dir/x", the first pass compares with drive + "/odd
// dir". A component without a match adds nothing to the result.
std::string Trash::dosPath(const std::string& hostPath) {
    std::string dos = "C:\\";
    std::string rest = hostPath;
    std::string sofar = drive;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string component = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        sofar += "/" + component;
        // 0x16 includes the directory bit 0x10, without which the components before the last would
        // not be found.
        for (const std::string& name : names(dos + "*.*", 0x16)) {
            std::string named;
            if (hostPathOf(dos + name, named) == kDosOk && named == sofar) {
                dos += name + (rest.empty() ? "" : "\\");
                break;
            }
        }
    }
    return dos;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> hostEntriesOf(const std::string& directory) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        found.push_back(entry.path().filename().string());
    }
    return found;
}

bool present(const std::string& path) {
    struct stat st {};
    // A dangling link counts as present; any failure of lstat counts as absent.
    return lstat(path.c_str(), &st) == 0;
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

std::string infoPath(const std::string& info) {
    std::smatch m;
    static const std::regex form("\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    // The whole text has to match, so an extra line or a missing last newline also gives the
    // fallback. The path returned is still percent-encoded.
    return std::regex_match(info, m, form) ? m[1].str() : "not a trash info: " + info;
}

std::string belongsTo(uid_t uid) {
    const passwd* user = getpwuid(uid);
    std::string id = std::to_string(uid);
    // With no passwd entry for 12345 this ends in "user 12345", otherwise in the name and "(uid
    // 12345)".
    return "the trash belongs to user " + (user != nullptr ? std::string(user->pw_name) + " (uid " + id + ")" : id);
}

}  // namespace zelkor::test
