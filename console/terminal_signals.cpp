#include "console/terminal_signals.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "console/terminal_device.h"

SignalShared signalShared;

namespace {

constexpr int FatalSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE};
constexpr int FatalCount = sizeof FatalSignals / sizeof FatalSignals[0];
// Same index as FatalSignals, so removal gives each signal its own former action.
struct sigaction previousFatal[FatalCount];
struct sigaction previousStop, previousContinue, previousResize;

// Carries on after a partial write or EINTR; any other failure drops the rest, since a handler has
// nobody to report it to.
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
    if (!signalShared.outputIsTerminal) return;
    char buffer[64];
    int length = 0;
    auto add = [&](const char* text) {
        while (*text != '\0') buffer[length++] = *text++;
    };
    add(ResetAttributes);
    add(ShowCursor);
    // With 25 rows, a leaveRow of 20 moves the cursor to row 20; 26 moves it to row 25, and the CR
    // LF then scrolls up one line to free a row for the prompt.
    int row = signalShared.leaveRow;
    if (row > 0) {
        int rows = signalShared.terminalRows;
        add("\x1b[");
        length += FormatNumber(buffer + length, row <= rows ? row : rows);
        add(";1H");
        if (row > rows) add("\r\n");
    }
    if (signalShared.alternateScreen) add(LeaveAlternate);
    WriteQuietly(signalShared.outputFd, buffer, static_cast<size_t>(length));
}

}  // namespace

// Digits come out lowest first and are then reversed: 80 is collected as 0, 8 and written as "80".
// No terminator is written; the caller advances by the returned count.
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

// After the leave sequence, whose row is meant for the window as it is now.
void GiveSizeBack() {
    if (!signalShared.giveBackWanted) return;
    // Cleared first, so one request is answered at most once, even when a stop is followed by an
    // exit.
    signalShared.giveBackWanted = 0;
    if (signalShared.terminalColumns != signalShared.grantedColumns ||
        signalShared.terminalRows != signalShared.grantedRows)
        return;
    WriteQuietly(signalShared.outputFd, signalShared.giveBack, static_cast<size_t>(signalShared.giveBackLength));
    signalShared.givenBack = 1;
}

namespace {

void RestoreTerminalForSignal() {
    // rawWanted stays set, because OnContinue needs it to know that raw mode must return after a
    // stop.
    if (signalShared.rawWanted) tcsetattr(signalShared.ttyFd, TCSANOW, &signalShared.saved);
    WriteLeaveSequence();
    GiveSizeBack();
}

void Wake() {
    if (signalShared.wakeFd < 0) return;
    char byte = 0;
    ssize_t ignored = write(signalShared.wakeFd, &byte, 1);  // a full pipe already wakes the wait
    (void)ignored;
}

void OnFatalSignal(int signalNumber) {
    RestoreTerminalForSignal();
    // SA_RESETHAND put the default action back; unblock and raise to die of the signal.
    sigset_t set;
    // The signal is blocked while its own handler runs, so without the unblock the raise would
    // only leave it pending.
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
    // The default action must be in place before the raise, or this handler would be entered again
    // instead of the process stopping.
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
    if (signalShared.rawWanted) tcsetattr(signalShared.ttyFd, TCSANOW, &signalShared.raw);
    // Set before the wake, so whoever the byte wakes already finds the flag. The same holds in
    // OnResize.
    signalShared.continued = 1;
    Wake();
    errno = savedErrno;
}

void OnResize(int) {
    int savedErrno = errno;
    signalShared.resized = 1;
    Wake();
    errno = savedErrno;
}

void RestoreAtExit() {
    if (signalShared.rawWanted) {
        signalShared.rawWanted = 0;
        tcsetattr(signalShared.ttyFd, TCSADRAIN, &signalShared.saved);
        WriteLeaveSequence();
    }
    // Outside the test because the size has its own flag and may still be owed after a guard has
    // already ended raw mode.
    GiveSizeBack();
}

void Install(int signalNumber, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, previous);
}

// A signal from outside that the program was started with ignored (nohup, a shell's
// background job) stays ignored: whoever started it asked for that. The faults are caught
// whatever their disposition.
bool IgnoredOnEntry(int signalNumber) {
    if (signalNumber != SIGHUP && signalNumber != SIGINT && signalNumber != SIGQUIT && signalNumber != SIGTERM &&
        signalNumber != SIGPIPE)
        return false;
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void InstallSignalHandlers(bool withStop) {
    for (int i = 0; i < FatalCount; ++i) {
        if (IgnoredOnEntry(FatalSignals[i]))
            sigaction(FatalSignals[i], nullptr, &previousFatal[i]);
        else
            Install(FatalSignals[i], OnFatalSignal, SA_RESETHAND, &previousFatal[i]);
    }
    Install(SIGCONT, OnContinue, SA_RESTART, &previousContinue);
    Install(SIGWINCH, OnResize, SA_RESTART, &previousResize);
    if (withStop) Install(SIGTSTP, OnStop, SA_RESTART, &previousStop);
}

// Takes the same withStop as the install, since previousStop is filled only when that was true.
void RemoveSignalHandlers(bool withStop) {
    for (int i = 0; i < FatalCount; ++i) sigaction(FatalSignals[i], &previousFatal[i], nullptr);
    sigaction(SIGCONT, &previousContinue, nullptr);
    sigaction(SIGWINCH, &previousResize, nullptr);
    if (withStop) sigaction(SIGTSTP, &previousStop, nullptr);
}

// ---------------------------------------------------------------------------------------
bool RawModeGuard::Enter(int fd) {
    if (active_ || !isatty(fd)) return false;
    termios saved;
    if (tcgetattr(fd, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // A read returns as soon as one byte is there, with no timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // The handlers read these once rawWanted is set, so they are filled in before it.
    signalShared.ttyFd = fd;
    signalShared.saved = saved;
    signalShared.raw = raw;
    // The process's one backstop, however many guards enter: atexit would run each
    // registration, and it cannot be taken back.
    static bool backstopRegistered = false;
    if (!backstopRegistered) {
        std::atexit(RestoreAtExit);
        backstopRegistered = true;
    }
    signalShared.rawWanted = 1;  // before the change, so a signal meanwhile still restores
    if (tcsetattr(fd, TCSADRAIN, &raw) != 0) {
        signalShared.rawWanted = 0;
        return false;
    }
    active_ = true;
    fd_ = fd;
    return true;
}

// Does nothing unless Enter succeeded, so an explicit call followed by the destructor restores
// once.
void RawModeGuard::Restore() {
    if (!active_) return;
    active_ = false;
    signalShared.rawWanted = 0;
    tcsetattr(fd_, TCSADRAIN, &signalShared.saved);
}
