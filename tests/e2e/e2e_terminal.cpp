#include "tests/e2e/e2e_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/independent_utf8.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PollSliceMs = 20;
constexpr int PageRows = 24;  // row 25 holds the "Press Return" prompt
constexpr int PageLineCapacity = 255;
constexpr char PageEnd = 26;  // Ctrl-Z

// Environment the program must not see: the terminal is the one this harness emulates,
// the locale is the one a session sets, and a default data file only one it sets.
constexpr const char* DroppedVariables[] = {
    "ASAN_OPTIONS=", "TERM=",       "COLORTERM=", "COLUMNS=", "LINES=",          "TERM_PROGRAM=",
    "FAKETIME",      "LD_PRELOAD=", "TMUX=",      "STY=",     "KITTY_WINDOW_ID=", "LANG=",
    "LANGUAGE=",     "LC_",         "LUNAVUE_FILE=", "TZ=",
    // Colour is asked of the environment and of the terminfo database too.
    "NO_COLOR=",     "LUNAVUE_MARKS=", "TERMINFO"};

// The ANSI colour order of the terminal palette (black, red, green, yellow, blue,
// magenta, cyan, white) as PC colours (black, blue, green, cyan, red, magenta, brown).
constexpr int PcColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Code page 437, bytes 128..255, as the characters a PC screen shows for them.
constexpr char32_t UpperHalf[] =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof UpperHalf / sizeof UpperHalf[0] == 129);

// The sixteen colours as a PC shows them, in its order.
constexpr int PcRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// A 24-bit colour, or one of the 256 past the sixteen, as the PC colour nearest to it.
int PcColourOfRgb(int red, int green, int blue) {
    int best = 0;
    long bestDistance = -1;
    for (int pc = 0; pc < 16; ++pc) {
        long r = red - PcRgb[pc][0], g = green - PcRgb[pc][1], b = blue - PcRgb[pc][2];
        long distance = r * r + g * g + b * b;
        if (bestDistance < 0 || distance < bestDistance) {
            best = pc;
            bestDistance = distance;
        }
    }
    return best;
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) folder.push_back('.');  // not = ".": g++ 12 at -O3 reports a false overlap
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

