#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/reply_collector.h"
#include "console/terminal_device.h"
#include "console/terminal_profile.h"
#include "console/terminal_signals.h"

// The terminal device's side of the window's size: what it is, asking a short window to
// grow (and giving the size back at the end), and the notice while it is too small.

namespace {
constexpr int ReadChunk = 4096;
constexpr char ClearTerminal[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";  // default colours first: the clear uses them

// What makes the window larger where the program runs. A multiplexer's pane is only as
// large as the terminal window around it allows, less its status line; zooming a pane
// makes it the size of the window, no larger.
const char* GrowthAdvice(const TerminalProfile& profile) {
    if (profile.tmux)
        return "In tmux, make the terminal window larger, or this pane: zoom it (the prefix key, then z) or resize "
               "it (the prefix key, then :resize-pane -y 25). The status line takes a row of its own (the prefix "
               "key, then :set status off gives it back).";
    if (profile.multiplexer)
        return "In GNU screen, make the terminal window larger; in a split window, make this region taller (the "
               "command key, then :resize 25) or keep it alone (the command key, then Q).";
    if (profile.linuxConsole) return "On the Linux console, a smaller font gives more rows (setfont).";
    return "Please make the terminal window larger.";
}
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
    if (growth_ == Growth::KeepSize || !signalShared.outputIsTerminal || ActiveProfile().multiplexer) return;
    if (columns_ >= ScreenColumns && rows_ >= ScreenRows) return;
    const int oldColumns = columns_;
    const int oldRows = rows_;
    const int wantedColumns = columns_ > ScreenColumns ? columns_ : ScreenColumns;
    const int wantedRows = rows_ > ScreenRows ? rows_ : ScreenRows;
    Append("\x1b[8;");
    AppendNumber(wantedRows);
    Append(";");
    AppendNumber(wantedColumns);
    Append("t");
    // A terminal takes what it is sent in order, so its answers to questions sent after
    // the request come once it has grown, or once it has let the request go: the size of
    // its text area, and the device attributes, which every terminal answers.
    Append("\x1b[18t\x1b[c");
    Flush();
    const std::int64_t asked = NowMs();
    AwaitGrowth(wantedColumns, wantedRows);
    QuerySize();  // also a resize whose signal has not come yet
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
    signalShared.givenBack = 0;
    signalShared.giveBackWanted = 0;
    lateGrowthDueMs_ = 0;
    if (columns_ != oldColumns || rows_ != oldRows) {
        KeepGrowth();
        return;
    }
    // Some terminals answer at once and grow a little later, once the window system has
    // resized their window. A window that gets the size asked for as long as a terminal
    // that answers nothing would have been waited for got it from us; later, it was the
    // user who resized it.
    lateGrowthDueMs_ = asked + resizeWaitMs_;
    wantedColumns_ = wantedColumns;
    wantedRows_ = wantedRows;
}

// The window has the size we asked for: it is given its own size back at the end.
void TerminalDevice::KeepGrowth() {
    signalShared.grantedColumns = columns_;
    signalShared.grantedRows = rows_;
    signalShared.giveBackWanted = 1;
}

void TerminalDevice::TakeLateGrowth() {
    if (lateGrowthDueMs_ == 0) return;
    if (NowMs() >= lateGrowthDueMs_) {
        lateGrowthDueMs_ = 0;
    } else if (columns_ == wantedColumns_ && rows_ == wantedRows_) {
        lateGrowthDueMs_ = 0;
        KeepGrowth();
    }
}

// Until the window has the size asked for, or the terminal's answers say it will not
// get it, or, from a terminal that answers nothing, until the wait is over. The answers
// are kept from the keys; what is typed meanwhile goes to the decoder as ever.
void TerminalDevice::AwaitGrowth(int columns, int rows) {
    ReplyCollector collector;
    std::string keys;
    auto takeKeys = [&] {
        if (!keys.empty())
            decoder_.Feed(reinterpret_cast<const unsigned char*>(keys.data()), keys.size(), DecoderNow(), pending_);
        keys.clear();
    };
    const std::int64_t end = NowMs() + resizeWaitMs_;
    for (;;) {
        std::int64_t left = end - NowMs();
        // An answer on its way is read to its end, or its tail would come out as keys.
        if (left <= 0 && collector.Holding()) left = end + KeyDecoder::EscapeDelayMs - NowMs();
        if (left <= 0 || inputEnded_) break;
        if (signalShared.resized != 0) {
            signalShared.resized = 0;
            QuerySize();
        }
        if (columns_ >= columns && rows_ >= rows) break;
        if (collector.Complete()) {
            QuerySize();  // the resize may be in before its signal
            if (columns_ >= columns && rows_ >= rows) break;
            // Told of the new size, the window is only waiting for its signal.
            if (collector.ReportedColumns() < columns || collector.ReportedRows() < rows) break;
        }
        pollfd fds[2];
        int count = 0;
        if (wakeRead_ >= 0) fds[count++] = pollfd{wakeRead_, POLLIN, 0};
        int inputSlot = -1;
        if (!inputEnded_ && pending_.Size() < MostPendingKeys) {
            inputSlot = count;
            fds[count++] = pollfd{inputFd_, POLLIN, 0};
        }
        const int ready = poll(fds, static_cast<nfds_t>(count), static_cast<int>(left));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (wakeRead_ >= 0 && (fds[0].revents & POLLIN) != 0) {
            char drain[64];
            while (read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (inputSlot < 0 || fds[inputSlot].revents == 0) continue;
        unsigned char buffer[ReadChunk];
        const ssize_t got = read(inputFd_, buffer, sizeof buffer);
        if (got > 0) {
            collector.Feed(buffer, static_cast<size_t>(got), keys);
            takeKeys();
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            inputEnded_ = true;
        }
    }
    collector.Finish(keys);
    takeKeys();
    if (inputEnded_) decoder_.Flush(pending_);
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
    char need[160];
    if (graphicsScreen_)  // laid out for the window it opened in
        std::snprintf(need, sizeof need, "Lunavue needs a window of %d\x01x\x01%d characters for this screen",
                      graphicsColumns_, graphicsRows_);
    else if (columns_ < MinimumColumns || rows_ < MinimumRows)
        std::snprintf(need, sizeof need,
                      "Lunavue needs a window of at least %d\x01x\x01%d characters (%d\x01x\x01%d also works, and "
                      "%d\x01x\x01%d for most screens)",
                      ScreenColumns, ScreenRows, ScreenColumns, ScreenRows - 1, MinimumColumns, MinimumRows);
    else  // a short window, and a screen with too few blank rows to leave out
        std::snprintf(need, sizeof need,
                      "Lunavue needs a window of %d\x01x\x01%d characters for this screen (%d\x01x\x01%d also works)",
                      ScreenColumns, ScreenRows, ScreenColumns, ScreenRows - 1);
    char text[800];
    int length = std::snprintf(text, sizeof text, "%s; this one is %d\x01x\x01%d.\n%s\n%s", need, columns_, rows_,
                               GrowthAdvice(ActiveProfile()), leave);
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
