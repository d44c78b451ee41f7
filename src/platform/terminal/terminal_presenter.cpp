#include "platform/terminal/terminal_presenter.h"

#include <langinfo.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

#include "platform/base/cp437.h"
#include "platform/terminal/presenter_frame.h"

namespace zelkor::platform {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The PC's colour order (blue first) to curses' (red first); brown is dark yellow.
constexpr int kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

int cursesColour(int pcColour) { return kPcToCurses[pcColour & 7] + (pcColour & 8); }

// Colour pairs are numbered by background and foreground, and curses' own pair 0 (the
// terminal's default colours, whatever they are) is never used. Sixteen colours number them from
// 1. Eight colours are often all a terminal of 64 pairs (0-63) has: there a pair's number is its
// index, and the one combination without a pair, black on black, shows nothing but its black
// background (blanks on light grey on black; dark grey on black, bright black, as light grey).
constexpr int kBlackOnBlackIndex = 0;
constexpr int kLightGreyOnBlackIndex = 7;

int pairForIndex(int index, ColourDepth depth) { return depth == ColourDepth::eight ? index : index + 1; }
int indexForPair(int pair, ColourDepth depth) { return depth == ColourDepth::eight ? pair : pair - 1; }

struct Presenter {
    SCREEN* screen = nullptr;
    ColourDepth depth = ColourDepth::mono;
    wchar_t glyphs[256] = {};
    bool unicode = false;  // the locale's character set is UTF-8
    std::uint16_t front[kFrameCells] = {};
    bool frontValid = false;  // false: the next frame is drawn whole
    bool noticeUp = false;     // the notice stands in place of the screen (presenterShowsNotice)
    bool noticeDrawn = false;  // the terminal holds the notice at its present size
    int rows = 0, columns = 0;
    int cursorColumn = 0, cursorRow = 0;
    std::string restoreBytes;
    int outFd = -1;
};
Presenter presenter;

bool charsetIsUtf8() {
    const char* set = nl_langinfo(CODESET);
    return strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0;
}

// UTF-8 from the environment's locale, else C.UTF-8; false when neither is to be had.
bool chooseUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    if (charsetIsUtf8()) return true;
    for (const char* name : {"C.UTF-8", "C.utf8"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr && charsetIsUtf8()) return true;
    }
    std::setlocale(LC_CTYPE, "C");
    return false;
}

// A glyph the locale cannot show one column wide gets its ASCII stand-in, so that the columns
// of the screen never shift.
void buildGlyphs(bool unicode) {
    for (int code = 0; code < 256; ++code) {
        auto c = static_cast<std::uint8_t>(code);
        auto glyph = static_cast<wchar_t>(cp437ToUnicode(c));
        if (!unicode || wcwidth(glyph) != 1) glyph = static_cast<wchar_t>(cp437ToAscii(c));
        presenter.glyphs[code] = glyph;
    }
}

ColourDepth chooseDepth(bool mono) {
    if (mono || !has_colors() || start_color() == ERR) return ColourDepth::mono;
    if (COLORS >= 16 && COLOR_PAIRS > colourPairCount(ColourDepth::sixteen)) return ColourDepth::sixteen;
    if (COLORS >= 8 && COLOR_PAIRS > colourPairCount(ColourDepth::eight)) return ColourDepth::eight;
    return ColourDepth::mono;
}

// The pairs, and light grey on black as the background that ncurses erases with (the first
// clear, the notice, the margin of a larger terminal), so that nothing falls back on pair 0.
void initPairs() {
    for (int pair = 1; pair <= colourPairCount(presenter.depth); ++pair) {
        int foreground = 0, background = 0;
        pairColours(pair, presenter.depth, foreground, background);
        init_pair(static_cast<short>(pair), static_cast<short>(foreground), static_cast<short>(background));
    }
    if (presenter.depth == ColourDepth::mono) return;
    wbkgdset(stdscr, static_cast<chtype>(' ') | static_cast<chtype>(COLOR_PAIR(cellLook(0x07, presenter.depth).pair)));
}

// A terminfo string without its padding marks ("$<5>"), which only tputs would act on.
void appendCapability(std::string& out, const char* name) {
    const char* cap = tigetstr(name);
    if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return;
    for (const char* p = cap; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
}

// The input modes on top of ncurses' raw mode:
// - typed UTF-8 needs all eight bits of every byte (raw mode leaves stripping as it was);
// - Ctrl-C is the break: the terminal sends SIGINT for it, which comes even while the program
//   works without reading input, and keeps the input and output queued (NOFLSH); the other
//   signal keys (Ctrl-\, Ctrl-Z) stay plain keys.
void setInputModes(int fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return;
    modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INPCK);
    modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    modes.c_lflag = (modes.c_lflag & ~static_cast<tcflag_t>(IEXTEN)) | ISIG | NOFLSH;
    modes.c_cc[VINTR] = 3;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(fd, TCSANOW, &modes);
    def_prog_mode();
}

