/*
 * Splits a path at its last slash by its text alone, without asking the file system.
 */
#include "records/file_path.h"

#include <cstddef>
#include <cstring>

void FolderOf(const char* path, char (&folder)[PathCapacity]) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
        return;
    }
    // "/a" keeps its slash and gives "/"; "x/y" has length 1 and gives "x".
    size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (length >= sizeof folder) length = sizeof folder - 1;
    std::memcpy(folder, path, length);
    folder[length] = '\0';
}

const char* LeafOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}
