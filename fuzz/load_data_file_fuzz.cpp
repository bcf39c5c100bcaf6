// Feeds arbitrary bytes to the data-file reader as a file, then checks what the store
// holds: the invariants after the load, that whatever was loaded is saved and loaded
// again without a loss, and that the analysis and the preparations stay in bounds on it.
// The files lie in one folder made at start, on /dev/shm where there is one, so that
// neither the input's file nor the save's flush to the disk costs a disk's time.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "analysis/calendar_method.h"
#include "analysis/cycle_lengths.h"
#include "analysis/temperature_method.h"
#include "console/console.h"
#include "console/device.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "entry/data_file.h"
#include "records/record_text.h"
#include "tests/support/store_day.h"

namespace {
std::string folderPath;
std::string inputPath;
std::string firstPath;

void RemoveFiles() {
    for (const std::string* path : {&inputPath, &firstPath}) unlink(path->c_str());
    rmdir(folderPath.c_str());
}

[[noreturn]] void Fail(const char* stage, const std::string& detail) {
    std::fprintf(stderr, "load_data_file_fuzz: %s: %s\n", stage, detail.c_str());
    std::abort();
}

void Check(const char* stage, const char* violation) {
    if (violation != nullptr) Fail(stage, violation);
}

// The screen model alone tells what the load said; the device only has to take its
// presents and sleeps, so the five-second messages cost nothing and no screen is copied
// out at every present. The load and the saves never wait for a key.
class QuietDevice : public ConsoleDevice {
public:
    void Present(const ScreenModel&) override {}
    void WaitForKeys(int, KeyQueue&) override { Fail("a load or a save", "waited for a key"); }
    void Sleep(int) override {}
    [[noreturn]] void EndProgram(int) override { Fail("a load or a save", "ended the program"); }
};
QuietDevice device;

std::string MessageRow() {
    std::string text = Screen().RowText(24).substr(2);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteInput(const std::uint8_t* data, size_t size) {
    int fd = open(inputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Fail("input file", std::strerror(errno));
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written <= 0) Fail("input file", std::strerror(errno));
        data += written;
        size -= static_cast<size_t>(written);
    }
    close(fd);
}

void RunAnalysis() {
    if (Data.CycleCount < 1) return;
    PredictionResults results;
    CycleStatistics(results);
    results.NextStart = DateAfterLastStart(Round(results.MeanCycleLength));
    CalendarOvulation(results);
    CalendarFertilePhase(results);
    if (!Data.HaveTemperatures) return;
    DetectTemperatureShifts(results);
    int shifts = 0;
    for (Int16 k = 1; k <= Data.CycleCount; ++k) {
        Int16 shift = results.ShiftDay[k];
        if (shift == 0) continue;
        ++shifts;
        // Found on day n in 5..length-1, placed three days before it.
        if (shift < 2 || shift > Data.CycleLength[k] - 4) Fail("shift search", "a shift outside its cycle");
    }
    if (shifts != results.ShiftCount) Fail("shift search", "ShiftCount does not count the shifts");
    if (results.ShiftCount > 0) {
        TemperatureOvulation(results);
        TemperatureFertilePhase(results);
    }
    Check("after the analysis", StoreInvariantViolation());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char shared[] = "/dev/shm/lunavue-fuzz-XXXXXX";
    char temporary[] = "/tmp/lunavue-fuzz-XXXXXX";
    const char* folder = mkdtemp(shared);
    if (folder == nullptr) folder = mkdtemp(temporary);
    if (folder == nullptr) Fail("set-up", std::strerror(errno));
    folderPath = folder;
    std::atexit(RemoveFiles);
    inputPath = std::string(folder) + "/input.dat";
    firstPath = std::string(folder) + "/first.dat";
    SetStoreDay(15, 6, 2024);
    InstallConsoleDevice(&device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    WriteInput(data, size);
    ClearScreen();
    LoadDataFile(inputPath);
    Check("after the load", LoadedStoreViolation());
    BuildCycleLengths();
    Check("after the cycle list", StoreInvariantViolation());
    Check("after the cycle list", CycleListViolation());

    if (!SaveDataFile(firstPath)) Fail("first save", MessageRow());
    ClearScreen();
    LoadDataFile(firstPath);
    // A save writes every line back, those the window could not place too: a reload may
    // name them again, but a saved file is always whole.
    if (MessageRow().rfind("File has been retrieved", 0) != 0 || MessageRow().find("ends early") != std::string::npos)
        Fail("reloading a saved file", MessageRow());
    Check("after the reload", LoadedStoreViolation());
    BuildCycleLengths();
    // A save writes the records' text: what the reload gives must be what was saved, to
    // the byte. (A second save through the file layer would only repeat the first.)
    if (RecordsText() != Contents(firstPath)) Fail("round trip", "the reloaded records differ from the saved file");

    RunAnalysis();
    CopyTemperatures();
    PrepareTemperatureDays();
    CopyDayTypes();
    PrepareDayTypeDays();
    Check("after the preparations", StoreInvariantViolation());
    return 0;
}
