#include "entry/data_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "console/locale_charset.h"
#include "core/store.h"
#include "records/age_file.h"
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
constexpr const char* UnspellableReason = "the locale cannot encode it";

// The system's words for a failed save, but where the save itself refused: a read-only
// file is refused as the system refuses a read-only folder.
const char* SaveFailureReason(const SaveResult& result) {
    switch (result.problem) {
        case SaveProblem::Busy: return "another Lunavue is saving in its folder";
        case SaveProblem::NotRegular: return "it is not a regular file";
        case SaveProblem::Unsealable: return result.sealProblem.c_str();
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

// Another program wrote the file since this session read or wrote it: its bytes would
// be lost unseen. True for Y; for N the advice stands under the message.
bool AskToOverwrite(const char* path) {
    char text[ScreenColumns - MessageColumn];
    // Cut to the row on purpose, as the failure message is.
    if (std::snprintf(text, sizeof text, ChangedMessage, path) < 0) text[0] = '\0';
    ClearMessageRows();
    WriteAt(MessageColumn, MessageRow, text);
    WriteAt(MessageColumn, AdviceRow, OverwriteQuestion);
    MoveCursor(MessageColumn + static_cast<int>(OverwriteQuestion.size()) + 1, AdviceRow);
    if (ReadYesNo() == 'Y') return true;
    MoveCursor(1, AdviceRow);
    ClearToLineEnd();
    WriteAt(MessageColumn, AdviceRow, SaveAdvice);
    return false;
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
}  // namespace

bool SaveDataFile(std::string_view name) {
    std::optional<std::string> fileName = ActiveCharset().FileSystemName(name);
    if (!fileName) {
        // Never a name near the one typed: the user would not find the file again.
        ShowSaveFailure(std::string(name), UnspellableReason);
        return false;
    }
    DiskCheck check = CheckBeforeSave(*fileName);
    if (check.state == DiskState::Changed && !AskToOverwrite(ActiveCharset().ScreenName(check.path).c_str()))
        return false;
    SaveResult result = SaveRecordsFile(*fileName);
    if (!result.saved) ShowSaveFailure(ActiveCharset().ScreenName(result.path), SaveFailureReason(result));
    return result.saved;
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
    // Cut to the row: the words of an encrypted file's failure name the file.
    ShowLoadMessage(LoadOutcomeText(LoadRecordsFile(fileSystemName)).substr(0, ScreenColumns - MessageColumn - 1));
}
