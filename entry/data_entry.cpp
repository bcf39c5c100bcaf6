#include "entry/data_entry.h"

#include <string_view>

#include "analysis/cycle_lengths.h"
#include "calendar/calendar_editor.h"
#include "console/console.h"
#include "core/store.h"
#include "entry/data_file.h"
#include "records/known_files.h"
#include "records/record_file.h"
#include "screens/screen_routines.h"

namespace {
constexpr char Enter = 13;
constexpr char Backspace = 8;
constexpr int DescriptionLength = 15;
constexpr int LongestFileName = FileNameCapacity;

bool ReadYes() { return ReadYesNo() == 'Y'; }

bool IsDescriptionCharacter(char key) { return (key >= 'A' && key <= 'Z') || key == ' '; }

// The text of one description while it is typed.
struct DescriptionText {
    char chars[DescriptionCapacity + 1] = {};
    int length = 0;

    explicit DescriptionText(std::string_view start) {
        for (char ch : start) chars[length++] = ch;
    }
    std::string_view View() const { return {chars, static_cast<size_t>(length)}; }
};

// Edits one description in its field until Enter; returns the text typed.
DescriptionText ReadDescription(int column, int row, std::string_view start) {
    DescriptionText text(start);
    for (;;) {
        MoveCursor(column, row);
        ClearToLineEnd();
        WriteWithinRow(text.View());
        // The zero of an extended key is not a letter; its scan code is judged as a key.
        char key = UpperCase(ReadKey());
        if (key == Enter) return text;
        if (key == Backspace) {
            if (text.length > 0) --text.length;
        } else if (IsDescriptionCharacter(key) && text.length < DescriptionLength) {
            text.chars[text.length++] = key;
        }
    }
}

// Asks for a file name on row 23 until one of 1 to 14 characters is typed, and gives
// its length. With mayLeave, Escape or an empty name give -1 instead; with mayBeEmpty,
// an empty name gives 0.
int ReadFileName(char (&name)[DescriptionCapacity + 1], bool mayLeave, bool mayBeEmpty) {
    for (;;) {
        MoveCursor(3, 23);
        ClearToLineEnd();
        WriteAt(3, 23, "Filename: ");
        // Read more than a name may hold, so that a name too long is refused, not cut.
        int length = mayLeave ? ReadLineOrEscape(name, DescriptionCapacity) : ReadLine(name, DescriptionCapacity);
        if (mayLeave && length <= 0) return -1;
        if (mayBeEmpty && length == 0) return 0;
        if (length >= 1 && length <= LongestFileName) return length;
    }
}

// Offers to save. Records read from a file go back to it on Enter alone, however long
// its path and wherever it lies. A save that fails has told the user why, and one over
// a file changed on disk may have been declined; the name is asked for again, and from
// then on Escape or an empty name go back to the menu, as the advice under it says:
// where no name can work (a full or read-only medium, a file-size limit) the records
// stay in memory for P, E's question and a later R.
void OfferToSave() {
    WriteAt(3, 23, "Do you want to save your data on the disc ?");
    if (!ReadYes()) return;
    char name[DescriptionCapacity + 1];
    for (bool again = false;; again = true) {
        int length = ReadFileName(name, again, !again && !LoadedFilePath().empty());
        if (length < 0) return;
        if (SaveDataFile(std::string_view(name, static_cast<size_t>(length)))) return;
    }
}
}  // namespace

bool AskHaveTemperatures() {
    MoveCursor(3, 21);
    WriteText("Do you have complete information on your body temperature taken during");
    WriteLineEnd();
    WriteText("  the respective cycles every day in bed before any activity?  (Y/N) ");
    WriteLineEnd();
    WriteAt(15, 21, "complete");
    WriteAt(65, 22, "Y");
    WriteAt(67, 22, "N");
    MoveCursor(70, 22);
    return ReadYes();
}

void ClearQuestionRows() {
    for (int row = 21; row <= 22; ++row) {
        MoveCursor(3, row);
        ClearToLineEnd();
    }
}

