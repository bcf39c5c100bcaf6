#pragma once
#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <string>
#include <string_view>

#include <vector>

#include "records/file_path.h"
#include "records/record_text.h"

// Data files on disk: where a name leads, the load, and the safe save. No messages: the
// caller tells the user what happened.


enum class LoadStatus {
    Loaded,
    LinesSkipped,
    NotFound,
    NotDataFile,
    ReadFailed,
    // An encrypted file that could not be opened (records/age_file.h); nothing is loaded.
    WrongKey,      // a wrong passphrase, or a key that is not one of the file's
    Damaged,       // cut or altered
    NoKey,         // encrypted to keys, and no key file was given
    NoPassphrase,  // encrypted with a passphrase, and none was given
    KeyFileBad,    // the key file could not be used; problem says why
    Armored,       // age's ASCII armor
    // Read, but the file stops before its last section is complete: what it held is
    // loaded, endsEarly tells where it stopped, and skipped still counts skipped lines.
    EndedEarly,
};

// ReadTextFile's and a load's answer for something that is neither a regular file nor a
// folder (a pipe, a device, a socket): never an errno.
constexpr int NotARegularFile = -1;

struct LoadResult {
    LoadStatus outcome = LoadStatus::Loaded;
    long skipped = 0;
    // For NotFound: why, as ReadTextFile tells it (ENOENT when there is no file at all),
    // the path that had something else there, and the paths that were looked for.
    int fileError = ENOENT;
    std::string path;
    std::string tried;
    std::string problem;  // for KeyFileBad
    // For EndedEarly: where the file stops, as words that follow "it ends early, ":
    // "before the day types", "after 3 of 26 cycle starts".
    std::string endsEarly;
    // The lines the load could not place, each named; a save keeps them all.
    std::vector<LineNote> notes;
};

// What stood in the way of reading a file, for the commands' messages: "no such file",
// "is a folder", "cannot be read: permission denied", "is not a regular file".
std::string FileProblemText(int error);

// Empties the store and reads the named file (".dat" added to a name without a full
// stop; the ".DAT" a save gives is found as well, and where upper and lower case differ
// any spelling of the name). A file that is not a data file, or cannot be read, leaves
// the store empty. A file encrypted in the age format is decrypted first, with the key
// file or by asking its passphrase (records/age_file.h), and a later save of the records
// encrypts them again for the same readers.
LoadResult LoadRecordsFile(std::string_view name);

enum class SaveMode {
    Replace,
    NewFileOnly,
    // Replaces only the very file this session last loaded or saved under that name, as
    // it was then: for a change of records read from it. A file that another program
    // changed or replaced meanwhile fails with ChangedMeanwhile.
    ReplaceAsLoaded,
};

enum class SaveProblem {
    None,
    System,            // error tells it
    ReadOnly,          // its owner may not write it (EACCES)
    NotPermitted,      // its owner may write it, this user may not (EACCES)
    Busy,              // another Lunavue kept the folder locked for the whole wait (EWOULDBLOCK)
    Unlockable,        // its folder is there but may not be opened for the lock (EACCES)
    ChangedMeanwhile,  // ReplaceAsLoaded found another file, or other bytes (ESTALE)
    NotRegular,        // a folder, a socket, a device or a pipe where a file was to be; kind tells which
    Unsealable,        // encrypted records, and their recipients file cannot be used; sealProblem says why
    NotKept,           // what it would replace could not be kept for undo; keptProblem says why
};

struct SaveResult {
    bool saved = false;
    int error = 0;              // errno of the failure
    SaveProblem problem = SaveProblem::None;
    mode_t kind = 0;            // for NotRegular: the file type bits of what is there
    bool streamed = false;      // written into a pipe or a character device, as a stream
    char path[PathCapacity] = "";  // the file written, or the name as far as it can be shown
    std::string sealProblem;
    std::string keptProblem;
};

// Why a save failed, for the commands' messages: "it is read-only", "it is a folder",
// the system's own words for the rest.
std::string SaveProblemText(const SaveResult& result);

