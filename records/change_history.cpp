#include "records/change_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/walks.h"
#include "records/age_convert.h"
#include "records/age_format.h"
#include "records/data_file_name.h"
#include "records/folder_lock.h"
#include "records/outcome_text.h"

namespace {
// The history's text, before any sealing: a heading, then each change oldest first as a
// line of its fields and lengths, followed by its command, its words and the bytes it
// replaced, exactly, and a line end.
//   change NUMBER YYYY-MM-DD HH:MM step|back UNDID file|none none|SIZE:HASH CMD WHAT BYTES
constexpr std::string_view Heading = "lunavue history of changes, version 1\n";
// Thirty copies of a data file of the largest size a file is converted at would be far
// beyond any real history; past this it is none.
constexpr size_t LongestHistory = 256u << 20;

Moment changeMoment = MomentOfDay(ReadingOf(1, 1, 2000));
bool noted = false;
std::string notedCommand;
std::string notedWhat;

std::string Serialized(const std::vector<KeptChange>& changes) {
    std::string text(Heading);
    for (const KeptChange& change : changes) {
        char after[48] = "none";
        if (!change.madeNone)
            std::snprintf(after, sizeof after, "%" PRIu64 ":%016" PRIx64, change.after.size, change.after.hash);
        char line[256];
        std::snprintf(line, sizeof line, "change %ld %04d-%02d-%02d %02d:%02d %s %ld %s %s %zu %zu %zu\n",
                      change.number, change.year, change.month, change.day, change.hour, change.minute,
                      change.back ? "back" : "step", change.undid, change.existed ? "file" : "none", after,
                      change.command.size(), change.what.size(), change.before.size());
        text += line;
        text += change.command;
        text += change.what;
        text += change.before;
        text += '\n';
    }
    return text;
}

// Reads what Serialized wrote; false for anything else.
bool Parse(std::string_view text, std::vector<KeptChange>& changes) {
    changes.clear();
    if (!text.starts_with(Heading)) return false;
    text.remove_prefix(Heading.size());
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos || end > 200) return false;
        const std::string line(text.substr(0, end));
        text.remove_prefix(end + 1);
        KeptChange change;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, used = 0;
        char direction[8] = "", existed[8] = "", after[48] = "";
        size_t lengths[3] = {};
        if (std::sscanf(line.c_str(), "change %ld %4d-%2d-%2d %2d:%2d %7s %ld %7s %47s %zu %zu %zu%n", &change.number,
                        &year, &month, &day, &hour, &minute, direction, &change.undid, existed, after, &lengths[0],
                        &lengths[1], &lengths[2], &used) != 13 ||
            static_cast<size_t>(used) != line.size())
            return false;
        change.year = static_cast<Int16>(year);
        change.month = static_cast<Int16>(month);
        change.day = static_cast<Int16>(day);
        change.hour = static_cast<Int16>(hour);
        change.minute = static_cast<Int16>(minute);
        if (std::strcmp(direction, "back") != 0 && std::strcmp(direction, "step") != 0) return false;
        change.back = std::strcmp(direction, "back") == 0;
        if (std::strcmp(existed, "file") != 0 && std::strcmp(existed, "none") != 0) return false;
        change.existed = std::strcmp(existed, "file") == 0;
        change.madeNone = std::strcmp(after, "none") == 0;
        if (!change.madeNone) {
            std::uint64_t size = 0, hash = 0;
            int afterUsed = 0;
            if (std::sscanf(after, "%" SCNu64 ":%" SCNx64 "%n", &size, &hash, &afterUsed) != 2 ||
                after[afterUsed] != '\0')
                return false;
            change.after.size = size;
            change.after.hash = hash;
        }
        const size_t total = lengths[0] + lengths[1] + lengths[2];
        if (lengths[0] > text.size() || lengths[1] > text.size() || lengths[2] > text.size() ||
            total + 1 > text.size() || text[total] != '\n')
            return false;
        change.command = text.substr(0, lengths[0]);
        change.what = text.substr(lengths[0], lengths[1]);
        change.before = text.substr(lengths[0] + lengths[1], lengths[2]);
        if (!change.existed && !change.before.empty()) return false;
        text.remove_prefix(total + 1);
        changes.push_back(std::move(change));
    }
    return true;
}

