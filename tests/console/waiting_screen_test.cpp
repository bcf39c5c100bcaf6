// Screens that wait for any key cost nothing while they wait: the console asks the device
// for a wait without a limit, and the device wakes only for a key, repainting on a resize
// or a return from the background meanwhile.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal_device.h"
#include "console/terminal_profile.h"
#include "core/store.h"
#include "shell/program.h"
#include "tests/support/program_harness.h"
#include "tests/support/store_day.h"

#ifndef SAMPLES_DIR
#error "SAMPLES_DIR must name the shipped samples"
#endif

namespace {

// Passes everything to the script and notes each wait: how long it may last and what
// the screen showed then.
class WaitLog : public ConsoleDevice {
public:
    struct Wait {
        int timeoutMs;
        std::string screen;
    };
    explicit WaitLog(TestDevice& script) : script_(script) {}
    void Present(const ScreenModel& model) override { script_.Present(model); }
    void WaitForKeys(int timeoutMs, KeyQueue& keys) override {
        waits.push_back({timeoutMs, Screen().Dump()});
        script_.WaitForKeys(timeoutMs, keys);
    }
    void Sleep(int milliseconds) override { script_.Sleep(milliseconds); }
    [[noreturn]] void EndProgram(int exitCode) override {
        script_.EndProgram(exitCode);
        std::abort();  // the script's device never returns from it
    }
    std::vector<Wait> waits;

private:
    TestDevice& script_;
};

class WaitingScreenTest : public ProgramTest {};

TEST_F(WaitingScreenTest, AScreenThatWaitsForAnyKeyWaitsWithoutLimit) {
    struct Case {
        const char* what;
        bool sample;      // the sample is loaded at start-up
        bool startText;   // the start text is there
        std::string keys;  // to the screen
        const char* shown;
        std::string key;   // the key that ends it
        const char* next;  // on the screen that key leads to
    } cases[] = {
        {"the results", true, true, "\r\rp", "Questions adressed", "h", "HELP: THE MAIN MENU"},
        {"not enough data to process", false, true, "\r\rp", "Not enough data has been entered", "h",
         "HELP: THE MAIN MENU"},
        {"not enough day types for the graphs", false, true, "\r\rv", "Not enough day types", "h",
         "HELP: THE MAIN MENU"},
        {"the start text missing", false, false, "", "Start text is missing", "x", "Press Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStore();
        CopyPages();
        if (!c.startText) RemoveFile("start2.txt");
        if (c.sample) {
            std::filesystem::copy_file(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT", folder_.Path() / "SAMPLE.DAT",
                                       std::filesystem::copy_options::overwrite_existing);
            SetStoreDay(22, 12, 2026);
        }
        WaitLog log(device_);
        // An idle step first: a device may end a wait without a key, and the screen stays.
        std::vector<int> script = Keys(c.keys) + std::vector<int>{TestDevice::Idle} + Keys(c.key);
        Outcome outcome = Run(script, [&] {
            InstallConsoleDevice(&log);
            return RunLunavue(c.sample ? "sample" : "");
        });
        EXPECT_EQ(outcome, Outcome::WaitingForKey);
        int waitsOnTheScreen = 0;
        for (const WaitLog::Wait& wait : log.waits) {
            if (wait.screen.find(c.shown) == std::string::npos) continue;
            ++waitsOnTheScreen;
            EXPECT_EQ(wait.timeoutMs, -1) << "a waiting screen must not wake by a timer";
        }
        EXPECT_EQ(waitsOnTheScreen, 2) << "the idle step, then the key";
        ASSERT_FALSE(log.waits.empty());
        EXPECT_NE(log.waits.back().screen.find(c.next), std::string::npos)
            << "the key is left for what comes next:\n" << log.waits.back().screen;
    }
}

// The program's own window: a pseudo-terminal the test resizes and signals as the kernel
// and the shell would.
class Window {
public:
    Window() {
        winsize size{};
        size.ws_col = ScreenColumns;
        size.ws_row = ScreenRows;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    }
    ~Window() {
        close(master);
        close(slave);
    }
    std::string Drain() const {
        std::string got;
        char buffer[4096];
        pollfd ready{master, POLLIN, 0};
        while (poll(&ready, 1, 50) > 0) {
            ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0) break;
            got.append(buffer, static_cast<size_t>(count));
        }
        return got;
    }
    int master = -1;
    int slave = -1;
};

// What makes the terminal lose its picture.
struct SignalCase {
    const char* what;
    void (*signal)(const Window&);
};
const SignalCase SignalCases[] = {
    {"a resize",
     [](const Window& window) {
         winsize size{};
         size.ws_col = 100;
         size.ws_row = 30;
         ioctl(window.master, TIOCSWINSZ, &size);
         raise(SIGWINCH);
     }},
    {"a return from the background", [](const Window&) { raise(SIGCONT); }},
};

// A wait without a limit outlasts a resize and a return from the background, repainting
// for each, and ends with the key that comes after them.
TEST(WaitWithoutLimit, RepaintsForSignalsAndReturnsOnlyWithAKey) {
    for (const SignalCase& c : SignalCases) {
        SCOPED_TRACE(c.what);
        Window window;
        TerminalDevice device(window.slave, window.slave, true);
        ScreenModel model;
        model.MoveCursor(4, 22);
        model.WriteText("Press any key to continue.");
        device.Present(model);
        window.Drain();
        KeyQueue keys;
        std::string repaint;
        std::thread terminal([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            c.signal(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            repaint = window.Drain();
            EXPECT_EQ(write(window.master, "k", 1), 1);
        });
        device.WaitForKeys(-1, keys);
        terminal.join();
        ASSERT_FALSE(keys.Empty());
        EXPECT_EQ(keys.Pop(), 'k');
        EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos) << "the screen is painted again";
        EXPECT_NE(repaint.find("Press any key to continue."), std::string::npos);
    }
}

// Under the graphics screen the same signals end the wait without a key, so that the
// picture is sent again at once; the text screen is not painted over it.
TEST(WaitWithoutLimit, UnderTheGraphicsScreenEndsForTheLostPicture) {
    for (const SignalCase& c : SignalCases) {
        SCOPED_TRACE(c.what);
        Window window;
        TerminalDevice device(window.slave, window.slave, true);
        ScreenModel model;
        model.WriteText("The menu");
        device.Present(model);
        device.BeginGraphicsScreen();
        window.Drain();
        std::thread terminal([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            c.signal(window);
            // A key in the end, to a wait that would not end without one.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            EXPECT_EQ(write(window.master, "k", 1), 1);
        });
        KeyQueue keys;
        device.WaitForKeys(-1, keys);
        terminal.join();
        EXPECT_TRUE(keys.Empty());
        EXPECT_TRUE(device.TakeScreenChange());
        EXPECT_EQ(window.Drain().find("The menu"), std::string::npos);
        device.EndGraphicsScreen();
    }
}

}  // namespace