bool Dropped(const char* variable) {
    for (const char* prefix : DroppedVariables)
        if (std::strncmp(variable, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

void RemoveClockFiles(pid_t owner);

// Orphans of a session (the program, should the shell that started it die first) come
// back to this process, so waiting covers everything a session started.
void BecomeSubreaper() {
    static bool done = false;
    if (done) return;
    done = true;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

void PrintTo(const ScreenPosition& position, std::ostream* out) {
    *out << "(column " << position.column << ", row " << position.row << ")";
}

PtySession::PtySession(SessionOptions options) : options_(std::move(options)) {
    vterm_ = vterm_new(options_.rows, options_.columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, OnTerminalReply, this);
    screen_ = vterm_obtain_screen(vterm_);
    // A program that switched to the alternate screen would lose its last screen on exit,
    // as in a real terminal.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    state_ = vterm_obtain_state(vterm_);
    PrepareDirectory();
}

PtySession::~PtySession() {
    KillAll();
    if (pid_ > 0) RemoveClockFiles(pid_);
    if (master_ >= 0) close(master_);
    vterm_free(vterm_);
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

void PtySession::PrepareDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lunavue-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a folder for the session: " << std::strerror(errno);
        return;
    }
    directory_ = pattern;
    for (const auto& entry : std::filesystem::directory_iterator(PAGES_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".txt") continue;
        bool omitted = false;
        for (const std::string& omit : options_.omitPages) omitted = omitted || omit == name;
        if (!omitted) std::filesystem::copy_file(entry.path(), directory_ / name);
    }
    for (const auto& [name, bytes] : options_.extraFiles) {
        // A name with folders in it (deeper/cycles.DAT) gets them.
        const std::filesystem::path folder = (directory_ / name).parent_path();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) ADD_FAILURE() << "cannot create " << folder << ": " << error.message();
        std::ofstream out(directory_ / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
}

namespace {
// libfaketime keeps its clock in shared memory and a semaphore named after the process id
// of the first process that loaded it: here the session's child, which becomes the
// program or the shell that starts it. A process ended by a signal (as Ctrl-C does in
// these tests) leaves them behind, and a later process of that id then fails to start.
// So they go when the session ends, and before its child loads the library. The path is
// built without allocating: the child calls this between fork and exec.
void RemoveClockFiles(pid_t owner) {
    char digits[12];
    int count = 0;
    for (long pid = owner; pid > 0 && count < 11; pid /= 10) digits[count++] = static_cast<char>('0' + pid % 10);
    const char* prefixes[] = {"/dev/shm/sem.faketime_sem_", "/dev/shm/faketime_shm_"};
    for (const char* prefix : prefixes) {
        char path[64];
        int length = 0;
        for (const char* c = prefix; *c != '\0'; ++c) path[length++] = *c;
        for (int i = count - 1; i >= 0; --i) path[length++] = digits[i];
        path[length] = '\0';
        unlink(path);
    }
}
}  // namespace

::testing::AssertionResult PtySession::Start() {
    if (directory_.empty()) return ::testing::AssertionFailure() << "no folder for the session";
    if (pid_ > 0) return ::testing::AssertionFailure() << "the session has started already";
    const std::string faketime = FAKETIME_LIBRARY;
    if (faketime.empty() || access(faketime.c_str(), R_OK) != 0)
        return ::testing::AssertionFailure() << "libfaketime.so.1 was not found: install Debian's faketime package "
                                             << "(scripts/setup.sh does)";
    std::vector<std::string> arguments = options_.command;
    if (arguments.empty()) arguments = {LUNAVUE_BINARY};
    if (arguments[0].find('/') == std::string::npos) arguments[0] = FindOnPath(arguments[0]);
    if (arguments[0].empty() || access(arguments[0].c_str(), X_OK) != 0)
        return ::testing::AssertionFailure() << options_.command[0] << " cannot be run: " << std::strerror(errno);

    // Everything the child needs is built before the fork: after it, only exec.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!Dropped(*variable)) envp.push_back(*variable);
    // The clock starts at the session's date and runs on; the zone is fixed too, so a
    // session is the same wherever and whenever the suite runs.
    std::vector<std::pair<std::string, std::string>> variables = {{"TERM", "xterm-256color"},
                                                                  {"LC_ALL", "C.UTF-8"},
                                                                  {"TZ", "UTC"},
                                                                  {"LD_PRELOAD", faketime},
                                                                  {"FAKETIME", "@" + options_.date}};
    for (const auto& setting : options_.environment) {
        auto same = std::find_if(variables.begin(), variables.end(),
                                 [&](const auto& variable) { return variable.first == setting.first; });
        if (same != variables.end())
            same->second = setting.second;
        else
            variables.push_back(setting);
    }
    std::vector<std::string> settings;
    for (const auto& [name, value] : variables) settings.push_back(name + "=" + value);
    for (std::string& setting : settings) envp.push_back(setting.data());
    // libfaketime is preloaded ahead of a sanitizer's runtime; the sanitizer copes.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "");
    if (sanitizer != nullptr && *sanitizer != '\0') asanOptions += ':';
    asanOptions += "verify_asan_link_order=0";
    envp.push_back(asanOptions.data());
    envp.push_back(nullptr);
    const std::string folder = directory_.string();

    winsize size{};
    size.ws_col = static_cast<unsigned short>(options_.columns);
    size.ws_row = static_cast<unsigned short>(options_.rows);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
        return ::testing::AssertionFailure() << "openpty: " << std::strerror(errno);
    tcgetattr(slave, &initialSettings_);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    BecomeSubreaper();

    pid_ = fork();
    if (pid_ < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    if (pid_ == 0) {
        if (login_tty(slave) != 0) _exit(126);
        // The child leads the session, and gets the hang-up signal when the terminal
        // closes: ignored, as nohup leaves it, so that a closed terminal reaches the
        // program as the end of its input. The program keeps it ignored.
        signal(SIGHUP, SIG_IGN);
        for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD}) signal(signalNumber, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(folder.c_str()) != 0) _exit(126);
        RemoveClockFiles(getpid());
        execve(argv[0], argv.data(), envp.data());
        const char message[] = "exec failed\r\n";
        ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
        (void)ignored;
        _exit(127);
    }
    close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return ::testing::AssertionSuccess();
}

void PtySession::OnTerminalReply(const char* bytes, size_t length, void* user) {
    // Answers to the program's queries (cursor position, device attributes) go back to it.
    auto* session = static_cast<PtySession*>(user);
    if (session->master_ >= 0) session->Send(std::string_view(bytes, length));
}

void PtySession::Send(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
        ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            PumpOnce(PollSliceMs);  // the program reads only while its output is taken
            continue;
        }
        if (written <= 0) {
            ADD_FAILURE() << "the terminal takes no more keys: " << std::strerror(errno);
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

// Waits up to waitMs for output and feeds what came to the emulator; false when nothing
// came or nothing more will.
bool PtySession::PumpOnce(int waitMs) {
    if (master_ < 0 || outputEnded_) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, waitMs) <= 0) return false;
    char buffer[8192];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
        TakeOutput(buffer, static_cast<size_t>(count));
        return true;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    outputEnded_ = true;  // EIO: every holder of the terminal's other side has closed it
    return false;
}

// Feeds the emulator; a window request it answers takes effect where it stands in the
// output, so what follows is drawn at the new size.
void PtySession::TakeOutput(const char* bytes, size_t length) {
    size_t fed = transcript_.size();
    transcript_.append(bytes, length);
    // Only up to here: an answer the emulator sends back may take in more output meanwhile.
    const size_t end = transcript_.size();
    constexpr std::string_view Request = "\x1b[8;";
    while (options_.resizesWhenAsked) {
        size_t at = transcript_.find(Request, requestsScanned_);
        if (at == std::string::npos || at >= end) {
            size_t keep = std::min(end, Request.size() - 1);  // a request cut by the read
            requestsScanned_ = std::max(requestsScanned_, end - keep);
            break;
        }
        int numbers[2] = {0, 0};
        int which = 0;
        size_t i = at + Request.size();
        for (; i < end; ++i) {
            char c = transcript_[i];
            if (c >= '0' && c <= '9' && numbers[which] < 10000)
                numbers[which] = numbers[which] * 10 + (c - '0');
            else if (c == ';' && which == 0)
                which = 1;
            else
                break;
        }
        if (i == end) {  // the rest is still on its way
            requestsScanned_ = at;
            break;
        }
        requestsScanned_ = i + 1;
        if (transcript_[i] != 't' || which != 1 || numbers[0] == 0 || numbers[1] == 0) continue;
        if (i + 1 > fed) {
            FeedEmulator(transcript_.data() + fed, i + 1 - fed);
            fed = i + 1;
        }
        Resize(numbers[1], numbers[0]);
    }
    if (end > fed) FeedEmulator(transcript_.data() + fed, end - fed);
}

void PtySession::FeedEmulator(const char* bytes, size_t length) {
    if (!options_.latin1Terminal) {
        vterm_input_write(vterm_, bytes, length);
        return;
    }
    // The emulator reads UTF-8: each Latin-1 byte becomes its character. A C1 byte goes as
    // it is, to be taken as the control a Latin-1 terminal takes it for.
    std::string utf8;
    for (size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0xA0)
            independent_utf8::Append(utf8, byte);
        else
            utf8 += static_cast<char>(byte);
    }
    vterm_input_write(vterm_, utf8.data(), utf8.size());
}

void PtySession::Pump(Milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        auto left = std::chrono::duration_cast<Milliseconds>(end - Clock::now()).count();
        if (!PumpOnce(static_cast<int>(std::min<long long>(left, PollSliceMs))) && outputEnded_) return;
    }
}

