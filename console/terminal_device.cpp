#include "console/terminal_device.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/graphics/terminal_replies.h"
#include "console/terminal_profile.h"

namespace {

// ---------------------------------------------------------------------------------------
// What the device sends.
constexpr char ClearTerminal[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";  // default colours first: the clear uses them
constexpr char ResetAttributes[] = "\x1b[0m";
constexpr char ShowCursor[] = "\x1b[?25h";
constexpr char EnterAlternate[] = "\x1b[?1049h";
constexpr char LeaveAlternate[] = "\x1b[?1049l";

constexpr int PollChunk = 4096;

std::int64_t NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// ---------------------------------------------------------------------------------------
// What the signal handlers may touch. Written by the device before the handlers go in;
// the handlers only read it, set flags and write bytes.
struct SignalShared {
    volatile sig_atomic_t rawWanted = 0;  // the terminal is in raw mode and must be restored
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;
    volatile sig_atomic_t leaveRow = 0;  // row below the last used one; 0 before any present
    volatile sig_atomic_t terminalRows = 25;
    volatile sig_atomic_t terminalColumns = 80;
    // Set when our request changed the window's size: the bytes that give the old size back,
    // and the size the window got, which it must still have (else the user resized it).
    volatile sig_atomic_t giveBackWanted = 0;
    volatile sig_atomic_t givenBack = 0;  // given back on a stop: asked for again on continue
    // On the terminal's alternate screen: left whenever the terminal is handed back, and
    // entered again on a return from the background.
    volatile sig_atomic_t alternateScreen = 0;
    int grantedColumns = 0;
    int grantedRows = 0;
    char giveBack[32] = {};
    int giveBackLength = 0;
    int ttyFd = -1;
    int outputFd = -1;
    bool outputIsTerminal = false;
    int wakeFd = -1;
    termios saved{};
    termios raw{};
};
SignalShared shared;

constexpr int FatalSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE};
constexpr int FatalCount = sizeof FatalSignals / sizeof FatalSignals[0];
struct sigaction previousFatal[FatalCount];
struct sigaction previousStop, previousContinue, previousResize;

// Async-signal-safe: formats a small positive number without the library.
int FormatNumber(char* out, int value) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 12);
    for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

void WriteQuietly(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Default colours, a visible cursor, and the cursor below the screen's last used row so
// that the shell's prompt does not land inside it. Async-signal-safe.
void WriteLeaveSequence() {
    if (!shared.outputIsTerminal) return;
    char buffer[64];
    int length = 0;
    auto add = [&](const char* text) {
        while (*text != '\0') buffer[length++] = *text++;
    };
    add(ResetAttributes);
    add(ShowCursor);
    int row = shared.leaveRow;
    if (row > 0) {
        int rows = shared.terminalRows;
        add("\x1b[");
        length += FormatNumber(buffer + length, row <= rows ? row : rows);
        add(";1H");
        if (row > rows) add("\r\n");
    }
    if (shared.alternateScreen) add(LeaveAlternate);
    WriteQuietly(shared.outputFd, buffer, static_cast<size_t>(length));
}

// After the leave sequence, whose row is meant for the window as it is now.
// Async-signal-safe.
void GiveSizeBack() {
    if (!shared.giveBackWanted) return;
    shared.giveBackWanted = 0;
    if (shared.terminalColumns != shared.grantedColumns || shared.terminalRows != shared.grantedRows) return;
    WriteQuietly(shared.outputFd, shared.giveBack, static_cast<size_t>(shared.giveBackLength));
    shared.givenBack = 1;
}

void RestoreTerminalForSignal() {
    if (shared.rawWanted) tcsetattr(shared.ttyFd, TCSANOW, &shared.saved);
    WriteLeaveSequence();
    GiveSizeBack();
}

void Wake() {
    if (shared.wakeFd < 0) return;
    char byte = 0;
    ssize_t ignored = write(shared.wakeFd, &byte, 1);  // a full pipe already wakes the wait
    (void)ignored;
}

void OnFatalSignal(int signalNumber) {
    RestoreTerminalForSignal();
    // SA_RESETHAND put the default action back; unblock and raise to die of the signal.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
}

void OnStop(int) {
    int savedErrno = errno;
    RestoreTerminalForSignal();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours;
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // the process stops here; SIGCONT resumes it (see OnContinue)
    sigaction(SIGTSTP, &ours, nullptr);
    errno = savedErrno;
}

void OnContinue(int) {
    int savedErrno = errno;
    if (shared.rawWanted) tcsetattr(shared.ttyFd, TCSANOW, &shared.raw);
    shared.continued = 1;
    Wake();
    errno = savedErrno;
}

void OnResize(int) {
    int savedErrno = errno;
    shared.resized = 1;
    Wake();
    errno = savedErrno;
}

void RestoreAtExit() {
    if (shared.rawWanted) {
        shared.rawWanted = 0;
        tcsetattr(shared.ttyFd, TCSADRAIN, &shared.saved);
        WriteLeaveSequence();
    }
    GiveSizeBack();
}

void Install(int signalNumber, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, previous);
}

