#include <algorithm>
#include <cmath>

#include "console/graphics/cell_picture.h"
#include "console/graphics/display_modes.h"
#include "console/graphics/graphics.h"
#include "console/graphics_terminal.h"
#include "console/graphics/kitty_encoder.h"
#include "console/palette.h"
#include "console/graphics/registry.h"
#include "console/graphics/sixel_encoder.h"
#include "console/graphics/terminal_replies.h"
#include "console/terminal_profile.h"

namespace {
// Long enough for a terminal across a slow link, short enough that one that never
// answers only delays the graph a little. It is waited for once per run.
constexpr int QueryTimeoutMs = 300;
// A cell's pixels when the terminal tells nothing of them.
constexpr int AssumedCellWidth = 8;
constexpr int AssumedCellHeight = 16;
constexpr int KittyImageId = 7431;
constexpr int SixelBandHeight = 6;

constexpr char HideCursor[] = "\x1b[?25l";
constexpr char ShowCursor[] = "\x1b[?25h";
constexpr char ClearAll[] = "\x1b[0m\x1b[2J\x1b[H";
// An image's margins are black, like the picture's own background.
constexpr char ClearBlack[] = "\x1b[0;40m\x1b[2J\x1b[H";

GraphicsTerminal* terminal = nullptr;

struct TerminalFacts {
    bool asked = false;  // the questions went out once; the answers hold for the run
    bool isTerminal = false;
    TerminalAnswers answers;
};
TerminalFacts facts;

struct GraphicsState {
    bool open = false;
    const DisplayMode* mode = nullptr;
    Picture picture;
    Picture shown;
    bool shownValid = false;
    int x = 0;
    int y = 0;
    int thickness = NormalWidth;
    int font = SmallFont;
    int textSize = 1;
    int fillColour = WhiteColour;
    std::uint8_t drawColour = WhiteColour;
    // Opened by OpenGraphicsRecording: no terminal is spoken to, and every operation is kept.
    bool recording = false;
    DrawingRecord record;
    // A cell display's grid as the screen opened: what the program lays its picture on.
    int gridColumns = 0;
    int gridRows = 0;
    // The scale a pixel display shows the picture at, as the screen opened; at most 1.
    double textScale = 1.0;
};
GraphicsState state;

std::uint8_t ColourIndex(int colour) { return static_cast<std::uint8_t>(colour & 15); }

bool Registered(const char* driver) { return DisplayDriverRegistered(driver); }

// A display without a terminal: the first registered one, which draws only on the canvas.
const DisplayMode* FirstRegisteredMode() {
    for (const DisplayMode& mode : DisplayModes)
        if (Registered(mode.driver)) return &mode;
    return nullptr;
}

bool ShowsPixels(const DisplayMode& mode) { return !ShowsTextAsCharacters(mode); }

// What every opening starts from.
void ResetState(const DisplayMode* mode) {
    state.open = true;
    state.mode = mode;
    state.picture = Picture();
    state.picture.canvas.Reset(mode->width, mode->height, BlackColour);
    state.shownValid = false;
    state.x = 0;
    state.y = 0;
    state.thickness = NormalWidth;
    state.font = SmallFont;
    state.textSize = 1;
    state.fillColour = WhiteColour;
    state.drawColour = WhiteColour;
    state.recording = false;
    state.record = DrawingRecord{mode->width, mode->height, BlackColour, {}};
    state.gridColumns = 0;
    state.gridRows = 0;
    state.textScale = 1.0;
}

void Record(DrawOperation operation) {
    if (state.recording) state.record.operations.push_back(std::move(operation));
}

// The kitty query is an APC string: a multiplexer (tmux, GNU screen) takes it as a
// window title, and the Linux console, which knows no APC, prints it. There only the
// other questions go out, and a picture is shown only when the terminal that answers,
// the multiplexer itself, says it takes sixel.
bool MayAskForKittyImages() {
    const TerminalProfile& profile = ActiveProfile();
    return !profile.multiplexer && !profile.linuxConsole;
}

void AskTerminal() {
    if (!facts.asked) {
        facts.asked = true;
        facts.isTerminal = terminal->IsTerminal();
        if (facts.isTerminal) {
            bool kitty = MayAskForKittyImages();
            facts.answers = ReadAnswers(terminal->Query(kitty ? TerminalQuestions : SizeQuestions, QueryTimeoutMs));
            facts.answers.kittyImages = facts.answers.kittyImages && kitty;
        }
        return;
    }
    // The window may have changed since: its size is asked again, of a terminal that answers.
    if (facts.isTerminal && facts.answers.answered) {
        TerminalAnswers now = ReadAnswers(terminal->Query(SizeQuestions, QueryTimeoutMs));
        facts.answers.windowWidth = now.windowWidth;
        facts.answers.windowHeight = now.windowHeight;
        facts.answers.cellWidth = now.cellWidth;
        facts.answers.cellHeight = now.cellHeight;
    }
}

// The terminal's cells in pixels and how many there are.
struct PixelGeometry {
    int columns, rows, cellWidth, cellHeight;
};

// The cell's size, told exactly (CSI 16 t), or else worked out from the size of the
// window, which may include the window's border: xterm counts its internal border of 2
// pixels on each side in TIOCGWINSZ, and some terminals in CSI 14 t. Divided by the
// cells and rounded down, such a size still gives the real cell as long as the border is
// narrower than one pixel per row; of two window sizes the smaller is the nearer.
PixelGeometry Geometry(const TerminalSize& size) {
    const TerminalAnswers& a = facts.answers;
    PixelGeometry g{std::max(size.columns, 1), std::max(size.rows, 1), AssumedCellWidth, AssumedCellHeight};
    if (a.cellWidth > 0 && a.cellHeight > 0) {
        g.cellWidth = a.cellWidth;
        g.cellHeight = a.cellHeight;
        return g;
    }
    int width = 0, height = 0;
    for (auto [w, h] : {std::pair{size.pixelWidth, size.pixelHeight}, std::pair{a.windowWidth, a.windowHeight}}) {
        if (w <= 0 || h <= 0) continue;
        width = width > 0 ? std::min(width, w) : w;
        height = height > 0 ? std::min(height, h) : h;
    }
    if (width > 0 && height > 0) {
        g.cellWidth = std::max(width / g.columns, 1);
        g.cellHeight = std::max(height / g.rows, 1);
    }
    return g;
}

// The largest size of the canvas, kept in proportion, that fits the window above its
// last row. A sixel image moves the cursor to its last row or the one below it, so an
// image reaching into the last row scrolls the screen and loses the picture's top; and a
// terminal may count a sixel image's last band of six pixels whole, so a sixel image
// ends on a band.
void FitImage(const Canvas& canvas, const PixelGeometry& g, bool sixel, int& width, int& height) {
    long long across = static_cast<long long>(g.columns) * g.cellWidth;
    long long down = static_cast<long long>(std::max(g.rows - 1, 1)) * g.cellHeight;
    if (sixel && down > SixelBandHeight) down -= down % SixelBandHeight;
    long long w = std::max(canvas.Width(), 1), h = std::max(canvas.Height(), 1);
    if (across * h <= down * w) {
        width = static_cast<int>(across);
        height = static_cast<int>(across * h / w);
    } else {
        width = static_cast<int>(down * w / h);
        height = static_cast<int>(down);
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
}

std::string CursorTo(int column, int row) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

std::string ImageBytes(const TerminalSize& size) {
    const Canvas& canvas = state.picture.canvas;
    PixelGeometry g = Geometry(size);
    int width, height;
    FitImage(canvas, g, state.mode->kind == DisplayKind::SixelImage, width, height);
    int columns = g.columns;
    int rows = std::max(g.rows, 2);
    int imageColumns = std::clamp((width + g.cellWidth / 2) / g.cellWidth, 1, columns);
    int imageRows = std::clamp((height + g.cellHeight / 2) / g.cellHeight, 1, rows - 1);
    int firstColumn = (columns - imageColumns) / 2 + 1;
    std::string out = HideCursor;
    out += ClearBlack;
    out += CursorTo(firstColumn, 1);
    if (state.mode->kind == DisplayKind::KittyImage) {
        // The terminal scales an image up well: only a smaller one is made here.
        bool smaller = width < canvas.Width();
        out += EncodeKittyImage(
            ComposePicture(state.picture, smaller ? width : canvas.Width(), smaller ? height : canvas.Height()),
            KittyImageId, imageColumns, imageRows);
    } else {
        out += EncodeSixel(ComposePicture(state.picture, width, height));
    }
    return out;
}

CellStyle StyleOfCells() {
    const TerminalProfile& profile = ActiveProfile();
    return {state.mode->kind == DisplayKind::ColourCells, profile.colours, !profile.utf8, profile.from256,
            profile.marks};
}

std::string CellBytes(const TerminalSize& size) {
    CellStyle style = StyleOfCells();
    CellPicture cells = FoldPicture(state.picture, std::max(size.columns, 1), std::max(size.rows, 1), style);
    return HideCursor + EncodeCells(cells, style);
}

std::string Removal() {
    std::string out;
    if (state.shownValid && state.mode->kind == DisplayKind::KittyImage) out += KittyImageRemoval(KittyImageId);
    out += ClearAll;
    out += ShowCursor;
    return out;
}
}  // namespace

void InstallGraphicsTerminal(GraphicsTerminal* newTerminal) {
    terminal = newTerminal;
    facts = TerminalFacts();
}

GraphicsTerminal* InstalledGraphicsTerminal() { return terminal; }

void OpenGraphicsScreen() {
    if (state.open) return;
    const DisplayMode* mode = nullptr;
    TerminalSize size{};
    if (terminal == nullptr) {
        mode = FirstRegisteredMode();
    } else {
        AskTerminal();
        size = terminal->Size();
        const TerminalProfile& profile = ActiveProfile();
        mode = ChooseDisplay(facts.answers, facts.isTerminal, size.columns, size.rows, Registered, profile.colour,
                             profile.marks);
    }
    if (mode == nullptr) return;
    if (terminal != nullptr) terminal->BeginGraphicsScreen();
    ResetState(mode);
    if (ShowsTextAsCharacters(*mode)) {
        state.gridColumns = std::max(size.columns, 1);
        state.gridRows = std::max(size.rows, 1);
    } else if (terminal != nullptr) {
        int width, height;
        FitImage(state.picture.canvas, Geometry(size), mode->kind == DisplayKind::SixelImage, width, height);
        state.textScale = std::min(1.0, static_cast<double>(height) / mode->height);
    }
}

bool OpenGraphicsRecording() {
    if (state.open) return false;
    const DisplayMode* mode = nullptr;
    for (const DisplayMode& candidate : DisplayModes)
        if (ShowsPixels(candidate) && Registered(candidate.driver)) {
            mode = &candidate;
            break;
        }
    if (mode == nullptr) return false;
    ResetState(mode);
    state.recording = true;
    return true;
}

const DrawingRecord& GraphicsRecording() { return state.record; }

bool GraphicsScreenOpen() { return state.open; }

void ClearGraphicsScreen() {
    if (!state.open) return;
    std::uint8_t background = state.picture.background;
    state.picture.canvas.Reset(state.picture.canvas.Width(), state.picture.canvas.Height(), background);
    state.picture.texts.clear();
    state.picture.lines.clear();
    state.record.operations.clear();
}

void PresentGraphics() {
    if (!state.open || terminal == nullptr || state.recording) return;
    bool lost = terminal->TakeScreenChange();
    if (terminal->WindowTooSmall()) {
        // Fitted into a window smaller than the screens need, the picture would shrink
        // under texts that keep their size, and cells would fold onto too few: the
        // notice stands instead, and the picture comes back when the window grows.
        if (state.shownValid && state.mode->kind == DisplayKind::KittyImage)
            terminal->Write(KittyImageRemoval(KittyImageId));
        state.shownValid = false;
        terminal->ShowSizeNotice();
        return;
    }
    if (lost) AskTerminal();
    if (!lost && state.shownValid && state.picture == state.shown) return;
    TerminalSize size = terminal->Size();
    if (state.shownValid && state.mode->kind == DisplayKind::KittyImage)
        terminal->Write(KittyImageRemoval(KittyImageId));
    terminal->Write(ShowsTextAsCharacters(*state.mode) ? CellBytes(size) : ImageBytes(size));
    state.shown = state.picture;
    state.shownValid = true;
}

void CloseGraphicsScreen() {
    if (!state.open) return;
    if (terminal != nullptr && !state.recording) {
        terminal->Write(Removal());
        terminal->EndGraphicsScreen();
    }
    state.open = false;
    state.shownValid = false;
    state.shown = Picture();
}

int LargestX() { return state.open ? state.picture.canvas.Width() - 1 : 0; }
int LargestY() { return state.open ? state.picture.canvas.Height() - 1 : 0; }

void SetGraphicsBackground(int colour) {
    if (!state.open) return;
    state.picture.canvas.Recolour(state.picture.background, ColourIndex(colour));
    state.picture.background = ColourIndex(colour);
    state.record.background = ColourIndex(colour);
}

void SetLineStyle(int thickness) { state.thickness = std::max(thickness, 1); }

void DrawLine(int x1, int y1, int x2, int y2) {
    if (!state.open) return;
    Record({DrawKind::Line, x1, y1, x2, y2, state.thickness, state.drawColour, 0, 0, {}});
    if (ShowsTextAsCharacters(*state.mode) && (x1 == x2 || y1 == y2)) {
        // Kept once, like the texts, however often the picture is drawn again.
        PlacedLine line{x1, y1, x2, y2, state.drawColour};
        std::vector<PlacedLine>& lines = state.picture.lines;
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
        return;
    }
    state.picture.canvas.Line(x1, y1, x2, y2, state.drawColour, state.thickness);
}

void SetDrawColour(int colour) { state.drawColour = ColourIndex(colour); }

void MoveTo(int x, int y) {
    state.x = x;
    state.y = y;
}

void SetTextStyle(int font, int size) {
    // A font that was never registered is not there: the style stays as it was.
    if (!StrokedFontRegistered(StrokeFontName(font))) return;
    state.font = font;
    state.textSize = std::max(size, 1);
}

namespace {
void PlaceText(std::string_view text, TextAnchor anchor) {
    if (!state.open || text.empty()) return;
    PlacedText placed{state.x, state.y, std::string(text), state.font, state.textSize, state.drawColour, anchor};
    // A picture drawn again writes the same texts again: they are kept once, or the
    // list would grow with every repetition and the picture never look the same.
    std::vector<PlacedText>& texts = state.picture.texts;
    if (std::find(texts.begin(), texts.end(), placed) != texts.end()) return;
    texts.push_back(placed);
    Record({DrawKind::Text, placed.x, placed.y, 0, 0, 0, placed.colour, placed.font, placed.size, placed.text});
}
}  // namespace

void WriteGraphicsText(std::string_view text) { PlaceText(text, TextAnchor::TopLeft); }

void WriteGraphicsTextAt(int x, int y, std::string_view text, TextAnchor anchor) {
    MoveTo(x, y);
    PlaceText(text, anchor);
}

void SetFillStyle(int colour) { state.fillColour = colour & 15; }

void FillBar(int x1, int y1, int x2, int y2) {
    if (!state.open) return;
    state.picture.canvas.FillRect(x1, y1, x2, y2, ColourIndex(state.fillColour));
    Record({DrawKind::Bar, x1, y1, x2, y2, 0, ColourIndex(state.fillColour), 0, 0, {}});
}

void FillDisc(int x, int y, int radius) {
    if (!state.open) return;
    state.picture.canvas.FillDisc(x, y, radius, ColourIndex(state.fillColour));
    Record({DrawKind::Disc, x, y, std::max(radius, 0), 0, 0, ColourIndex(state.fillColour), 0, 0, {}});
}

int CharacterColumns() { return state.open ? state.gridColumns : 0; }
int CharacterRows() { return state.open ? state.gridRows : 0; }

int CharacterX(int column) {
    if (CharacterColumns() == 0) return 0;
    return FirstPixelOfCell(column, state.picture.canvas.Width(), state.gridColumns);
}

int CharacterY(int row) {
    if (CharacterRows() == 0) return 0;
    return FirstPixelOfCell(row, state.picture.canvas.Height(), state.gridRows);
}

double ShownTextZoom() { return CharacterRows() > 0 ? 1.0 : 1.0 / state.textScale; }

int TextLinePitch(int font, int size) {
    if (CharacterRows() > 0) return std::max(state.picture.canvas.Height() / state.gridRows, 1);
    int tall = FontMetrics(font, size).capHeight + 2;
    return static_cast<int>(std::ceil(tall * ShownTextZoom() - 1e-9));
}

const char* GraphicsDisplayName() { return state.mode != nullptr ? state.mode->driver : ""; }

const Picture& GraphicsPicture() { return state.picture; }
