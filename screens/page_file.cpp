/*
 * Reads text pages through a block buffer on a file descriptor and hands them out line by line.
 * Fill is the one place that reads from the descriptor; AtEnd and ReadLine call it before they
 * look at a byte, and next_ and end_ mark what is still unread. Rewind and Close empty the buffer
 * as well, since old bytes would otherwise be served after the file position has changed.
 */
#include "screens/page_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/retry_io.h"

#ifndef LUNAVUE_PAGES_FROM_BIN
#define LUNAVUE_PAGES_FROM_BIN "../share/lunavue"
#endif

namespace {
constexpr char CtrlZ = 26;

// The installed pages folder, found from where the program itself lies, so that an
// installed tree still works after it is moved. False where the program's place is
// unknown.
bool InstalledPagePath(const char* name, char (&path)[PATH_MAX]) {
    char program[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return false;
    program[length] = '\0';
    char* slash = std::strrchr(program, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    // A program in /opt/app/bin looks for help.txt at /opt/app/bin/../share/lunavue/help.txt by
    // default.
    int written = std::snprintf(path, sizeof path, "%s/%s/%s", program, LUNAVUE_PAGES_FROM_BIN, name);
    // A result of the buffer's size or more means the path was cut short, and a cut path could
    // name another file.
    return written > 0 && written < static_cast<int>(sizeof path);
}

int OpenForReading(const char* path) {
    int fd;
    do fd = ::open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}
}  // namespace

bool PageFile::Open(const char* name) {
    // An object that already has a page open can be opened again without leaking its descriptor.
    Close();
    // The current folder first: a page placed there wins over the installed one.
    fd_ = OpenForReading(name);
    char installed[PATH_MAX];
    // A name with a slash says where the file lies, so the installed folder is not tried for it.
    if (fd_ < 0 && std::strchr(name, '/') == nullptr && InstalledPagePath(name, installed))
        fd_ = OpenForReading(installed);
    return fd_ >= 0;
}

bool PageFile::Fill() {
    if (next_ < end_) return true;
    next_ = 0;
    end_ = 0;
    if (fd_ < 0) return false;
    ssize_t got = ReadRetrying(fd_, buffer_, sizeof buffer_);
    if (got > 0) end_ = static_cast<std::size_t>(got);
    return end_ > 0;
}

bool PageFile::AtEnd() { return !Fill() || buffer_[next_] == CtrlZ; }

int PageFile::ReadLine(char (&line)[MaxPageLine + 1]) {
    std::size_t length = 0;
    while (Fill()) {
        const char* from = buffer_ + next_;
        std::size_t upto = end_ - next_;
        char stop = 0;
        if (const void* at = std::memchr(from, '\r', upto)) {
            upto = static_cast<std::size_t>(static_cast<const char*>(at) - from);
            stop = '\r';
        }
        // This search covers just the bytes before the carriage return found above, so whichever
        // of the two comes first ends the line.
        if (const void* at = std::memchr(from, CtrlZ, upto)) {
            upto = static_cast<std::size_t>(static_cast<const char*>(at) - from);
            stop = CtrlZ;
        }
        // Once 255 characters are held this is 0: the rest of the line is consumed but not stored.
        std::size_t kept = std::min(upto, static_cast<std::size_t>(MaxPageLine) - length);
        std::memcpy(line + length, from, kept);
        length += kept;
        next_ += upto;
        if (stop == CtrlZ) break;  // left unread: the end stays the end for every later read
        if (stop == '\r') {
            ++next_;
            // The carriage return may be the last byte of a block, so Fill fetches the next one
            // before the line feed is looked for.
            if (Fill() && buffer_[next_] == '\n') ++next_;
            break;
        }
    }
    line[length] = '\0';
    return static_cast<int>(length);
}

void PageFile::Rewind() {
    if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
    next_ = 0;
    end_ = 0;
}

void PageFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    next_ = 0;
    end_ = 0;
}

bool SumLineLengths(const char* name, unsigned short& sum) {
    PageFile page;
    if (!page.Open(name)) return false;
    char line[MaxPageLine + 1];
    sum = 0;
    while (!page.AtEnd()) sum = static_cast<unsigned short>(sum + page.ReadLine(line));
    return true;
}
