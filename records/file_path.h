#pragma once

// Paths as the file layer keeps them: fixed buffers, and the two halves of a path.

constexpr int PathCapacity = 4096;

// The folder part of a path: "." when it has none, "/" for a file at the root.
void FolderOf(const char* path, char (&folder)[PathCapacity]);
// The name after the last slash.
const char* LeafOf(const char* path);
