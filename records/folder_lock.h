#pragma once

// Writers take turns. A Lunavue process that changes a file holds an exclusive flock(2)
// on the folder that holds it, from before it reads what it will change until its new
// file is renamed into place. The folder outlives every rename inside it, which a lock
// on the file itself would not, and no lock file is left beside the user's files. The
// lock binds only Lunavue: an editor or a sync tool is met by the check before the
// rename instead.

// How long a writer waits for another one to finish before it gives up.
constexpr int LockWaitMilliseconds = 5000;

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of the folder that holds path (a path with no link left to follow).
    // Returns 0; EWOULDBLOCK when another process held it for the whole wait; or the
    // errno of the failure. A folder this process has locked already counts as locked
    // again, so that a save inside a change takes the change's lock. A folder that is
    // there but may not be opened (mode 0333, say) returns that errno (EACCES): nothing
    // may be changed in it unlocked. A folder that is not there, or cannot be reached,
    // cannot be locked either: then 0, and Held() stays false, for the change itself
    // fails there and tells why.
    int Take(const char* path);
    // True while this process holds the lock, through this object or another.
    bool Held() const { return slot_ >= 0; }
    // True when this object took the lock itself, rather than finding it held already.
    bool Fresh() const { return fresh_; }
    void Release();

private:
    int slot_ = -1;
    bool fresh_ = false;
};