bool PtySession::WaitUntil(const std::function<bool()>& condition, Milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (outputEnded_ || Clock::now() >= end) return false;
        PumpOnce(PollSliceMs);
    }
}

void PtySession::Settle(Milliseconds quiet) {
    while (PumpOnce(static_cast<int>(quiet.count()))) {
    }
}

bool PtySession::PassStartPages() {
    for (const char* page : {"Press Return", "GETTING STARTED"}) {
        if (!WaitForText(page)) return false;
        Send("\r");
    }
    return true;
}

bool PtySession::WaitForText(std::string_view text, Milliseconds timeout) {
    return WaitUntil(
        [&] {
            for (int row = 1; row <= options_.rows; ++row)
                if (RowText(row).find(text) != std::string::npos) return true;
            return false;
        },
        timeout);
}

bool PtySession::WaitForRow(int row, std::string_view text, Milliseconds timeout) {
    return WaitUntil([&] { return RowText(row) == text; }, timeout);
}

std::string PtySession::CharAt(int column, int row) const {
    std::string text;
    VTermScreenCell cell;
    if (row < 1 || row > options_.rows || column < 1 || column > options_.columns) return text;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return text;
    if (cell.chars[0] == static_cast<uint32_t>(-1)) return text;  // right half of a wide character
    if (cell.chars[0] == 0) return " ";
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) independent_utf8::Append(text, cell.chars[i]);
    return text;
}