int LastUsedRow(const ScreenModel& model) {
    for (int row = ScreenRows; row >= 1; --row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            const Cell& cell = model.At(column, row);
            if ((cell.ch != ' ' && cell.ch != 0) || cell.background != 0) return row;
        }
    return 0;
}

// Any cell but a blank on black in normal intensity.
bool RowHoldsAnything(const ScreenModel& model, int row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
        const Cell& cell = model.At(column, row);
        if ((cell.ch != ' ' && cell.ch != 0) || cell.background != 0 || cell.bright) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
bool RawModeGuard::Enter(int fd) {
    if (active_ || !isatty(fd)) return false;
    termios saved;
    if (tcgetattr(fd, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    shared.ttyFd = fd;
    shared.saved = saved;
    shared.raw = raw;
    static bool backstopRegistered = false;
    if (!backstopRegistered) {
        std::atexit(RestoreAtExit);
        backstopRegistered = true;
    }
    shared.rawWanted = 1;  // before the change, so a signal meanwhile still restores
    if (tcsetattr(fd, TCSADRAIN, &raw) != 0) {
        shared.rawWanted = 0;
        return false;
    }
    active_ = true;
    fd_ = fd;
    return true;
}

void RawModeGuard::Restore() {
    if (!active_) return;
    active_ = false;
    shared.rawWanted = 0;
    tcsetattr(fd_, TCSADRAIN, &shared.saved);
}

// ---------------------------------------------------------------------------------------
TerminalDevice::TerminalDevice() : TerminalDevice(STDIN_FILENO, STDOUT_FILENO, true) {}

TerminalDevice::TerminalDevice(int inputFd, int outputFd, bool manageTerminal, int resizeWaitMs)
    : inputFd_(inputFd), outputFd_(outputFd), manage_(manageTerminal), resizeWaitMs_(resizeWaitMs) {
    // Without the pipe a signal still ends the wait, by interrupting poll.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
    QuerySize();
    ReadLineDiscipline();
    UseProfile(ActiveProfile());
    if (!manage_) return;
    shared.outputFd = outputFd_;
    shared.outputIsTerminal = isatty(outputFd_) != 0;
    shared.terminalRows = rows_;
    shared.wakeFd = wakeWrite_;
    shared.leaveRow = 0;
    if (!raw_.Enter(inputFd_) && isatty(inputFd_)) {
        // Keys still arrive, only echoed and by lines: say why instead of looking broken.
        std::fprintf(stderr, "Lunavue: the terminal cannot be set up for single keys: %s\n", std::strerror(errno));
    }
    for (int i = 0; i < FatalCount; ++i) Install(FatalSignals[i], OnFatalSignal, SA_RESETHAND, &previousFatal[i]);
    Install(SIGCONT, OnContinue, SA_RESTART, &previousContinue);
    Install(SIGWINCH, OnResize, SA_RESTART, &previousResize);
    // Without raw mode the shell's own stop is right; with it the terminal is handed back first.
    stopHandlerInstalled_ = raw_.Active();
    if (stopHandlerInstalled_) Install(SIGTSTP, OnStop, SA_RESTART, &previousStop);
    signalsInstalled_ = true;
    AskForWholeScreen();
}

TerminalDevice::~TerminalDevice() {
    if (signalsInstalled_) {
        for (int i = 0; i < FatalCount; ++i) sigaction(FatalSignals[i], &previousFatal[i], nullptr);
        sigaction(SIGCONT, &previousContinue, nullptr);
        sigaction(SIGWINCH, &previousResize, nullptr);
        if (stopHandlerInstalled_) sigaction(SIGTSTP, &previousStop, nullptr);
        shared.wakeFd = -1;
    }
    LeaveAlternateScreen();
    if (manage_) GiveSizeBack();
    raw_.Restore();
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
}

void TerminalDevice::UseProfile(const TerminalProfile& profile) {
    decoder_.UseSingleByteText(profile.utf8 ? nullptr : &CharsetNamed(profile.charset, profile.utf8).TypedBytes());
    encoder_.UseProfile(profile);
    backgroundErase_ = profile.backgroundErase;
}

void TerminalDevice::ReadLineDiscipline() {
    lineFeedReturns_ = false;
    carriageReturns_ = true;
    termios settings{};
    if (!isatty(outputFd_) || tcgetattr(outputFd_, &settings) != 0 || (settings.c_oflag & OPOST) == 0) return;
    lineFeedReturns_ = (settings.c_oflag & ONLCR) != 0;
    carriageReturns_ = (settings.c_oflag & (OCRNL | ONOCR)) == 0;
}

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
        shared.terminalRows = rows_;
        shared.terminalColumns = columns_;
    }
}

// Most terminals open at 80 x 24, one row short, and many grow when asked (CSI 8 t). A
// multiplexer's pane cannot: the request would only resize its outer window, if anything.
// The columns are never asked to shrink.
void TerminalDevice::AskForWholeScreen() {
    if (!shared.outputIsTerminal || ActiveProfile().multiplexer) return;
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
        if (shared.resized == 0) continue;
        shared.resized = 0;
        QuerySize();
        if (columns_ >= ScreenColumns && rows_ >= ScreenRows) break;
    }
    QuerySize();  // also a resize whose signal has not come yet
    if (columns_ == oldColumns && rows_ == oldRows) return;
    char* out = shared.giveBack;
    int length = 0;
    auto add = [&](const char* text) {
        while (*text != '\0') out[length++] = *text++;
    };
    add("\x1b[8;");
    length += FormatNumber(out + length, oldRows);
    add(";");
    length += FormatNumber(out + length, oldColumns);
    add("t");
    shared.giveBackLength = length;
    shared.grantedColumns = columns_;
    shared.grantedRows = rows_;
    shared.givenBack = 0;
    shared.giveBackWanted = 1;
}

