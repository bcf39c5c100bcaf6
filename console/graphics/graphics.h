#pragma once
#include <string_view>

#include "console/graphics/drawing_record.h"
#include "console/graphics/picture.h"
#include "console/graphics/stroke_font.h"

// The graphics screen: a canvas of colour indices in the mode of the display that
// opening it chose, and the drawing operations on it. Positions are pixels from the
// top-left corner, x to the right, y downwards. Lines and texts are drawn in white, the
// default drawing colour, unless SetDrawColour chose another since the screen opened.

// Asks the terminal what it can show (briefly, and only when it is a terminal), picks
// the best registered display and clears its canvas to black. When no display can be
// used the screen stays closed and the operations below do nothing.
void OpenGraphicsScreen();
bool GraphicsScreenOpen();
// Takes the picture off the terminal and gives the text screen back, drawn whole again.
void CloseGraphicsScreen();
// Opens the graphics screen on no terminal, in the first registered display that shows
// pixels, whatever terminal is installed, and keeps every drawing operation besides the
// canvas, for a vector picture of the same drawing. False, with the screen closed, when
// no such display is registered. CloseGraphicsScreen closes it without a word to the
// terminal.
bool OpenGraphicsRecording();
// What was drawn since the recording opened (or was last cleared); empty for a screen
// opened by OpenGraphicsScreen.
const DrawingRecord& GraphicsRecording();
// Everything drawn so far is taken off the picture, the background stays: the next
// picture is drawn on the same screen, and shown in place of the old one.
void ClearGraphicsScreen();
// Shows the picture when it differs from what the terminal already shows, or when the
// terminal lost it (resized, or brought back from the background).
void PresentGraphics();

int LargestX();
int LargestY();
// The colour of every pixel that nothing was drawn on.
void SetGraphicsBackground(int colour);
// Lines are solid; thickness is their width in pixels (1, or 3 for thick lines). On a
// display that shows texts as characters a line along an axis is drawn with line
// characters, one stroke thin whatever its thickness.
void SetLineStyle(int thickness);
constexpr int NormalWidth = 1;
constexpr int ThickWidth = 3;
void DrawLine(int x1, int y1, int x2, int y2);
// The colour (0..15) of the lines and texts drawn from now on; white again at each opening.
void SetDrawColour(int colour);
void MoveTo(int x, int y);
// Horizontal text in one of the registered stroked fonts, at a character size from 1.
void SetTextStyle(int font, int size);
// Writes text with its top-left corner at the current position, which stays where it is.
void WriteGraphicsText(std::string_view text);
// The same from (x, y), which stays the position afterwards; anchor tells which point of
// the text holds its place where the picture is shown smaller (see TextAnchor).
void WriteGraphicsTextAt(int x, int y, std::string_view text, TextAnchor anchor = TextAnchor::TopLeft);
// Bars are filled solid in this colour.
void SetFillStyle(int colour);
// Fills the rectangle between two corners, both included, without an outline.
void FillBar(int x1, int y1, int x2, int y2);
// Fills the round dot of pixels no further than radius (and a little) from (x, y).
void FillDisc(int x, int y, int radius);

// A display that shows its texts as characters folds the canvas onto the terminal's
// character cells: these are the columns and rows it had when the screen opened (0 on a
// pixel display), and the first canvas pixel of a column or a row, so that a shape
// drawn from one such border to another fills whole cells.
int CharacterColumns();
int CharacterRows();
int CharacterX(int column);
int CharacterY(int row);
// The least distance in canvas pixels between the tops of two lines of text in this font
// and size that keeps them apart as the display shows them: one row of cells on a cell
// display; on a pixel display the text's height and a gap of two pixels, more where the
// picture is shown smaller, as its texts keep their own size there.
int TextLinePitch(int font, int size);

// How many canvas pixels one pixel of a text covers as the display shows it: 1 on a
// picture shown at its size or larger and on a cell display, more where the picture is
// shown smaller, as its texts keep their own size there.
double ShownTextZoom();

// The driver name of the display in use, or of the last one when the screen is closed;
// "" before the first opening.
const char* GraphicsDisplayName();
// What was drawn: the picture of the open screen, or of the last one after closing.
const Picture& GraphicsPicture();
