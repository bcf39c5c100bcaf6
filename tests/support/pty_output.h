#pragma once
// What a program wrote to the near side of a pseudo-terminal, read on the far side.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

// Everything written to `slave` since the last call, as it arrives at `master`: a marker
// written behind it shows where it ends, since a read alone cannot tell "no more" from
// "not yet".
inline std::string TakePtyOutput(int master, int slave) {
    const std::string marker = "\x1b_end of output\x1b\\";
    EXPECT_EQ(write(slave, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
    std::string got;
    char buffer[8192];
    pollfd ready{master, POLLIN, 0};
    while (got.size() < marker.size() || got.compare(got.size() - marker.size(), marker.size(), marker) != 0) {
        if (poll(&ready, 1, 5000) <= 0) {
            ADD_FAILURE() << "the marker never came back";
            return got;
        }
        ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) break;
        got.append(buffer, static_cast<size_t>(count));
    }
    return got.substr(0, got.size() - marker.size());
}
