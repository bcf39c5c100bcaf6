#include "screens/page_file.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#ifndef LUNAVUE_PAGES_FROM_BIN
#define LUNAVUE_PAGES_FROM_BIN "../share/lunavue"
#endif

namespace {
constexpr int CtrlZ = 26;

// The installed pages folder, found from where the program itself lies, so that an
// installed tree still works after it is moved. False where the program's place is
// unknown.
bool InstalledPagePath(const char* name, char (&path)[PATH_MAX]) {
    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return false;
    program[length] = '\0';
    char* slash = std::strrchr(program, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    int written = std::snprintf(path, sizeof path, "%s/%s/%s", program, LUNAVUE_PAGES_FROM_BIN, name);
    return written > 0 && written < static_cast<int>(sizeof path);
}
}  // namespace

bool PageFile::Open(const char* name) {
    Close();
    // The current folder first: a page placed there wins over the installed one.
    file_ = std::fopen(name, "rb");
    char installed[PATH_MAX];
    if (file_ == nullptr && std::strchr(name, '/') == nullptr && InstalledPagePath(name, installed))
        file_ = std::fopen(installed, "rb");
    return file_ != nullptr;
}

bool PageFile::AtEnd() {
    if (file_ == nullptr) return true;
    int next = std::getc(file_);
    if (next == EOF) return true;
    std::ungetc(next, file_);
    return next == CtrlZ;
}

int PageFile::ReadLine(char (&line)[MaxPageLine + 1]) {
    int length = 0;
    // A character at a time without taking the stream's lock for each: only this page
    // reads the file, and a page is read whole every time it is shown.
    for (;;) {
        int ch = getc_unlocked(file_);
        if (ch == EOF) break;
        if (ch == CtrlZ) {
            std::ungetc(ch, file_);  // the end stays the end for every later read
            break;
        }
        if (ch == '\r') {
            int after = getc_unlocked(file_);
            if (after != '\n' && after != EOF) std::ungetc(after, file_);
            break;
        }
        if (length < MaxPageLine) line[length++] = static_cast<char>(ch);
    }
    line[length] = '\0';
    return length;
}

void PageFile::Rewind() {
    if (file_ != nullptr) std::rewind(file_);
}

void PageFile::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

bool SumLineLengths(const char* name, unsigned short& sum) {
    PageFile page;
    if (!page.Open(name)) return false;
    char line[MaxPageLine + 1];
    sum = 0;
    while (!page.AtEnd()) sum = static_cast<unsigned short>(sum + page.ReadLine(line));
    return true;
}
