// Prints what a scripted session costs through the real terminal device: the bytes each
// screen sends and the CPU time per key. Figures, not a pass or a fail.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal_device.h"
#include "core/clock.h"
#include "shell/program.h"

#ifndef PAGES_DIR
#error "PAGES_DIR must name the shipped pages"
#endif

namespace {
struct Step {
    const char* keys;   // what the terminal sends
    const char* label;  // what the screen does in answer
};

// The session: both start pages, a help page and back, the calendar of E, and cursor
// keys on it that move only the cursor.
const Step Script[] = {
    {"\r", "second start page"},
    {"\r", "menu after the start pages"},
    {"h", "help page"},
    {"\r", "menu redrawn after a page"},
    {"e", "calendar of the data entry"},
    {"\x1b[D", "cursor key (only the cursor moves)"},
    {"\x1b[D", "cursor key (only the cursor moves)"},
    {"\x1b[C", "cursor key (only the cursor moves)"},
    {"\x1b[A", "cursor key (only the cursor moves)"},
    {"x", "unknown key (nothing changes)"},
};
constexpr int StepCount = sizeof Script / sizeof Script[0];

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Feeds the script one key at a time, just before the program waits for it, so the
// bytes sent in between belong to the key before.
class MeteredDevice : public ConsoleDevice {
public:
    MeteredDevice(TerminalDevice& terminal, int keyPipe) : terminal_(terminal), keyPipe_(keyPipe) {}

    void Present(const ScreenModel& model) override { terminal_.Present(model); }
    void Sleep(int milliseconds) override { terminal_.Sleep(milliseconds); }
    [[noreturn]] void EndProgram(int exitCode) override {
        terminal_.EndProgram(exitCode);
        std::abort();
    }

    void WaitForKeys(int timeoutMs, KeyQueue& keys) override {
        long long sent = terminal_.BytesWritten();
        if (next_ == 0) {
            firstPaintBytes_ = sent;
            firstPaintMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin_).count();
        } else {
            bytes_.push_back(sent - mark_);
        }
        if (next_ == StepCount) Report();
        mark_ = sent;
        const char* key = Script[next_++].keys;
        if (write(keyPipe_, key, std::char_traits<char>::length(key)) < 0) std::exit(2);
        terminal_.WaitForKeys(timeoutMs, keys);
    }

private:
    [[noreturn]] void Report() {
        double cpu = CpuSeconds();
        std::printf("Lunavue console benchmark (80 x 25, bytes written to the terminal)\n");
        std::printf("  %-44s %8lld bytes  %7.2f ms\n", "start-up to the first page (full paint)", firstPaintBytes_,
                    firstPaintMs_);
        for (int i = 0; i < StepCount; ++i) std::printf("  %-44s %8lld bytes\n", Script[i].label, bytes_[i]);
        std::printf("  %-44s %8.3f ms\n", "CPU time per key (whole session)", cpu * 1000.0 / StepCount);
        std::fflush(stdout);
        std::_Exit(0);
    }

    TerminalDevice& terminal_;
    int keyPipe_;
    int next_ = 0;
    long long mark_ = 0;
    long long firstPaintBytes_ = 0;
    double firstPaintMs_ = 0;
    std::vector<long long> bytes_;
    std::chrono::steady_clock::time_point begin_ = std::chrono::steady_clock::now();
};
}  // namespace

int main() {
    auto folder = std::filesystem::temp_directory_path() / ("lunavue-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(PAGES_DIR))
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    std::filesystem::current_path(folder);
    FixClock(15, 3, 2024);

    int keys[2];
    if (pipe(keys) != 0) return 2;
    int sink = open("/dev/null", O_WRONLY);
    if (sink < 0) return 2;
    static TerminalDevice terminal(keys[0], sink, false);
    static MeteredDevice metered(terminal, keys[1]);
    InstallConsoleDevice(&metered);
    int code = RunLunavue();
    std::filesystem::remove_all(folder);
    return code;
}
