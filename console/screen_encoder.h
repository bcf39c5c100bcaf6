#pragma once
#include <cstdint>
#include <string>

#include "console/locale_charset.h"
#include "console/row_view.h"
#include "console/screen_model.h"
#include "console/terminal_profile.h"

// What the bytes may rely on, in the terminal and on the way to it.
struct TerminalTraits {
    int columns = ScreenColumns;  // the window's size
    int rows = ScreenRows;
    // CSI J and CSI K fill with the current background (TerminalProfile::backgroundErase).
    bool backgroundErase = false;
    // The line discipline sends each LF as CR LF (ONLCR): a line feed also returns to the
    // first column and costs two bytes on the wire.
    bool lineFeedReturns = false;
    // A CR reaches the terminal as a CR: not turned into a line feed (OCRNL), never
    // dropped by a line discipline that counts columns it cannot see (ONOCR).
    bool carriageReturns = true;
};

// Turns the screen model into the bytes that make a terminal show it, given what the
// terminal shows already: a front grid by the terminal's rows, and where its cursor and
// attributes stand. Every byte it sends is counted as it reaches the terminal.
//
// It never writes the last column of a row and then moves relative to where that left
// the cursor: terminals differ in where the cursor is then.
class ScreenEncoder {
public:
    enum class Strategy {
        // Whatever is shortest: cells sent again where that is cheaper than a move, rows
        // ended by an erase, the whole screen cleared in the colour most of it has.
        Best,
        // The yardstick: only the changed cells, each reached by the cheapest move, and
        // the whole screen cleared in its commonest background when that is cheaper.
        Reference,
    };

    ScreenEncoder();

    // The character set and colours to send. The next encode paints all.
    void UseProfile(const TerminalProfile& profile);
    // Before each encode: the window may have been resized meanwhile.
    void UseTraits(const TerminalTraits& traits) { traits_ = traits; }
    const TerminalTraits& Traits() const { return traits_; }
    // The terminal shows something unknown (a resize, a return from the background, the
    // graphics screen): the next encode clears it and paints all.
    void ForgetPicture();
    // Someone else wrote to the terminal: its cursor and attributes are unknown.
    void ForgetCursorAndPen();
    bool PictureKnown() const { return frontKnown_; }

    // Appends to out what makes terminal rows 1..view.rows show the model rows the view
    // gives them, with the cursor at (cursorColumn, cursorRow) of the terminal. The front
    // grid is kept by terminal rows, so a view that changes between encodes sends the
    // cells that then differ. Returns the bytes it costs on the wire.
    int Encode(const ScreenModel& model, const RowView& view, int cursorColumn, int cursorRow, std::string& out,
               Strategy strategy = Strategy::Best);

private:
    struct Pen {
        enum class State : std::uint8_t { Unknown, Default, Set };
        State state = State::Unknown;  // Default: just after SGR 0, the terminal's own colours
        std::uint8_t background = 0;
        bool bright = false;
        bool Holds(const Cell& cell) const {
            return state == State::Set && background == cell.background && bright == cell.bright;
        }
    };
    // The terminal as the bytes so far leave it.
    struct Terminal {
        Cell front[ScreenRows][ScreenColumns];
        bool cursorKnown = false;
        int column = 1;
        int row = 1;
        Pen pen;
        int cost = 0;  // wire bytes sent
    };
    class Pass;

    TerminalTraits traits_;
    const LocaleCharset* charset_ = nullptr;
    std::string foregroundSgr_[2];  // normal, high intensity
    std::string backgroundSgr_[8];
    // No colour goes out: a cell in a background other than black shows in reverse video,
    // high intensity in bold, and black is the terminal's own background.
    bool monochrome_ = false;
    bool frontKnown_ = false;
    Terminal terminal_;
};
