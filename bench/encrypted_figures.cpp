/*
 * Times the program as a child process adding a temperature to a plain and to an encrypted copy of
 * the sample, then times one passphrase derivation inside this process, and prints the figures.
 * The copies and the key file must be in the folder before the adds, and the encrypt run must
 * succeed before the sealed copy is timed. A failed run travels up as a negative number.
 */
#include "bench/encrypted_figures.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/age_format.h"

namespace {
using Clock = std::chrono::steady_clock;
// Odd, so the median is one measured run: index 15 / 2 = 7 of the sorted times, with seven on
// either side.
constexpr int Runs = 15;

// Runs the program to its end with no terminal and its output dropped; milliseconds from
// the fork to the exit, or a negative number when it failed.
double TimedRun(const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<char*> argv;
    // The pointers borrow the strings in arguments, which must stay unchanged until execv.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2}) dup2(null, fd);
        setsid();  // no terminal to ask a passphrase on
        // Comes before execv, so bench-key.txt is found in folder; a relative program path would
        // be resolved from there too.
        if (chdir(folder.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        // _exit, unlike exit, does not flush stdio buffers inherited from the parent, which would
        // print their text twice.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // A child ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The median of runs of add, each recording another reading so that each one saves.
double MedianAdd(const char* program, const std::string& folder, const char* name, bool keyFile) {
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        std::vector<std::string> arguments = {program, "add", name, "--temp", run % 2 == 0 ? "36.55" : "36.60"};
        if (keyFile) arguments.insert(arguments.end(), {"--identity", "bench-key.txt"});
        double ms = TimedRun(arguments, folder);
        if (ms < 0) return -1;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
}  // namespace

void PrintEncryptedFigures(const std::string& folder, const char* program) {
    namespace fs = std::filesystem;
    const fs::path base(folder);
    // Overwriting lets the benchmark run again in the same folder, both copies starting from the
    // same plain data.
    fs::copy_file(base / "try.DAT", base / "plain.DAT", fs::copy_options::overwrite_existing);
    fs::copy_file(base / "try.DAT", base / "sealed.DAT", fs::copy_options::overwrite_existing);
    X25519Identity key;
    NewIdentity(key);
    // The temporary stream closes at the end of this statement, so the key is written out before a
    // child reads it.
    std::ofstream(base / "bench-key.txt") << IdentityText(key) << "\n";
    const bool encrypted =
        TimedRun({program, "encrypt", "sealed", "--recipient", RecipientText(key.recipient)}, folder) >= 0;

    const double plainMs = MedianAdd(program, folder, "plain", false);
    const double sealedMs = encrypted ? MedianAdd(program, folder, "sealed", true) : -1;
    const Clock::time_point start = Clock::now();
    AgeSeal seal;
    const bool stretched = AgeSealToPassphrase("a passphrase", AgeWriteWorkFactor, seal);
    const double scryptMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    std::printf("\nencrypted data files (the sample, %d runs each, fork to exit, median)\n", Runs);
    std::printf("  add --temp, the plain file                 %7.2f ms\n", plainMs);
    if (sealedMs >= 0)
        std::printf("  add --temp, encrypted to a key, --identity %7.2f ms\n", sealedMs);
    else
        std::printf("  add --temp, encrypted to a key, --identity  failed\n");
    if (stretched)
        std::printf("  scrypt at 2^%d, once per passphrase file   %7.2f ms\n", AgeWriteWorkFactor, scryptMs);
}
