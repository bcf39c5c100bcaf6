#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/screen_model.h"
#include "console/terminal_device.h"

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

// A pseudo-terminal: raw mode, the size, and a resize that the device is told of by SIGWINCH.
TEST(TerminalDeviceOnPtyTest, RawModeSizeNoticeAndResize) {
    int master = -1;
    int slave = -1;
    winsize small{};
    small.ws_col = 60;
    small.ws_row = 20;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &small), 0);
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
        EXPECT_NE(ReadAvailable(master).find("this one is 60x20"), std::string::npos);

        KeyQueue keys;
        Send(master, "k");
        device.WaitForKeys(50, keys);
        EXPECT_TRUE(keys.Empty()) << "keys wait while the terminal is too small";

        winsize large{};
        large.ws_col = 80;
        large.ws_row = 25;
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &large), 0);
        raise(SIGWINCH);
        device.WaitForKeys(1000, keys);
        EXPECT_EQ(Drain(keys), std::vector<int>{'k'});
        std::string repaint = ReadAvailable(master);
        EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
        EXPECT_NE(repaint.find("Hello"), std::string::npos);
    }
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(master);
    close(slave);
}

}  // namespace