// A change is undone while an undo of it stands that is not undone itself; the changes
// are looked at from the newest, whose fate is settled first.
void MarkUndone(std::vector<KeptChange>& changes) {
    for (size_t i = changes.size(); i-- > 0;) {
        changes[i].undone = false;
        for (size_t later = i + 1; later < changes.size(); ++later)
            if (changes[later].undid == changes[i].number && !changes[later].undone) changes[i].undone = true;
    }
}

void DropOldest(std::vector<KeptChange>& changes) {
    if (changes.size() > static_cast<size_t>(MostKeptChanges))
        changes.erase(changes.begin(), changes.end() - MostKeptChanges);
}

// The history as it stands on the disk.
struct History {
    HistoryProblem problem = HistoryProblem::None;
    bool existed = false;
    std::string bytes;  // as on the disk
    std::vector<KeptChange> changes;
    OpenResult opened;
    int fileError = 0;
    std::string detail;
};

// name: the data file, for a passphrase's prompt.
History ReadHistory(const char* name, const std::string& path) {
    History history;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return history;
        history.problem = HistoryProblem::Unreadable;
        history.fileError = errno;
        return history;
    }
    history.existed = true;
    if (!S_ISREG(status.st_mode)) {
        history.problem = HistoryProblem::Damaged;
        history.detail = "it is not a regular file";
        return history;
    }
    if (int error = ReadTextFile(path, history.bytes, LongestHistory); error != 0) {
        history.problem = HistoryProblem::Unreadable;
        history.fileError = error;
        return history;
    }
    std::string text;
    const WipedAtEnd wiped(text);
    history.opened = OpenSealedText(name, history.bytes, text);
    if (history.opened.status == OpenStatus::Damaged || history.opened.status == OpenStatus::Armored) {
        history.problem = HistoryProblem::Damaged;
        history.detail = "it is damaged";
        return history;
    }
    if (history.opened.status != OpenStatus::Plain && history.opened.status != OpenStatus::Decrypted) {
        history.problem = HistoryProblem::NotOpened;
        return history;
    }
    if (!Parse(text, history.changes)) {
        history.problem = HistoryProblem::Damaged;
        history.detail = "it is no history of changes Lunavue wrote";
        history.changes.clear();
    }
    return history;
}

// The history's bytes for these changes: plain while nothing in it comes from an
// encrypted version of the file, else sealed for the readers of the newest encrypted
// version it knows (the file as the change leaves it first), or failing that for those of
// the history as it was.
bool SealedHistory(const char* name, const std::string* leaves, const std::vector<KeptChange>& changes,
                   const History& old, std::string& bytes) {
    std::string text = Serialized(changes);
    const WipedAtEnd wiped(text);
    std::vector<std::string_view> readers;
    if (leaves != nullptr && IsAgeFile(*leaves)) readers.push_back(*leaves);
    for (size_t i = changes.size(); i-- > 0;)
        if (changes[i].existed && IsAgeFile(changes[i].before)) {
            readers.push_back(changes[i].before);
            break;
        }
    if (readers.empty()) {
        bytes = text;
        return true;
    }
    if (IsAgeFile(old.bytes)) readers.push_back(old.bytes);
    for (std::string_view like : readers)
        if (SealLike(name, like, text, bytes)) return true;
    return false;
}

std::string SealFailure(const char* name) {
    std::string text = "the history of changes of ";
    text += name;
    text += " could not be encrypted for its readers, as no key given opens it (give its key file with --identity)";
    return text;
}

// A failed save of the history or of the file, in the save's words.
std::string SavedWords(const SaveResult& save) {
    std::string text = save.path;
    text += ": ";
    text += SaveProblemText(save);
    return text;
}

