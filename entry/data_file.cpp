#include "entry/data_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "console/locale_charset.h"
#include "core/dates.h"
#include "core/store.h"
#include "records/age_file.h"
#include "records/change_history.h"
#include "records/data_file_name.h"
#include "records/file_summary.h"
#include "records/folder_lock.h"
#include "records/known_files.h"
#include "records/outcome_text.h"
#include "records/record_file.h"
#include "screens/screen_routines.h"

namespace {
constexpr int MessageColumn = 3;
constexpr int MessageRow = 24;
constexpr int AdviceRow = 25;
constexpr int MessageMs = 5000;
constexpr const char* SaveFailedMessage = "The data could not be saved in %s: %s.";
// Behind it, on the same row, the way back that the name prompt then offers.
constexpr std::string_view SaveAdvice = "Your records are still in memory; please give another name. Esc/Enter: menu";
constexpr const char* ChangedMessage = "%s has been changed on disk since it was loaded or saved.";
constexpr std::string_view OverwriteQuestion = "Overwrite it with the records in memory ? (Y/N)";
constexpr const char* ExistsMessage = "%s exists and holds records from %s to %s.";
constexpr const char* ExistsUndatedMessage = "%s exists, and this session has not read it.";
constexpr std::string_view ReplaceQuestion = "Replace it with the records in memory ? (Y/N)";
constexpr const char* EndedEarlyMessage = "%s ends early, %s.";
constexpr std::string_view EndedEarlyQuestion = "Save only the records that were read over it ? (Y/N)";
constexpr const char* UnspellableReason = "the locale cannot encode it";

// The system's words for a failed save, but where the save itself refused: a read-only
// file is refused as the system refuses a read-only folder.
const char* SaveFailureReason(const SaveResult& result) {
    switch (result.problem) {
        case SaveProblem::Busy: return "another Lunavue is saving in its folder";
        case SaveProblem::Unlockable: return "its folder may not be read";
        case SaveProblem::NotRegular: return "it is not a regular file";
        case SaveProblem::Unsealable: return result.sealProblem.c_str();
        case SaveProblem::NotKept: return result.keptProblem.c_str();
        default: return std::strerror(result.error);
    }
}

// Whole rows: the calendar's key help starts in column 1.
void ClearMessageRows() {
    for (int row = MessageRow; row <= AdviceRow; ++row) {
        MoveCursor(1, row);
        ClearToLineEnd();
    }
}

// path as the screen shows it, in code page 437.
void ShowSaveFailure(const std::string& path, const char* reason) {
    char text[ScreenColumns - MessageColumn];
    // Cut to the row on purpose; the length it would have had is of no use here.
    if (std::snprintf(text, sizeof text, SaveFailedMessage, path.c_str(), reason) < 0) text[0] = '\0';
    ClearMessageRows();
    WriteAt(MessageColumn, MessageRow, text);
    WriteAt(MessageColumn, AdviceRow, SaveAdvice);
    Pause(MessageMs);
}

// The message on row 24 and the question under it. True for Y; for N the advice stands
// under the message.
bool AskBeforeReplacing(const char* text, std::string_view question) {
    ClearMessageRows();
    WriteAt(MessageColumn, MessageRow, text);
    WriteAt(MessageColumn, AdviceRow, question);
    MoveCursor(MessageColumn + static_cast<int>(question.size()) + 1, AdviceRow);
    if (ReadYesNo() == 'Y') return true;
    MoveCursor(1, AdviceRow);
    ClearToLineEnd();
    WriteAt(MessageColumn, AdviceRow, SaveAdvice);
    return false;
}

// Another program wrote the file since this session read or wrote it: its bytes would
// be lost unseen.
bool AskToOverwrite(const char* path) {
    char text[ScreenColumns - MessageColumn];
    // Cut to the row on purpose, as the failure message is.
    if (std::snprintf(text, sizeof text, ChangedMessage, path) < 0) text[0] = '\0';
    return AskBeforeReplacing(text, OverwriteQuestion);
}

// A file this session neither loaded nor saved: records of another history, which the
// save would put out of reach. path is the file's own name, shown is how the screen
// spells it.
bool AskToReplace(const char* path, const char* shown) {
    const FileSpan span = SpanOfDataFile(path);
    auto dated = [](const CalendarDay& day) { return ShortDate(day) + " " + std::to_string(day.Year); };
    char text[ScreenColumns - MessageColumn];
    int length = span.known ? std::snprintf(text, sizeof text, ExistsMessage, shown, dated(span.first).c_str(),
                                            dated(span.last).c_str())
                            : std::snprintf(text, sizeof text, ExistsUndatedMessage, shown);
    if (length < 0) text[0] = '\0';
    return AskBeforeReplacing(text, ReplaceQuestion);
}

// The records came from a file cut short: what stood after the cut may still be
// somewhere (a backup, the other device), and the save would leave the file smaller.
bool AskToSaveOverCutFile(const char* shown, const std::string& where) {
    char text[ScreenColumns - MessageColumn];
    if (std::snprintf(text, sizeof text, EndedEarlyMessage, shown, where.c_str()) < 0) text[0] = '\0';
    return AskBeforeReplacing(text, EndedEarlyQuestion);
}

constexpr std::string_view PassphrasePromptText = "Passphrase:";
constexpr std::string_view PassphraseAdvice = "Enter: open the file  Esc: leave it";
constexpr char EnterKey = '\r';
constexpr char EscapeKey = 27;
constexpr char BackspaceKey = '\b';

// Asks for the passphrase of an encrypted file on the message rows, showing nothing of
// what is typed. The keys come in code page 437; the passphrase goes to scrypt in UTF-8,
// as age takes it from a terminal. False for Escape or an empty passphrase.
bool AskPassphraseOnScreen(std::string_view, bool, SecretBytes& passphrase) {
    ClearMessageRows();
    WriteAt(MessageColumn, MessageRow, PassphrasePromptText);
    WriteAt(MessageColumn, AdviceRow, PassphraseAdvice);
    MoveCursor(MessageColumn + static_cast<int>(PassphrasePromptText.size()) + 1, MessageRow);
    passphrase.Wipe();
    bool given = false;
    for (;;) {
        char key = ReadKey();
        if (key == 0) {  // extended keys are no part of a passphrase
            ReadKey();
            continue;
        }
        if (key == EnterKey) {
            given = passphrase.size() > 0;
            break;
        }
        if (key == EscapeKey) break;
        if (key == BackspaceKey) {
            // Drops the last character whole, its UTF-8 continuation bytes with it.
            size_t size = passphrase.size();
            while (size > 0 && (passphrase.data()[size - 1] & 0xC0) == 0x80) --size;
            passphrase.Resize(size > 0 ? size - 1 : 0);
            continue;
        }
        if (static_cast<unsigned char>(key) < 32) continue;
        std::string_view utf8 = Cp437ToUtf8(static_cast<std::uint8_t>(key));
        if (passphrase.size() + utf8.size() > passphrase.capacity()) continue;
        const size_t at = passphrase.size();
        passphrase.Resize(at + utf8.size());
        for (size_t i = 0; i < utf8.size(); ++i) passphrase.data()[at + i] = static_cast<unsigned char>(utf8[i]);
    }
    ClearMessageRows();
    if (!given) passphrase.Wipe();
    return given;
}

void ShowLoadMessage(std::string_view text) {
    MoveCursor(MessageColumn, MessageRow);
    HighIntensity();
    WriteText(text);
    Pause(MessageMs);
    NormalIntensity();
}

// The save of a name already in the file system's spelling, with the questions before it.
bool SaveDataFileNamed(const std::string& fileName) {
    // The folder's lock is held from the check to the rename, the question included: a
    // change another Lunavue makes waits for it rather than being overwritten unseen.
    FolderLock lock;
    if (int error = LockForChange(fileName, lock); error != 0) {
        SaveResult refused;
        refused.error = error;
        refused.problem = error == EWOULDBLOCK ? SaveProblem::Busy
                          : error == EACCES    ? SaveProblem::Unlockable
                                               : SaveProblem::System;
        if (!SavePath(fileName, refused.path)) refused.path[0] = '\0';
        ShowSaveFailure(ActiveCharset().ScreenName(refused.path), SaveFailureReason(refused));
        return false;
    }
    DiskCheck check = CheckBeforeSave(fileName);
    const std::string shown = ActiveCharset().ScreenName(check.path);
    if (check.state == DiskState::Changed && !AskToOverwrite(shown.c_str())) return false;
    if (check.state == DiskState::NotSeen && !AskToReplace(check.path, shown.c_str())) return false;
    std::string where;
    if (check.state == DiskState::Unchanged && LoadedFileEndedEarly(fileName, where) &&
        !AskToSaveOverCutFile(shown.c_str(), where))
        return false;
    std::string what = "the program's save: ";
    what += RecordsSummary();
    NoteChange("save", what);
    SaveResult result = SaveRecordsFile(fileName);
    if (!result.saved) ShowSaveFailure(ActiveCharset().ScreenName(result.path), SaveFailureReason(result));
    return result.saved;
}
}  // namespace