// A resize or a return from the background: the terminal's picture is unknown now.
bool TerminalDevice::TakeSignalFlags() {
    if (!manage_ || (shared.resized == 0 && shared.continued == 0)) return false;
    const bool continued = shared.continued != 0;
    const bool askAgain = continued && shared.givenBack != 0;  // the stop gave the size back
    if (continued) showCursor_ = true;
    shared.resized = 0;
    shared.continued = 0;
    QuerySize();
    ReadLineDiscipline();  // the shell may have changed it while we were stopped
    if (askAgain) {
        shared.givenBack = 0;
        AskForWholeScreen();
    }
    if (continued && shared.alternateScreen) Append(EnterAlternate);
    encoder_.ForgetPicture();
    noticeColumns_ = -1;
    screenChanged_ = true;
    return true;
}

void TerminalDevice::RepaintAfterSignal() {
    if (TakeSignalFlags() && haveModel_) Present(lastModel_);
}

// ---------------------------------------------------------------------------------------
// Output.

void TerminalDevice::Append(const char* bytes, int length) {
    if (outputLength_ + length > OutputCapacity) Flush();
    std::memcpy(output_ + outputLength_, bytes, static_cast<size_t>(length));
    outputLength_ += length;
}

void TerminalDevice::Append(const char* text) { Append(text, static_cast<int>(std::strlen(text))); }

void TerminalDevice::AppendNumber(int value) {
    char digits[12];
    Append(digits, FormatNumber(digits, value));
}

