#pragma once
#include <cstdint>

#include "console/device.h"
#include "console/graphics_terminal.h"
#include "console/key_decoder.h"
#include "console/locale_charset.h"
#include "console/row_view.h"
#include "console/screen_encoder.h"
#include "console/screen_model.h"
#include "console/terminal_profile.h"

// Puts the terminal into the mode the console needs and always puts it back, also when
// the guard is never destroyed (exit) or the process dies by a signal.
class RawModeGuard {
public:
    RawModeGuard() = default;
    RawModeGuard(const RawModeGuard&) = delete;
    RawModeGuard& operator=(const RawModeGuard&) = delete;
    ~RawModeGuard() { Restore(); }
    // Keys one by one, no echo, Ctrl-Q/Ctrl-S/Ctrl-V reaching the program, Enter as CR;
    // Ctrl-C and Ctrl-Z keep their signals. False when fd is not a terminal.
    bool Enter(int fd);
    void Restore();
    bool Active() const { return active_; }

private:
    bool active_ = false;
    int fd_ = -1;
};

// The real terminal behind the console. The model sits at the top-left of the terminal;
// what the terminal shows is kept in a front grid so that each present sends only the
// cells that changed. No alternate screen: the last screen stays when the program ends.
// A window smaller than the model is first asked to grow to it (and given its size back at
// the end). One or two rows short, the window shows the model without some of its blank
// rows, chosen for each screen (RowView); a screen that cannot spare them at 23 rows
// shows the size notice instead.
class TerminalDevice : public ConsoleDevice, public GraphicsTerminal {
public:
    // How long start-up waits for the window to grow after asking it to, when the terminal
    // answers none of the questions sent after the request.
    static constexpr int ResizeWaitMs = 300;

    // Whether a window smaller than the model is asked to grow at the start. A command
    // whose screen fits any window (the chart) keeps the size the window has.
    enum class Growth { AskToGrow, KeepSize };

    // The program's own terminal: standard input and output, with raw mode and signal
    // handling when they are terminals.
    explicit TerminalDevice(Growth growth = Growth::AskToGrow);
    // Any pair of descriptors. With manageTerminal false the device leaves the terminal
    // settings, the window's size and the signals alone, so a benchmark or a test drives it
    // through pipes. resizeWaitMs bounds the wait for a window asked to grow.
    TerminalDevice(int inputFd, int outputFd, bool manageTerminal, int resizeWaitMs = ResizeWaitMs,
                   Growth growth = Growth::AskToGrow);
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;
    ~TerminalDevice() override;

    void Present(const ScreenModel& model) override;
    void WaitForKeys(int timeoutMs, KeyQueue& keys) override;
    void Sleep(int milliseconds) override;
    [[noreturn]] void EndProgram(int exitCode) override;

    // The character set and colours to send, and how typed text is read: the active
    // profile's unless a test or a benchmark picks another. The next present paints all.
    void UseProfile(const TerminalProfile& profile);

    // Runs inside EndProgram after the terminal is handed back, just before exit: a
    // benchmark prints its figures there.
    void SetEndHook(void (*hook)(int exitCode)) { endHook_ = hook; }
    // Every byte this device has written to its output.
    long long BytesWritten() const { return bytesWritten_; }
    int TerminalColumns() const { return columns_; }
    int TerminalRows() const { return rows_; }

    // The graphics screen's side: while it is up the text screen is not drawn and a resize
    // is reported to it instead of repainted. A window that shrinks below the text screens'
    // size (or below its size at the beginning, if that was smaller) is too small for the
    // picture: the graphics screen shows the text screens' notice, and keys typed at it
    // are dropped as they are there.
    bool IsTerminal() override;
    void Write(std::string_view bytes) override;
    std::string Query(std::string_view request, int timeoutMs) override;
    TerminalSize Size() override;
    void BeginGraphicsScreen() override;
    void EndGraphicsScreen() override;
    bool TakeScreenChange() override;
    bool WindowTooSmall() override { return TooSmall(); }
    void ShowSizeNotice() override;

