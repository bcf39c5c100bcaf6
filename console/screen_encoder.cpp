#include "console/screen_encoder.h"

#include <string_view>

namespace {

// The background of a front cell that shows the terminal's own colours (after a clear in
// them): no cell of the model looks like it, so each is painted.
constexpr std::uint8_t TerminalBackground = 0xFF;

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

// CSI n and a final byte, the 1 left out since it is the default.
int CsiCost(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

// CSI row ; column H, with the parts that are 1 left out.
int PositionCost(int column, int row) {
    if (column == 1) return CsiCost(row);
    return 4 + (row == 1 ? 0 : Digits(row)) + Digits(column);
}

void AppendNumber(std::string& out, int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) out += digits[--count];
}

}  // namespace

// One encode: the model, the view and the means the strategy allows, applied to a
// terminal state that the caller may have copied to try one way against another.
class ScreenEncoder::Pass {
public:
    Pass(const ScreenEncoder& encoder, const ScreenModel& model, const RowView& view, bool best)
        : encoder_(encoder), model_(model), view_(view), viewRows_(view.rows), again_(best),
          rowErase_(best && (encoder.monochrome_ ||
                             (encoder.traits_.backgroundErase && encoder.traits_.columns == ScreenColumns))) {}

    // What a cell of the terminal must show: by its row, a row of the model. Without
    // colour every background but black looks the same, reversed, and is kept as 1.
    Cell Want(int column, int row) const {
        Cell cell = model_.At(column, view_.ModelRow(row));
        if (encoder_.monochrome_ && cell.background != 0) cell.background = 1;
        return cell;
    }

    int GlyphCost(std::uint8_t ch) const { return static_cast<int>(encoder_.charset_->Glyph(ch).size()); }

    // Shows as a cell erased in this background does: a blank in normal intensity. (An
    // erase in high intensity leaves its cells bold in some terminals and not in others.)
    bool LooksErased(const Cell& cell, std::uint8_t background) const {
        return !cell.bright && cell.background == background && encoder_.charset_->Glyph(cell.ch) == " ";
    }

    // The commonest background of the blanks in view, and the one after it (255 if none).
    void CommonBackgrounds(std::uint8_t& first, std::uint8_t& second) const {
        int counts[8] = {};
        for (int row = 1; row <= viewRows_; ++row)
            for (int column = 1; column <= ScreenColumns; ++column) {
                const Cell cell = Want(column, row);
                if (LooksErased(cell, cell.background)) ++counts[cell.background & 7];
            }
        first = second = TerminalBackground;
        for (int colour = 0; colour < 8; ++colour) {
            if (counts[colour] == 0) continue;
            if (first == TerminalBackground || counts[colour] > counts[first]) {
                second = first;
                first = static_cast<std::uint8_t>(colour);
            } else if (second == TerminalBackground || counts[colour] > counts[second]) {
                second = static_cast<std::uint8_t>(colour);
            }
        }
    }

    // What a clear in this background cannot do without: the clear and every cell that
    // does not look erased in it.
    int ClearLowerBound(const Terminal& terminal, std::uint8_t background) const {
        int cost = PenCost(terminal.pen, Cell{' ', background, false}) + 4;
        for (int row = 1; row <= viewRows_; ++row)
            for (int column = 1; column <= ScreenColumns; ++column) {
                const Cell cell = Want(column, row);
                if (!LooksErased(cell, background)) cost += GlyphCost(cell.ch);
            }
        return cost;
    }

    void Clear(Terminal& terminal, std::uint8_t background, std::string& out) const {
        if (background == TerminalBackground) {
            // Every cell is painted after it, from the first: the cursor goes there now.
            Emit(terminal, out, "\x1b[0m\x1b[H");
            terminal.pen = Pen{Pen::State::Default, 0, false};
            terminal.cursorKnown = true;
            terminal.column = 1;
            terminal.row = 1;
            // Without colour the terminal's own background is the model's black.
            if (encoder_.monochrome_) {
                terminal.pen = Pen{Pen::State::Set, 0, false};
                background = 0;
            }
        } else {
            SetPen(terminal, Cell{' ', background, false}, out);
        }
        Emit(terminal, out, "\x1b[2J");
        for (int row = 1; row <= viewRows_; ++row)
            for (Cell& cell : terminal.front[row - 1]) cell = Cell{' ', background, false};
    }

    void Rows(Terminal& terminal, std::string& out) const {
        for (int row = 1; row <= viewRows_; ++row) Row(terminal, row, out);
    }

