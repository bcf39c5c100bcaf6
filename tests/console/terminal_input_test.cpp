#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/key_decoder.h"
#include "console/screen_model.h"
#include "console/terminal_device.h"
#include "console/terminal_profile.h"

namespace {

std::vector<int> Drain(KeyQueue& keys) {
    std::vector<int> codes;
    while (!keys.Empty()) codes.push_back(keys.Pop());
    return codes;
}

void Send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string ReadAvailable(int fd) {
    std::string got;
    char buffer[4096];
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        got.append(buffer, static_cast<size_t>(count));
    }
    return got;
}

// Keys through a pipe, as when they are piped into the program; output into another.
class PipedKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(input_), 0);
        ASSERT_EQ(pipe2(output_, O_NONBLOCK), 0);
        device_ = new TerminalDevice(input_[0], output_[1], false);
    }
    void TearDown() override {
        delete device_;
        for (int fd : {input_[0], input_[1], output_[0], output_[1]})
            if (fd >= 0) close(fd);
    }
    void EndInput() {
        close(input_[1]);
        input_[1] = -1;
    }
    std::string Output() {
        std::string sent;
        char buffer[4096];
        ssize_t count;
        while ((count = read(output_[0], buffer, sizeof buffer)) > 0) sent.append(buffer, static_cast<size_t>(count));
        return sent;
    }

    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    TerminalDevice* device_ = nullptr;
    KeyQueue keys_;
};

TEST_F(PipedKeysTest, KeysAreDecodedAndAWaitWithoutKeysEnds) {
    device_->WaitForKeys(20, keys_);
    EXPECT_TRUE(keys_.Empty());

    Send(input_[1], "\x1b[Aq\r");
    device_->WaitForKeys(1000, keys_);
    EXPECT_EQ(Drain(keys_), (std::vector<int>{0, 72, 'q', 13}));

    // A lone Escape comes out once nothing follows it.
    Send(input_[1], "\x1b");
    device_->WaitForKeys(1000, keys_);
    EXPECT_EQ(Drain(keys_), std::vector<int>{27});
}

TEST_F(PipedKeysTest, KeysTypedDuringASleepAreKept) {
    Send(input_[1], "ab");
    device_->Sleep(30);
    pollfd left{input_[0], POLLIN, 0};
    EXPECT_EQ(poll(&left, 1, 0), 0) << "the sleep read the keys";
    device_->WaitForKeys(0, keys_);
    EXPECT_EQ(Drain(keys_), (std::vector<int>{'a', 'b'}));
}

// Keys as the console takes them: one wait at a time, until the Enter at the end, or
// until a wait brings nothing (the Enter was lost).
std::vector<int> TakeUntilEnter(TerminalDevice& device, KeyQueue& keys) {
    std::vector<int> codes;
    while (codes.empty() || codes.back() != 13) {
        device.WaitForKeys(1000, keys);
        if (keys.Empty()) break;
        while (!keys.Empty()) codes.push_back(keys.Pop());
    }
    return codes;
}

TEST_F(PipedKeysTest, APasteOfTenThousandCharactersArrivesWhole) {
    std::string paste;
    for (int i = 0; i < 10000; ++i) paste += static_cast<char>('!' + i % 94);
    Send(input_[1], paste + "\r");
    std::vector<int> expected(paste.begin(), paste.end());
    expected.push_back(13);
    EXPECT_EQ(TakeUntilEnter(*device_, keys_), expected);
}

// While the program sleeps (a message that stands for five seconds), the keys it cannot
// take yet stay in the pipe, and none is lost or taken apart: also a special key whose
// bytes are split between what was read and what waits.
TEST_F(PipedKeysTest, KeysBeyondWhatTheProgramTakesWaitInThePipe) {
    for (int offset = 0; offset < 5; ++offset) {
        SCOPED_TRACE(offset);
        std::string bytes(static_cast<size_t>(offset), 'o');
        std::vector<int> expected(static_cast<size_t>(offset), 'o');
        for (int i = 0; i < 3000; ++i) {
            bytes += "\x1b[Axy";  // Up, then two letters: five bytes, so a cut falls anywhere
            expected.insert(expected.end(), {0, 72, 'x', 'y'});
        }
        bytes += "\r";
        expected.push_back(13);
        Send(input_[1], bytes);

        device_->Sleep(200);  // far past the delay that ends a lone Escape
        pollfd left{input_[0], POLLIN, 0};
        EXPECT_EQ(poll(&left, 1, 0), 1) << "the device read more than the program takes";

        EXPECT_EQ(TakeUntilEnter(*device_, keys_), expected);
    }
}

