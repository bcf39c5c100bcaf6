// Prints what the program costs at its terminal: the bytes each screen change sends,
// beside what the yardstick encoder (only the changed cells, the cheapest moves, a clear
// in the background colour) and ncurses send for the same change, and the glyph floor; the
// wake-ups of a screen that waits; start-up from exec to the first page, at 80 x 25 and in
// a window of 80 x 24 that does not grow when asked; the time of the status and report
// commands from exec to their end; the CPU time of a key; peak memory. Figures, not a
// pass or a fail, but for ncurses' screens: one that looks other than the program's would
// compare unlike things, and ends the run with 1.
//
// The program runs as it is installed: build/test/lunavue in a pseudo-terminal of 80 x 25
// with TERM=xterm-256color (or the TERM given as the argument) and LC_ALL=C.UTF-8, the
// line discipline as a terminal emulator leaves it. The same session also runs in this process, through the same terminal device
// on a pseudo-terminal of its own, to take the screens as snapshots for the yardstick and
// for ncurses, and to know how many bytes each change should bring.
//
// lunavue_bench --tmux checks instead that a tmux pane holds exactly the model after each
// step of the session, and after a resize and a stop and fg at the results.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/encrypted_figures.h"
#include "bench/kitty_figures.h"
#include "bench/snapshot.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/graphics/kitty_encoder.h"
#include "console/screen_encoder.h"
#include "console/terminal_device.h"
#include "console/terminal_profile.h"
#include "core/store.h"
#include "core/system_clock.h"
#include "replay/replay_terminal.h"
#include "shell/program.h"

#ifndef PAGES_DIR
#error "PAGES_DIR must name the shipped pages"
#endif
#ifndef LUNAVUE_BINARY
#error "LUNAVUE_BINARY must name the program"
#endif

namespace {

using Clock = std::chrono::steady_clock;

const char* Term = "xterm-256color";  // or the first argument
constexpr const char* Locale = "C.UTF-8";
constexpr int IdleSeconds = 3;
constexpr int StartUps = 15;
constexpr int CpuRuns = 5;
constexpr int ShortKeys = 20;
constexpr int LongKeys = 420;

struct Step {
    const char* keys;  // what the terminal sends; empty: the first paint
    const char* label;
};

// With the sample loaded at start-up: both start pages, a help page and back, the
// results and back, the calendar of R, cursor keys on it and a tag.
const Step Session[] = {
    {"", "first paint (the start text)"},
    {"\r", "second start page"},
    {"\r", "menu, the sample loaded (after a message)"},
    {"h", "help page"},
    {"\r", "menu after a page"},
    {"p", "results"},
    {"x", "menu after the results"},
    {"r", "calendar of R"},
    {"\x1b[D", "cursor key left"},
    {"\x1b[A", "cursor key up"},
    {"\x1b[B", "cursor key down"},
    {"\r", "tag a day"},
};
constexpr int SessionSteps = sizeof Session / sizeof Session[0];
constexpr int MenuStep = 4;  // the menu after a page
constexpr int ResultsStep = 5;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "lunavue_bench: %s: %s\n", what, std::strerror(errno));
    std::exit(2);
}

// The pseudo-terminal's output up to a marker, or up to a count of bytes, or until
// nothing comes for quietMs.
struct Reader {
    int fd;
    std::string pending;  // read past what was asked for

    // Bytes until the marker (not counted), handed to into if given; -1 if it never came.
    long UntilMarker(const std::string& marker, int timeoutMs = 10000, std::string* into = nullptr) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t at = pending.find(marker);
            if (at != std::string::npos) {
                if (into != nullptr) into->assign(pending, 0, at);
                pending.erase(0, at + marker.size());
                return static_cast<long>(at);
            }
            if (!Fill(end)) return -1;
        }
    }
    // Waits for count bytes; returns how many came, and when the last did.
    long UntilCount(long count, int timeoutMs, Clock::time_point* last = nullptr) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (static_cast<long>(pending.size()) < count) {
            if (!Fill(end)) break;
            if (last != nullptr) *last = Clock::now();
        }
        long got = std::min(count, static_cast<long>(pending.size()));
        pending.erase(0, static_cast<size_t>(got));
        return got;
    }
    // Whatever comes within waitMs.
    long Drain(int waitMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
        while (Fill(end)) {
        }
        long got = static_cast<long>(pending.size());
        pending.clear();
        return got;
    }
    bool Fill(Clock::time_point end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left < 0) return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[16384];
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) return false;
        pending.append(buffer, static_cast<size_t>(count));
        return true;
    }
};

void Send(int fd, const char* bytes) {
    size_t length = std::strlen(bytes);
    if (write(fd, bytes, length) != static_cast<ssize_t>(length)) Fail("writing keys");
}

// ---------------------------------------------------------------------------------------
// The session in this process: the screens, and the bytes the device sends for each.

struct SessionEnd {};

class Recorder : public ConsoleDevice {
public:
    Recorder(TerminalDevice& terminal, int keyPipe, int slave, int master)
        : terminal_(terminal), keyPipe_(keyPipe), slave_(slave), reader_{master, {}} {}

