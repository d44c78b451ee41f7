// A directory's kept listing (the one the erase, the trash and the wipe look their files up in)
// never outlives a listing read after it: once a new scan begins, or the directory is listed
// afresh, every service sees each entry as the fresh listing saw it. A file that took a
// directory's name is erased as the catalog has it, and a directory that took a file's name is
// still refused, with nothing in it touched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/listing/directory_names.h"
#include "platform/disk/trash_fixture.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

// What a service did with a file: its code, and the reason when it was refused.
struct Outcome {
    std::int16_t code;
    std::string reason;
};

Outcome refusedOr(std::int16_t code) { return {code, code == kDosOk ? "" : std::string(failureReason(code))}; }

// The services that remove a file the user confirmed, each as the deletion calls it.
struct Service {
    const char* name;
    std::function<Outcome(const std::string& path)> remove;
    bool saysWhy = true;  // the wipe only says that it cannot open what is not a file
};

const std::vector<Service>& services() {
    static const std::vector<Service> all = {
        {"erase", [](const std::string& path) { return refusedOr(eraseFile(path)); }},
        {"batch erase",
         [](const std::string& path) {
             if (!startErase(path)) return Outcome{-1, "not started"};
             return refusedOr(finishErase());
         }},
        {"trash",
         [](const std::string& path) {
             std::string trashPath;
             return refusedOr(trashFile(path, trashPath));
         }},
        {"wipe",
         [](const std::string& path) {
             RecordFile* file = nullptr;
             std::int16_t code = createRecordFile(path, 4, file);
             if (code != kDosOk) return Outcome{code, "not opened for the wipe"};
             static const std::uint8_t kRecord[4] = {'w', 'i', 'p', 'e'};
             code = writeRecord(file, kRecord);
             std::int16_t closed = closeRecordFile(file);
             if (code == kDosOk) code = closed;
             return code == kDosOk ? refusedOr(eraseFile(path)) : Outcome{code, "wipe failed"};
         },
         false},
    };
    return all;
}

// When the change is seen: by a new scan that has listed the directory, by a new scan that has
// not reached it yet, or by a listing of the directory within the same scan.
enum class Moment { scanListed, scanBegun, listedAgain };

struct Case {
    std::size_t service;
    Moment moment;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << services()[c.service].name << ", "
         << (c.moment == Moment::scanListed  ? "after a new scan"
             : c.moment == Moment::scanBegun ? "a new scan before it lists the directory"
                                             : "the directory listed again");
}

class KeptListing : public Trash, public ::testing::WithParamInterface<Case> {};

TEST_P(KeptListing, EveryServiceSeesAnEntryAsTheListingAfterItSawIt) {
    const Service& service = services()[GetParam().service];
    const Moment moment = GetParam().moment;
    makeDirectory("sub");
    makeDirectory("sub/x.txt");
    makeFile("sub/z.txt", "a file at first");
    makeFile("sub/y.txt");
    beginDriveScan(3);
    EXPECT_EQ(names("*.*", 0x16), (std::vector<std::string>{"SUB"}));
    EXPECT_EQ(names("SUB\\*.*", 0x16), (std::vector<std::string>{".", "..", "X.TXT", "Y.TXT", "Z.TXT"}));
    // The first file confirmed in the directory keeps its listing for the lookups after it.
    ASSERT_EQ(service.remove("C:\\SUB\\Y.TXT").code, kDosOk);

    ASSERT_EQ(rmdir(host("sub/x.txt").c_str()), 0);
    makeFile("sub/x.txt", "now a file");
    ASSERT_EQ(unlink(host("sub/z.txt").c_str()), 0);
    makeDirectory("sub/z.txt");
    makeFile("sub/z.txt/inside.txt", "kept");

    if (moment != Moment::listedAgain) beginDriveScan(3);
    if (moment != Moment::scanBegun) {
        EXPECT_EQ(names("*.*", 0x16), (std::vector<std::string>{"SUB"}));
        std::vector<Found> listed = find("SUB\\*.*", 0x16);
        ASSERT_EQ(listed.size(), 4u);
        EXPECT_EQ(listed[2].name, "X.TXT");
        EXPECT_EQ(listed[2].attribute, kAttrArchive);
        EXPECT_EQ(listed[3].name, "Z.TXT");
        EXPECT_EQ(listed[3].attribute, kAttrDirectory);
    }

    Outcome directory = service.remove("C:\\SUB\\Z.TXT");
    EXPECT_EQ(directory.code, kAccessDenied);
    if (service.saysWhy) {
        EXPECT_EQ(directory.reason, "a directory");
    }
    EXPECT_EQ(contents("sub/z.txt/inside.txt"), "kept");

    Outcome file = service.remove("C:\\SUB\\X.TXT");
    EXPECT_EQ(file.code, kDosOk) << file.reason;
    EXPECT_FALSE(exists("sub/x.txt"));
    EXPECT_EQ(hostEntries("sub"), (std::vector<std::string>{"z.txt"}));
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (std::size_t s = 0; s < services().size(); ++s) {
        for (Moment m : {Moment::scanListed, Moment::scanBegun, Moment::listedAgain}) cases.push_back({s, m});
    }
    return cases;
}

// The service's name in camel case, then the moment.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const kMoments[] = {"AfterANewScan", "ANewScanBegun", "ListedAgain"};
    std::string name;
    bool upper = true;
    for (const char* c = services()[info.param.service].name; *c != '\0'; ++c) {
        if (*c != ' ') name.push_back(upper ? static_cast<char>(*c - 'a' + 'A') : *c);
        upper = *c == ' ';
    }
    return name + kMoments[static_cast<int>(info.param.moment)];
}

INSTANTIATE_TEST_SUITE_P(Services, KeptListing, ::testing::ValuesIn(allCases()), caseName);

class KeptListingBudget : public Trash {
protected:
    void TearDown() override {
        setKeptEntryBudget(0);
        Trash::TearDown();
    }
};

// Beyond the budget of kept entries the listings kept longest but the one in use go: a deletion
// that walks its directories round and round (one file of each in turn) holds no more than the
// budget, and every file is still found, its directory read again once its listing went.
TEST_F(KeptListingBudget, ListingsBeyondTheBudgetGoAndEveryFileIsStillFound) {
    const std::vector<std::string> dirs = {"a", "b", "c"}, files = {"1.txt", "2.txt", "3.txt", "4.txt"};
    for (const std::string& dir : dirs) {
        makeDirectory(dir);
        for (const std::string& file : files) makeFile(dir + "/" + file);
    }
    beginDriveScan(3);
    EXPECT_EQ(names("*.*", 0x16), (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(eraseFile("C:\\A\\1.TXT"), kDosOk);
    const std::size_t oneListing = keptListingEntries();
    ASSERT_GT(oneListing, 0u);
    setKeptEntryBudget(oneListing + 1);  // room for one listing, never for two

    for (const std::string& file : files) {
        for (const std::string& dir : dirs) {
            if (dir == "a" && file == "1.txt") continue;
            std::string path = "C:\\" + dir + "\\" + file;
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(eraseFile(path), kDosOk) << path;
            EXPECT_LE(keptListingEntries(), oneListing + 1) << path;
        }
    }
    for (const std::string& dir : dirs) EXPECT_TRUE(hostEntries(dir).empty()) << dir;
}

}  // namespace
}  // namespace zelkor::test
