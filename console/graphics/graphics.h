#pragma once
#include <string_view>

#include "console/graphics/picture.h"
#include "console/graphics/stroke_font.h"

// The graphics screen: a canvas of colour indices in the mode of the display that
// opening it chose, and the drawing operations on it. Positions are pixels from the
// top-left corner, x to the right, y downwards. Lines and texts are drawn in white, the
// default drawing colour, which nothing changes.

// Asks the terminal what it can show (briefly, and only when it is a terminal), picks
// the best registered display and clears its canvas to black. When no display can be
// used the screen stays closed and the operations below do nothing.
void OpenGraphicsScreen();
bool GraphicsScreenOpen();
// Takes the picture off the terminal and gives the text screen back, drawn whole again.
void CloseGraphicsScreen();
// Shows the picture when it differs from what the terminal already shows, or when the
// terminal lost it (resized, or brought back from the background).
void PresentGraphics();

int LargestX();
int LargestY();
// The colour of every pixel that nothing was drawn on.
void SetGraphicsBackground(int colour);
// Lines are solid; thickness is their width in pixels (1, or 3 for thick lines).
void SetLineStyle(int thickness);
constexpr int NormalWidth = 1;
constexpr int ThickWidth = 3;
void DrawLine(int x1, int y1, int x2, int y2);
void MoveTo(int x, int y);
// Horizontal text in one of the registered stroked fonts, at a character size from 1.
void SetTextStyle(int font, int size);
// Writes text with its top-left corner at the current position, which stays where it is.
void WriteGraphicsText(std::string_view text);
// Bars are filled solid in this colour.
void SetFillStyle(int colour);
// Fills the rectangle between two corners, both included, without an outline.
void FillBar(int x1, int y1, int x2, int y2);

// The driver name of the display in use, or of the last one when the screen is closed;
// "" before the first opening.
const char* GraphicsDisplayName();
// What was drawn: the picture of the open screen, or of the last one after closing.
const Picture& GraphicsPicture();