    void Present(const ScreenModel& model) override { terminal_.Present(model); }
    void Sleep(int milliseconds) override { terminal_.Sleep(milliseconds); }
    [[noreturn]] void EndProgram(int exitCode) override {
        terminal_.EndProgram(exitCode);
        std::abort();
    }
    void WaitForKeys(int timeoutMs, KeyQueue& keys) override {
        // The device has written all it had: a marker behind it shows where it ends.
        if (write(slave_, SnapshotDone, sizeof SnapshotDone - 1) < 0) Fail("writing the marker");
        bytes.push_back(reader_.UntilMarker(SnapshotDone));
        snapshots.push_back(SnapshotOf(Screen()));
        models.push_back(Screen());
        if (next_ == SessionSteps) throw SessionEnd{};
        Send(keyPipe_, Session[next_++].keys);
        terminal_.WaitForKeys(timeoutMs, keys);
    }

    std::vector<long> bytes;
    std::vector<std::string> snapshots;
    std::vector<ScreenModel> models;

private:
    TerminalDevice& terminal_;
    int keyPipe_;
    int slave_;
    Reader reader_;
    int next_ = 1;
};

// ---------------------------------------------------------------------------------------
// Programs in a pseudo-terminal.

struct Child {
    pid_t pid = -1;
    Reader output{-1, {}};
    Clock::time_point started;
};