bool tooSmall() { return presenter.rows < kRows || presenter.columns < kColumns; }

void takeTerminalSize() {
    winsize size{};
    if (ioctl(presenter.outFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    presenter.rows = getmaxy(stdscr);
    presenter.columns = getmaxx(stdscr);
    if (tooSmall()) presenter.noticeUp = true;
}

void drawCell(int column, int row, std::uint16_t cell) {
    auto code = static_cast<std::uint8_t>(cell & 0xFF);
    wchar_t text[2] = {presenter.glyphs[code], L'\0'};
    drawGlyph(column, row, text, static_cast<std::uint8_t>(cell >> 8));
}

// The notice's sentences broken between words to fit the terminal's width, so that a narrow
// terminal still reads the whole of "80 x 25"; '_' is a blank that does not break (it keeps a
// size in one piece), and a piece wider than the terminal is cut.
std::vector<std::string> noticeLines(const char* const* sentences, int count, int width) {
    std::vector<std::string> lines;
    auto limit = static_cast<std::size_t>(width > 0 ? width : 1);
    for (int i = 0; i < count; ++i) {
        std::string line;
        const char* word = sentences[i];
        while (*word != '\0') {
            std::size_t length = std::strcspn(word, " ");
            std::string piece(word, length);
            for (char& c : piece) c = c == '_' ? ' ' : c;
            if (!line.empty() && line.size() + 1 + piece.size() > limit) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + piece;
            word += length;
            while (*word == ' ') ++word;
        }
        lines.push_back(line.substr(0, limit));
    }
    return lines;
}

void drawNotice() {
    werase(stdscr);
    char size[64];
    std::snprintf(size, sizeof size, "This one is %d_x_%d.", presenter.columns, presenter.rows);
    const char* sentences[] = {"Zelkor needs a terminal of at least 80_x_25.", size, "Please make it larger."};
    std::vector<std::string> lines = noticeLines(sentences, 3, presenter.columns);
    int top = (presenter.rows - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int row = top + static_cast<int>(i);
        if (row < 0 || row >= presenter.rows) continue;
        int length = static_cast<int>(lines[i].size());
        mvwaddnstr(stdscr, row, (presenter.columns - length) / 2, lines[i].c_str(), length);
    }
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace

CellLook cellLook(std::uint8_t attribute, ColourDepth depth) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    CellLook look;
    look.blink = (attribute & 0x80) != 0;
    switch (depth) {
    case ColourDepth::sixteen:
        look.pair = static_cast<std::int16_t>(pairForIndex(background * 16 + foreground, depth));
        break;
    case ColourDepth::eight: {
        int index = background * 8 + (foreground & 7);
        look.bold = foreground >= 8;
        if (index == kBlackOnBlackIndex) {
            look.blank = !look.bold;
            look.bold = false;
            index = kLightGreyOnBlackIndex;
        }
        look.pair = static_cast<std::int16_t>(pairForIndex(index, depth));
        break;
    }
    case ColourDepth::mono:
        // A dark foreground on light grey is reverse video, so windows and menus stand out;
        // bright foregrounds are bold; blue (1 and 9) is underlined, but not in reverse, which a
        // monochrome adapter never underlines; a foreground equal to its background shows nothing.
        look.bold = foreground >= 8;
        look.reverse = background == 7 && foreground < 8;
        look.underline = !look.reverse && (foreground & 7) == 1;
        look.blank = foreground == background;
        if (look.blank) look.underline = false;
        break;
    }
    return look;
}

int colourPairCount(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::sixteen: return 8 * 16;
    case ColourDepth::eight: return 8 * 8 - 1;  // all but black on black
    case ColourDepth::mono: return 0;
    }
    return 0;
}

void pairColours(int pair, ColourDepth depth, int& foreground, int& background) {
    int index = indexForPair(pair, depth);
    int perBackground = depth == ColourDepth::sixteen ? 16 : 8;
    foreground = cursesColour(index % perBackground);
    background = cursesColour(index / perBackground);
}

std::uint8_t pointerAttribute(std::uint8_t attribute) {
    int foreground = attribute & 0x07;
    int background = (attribute >> 4) & 0x07;
    if (foreground == background) return background == 7 ? 0x07 : 0x70;
    return static_cast<std::uint8_t>((foreground << 4) | background);
}

void composeFrame(const std::uint8_t* screenCells, const FramePointer& pointer,
                  std::uint16_t frame[kFrameCells]) {
    for (int i = 0; i < kFrameCells; ++i) {
        frame[i] = static_cast<std::uint16_t>(screenCells[2 * i] | (screenCells[2 * i + 1] << 8));
    }
    if (!pointer.shown || pointer.column < 1 || pointer.column > kColumns || pointer.row < 1 ||
        pointer.row > kRows) {
        return;
    }
    std::uint16_t& cell = frame[(pointer.row - 1) * kColumns + (pointer.column - 1)];
    cell = static_cast<std::uint16_t>((cell & 0xFF) | (pointerAttribute(static_cast<std::uint8_t>(cell >> 8)) << 8));
}

bool openPresenter(std::FILE* out, std::FILE* in, const PresenterOptions& options, std::string& error) {
    if (presenter.screen != nullptr) closePresenter();
    bool unicode = chooseUtf8Locale();
    const char* name = options.terminal != nullptr ? options.terminal : std::getenv("TERM");
    if (name == nullptr || *name == '\0') {
        error = "the terminal type is not known (TERM is not set)";
        return false;
    }
    SCREEN* screen = newterm(name, out, in);
    if (screen == nullptr) {
        error = std::string("the terminal type '") + name + "' is not known";
        return false;
    }
    set_term(screen);
    const char* cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<const char*>(-1)) {
        endwin();
        delscreen(screen);
        error = std::string("the terminal type '") + name + "' cannot place the cursor";
        return false;
    }
    presenter = Presenter{};
    presenter.screen = screen;
    presenter.outFd = fileno(out);
    presenter.unicode = unicode;
    buildGlyphs(unicode);
    raw();
    noecho();
    nonl();
    setInputModes(fileno(in));
    typeahead(-1);  // our own reader takes the input; ncurses must not cut frames short for it
    presenter.depth = chooseDepth(options.mono);
    initPairs();
    appendCapability(presenter.restoreBytes, "sgr0");
    appendCapability(presenter.restoreBytes, "rmkx");
    appendCapability(presenter.restoreBytes, "cnorm");
    appendCapability(presenter.restoreBytes, "rmcup");
    takeTerminalSize();
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
    return true;
}