TEST_F(PipedKeysTest, EndOfInputEndsTheProgramAfterTheLastKeys) {
    Send(input_[1], "Q\n");
    EndInput();
    device_->WaitForKeys(-1, keys_);
    EXPECT_EQ(Drain(keys_), (std::vector<int>{'Q', 13}));
    EXPECT_EXIT(device_->WaitForKeys(-1, keys_), ::testing::ExitedWithCode(0), "");
}

TEST_F(PipedKeysTest, EndProgramLeavesTheCursorBelowTheScreen) {
    struct Case {
        const char* name;
        int lastRow;  // 0: nothing written
        int exitCode;
        std::string ending;
    };
    const Case cases[] = {
        {"menu on rows 1..3", 3, 0, "\x1b[0m\x1b[4;1H\x1b[?25h"},
        {"nothing on the screen", 0, 0, "\x1b[0m\x1b[1;1H\x1b[?25h"},
        {"last row used: a line end scrolls", 25, 1, "\x1b[0m\x1b[25;1H\r\n\x1b[?25h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenModel model;
        for (int row = 1; row <= c.lastRow; ++row) {
            model.MoveCursor(1, row);
            model.WriteText("x");
        }
        model.MoveCursor(5, 1);
        device_->Present(model);
        Output();
        EXPECT_EXIT(device_->EndProgram(c.exitCode), ::testing::ExitedWithCode(c.exitCode), "");
        EXPECT_EQ(Output(), c.ending);
    }
}

// The profile the device goes by, for one test: the environment the tests run in (inside
// tmux, say) must not decide whether the window is asked to grow.
class ProfileFor {
public:
    explicit ProfileFor(bool multiplexer) : saved_(ActiveProfile()) {
        TerminalProfile profile = saved_;
        profile.multiplexer = multiplexer;
        SetActiveProfile(profile);
    }
    ~ProfileFor() { SetActiveProfile(saved_); }

private:
    TerminalProfile saved_;
};

// A pseudo-terminal standing for the user's window. It is not this process's controlling
// terminal, so a resize is signalled by hand, as the kernel would.
struct Window {
    Window(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    }
    ~Window() {
        close(master);
        close(slave);
    }
    void Resize(int columns, int rows) const {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
        raise(SIGWINCH);
    }
    // How the terminal side meets a request to grow and the questions sent after it.
    struct Behaviour {
        bool grows = true;                  // takes the size of a request, as VTE does
        bool answers = false;               // the device attributes (CSI c), as every terminal does
        bool reportsSize = false;           // the text area's size (CSI 18 t), as xterm and st do
        bool reportsBeforeGrowing = false;  // tells the new size before the pseudo-terminal has it
        std::string typed;                  // keys typed before the answers
    };
    // Runs `during` (a device starting up) while this side plays the terminal: reads what
    // comes and meets it as behaviour says, each sequence in its turn, as a terminal takes
    // what it is sent in order. Returns what was sent meanwhile.
    std::string PlayTerminal(const Behaviour& behaviour, const std::function<void()>& during) const {
        std::atomic<bool> done{false};
        std::string seen;
        std::thread terminal([&] {
            size_t scanned = 0;
            int heldColumns = 0;  // a size told of but not yet given to the pseudo-terminal
            int heldRows = 0;
            while (!done) {
                pollfd ready{master, POLLIN, 0};
                if (poll(&ready, 1, 10) <= 0) continue;
                char buffer[256];
                ssize_t count = read(master, buffer, sizeof buffer);
                if (count <= 0) continue;
                seen.append(buffer, static_cast<size_t>(count));
                // Each whole control sequence (ESC [ parameters final) from where the last ended.
                for (size_t at; (at = seen.find("\x1b[", scanned)) != std::string::npos;) {
                    size_t final = at + 2;
                    while (final < seen.size() && !(seen[final] >= 0x40 && seen[final] <= 0x7e)) ++final;
                    if (final == seen.size()) break;  // the rest is on its way
                    scanned = final + 1;
                    const std::string parameters = seen.substr(at + 2, final - at - 2);
                    int rows = 0;
                    int columns = 0;
                    if (seen[final] == 't' && std::sscanf(parameters.c_str(), "8;%d;%d", &rows, &columns) == 2) {
                        Send(master, behaviour.typed);
                        if (!behaviour.grows) continue;
                        if (!behaviour.reportsBeforeGrowing) {
                            Resize(columns, rows);
                            continue;
                        }
                        heldColumns = columns;
                        heldRows = rows;
                    } else if (seen[final] == 't' && parameters == "18" && behaviour.reportsSize) {
                        winsize size{};
                        EXPECT_EQ(ioctl(master, TIOCGWINSZ, &size), 0);
                        const int reportedRows = heldRows > 0 ? heldRows : size.ws_row;
                        const int reportedColumns = heldColumns > 0 ? heldColumns : size.ws_col;
                        Send(master,
                             "\x1b[8;" + std::to_string(reportedRows) + ";" + std::to_string(reportedColumns) + "t");
                    } else if (seen[final] == 'c' && parameters.empty() && behaviour.answers) {
                        Send(master, "\x1b[?64;1;2;6;22c");
                        if (heldRows == 0) continue;
                        // Long enough for the device to have read the answers first.
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        Resize(heldColumns, heldRows);
                        heldColumns = heldRows = 0;
                    }
                }
            }
        });
        during();
        done = true;
        terminal.join();
        return seen + ReadAvailable(master);
    }
    // A terminal that answers none of the questions.
    std::string PlayTerminal(bool growsWhenAsked, const std::function<void()>& during) const {
        Behaviour behaviour;
        behaviour.grows = growsWhenAsked;
        return PlayTerminal(behaviour, during);
    }

    int master = -1;
    int slave = -1;
};

// A pseudo-terminal: raw mode, the size notice, and a resize that the device is told of by SIGWINCH.
TEST(TerminalDeviceOnPtyTest, RawModeSizeNoticeAndResize) {
    ProfileFor profile(false);
    Window window(60, 20);
    const int master = window.master;
    const int slave = window.slave;
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    {
        TerminalDevice device(slave, slave, true);
        termios raw;
        ASSERT_EQ(tcgetattr(slave, &raw), 0);
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
        EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C and Ctrl-Z keep their signals";

        ScreenModel model;
        model.WriteText("Hello");
        device.Present(model);
        EXPECT_NE(ReadAvailable(master).find("60 x 20."), std::string::npos);

        KeyQueue keys;
        Send(master, "k");
        device.WaitForKeys(50, keys);
        EXPECT_TRUE(keys.Empty()) << "no key reaches the program while the terminal is too small";

        window.Resize(80, 25);
        device.WaitForKeys(100, keys);
        EXPECT_TRUE(keys.Empty()) << "a key typed at the notice is dropped, not replayed";
        std::string repaint = ReadAvailable(master);
        EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
        EXPECT_NE(repaint.find("Hello"), std::string::npos);
    }
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// Long enough for the test's terminal thread to answer on a loaded machine; the wait ends
// as soon as the window fits.
constexpr int GenerousResizeWaitMs = 10000;
// Sent after the request: the text area's size and the device attributes.
const std::string Questions = "\x1b[18t\x1b[c";

TEST(TerminalDeviceOnPtyTest, ASmallWindowIsAskedToGrowAndGetsItsSizeBack) {
    struct Case {
        const char* what;
        int columns;
        int rows;
        bool multiplexer;
        bool grows;
        std::string request;
        int columnsAfter;
        int rowsAfter;
        std::string givenBack;  // when the device hands the terminal back
    } cases[] = {
        {"80 x 24 that grows", 80, 24, false, true, "\x1b[8;25;80t" + Questions, 80, 25, "\x1b[8;24;80t"},
        {"kitty's 71 x 20 that grows", 71, 20, false, true, "\x1b[8;25;80t" + Questions, 80, 25, "\x1b[8;20;71t"},
        {"100 x 24: its columns are kept", 100, 24, false, true, "\x1b[8;25;100t" + Questions, 100, 25,
         "\x1b[8;24;100t"},
        {"80 x 24 that does not grow", 80, 24, false, false, "\x1b[8;25;80t" + Questions, 80, 24, ""},
        {"a tmux pane of 80 x 24: not asked", 80, 24, true, true, "", 80, 24, ""},
        {"80 x 25 already", 80, 25, false, true, "", 80, 25, ""},
        {"larger already", 132, 43, false, true, "", 132, 43, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFor profile(c.multiplexer);
        Window window(c.columns, c.rows);
        std::unique_ptr<TerminalDevice> device;
        const int wait = c.grows ? GenerousResizeWaitMs : TerminalDevice::ResizeWaitMs;
        std::string sent = window.PlayTerminal(
            c.grows, [&] { device = std::make_unique<TerminalDevice>(window.slave, window.slave, true, wait); });
        EXPECT_EQ(sent, c.request);
        EXPECT_EQ(device->TerminalColumns(), c.columnsAfter);
        EXPECT_EQ(device->TerminalRows(), c.rowsAfter);
        device.reset();
        EXPECT_EQ(ReadAvailable(window.master), c.givenBack);
    }
}

using Behaviour = Window::Behaviour;

// A terminal takes what it is sent in order: its answers to the questions after the
// request come once it has grown or let the request go, and end the wait then. Only a
// terminal that answers nothing is waited for as long as the wait allows.
TEST(TerminalDeviceOnPtyTest, TheTerminalsAnswersEndTheWaitForTheWindowToGrow) {
    struct Case {
        const char* what;
        Behaviour terminal;
        int rowsAfter;
    } cases[] = {
        {"xterm or st: tells its size and answers, does not grow", {false, true, true, false, ""}, 24},
        {"answers the attributes only, does not grow", {false, true, false, false, ""}, 24},
        {"grows, then tells its size and answers", {true, true, true, false, ""}, 25},
        {"libvterm: grows, then answers the attributes only", {true, true, false, false, ""}, 25},
        {"tells its new size before the pseudo-terminal has it", {true, true, true, true, ""}, 25},
        {"answers nothing and does not grow", {false, false, false, false, ""}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFor profile(false);
        Window window(80, 24);
        // Answered, the device goes on long before this wait would end.
        const int wait = c.terminal.answers ? GenerousResizeWaitMs : TerminalDevice::ResizeWaitMs;
        std::unique_ptr<TerminalDevice> device;
        std::chrono::steady_clock::duration took{};
        std::string sent = window.PlayTerminal(c.terminal, [&] {
            const auto start = std::chrono::steady_clock::now();
            device = std::make_unique<TerminalDevice>(window.slave, window.slave, true, wait);
            took = std::chrono::steady_clock::now() - start;
        });
        EXPECT_EQ(sent, "\x1b[8;25;80t" + Questions);
        EXPECT_EQ(device->TerminalColumns(), 80);
        EXPECT_EQ(device->TerminalRows(), c.rowsAfter);
        if (c.terminal.answers)
            EXPECT_LT(took, std::chrono::milliseconds(wait / 2)) << "the answers were not waited for";
        else
            EXPECT_GE(took, std::chrono::milliseconds(wait * 9 / 10)) << "nothing told the device it may go on";
        device.reset();
        EXPECT_EQ(ReadAvailable(window.master), c.rowsAfter == 25 ? "\x1b[8;24;80t" : "");
    }
}

// Some terminals answer at once and grow a moment later, when the window system has
// resized their window. Within the wait that is the request's doing and the size is given
// back at the end; after it the user resized the window, and it is left as it is.
TEST(TerminalDeviceOnPtyTest, AWindowThatGrowsJustAfterTheAnswersGetsItsSizeBack) {
    struct Case {
        const char* what;
        int wait;
        int growsAfterMs;
        std::string givenBack;
    } cases[] = {
        {"grows within the wait", GenerousResizeWaitMs, 0, "\x1b[8;24;80t"},
        {"grows once the wait is over", 50, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFor profile(false);
        Window window(80, 24);
        std::unique_ptr<TerminalDevice> device;
        window.PlayTerminal(Behaviour{false, true, true, false, ""}, [&] {
            device = std::make_unique<TerminalDevice>(window.slave, window.slave, true, c.wait);
        });
        ASSERT_EQ(device->TerminalRows(), 24);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.growsAfterMs));
        window.Resize(80, 25);
        KeyQueue keys;
        device->WaitForKeys(0, keys);
        ASSERT_EQ(device->TerminalRows(), 25);
        ReadAvailable(window.master);
        device.reset();
        EXPECT_EQ(ReadAvailable(window.master), c.givenBack);
    }
}

// Keys typed while the device waits for the answers reach the program in their order, and
// no byte of the answers does, also of answers that come after the wait is over.
TEST(TerminalDeviceOnPtyTest, KeysTypedWhileTheWindowIsAskedToGrowAreKept) {
    struct Case {
        const char* what;
        bool answersInTime;
        int wait;
    } cases[] = {
        {"answered in time", true, GenerousResizeWaitMs},
        {"answered after the wait", false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFor profile(false);
        Window window(80, 24);
        std::unique_ptr<TerminalDevice> device;
        const Behaviour terminal{false, c.answersInTime, c.answersInTime, false, "k\x1b[A"};  // k and Up
        window.PlayTerminal(
            terminal, [&] { device = std::make_unique<TerminalDevice>(window.slave, window.slave, true, c.wait); });
        std::string later = "x";
        if (!c.answersInTime) later = "\x1b[8;24;80t\x1b[?64;1;2;6;22c" + later;
        Send(window.master, later);
        std::vector<int> codes;
        KeyQueue keys;
        for (int tries = 0; tries < 20 && (codes.empty() || codes.back() != 'x'); ++tries) {
            device->WaitForKeys(100, keys);
            for (int code : Drain(keys)) codes.push_back(code);
        }
        EXPECT_EQ(codes, (std::vector<int>{'k', 0, 72, 'x'}));
    }
}

// The chart is drawn for any window: its device asks none to grow, and so waits for none.
TEST(TerminalDeviceOnPtyTest, ADeviceThatKeepsTheSizeAsksNothing) {
    ProfileFor profile(false);
    Window window(80, 24);
    std::unique_ptr<TerminalDevice> device;
    std::string sent = window.PlayTerminal(true, [&] {
        device = std::make_unique<TerminalDevice>(window.slave, window.slave, true, GenerousResizeWaitMs,
                                                  TerminalDevice::Growth::KeepSize);
    });
    EXPECT_EQ(sent, "");
    EXPECT_EQ(device->TerminalRows(), 24);
    device.reset();
    EXPECT_EQ(ReadAvailable(window.master), "");
}

// Every way out that hands the terminal back also hands back the size, after the cursor is
// placed for the window as it is; a window the user has resized since is left alone.
TEST(TerminalDeviceOnPtyTest, TheSizeIsGivenBackOnEveryWayOut) {
    struct Case {
        const char* what;
        void (*end)(TerminalDevice&);
        int signalNumber;  // 0: exits with code 0
        bool userResizes;
        std::string ending;
    } cases[] = {
        {"EndProgram", [](TerminalDevice& d) { d.EndProgram(0); }, 0, false, "\x1b[0m\x1b[4;1H\x1b[?25h\x1b[8;24;80t"},
        {"SIGTERM", [](TerminalDevice&) { raise(SIGTERM); }, SIGTERM, false, "\x1b[0m\x1b[?25h\x1b[4;1H\x1b[8;24;80t"},
        {"Ctrl-C", [](TerminalDevice&) { raise(SIGINT); }, SIGINT, false, "\x1b[0m\x1b[?25h\x1b[4;1H\x1b[8;24;80t"},
        {"EndProgram after the user resized the window", [](TerminalDevice& d) { d.EndProgram(0); }, 0, true,
         "\x1b[0m\x1b[4;1H\x1b[?25h"},
        {"SIGTERM after the user resized the window", [](TerminalDevice&) { raise(SIGTERM); }, SIGTERM, true,
         "\x1b[0m\x1b[?25h\x1b[4;1H"},
    };
    // A suite started as a background job has SIGINT ignored, which the program keeps:
    // this test is about what its handlers do, so they must be installed.
    for (int signalNumber : {SIGINT, SIGTERM}) signal(signalNumber, SIG_DFL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFor profile(false);
        Window window(80, 24);
        std::unique_ptr<TerminalDevice> device;
        window.PlayTerminal(true, [&] {
            device = std::make_unique<TerminalDevice>(window.slave, window.slave, true, GenerousResizeWaitMs);
        });
        ASSERT_EQ(device->TerminalRows(), 25);
        ScreenModel model;
        for (int row = 1; row <= 3; ++row) {
            model.MoveCursor(1, row);
            model.WriteText("x");
        }
        device->Present(model);
        if (c.userResizes) {
            window.Resize(100, 30);
            KeyQueue keys;
            device->WaitForKeys(0, keys);
            ASSERT_EQ(device->TerminalColumns(), 100);
        }
        ReadAvailable(window.master);
        if (c.signalNumber == 0)
            EXPECT_EXIT(c.end(*device), ::testing::ExitedWithCode(0), "");
        else
            EXPECT_EXIT(c.end(*device), ::testing::KilledBySignal(c.signalNumber), "");
        EXPECT_EQ(ReadAvailable(window.master), c.ending);
    }
}

// A hang-up or an interrupt that the program was started with ignored (nohup, a shell's
// background job) stays ignored; otherwise it ends the program and hands the terminal back.
TEST(TerminalDeviceOnPtyTest, ASignalIgnoredAtTheStartStaysIgnored) {
    for (int signalNumber : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        auto run = [signalNumber](bool ignored) {
            ProfileFor profile(false);
            Window window(80, 25);
            signal(signalNumber, ignored ? SIG_IGN : SIG_DFL);
            TerminalDevice device(window.slave, window.slave, true, GenerousResizeWaitMs);
            raise(signalNumber);
            device.EndProgram(0);
        };
        EXPECT_EXIT(run(true), ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(run(false), ::testing::KilledBySignal(signalNumber), "");
    }
}

struct Ended {
    int exitCode;
};

// Keys typed at the notice are meant for a screen the user cannot see. At start-up Q or
// Escape leaves; once the program has had keys (records may be in memory) nothing does.
TEST(TerminalDeviceOnPtyTest, KeysAtTheSizeNoticeAreDroppedAndLeaveOnlyAtStartUp) {
    struct Case {
        const char* what;
        bool keysBefore;  // the program had a key before the window shrank
        std::string key;
        bool leaves;
    } cases[] = {
        {"Q at start-up", false, "Q", true},
        {"q at start-up", false, "q", true},
        {"Escape at start-up", false, "\x1b", true},
        {"Enter at start-up", false, "\r", false},
        {"PgDn at start-up, whose scan code is Q's letter", false, "\x1b[6~", false},
        {"Q later", true, "Q", false},
        {"Escape later", true, "\x1b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFor profile(true);  // no size request: this terminal would not answer it
        Window window(c.keysBefore ? 80 : 60, c.keysBefore ? 25 : 20);
        termios before;
        ASSERT_EQ(tcgetattr(window.slave, &before), 0);
        TerminalDevice device(window.slave, window.slave, true);
        device.SetEndHook([](int exitCode) { throw Ended{exitCode}; });
        ScreenModel model;
        model.WriteText("Menu");
        device.Present(model);
        KeyQueue keys;
        if (c.keysBefore) {
            Send(window.master, "a");
            device.WaitForKeys(1000, keys);
            ASSERT_EQ(Drain(keys), std::vector<int>{'a'});
            window.Resize(60, 20);
            device.WaitForKeys(0, keys);
        }
        const std::string notice = ReadAvailable(window.master);
        EXPECT_NE(
            notice.find(c.keysBefore ? "keys typed meanwhile are ignored." : "Press Q or Escape to leave Lunavue."),
            std::string::npos)
            << notice;

        Send(window.master, c.key);
        bool ended = false;
        try {
            device.WaitForKeys(10 * KeyDecoder::EscapeDelayMs, keys);
        } catch (const Ended& end) {
            ended = true;
            EXPECT_EQ(end.exitCode, 0);
        }
        EXPECT_EQ(ended, c.leaves);
        if (ended) {
            termios after;
            ASSERT_EQ(tcgetattr(window.slave, &after), 0);
            EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal is handed back";
            continue;
        }
        EXPECT_TRUE(keys.Empty());
        window.Resize(80, 25);
        device.WaitForKeys(0, keys);
        EXPECT_TRUE(keys.Empty()) << "not replayed when the window grows";
        Send(window.master, "k");
        device.WaitForKeys(1000, keys);
        EXPECT_EQ(Drain(keys), std::vector<int>{'k'});
    }
}

}  // namespace