std::vector<std::string> Environment() {
    std::vector<std::string> environment = {std::string("TERM=") + Term, std::string("LC_ALL=") + Locale};
    for (const char* name : {"PATH", "HOME"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

Child Spawn(const std::vector<std::string>& arguments, const std::string& folder, int snapshotFd = -1,
            int rows = ScreenRows) {
    winsize size{};
    size.ws_col = ScreenColumns;
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
    std::vector<std::string> environment = Environment();
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    Child child;
    child.started = Clock::now();
    child.pid = fork();
    if (child.pid < 0) Fail("fork");
    if (child.pid == 0) {
        close(master);
        if (snapshotFd >= 0 && snapshotFd != 3) {
            dup2(snapshotFd, 3);
            close(snapshotFd);
        }
        if (login_tty(slave) != 0 || chdir(folder.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(slave);
    child.output.fd = master;
    return child;
}

struct Ended {
    double cpuSeconds = 0;
    long maxResidentKb = 0;
};

// Closes the terminal (the program's input ends) and waits for the program.
Ended Finish(Child& child) {
    close(child.output.fd);
    int status = 0;
    rusage usage{};
    wait4(child.pid, &status, 0, &usage);
    Ended ended;
    ended.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    ended.maxResidentKb = usage.ru_maxrss;
    return ended;
}

// Times the process was switched out: each wake-up ends in one.
long ContextSwitches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atol(line.c_str() + line.find(':') + 1);
    return total;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// ---------------------------------------------------------------------------------------

// The graph of V, in a terminal that never answers the graphics questions (character
// cells), in one that answers as a sixel terminal of 80 x 25 cells of 8 x 16 pixels, and
// in one of the same size that takes kitty images.
struct GraphFigures {
    long firstBytes = 0;      // V, with the questions and the picture
    double firstMs = 0;       // from V to the picture's last byte
    long idleBytes = 0;
    double idleWakeUps = 0;
    long menuBytes = 0;       // the key that leaves, to the menu drawn again
    long secondBytes = 0;     // V again, from the menu
    double secondMs = 0;
    std::string firstV;  // what the first V brought
};

struct Figures {
    std::vector<long> program;   // through the program's pseudo-terminal
    std::vector<long> inProcess;  // the same device in this process
    std::vector<long> ideal;
    std::vector<long> floor;     // the glyph floor (GlyphFloors)
    std::vector<long> ncurses;   // empty when not built
    long idleBytes = -1;
    long idealIdleBytes = -1;    // the results given again, unchanged
    long ncursesIdleBytes = -1;
    double idleWakeUps = -1;
    double startUpMs = 0;       // at 80 x 25
    double shortStartUpMs = 0;  // at 80 x 24, a window that does not grow when asked
    double statusMs = 0;
    std::string statusLine;
    double reportMs = 0;
    double cpuPerKeyMs = 0;
    long peakKb = 0;
    GraphFigures cells, sixel, kitty;
    long idealMenuPaint = 0;    // the menu on a cleared screen, as after the graph
    long floorMenuPaint = 0;
    long ncursesMenuPaint = -1;
};

// The glyph floor of each screen after the one before (the first after an unknown screen):
// the bytes, as this terminal takes them, of the glyphs that come to be seen. A blank may
// come from an erase, but a glyph only from its own bytes, so no encoder that does not
// repeat glyphs sends less. A glyph counts where its cell looks different: another
// character, background or intensity.
std::vector<long> GlyphFloors(const std::vector<ScreenModel>& models) {
    std::vector<long> floors;
    for (size_t k = 0; k < models.size(); ++k) {
        long bytes = 0;
        for (int row = 1; row <= ScreenRows; ++row)
            for (int column = 1; column <= ScreenColumns; ++column) {
                const Cell& cell = models[k].At(column, row);
                if (Cp437ToUnicode(cell.ch) == u' ') continue;
                if (k > 0 && models[k - 1].At(column, row) == cell) continue;
                bytes += static_cast<long>(Cp437ToUtf8(cell.ch).size());
            }
        floors.push_back(bytes);
    }
    return floors;
}

// The yardstick on the same snapshots, each after the one before.
std::vector<long> IdealBytes(const std::vector<ScreenModel>& models, const TerminalProfile& profile,
                             bool lineFeedReturns) {
    ScreenEncoder encoder;
    encoder.UseProfile(profile);
    encoder.UseTraits(TerminalTraits{ScreenColumns, ScreenRows, profile.backgroundErase, lineFeedReturns, true});
    std::vector<long> bytes;
    std::string ignored;
    for (const ScreenModel& model : models)
        bytes.push_back(encoder.Encode(model, RowView::All(), model.CursorColumn(), model.CursorRow(), ignored,
                                       ScreenEncoder::Strategy::Reference));
    return bytes;
}

// What ncurses' bytes leave on a terminal, to hold it to the screens it was given. The
// replay terminal knows the device's sequences; what else ncurses sends is told to it as
// what it does at the cursor where it comes. Anything not known here goes on as it came,
// and the replay terminal counts it as unknown.
class NcursesScreen {
public:
    void Replay(const std::string& bytes) {
        size_t done = 0;
        for (size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', done)) {
            terminal_.Replay(bytes.substr(done, at - done));
            done = Sequence(bytes, at);
        }
        terminal_.Replay(bytes.substr(done));
    }

    // The cells that can be seen to differ from a snapshot's, and the cursor: characters,
    // backgrounds and the intensity of all but blanks, whose foreground shows nowhere.
    // Empty when all agree.
    std::string Differences(const std::string& snapshot) const {
        std::string report;
        const char* cell = snapshot.data();
        for (int row = 1; row <= ScreenRows; ++row) {
            std::string marks;
            for (int column = 1; column <= ScreenColumns; ++column, cell += 3) {
                const ReplayTerminal::Shown& shown = terminal_.At(column, row);
                const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(cell[0]));
                const bool same = shown.glyph == glyph && shown.background == cell[1] &&
                                  (glyph == U' ' || shown.bright == (cell[2] != 0));
                marks += same ? '.' : 'X';
            }
            if (marks != std::string(ScreenColumns, '.')) report += "  row " + std::to_string(row) + " " + marks + "\n";
        }
        if (terminal_.CursorColumn() != cell[0] || terminal_.CursorRow() != cell[1])
            report += "  cursor at column " + std::to_string(terminal_.CursorColumn()) + ", row " +
                      std::to_string(terminal_.CursorRow()) + " instead of " + std::to_string(cell[0]) + ", " +
                      std::to_string(cell[1]) + "\n";
        if (terminal_.UnknownSequences() > 0)
            report += "  " + std::to_string(terminal_.UnknownSequences()) + " sequences not known\n";
        return report;
    }

private:
    // Takes the escape sequence at `at` and returns where the bytes go on after it.
    size_t Sequence(const std::string& bytes, size_t at) {
        if (bytes.compare(at, 3, "\x1b(B") == 0) return at + 3;  // ASCII as the first character set
        size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        if (bytes.compare(at, 2, "\x1b[") != 0 || end >= bytes.size()) {
            terminal_.Replay(bytes.substr(at, 1));
            return at + 1;
        }
        const std::string parameters = bytes.substr(at + 2, end - at - 2);
        const char final = bytes[end];
        const int column = terminal_.CursorColumn();
        const int row = terminal_.CursorRow();
        const std::string back = Position(column, row);
        // The alternate screen, automatic margins and the insert mode off, the window's
        // title stack: nothing that shows in a cell.
        const bool mode = (final == 'h' && (parameters == "?1049" || parameters == "?7")) ||
                          (final == 'l' && parameters == "4") || final == 't';
        if (mode) return end + 1;
        if (final == 'r' && (parameters.empty() || parameters == "1;" + std::to_string(ScreenRows)))
            terminal_.Replay("\x1b[H");  // the scrolling region is the whole screen, and the cursor goes home
        else if (final == 'J' && (parameters.empty() || parameters == "0")) {
            std::string below = "\x1b[K";
            for (int next = row + 1; next <= ScreenRows; ++next) below += Position(1, next) + "\x1b[K";
            terminal_.Replay(below + back);
        } else if (final == 'K' && parameters == "1")
            terminal_.Replay(Position(1, row) + std::string(static_cast<size_t>(column), ' ') + back);
        else if (final == 'K' && parameters == "2")
            terminal_.Replay(Position(1, row) + "\x1b[K" + back);
        else if (final == 'X') {
            const int count = std::min(std::max(std::atoi(parameters.c_str()), 1), ScreenColumns + 1 - column);
            terminal_.Replay(std::string(static_cast<size_t>(count), ' ') + back);
        } else
            terminal_.Replay(bytes.substr(at, end + 1 - at));
        return end + 1;
    }
    static std::string Position(int column, int row) {
        return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }

    ReplayTerminal terminal_;
};

std::vector<long> NcursesBytes(const std::vector<std::string>& snapshots, const std::string& folder) {
    std::string replayer = NCURSES_REPLAY;
    if (replayer.empty() || access(replayer.c_str(), X_OK) != 0) return {};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) Fail("pipe");
    Child child = Spawn({replayer}, folder, pipeFds[0]);
    close(pipeFds[0]);
    NcursesScreen screen;
    std::vector<long> bytes;
    for (const std::string& snapshot : snapshots) {
        if (write(pipeFds[1], snapshot.data(), snapshot.size()) != static_cast<ssize_t>(snapshot.size()))
            Fail("writing a snapshot");
        std::string sent;
        bytes.push_back(child.output.UntilMarker(SnapshotDone, 10000, &sent));
        screen.Replay(sent);
        const std::string report = screen.Differences(snapshot);
        if (!report.empty()) {
            std::fprintf(stderr, "lunavue_bench: ncurses' screen %zu is not the program's:\n%s", bytes.size(),
                         report.c_str());
            std::exit(1);
        }
    }
    close(pipeFds[1]);
    Finish(child);
    return bytes;
}

// The program with the sample, step by step, each key sent once the bytes of the one
// before have come (as many as the same device sent in this process).
void RunProgramSession(Figures& figures, const std::string& folder) {
    Child child = Spawn({LUNAVUE_BINARY, "try"}, folder);
    for (int k = 0; k < SessionSteps; ++k) {
        if (k > 0) Send(child.output.fd, Session[k].keys);
        // The sample's message stands for five seconds before the menu is drawn anew.
        long got = child.output.UntilCount(figures.inProcess[static_cast<size_t>(k)], 10000);
        got += child.output.Drain(30);  // anything more than expected
        figures.program.push_back(got);
        if (k == ResultsStep) {
            long before = ContextSwitches(child.pid);
            figures.idleBytes = child.output.Drain(IdleSeconds * 1000);
            figures.idleWakeUps = static_cast<double>(ContextSwitches(child.pid) - before) / IdleSeconds;
        }
    }
    figures.peakKb = Finish(child).maxResidentKb;
}

constexpr char SixelAnswers[] = "\x1b[4;400;640t\x1b[6;16;8t\x1b[?63;4c";
constexpr char KittyAnswers[] = "\x1b[4;400;640t\x1b[6;16;8t\x1b[?62;c";
constexpr char KittyQuery[] = "\x1b_Gi=31,";
constexpr char KittyQueryAnswer[] = "\x1b_Gi=31;OK\x1b\\";
constexpr int QuietMs = 400;

// How the terminal of a graph run answers the graphics questions.
enum class Answering { Never, Sixel, Kitty };

// Reads until nothing comes for quietMs, answering each request for the terminal's
// attributes (the last of the graphics questions) as the terminal would: the bytes that
// came, and when the last of them did; the bytes themselves go to kept, where given.
long Converse(Reader& reader, Answering answering, Clock::time_point& last, std::string* kept = nullptr) {
    long total = 0;
    last = Clock::now();
    while (reader.Fill(Clock::now() + std::chrono::milliseconds(QuietMs))) {
        last = Clock::now();
        for (size_t at; answering != Answering::Never && (at = reader.pending.find("\x1b[c")) != std::string::npos;) {
            // A kitty terminal answers its query image first, as it comes before the rest.
            if (answering == Answering::Kitty && reader.pending.rfind(KittyQuery, at) != std::string::npos)
                Send(reader.fd, KittyQueryAnswer);
            Send(reader.fd, answering == Answering::Kitty ? KittyAnswers : SixelAnswers);
            if (kept != nullptr) kept->append(reader.pending, 0, at + 3);
            total += static_cast<long>(at + 3);
            reader.pending.erase(0, at + 3);
        }
    }
    total += static_cast<long>(reader.pending.size());
    if (kept != nullptr) *kept += reader.pending;
    reader.pending.clear();
    return total;
}

GraphFigures RunGraph(const std::string& folder, Answering answering) {
    GraphFigures figures;
    Child child = Spawn({LUNAVUE_BINARY, "try"}, folder);
    Clock::time_point last;
    Converse(child.output, Answering::Never, last);
    Send(child.output.fd, "\r");
    Converse(child.output, Answering::Never, last);
    Send(child.output.fd, "\r");
    child.output.Drain(6000);  // the sample's message stands for five seconds
    auto graph = [&](long& bytes, double& ms, std::string* kept) {
        const Clock::time_point sent = Clock::now();
        Send(child.output.fd, "v");
        bytes = Converse(child.output, answering, last, kept);
        ms = std::chrono::duration<double, std::milli>(last - sent).count();
    };
    graph(figures.firstBytes, figures.firstMs, &figures.firstV);
    long before = ContextSwitches(child.pid);
    figures.idleBytes = child.output.Drain(IdleSeconds * 1000);
    figures.idleWakeUps = static_cast<double>(ContextSwitches(child.pid) - before) / IdleSeconds;
    Send(child.output.fd, "x");
    figures.menuBytes = Converse(child.output, Answering::Never, last);
    graph(figures.secondBytes, figures.secondMs, nullptr);
    Send(child.output.fd, "x");
    Converse(child.output, Answering::Never, last);
    Finish(child);
    return figures;
}

// Reads until count bytes have come (all of them, when count is negative: until none has
// come for QuietMs), answering as xterm and st do when they keep their size: the text
// area's size (CSI 18 t) and the device attributes (CSI c), each in its turn. The bytes
// that came, and when the last of them did.
long ReadAnsweringAsXterm(Reader& reader, long count, int rows, Clock::time_point& last) {
    const std::string sizeAnswer = "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(ScreenColumns) + "t";
    size_t scanned = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(10000);
    while (count < 0 || static_cast<long>(reader.pending.size()) < count) {
        const auto until = count < 0 ? std::min(end, Clock::now() + std::chrono::milliseconds(QuietMs)) : end;
        if (!reader.Fill(until)) break;
        last = Clock::now();
        for (size_t at; (at = reader.pending.find("\x1b[", scanned)) != std::string::npos; scanned = at + 1) {
            std::string_view rest(reader.pending.data() + at, reader.pending.size() - at);
            if (rest.size() < 5 && std::string_view("\x1b[18t").starts_with(rest)) break;  // the rest is on its way
            if (rest.starts_with("\x1b[18t")) Send(reader.fd, sizeAnswer.c_str());
            if (rest.starts_with("\x1b[c")) Send(reader.fd, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
        }
    }
    long got = static_cast<long>(reader.pending.size());
    if (count >= 0) got = std::min(got, count);
    reader.pending.clear();
    return got;
}

// From the fork until the last byte of the first page, in a window of 80 columns and the
// rows given.
double TimeStartUp(const std::string& folder, int rows) {
    Clock::time_point last;
    // The first page's bytes at this size: those of one start taken in until it is quiet.
    Child first = Spawn({LUNAVUE_BINARY}, folder, -1, rows);
    const long pageBytes = ReadAnsweringAsXterm(first.output, -1, rows, last);
    Finish(first);
    std::vector<double> times;
    for (int i = 0; i < StartUps; ++i) {
        Child child = Spawn({LUNAVUE_BINARY}, folder, -1, rows);
        last = child.started;
        ReadAnsweringAsXterm(child.output, pageBytes, rows, last);
        times.push_back(std::chrono::duration<double, std::milli>(last - child.started).count());
        Finish(child);
    }
    return Median(times);
}

// A command with the sample, from the fork until it has ended; the first line it wrote
// goes to shown. The median of a few runs.
double TimeCommand(const std::vector<std::string>& arguments, const std::string& folder, std::string& shown) {
    std::vector<double> times;
    for (int i = 0; i < StartUps; ++i) {
        Child child = Spawn(arguments, folder);
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (child.output.Fill(end)) {
        }
        int status = 0;
        waitpid(child.pid, &status, 0);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - child.started).count());
        close(child.output.fd);
        shown = child.output.pending.substr(0, child.output.pending.find("\r\n"));
    }
    return Median(times);
}

// Two sessions that differ only in the number of cursor keys on the calendar of E; each
// key waits for its screen. The least CPU of a few runs of each.
double SessionCpu(const std::string& folder, int keys) {
    double least = -1;
    for (int run = 0; run < CpuRuns; ++run) {
        Child child = Spawn({LUNAVUE_BINARY}, folder);
        child.output.Drain(300);
        for (const char* key : {"\r", "\r", "e"}) {
            Send(child.output.fd, key);
            child.output.Drain(150);
        }
        for (int k = 0; k < keys; ++k) {
            Send(child.output.fd, k % 2 == 0 ? "\x1b[D" : "\x1b[C");
            child.output.UntilCount(1, 2000);
            child.output.Drain(2);
        }
        double cpu = Finish(child).cpuSeconds;
        if (least < 0 || cpu < least) least = cpu;
    }
    return least;
}

void Print(const Figures& figures, bool lineFeedReturns) {
    std::printf("Lunavue terminal benchmark: 80 x 25, TERM=%s, LC_ALL=%s, a pseudo-terminal%s\n", Term, Locale,
                lineFeedReturns ? " (ONLCR: a line feed costs 2 bytes)" : "");
    std::printf("\nbytes to the terminal per screen change      Lunavue   ideal  ncurses   floor  Lunavue/ideal\n");
    long sums[4] = {};
    for (int k = 0; k < SessionSteps; ++k) {
        const size_t i = static_cast<size_t>(k);
        std::printf("  %-42s %7ld %7ld ", Session[k].label, figures.program[i], figures.ideal[i]);
        if (figures.ncurses.empty())
            std::printf("%8s", "-");
        else
            std::printf("%8ld", figures.ncurses[i]);
        std::printf(" %7ld", figures.floor[i]);
        sums[0] += figures.program[i];
        sums[1] += figures.ideal[i];
        sums[2] += figures.ncurses.empty() ? 0 : figures.ncurses[i];
        sums[3] += figures.floor[i];
        if (figures.ideal[i] > 0)
            std::printf("  %12.2f", static_cast<double>(figures.program[i]) / static_cast<double>(figures.ideal[i]));
        if (figures.program[i] != figures.inProcess[i])
            std::printf("  (the device in this process: %ld)", figures.inProcess[i]);
        std::printf("\n");
        if (k == ResultsStep)
            std::printf("  %-42s %7ld %7ld %8s %7d\n", "results idle 3 s; the same screen again", figures.idleBytes,
                        figures.idealIdleBytes,
                        figures.ncurses.empty() ? "-" : std::to_string(figures.ncursesIdleBytes).c_str(), 0);
    }
    std::printf("  %-42s %7ld %7ld %8s %7ld  %12.2f\n", "the session above, all its steps", sums[0], sums[1],
                figures.ncurses.empty() ? "-" : std::to_string(sums[2]).c_str(), sums[3],
                static_cast<double>(sums[0]) / static_cast<double>(std::max(sums[1], 1L)));
    const std::string ncursesMenu = figures.ncursesMenuPaint < 0 ? "-" : std::to_string(figures.ncursesMenuPaint);
    for (const auto& [name, graph] :
         {std::pair{"cells", &figures.cells}, std::pair{"sixel", &figures.sixel}, std::pair{"kitty", &figures.kitty}}) {
        std::printf("  %-42s %7ld %7s %8s %7s\n", ("graph in " + std::string(name) + ", the first V").c_str(),
                    graph->firstBytes, "-", "-", "-");
        std::printf("  %-42s %7ld %7d %8d %7d\n", ("graph in " + std::string(name) + " idle 3 s").c_str(),
                    graph->idleBytes, 0, 0, 0);
        std::printf("  %-42s %7ld %7ld %8s %7ld  %12.2f\n", ("menu after the graph in " + std::string(name)).c_str(),
                    graph->menuBytes, figures.idealMenuPaint, ncursesMenu.c_str(), figures.floorMenuPaint,
                    static_cast<double>(graph->menuBytes) / static_cast<double>(std::max(figures.idealMenuPaint, 1L)));
        std::printf("  %-42s %7ld %7s %8s %7s\n", ("graph in " + std::string(name) + ", V again").c_str(),
                    graph->secondBytes, "-", "-", "-");
    }
    if (!figures.ncurses.empty())
        std::printf("\n  Lunavue/ncurses, the session above          %7.2f\n",
                    static_cast<double>(sums[0]) / static_cast<double>(std::max(sums[2], 1L)));
    std::printf("\n  wake-ups a second at the results, idle      %7.1f\n", figures.idleWakeUps);
    std::printf("  wake-ups a second at the graph, idle        %7.1f (cells) %.1f (sixel)\n",
                figures.cells.idleWakeUps, figures.sixel.idleWakeUps);
    std::printf("  V to the last byte of the picture, sixel    %7.2f ms, again %.2f ms\n", figures.sixel.firstMs,
                figures.sixel.secondMs);
    std::printf("  V to the last byte of the picture, kitty    %7.2f ms, again %.2f ms (%s)\n", figures.kitty.firstMs,
                figures.kitty.secondMs, KittyPixelsCompressed ? "a PNG, or RGB + zlib" : "raw pixels");
    std::printf("  V to the last byte of the graph in cells    %7.2f ms, again %.2f ms (a terminal that never\n"
                "    answers the graphics questions: their wait is paid once)\n",
                figures.cells.firstMs, figures.cells.secondMs);
    std::printf("  start-up, exec to the first page (median)  %7.2f ms at 80 x 25\n", figures.startUpMs);
    std::printf("  the same at 80 x 24, not growing when asked %6.2f ms (answering CSI 18 t and CSI c)\n",
                figures.shortStartUpMs);
    std::printf("  lunavue status, exec to its end (median)   %7.2f ms (%s)\n", figures.statusMs,
                figures.statusLine.c_str());
    std::printf("  lunavue report, exec to its end (median)   %7.2f ms (with its look back)\n", figures.reportMs);
    std::printf("  CPU per cursor key (%d keys less %d)      %7.3f ms\n", LongKeys, ShortKeys, figures.cpuPerKeyMs);
    std::printf("  peak memory (resident)                     %7ld KiB\n", figures.peakKb);
    if (figures.ncurses.empty()) std::printf("\n(ncurses: the replayer was not built; Debian: libncurses-dev)\n");
}


// The session in this process through the device on a pseudo-terminal: the bytes of each
// step, and the screens.
std::vector<std::string> recordedSnapshots;
void RecordSession(const TerminalProfile& profile, Figures& figures, std::vector<ScreenModel>& models,
                   bool& lineFeedReturns) {
    SetActiveProfile(profile);
    int keys[2];
    if (pipe(keys) != 0) Fail("pipe");
    winsize size{};
    size.ws_col = ScreenColumns;
    size.ws_row = ScreenRows;
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
    termios settings{};
    tcgetattr(slave, &settings);
    lineFeedReturns = (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
    {
        TerminalDevice terminal(keys[0], slave, false);
        Recorder recorder(terminal, keys[1], slave, master);
        InstallConsoleDevice(&recorder);
        try {
            RunLunavue("try");
        } catch (const SessionEnd&) {
        }
        figures.inProcess = recorder.bytes;
        models = recorder.models;
        recordedSnapshots = recorder.snapshots;
    }
    for (int fd : {keys[0], keys[1], master, slave}) close(fd);
}

// ---------------------------------------------------------------------------------------
// The tmux check. The program runs in a pane of one tmux server; a client of it is
// attached in a pane of a second, whose capture shows every cell as the first holds it
// (tmux's own capture leaves out blanks that an erase coloured at the end of a row).

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
        pclose(pipe);
    }
    return text;
}

constexpr const char* Inner = "tmux -f /dev/null -L lunavue-bench-inner";
constexpr const char* Outer = "tmux -f /dev/null -L lunavue-bench-outer";

// The cells the outer pane shows and the inner pane's cursor, against the model: the rows
// that differ, as marks ("." matches).
std::string TmuxDifferences(const ScreenModel& model) {
    const std::string capture = Output(std::string(Outer) + " capture-pane -p -e -N -t o");
    ReplayTerminal shown;
    std::string bytes;
    size_t start = 0;
    for (int row = 1; row <= ScreenRows && start <= capture.size(); ++row) {
        size_t end = capture.find('\n', start);
        if (end == std::string::npos) end = capture.size();
        bytes += "\x1b[" + std::to_string(row) + "H" + capture.substr(start, end - start);
        start = end + 1;
    }
    shown.Replay(bytes);
    std::string report;
    const std::string same(ScreenColumns, '.');
    for (int row = 1; row <= ScreenRows; ++row) {
        std::string marks = shown.Differences(model, row);
        if (marks != same) report += "  row " + std::to_string(row) + " " + marks + "\n";
    }
    int column = 0, row = 0;
    std::sscanf(Output(std::string(Inner) + " display -p -t s '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", &column,
                &row);
    if (column + 1 != model.CursorColumn() || row + 1 != model.CursorRow())
        report += "  cursor at column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1) +
                  " instead of " + std::to_string(model.CursorColumn()) + ", " + std::to_string(model.CursorRow()) +
                  "\n";
    return report;
}

// Waits up to timeoutMs for the pane to hold the model; what differs if it never does.
std::string AwaitModel(const ScreenModel& model, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string report;
    while (Clock::now() < end) {
        report = TmuxDifferences(model);
        if (report.empty()) return report;
        usleep(100 * 1000);
    }
    return report;
}

const char* TmuxKey(const char* keys) {
    if (std::strcmp(keys, "\r") == 0) return "Enter";
    if (std::strcmp(keys, "\x1b[D") == 0) return "Left";
    if (std::strcmp(keys, "\x1b[A") == 0) return "Up";
    if (std::strcmp(keys, "\x1b[B") == 0) return "Down";
    return nullptr;
}

int CheckTmux(const std::vector<ScreenModel>& models, const std::string& folder) {
    Shell(std::string(Inner) + " kill-server 2>/dev/null; " + Outer + " kill-server 2>/dev/null");
    // An interactive shell in the pane, for the stop and fg; the program started from it.
    const std::string environment = "env -i PATH=\"$PATH\" HOME=\"$HOME\" LC_ALL=" + std::string(Locale) + " ";
    if (Shell(environment + Inner + " new-session -d -s s -x 80 -y 25 -c " + folder +
              " 'bash --norc --noprofile -i' \\; set -g status off") != 0 ||
        Shell(environment + Outer + " new-session -d -s o -x 80 -y 25 'TMUX= " + Inner + " attach -t s' \\; " +
              "set -g status off") != 0) {
        std::fprintf(stderr, "lunavue_bench: tmux could not be started\n");
        return 1;
    }
    usleep(500 * 1000);
    Shell(std::string(Inner) + " send-keys -t s -l '" + LUNAVUE_BINARY + " try' \\; send-keys -t s Enter");
    int failures = 0;
    auto check = [&](const char* what, const ScreenModel& model, int timeoutMs) {
        std::string report = AwaitModel(model, timeoutMs);
        std::printf("  %-44s %s\n", what, report.empty() ? "the pane holds the model" : "DIFFERS:");
        if (!report.empty()) {
            std::printf("%s", report.c_str());
            ++failures;
        }
    };
    std::string version = Output("tmux -V");
    version.erase(version.find_last_not_of("\n") + 1);
    std::printf("%s: the pane against the model, cell by cell (character, background, intensity)\n",
                version.c_str());
    for (int k = 0; k < SessionSteps; ++k) {
        if (k > 0) {
            const char* key = TmuxKey(Session[k].keys);
            Shell(std::string(Inner) + " send-keys -t s " +
                  (key != nullptr ? std::string(key) : "-l '" + std::string(Session[k].keys) + "'"));
        }
        check(Session[k].label, models[static_cast<size_t>(k)], k == 2 ? 10000 : 4000);
        if (k != ResultsStep) continue;
        Shell(std::string(Inner) + " resize-window -t s -x 100 -y 30");
        usleep(500 * 1000);
        Shell(std::string(Inner) + " resize-window -t s -x 80 -y 25");
        check("results after a resize and back", models[static_cast<size_t>(k)], 4000);
        Shell(std::string(Inner) + " send-keys -t s C-z");
        usleep(500 * 1000);
        Shell(std::string(Inner) + " send-keys -t s -l fg \\; send-keys -t s Enter");
        check("results after Ctrl-Z and fg", models[static_cast<size_t>(k)], 4000);
    }
    Shell(std::string(Inner) + " kill-server; " + Outer + " kill-server");
    std::printf("%s\n", failures == 0 ? "All screens as the model." : "Some screens differ.");
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    const bool tmuxCheck = argc > 1 && std::strcmp(argv[1], "--tmux") == 0;
    if (tmuxCheck)
        Term = "tmux-256color";
    else if (argc > 1)
        Term = argv[1];
    signal(SIGPIPE, SIG_IGN);
    // This is an edge of its own: the program it runs in this process is for today, as
    // the sample its child writes.
    Data.WindowDay = ReadMoment().local;
    const auto folder = std::filesystem::temp_directory_path() / ("lunavue-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(PAGES_DIR))
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    // The sample ends today: the program and this process read the same clock.
    {
        Child sample = Spawn({LUNAVUE_BINARY, "--sample", "try"}, folder.string());
        sample.output.Drain(2000);
        Finish(sample);
    }
    std::filesystem::current_path(folder);

    const TerminalProfile profile =
        ProfileFrom(nullptr, Term, tmuxCheck ? "/tmp/tmux/default,1,0" : nullptr, nullptr, "UTF-8");
    bool lineFeedReturns = false;
    Figures figures;
    std::vector<ScreenModel> models;
    RecordSession(profile, figures, models, lineFeedReturns);
    if (tmuxCheck) {
        const int failures = CheckTmux(models, folder.string());
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder);
        return failures == 0 ? 0 : 1;
    }
    // The results a second time, unchanged, as an idle screen presents them: what each sends.
    auto withRepeat = [](auto screens) {
        screens.insert(screens.begin() + ResultsStep + 1, screens[ResultsStep]);
        return screens;
    };
    auto withoutRepeat = [](std::vector<long> bytes, long& repeat) {
        if (bytes.empty()) return bytes;
        repeat = bytes[ResultsStep + 1];
        bytes.erase(bytes.begin() + ResultsStep + 1);
        return bytes;
    };
    figures.ideal = withoutRepeat(IdealBytes(withRepeat(models), profile, lineFeedReturns), figures.idealIdleBytes);
    figures.ncurses =
        withoutRepeat(NcursesBytes(withRepeat(recordedSnapshots), folder.string()), figures.ncursesIdleBytes);
    RunProgramSession(figures, folder.string());
    const ScreenModel& menu = models[MenuStep];
    figures.idealMenuPaint = IdealBytes({menu}, profile, lineFeedReturns)[0];
    figures.floor = GlyphFloors(models);
    figures.floorMenuPaint = GlyphFloors({menu})[0];
    const std::vector<long> ncursesMenu = NcursesBytes({recordedSnapshots[MenuStep]}, folder.string());
    if (!ncursesMenu.empty()) figures.ncursesMenuPaint = ncursesMenu[0];
    figures.cells = RunGraph(folder.string(), Answering::Never);
    figures.sixel = RunGraph(folder.string(), Answering::Sixel);
    figures.kitty = RunGraph(folder.string(), Answering::Kitty);
    figures.startUpMs = TimeStartUp(folder.string(), ScreenRows);
    figures.shortStartUpMs = TimeStartUp(folder.string(), ScreenRows - 1);
    figures.statusMs = TimeCommand({LUNAVUE_BINARY, "status", "try"}, folder.string(), figures.statusLine);
    std::string reportHeading;
    figures.reportMs = TimeCommand({LUNAVUE_BINARY, "report", "try"}, folder.string(), reportHeading);
    const double shortCpu = SessionCpu(folder.string(), ShortKeys);
    const double longCpu = SessionCpu(folder.string(), LongKeys);
    figures.cpuPerKeyMs = (longCpu - shortCpu) * 1000.0 / (LongKeys - ShortKeys);

    Print(figures, lineFeedReturns);
    PrintKittyFigures(figures.kitty.firstV, figures.sixel.firstV);
    PrintEncryptedFigures(folder.string(), LUNAVUE_BINARY);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
    return 0;
}
