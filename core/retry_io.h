#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// One read(2), made again when a signal broke in before any byte came: what read
// returns, or -1 with errno set for any other failure.
inline ssize_t ReadRetrying(int fd, void* into, std::size_t size) {
    ssize_t got;
    do got = ::read(fd, into, size);
    while (got < 0 && errno == EINTR);
    return got;
}
