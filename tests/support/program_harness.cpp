#include "tests/support/program_harness.h"

#include "console/terminal_profile.h"

#include <fstream>

#include "core/store.h"
#include "records/known_files.h"
#include "shell/program.h"
#include "tests/support/store_day.h"

#ifndef PAGES_DIR
#error "PAGES_DIR must name the shipped pages"
#endif

void ProgramTest::SetUp() {
    // The screens as a colour terminal shows them, whatever NO_COLOR or TERM the tests
    // run under; the tests of the marks without colour set their own profile.
    TerminalProfile profile = ActiveProfile();
    profile.colour = true;
    profile.marks = false;
    SetActiveProfile(profile);
    ResetStore();
    ForgetLoadedFile();  // each test a fresh run: no file loaded by a test before it
    SetStoreDay(15, 3, 2024);
}

void ProgramTest::TearDown() {
}

void ProgramTest::CopyPages() {
    for (const auto& entry : std::filesystem::directory_iterator(PAGES_DIR))
        std::filesystem::copy_file(entry.path(), folder_.Path() / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

void ProgramTest::WriteFile(const std::string& name, const std::string& bytes) {
    // Binary mode keeps line ends exactly as given.
    std::ofstream out(folder_.Path() / name, std::ios::binary);
    out << bytes;
}

void ProgramTest::RemoveFile(const std::string& name) { std::filesystem::remove(folder_.Path() / name); }

ProgramTest::Outcome ProgramTest::RunProgram(const std::vector<int>& script) {
    return Run(script, [] { return RunLunavue(); });
}
