// Random key streams through the whole program, from the main menu on. Half the byte
// values are keys as typed; the other half pick key tokens, among which the menu
// letters, the arrows, the Ctrl keys of the calendar, digits, Enter and the answers to
// the questions come up far more often than other keys, so that random streams reach
// the editor, the entries and the data file.
//
// What must hold:
// - whenever the menu waits for a key, the store keeps its promises (StoreInvariantViolation)
//   and the cycle list matches the tags;
// - nothing crashes (the target runs under AddressSanitizer and UBSan);
// - every screen ends once the keys run out: waiting for a key that the stream cannot
//   give is the normal end of an input, but a screen that presents or sleeps over and
//   over without ever waiting for a key is a hang, and aborts.
//
// One token stands for another program that rewrites the data files meanwhile, so that
// saves meet files changed on disk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/console.h"
#include "console/device.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "shell/program.h"
#include "tests/support/store_day.h"

namespace {
// The pages lie beside this file's folder in the source tree.
const std::filesystem::path PagesFolder = std::filesystem::path(__FILE__).parent_path().parent_path() / "pages";

constexpr int Extended = 0;
constexpr int NoKey = -1;        // a wait that brings no key
constexpr int OtherProgram = -2;  // a wait during which another program rewrites the data files

// Key tokens: one byte of the input picks one. Extended keys are a zero and a scan code.
struct Token {
    int codes[3];
    int count;
};
// clang-format off
constexpr Token Tokens[] = {
    // The menu, twice over for the entries that do the most.
    {{'E'}, 1}, {{'E'}, 1}, {{'R'}, 1}, {{'R'}, 1}, {{'G'}, 1}, {{'P'}, 1}, {{'V'}, 1},
    {{'H'}, 1}, {{'D'}, 1}, {{'Q'}, 1}, {{'e'}, 1}, {{'r'}, 1},
    // The calendar editor.
    {{Extended, 72}, 2}, {{Extended, 80}, 2}, {{Extended, 75}, 2}, {{Extended, 77}, 2},
    {{Extended, 72}, 2}, {{Extended, 80}, 2}, {{Extended, 75}, 2}, {{Extended, 77}, 2},
    {{'8'}, 1}, {{'2'}, 1}, {{'4'}, 1}, {{'6'}, 1}, {{'5'}, 1},
    {{16}, 1}, {{14}, 1}, {{17}, 1}, {{17}, 1}, {{16}, 1}, {{14}, 1},
    {{'?'}, 1}, {{Extended, 63}, 2}, {{Extended, 16}, 2}, {{Extended, 17}, 2},
    // Enter, the answers, the fields.
    {{13}, 1}, {{13}, 1}, {{13}, 1}, {{13}, 1}, {{'Y'}, 1}, {{'y'}, 1}, {{'N'}, 1}, {{'n'}, 1},
    {{'0'}, 1}, {{'1'}, 1}, {{'3'}, 1}, {{'7'}, 1}, {{'9'}, 1}, {{'.'}, 1},
    {{'3', '6', '.'}, 3}, {{'9', '8', '.'}, 3}, {{8}, 1}, {{8}, 1},
    // File names and descriptions: a few short names, so that loads find saves.
    {{'A', 13}, 2}, {{'B', 13}, 2}, {{'a', '.', 'd'}, 3}, {{'E', 13}, 2}, {{' '}, 1},
    // Keys nothing expects.
    {{27}, 1}, {{Extended, 59}, 2}, {{Extended, 71}, 2}, {{NoKey}, 1}, {{NoKey}, 1},
    // Last, so that the bytes of the earlier tokens keep their meaning in the seeds:
    // another program at work, and a name no save can write (the run's folder itself).
    {{OtherProgram}, 1}, {{'.', 13}, 2},
};
// clang-format on
constexpr int TokenCount = sizeof Tokens / sizeof Tokens[0];

// Bytes below 128 are typed as they are (a zero and the byte after it make an extended
// key), so that seeds read like the keys a user presses; the path separator is not
// typed, as it could send a save outside the run's folder. The upper half picks tokens.
constexpr std::uint8_t FirstTokenByte = 128;

int PlainKey(std::uint8_t byte) { return byte == '/' ? '-' : byte; }

std::vector<int> KeyScript(const std::uint8_t* data, size_t size) {
    std::vector<int> script;
    script.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        std::uint8_t byte = data[i];
        if (byte >= FirstTokenByte) {
            const Token& token = Tokens[(byte - FirstTokenByte) % TokenCount];
            script.insert(script.end(), token.codes, token.codes + token.count);
        } else {
            script.push_back(PlainKey(byte));
        }
    }
    return script;
}

struct InputEnded {};
struct ProgramEnded {};

// Plays the script, one entry per wait, and watches for screens that never wait.
class FuzzDevice : public ConsoleDevice {
public:
    explicit FuzzDevice(std::vector<int> script) : script_(std::move(script)) {}

