/*
 * Lists the places where the program stops for input, each with the keys or clicks that lead there
 * from the start and a text to expect on arrival, and builds the two-drive machine those routes
 * are written for. Small helpers queue the common beginnings, from ending the splash to making and
 * tagging a list, and the table entries add the last steps. A test walks the table or looks up one
 * wait by name, lets it fill an empty script, adds its own keys and runs the result. Names and
 * fixture files are both relied on by the tests, so a change to either has to be followed there.
 */
#include "shell/program_waits.h"

#include <gtest/gtest.h>

#include <cctype>

#include "support/screen_match.h"

namespace zelkor::test {

// The files are chosen for the routes: a search for TMP finds one file in the root and one in SUB
// and passes over the KEEP files. OLD.TXT on drive D brings up the overwrite question, and SUBDIR,
// being a directory, makes a report of that name fail.
WaitsMachine::WaitsMachine() {
    c.file("TMP1.TXT");
    c.file("KEEP.DAT");
    c.file("SUB/TMP2.TXT");
    c.file("SUB/KEEP.DAT");
    d.file("OLD.TXT", "old report");
    d.file("SUBDIR/INSIDE.TXT", "inside");
}

// Maps the letters to the roots of this object's own trees, so what a run changes on disk is what
// wholeTrees reads afterwards.
platform::MachineSetup WaitsMachine::setup(bool mouse) const {
    return machineWith(mouse, {{'C', c.root()}, {'D', d.root()}});
}

std::vector<std::string> WaitsMachine::wholeTrees() const {
    std::vector<std::string> both = c.wholeTree();
    // The marker keeps the drives apart: without it, an entry that left the end of C and appeared
    // at the start of D would compare as equal.
    both.push_back("-- drive D --");
    for (std::string& entry : d.wholeTree()) both.push_back(std::move(entry));
    return both;
}

namespace {

// The key that ends the splash is also read by the bar, so it has to be one that names no item
// there.
void start(Script& s) { s.type(" "); }
// Ends at the menu bar, where the routes go on with S or L.
void scanned(Script& s) {
    start(s);
    scanDrive(s);
}
// Drive C scanned and list A holding the two TMP files.
void withList(Script& s) {
    scanned(s);
    search(s, 'F', {"TMP"});
}
// The Files menu's deletion and text output work on tagged lists, so their questions are reached
// from here.
void withTaggedList(Script& s) {
    withList(s);
    tagLists(s, "A");
}

// With a mouse: the splash ended by a click, drive C scanned by clicks, list A made.
void clickStart(Script& s) { s.click(40, 12); }
// The clicks pick Files, then Select drive in row 5, then the drive in the dialog; the last one
// answers the prompt after the scan.
void clickScanned(Script& s) {
    clickStart(s);
    s.click(4, 2).click(5, 5).click(26, 12).click(30, 20);
}
// The empty line after TMP ends the entry of strings. The next click answers the search's prompt,
// and the right click closes the Search menu, which is still open then.
void clickWithList(Script& s) {
    clickScanned(s);
    s.click(13, 2).click(10, 5).line("TMP").enter().click(30, 20).rightClick(10, 5);
}

std::vector<ProgramWait> makeWaits() {
    using S = Script&;
    const Input keys = Input::keys, mouse = Input::mouse;
    // Letters are read one per wait, so a route can be followed key by key: in LDAR, L opens the
    // Lists menu, D asks for a list, A names it and R chooses to revise, which leads to the drop
    // number. Names must stay unique, as a lookup stops at the first match.
    return {
        {"splash", keys, [](S) {}, "File Finder"},
        {"menu bar", keys, [](S s) { start(s); }, "Files     Search"},
        {"Files menu", keys, [](S s) { start(s); s.type("F"); }, "Select drive"},
        {"Exit question", keys, [](S s) { start(s); s.type("FE"); }, "Are you sure(y/n)?"},
        {"closing screen", keys, [](S s) { start(s); s.type("FEY"); }, "Thank you for using ZL 2.0"},
        {"Delete Mode", keys, [](S s) { start(s); s.type("FM"); }, "ecure"},
        {"drive letter", keys, [](S s) { start(s); s.type("FS"); }, "Select Drive:"},
        {"scan done", keys, [](S s) { start(s); s.type("FSC"); }, "done...."},
        {"Help menu", keys, [](S s) { start(s); s.type("H"); }, "bout..."},
        {"help page, first screen", keys, [](S s) { start(s); s.type("HG"); }, "press any key"},
        {"help page, end", keys, [](S s) { start(s); s.type("HG "); }, "currenty affect directories"},
        {"Search menu", keys, [](S s) { scanned(s); s.type("S"); }, "irst letters"},
        {"search string", keys, [](S s) { scanned(s); s.type("SF"); }, "Enter string 1: "},
        {"search string, half typed", keys, [](S s) { scanned(s); s.type("SFtm"); }, "Enter string 1: tm"},
        {"second search string", keys, [](S s) { scanned(s); s.type("SF").line("TMP"); }, "Enter string 2: "},
        {"search done", keys, [](S s) { scanned(s); s.type("SF").line("TMP").enter(); }, "press any key"},
        {"duplicates done", keys, [](S s) { scanned(s); s.type("SD"); }, "press any key"},
        {"Lists menu", keys, [](S s) { scanned(s); s.type("L"); }, "isplay"},
        {"display, no lists", keys, [](S s) { scanned(s); s.type("LD"); }, "there are no lists"},
        {"drop, no lists", keys, [](S s) { scanned(s); s.type("LR"); }, "no lists"},
        {"tag, no lists", keys, [](S s) { scanned(s); s.type("LT"); }, "no lists"},
        {"display pick", keys, [](S s) { withList(s); s.type("LD"); }, "(<cr> to exit):"},
        {"revise question", keys, [](S s) { withList(s); s.type("LDA"); }, "<r> to revise"},
        {"drop number", keys, [](S s) { withList(s); s.type("LDAR"); }, "drop number...?"},
        {"drop pick", keys, [](S s) { withList(s); s.type("LR"); }, "List to drop:"},
        {"tag pick", keys, [](S s) { withList(s); s.type("LT"); }, "List to (un)tag:"},
        {"delete question", keys, [](S s) { withTaggedList(s); s.type("FD"); }, "delete (y/n)"},
        {"deletion done", keys, [](S s) { withTaggedList(s); s.type("FDN"); }, "press any key"},
        {"output file name", keys, [](S s) { withTaggedList(s); s.type("FT"); }, "Enter output filename"},
        {"overwrite question", keys, [](S s) { withTaggedList(s); s.type("FT").line("D:\\OLD.TXT"); },
         "overwrite(y/n)"},
        {"report refused", keys, [](S s) { withTaggedList(s); s.type("FT").line("D:\\SUBDIR"); },
         "not written: cannot create"},

        {"splash (mouse)", mouse, [](S) {}, "File Finder"},
        {"menu bar (mouse)", mouse, [](S s) { clickStart(s); }, "Files     Search"},
        {"Files menu (mouse)", mouse, [](S s) { clickStart(s); s.click(4, 2); }, "Select drive"},
        {"Exit question (mouse)", mouse, [](S s) { clickStart(s); s.click(4, 2).click(5, 9); }, "Are you sure"},
        {"Delete Mode (mouse)", mouse, [](S s) { clickStart(s); s.click(4, 2).click(5, 6); }, "ecure"},
        {"drive letter (mouse)", mouse, [](S s) { clickStart(s); s.click(4, 2).click(5, 5); }, "Select Drive:"},
        {"scan done (mouse)", mouse, [](S s) { clickStart(s); s.click(4, 2).click(5, 5).click(26, 12); },
         "done...."},
        {"Help menu (mouse)", mouse, [](S s) { clickStart(s); s.click(34, 2); }, "bout..."},
        {"search string (mouse)", mouse, [](S s) { clickScanned(s); s.click(13, 2).click(10, 5); },
         "Enter string 1: "},
        {"display pick (mouse)", mouse, [](S s) { clickWithList(s); s.click(24, 2).click(25, 5); },
         "Enter list to display"},
        {"revise question (mouse)", mouse,
         [](S s) { clickWithList(s); s.click(24, 2).click(25, 5).click(35, 8); }, "revise?(Yes/No)"},
        {"tag pick (mouse)", mouse, [](S s) { clickWithList(s); s.click(24, 2).click(25, 6); },
         "List to (un)tag:"},
    };
}

}  // namespace

// Built at the first call and kept for the rest of the process, so references to its entries stay
// valid.
const std::vector<ProgramWait>& programWaits() {
    static const std::vector<ProgramWait> waits = makeWaits();
    return waits;
}

// The name must match exactly, case and punctuation included.
const ProgramWait& programWait(const std::string& name) {
    for (const ProgramWait& wait : programWaits()) {
        if (wait.name == name) return wait;
    }
    // This marks the test as failed without stopping it, so a valid entry, the splash, is still
    // returned for the caller to go on with.
    ADD_FAILURE() << "no wait named " << name;
    return programWaits().front();
}

void PrintTo(const ProgramWait& wait, std::ostream* out) { *out << wait.name; }

// GoogleTest takes no spaces or punctuation in test names, so they are dropped and the next letter
// is raised: "help page, first screen" becomes HelpPageFirstScreen. Names that differ only in
// punctuation would collide.
std::string waitTestName(const ProgramWait& wait) {
    std::string name;
    bool upper = true;
    for (char c : wait.name) {
        // The casts matter because the character functions are undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

}  // namespace zelkor::test