SaveResult SaveHistory(const std::string& path, std::string_view bytes) {
    SaveResult result;
    std::snprintf(result.path, sizeof result.path, "%s", path.c_str());
    Identity written;
    return SaveBytes(result, path.c_str(), bytes, SaveMode::Replace, false, written);
}

// Puts the history back as it was before a change that then failed.
void PutBack(const std::string& path, const History& old) {
    if (old.existed)
        (void)SaveHistory(path, old.bytes);
    else
        (void)unlink(path.c_str());
}

KeptChange NewChange(long number) {
    KeptChange change;
    change.number = number;
    change.year = changeMoment.local.Year;
    change.month = changeMoment.local.Month;
    change.day = changeMoment.local.Day;
    change.hour = changeMoment.time.Hour;
    change.minute = changeMoment.time.Minute;
    return change;
}

long NextNumber(const std::vector<KeptChange>& changes) { return changes.empty() ? 1 : changes.back().number + 1; }

// The open history's words, naming the history file as a load names a data file.
std::string OpenedWords(const std::string& path, const OpenResult& opened) {
    LoadResult as;
    as.outcome = LoadStatusOf(opened.status);
    as.path = path;
    as.problem = opened.problem;
    return LoadOutcomeText(as);
}

// The data file of NAME and the history beside it; a file that an undo of its first
// change removed is found by its history.
bool FindTarget(std::string_view name, HistoryResult& result, char (&target)[PathCapacity]) {
    char path[PathCapacity];
    LookedFor looked;
    char opened[PathCapacity];
    const int fd = OpenDataFile(name, opened, &looked);
    if (fd >= 0) {
        close(fd);
        std::snprintf(path, sizeof path, "%s", opened);
        if (int error = FollowLinks(path, target); error != 0) {
            result.problem = HistoryProblem::Unreadable;
            result.fileError = error;
            result.path = path;
            return false;
        }
    } else {
        bool found = false;
        for (std::string_view extension : {SaveExtension, LoadExtension}) {
            char history[PathCapacity];
            struct stat status {};
            if (MakePath(name, extension, path) && FollowLinks(path, target) == 0 && HistoryPathOf(target, history) &&
                lstat(history, &status) == 0) {
                found = true;
                break;
            }
        }
        if (!found) {
            result.problem = HistoryProblem::NotFound;
            result.fileError = looked.error;
            result.path = looked.path;
            result.tried = looked.tried;
            return false;
        }
    }
    char history[PathCapacity];
    if (!HistoryPathOf(target, history)) {
        result.problem = HistoryProblem::Unreadable;
        result.fileError = ENAMETOOLONG;
        return false;
    }
    result.path = target;
    result.historyPath = history;
    return true;
}

// Sets the result from a history that could not be read; false then.
bool Readable(const History& history, HistoryResult& result) {
    result.problem = history.problem;
    result.opened = history.opened;
    result.fileError = history.fileError;
    result.detail = history.detail;
    if (result.problem == HistoryProblem::None && history.changes.empty()) result.problem = HistoryProblem::NothingKept;
    return result.problem == HistoryProblem::None;
}

// The change an undo takes back: the newest step not undone; for redo, the newest undo
// not redone since the last change of her own. -1 when there is none.
long Chosen(const std::vector<KeptChange>& changes, bool redo) {
    for (size_t i = changes.size(); i-- > 0;) {
        const KeptChange& change = changes[i];
        if (redo && change.undid == 0 && !change.back) return -1;  // her own change ends the way forward
        if (change.undone || change.back != redo) continue;
        return static_cast<long>(i);
    }
    return -1;
}

// What a change undone or redone was, in the words its own undo keeps: "change 12, add:
// Thursday 14 January 2027: temperature 36.55 °C recorded". Those of an undo already
// name the change they go back to, after their first word.
std::string ChangeNamed(const KeptChange& change) {
    if (change.undid != 0) {
        const size_t space = change.what.find(' ');
        return space == std::string::npos ? change.what : change.what.substr(space + 1);
    }
    std::string text = "change ";
    text += std::to_string(change.number);
    text += ", ";
    text += change.command;
    text += ": ";
    text += change.what;
    return text;
}
}  // namespace

