#pragma once

// The guided entry and revision of the records: the tag pass, then, when the user wants
// them, the temperature pass and the day-type pass, and the offer to save.
void EnterData();
// E: asks first, when records are in memory, whether they may be discarded; then
// empties the store and runs EnterData.
void EnterNewData();

// The two questions between the passes: true for Y, false for N.
bool AskHaveTemperatures();
bool AskCategorize();

// The full-screen entry of the five day-type descriptions, and its instruction lines.
void EnterDescriptions();
void ShowDescriptionHelp();
