#pragma once
#include <cstdio>

// A text page read line by line: a line ends at a carriage return (a line feed right
// after it belongs to the line end), and the file ends at its physical end or at the
// first Ctrl-Z. Of a longer line only the first MaxPageLine characters are kept.
constexpr int MaxPageLine = 255;

class PageFile {
public:
    PageFile() = default;
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    ~PageFile() { Close(); }

    bool Open(const char* name);
    bool AtEnd();
    // Reads the next line into line (terminated); returns its length.
    int ReadLine(char (&line)[MaxPageLine + 1]);
    void Rewind();
    void Close();

private:
    std::FILE* file_ = nullptr;
};

// The sum of the line lengths of the file, wrapping at 65536, as the start text test
// computes it; false when the file cannot be opened.
bool SumLineLengths(const char* name, unsigned short& sum);
