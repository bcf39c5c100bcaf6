#pragma once

// Shows a page file full-screen on the background colour and waits for Enter. With
// background 0 the page is the start text and is tested first; a missing or altered
// start text clears StartTextOk.
void ShowTextPage(const char* fileName, int background);