void SetChangeMoment(const Moment& now) { changeMoment = now; }

void NoteChange(std::string_view command, std::string_view what) {
    noted = true;
    notedCommand = command;
    notedWhat = what;
}

bool ChangeNoted() { return noted; }

void ForgetNotedChange() {
    noted = false;
    notedCommand.clear();
    notedWhat.clear();
}

std::string RecordsSummary() {
    int readings = 0;
    int typed = 0;
    ForEachCellHolding(CellsHolding::FileReading, [&](Int16, Int16) { ++readings; });
    ForEachCellHolding(CellsHolding::DayType, [&](Int16, Int16) { ++typed; });
    const int starts = CountTaggedStarts();
    std::string text = std::to_string(starts);
    text += starts == 1 ? " cycle start, " : " cycle starts, ";
    text += std::to_string(readings);
    text += readings == 1 ? " reading, " : " readings, ";
    text += std::to_string(typed);
    text += typed == 1 ? " day with a day type" : " days with a day type";
    return text;
}

ChangeKeeper::ChangeKeeper(std::string_view bytes) : bytes_(bytes), command_(notedCommand), what_(notedWhat) {}

std::string ChangeKeeper::Keep(const char* target, bool exists) {
    char path[PathCapacity];
    if (!HistoryPathOf(target, path)) return "its name is too long for the history of its changes";
    historyPath_ = path;
    KeptChange change;
    if (exists) {
        if (int error = ReadTextFile(target, change.before, LongestDataFile); error != 0) {
            std::string text = "it could not be read, to keep it for undo: ";
            text += FileProblemText(error);
            return text;
        }
    }
    History old = ReadHistory(target, historyPath_);
    if (old.problem == HistoryProblem::NotOpened) {
        std::string text = "the history of its changes could not be opened: ";
        text += OpenedWords(historyPath_, old.opened);
        return text;
    }
    if (old.problem == HistoryProblem::Unreadable) {
        std::string text = historyPath_;
        text += " could not be read: ";
        text += FileProblemText(old.fileError);
        return text;
    }
    // A history Lunavue did not write (or one that is cut short) keeps nothing undo could
    // use: it begins again with this change.
    if (old.problem == HistoryProblem::Damaged) old.changes.clear();
    std::vector<KeptChange> changes = std::move(old.changes);
    KeptChange made = NewChange(NextNumber(changes));
    made.command = command_;
    made.what = what_;
    made.existed = exists;
    made.before = std::move(change.before);
    made.after = FingerprintOf(bytes_);
    changes.push_back(std::move(made));
    DropOldest(changes);
    const std::string leaves(bytes_);
    std::string bytes;
    if (!SealedHistory(target, &leaves, changes, old, bytes)) return SealFailure(target);
    SaveResult saved = SaveHistory(historyPath_, bytes);
    if (!saved.saved) {
        std::string text = "the history of its changes could not be written in ";
        text += SavedWords(saved);
        return text;
    }
    kept_ = true;
    historyExisted_ = old.existed;
    oldHistory_ = std::move(old.bytes);
    return "";
}

void ChangeKeeper::Abandon() {
    if (!kept_) return;
    History old;
    old.existed = historyExisted_;
    old.bytes = oldHistory_;
    PutBack(historyPath_, old);
    kept_ = false;
}

HistoryResult ReadChangeLog(std::string_view name) {
    HistoryResult result;
    char target[PathCapacity];
    if (!FindTarget(name, result, target)) return result;
    History history = ReadHistory(target, result.historyPath);
    if (!Readable(history, result)) return result;
    MarkUndone(history.changes);
    for (KeptChange& change : history.changes) {
        WipeString(change.before);
        change.before.clear();
    }
    result.changes = std::move(history.changes);
    return result;
}

