#include "screens/page_file.h"

namespace {
constexpr int CtrlZ = 26;
}

bool PageFile::Open(const char* name) {
    Close();
    file_ = std::fopen(name, "rb");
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
    for (;;) {
        int ch = std::getc(file_);
        if (ch == EOF) break;
        if (ch == CtrlZ) {
            std::ungetc(ch, file_);  // the end stays the end for every later read
            break;
        }
        if (ch == '\r') {
            int after = std::getc(file_);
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
