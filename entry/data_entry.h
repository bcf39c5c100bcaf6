#pragma once

// The guided entry and revision of the records: the tag pass, then, when the user wants
// them, the temperature pass and the day-type pass, and the offer to save.
void EnterData();
// E: asks first, when records are in memory, whether they may be discarded; then
// empties the store and runs EnterData.
void EnterNewData();
// Q: true when the program may end. When records are in memory that were entered or
// changed since the last load or save, asks first on rows 22 to 24; N keeps them.
bool ConfirmQuit();

// The two questions between the passes: true for Y, false for N.
bool AskHaveTemperatures();
bool AskCategorize();

// The full-screen entry of the five day-type descriptions, and its instruction lines.
void EnterDescriptions();
void ShowDescriptionHelp();
