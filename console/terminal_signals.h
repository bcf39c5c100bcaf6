#pragma once
#include <signal.h>
#include <termios.h>

// The terminal's signals and its restore: what the handlers may touch, the handlers
// themselves and the backstop at exit. Only the terminal device uses this.

// Bytes the device sends, some of them from inside a handler.
constexpr char ResetAttributes[] = "\x1b[0m";
constexpr char ShowCursor[] = "\x1b[?25h";
constexpr char EnterAlternate[] = "\x1b[?1049h";
constexpr char LeaveAlternate[] = "\x1b[?1049l";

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
// One terminal per process, so one set of handlers and the one state they see.
extern SignalShared signalShared;

// Async-signal-safe: formats a small positive number without the library.
int FormatNumber(char* out, int value);

// Sends the bytes that give the window its size from before our request, if the window
// still has the size it was given. Async-signal-safe.
void GiveSizeBack();

// The fatal signals restore the terminal and die of the signal; SIGCONT and SIGWINCH
// set a flag and wake the wait. With withStop, Ctrl-Z hands the terminal back before the
// process stops. Each puts back what was there before.
void InstallSignalHandlers(bool withStop);
void RemoveSignalHandlers(bool withStop);
