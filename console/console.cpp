#include "console/console.h"

#include <cstdlib>

#include "console/terminal_profile.h"

namespace {
ScreenModel model;
KeyQueue keys;
ConsoleDevice* device = nullptr;

// How long KeyWaiting blocks when nothing is waiting: long enough that a loop on it
// sleeps, short enough that the loop's screen never looks stuck.
constexpr int IdleWaitMs = 100;

// Backspace over the last echoed character, also when it ended the row above.
void EraseBehindCursor() {
    int column = model.CursorColumn() - 1;
    int row = model.CursorRow();
    if (column < 1) {
        if (row == 1) return;
        column = ScreenColumns;
        --row;
    }
    model.MoveCursor(column, row);
    model.WriteChar(' ');
    model.MoveCursor(column, row);
}

ConsoleDevice& Device() {
    if (device == nullptr) std::abort();  // a screen was used before the program set one up
    return *device;
}
}  // namespace

void InstallConsoleDevice(ConsoleDevice* newDevice) {
    device = newDevice;
    model = ScreenModel();
    while (!keys.Empty()) keys.Pop();
}

ScreenModel& Screen() { return model; }

bool MarksShown() { return ActiveProfile().marks; }
KeyQueue& PendingKeys() { return keys; }

void ClearScreen() { model.ClearScreen(); }
void ClearToLineEnd() { model.ClearToLineEnd(); }
void MoveCursor(int column, int row) { model.MoveCursor(column, row); }
int CursorColumn() { return model.CursorColumn(); }
int CursorRow() { return model.CursorRow(); }
void HighIntensity() { model.HighIntensity(); }
void NormalIntensity() { model.NormalIntensity(); }
void SetBackground(int colour) { model.SetBackground(colour); }
void WriteText(std::string_view text) { model.WriteText(text); }
void WriteChar(char ch) { model.WriteChar(ch); }
void WriteLineEnd() { model.WriteLineEnd(); }
void WriteInteger(long value, int width) { model.WriteInteger(value, width); }
void WriteReal(double value, int width, int decimals) { model.WriteReal(value, width, decimals); }

void PresentScreen() { Device().Present(model); }

char ReadKey() {
    while (keys.Empty()) {
        Device().Present(model);
        Device().WaitForKeys(-1, keys);
    }
    return static_cast<char>(keys.Pop());
}

bool KeyWaiting() {
    if (!keys.Empty()) return true;
    Device().Present(model);
    Device().WaitForKeys(IdleWaitMs, keys);
    return !keys.Empty();
}

bool KeyTypedAhead() { return !keys.Empty(); }

bool WaitForKeyWaiting() {
    if (!keys.Empty()) return true;
    Device().Present(model);
    Device().WaitForKeys(-1, keys);
    return !keys.Empty();
}

void Pause(int milliseconds) {
    Device().Present(model);
    Device().Sleep(milliseconds);
}

namespace {
constexpr char Escape = 27;

int ReadEchoedLine(char* buffer, int capacity, bool escapeLeaves) {
    // The line itself may run longer than what is kept, up to the end of its row; its tail
    // is echoed and dropped.
    constexpr int LongestLine = 255;
    int typed = 0;
    for (;;) {
        char key = ReadKey();
        if (key == 0) {  // extended keys do not edit the line
            ReadKey();
            continue;
        }
        if (key == '\r') break;
        if (key == Escape && escapeLeaves) {
            buffer[0] = '\0';
            return -1;
        }
        if (key == '\b') {
            if (typed > 0) {
                --typed;
                EraseBehindCursor();
            }
            continue;
        }
        // The echo stays on its row: a long line must not wrap into, or scroll, the screen.
        if (static_cast<unsigned char>(key) < 32 || typed >= LongestLine) continue;
        if (model.CursorColumn() == ScreenColumns) continue;
        if (typed < capacity) buffer[typed] = key;
        ++typed;
        model.WriteChar(key);
    }
    model.WriteLineEnd();
    int kept = typed < capacity ? typed : capacity;
    buffer[kept] = '\0';
    return kept;
}
}  // namespace

int ReadLine(char* buffer, int capacity) { return ReadEchoedLine(buffer, capacity, false); }

int ReadLineOrEscape(char* buffer, int capacity) { return ReadEchoedLine(buffer, capacity, true); }

void EndProgram(int exitCode) {
    Device().Present(model);  // the last screen stays on the terminal
    Device().EndProgram(exitCode);
    std::abort();  // a device that returned from EndProgram is broken
}