HistoryResult UndoChange(std::string_view name, bool redo, bool force) {
    HistoryResult result;
    char target[PathCapacity];
    if (!FindTarget(name, result, target)) return result;
    FolderLock lock;
    if (int error = lock.Take(target); error != 0) {
        result.problem = HistoryProblem::Busy;
        result.lockError = error;
        return result;
    }
    History history = ReadHistory(target, result.historyPath);
    if (!Readable(history, result)) return result;
    std::vector<KeptChange>& changes = history.changes;
    MarkUndone(changes);
    const long chosen = Chosen(changes, redo);
    if (chosen < 0) {
        result.problem = redo ? HistoryProblem::NothingToRedo : HistoryProblem::NothingToUndo;
        return result;
    }

    // What stands there now: it is kept by this undo, so that nothing is ever lost to it.
    struct stat status {};
    const bool exists = lstat(target, &status) == 0;
    if (!exists && errno != ENOENT) {
        result.problem = HistoryProblem::Unreadable;
        result.fileError = errno;
        return result;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        result.problem = HistoryProblem::Refused;
        result.detail = "it is not a regular file";
        return result;
    }
    if (exists && (status.st_mode & S_IWUSR) == 0) {
        result.problem = HistoryProblem::Refused;
        result.detail = "it is read-only (its owner may not write it)";
        return result;
    }
    std::string current;
    if (exists) {
        if (int error = ReadTextFile(target, current, LongestDataFile); error != 0) {
            result.problem = HistoryProblem::Unreadable;
            result.fileError = error;
            return result;
        }
    }
    const KeptChange& newest = changes.back();
    const bool asLeft = newest.madeNone ? !exists : exists && FingerprintOf(current) == newest.after;
    if (!asLeft && !force) {
        result.problem = HistoryProblem::Changed;
        return result;
    }

    const KeptChange& undone = changes[static_cast<size_t>(chosen)];
    const bool restores = undone.existed;
    const std::string restored = undone.before;
    KeptChange mine = NewChange(NextNumber(changes));
    mine.command = "undo";
    mine.what = redo ? "redid " : "undid ";
    mine.what += ChangeNamed(undone);
    mine.back = !undone.back;
    mine.undid = undone.number;
    mine.existed = exists;
    mine.before = std::move(current);
    mine.madeNone = !restores;
    if (restores) mine.after = FingerprintOf(restored);
    result.done = mine;
    result.done.before.clear();
    changes.push_back(std::move(mine));
    DropOldest(changes);

    // First what it replaces, then the file: a failure between leaves the history
    // holding one change too many, never a change that is not kept.
    std::string bytes;
    if (!SealedHistory(target, restores ? &restored : nullptr, changes, history, bytes)) {
        result.problem = HistoryProblem::Save;
        result.detail = SealFailure(target);
        return result;
    }
    result.save = SaveHistory(result.historyPath, bytes);
    if (!result.save.saved) {
        result.problem = HistoryProblem::Save;
        result.detail = "the history of its changes could not be written in ";
        result.detail += SavedWords(result.save);
        return result;
    }
    if (restores) {
        SaveResult save;
        std::snprintf(save.path, sizeof save.path, "%s", target);
        Identity written;
        result.save = SaveBytes(save, target, restored, SaveMode::Replace, false, written);
        if (!result.save.saved) {
            PutBack(result.historyPath, history);
            result.problem = HistoryProblem::Save;
            result.detail = SavedWords(result.save);
            return result;
        }
    } else if (exists) {
        if (unlink(target) != 0) {
            const int error = errno;
            PutBack(result.historyPath, history);
            result.problem = HistoryProblem::Save;
            result.detail = target;
            result.detail += " could not be removed: ";
            result.detail += std::strerror(error);
            return result;
        }
        char folder[PathCapacity];
        FolderOf(target, folder);
        if (int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    result.removed = !restores;
    return result;
}
