/*
 * Plays a script back one wait at a time and unwinds to the test, with the last screen presented,
 * once it runs out.
 */
#include "tests/support/test_device.h"

void TestDevice::Present(const ScreenModel& model) {
    ++presents_;
    lastScreen_ = model.Dump();
    if (onPresent) onPresent(model);
}

void TestDevice::WaitForKeys(int timeoutMs, KeyQueue& keys) {
    // A negative timeout means no limit and is left out: waits of 50, -1 and 20 give 20.
    if (timeoutMs >= 0 && (shortestWaitMs_ < 0 || timeoutMs < shortestWaitMs_)) shortestWaitMs_ = timeoutMs;
    if (next_ >= script_.size()) throw ScriptExhausted{lastScreen_};
    int code = script_[next_++];
    if (code == Idle) return;
    keys.Push(static_cast<unsigned char>(code));
    if (code == 0 && next_ < script_.size()) keys.Push(static_cast<unsigned char>(script_[next_++]));
}

std::vector<int> Keys(const std::string& text) {
    std::vector<int> codes;
    // Where char is signed, byte 0xFF would become -1 without the cast, which is Idle.
    for (char ch : text) codes.push_back(static_cast<unsigned char>(ch));
    return codes;
}

std::vector<int> Extended(int scanCode) { return {0, scanCode}; }

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
