#pragma once
#include <cstddef>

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
    // Makes sure an unread byte is at hand; false at the file's end or on an error.
    bool Fill();

    int fd_ = -1;
    // Read a block at a time, and each line found with memchr: a page is read whole
    // every time it is shown, and the stream's character at a time cost more than the
    // drawing.
    char buffer_[4096];
    std::size_t next_ = 0;  // the first unread byte in buffer_
    std::size_t end_ = 0;   // the bytes read into buffer_
};

// The sum of the line lengths of the file, wrapping at 65536, as the start text test
// computes it; false when the file cannot be opened.
bool SumLineLengths(const char* name, unsigned short& sum);
