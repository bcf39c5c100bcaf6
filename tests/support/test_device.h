#pragma once
#include <functional>
#include <string>
#include <vector>

#include "console/device.h"

// A device for tests: keys come from a script, presents are counted, sleeps only add
// up. When the program waits for a key that the script no longer has, or ends, the
// device unwinds to the test with one of the two exceptions below.
class TestDevice : public ConsoleDevice {
public:
    struct ScriptExhausted {
        std::string screen;
    };
    struct ProgramEnded {
        int exitCode;
    };

    // Script entries: 0..255 are bytes as ReadKey returns them (an extended key is a 0
    // followed by its scan code, delivered together); Idle is one wait with no key.
    static constexpr int Idle = -1;
    explicit TestDevice(std::vector<int> script = {}) : script_(std::move(script)) {}

    void Present(const ScreenModel& model) override;
    void WaitForKeys(int timeoutMs, KeyQueue& keys) override;
    void Sleep(int milliseconds) override { sleptMs_ += milliseconds; }
    [[noreturn]] void EndProgram(int exitCode) override { throw ProgramEnded{exitCode}; }

    void Reset(std::vector<int> script) {
        script_ = std::move(script);
        next_ = 0;
        presents_ = 0;
        sleptMs_ = 0;
        shortestWaitMs_ = -1;
    }
    void Append(const std::vector<int>& more) { script_.insert(script_.end(), more.begin(), more.end()); }
    int Presents() const { return presents_; }
    // Called with the model at every present: what the user would have seen then.
    std::function<void(const ScreenModel&)> onPresent;
    long SleptMs() const { return sleptMs_; }
    bool ScriptDone() const { return next_ >= script_.size(); }
    // The shortest limit any wait since the last reset had; -1 when every wait was
    // without one.
    int ShortestWaitMs() const { return shortestWaitMs_; }

private:
    std::vector<int> script_;
    size_t next_ = 0;
    int presents_ = 0;
    long sleptMs_ = 0;
    int shortestWaitMs_ = -1;
    std::string lastScreen_;
};

// Script helpers: Keys("Q") types text; Extended(72) is an extended key.
std::vector<int> Keys(const std::string& text);
std::vector<int> Extended(int scanCode);
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b);
