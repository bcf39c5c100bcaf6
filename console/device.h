#pragma once
#include <deque>

#include "console/screen_model.h"

// Decoded key codes waiting to be read: plain characters, and extended keys as a zero
// followed by the PC scan code. It grows as keys come: none is ever dropped (the
// terminal device reads no faster than the program takes its keys, so the queue stays
// small however much is pasted).
class KeyQueue {
public:
    bool Empty() const { return codes_.empty(); }
    int Size() const { return static_cast<int>(codes_.size()); }
    bool Push(unsigned char code) {
        codes_.push_back(code);
        return true;
    }
    bool PushExtended(unsigned char scanCode) {
        codes_.push_back(0);
        codes_.push_back(scanCode);
        return true;
    }
    unsigned char Front() const { return codes_.front(); }
    unsigned char Pop() {
        unsigned char code = codes_.front();
        codes_.pop_front();
        return code;
    }

private:
    std::deque<unsigned char> codes_;
};

// What lies behind the screen model: a real terminal, or a script in the tests.
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    // Make what the user sees match the model.
    virtual void Present(const ScreenModel& model) = 0;
    // Wait up to timeoutMs (negative: until something arrives) and append any keys that
    // arrived to the queue. A device whose input has ended does not return. Under the
    // graphics screen a wait also ends when the terminal lost the picture (a resize, a
    // return from the background), so that it is sent again.
    virtual void WaitForKeys(int timeoutMs, KeyQueue& keys) = 0;
    virtual void Sleep(int milliseconds) = 0;
    // End the run with this exit code; the device hands the terminal back first.
    [[noreturn]] virtual void EndProgram(int exitCode) = 0;
};