// Writes the records to the named file (".DAT" added to a name without a full stop).
// The save holds the lock of the file's folder (records/folder_lock.h) throughout, and
// refuses (Unlockable) a folder that is there but may not be read, so cannot be locked.
// The records go to a temporary file beside it, readable by the owner only, which is
// flushed to the disk and then renamed over the old file: the old file is replaced only
// once the new one is complete, and keeps its permissions, its owner and its group, and
// every extended attribute this user can read (user.* ones, and its access ACL, so that
// whoever the ACL kept out stays out; the mode and the ACL's mask agree as they did); a
// new file is made readable and writable by its owner only. NewFileOnly refuses (EEXIST)
// where the file exists. A file its owner may not write (mode 0444, say) is left alone,
// also by root (ReadOnly); so is a file that its owner may write and this user may not
// (NotPermitted), and anything that is not a regular file (NotRegular).
//
// A name that is a symbolic link saves to the file the link leads to (created when the
// link dangles), and the link stays. A file with other hard links, one whose owner and
// group a new file could not be given, or one with an extended attribute a new file
// could not be given (a security.* one this user may read and not set, say), is written
// in place, so that every name keeps showing the same records and the file keeps all it
// had: its old bytes are first copied beside it, the new ones are written, flushed and
// read back, and the copy goes as soon as they compare equal. Should that fail, the old
// bytes are written back; the copy stays when even that fails. An attribute this user
// cannot even see (trusted.* ones, for anyone but root) is not kept by a save by rename.
//
// The names of the save's own files, beside the file NAME, never given to a file of the
// user's: .NAME.lunavue-XXXXXX, the temporary file (six letters and digits), and
// .NAME.lunavue-XXXXXX~, the old bytes during a save in place. Under the lock, those an
// earlier save left behind (it was killed, or the machine stopped) are removed: every
// temporary file, and a copy of old bytes once the file holds either the old bytes or
// the whole new ones. Nothing else is ever removed.
SaveResult SaveRecordsFile(std::string_view name, SaveMode mode = SaveMode::Replace);

// Writes text to the file at path, exactly as named, by the same safe save. A pipe or a
// character device there is written into as a stream (streamed), never replaced; a
// folder, a socket or a block device is refused (NotRegular).
SaveResult SaveTextFile(std::string_view path, std::string_view text, SaveMode mode = SaveMode::Replace);

// Reads a whole regular file into text; 0, or the errno of the failure (EFBIG for a file
// longer than limit, EISDIR for a folder, NotARegularFile for a pipe, a device or a
// socket). text is empty after a failure.
int ReadTextFile(std::string_view path, std::string& text, size_t limit);

// What a save of a name would find on disk, against the bytes this session last loaded
// from or saved to that file.
enum class DiskState {
    Absent,     // no file there: the save creates one
    Unchanged,  // the bytes this session last loaded or saved
    Changed,    // loaded or saved by this session, and other bytes now (or unreadable)
    NotSeen,    // there, but neither loaded nor saved by this session
};
struct DiskCheck {
    DiskState state = DiskState::Absent;
    char path[PathCapacity] = "";  // the name as a save writes it, as far as it can be shown
};
// Reads the file to compare it; writes nothing.
DiskCheck CheckBeforeSave(std::string_view name);

// True when records are in memory that differ from those this session last loaded or
// saved (a load that found nothing counts as loading no records).
bool RecordsUnsaved();
// The records in memory now stand for what was last loaded or saved: for a change that
// only derives them anew (Fahrenheit readings rewritten in Celsius), not for the user's.
void RecordsAgreeWithDisk();

// True when the file a save of this name would write exists.
bool DataFileExists(std::string_view name);

class FolderLock;
// Takes the lock a save of this name would take (the folder of the file a save writes),
// for a change that reads the records first; see FolderLock::Take.
int LockForChange(std::string_view name, FolderLock& lock);

// The file's text for the records in memory, written to an open file. False when a
// write fails, with errno telling why.
bool WriteRecords(int fd);

// The file a load of this name reads; false when there is none. The path found always
// holds a full stop, so no extension is added to it: a load or a save of that path reads
// or writes that very file, whichever spelling of the name led to it.
bool FindDataFile(std::string_view name, char (&path)[PathCapacity]);
