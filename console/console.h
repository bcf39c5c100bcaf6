#pragma once
#include <string_view>

#include "console/device.h"
#include "console/screen_model.h"

// The text console every screen writes to: one screen model, shown by the installed
// device when the program waits for a key or pauses.
void InstallConsoleDevice(ConsoleDevice* device);
ScreenModel& Screen();
KeyQueue& PendingKeys();

void ClearScreen();
void ClearToLineEnd();
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void HighIntensity();
void NormalIntensity();
void SetBackground(int colour);
void WriteText(std::string_view text);
void WriteChar(char ch);
void WriteLineEnd();
void WriteInteger(long value, int width);
void WriteReal(double value, int width, int decimals);
// Whether the screens draw the marks that do not rest on colour besides the colours
// (TerminalProfile::marks): without colour, or where the user asked for them.
bool MarksShown();

// Waits for a key and returns it without echo; an extended key comes as 0, then its
// scan code at the next call.
char ReadKey();
// True when a key is waiting; the key stays for the next ReadKey. Waits briefly when
// none is, for a loop that has more to do between waits.
bool KeyWaiting();
// True when a key was typed ahead and has been taken in already; never waits.
bool KeyTypedAhead();
// The same for a screen that only waits: shows the model and waits as long as it takes,
// so that nothing is sent and nothing runs until a key comes (a resize or a return from
// the background repaints meanwhile). True when a key is waiting; false from a device
// that ends a wait without one (the tests' idle step, or the graphics screen's picture
// lost by the terminal), after which a loop on it draws its screen again, as with
// KeyWaiting.
bool WaitForKeyWaiting();
void Pause(int milliseconds);
// Reads a line with echo at the cursor; keeps at most capacity characters of it in
// buffer (terminated) and returns their number. Enter moves to the next row.
int ReadLine(char* buffer, int capacity);
// The same, where Escape is a way back: it ends the line at once, leaving the row as it
// stands and buffer empty, and gives -1. At ReadLine Escape is passed over like any other
// control key.
int ReadLineOrEscape(char* buffer, int capacity);
template <typename Text>
void ReadLineInto(Text& text) {
    char buffer[Text::capacity + 1];
    int length = ReadLine(buffer, Text::capacity);
    text.Assign(std::string_view(buffer, static_cast<size_t>(length)));
}
// Shows the model now: before a long computation or when the program ends.
void PresentScreen();
[[noreturn]] void EndProgram(int exitCode);
