#pragma once
// A standard stream's descriptor pointed at a scratch file for the length of a run, so
// that a test can read what a command printed.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class Caught {
public:
    // What stdio still holds goes out first, to where it was headed.
    explicit Caught(int fd) : fd_(fd) {
        std::fflush(nullptr);
        char pattern[] = "/tmp/lunavue-caught-XXXXXX";
        file_ = mkstemp(pattern);
        unlink(pattern);
        saved_ = dup(fd_);
        dup2(file_, fd_);
    }
    Caught(const Caught&) = delete;
    Caught& operator=(const Caught&) = delete;
    ~Caught() {
        if (saved_ >= 0) Release();
    }
    // Gives the descriptor back and returns all that was written to it.
    std::string Release() {
        std::fflush(nullptr);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
        std::string text;
        lseek(file_, 0, SEEK_SET);
        char buffer[4096];
        for (ssize_t got; (got = read(file_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        close(file_);
        return text;
    }

private:
    int fd_;
    int file_ = -1;
    int saved_ = -1;
};
