#include "records/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "records/file_path.h"

namespace {
// The folders this process holds, each once however many changes and saves nest in it:
// a second flock on a new descriptor of the same folder would wait for the first.
struct HeldFolder {
    dev_t device = 0;
    ino_t inode = 0;
    int fd = -1;
    int holds = 0;
};
constexpr int MostHeld = 8;
HeldFolder held[MostHeld];

int WaitForLock(int fd) {
    constexpr long StepNanoseconds = 10 * 1000 * 1000;
    for (int waited = 0;; waited += 10) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        if (waited >= LockWaitMilliseconds) return EWOULDBLOCK;
        timespec step{0, StepNanoseconds};
        nanosleep(&step, nullptr);
    }
}
}  // namespace

int FolderLock::Take(const char* path) {
    Release();
    char folder[PathCapacity];
    FolderOf(path, folder);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        // No folder to lock, or none this process can even reach: what the change does
        // there fails by itself, and says why.
        struct stat there {};
        if (error == ENOENT || error == ENOTDIR || stat(folder, &there) != 0 || !S_ISDIR(there.st_mode)) return 0;
        // A folder that is there but may not be opened would let two writers in at once.
        return error;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        int error = errno;
        close(fd);
        return error;
    }
    int free = -1;
    for (int i = 0; i < MostHeld; ++i) {
        if (held[i].holds > 0 && held[i].device == status.st_dev && held[i].inode == status.st_ino) {
            close(fd);
            ++held[i].holds;
            slot_ = i;
            return 0;
        }
        if (held[i].holds == 0 && free < 0) free = i;
    }
    if (free < 0) {
        close(fd);
        return ENOLCK;
    }
    if (int error = WaitForLock(fd); error != 0) {
        close(fd);
        return error;
    }
    held[free] = {status.st_dev, status.st_ino, fd, 1};
    slot_ = free;
    fresh_ = true;
    return 0;
}

void FolderLock::Release() {
    if (slot_ < 0) return;
    HeldFolder& folder = held[slot_];
    slot_ = -1;
    fresh_ = false;
    if (--folder.holds > 0) return;
    // Closing the last descriptor of the folder ends the lock.
    close(folder.fd);
    folder = {};
}
