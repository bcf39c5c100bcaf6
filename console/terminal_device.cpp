#include "console/terminal_device.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/reply_collector.h"
#include "console/terminal_profile.h"
#include "console/terminal_signals.h"

namespace {

constexpr int PollChunk = 4096;

int LastUsedRow(const ScreenModel& model) {
    for (int row = ScreenRows; row >= 1; --row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            const Cell& cell = model.At(column, row);
            if ((cell.ch != ' ' && cell.ch != 0) || cell.background != 0) return row;
        }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
std::int64_t TerminalDevice::NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TerminalDevice::TerminalDevice(Growth growth)
    : TerminalDevice(STDIN_FILENO, STDOUT_FILENO, true, ResizeWaitMs, growth) {}

TerminalDevice::TerminalDevice(int inputFd, int outputFd, bool manageTerminal, int resizeWaitMs, Growth growth)
    : inputFd_(inputFd), outputFd_(outputFd), manage_(manageTerminal), resizeWaitMs_(resizeWaitMs), growth_(growth) {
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
    signalShared.outputFd = outputFd_;
    signalShared.outputIsTerminal = isatty(outputFd_) != 0;
    signalShared.terminalRows = rows_;
    signalShared.wakeFd = wakeWrite_;
    signalShared.leaveRow = 0;
    if (!raw_.Enter(inputFd_) && isatty(inputFd_)) {
        // Keys still arrive, only echoed and by lines: say why instead of looking broken.
        std::fprintf(stderr, "Lunavue: the terminal cannot be set up for single keys: %s\n", std::strerror(errno));
    }
    // Without raw mode the shell's own stop is right; with it the terminal is handed back first.
    stopHandlerInstalled_ = raw_.Active();
    InstallSignalHandlers(stopHandlerInstalled_);
    signalsInstalled_ = true;
    AskForWholeScreen();
}

TerminalDevice::~TerminalDevice() {
    if (signalsInstalled_) {
        RemoveSignalHandlers(stopHandlerInstalled_);
        signalShared.wakeFd = -1;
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

// A resize or a return from the background: the terminal's picture is unknown now.
bool TerminalDevice::TakeSignalFlags() {
    if (!manage_ || (signalShared.resized == 0 && signalShared.continued == 0)) return false;
    const bool continued = signalShared.continued != 0;
    const bool askAgain = continued && signalShared.givenBack != 0;  // the stop gave the size back
    if (continued) showCursor_ = true;
    signalShared.resized = 0;
    signalShared.continued = 0;
    QuerySize();
    TakeLateGrowth();
    ReadLineDiscipline();  // the shell may have changed it while we were stopped
    if (askAgain) {
        signalShared.givenBack = 0;
        AskForWholeScreen();
    }
    if (continued && signalShared.alternateScreen) Append(EnterAlternate);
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
    // The view is chosen afresh for each screen; the front grid holds the terminal's rows,
    // so a change of view sends just the cells that then differ.
    view_ = ChooseRowView(model, rows_);
    noticeColumns_ = -1;  // a notice after this screen is drawn again
    // A cursor on a row left out stands on the row that takes its place.
    const int cursorRow = view_.TerminalRow(model.CursorRow());
    encoder_.UseTraits(TerminalTraits{columns_, rows_, backgroundErase_, lineFeedReturns_, carriageReturns_});
    encoded_.clear();
    encoder_.Encode(model, view_, model.CursorColumn(), cursorRow, encoded_);
    if (full && showCursor_) encoded_ += ShowCursor;
    showCursor_ = false;
    for (size_t at = 0; at < encoded_.size(); at += OutputCapacity) {
        const size_t length = encoded_.size() - at < OutputCapacity ? encoded_.size() - at : OutputCapacity;
        Append(encoded_.data() + at, static_cast<int>(length));
    }
    Flush();
    if (manage_) signalShared.leaveRow = LeaveRow(model);
}

// Below the last used row of the model, in the terminal's rows.
int TerminalDevice::LeaveRow(const ScreenModel& model) const {
    const int last = LastUsedRow(model);
    int shown = 0;  // the terminal rows that show it and the rows above it
    while (shown < view_.rows && view_.ModelRow(shown + 1) <= last) ++shown;
    return shown + 1;
}

bool TerminalDevice::TooSmall() const {
    if (graphicsScreen_) return columns_ < graphicsColumns_ || rows_ < graphicsRows_;
    if (columns_ < MinimumColumns || rows_ < MinimumRows) return true;
    // A short window shows most screens, each without some of its blank rows.
    return rows_ < ScreenRows && haveModel_ && !ChooseRowView(lastModel_, rows_).fits;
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
    if (TooSmall()) TakeNoticeKeys();
}

// Hands decoded keys to the console, unless the terminal is too small to show what they
// would act on: the text screen or the picture.
bool TerminalDevice::DeliverPending(KeyQueue& keys) {
    if (pending_.Empty() || TooSmall()) return false;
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

void TerminalDevice::BeginGraphicsScreen() {
    Flush();
    showCursor_ = true;
    graphicsScreen_ = true;
    screenChanged_ = false;
    // A picture laid out for a smaller window (a command's, in a pane of 80 x 23) shows
    // in it; below that its texts would overlap.
    graphicsColumns_ = columns_ < MinimumColumns ? columns_ : MinimumColumns;
    graphicsRows_ = rows_ < GraphicsMinimumRows ? rows_ : GraphicsMinimumRows;
    noticeColumns_ = -1;
}

void TerminalDevice::EndGraphicsScreen() {
    graphicsScreen_ = false;
    encoder_.ForgetPicture();  // the next present draws the whole text screen again
    noticeColumns_ = -1;
}

void TerminalDevice::EnterAlternateScreen() {
    if (!manage_ || !signalShared.outputIsTerminal || signalShared.alternateScreen) return;
    Append(EnterAlternate);
    Flush();
    signalShared.alternateScreen = 1;
}

void TerminalDevice::LeaveAlternateScreen() {
    if (!signalShared.alternateScreen) return;
    signalShared.alternateScreen = 0;
    Append(LeaveAlternate);
    Flush();
}

bool TerminalDevice::TakeScreenChange() {
    bool changed = screenChanged_;
    screenChanged_ = false;
    return changed;
}
