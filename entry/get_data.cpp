#include "entry/get_data.h"

#include "analysis/cycle_lengths.h"
#include "console/console.h"
#include "core/store.h"
#include "entry/data_file.h"
#include "screens/screen_routines.h"

namespace {
void AskFileName() {
    MoveCursor(4, 22);
    ClearToLineEnd();
    WriteAt(4, 22, "Filename: ");
}

void LoadAndCount(std::string_view name) {
    LoadDataFile(name);
    BuildCycleLengths();  // a load gives no warning about implausible lengths
}
}  // namespace

void GetDataFromDisk() {
    do {
        AskFileName();
        ReadLineInto(Data.FileName);
    } while (Data.FileName.Empty());
    LoadAndCount(Data.FileName.View());
}

void GetNamedFile(std::string_view name) {
    AskFileName();
    WriteText(name.substr(0, static_cast<size_t>(ScreenColumns - CursorColumn())));
    WriteLineEnd();
    Data.FileName.Assign(name);
    LoadAndCount(name);
}