bool SaveDataFile(std::string_view name) {
    // The loaded file's path, copied: the save notes what it wrote as it goes.
    const std::string loaded = LoadedFilePath();
    if (name.empty()) return !loaded.empty() && SaveDataFileNamed(loaded);
    std::optional<std::string> fileName = ActiveCharset().FileSystemName(name);
    if (!fileName) {
        // Never a name near the one typed: the user would not find the file again.
        ShowSaveFailure(std::string(name), UnspellableReason);
        return false;
    }
    // Her name for the file she loaded is that file, in the spelling the load found,
    // even where another spelling of it has turned up since.
    return SaveDataFileNamed(IsLoadedName(*fileName) ? loaded : *fileName);
}

void LoadDataFile(std::string_view name) {
    std::optional<std::string> fileName = ActiveCharset().FileSystemName(name);
    if (!fileName) {
        ClearData();  // as any load does, found or not
        LoadResult missing;
        missing.outcome = LoadStatus::NotFound;
        ShowLoadMessage(LoadOutcomeText(missing));
        return;
    }
    LoadDataFileNamed(*fileName);
}

void AskPassphrasesOnScreen() { SetPassphrasePrompt(AskPassphraseOnScreen); }

void LoadDataFileNamed(std::string_view fileSystemName) {
    const LoadResult result = LoadRecordsFile(fileSystemName);
    // Records read, whole or in part, are saved back where they were found; a file that
    // gave none (not a data file, a wrong passphrase) is no place to save her records.
    if (result.outcome == LoadStatus::Loaded || result.outcome == LoadStatus::LinesSkipped ||
        result.outcome == LoadStatus::EndedEarly)
        NoteFileLoaded(fileSystemName, result.path);
    // Two spellings of one name hold two histories; the one not read is named under
    // the outcome, for as long as it stands.
    if (result.outcome == LoadStatus::Loaded || result.outcome == LoadStatus::LinesSkipped) {
        const std::string other = OtherSpelling(fileSystemName, result.path.c_str());
        if (!other.empty()) {
            const std::string notice = ActiveCharset().ScreenName(other) + std::string(OtherSpellingWords) + ".";
            WriteAt(MessageColumn, AdviceRow, notice.substr(0, ScreenColumns - MessageColumn - 1));
        }
    }
    // Cut to the row: the words of an encrypted file's failure name the file.
    ShowLoadMessage(LoadOutcomeText(result).substr(0, ScreenColumns - MessageColumn - 1));
}