std::string PtySession::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= options_.columns; ++column) text += CharAt(column, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string PtySession::ScreenText() const {
    std::ostringstream out;
    out << "screen (" << options_.columns << " x " << options_.rows << "), cursor at column " << Cursor().column
        << " row " << Cursor().row << (Running() ? "" : ", program ended") << ":\n";
    for (int row = 1; row <= options_.rows; ++row) {
        out << (row < 10 ? " " : "") << row << "|" << RowText(row) << "\n";
    }
    return out.str();
}

int PtySession::Background(int column, int row) const {
    VTermScreenCell cell;
    if (row < 1 || row > options_.rows || column < 1 || column > options_.columns) return -1;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return -1;
    VTermColor colour = cell.bg;
    if (cell.attrs.reverse) colour = cell.fg;
    if (VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        int index = colour.indexed.idx;
        if (index < 16) return PcColourOfAnsi[index % 8];
        vterm_screen_convert_color_to_rgb(screen_, &colour);  // the 256-colour cube and greys
    }
    return PcColourOfRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

int PtySession::BackgroundIndex(int column, int row) const {
    VTermScreenCell cell;
    if (row < 1 || row > options_.rows || column < 1 || column > options_.columns) return -1;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return -1;
    const VTermColor& colour = cell.attrs.reverse ? cell.fg : cell.bg;
    if (VTERM_COLOR_IS_DEFAULT_BG(&colour) || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return colour.indexed.idx;
}

int PtySession::ForegroundIndex(int column, int row) const {
    VTermScreenCell cell;
    if (row < 1 || row > options_.rows || column < 1 || column > options_.columns) return -1;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return -1;
    const VTermColor& colour = cell.attrs.reverse ? cell.bg : cell.fg;
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return colour.indexed.idx;
}

bool PtySession::Bright(int column, int row) const {
    VTermScreenCell cell;
    if (row < 1 || row > options_.rows || column < 1 || column > options_.columns) return false;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return false;
    if (cell.attrs.bold) return true;
    VTermColor colour = cell.fg;
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour)) return false;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        if (colour.indexed.idx < 16) return colour.indexed.idx >= 8;
        vterm_screen_convert_color_to_rgb(screen_, &colour);
    }
    return PcColourOfRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue) >= 8;
}