    void PlaceCursor(Terminal& terminal, int column, int row, std::string& out) const {
        Move(terminal, PlanMove(terminal, column, row, nullptr), column, row, nullptr, out);
    }

private:
    // One way from the cursor to a cell: a position, or a vertical part, then perhaps a
    // CR, then a horizontal part, where cells already right may be sent again instead.
    struct Plan {
        int cost = 0;
        bool position = false;  // CSI row ; column H
        char vertical = 0;      // 'A' up, 'B' down, 'd' to a row, '\n' line feeds
        int verticalCount = 0;
        bool carriageReturn = false;
        char horizontal = 0;  // '\b' backspaces, 'D' left, 'C' right, 'G' to a column, 'S' cells sent again
        int horizontalCount = 0;  // for 'S' the first column sent again
        bool againUnderNext = false;  // the cells go under the next cell's attributes
    };

    void Emit(Terminal& terminal, std::string& out, std::string_view bytes) const {
        out += bytes;
        terminal.cost += static_cast<int>(bytes.size());
    }

    int LineFeedCost() const { return encoder_.traits_.lineFeedReturns ? 2 : 1; }

    int PenCost(const Pen& pen, const Cell& cell) const {
        if (pen.Holds(cell)) return 0;
        const int foreground = static_cast<int>(encoder_.foregroundSgr_[cell.bright ? 1 : 0].size());
        const int background = static_cast<int>(encoder_.backgroundSgr_[cell.background & 7].size());
        if (pen.state == Pen::State::Unknown) return 3 + 2 + foreground + 1 + background;
        if (pen.state == Pen::State::Default) return 3 + foreground + 1 + background;
        const bool brightChanges = pen.bright != cell.bright;
        const bool backgroundChanges = pen.background != cell.background;
        return 3 + (brightChanges ? foreground : 0) + (brightChanges && backgroundChanges ? 1 : 0) +
               (backgroundChanges ? background : 0);
    }

    void SetPen(Terminal& terminal, const Cell& cell, std::string& out) const {
        Pen& pen = terminal.pen;
        if (pen.Holds(cell)) return;
        const size_t before = out.size();
        out += "\x1b[";
        // After someone else's bytes the terminal may hold any attribute: reset them all.
        if (pen.state == Pen::State::Unknown) out += "0;";
        const bool all = pen.state != Pen::State::Set;
        const bool brightChanges = all || pen.bright != cell.bright;
        const bool backgroundChanges = all || pen.background != cell.background;
        if (brightChanges) out += encoder_.foregroundSgr_[cell.bright ? 1 : 0];
        if (brightChanges && backgroundChanges) out += ';';
        if (backgroundChanges) out += encoder_.backgroundSgr_[cell.background & 7];
        out += 'm';
        terminal.cost += static_cast<int>(out.size() - before);
        pen = Pen{Pen::State::Set, cell.background, cell.bright};
    }

    // The bytes of the cells from up to (not including) to on a row, when each already
    // shows what it must and goes out under one pen: the cursor's, or else the next
    // cell's. -1 when they cannot, or would cost more than limit.
    int AgainCost(const Terminal& terminal, int row, int from, int to, const Cell* next, int limit,
                  bool& underNext) const {
        bool current = terminal.pen.state == Pen::State::Set;
        bool nextPen = next != nullptr;
        int cost = 0;
        for (int column = from; column < to; ++column) {
            const Cell cell = Want(column, row);
            if (terminal.front[row - 1][column - 1] != cell) return -1;
            current = current && terminal.pen.Holds(cell);
            nextPen = nextPen && cell.background == next->background && cell.bright == next->bright;
            if (!current && !nextPen) return -1;
            cost += GlyphCost(cell.ch);
            if (cost > limit) return -1;
        }
        underNext = !current;
        return cost;
    }

    // The cheapest way along the row from column x to column, the vertical part (of cost
    // spent) done already.
    void PlanAlong(const Terminal& terminal, Plan plan, int spent, int x, int column, int row, const Cell* next,
                   Plan& best) const {
        auto consider = [&](char horizontal, int count, int cost, bool underNext = false) {
            if (spent + cost >= best.cost) return;
            best = plan;
            best.cost = spent + cost;
            best.horizontal = horizontal;
            best.horizontalCount = count;
            best.againUnderNext = underNext;
        };
        if (x == column) {
            consider(0, 0, 0);
        } else if (column < x) {
            consider('\b', x - column, x - column);
            consider('D', x - column, CsiCost(x - column));
            consider('G', column, CsiCost(column));
        } else {
            consider('C', column - x, CsiCost(column - x));
            consider('G', column, CsiCost(column));
            bool underNext = false;
            int again = !again_ ? -1 : AgainCost(terminal, row, x, column, next, best.cost - spent - 1, underNext);
            if (again >= 0) consider('S', x, again, underNext);
        }
        if (!encoder_.traits_.carriageReturns || x == 1) return;
        plan.carriageReturn = true;
        ++spent;
        if (column == 1) {
            consider(0, 0, 0);
            return;
        }
        consider('C', column - 1, CsiCost(column - 1));
        bool underNext = false;
        int again = !again_ ? -1 : AgainCost(terminal, row, 1, column, next, best.cost - spent - 1, underNext);
        if (again >= 0) consider('S', 1, again, underNext);
    }