void TerminalDevice::Flush() {
    const char* next = output_;
    int left = outputLength_;
    outputLength_ = 0;
    while (left > 0 && !outputBroken_) {
        ssize_t written = write(outputFd_, next, static_cast<size_t>(left));
        if (written > 0) {
            bytesWritten_ += written;
            next += written;
            left -= static_cast<int>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out{outputFd_, POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            outputBroken_ = true;  // the terminal is gone; the input side will notice the end
        }
    }
}

void TerminalDevice::Present(const ScreenModel& model) {
    if (&model != &lastModel_) lastModel_ = model;
    haveModel_ = true;
    if (graphicsScreen_) {  // the graphics screen owns the terminal now
        TakeSignalFlags();
        return;
    }
    TakeSignalFlags();
    if (TooSmall()) {
        ShowSizeNotice();
        return;
    }
    const bool full = !encoder_.PictureKnown();
    // The view is chosen afresh each time; the front grid holds the terminal's rows, so a
    // change of view sends just the cells that then differ.
    const int viewRows = rows_ < ScreenRows ? rows_ : ScreenRows;
    viewTop_ = viewRows < ScreenRows && RowHoldsAnything(model, ScreenRows) ? ScreenRows - viewRows : 0;
    int cursorRow = model.CursorRow() - viewTop_;  // outside the view: its nearest row
    cursorRow = cursorRow < 1 ? 1 : cursorRow > viewRows ? viewRows : cursorRow;
    encoder_.UseTraits(TerminalTraits{columns_, rows_, backgroundErase_, lineFeedReturns_, carriageReturns_});
    encoded_.clear();
    encoder_.Encode(model, viewTop_, viewRows, model.CursorColumn(), cursorRow, encoded_);
    if (full && showCursor_) encoded_ += ShowCursor;
    showCursor_ = false;
    for (size_t at = 0; at < encoded_.size(); at += OutputCapacity) {
        const size_t length = encoded_.size() - at < OutputCapacity ? encoded_.size() - at : OutputCapacity;
        Append(encoded_.data() + at, static_cast<int>(length));
    }
    Flush();
    if (manage_) shared.leaveRow = LeaveRow(model);
}

// Below the last used row of the model, in the terminal's rows.
int TerminalDevice::LeaveRow(const ScreenModel& model) const {
    int row = LastUsedRow(model) + 1 - viewTop_;
    return row < 1 ? 1 : row;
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
    if (manage_) shared.leaveRow = 0;
}

// ---------------------------------------------------------------------------------------
// Input.

void TerminalDevice::ReadInput() {
    unsigned char buffer[PollChunk];
    ssize_t count = read(inputFd_, buffer, sizeof buffer);
    if (count > 0) {
        decoder_.Feed(buffer, static_cast<size_t>(count), DecoderNow(), pending_);
        return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of the piped keys, a closed terminal (EIO) or a hang-up: no key will come again.
    inputEnded_ = true;
    decoder_.Flush(pending_);
}

// The decoder's clock: the steady clock less the time input had to wait for the program.
std::int64_t TerminalDevice::DecoderNow() const { return NowMs() - heldBackMs_; }

bool TerminalDevice::InputWaiting() {
    if (inputEnded_) return false;
    pollfd input{inputFd_, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
}

void TerminalDevice::PollOnce(int waitMs) {
    // Keys are read only as fast as the program takes them; the rest waits in the
    // terminal, which holds back whoever types or pastes, so nothing is ever dropped.
    bool room = pending_.Size() < MostPendingKeys;
    std::int64_t start = NowMs();
    int wait = waitMs;
    int due = decoder_.MsUntilDue(DecoderNow());
    // While input is held back a due start is judged after the wait, never by a wait of
    // no time, which would only spin.
    if (due >= 0 && (room || due > 0) && (wait < 0 || due < wait)) wait = due;
    pollfd fds[2];
    int count = 0;
    if (wakeRead_ >= 0) fds[count++] = pollfd{wakeRead_, POLLIN, 0};
    int inputSlot = -1;
    if (!inputEnded_ && room) {
        inputSlot = count;
        fds[count++] = pollfd{inputFd_, POLLIN, 0};
    }
    int ready = poll(fds, static_cast<nfds_t>(count), wait);
    if (ready < 0 && errno != EINTR) {  // cannot wait any more: treat it as the end of input
        inputEnded_ = true;
        decoder_.Flush(pending_);
        return;
    }
    if (ready > 0 && wakeRead_ >= 0 && (fds[0].revents & POLLIN) != 0) {
        char drain[64];
        while (read(wakeRead_, drain, sizeof drain) > 0) {
        }
    }
    RepaintAfterSignal();
    if (ready > 0 && inputSlot >= 0 && fds[inputSlot].revents != 0) ReadInput();
    // What completes a held start may be among the bytes left waiting: for the decoder
    // that wait did not pass, or the held start would come out as keys of its own.
    if (!room && InputWaiting()) heldBackMs_ += NowMs() - start;
    decoder_.Expire(DecoderNow(), pending_);
    if (TooSmall() && !graphicsScreen_) TakeNoticeKeys();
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

// Hands decoded keys to the console, unless the terminal is too small to show what they
// would act on.
bool TerminalDevice::DeliverPending(KeyQueue& keys) {
    if (pending_.Empty() || (TooSmall() && !graphicsScreen_)) return false;
    keysHanded_ = true;
    while (!pending_.Empty()) {
        unsigned char code = pending_.Pop();
        if (code == 0 && !pending_.Empty())
            keys.PushExtended(pending_.Pop());
        else
            keys.Push(code);
    }
    return true;
}

void TerminalDevice::WaitForKeys(int timeoutMs, KeyQueue& keys) {
    std::int64_t start = NowMs();
    for (bool first = true;; first = false) {
        if (DeliverPending(keys)) return;
        if (inputEnded_ && pending_.Empty()) EndProgram(0);
        // The graphics screen draws its picture again itself: the wait is over for it.
        if (graphicsScreen_ && screenChanged_) return;
        int wait = -1;
        if (timeoutMs >= 0) {  // even a zero timeout takes in what is there already
            std::int64_t left = start + timeoutMs - NowMs();
            if (left <= 0 && !first) return;
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        PollOnce(wait);
    }
}

void TerminalDevice::Sleep(int milliseconds) {
    std::int64_t end = NowMs() + milliseconds;
    for (;;) {
        std::int64_t left = end - NowMs();
        if (left <= 0) return;
        PollOnce(static_cast<int>(left));
    }
}

void TerminalDevice::EndProgram(int exitCode) {
    if (graphicsScreen_) EndGraphicsScreen();  // input ended under the graph: the text screen comes back
    if (haveModel_) Present(lastModel_);
    Append(ResetAttributes);  // first, so that a scroll below fills with default colours
    if (TooSmall()) {
        Append("\r\n");
    } else {
        int row = haveModel_ ? LeaveRow(lastModel_) : 1;
        Append("\x1b[");
        AppendNumber(row <= rows_ ? row : rows_);
        Append(";1H");
        if (row > rows_) Append("\r\n");
    }
    Append(ShowCursor);
    Flush();
    LeaveAlternateScreen();
    if (manage_) GiveSizeBack();
    raw_.Restore();
    if (endHook_ != nullptr) endHook_(exitCode);
    std::exit(exitCode);
}

// ---------------------------------------------------------------------------------------
// The graphics screen's side of the terminal.

bool TerminalDevice::IsTerminal() { return isatty(inputFd_) == 1 && isatty(outputFd_) == 1; }

void TerminalDevice::Write(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size(); at += OutputCapacity) {
        size_t length = bytes.size() - at < OutputCapacity ? bytes.size() - at : OutputCapacity;
        Append(bytes.data() + at, static_cast<int>(length));
    }
    Flush();
    // What the terminal's cursor and attributes are now is the graphics screen's business.
    encoder_.ForgetCursorAndPen();
}

std::string TerminalDevice::Query(std::string_view request, int timeoutMs) {
    Write(request);
    ReplyCollector collector;
    std::string keys;
    std::int64_t end = NowMs() + timeoutMs;
    bool ended = false;
    while (!collector.Complete() && !inputEnded_) {
        std::int64_t left = end - NowMs();
        if (left <= 0) break;
        pollfd input{inputFd_, POLLIN, 0};
        int ready = poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        unsigned char buffer[PollChunk];
        ssize_t count = read(inputFd_, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) {
            ended = true;
            break;
        }
        collector.Feed(buffer, static_cast<size_t>(count), keys);
    }
    collector.Finish(keys);
    if (!keys.empty())
        decoder_.Feed(reinterpret_cast<const unsigned char*>(keys.data()), keys.size(), DecoderNow(), pending_);
    if (ended) {
        inputEnded_ = true;
        decoder_.Flush(pending_);
    }
    return collector.Replies();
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

void TerminalDevice::BeginGraphicsScreen() {
    Flush();
    showCursor_ = true;
    graphicsScreen_ = true;
    screenChanged_ = false;
}

void TerminalDevice::EndGraphicsScreen() {
    graphicsScreen_ = false;
    encoder_.ForgetPicture();  // the next present draws the whole text screen again
    noticeColumns_ = -1;
}

void TerminalDevice::EnterAlternateScreen() {
    if (!manage_ || !shared.outputIsTerminal || shared.alternateScreen) return;
    Append(EnterAlternate);
    Flush();
    shared.alternateScreen = 1;
}

void TerminalDevice::LeaveAlternateScreen() {
    if (!shared.alternateScreen) return;
    shared.alternateScreen = 0;
    Append(LeaveAlternate);
    Flush();
}

bool TerminalDevice::TakeScreenChange() {
    bool changed = screenChanged_;
    screenChanged_ = false;
    return changed;
}
