#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

using Milliseconds = std::chrono::milliseconds;
inline constexpr Milliseconds DefaultTimeout{5000};

// How a session starts: the date the program sees, the window, and the pages beside it.
struct SessionOptions {
    std::string date = "2024-03-15 10:00:00";
    int columns = 80;
    int rows = 25;
    std::vector<std::string> omitPages;                           // shipped pages left out
    // name, bytes: added or replacing a page; the folders of a name such as deeper/c.DAT are made
    std::vector<std::pair<std::string, std::string>> extraFiles;
    // What runs at the session's date; empty: the program. Lets the harness be tried on a
    // shell.
    std::vector<std::string> command;
    // Variables set for the program over the harness's own: TERM=xterm-256color and
    // LC_ALL=C.UTF-8, with no COLORTERM, LANG or other LC_ variable from outside.
    std::vector<std::pair<std::string, std::string>> environment;
    // The emulated terminal reads the program's bytes as ISO-8859-1, as an xterm started
    // with -en ISO-8859-1 does; else as UTF-8.
    bool latin1Terminal = false;
    // Answer the window-size request (CSI 8 ; rows ; columns t) by resizing, as VTE-based
    // terminals do; otherwise it is ignored, as most terminals do.
    bool resizesWhenAsked = false;
};

struct ScreenPosition {
    int column = 0;
    int row = 0;
    bool operator==(const ScreenPosition&) const = default;
};
void PrintTo(const ScreenPosition& position, std::ostream* out);

// The program in a pseudo-terminal of its own, in a fresh folder with copies of the pages,
// its output read back through a real terminal emulator. Every wait has a timeout, so a
// program that hangs fails the test instead of stopping the run.
class PtySession {
public:
    explicit PtySession(SessionOptions options = {});
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    ~PtySession();  // kills what still runs and removes the folder

    // Fails with the reason when libfaketime, the program or the terminal is missing.
    ::testing::AssertionResult Start();

    // Bytes as a terminal sends them for keys: "\r" Enter, "\x1b[A" Up, "\x03" Ctrl-C.
    void Send(std::string_view bytes);
    // Takes in the output for a while: lets a program that should not react show that.
    void Pump(Milliseconds duration);
    bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout = DefaultTimeout);
    bool WaitForText(std::string_view text, Milliseconds timeout = DefaultTimeout);
    bool WaitForRow(int row, std::string_view text, Milliseconds timeout = DefaultTimeout);
    // Takes in output until none has come for `quiet`: after a wait for one text of a
    // screen, the rest of that screen, which may still be on its way.
    void Settle(Milliseconds quiet = Milliseconds{100});
    // Return on each of the two start pages once it shows; false when one never came.
    bool PassStartPages();

    // Row 1..rows as UTF-8, trailing blanks removed.
    std::string RowText(int row) const;
    // The character of one cell as UTF-8; a blank for an empty cell.
    std::string CharAt(int column, int row) const;
    // The whole screen with row numbers and the cursor, for failure messages.
    std::string ScreenText() const;
    // Background of a cell as a PC colour 0 black .. 7 grey; -1 outside the screen. The
    // sixteen palette colours count in the ANSI order (3, yellow in most terminals, is
    // what the program sends for brown at sixteen colours); any other is the PC colour
    // nearest to it, so a yellow sent in 256 or 24-bit colour is 14, not brown.
    int Background(int column, int row) const;
    // The palette index of a cell's background; -1 for the default or a 24-bit colour.
    int BackgroundIndex(int column, int row) const;
    // The same of its foreground.
    int ForegroundIndex(int column, int row) const;
    // High intensity: bold, a bright one of the sixteen, or a colour nearest to one.
    bool Bright(int column, int row) const;
    bool Bold(int column, int row) const;
    bool Reverse(int column, int row) const;
    // Every byte the program wrote to the terminal.
    const std::string& Received() const { return transcript_; }
    ScreenPosition Cursor() const;

    // Resizes the window; the kernel tells the program by SIGWINCH.
    void Resize(int columns, int rows);
    int Columns() const { return options_.columns; }
    int Rows() const { return options_.rows; }
    // Every byte the program wrote so far, for what the screen does not show (window requests).
    const std::string& Transcript() const { return transcript_; }
    // Closes the terminal's side: the program's input ends.
    void CloseTerminal();
    // The settings of the program's terminal now, and as they were before it started.
    termios TerminalSettings() const;
    const termios& InitialSettings() const { return initialSettings_; }

    // Waits for the program and everything it started to end and gives its exit code
    // (128 + signal when a signal ended it). On timeout: kills it, fails the test, -1.
    int WaitForExit(Milliseconds timeout = DefaultTimeout);
    bool Running() const { return pid_ > 0 && !reaped_; }

    const std::filesystem::path& Directory() const { return directory_; }

private:
    void PrepareDirectory();
    bool PumpOnce(int waitMs);
    void TakeOutput(const char* bytes, size_t length);
    void FeedEmulator(const char* bytes, size_t length);
    void KillAll();
    static void OnTerminalReply(const char* bytes, size_t length, void* user);

    SessionOptions options_;
    std::filesystem::path directory_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermState* state_ = nullptr;
    int master_ = -1;
    bool outputEnded_ = false;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
    termios initialSettings_{};
    std::string transcript_;
    size_t requestsScanned_ = 0;  // where the transcript's next window request may start
};

// Readable form of terminal settings (the flags a program in raw mode changes), so two of
// them compare as strings and a difference shows what was left behind.
std::string DescribeSettings(const termios& settings);

// The rows a text page occupies when it is written from (1, 1) with a line end after each
// line, as the user sees them: long lines continue on the next row, and a page taller
// than the screen shows its end. Row i of the result is screen row i + 1 (rows 1..24).
// Rows are not known when a line has a control character: how it shows, and whether it
// moves the cursor, is the console's choice. shownAs gives what a byte of 128 and above
// shows as where it is not code page 437's own character (a locale's stand-in).
struct PageRow {
    bool known = true;
    std::string text;
};
std::vector<PageRow> PageAsShown(const std::filesystem::path& file,
                                 const std::vector<std::pair<unsigned char, char32_t>>& shownAs = {});
std::string ReadFileBytes(const std::filesystem::path& file);

// A command of the program run to its end in a session started with base: its standard
// output and error go to files, its input is still the terminal.
struct CommandRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string screen;  // what the terminal showed in the end
    std::string kept;    // the file asked for, after the run
    bool settingsKept = false;
};
CommandRun RunCommand(const SessionOptions& base, const std::vector<std::string>& arguments,
                      const char* keep = nullptr);
