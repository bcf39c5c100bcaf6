#include "console/console.h"
#include "console/terminal_device.h"
#include "shell/program.h"

int main() {
    static TerminalDevice terminal;
    InstallConsoleDevice(&terminal);
    EndProgram(RunLunavue());
}
