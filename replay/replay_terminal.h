#pragma once
// A terminal for the tests to replay what the device sends, cell by cell; the benchmark
// also reads tmux's captures of its pane with it.
#include <string>

#include "console/cp437.h"
#include "console/palette.h"
#include "console/screen_model.h"

// A small terminal that understands what the device sends: cursor moves (CSI H, A, B, C,
// D, G, d, CR, LF, BS), SGR intensity and colours (the sixteen, the 256, 24 bits),
// clearing and erasing in the current background (CSI 2 J, CSI K), UTF-8 text. What
// terminals do not agree on counts as an unknown sequence: anything but a position or
// attributes while the cursor waits to wrap after the last column, a move off the
// screen, a line feed on the bottom row (it would scroll).
class ReplayTerminal {
public:
    explicit ReplayTerminal(int rows = ScreenRows) : rows_(rows) {}
    struct Shown {
        char32_t glyph = U' ';
        int background = -1;  // -1: the terminal's default
        bool bright = false;
        bool reverse = false;
    };

    void Replay(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) i = Step(bytes, i);
    }
    const Shown& At(int column, int row) const { return cells_[row - 1][column - 1]; }
    int CursorColumn() const { return column_; }
    int CursorRow() const { return row_; }
    int UnknownSequences() const { return unknown_; }

    // Row of the terminal against a row of the model (the same one unless told), as text of
    // mismatch marks ("." matches).
    std::string Differences(const ScreenModel& model, int row, int modelRow = 0) const {
        std::string marks;
        for (int column = 1; column <= ScreenColumns; ++column) {
            const Cell& cell = model.At(column, modelRow > 0 ? modelRow : row);
            const Shown& shown = At(column, row);
            bool same = shown.glyph == Cp437ToUnicode(cell.ch) && shown.background == cell.background &&
                        shown.bright == cell.bright;
            marks += same ? '.' : 'X';
        }
        return marks;
    }

    // The same for a terminal sent no colour: a cell of the model in a background other
    // than black must show reversed, one in black not, high intensity bold, and no cell
    // may carry a colour.
    std::string MonochromeDifferences(const ScreenModel& model, int row, int modelRow = 0) const {
        std::string marks;
        for (int column = 1; column <= ScreenColumns; ++column) {
            const Cell& cell = model.At(column, modelRow > 0 ? modelRow : row);
            const Shown& shown = At(column, row);
            bool same = shown.glyph == Cp437ToUnicode(cell.ch) && shown.background == -1 &&
                        shown.reverse == (cell.background != 0) && shown.bright == cell.bright;
            marks += same ? '.' : 'X';
        }
        return marks;
    }
    // Whether any SGR colour (30..49, 90..107) came.
    bool ColourSent() const { return colourSent_; }