bool PtySession::Bold(int column, int row) const {
    VTermScreenCell cell;
    if (row < 1 || row > options_.rows || column < 1 || column > options_.columns) return false;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return false;
    return cell.attrs.bold != 0;
}

bool PtySession::Reverse(int column, int row) const {
    VTermScreenCell cell;
    if (row < 1 || row > options_.rows || column < 1 || column > options_.columns) return false;
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return false;
    return cell.attrs.reverse != 0;
}

ScreenPosition PtySession::Cursor() const {
    VTermPos position;
    vterm_state_get_cursorpos(state_, &position);
    return ScreenPosition{position.col + 1, position.row + 1};
}

void PtySession::Resize(int columns, int rows) {
    options_.columns = columns;
    options_.rows = rows;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (master_ >= 0 && ioctl(master_, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

void PtySession::CloseTerminal() {
    if (master_ < 0) return;
    close(master_);
    master_ = -1;
    outputEnded_ = true;
}

termios PtySession::TerminalSettings() const {
    termios settings{};
    if (master_ < 0) {
        ADD_FAILURE() << "the terminal is closed: its settings are gone";
        return settings;
    }
    // On Linux the master side reports the settings of the program's side.
    if (tcgetattr(master_, &settings) != 0) ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
    return settings;
}

int PtySession::WaitForExit(Milliseconds timeout) {
    if (pid_ <= 0) {
        ADD_FAILURE() << "the session was never started";
        return -1;
    }
    const auto end = Clock::now() + timeout;
    while (!reaped_) {
        int status = 0;
        // The session's process group: its child and, once orphaned, the program.
        pid_t pid = waitpid(-pid_, &status, WNOHANG);
        // Right after the fork the child may not lead its session yet, so the group
        // does not exist: ask for the child itself then.
        if (pid < 0 && errno == ECHILD) pid = waitpid(pid_, &status, WNOHANG);
        if (pid == pid_) exitCode_ = ExitCodeOf(status);
        if (pid < 0 && errno == ECHILD) {
            reaped_ = true;
            break;
        }
        if (pid > 0) continue;
        if (Clock::now() >= end) {
            KillAll();
            ADD_FAILURE() << "the program did not end within " << timeout.count() << " ms; killed it\n" << ScreenText();
            return -1;
        }
        // Its last output must be taken, or a program blocked writing it never ends.
        if (!PumpOnce(PollSliceMs) && (outputEnded_ || master_ < 0)) usleep(PollSliceMs * 1000);
    }
    while (PumpOnce(0)) {
    }
    return exitCode_;
}

void PtySession::KillAll() {
    if (pid_ <= 0 || reaped_) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // The program may have left the group's leader behind already; reap what is left.
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-pid_, &status, 0);
        if (pid == pid_) exitCode_ = ExitCodeOf(status);
        if (pid < 0 && errno != EINTR) break;
    }
    reaped_ = true;
}

std::string DescribeSettings(const termios& settings) {
    struct Flag {
        const char* name;
        tcflag_t termios::*field;
        tcflag_t bit;
    };
    static const Flag flags[] = {
        {"brkint", &termios::c_iflag, BRKINT},   {"icrnl", &termios::c_iflag, ICRNL},
        {"inlcr", &termios::c_iflag, INLCR},     {"igncr", &termios::c_iflag, IGNCR},
        {"istrip", &termios::c_iflag, ISTRIP},   {"ixon", &termios::c_iflag, IXON},
        {"ixoff", &termios::c_iflag, IXOFF},     {"iutf8", &termios::c_iflag, IUTF8},
        {"opost", &termios::c_oflag, OPOST},     {"onlcr", &termios::c_oflag, ONLCR},
        {"cs8", &termios::c_cflag, CS8},         {"cread", &termios::c_cflag, CREAD},
        {"isig", &termios::c_lflag, ISIG},       {"icanon", &termios::c_lflag, ICANON},
        {"iexten", &termios::c_lflag, IEXTEN},   {"echo", &termios::c_lflag, ECHO},
        {"echoe", &termios::c_lflag, ECHOE},     {"echok", &termios::c_lflag, ECHOK},
        {"echoctl", &termios::c_lflag, ECHOCTL}, {"tostop", &termios::c_lflag, TOSTOP},
    };
    std::ostringstream out;
    for (const Flag& flag : flags)
        out << ((settings.*flag.field & flag.bit) == flag.bit ? "" : "-") << flag.name << " ";
    out << "min=" << static_cast<int>(settings.c_cc[VMIN]) << " time=" << static_cast<int>(settings.c_cc[VTIME])
        << " intr=" << static_cast<int>(settings.c_cc[VINTR]) << " eof=" << static_cast<int>(settings.c_cc[VEOF]);
    return out.str();
}

std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

CommandRun RunCommand(const SessionOptions& base, const std::vector<std::string>& arguments, const char* keep) {
    SessionOptions options = base;
    options.command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >command.out 2>command.err", LUNAVUE_BINARY};
    options.command.insert(options.command.end(), arguments.begin(), arguments.end());
    PtySession session(options);
    CommandRun run;
    EXPECT_TRUE(session.Start());
    run.exitCode = session.WaitForExit();
    run.screen = session.ScreenText();
    run.settingsKept = DescribeSettings(session.TerminalSettings()) == DescribeSettings(session.InitialSettings());
    run.out = ReadFileBytes(session.Directory() / "command.out");
    run.err = ReadFileBytes(session.Directory() / "command.err");
    if (keep != nullptr) run.kept = ReadFileBytes(session.Directory() / keep);
    return run;
}

std::vector<PageRow> PageAsShown(const std::filesystem::path& file,
                                 const std::vector<std::pair<unsigned char, char32_t>>& shownAs) {
    const std::string bytes = ReadFileBytes(file);
    const size_t end = std::min(bytes.find(PageEnd), bytes.size());
    std::vector<PageRow> rows;
    bool anyUnknown = false;
    for (size_t at = 0; at < end;) {
        size_t lineEnd = bytes.find('\r', at);
        if (lineEnd == std::string::npos || lineEnd > end) lineEnd = end;
        std::string line = bytes.substr(at, std::min<size_t>(lineEnd - at, PageLineCapacity));
        at = lineEnd + 1;
        if (at < end && bytes[at] == '\n') ++at;

        bool known = true;
        std::vector<std::string> cells;
        for (char byte : line) {
            auto code = static_cast<unsigned char>(byte);
            if (code < 32 || code == 127) known = false;
            char32_t glyph = code < 128 ? code : UpperHalf[code - 128];
            for (const auto& [from, shown] : shownAs)
                if (from == code) glyph = shown;
            std::string cell;
            independent_utf8::Append(cell, glyph);
            cells.push_back(cell);
        }
        // The cursor wraps as soon as column 80 is written; the line end then adds a row.
        size_t rowsTaken = cells.size() / 80 + 1;
        for (size_t r = 0; r < rowsTaken; ++r) {
            PageRow row;
            row.known = known;
            anyUnknown = anyUnknown || !known;
            for (size_t c = r * 80; c < std::min(cells.size(), (r + 1) * 80); ++c) row.text += cells[c];
            row.text.erase(row.text.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
    }
    // What scrolled off the top is gone; what is left stands in rows 1..24.
    if (rows.size() > PageRows) rows.erase(rows.begin(), rows.end() - PageRows);
    // A control character may move the cursor, and with it every row after it and the scroll.
    if (anyUnknown)
        for (PageRow& row : rows) row.known = false;
    return rows;
}
