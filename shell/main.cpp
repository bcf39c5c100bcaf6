#include "console/console.h"
#include "console/graphics/graphics_terminal.h"
#include "console/terminal_device.h"
#include "shell/program.h"

int main() {
    static TerminalDevice terminal;
    InstallConsoleDevice(&terminal);
    InstallGraphicsTerminal(&terminal);
    EndProgram(RunLunavue());
}
