#pragma once
#include <string>
#include <string_view>

// What the graphics screen needs from the terminal it is shown on. The terminal device
// serves it; the graphics layer knows nothing else of the terminal.
struct TerminalSize {
    int columns = 0;
    int rows = 0;
    int pixelWidth = 0;  // of the text area; 0 when the terminal does not say
    int pixelHeight = 0;
};

class GraphicsTerminal {
public:
    virtual ~GraphicsTerminal() = default;
    // True when both input and output are a terminal: only then is anything asked.
    virtual bool IsTerminal() = 0;
    // Sends the bytes unchanged, at once.
    virtual void Write(std::string_view bytes) = 0;
    // Sends request, then collects the terminal's replies until a primary device
    // attributes reply (CSI ? ... c) has come or timeoutMs have passed, and returns every
    // reply that came, as received. A request therefore ends with CSI c, which every
    // terminal answers after the questions before it. Keys typed meanwhile stay keys.
    virtual std::string Query(std::string_view request, int timeoutMs) = 0;
    virtual TerminalSize Size() = 0;
    // Between these two the text screen is not drawn; after the second it is drawn
    // whole again at the next present, whatever the graphics screen left.
    virtual void BeginGraphicsScreen() = 0;
    virtual void EndGraphicsScreen() = 0;
    // True once after the terminal was resized or brought back from the background
    // while the graphics screen was up: what it showed is lost.
    virtual bool TakeScreenChange() = 0;
    // The window is smaller than the picture can be shown in: than the text screens need,
    // or than the window was when the graphics screen began, if that was smaller still
    // (the picture is laid out for it). The picture is not shown then: the terminal shows
    // the notice the text screens get (once for each size, keys typed at it dropped)
    // until a change of size, which TakeScreenChange reports.
    virtual bool WindowTooSmall() = 0;
    virtual void ShowSizeNotice() = 0;
};

// The terminal the graphics screen is shown on; nullptr (the default) shows nothing
// and only draws on the canvas.
void InstallGraphicsTerminal(GraphicsTerminal* terminal);
GraphicsTerminal* InstalledGraphicsTerminal();
