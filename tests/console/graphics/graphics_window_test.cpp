// The graphics screen on the real terminal device in a pseudo-terminal that plays a sixel
// xterm: what a window that shrinks under the picture shows, and which keys come through.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "console/graphics/graphics.h"
#include "console/graphics_terminal.h"
#include "console/key_decoder.h"
#include "console/terminal_device.h"
#include "console/terminal_profile.h"
#include "shell/graphics_startup.h"

namespace {

// The far side of the pseudo-terminal: it keeps what the program sends and answers each
// primary device attributes request (CSI c) as xterm -ti vt340 does, with sixel (4).
class SixelWindow {
public:
    SixelWindow(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        reader_ = std::thread([this] { Play(); });
    }
    ~SixelWindow() {
        done_ = true;
        reader_.join();
        close(master);
        close(slave);
    }
    SixelWindow(const SixelWindow&) = delete;
    SixelWindow& operator=(const SixelWindow&) = delete;

    // The kernel tells the foreground process of a resize by SIGWINCH; this pseudo-terminal
    // is not the test's controlling one, so the signal is raised by hand.
    void Resize(int columns, int rows) const {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
        raise(SIGWINCH);
    }
    void Type(const std::string& keys) const {
        EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // What came since the last call, once the program has been quiet for a while.
    std::string TakeSent() {
        for (size_t size = Size();;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            size_t now = Size();
            if (now == size) break;
            size = now;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        std::string taken = sent_;
        sent_.clear();
        return taken;
    }

    int master = -1;
    int slave = -1;

private:
    size_t Size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_.size();
    }
    void Play() {
        std::string pending;  // the tail that may hold the start of a request
        while (!done_) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0) continue;
            char buffer[8192];
            ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0) continue;
            pending.append(buffer, static_cast<size_t>(count));
            for (size_t at; (at = pending.find("\x1b[c")) != std::string::npos;) {
                const std::string answer = "\x1b[?63;1;2;4;6;9;15;22c";
                EXPECT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
                pending.erase(0, at + 3);
            }
            if (pending.size() > 2) pending.erase(0, pending.size() - 2);
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.append(buffer, static_cast<size_t>(count));
        }
    }

    std::thread reader_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::string sent_;
};

// The profile of a UTF-8 xterm at sixteen colours, or of a multiplexer's pane, for one test.
class ProfileFor {
public:
    explicit ProfileFor(bool multiplexer) : saved_(ActiveProfile()) {
        SetActiveProfile(ProfileFrom(nullptr, multiplexer ? "tmux" : "xterm",
                                     multiplexer ? "/tmp/tmux-0/x,1,0" : nullptr, nullptr, "UTF-8"));
    }
    ~ProfileFor() { SetActiveProfile(saved_); }
    ProfileFor(const ProfileFor&) = delete;
    ProfileFor& operator=(const ProfileFor&) = delete;

private:
    TerminalProfile saved_;
};

void DrawPicture() {
    SetGraphicsBackground(0);
    SetLineStyle(ThickWidth);
    DrawLine(10, LargestY() - 10, 10, 10);
    SetFillStyle(6);
    FillBar(20, 30, 60, LargestY() - 12);
    SetTextStyle(SmallFont, 2);
    WriteGraphicsTextAt(100, 100, "Press any key");
}

// The graph's and the chart's loop: the picture, then a wait that ends with a key or a
// change of the window; the keys it ended with.
std::string ShowAndWait(TerminalDevice& device, int waitMs) {
    PresentGraphics();
    KeyQueue keys;
    device.WaitForKeys(waitMs, keys);
    std::string typed;
    while (!keys.Empty()) typed += static_cast<char>(keys.Pop());
    return typed;
}

constexpr char SixelStart[] = "\x1bP";

// A window that shrinks below the screens' size gets the size notice in place of the
// picture, and the keys typed at it are dropped; growing again brings the picture back
// and the keys through. A picture laid out in a smaller window (a command's, in a tmux pane
// of 80 x 23) is shown there, with its keys, and gets the notice only below that.
TEST(GraphicsWindow, ShrunkUnderThePictureItShowsTheNoticeAndGrownThePictureAgain) {
    struct Case {
        const char* what;
        bool multiplexer;
        int columns, rows;            // as the picture opens
        int smallColumns, smallRows;  // shrunk to
        const char* size;             // as the notice tells it, never broken across rows
    } cases[] = {
        {"xterm, 80 x 25, to 60 x 20", false, 80, 25, 60, 20, "60 x 20."},
        {"xterm, 80 x 25, to 79 x 25", false, 80, 25, 79, 25, "79 x 25."},
        {"xterm, 80 x 25, to 80 x 23", false, 80, 25, 80, 23, "80 x 23."},
        {"a tmux pane of 80 x 23, to 80 x 22", true, 80, 23, 80, 22, "80 x 22."},
    };
    RegisterGraphics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFor profile(c.multiplexer);
        SixelWindow window(c.columns, c.rows);
        TerminalDevice device(window.slave, window.slave, true);
        InstallGraphicsTerminal(&device);
        window.TakeSent();

        OpenGraphicsScreen();
        ASSERT_STREQ(GraphicsDisplayName(), "AT&T");
        DrawPicture();
        window.Type("a");
        EXPECT_EQ(ShowAndWait(device, 2000), "a") << "a key at the picture comes through";
        EXPECT_NE(window.TakeSent().find(SixelStart), std::string::npos) << "the picture is shown";

        window.Resize(c.smallColumns, c.smallRows);
        EXPECT_EQ(ShowAndWait(device, 2000), "") << "the wait ends for the lost picture";
        PresentGraphics();
        std::string small = window.TakeSent();
        EXPECT_EQ(small.find(SixelStart), std::string::npos) << "no picture in the small window";
        EXPECT_NE(small.find("Lunavue needs a window"), std::string::npos) << small;
        EXPECT_NE(small.find(c.size), std::string::npos) << small;
        EXPECT_NE(small.find("ignored."), std::string::npos) << "the notice once keys were taken: " << small;

        window.Type("q");
        EXPECT_EQ(ShowAndWait(device, 300), "") << "a key at the notice is dropped";
        EXPECT_EQ(window.TakeSent(), "") << "the notice is not sent again for the same size";

        window.Resize(c.columns, c.rows);
        EXPECT_EQ(ShowAndWait(device, 2000), "");
        PresentGraphics();
        std::string grown = window.TakeSent();
        EXPECT_NE(grown.find(SixelStart), std::string::npos) << "the picture comes back";
        EXPECT_EQ(grown.find("Lunavue needs a window"), std::string::npos);
        window.Type("z");
        EXPECT_EQ(ShowAndWait(device, 2000), "z") << "not the key typed at the notice";

        CloseGraphicsScreen();
        InstallGraphicsTerminal(nullptr);
    }
}

}  // namespace
