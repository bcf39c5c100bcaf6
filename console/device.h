#pragma once
#include "console/screen_model.h"

// Decoded key codes waiting to be read: plain characters, and extended keys as a zero
// followed by the PC scan code. A small ring; keys beyond its size are dropped.
class KeyQueue {
public:
    bool Empty() const { return count_ == 0; }
    int Size() const { return count_; }
    bool Push(unsigned char code) {
        if (count_ == Capacity) return false;
        codes_[(first_ + count_) % Capacity] = code;
        ++count_;
        return true;
    }
    // An extended key goes in whole or not at all.
    bool PushExtended(unsigned char scanCode) {
        if (count_ > Capacity - 2) return false;
        Push(0);
        return Push(scanCode);
    }
    unsigned char Front() const { return codes_[first_]; }
    unsigned char Pop() {
        unsigned char code = codes_[first_];
        first_ = (first_ + 1) % Capacity;
        --count_;
        return code;
    }

private:
    static constexpr int Capacity = 256;
    unsigned char codes_[Capacity] = {};
    int first_ = 0;
    int count_ = 0;
};

// What lies behind the screen model: a real terminal, or a script in the tests.
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    // Make what the user sees match the model.
    virtual void Present(const ScreenModel& model) = 0;
    // Wait up to timeoutMs (negative: until something arrives) and append any keys that
    // arrived to the queue. A device whose input has ended does not return.
    virtual void WaitForKeys(int timeoutMs, KeyQueue& keys) = 0;
    virtual void Sleep(int milliseconds) = 0;
    // End the run with this exit code; the device hands the terminal back first.
    [[noreturn]] virtual void EndProgram(int exitCode) = 0;
};
