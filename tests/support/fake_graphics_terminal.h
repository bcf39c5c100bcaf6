#pragma once
// A terminal for the graphics screen that answers from a script and records what it was
// sent, a guard that runs a test under a terminal profile of its own, and a test of the
// graphics screen behind such a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/graphics/graphics.h"
#include "console/graphics_terminal.h"
#include "console/terminal_profile.h"
#include "shell/graphics_startup.h"

class FakeTerminal : public GraphicsTerminal {
public:
    bool terminal = true;
    std::string answer;
    TerminalSize size{80, 25, 0, 0};
    bool lost = false;
    bool tooSmall = false;  // the window is below the screens' size

    std::string written;
    std::vector<std::string> queries;
    int longestTimeout = 0;
    int begins = 0;
    int ends = 0;
    bool graphicsUp = false;
    int notices = 0;  // times the size notice was shown

    bool IsTerminal() override { return terminal; }
    void Write(std::string_view bytes) override { written += bytes; }
    std::string Query(std::string_view request, int timeoutMs) override {
        queries.emplace_back(request);
        longestTimeout = std::max(longestTimeout, timeoutMs);
        return answer;
    }
    TerminalSize Size() override { return size; }
    void BeginGraphicsScreen() override {
        ++begins;
        graphicsUp = true;
    }
    void EndGraphicsScreen() override {
        ++ends;
        graphicsUp = false;
    }
    bool TakeScreenChange() override {
        bool was = lost;
        lost = false;
        return was;
    }
    bool WindowTooSmall() override { return tooSmall; }
    void ShowSizeNotice() override {
        ++notices;
        written += "[notice]";
    }
};

// The profile of a UTF-8 xterm in 16 colours, or the one given, until the guard goes.
class ProfileGuard {
public:
    explicit ProfileGuard(const TerminalProfile& profile = ProfileFrom(nullptr, "xterm", nullptr, nullptr, "UTF-8"))
        : saved_(ActiveProfile()) {
        SetActiveProfile(profile);
    }
    ~ProfileGuard() { SetActiveProfile(saved_); }
    ProfileGuard(const ProfileGuard&) = delete;
    ProfileGuard& operator=(const ProfileGuard&) = delete;

private:
    TerminalProfile saved_;
};

// The program's displays and fonts registered, and the fake terminal installed behind the
// graphics screen; the screen is closed after each test.
class FakeTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGraphics();
        InstallGraphicsTerminal(&fake_);
    }
    void TearDown() override {
        CloseGraphicsScreen();
        InstallGraphicsTerminal(nullptr);
    }
    FakeTerminal fake_;
};