private:
    // A move that terminals agree on only when the cursor is not waiting to wrap.
    void Relative() {
        if (wrapPending_) ++unknown_;
        wrapPending_ = false;
    }
    void MoveTo(int column, int row) {
        if (column < 1 || column > ScreenColumns || row < 1 || row > rows_) ++unknown_;
        column_ = column < 1 ? 1 : column > ScreenColumns ? ScreenColumns : column;
        row_ = row < 1 ? 1 : row > rows_ ? rows_ : row;
    }

    size_t Step(const std::string& bytes, size_t i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') return Csi(bytes, i + 2);
        if (byte == '\r') {
            Relative();
            column_ = 1;
            return i + 1;
        }
        if (byte == '\n') {
            Relative();
            if (row_ == rows_) ++unknown_;
            MoveTo(column_, row_ + 1);
            return i + 1;
        }
        if (byte == '\b') {
            Relative();
            MoveTo(column_ - 1, row_);
            return i + 1;
        }
        if (byte < 0x20) {
            ++unknown_;
            return i + 1;
        }
        int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t glyph = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) glyph = (glyph << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        Put(glyph);
        return i + static_cast<size_t>(length);
    }

    void Put(char32_t glyph) {
        if (wrapPending_) {  // some terminals wrapped already, some never do
            ++unknown_;
            column_ = 1;
            if (row_ < rows_) ++row_;
            wrapPending_ = false;
        }
        cells_[row_ - 1][column_ - 1] = Shown{glyph, background_, bright_, reverse_};
        if (column_ == ScreenColumns)
            wrapPending_ = true;
        else
            ++column_;
    }

    size_t Csi(const std::string& bytes, size_t i) {
        std::string parameters;
        while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) parameters += bytes[i++];
        char final = i < bytes.size() ? bytes[i] : '\0';
        int numbers[16] = {};
        int count = 0;
        bool any = false;
        for (char c : parameters) {
            if (c == ';') {
                if (count < 15) ++count;
            } else if (c >= '0' && c <= '9') {
                numbers[count] = numbers[count] * 10 + (c - '0');
                any = true;
            }
        }
        if (any || !parameters.empty()) ++count;
        const int first = numbers[0] > 0 ? numbers[0] : 1;  // a missing or zero count is 1
        if (final == 'H') {
            wrapPending_ = false;
            MoveTo(count >= 2 && numbers[1] > 0 ? numbers[1] : 1, first);
        } else if (final == 'A' || final == 'B' || final == 'C' || final == 'D') {
            Relative();
            MoveTo(column_ + (final == 'C' ? first : final == 'D' ? -first : 0),
                   row_ + (final == 'B' ? first : final == 'A' ? -first : 0));
        } else if (final == 'G') {
            Relative();
            MoveTo(first, row_);
        } else if (final == 'd') {
            Relative();
            MoveTo(column_, first);
        } else if (final == 'J' && numbers[0] == 2) {
            for (auto& row : cells_)
                for (auto& cell : row) cell = Shown{U' ', background_, false};
        } else if (final == 'K' && numbers[0] == 0) {
            Relative();
            for (int column = column_; column <= ScreenColumns; ++column)
                cells_[row_ - 1][column - 1] = Shown{U' ', background_, false};
        } else if (final == 'm') {
            if (count == 0) count = 1;
            for (int k = 0; k < count;) k = Sgr(numbers, k, count);
        } else if (!(final == 'h' && parameters == "?25")) {
            ++unknown_;
        }
        return i + 1;
    }

    // The PC colour that a colour of the 256 or of 24 bits shows: the one it is, or
    // nearest to; 256-colour indices below 16 are the terminal's theme and not taken.
    static int PcColour(int red, int green, int blue) {
        int best = 0;
        long bestDistance = -1;
        for (int pc = 0; pc < PaletteSize; ++pc) {
            long r = red - Palette[pc].r, g = green - Palette[pc].g, b = blue - Palette[pc].b;
            long distance = r * r + g * g + b * b;
            if (bestDistance < 0 || distance < bestDistance) {
                best = pc;
                bestDistance = distance;
            }
        }
        return best;
    }
    static int PcColourOf256(int index) {
        if (index >= 232) return PcColour(8 + 10 * (index - 232), 8 + 10 * (index - 232), 8 + 10 * (index - 232));
        constexpr int Levels[6] = {0, 95, 135, 175, 215, 255};
        int cube = index - 16;
        return PcColour(Levels[cube / 36], Levels[cube / 6 % 6], Levels[cube % 6]);
    }

    // Takes the SGR parameter at k (with the ones that belong to it) and returns the next.
    int Sgr(const int* numbers, int k, int count) {
        int number = numbers[k];
        constexpr int Pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // SGR order to PC order
        if ((number >= 30 && number <= 49) || (number >= 90 && number <= 107)) colourSent_ = true;
        if ((number == 38 || number == 48) && k + 2 < count && numbers[k + 1] == 5 && numbers[k + 2] >= 16) {
            SetColour(number == 48, PcColourOf256(numbers[k + 2]));
            return k + 3;
        }
        if ((number == 38 || number == 48) && k + 4 < count && numbers[k + 1] == 2) {
            SetColour(number == 48, PcColour(numbers[k + 2], numbers[k + 3], numbers[k + 4]));
            return k + 5;
        }
        if (number == 0) {
            bold_ = false;
            reverse_ = false;
            foreground_ = 7;
            background_ = -1;
        } else if (number == 7 || number == 27) {
            reverse_ = number == 7;
        } else if (number == 1) {
            bold_ = true;
        } else if (number == 22) {
            bold_ = false;
        } else if (number == 39) {  // the default foreground, taken as after SGR 0
            foreground_ = 7;
        } else if (number == 49) {
            background_ = -1;
        } else if (number >= 40 && number <= 47) {
            background_ = Pc[number - 40];
        } else if (number >= 30 && number <= 37) {
            foreground_ = Pc[number - 30];
        } else if (number >= 90 && number <= 97) {
            foreground_ = 8 + Pc[number - 90];
        } else {
            ++unknown_;
        }
        bright_ = bold_ || foreground_ >= 8;
        return k + 1;
    }
    void SetColour(bool background, int pc) {
        if (background) {
            // A text screen's background is one of the eight; a bright one is wrong.
            if (pc >= 8) ++unknown_;
            background_ = pc & 7;
        } else {
            foreground_ = pc;
        }
        bright_ = bold_ || foreground_ >= 8;
    }

    int rows_;
    Shown cells_[ScreenRows][ScreenColumns];
    int column_ = 1;
    int row_ = 1;
    bool wrapPending_ = false;
    int background_ = -1;
    int foreground_ = 7;
    bool bold_ = false;
    bool bright_ = false;
    bool reverse_ = false;  // erased cells do not take it: terminals fill them unreversed
    bool colourSent_ = false;
    int unknown_ = 0;
};
