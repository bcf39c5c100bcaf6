#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "console/terminal_device.h"
#include "console/terminal_profile.h"
#include "console/terminal_signals.h"

// The terminal device's side of the window's size: what it is, asking a short window to
// grow (and giving the size back at the end), and the notice while it is too small.

namespace {
constexpr char ClearTerminal[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";  // default colours first: the clear uses them
}  // namespace

void TerminalDevice::QuerySize() {
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    } else {  // not a terminal, or one that does not say: take it for a PC screen
        columns_ = ScreenColumns;
        rows_ = ScreenRows;
    }
    if (manage_) {
        signalShared.terminalRows = rows_;
        signalShared.terminalColumns = columns_;
    }
}

// Most terminals open at 80 x 24, one row short, and many grow when asked (CSI 8 t). A
// multiplexer's pane cannot: the request would only resize its outer window, if anything.
// The columns are never asked to shrink.
void TerminalDevice::AskForWholeScreen() {
    if (!signalShared.outputIsTerminal || ActiveProfile().multiplexer) return;
    if (columns_ >= ScreenColumns && rows_ >= ScreenRows) return;
    const int oldColumns = columns_;
    const int oldRows = rows_;
    Append("\x1b[8;");
    AppendNumber(rows_ > ScreenRows ? rows_ : ScreenRows);
    Append(";");
    AppendNumber(columns_ > ScreenColumns ? columns_ : ScreenColumns);
    Append("t");
    Flush();
    // The terminal answers with a resize, if at all; SIGWINCH wakes the wait.
    const std::int64_t end = NowMs() + resizeWaitMs_;
    for (std::int64_t left = resizeWaitMs_; left > 0; left = end - NowMs()) {
        pollfd wake{wakeRead_, POLLIN, 0};
        if (poll(&wake, wakeRead_ >= 0 ? 1 : 0, static_cast<int>(left)) > 0) {
            char drain[64];
            while (read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (signalShared.resized == 0) continue;
        signalShared.resized = 0;
        QuerySize();
        if (columns_ >= ScreenColumns && rows_ >= ScreenRows) break;
    }
    QuerySize();  // also a resize whose signal has not come yet
    if (columns_ == oldColumns && rows_ == oldRows) return;
    char* out = signalShared.giveBack;
    int length = 0;
    auto add = [&](const char* text) {
        while (*text != '\0') out[length++] = *text++;
    };
    add("\x1b[8;");
    length += FormatNumber(out + length, oldRows);
    add(";");
    length += FormatNumber(out + length, oldColumns);
    add("t");
    signalShared.giveBackLength = length;
    signalShared.grantedColumns = columns_;
    signalShared.grantedRows = rows_;
    signalShared.givenBack = 0;
    signalShared.giveBackWanted = 1;
}

void TerminalDevice::ShowSizeNotice() {
    if (noticeColumns_ == columns_ && noticeRows_ == rows_) return;
    noticeColumns_ = columns_;
    noticeRows_ = rows_;
    encoder_.ForgetPicture();
    // Once the program has had a key, records may be in memory: no key may end it here.
    const char* leave = keysHanded_ ? "Lunavue carries on when the window is large enough; nothing is lost, and "
                                      "keys typed meanwhile are ignored."
                                    : "Press Q or Escape to leave Lunavue.";
    // \n ends a paragraph; \x01 is a blank that does not break a size apart.
    char text[400];
    int length = std::snprintf(text, sizeof text,
                               "Lunavue needs a window of at least %d\x01x\x01%d characters (%d\x01x\x01%d also "
                               "works); this one is %d\x01x\x01%d.\nPlease make the window larger. In tmux or GNU "
                               "screen, make the pane larger or zoom it (tmux: the prefix key, then z).\n%s",
                               ScreenColumns, ScreenRows, MinimumColumns, MinimumRows, columns_, rows_, leave);
    if (length >= static_cast<int>(sizeof text)) length = static_cast<int>(sizeof text) - 1;
    Append(ClearTerminal);
    // Broken at blanks to the terminal's width, so no word is split by the wrap.
    int column = 0;
    int wordStart = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != ' ' && text[i] != '\n') continue;
        int word = i - wordStart;
        if (column > 0 && column + 1 + word > columns_) {
            Append("\r\n");
            column = 0;
        } else if (column > 0) {
            Append(" ");
            ++column;
        }
        for (int k = wordStart; k < i; ++k) Append(text[k] == '\x01' ? " " : text + k, 1);
        column += word;
        if (i < length && text[i] == '\n') {
            Append("\r\n");
            column = 0;
        }
        wordStart = i + 1;
    }
    Flush();
    if (manage_) signalShared.leaveRow = 0;
}

// Keys typed at the size notice were meant for a screen the user could not see: they are
// dropped, never replayed when the window grows. Before the program has had any key, Q
// or Escape leaves (nothing can be lost yet).
void TerminalDevice::TakeNoticeKeys() {
    while (!pending_.Empty()) {
        unsigned char code = pending_.Pop();
        if (code == 0) {  // an extended key: its scan code is no letter
            if (!pending_.Empty()) pending_.Pop();
            continue;
        }
        if (!keysHanded_ && (code == 'Q' || code == 'q' || code == 27)) EndProgram(0);
    }
}

TerminalSize TerminalDevice::Size() {
    TerminalSize size{columns_, rows_, 0, 0};
    winsize window{};
    if (ioctl(outputFd_, TIOCGWINSZ, &window) == 0) {
        size.pixelWidth = window.ws_xpixel;
        size.pixelHeight = window.ws_ypixel;
    }
    return size;
}