    Plan PlanMove(const Terminal& terminal, int column, int row, const Cell* next) const {
        Plan best;
        if (terminal.cursorKnown && terminal.column == column && terminal.row == row) return best;
        best.position = true;
        best.cost = PositionCost(column, row);
        if (!terminal.cursorKnown) return best;
        const int x = terminal.column;
        const int rows = row - terminal.row;
        Plan plan;
        if (rows == 0) {
            PlanAlong(terminal, plan, 0, x, column, row, next, best);
            return best;
        }
        plan.vertical = rows > 0 ? 'B' : 'A';
        plan.verticalCount = rows > 0 ? rows : -rows;
        PlanAlong(terminal, plan, CsiCost(plan.verticalCount), x, column, row, next, best);
        plan.vertical = 'd';
        plan.verticalCount = row;
        PlanAlong(terminal, plan, CsiCost(row), x, column, row, next, best);
        if (rows > 0) {  // never past the bottom row of the view, so no line feed scrolls
            plan.vertical = '\n';
            plan.verticalCount = rows;
            PlanAlong(terminal, plan, rows * LineFeedCost(), encoder_.traits_.lineFeedReturns ? 1 : x, column, row,
                      next, best);
        }
        return best;
    }

    void Move(Terminal& terminal, const Plan& plan, int column, int row, const Cell* next, std::string& out) const {
        if (terminal.cursorKnown && terminal.column == column && terminal.row == row) return;
        auto csi = [&](int n, char final) {
            const size_t before = out.size();
            out += "\x1b[";
            if (n != 1) AppendNumber(out, n);
            out += final;
            terminal.cost += static_cast<int>(out.size() - before);
        };
        if (plan.position) {
            const size_t before = out.size();
            out += "\x1b[";
            if (row != 1 || column != 1) {
                if (row != 1) AppendNumber(out, row);
                if (column != 1) {
                    out += ';';
                    AppendNumber(out, column);
                }
            }
            out += 'H';
            terminal.cost += static_cast<int>(out.size() - before);
        }
        if (plan.vertical == '\n') {
            out.append(static_cast<size_t>(plan.verticalCount), '\n');
            terminal.cost += plan.verticalCount * LineFeedCost();
        } else if (plan.vertical != 0) {
            csi(plan.verticalCount, plan.vertical);
        }
        if (plan.carriageReturn) Emit(terminal, out, "\r");
        switch (plan.horizontal) {
            case '\b':
                out.append(static_cast<size_t>(plan.horizontalCount), '\b');
                terminal.cost += plan.horizontalCount;
                break;
            case 'D':
            case 'C':
            case 'G':
                csi(plan.horizontalCount, plan.horizontal);
                break;
            case 'S':
                if (plan.againUnderNext) SetPen(terminal, *next, out);
                for (int c = plan.horizontalCount; c < column; ++c)
                    Emit(terminal, out, encoder_.charset_->Glyph(Want(c, row).ch));
                break;
            default:
                break;
        }
        terminal.cursorKnown = true;
        terminal.column = column;
        terminal.row = row;
    }

    void PutCell(Terminal& terminal, int column, int row, std::string& out) const {
        const Cell cell = Want(column, row);
        Move(terminal, PlanMove(terminal, column, row, &cell), column, row, &cell, out);
        SetPen(terminal, cell, out);
        Emit(terminal, out, encoder_.charset_->Glyph(cell.ch));
        terminal.front[row - 1][column - 1] = cell;
        // Past the last column terminals differ in where the cursor stands.
        if (column == ScreenColumns)
            terminal.cursorKnown = false;
        else
            terminal.column = column + 1;
    }

    void Cells(Terminal& terminal, int row, int from, int to, std::string& out) const {
        for (int column = from; column <= to; ++column)
            if (terminal.front[row - 1][column - 1] != Want(column, row)) PutCell(terminal, column, row, out);
    }

