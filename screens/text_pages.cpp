/*
 * Shows a text page and holds it until Enter, and checks the start text on the way. Background 0
 * is what marks a page as the start text: its line lengths are summed and compared with
 * ExpectedStartTextSum before anything is drawn. The outcome lives in Data.StartTextOk, which is
 * cleared here but never set, so the caller must set it to true beforehand.
 */
#include "screens/text_pages.h"

#include "console/console.h"
#include "core/store.h"
#include "screens/page_file.h"
#include "screens/screen_routines.h"
#include "start_text_sum.h"

namespace {
void RepeatUntilKey(void (*show)()) {
    do show();
    while (!WaitForKeyWaiting());
}

void ShowTamperedMessage() {
    MoveCursor(5, 15);
    WriteText("Start text has been tampered with!!! Program will not run without it.");
    WriteLineEnd();
    WriteText("Press any key to exit.");
    WriteLineEnd();
}

void ShowMissingMessage() {
    MoveCursor(5, 15);
    WriteText("Start text is missing!!! Program will not run without it.");
    WriteLineEnd();
}

void TestStartText(PageFile& page) {
    char line[MaxPageLine + 1];
    unsigned short sum = 0;
    while (!page.AtEnd()) sum = static_cast<unsigned short>(sum + page.ReadLine(line));
    if (sum == ExpectedStartTextSum) return;
    Data.StartTextOk = false;
    ClearScreen();
    RepeatUntilKey(ShowTamperedMessage);
}
}  // namespace

void ShowTextPage(const char* fileName, int background) {
    PageFile page;
    if (!page.Open(fileName)) {
        FlashMessage("File not on disc.", 18);
        // For other pages the message is all that happens, and the caller carries on.
        if (background == 0) {
            Data.StartTextOk = false;
            RepeatUntilKey(ShowMissingMessage);
        }
        return;
    }
    SetBackground(background);
    ClearScreen();
    HighIntensity();
    // The test reads the page to its end, so the lines can be shown only after the rewind below.
    if (background == 0) TestStartText(page);
    // After a failed test the start text stays at its end, so none of it is shown.
    if (Data.StartTextOk) page.Rewind();
    char line[MaxPageLine + 1];
    while (!page.AtEnd()) {
        int length = page.ReadLine(line);
        WriteText(std::string_view(line, static_cast<size_t>(length)));
        WriteLineEnd();
    }
    page.Close();
    WriteAt(30, 25, "Press Return");
    char ignored[MaxPageLine + 1];
    // Whatever is typed before Enter is thrown away.
    ReadLine(ignored, MaxPageLine);
    SetBackground(0);
    NormalIntensity();
}
