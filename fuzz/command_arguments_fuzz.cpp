// The command line on arbitrary arguments: the input is split at NUL bytes into the
// arguments after the program's name, and goes through the parser and the commands as
// main() sends it (the screen itself, which a plain name starts, is left out).
//
// The commands read and write files: they run in a folder of their own, made once per
// process (on /dev/shm where there is one), which holds data files, a CSV file and
// earlier outputs for them to find. An argument with a '/' is not run, so that nothing
// is read or written outside that folder. Standard input reads nothing, set once at the
// start; what the commands print is sent nowhere by libFuzzer's -close_fd_mask=3
// (scripts/fuzz_limits.sh), which keeps libFuzzer's own report and the sanitizers' on
// the real standard error. A failure of this fuzzer's own is told there too when it is
// run by hand on one input, without the mask.
//
// What must hold: nothing crashes or hangs, and every run ends with 0, 1 or 2.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "core/store.h"
#include "records/record_file.h"
#include "records/record_text.h"
#include "records/sample_records.h"
#include "tests/support/store_day.h"

namespace {
constexpr size_t MostArguments = 24;
// Runs between two restorings of the folder: the commands add records and outputs, and
// an import or an add may change the files the next runs rely on.
constexpr long RunsPerFolder = 256;

std::filesystem::path folder;

[[noreturn]] void Fail(const std::string& detail) {
    std::fprintf(stderr, "command_arguments_fuzz: %s\n", detail.c_str());
    std::abort();
}

void WriteFile(const char* name, std::string_view text) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
        Fail(std::string("set-up: ") + name + ": " + std::strerror(errno));
}

// The files the seeds name: SAMPLE.DAT, two years of records with day types; B.dat, one
// cycle and no more; notes.csv, rows an import takes; and outputs of earlier exports.
void FillFolder() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) std::filesystem::remove_all(entry.path(), error);
    FillSampleRecords();
    WriteFile("SAMPLE.DAT", RecordsText());
    WriteFile("B.dat",
              "Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n 1 / 15 / 2024\r\n 2 / 14 / 2024\r\n"
              "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
              "The days that have been categorized\r\n0\r\n");
    WriteFile("notes.csv", "date,period,temperature,pain.cramps\r\n2024-05-01,heavy,36.5,1\r\n2024-05-02,,36.6,\r\n"
                           "2024-05-29,medium,36.4,2\r\n");
    WriteFile("old.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    WriteFile("old.svg", "<?xml version=\"1.0\"?>\n<svg/>\n");
    WriteFile("old.csv", "date,period\r\n");
}

// Splits the input at NUL bytes; false for arguments this fuzzer does not run.
bool SplitArguments(const std::uint8_t* data, size_t size, std::vector<std::string>& arguments) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (arguments.size() < MostArguments) {
        size_t end = rest.find('\0');
        std::string_view argument = rest.substr(0, end);
        if (argument.find('/') != std::string_view::npos) return false;
        arguments.emplace_back(argument);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return true;
}

int RunCommandLine(int argc, const char* const* argv) {
    // Every input runs on the same day, so what one finds another can repeat.
    static const Moment fuzzDay = MomentOfDay(ReadingOf(15, 6, 2024));
    CommandLine line = ParseCommandLine(argc, argv);
    int exitCode = 0;
    if (AnswerWithoutScreen(line, argc, argv, fuzzDay, exitCode)) return exitCode;
    return 0;  // the screen: the key fuzzer's part
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error)) base = std::filesystem::temp_directory_path();
    folder = base / ("lunavue-arguments-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    SetStoreDay(15, 6, 2024);  // the folder's files are written for this day
    FillFolder();

    int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0) Fail(std::string("set-up: /dev/null: ") + std::strerror(errno));
    close(nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"lunavue"};
    if (!SplitArguments(data, size, arguments)) return -1;  // not kept in the corpus
    static long runs = 0;
    if (++runs % RunsPerFolder == 0) FillFolder();

    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    Data = Store();
    SetStoreDay(15, 6, 2024);  // the folder is filled again for this day
    int code = RunCommandLine(static_cast<int>(arguments.size()), argv.data());
    std::fflush(stdout);
    std::clearerr(stdout);
    std::clearerr(stderr);
    if (code < 0 || code > 2) Fail("exit code " + std::to_string(code));
    return 0;
}
