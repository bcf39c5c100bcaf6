#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "records/age_file.h"
#include "records/file_path.h"
#include "records/known_files.h"
#include "records/record_file.h"
#include "records/safe_save.h"

// The history of a data file's changes. Every change of a data file (add, import,
// encrypt, decrypt, the program's save, undo itself) first keeps the bytes it replaces,
// or that there was no file, in .LEAF.lunavue-history beside the file
// (records/data_file_name.h), under the same folder lock and by the same safe save as
// the file itself: mode 0600, the newest MostKeptChanges changes, oldest dropped first.
// The history of an encrypted file is an age file for the same readers as the file (age
// -d opens it); nothing of it is written plain while it holds anything of an encrypted
// version.
//
// Undo puts the kept bytes back exactly, and is itself a change whose history keeps what
// it replaced: undo after undo goes further back, one change at a time, and redo undoes
// the newest undo that no redo has undone yet, so every step can be taken back.

constexpr int MostKeptChanges = 30;

// When a change is made, for what it keeps: set once by the program's edge.
void SetChangeMoment(const Moment& now);
// Who makes the next change of a data file and what it does, in the words the command
// prints ("add", "Thursday 14 January 2027: temperature 36.55 °C recorded"): the next
// save of a data file keeps what it replaces under these words, then forgets them. A save
// with nothing noted keeps nothing.
void NoteChange(std::string_view command, std::string_view what);
bool ChangeNoted();
void ForgetNotedChange();

// The records in memory in a few words, for a change that replaces them all: "26 cycle
// starts, 310 readings, 140 days with a day type".
std::string RecordsSummary();

// Keeps what a save of a data file replaces, under the noted words, in its history
// (records/safe_save.h). bytes: what the save writes.
class ChangeKeeper final : public ReplacedKeeper {
public:
    // Takes the noted words now: the note may be forgotten before the save keeps them.
    explicit ChangeKeeper(std::string_view bytes);
    std::string Keep(const char* target, bool exists) override;
    void Abandon() override;

private:
    std::string_view bytes_;
    std::string command_;
    std::string what_;
    std::string historyPath_;
    bool kept_ = false;
    bool historyExisted_ = false;
    std::string oldHistory_;  // as it was on the disk, sealed or not
};

// One kept change.
struct KeptChange {
    long number = 0;  // 1 for the file's first change, counting on past those dropped
    Int16 year = 0, month = 0, day = 0, hour = 0, minute = 0;  // local time
    std::string command;
    std::string what;
    bool back = false;      // an undo of a change: a step back (redo is a step forward again)
    long undid = 0;         // for undo's own changes: the number of the change undone
    bool existed = true;    // false: the change made the file, and before is empty
    std::string before;     // the file's bytes before the change
    bool madeNone = false;  // the change left no file (an undo of a creation)
    Fingerprint after;      // the bytes it left
    bool undone = false;    // worked out from the changes after it, never stored
};

enum class HistoryProblem {
    None,
    NotFound,       // no data file of that name and no history; looked tells what was tried
    Busy,           // the folder's lock; lockError tells why
    NothingKept,    // no history
    NothingToUndo,  // every kept change is undone already
    NothingToRedo,  // no undo to take back since the last change
    Changed,        // the file is not what the newest kept change left (another program wrote it)
    NotOpened,      // the history is encrypted and could not be opened; opened tells why
    Damaged,        // the history is no history Lunavue wrote; detail says how
    Unreadable,     // the file or the history could not be read; fileError tells why
    Refused,        // the file may not be replaced or removed; detail says why
    Save,           // the history or the file could not be written; save tells why
};

struct HistoryResult {
    HistoryProblem problem = HistoryProblem::None;
    std::string path;         // the data file
    std::string historyPath;  // its history
    int lockError = 0;
    int fileError = 0;
    std::string tried;
    OpenResult opened;
    SaveResult save;
    std::string detail;
    std::vector<KeptChange> changes;  // log: oldest first; before is left empty
    KeptChange done;                  // undo: its own change (what names the change undone)
    bool removed = false;             // undo: the file is gone again, as before its first change
};

// The kept changes of the data file NAME, oldest first (their bytes left out).
HistoryResult ReadChangeLog(std::string_view name);

// Puts back what the newest change not yet undone replaced (redo: what the newest undo
// not yet redone replaced), keeping what it replaces as a change of its own. The file
// must be what the newest kept change left, unless force: what stands there now is kept
// all the same.
HistoryResult UndoChange(std::string_view name, bool redo, bool force);