    void Present(const ScreenModel& model) override {
        Busy();
        // Once per visit: the menu presents again for every key it passes over.
        bool atMenu = ShowsTheMenu(model);
        if (atMenu && !checkedAtMenu_) CheckStore();
        checkedAtMenu_ = atMenu;
    }
    void WaitForKeys(int timeoutMs, KeyQueue& keys) override {
        (void)timeoutMs;
        busy_ = 0;
        if (next_ >= script_.size()) throw InputEnded{};
        int code = script_[next_++];
        if (code == OtherProgram) ChangeDataFiles();
        if (code == NoKey || code == OtherProgram) return;
        keys.Push(static_cast<unsigned char>(code));
        if (code == Extended && next_ < script_.size()) keys.Push(static_cast<unsigned char>(script_[next_++]));
    }
    void Sleep(int milliseconds) override {
        (void)milliseconds;
        Busy();
    }
    [[noreturn]] void EndProgram(int exitCode) override {
        (void)exitCode;
        throw ProgramEnded{};
    }

private:
    // A screen that waits for nothing keeps presenting or sleeping; a real one asks for
    // a key within a few of these.
    static constexpr long MostWithoutWaiting = 100000;
    void Busy() {
        if (++busy_ <= MostWithoutWaiting) return;
        std::fprintf(stderr, "hang: %ld presents and sleeps without waiting for a key\n", busy_);
        std::fprintf(stderr, "%s", Screen().Dump().c_str());
        std::abort();
    }
    // The menu waits for its choice: the screen shows it and the cursor stands on ">".
    // Read from the cells in place: this runs for every key.
    static bool ShowsTheMenu(const ScreenModel& model) {
        return model.CursorColumn() == 4 && model.CursorRow() == 22 && RowStartsWith(model, 5, "  <H>elp") &&
               RowStartsWith(model, 22, "   > ");
    }
    static bool RowStartsWith(const ScreenModel& model, int row, std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i)
            if (model.At(static_cast<int>(i) + 1, row).ch != static_cast<std::uint8_t>(text[i])) return false;
        return true;
    }
    // The verdict depends on the store alone (the clock is fixed), so a store with the
    // very bytes of the last one found sound is sound: most visits to the menu change
    // nothing, and the walk over every cell costs more than the comparison.
    static void CheckStore() {
        static_assert(std::is_trivially_copyable_v<Store>);
        static Store lastSound;
        static bool anySound = false;
        if (anySound && std::memcmp(&lastSound, &Data, sizeof(Store)) == 0) return;
        const char* broken = StoreInvariantViolation();
        if (broken == nullptr) broken = CycleListViolation();
        if (broken == nullptr) {
            std::memcpy(&lastSound, &Data, sizeof(Store));
            anySound = true;
            return;
        }
        std::fprintf(stderr, "store broken at the menu: %s\n", broken);
        std::fprintf(stderr, "%s", Screen().Dump().c_str());
        std::abort();
    }

    // A line more at the end of every data file in the folder: a save over one of them
    // then has to ask first. Plain calls, as the folder may hold hundreds of saves.
    static void ChangeDataFiles() {
        DIR* folder = ::opendir(".");
        if (folder == nullptr) return;
        static constexpr char Line[] = "changed elsewhere\r\n";
        while (const dirent* entry = ::readdir(folder)) {
            std::string_view name = entry->d_name;
            if (name.size() < 4) continue;
            std::string_view extension = name.substr(name.size() - 4);
            if (extension != ".DAT" && extension != ".dat") continue;
            int file = ::open(entry->d_name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (file < 0) continue;
            struct stat status;
            if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) (void)!::write(file, Line, sizeof Line - 1);
            ::close(file);
        }
        ::closedir(folder);
    }

    std::vector<int> script_;
    size_t next_ = 0;
    long busy_ = 0;
    bool checkedAtMenu_ = false;
};

std::filesystem::path runFolder;

void CopyPages() {
    for (const auto& page : std::filesystem::directory_iterator(PagesFolder))
        std::filesystem::copy_file(page.path(), runFolder / page.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

// The names of the file tokens, as files that saves and loads meet: A.DAT with a second
// hard link B.DAT (a save writes it in place), and a.d a symbolic link to it.
void MakeLinkedFiles() {
    std::error_code error;
    std::FILE* file = std::fopen((runFolder / "A.DAT").c_str(), "wb");
    if (file == nullptr) return;
    std::fputs("Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n 1 / 15 / 2024\r\n 2 / 14 / 2024\r\n"
               "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
               "The days that have been categorized\r\n0\r\n",
               file);
    std::fclose(file);
    std::filesystem::create_hard_link(runFolder / "A.DAT", runFolder / "B.DAT", error);
    std::filesystem::create_symlink("A.DAT", runFolder / "a.d", error);
}

// Saves pile up over a long run, and a save may replace a page: now and then the folder
// is emptied and the pages and the linked files put back.
void ResetFolder() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runFolder, error))
        std::filesystem::remove_all(entry.path(), error);
    CopyPages();
    MakeLinkedFiles();
}
}  // namespace

// A use after free is caught while the freed block waits in the quarantine. An input
// allocates about 110 KB on average and 6.5 MB at most (counted over a minute's run), so
// 16 MB still holds everything an input frees; the default 256 MB kept the allocator
// handing out memory untouched for long, whose page faults cost more than the program's
// own work. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Made once per process, in memory where the system has /dev/shm: the saves flush
    // every file they write, which on a disk costs far more than the run itself.
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error)) base = std::filesystem::temp_directory_path();
    runFolder = base / ("lunavue-keys-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(runFolder);
    std::filesystem::create_directories(runFolder);
    CopyPages();
    MakeLinkedFiles();
    std::filesystem::current_path(runFolder);
    SetStoreDay(15, 3, 2024);
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(runFolder, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static long runs = 0;
    if (++runs % 512 == 0) ResetFolder();
    FuzzDevice device(KeyScript(data, size));
    InstallConsoleDevice(&device);
    Data = Store();
    SetStoreDay(15, 3, 2024);
    Data.StartTextOk = true;
    ClearData();
    try {
        RunMainLoop();
    } catch (const InputEnded&) {
    } catch (const ProgramEnded&) {
    }
    InstallConsoleDevice(nullptr);
    return 0;
}