    // For a command that shows one screen and goes (the chart): its screen stands on the
    // terminal's alternate screen, and the shell's screen comes back as it was when the
    // terminal is handed back, on any path (the end, a stop, a fatal signal).
    void EnterAlternateScreen();
    void LeaveAlternateScreen();

    static constexpr int MinimumColumns = ScreenColumns;
    static constexpr int MinimumRows = RowView::LeastRows;
    // The graphics screen's picture is laid out for the window it opens in, down to this.
    static constexpr int GraphicsMinimumRows = ScreenRows - 1;

private:
    static constexpr int OutputCapacity = 1 << 16;

    void QuerySize();
    void AwaitGrowth(int columns, int rows);
    void KeepGrowth();
    void TakeLateGrowth();
    // Too small for the picture or for the last screen presented.
    bool TooSmall() const;
    bool TakeSignalFlags();
    void RepaintAfterSignal();
    void AskForWholeScreen();
    void TakeNoticeKeys();
    int LeaveRow(const ScreenModel& model) const;

    // Waits up to waitMs (negative: without limit, but never past a held Escape) for
    // input or a signal, and takes in what came.
    void PollOnce(int waitMs);
    void ReadInput();
    bool DeliverPending(KeyQueue& keys);
    bool InputWaiting();
    std::int64_t DecoderNow() const;
    static std::int64_t NowMs();  // the steady clock, in milliseconds

    void Append(const char* bytes, int length);
    void Append(const char* text);
    void AppendNumber(int value);
    void Flush();
    // What the line discipline does to the bytes on their way: it may add a CR to each LF.
    void ReadLineDiscipline();

    int inputFd_;
    int outputFd_;
    bool manage_;
    int resizeWaitMs_;
    Growth growth_;
    RawModeGuard raw_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    bool signalsInstalled_ = false;
    bool stopHandlerInstalled_ = false;

    int columns_ = ScreenColumns;
    int rows_ = ScreenRows;
    // A window that did not grow while start-up waited may still grow to the size asked
    // for until then (steady clock, 0: not waiting for that).
    std::int64_t lateGrowthDueMs_ = 0;
    int wantedColumns_ = 0;
    int wantedRows_ = 0;
    int noticeColumns_ = -1;  // the size the notice was last drawn for
    int noticeRows_ = -1;
    RowView view_ = RowView::All();  // the model rows the terminal's rows show
    bool keysHanded_ = false;  // the program has had a key: a key at the notice may not end it

    ScreenModel lastModel_;
    bool haveModel_ = false;
    // What the terminal shows, by its rows (which the view may shift), and what to send.
    ScreenEncoder encoder_;
    std::string encoded_;
    bool backgroundErase_ = false;
    bool lineFeedReturns_ = false;
    bool carriageReturns_ = true;
    // Other programs (while we were stopped) or the graphics screen may have hidden the
    // cursor: the next whole paint shows it.
    bool showCursor_ = false;

    char output_[OutputCapacity];
    int outputLength_ = 0;
    bool outputBroken_ = false;
    long long bytesWritten_ = 0;

    KeyDecoder decoder_;
    KeyQueue pending_;  // decoded, not yet handed to the console
    bool inputEnded_ = false;
    // Beyond this many decoded keys the terminal keeps the rest until the program catches up.
    static constexpr int MostPendingKeys = 4096;
    std::int64_t heldBackMs_ = 0;  // time the input waited for the program: not the decoder's

    void (*endHook_)(int) = nullptr;

    bool graphicsScreen_ = false;
    bool screenChanged_ = false;            // resized or continued since the graphics screen last looked
    int graphicsColumns_ = MinimumColumns;  // the least window the picture is shown in
    int graphicsRows_ = GraphicsMinimumRows;
};