bool beginFrame() {
    if (presenter.screen == nullptr) return false;
    if (tooSmall()) {
        if (!presenter.noticeDrawn) drawNotice();
        presenter.noticeDrawn = presenter.noticeUp = true;
        presenter.frontValid = false;
        return false;
    }
    if (presenter.noticeUp || !presenter.frontValid) {
        werase(stdscr);  // what the notice or an earlier size left beside the screen goes
        presenter.noticeDrawn = presenter.noticeUp = false;
        curs_set(1);
    }
    return true;
}

bool frameIsWhole() { return !presenter.frontValid; }

bool terminalShowsUnicode() { return presenter.unicode; }

void drawGlyph(int column, int row, const wchar_t* text, std::uint8_t attribute) {
    CellLook look = cellLook(attribute, presenter.depth);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.underline) attrs |= A_UNDERLINE;
    if (look.reverse) attrs |= A_REVERSE;
    static const wchar_t kBlank[2] = {L' ', L'\0'};
    cchar_t shown;
    setcchar(&shown, look.blank ? kBlank : text, attrs, look.pair, nullptr);
    mvwadd_wch(stdscr, row, column, &shown);
}

void finishFrame(bool changed, int cursorColumn, int cursorRow) {
    presenter.frontValid = true;
    if (!changed && cursorColumn == presenter.cursorColumn && cursorRow == presenter.cursorRow) return;
    presenter.cursorColumn = cursorColumn;
    presenter.cursorRow = cursorRow;
    wmove(stdscr, cursorRow - 1, cursorColumn - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

void presentFrame(const std::uint8_t* screenCells, int cursorColumn, int cursorRow,
                  const FramePointer& pointer) {
    if (!beginFrame()) return;
    std::uint16_t back[kFrameCells];
    composeFrame(screenCells, pointer, back);
    bool changed = frameIsWhole();
    for (int i = 0; i < kFrameCells; ++i) {
        if (!frameIsWhole() && back[i] == presenter.front[i]) continue;
        drawCell(i % kColumns, i / kColumns, back[i]);
        presenter.front[i] = back[i];
        changed = true;
    }
    finishFrame(changed, cursorColumn, cursorRow);
}

void presenterResized() {
    if (presenter.screen == nullptr) return;
    takeTerminalSize();
    clearok(curscr, TRUE);  // what the terminal holds after a resize is not known
    presenter.frontValid = false;
    presenter.noticeDrawn = false;
}

void presenterResumed() {
    if (presenter.screen == nullptr) return;
    reset_prog_mode();
    presenterResized();
}

bool presenterShowsNotice() { return presenter.screen != nullptr && presenter.noticeUp; }

void presenterBell() {
    if (presenter.screen != nullptr) beep();
}

std::string presenterRestoreBytes() { return presenter.restoreBytes; }

void closePresenter() {
    if (presenter.screen == nullptr) return;
    curs_set(1);
    endwin();
    delscreen(presenter.screen);
    presenter.screen = nullptr;
}

}  // namespace zelkor::platform