    void Row(Terminal& terminal, int row, std::string& out) const {
        const Cell* front = terminal.front[row - 1];
        int changed = 1;
        while (changed <= ScreenColumns && front[changed - 1] == Want(changed, row)) ++changed;
        if (changed > ScreenColumns) return;
        // The blanks that end the row, all of one background: an erase may show them.
        const Cell last = Want(ScreenColumns, row);
        int tail = ScreenColumns + 1;
        // A reversed erase is no use: terminals fill erased cells unreversed.
        const bool erasable = !encoder_.monochrome_ || last.background == 0;
        if (rowErase_ && erasable && LooksErased(last, last.background)) {
            tail = ScreenColumns;
            while (tail > 1 && LooksErased(Want(tail - 1, row), last.background)) --tail;
        }
        int firstInTail = tail > changed ? tail : changed;
        while (firstInTail <= ScreenColumns && front[firstInTail - 1] == Want(firstInTail, row)) ++firstInTail;
        if (tail > ScreenColumns || firstInTail > ScreenColumns) {
            Cells(terminal, row, changed, ScreenColumns, out);
            return;
        }
        Terminal cells = terminal;
        std::string cellsOut;
        Cells(cells, row, changed, ScreenColumns, cellsOut);

        Terminal erased = terminal;
        std::string erasedOut;
        Cells(erased, row, changed, tail - 1, erasedOut);
        // The erase may start anywhere from the tail's start to its first changed cell.
        const Cell blank{' ', last.background, false};
        int start = firstInTail;
        Plan plan = PlanMove(erased, start, row, &blank);
        auto consider = [&](int column) {
            Plan other = PlanMove(erased, column, row, &blank);
            if (other.cost < plan.cost) {
                plan = other;
                start = column;
            }
        };
        consider(tail);
        if (erased.cursorKnown && erased.row == row && erased.column > tail && erased.column < firstInTail)
            consider(erased.column);
        Move(erased, plan, start, row, &blank, erasedOut);
        SetPen(erased, blank, erasedOut);
        Emit(erased, erasedOut, "\x1b[K");
        for (int column = start; column <= ScreenColumns; ++column)
            erased.front[row - 1][column - 1] = Want(column, row);

        if (erased.cost < cells.cost) {
            terminal = erased;
            out += erasedOut;
        } else {
            terminal = cells;
            out += cellsOut;
        }
    }

    const ScreenEncoder& encoder_;
    const ScreenModel& model_;
    const RowView& view_;
    int viewRows_;
    bool again_;  // unchanged cells may be sent again instead of a move
    bool rowErase_;
};

ScreenEncoder::ScreenEncoder() { UseProfile(TerminalProfile{}); }

void ScreenEncoder::UseProfile(const TerminalProfile& profile) {
    charset_ = &CharsetNamed(profile.charset, profile.utf8);
    monochrome_ = !profile.colour;
    for (int bright = 0; bright < 2; ++bright) foregroundSgr_[bright] = SgrTextForeground(bright != 0, profile);
    for (int colour = 0; colour < 8; ++colour)
        backgroundSgr_[colour] = monochrome_ ? (colour == 0 ? "27" : "7") : SgrColour(colour, true, profile);
    ForgetPicture();
}

void ScreenEncoder::ForgetPicture() {
    frontKnown_ = false;
    ForgetCursorAndPen();
}

void ScreenEncoder::ForgetCursorAndPen() {
    terminal_.cursorKnown = false;
    terminal_.pen = Pen{};
}

int ScreenEncoder::Encode(const ScreenModel& model, const RowView& view, int cursorColumn, int cursorRow,
                          std::string& out, Strategy strategy) {
    const bool best = strategy == Strategy::Best;
    const int viewRows = view.rows;
    Pass pass(*this, model, view, best);
    terminal_.cost = 0;

    // Each way is tried on a copy of the terminal; the cheapest is kept.
    Terminal chosen;
    std::string chosenOut;
    bool have = false;
    if (frontKnown_) {
        chosen = terminal_;
        pass.Rows(chosen, chosenOut);
        pass.PlaceCursor(chosen, cursorColumn, cursorRow, chosenOut);
        have = true;
    }
    // A clear in a colour also colours what lies outside the model in a larger window.
    // Without colour only black is cleared to, which is the terminal's own background,
    // so the window's size does not matter.
    const bool clearInColour =
        monochrome_ || (traits_.backgroundErase && traits_.columns == ScreenColumns && traits_.rows == viewRows);
    std::uint8_t clears[2];
    int clearCount = 0;
    if (clearInColour) {
        std::uint8_t first, second;
        pass.CommonBackgrounds(first, second);
        clears[clearCount++] = first == TerminalBackground || monochrome_ ? 0 : first;
        if (best && second != TerminalBackground && !monochrome_) clears[clearCount++] = second;
    } else if (!frontKnown_) {
        clears[clearCount++] = TerminalBackground;
    }
    for (int i = 0; i < clearCount; ++i) {
        if (have && pass.ClearLowerBound(terminal_, clears[i]) >= chosen.cost) continue;
        Terminal cleared = terminal_;
        std::string clearedOut;
        pass.Clear(cleared, clears[i], clearedOut);
        pass.Rows(cleared, clearedOut);
        pass.PlaceCursor(cleared, cursorColumn, cursorRow, clearedOut);
        if (!have || cleared.cost < chosen.cost) {
            chosen = cleared;
            chosenOut.swap(clearedOut);
            have = true;
        }
    }
    terminal_ = chosen;
    frontKnown_ = true;
    out += chosenOut;
    return chosen.cost;
}