bool AskCategorize() {
    MoveCursor(3, 22);
    ClearToLineEnd();
    MoveCursor(3, 21);
    ClearToLineEnd();
    WriteText("Do you wish to categorize the days of your cycle? (Y/N)");
    WriteLineEnd();
    WriteAt(54, 21, "Y");
    WriteAt(56, 21, "N");
    MoveCursor(60, 21);
    return ReadYes();
}

void ShowDescriptionHelp() {
    MoveCursor(1, 5);
    const char* const instructions[] = {
        "Please enter five descriptions for five different day types.",
        "Examples of day types include : PMS, bloated, felt good, ",
        "ovulated (based on Lutenizing Hormone test), etc. ",
        "There is a fifteen character limit.",
    };
    for (const char* line : instructions) {
        WriteText(line);
        WriteLineEnd();
    }
    MoveCursor(1, 20);
    ClearToLineEnd();
    const char* const hints[] = {
        "Enter an \"E\" to edit the previous day ",
        "If you do not want to enter descriptions now,",
        "simply hit enter for each description.",
    };
    for (const char* line : hints) {
        WriteText(line);
        WriteLineEnd();
    }
}

void EnterDescriptions() {
    ClearScreen();
    SetBackground(0);
    ShowDescriptionHelp();
    MoveCursor(1, 12);
    WriteText("DAY: DESCRIPTION:         DAY: DESCRIPTION:         DAY: DESCRIPTION:");
    WriteLineEnd();
    MoveCursor(2, 14);
    ClearToLineEnd();
    Int16 type = 1;
    while (type <= DayTypeCount) {
        // Three columns of two entries; the fifth stands alone in the third.
        int column = type < 5 ? 26 * (type / 3) + 2 : 54;
        int row = 14 - type % 2;
        MoveCursor(column, row);
        SetBackground(DayTypeColour(type));
        WriteInteger(type, 0);
        SetBackground(0);
        DescriptionText text = ReadDescription(column + 4, row, Data.Description[type].View());
        if (text.View() == "E" && type > 1) {
            --type;  // back to the one before, from what it holds
        } else {
            Data.Description[type].Assign(text.View());
            ++type;
        }
    }
}

void EnterData() {
    EditCalendar(TagMode);
    if (Data.HaveCycleData && AskHaveTemperatures()) {
        Data.HaveTemperatures = true;
        CopyTemperatures();
        ClearQuestionRows();
        PrepareTemperatureDays();
        EditCalendar(TemperatureMode);
    }
    if (Data.HaveCycleData && AskCategorize()) {
        if (Data.Description[1].Empty()) EnterDescriptions();
        Data.HaveDayTypes = true;
        CopyDayTypes();
        PrepareDayTypeDays();
        EditCalendar(DayTypeMode);
    }
    if (!Data.HaveCycleData) return;  // every tag was removed: nothing to save
    OfferToSave();
}

void EnterNewData() {
    bool proceed = true;
    if (Data.HaveCycleData) {
        MoveCursor(3, 22);
        ClearToLineEnd();
        WriteAt(3, 22, "You have already entered data.");
        WriteAt(3, 23, "If you have not already saved this data it will be lost.!");
        WriteAt(3, 24, "Are you sure you want to do this ? (Y/N)");
        MoveCursor(44, 24);
        NormalIntensity();
        Data.Answer = ReadYesNo();
        proceed = Data.Answer == 'Y';
    }
    if (!proceed) return;
    ClearData();
    ForgetLoadedFile();  // what a loaded file held beside its records is not these records'
    EnterData();
}

bool ConfirmQuit() {
    if (!RecordsUnsaved()) return true;
    MoveCursor(3, 22);
    ClearToLineEnd();
    WriteAt(3, 22, "You have entered or changed records that have not been saved.");
    WriteAt(3, 23, "If you quit now, they will be lost.");
    WriteAt(3, 24, "Are you sure you want to quit ? (Y/N)");
    MoveCursor(41, 24);
    NormalIntensity();
    return ReadYes();
}
