#include "entry/get_data.h"

#include "analysis/cycle_lengths.h"
#include "console/console.h"
#include "console/locale_charset.h"
#include "core/store.h"
#include "entry/data_file.h"
#include "screens/screen_routines.h"

namespace {
void AskFileName() {
    MoveCursor(4, 22);
    ClearToLineEnd();
    WriteAt(4, 22, "Filename: ");
}

// The name as the screen holds it, or (typed false) as the file system spells it.
void LoadAndCount(std::string_view name, bool typed) {
    if (typed)
        LoadDataFile(name);
    else
        LoadDataFileNamed(name);
    BuildCycleLengths();  // a load gives no warning about implausible lengths
}
}  // namespace

void GetDataFromDisk() {
    do {
        AskFileName();
        ReadLineInto(Data.FileName);
    } while (Data.FileName.Empty());
    LoadAndCount(Data.FileName.View(), true);
}

void GetNamedFile(std::string_view name) {
    // The screen shows the name in its own character set; the file system gets it as given.
    std::string shown = ActiveCharset().ScreenName(name);
    AskFileName();
    WriteText(std::string_view(shown).substr(0, static_cast<size_t>(ScreenColumns - CursorColumn())));
    WriteLineEnd();
    Data.FileName.Assign(shown);
    LoadAndCount(name, false);
}
