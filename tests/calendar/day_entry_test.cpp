/*
 * Feeds scripted keys to the entry fields for a day's temperature and day type, then checks the
 * stored value, the text rows at the foot of the screen and the colour of the day's cell. A test
 * seeds the day through a reference into the shared Data, runs the drawing and entry calls under
 * the harness, and reads Data and the screen afterwards. Outcome::Returned means the keys carried
 * the entry to its end; Outcome::WaitingForKey means they ran out with a field still open, which
 * is how half-finished entries are inspected. Data keeps its values from one run to the next, so
 * tests that loop seed the day again in each round.
 */
#include "calendar/day_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/month_grid.h"
#include "core/store.h"
#include "tests/support/program_harness.h"

namespace {
// Character 248 is the degree sign in the PC's code page 437. It is built from its number so that
// the source file's encoding cannot change it.
const std::string Degree(1, static_cast<char>(248));

// Today is 15 March 2024; the entries work on 14 March, MonthColumn 24.
class DayEntryTest : public ProgramTest {
protected:
    double& Reading() { return Data.Temperature(14, 24); }
    Int16& Type() { return Data.DayType(14, 24); }
    // The calendar is drawn first because the entry also recolours the day's cell. ShowTemperature
    // is reached only if the entry returns, so after WaitingForKey row 22 still holds the prompt
    // and not the status.
    Outcome EnterReading(const std::vector<int>& keys) {
        return Run(keys, [] {
            DrawCalendar(3, 2024, TemperatureMode);
            EnterTemperature(14, 3, 2024);
            ShowTemperature(14, 3, 2024);
            return 0;
        });
    }
    Outcome EnterType(const std::vector<int>& keys) {
        return Run(keys, [] {
            DrawCalendar(3, 2024, DayTypeMode);
            EnterDayType(14, 3, 2024);
            return 0;
        });
    }
    // Reads the first of the two columns that the number 14 takes up. The place comes from CellOf,
    // so these tests need no screen coordinates of their own for the cell.
    const Cell& DayCell() const {
        Int16 column, row;
        CellOf(14, 3, 2024, column, row);
        return Screen().At(column, row);
    }
};

TEST_F(DayEntryTest, TemperatureFieldStoresWhatIsTypedWhenItIsABodyTemperature) {
    // The accepted ranges include their ends: 34.5 to 40.4 and 94.5 to 104.4, with 34.4, 40.5,
    // 94.4 and 104.5 just outside. Text such as "36." or ".5" is refused for its form, while "36"
    // passes. An empty field is a valid answer that stores ReadingDue.
    struct Case {
        double before;
        std::vector<int> keys;
        // Editing works on the displayed text, not on the old number: 36.6 is offered as "36.6",
        // so backspace and 7 give 36.7, while 7 alone gives 36.67. Enter alone on 36.57 stores the
        // rounded 36.6.
        double stored;
    } cases[] = {
        {ReadingDue, Keys("36.6\r"), 36.6},
        {ReadingDue, Keys("34.5\r"), 34.5},
        {ReadingDue, Keys("40.4\r"), 40.4},
        {ReadingDue, Keys("40.3\r"), 40.3},
        {ReadingDue, Keys("94.5\r"), 94.5},
        {ReadingDue, Keys("104.4\r"), 104.4},
        {ReadingDue, Keys("36\r"), 36.0},
        {ReadingDue, Keys("36.666666\r"), 36.666},         // six characters at most
        {ReadingDue, Keys("3a7\x1b-,. 1\r"), 37.1},        // other keys pass unseen
        {ReadingDue, Extended(51) + Keys("6.1\r"), 36.1},  // Alt-comma's scan code is "3"
        {ReadingDue, Keys("\r"), ReadingDue},
        // Rejected texts are offered again empty; what follows is a new attempt.
        {ReadingDue, Keys("34.4\r36.5\r"), 36.5},
        {ReadingDue, Keys("40.5\r37\r"), 37.0},
        {ReadingDue, Keys("104.5\r37\r"), 37.0},
        {ReadingDue, Keys("94.4\r37\r"), 37.0},
        {ReadingDue, Keys("70\r37\r"), 37.0},
        {ReadingDue, Keys("36.\r37\r"), 37.0},
        {ReadingDue, Keys(".5\r37\r"), 37.0},
        {ReadingDue, Keys("36.6.\r37\r"), 37.0},
        {ReadingDue, Keys("3\b\b\b.\r\r"), ReadingDue},
        // A reading is offered for editing as shown, with one decimal.
        {36.57, Keys("\r"), 36.6},
        {36.6, Keys("\b7\r"), 36.7},
        {36.6, Keys("7\r"), 36.67},
        {98.6, Keys("\b\b\b\b\r"), ReadingDue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.before << ", typed " << ::testing::PrintToString(c.keys));
        Reading() = c.before;
        ASSERT_EQ(EnterReading(c.keys), Outcome::Returned);
        // The doubles are compared exactly, so the stored value must be the very double that the
        // literal gives, not one close to it.
        EXPECT_EQ(Reading(), c.stored);
        // The entry must put the screen attributes back to normal text on black, or whatever is
        // written next would inherit the field's colours.
        EXPECT_FALSE(Screen().Bright());
        EXPECT_EQ(Screen().Background(), 0);
    }
}

TEST_F(DayEntryTest, RejectedTemperatureLeavesTheDayDueAndAnEmptyField) {
    Reading() = 36.6;
    // Four backspaces empty the offered "36.6", then 40.5 is refused. The keys end there, so the
    // run stops in the second attempt.
    ASSERT_EQ(EnterReading(Keys("\b\b\b\b40.5\r")), Outcome::WaitingForKey);
    // The old 36.6 does not come back after a refusal; the day already counts as due while the
    // field is offered again.
    EXPECT_EQ(Reading(), ReadingDue);
    // The prompt takes 29 columns and the 51 blanks fill the row to 80, so nothing of the refused
    // text is left. The field therefore starts at column 30.
    EXPECT_EQ(Row(22), "  Body temperature on 3/14 : " + std::string(51, ' '));
    EXPECT_EQ(Screen().CursorColumn(), 30);
    // The field is written bright while it is edited.
    ASSERT_EQ(EnterReading(Keys("3")), Outcome::WaitingForKey);
    // The reading is still due from the run above, so the field opens empty and holds just the
    // typed 3.
    EXPECT_EQ(Trimmed(Row(22)), "  Body temperature on 3/14 : 3");
    EXPECT_TRUE(Screen().At(30, 22).bright);
    EXPECT_FALSE(Screen().At(29, 22).bright);
}

TEST_F(DayEntryTest, TemperatureStatusAndCellShowTheOutcome) {
    struct Case {
        std::vector<int> keys;
        const char* status;
        int valueColumns;  // how many characters after " : " are bright
        int cellBackground;
        bool cellBright;
    } cases[] = {
        {Keys("36.6\r"), "  Temperature on 3/14 : 36.6 ~C", 4, 0, true},
        {Keys("98.6\r"), "  Temperature on 3/14 : 98.6 ~F", 4, 0, true},
        {Keys("40.3\r"), "  Temperature on 3/14 : 40.3 ~F", 4, 0, true},  // above 40.0 is Fahrenheit
        {Keys("40\r"), "  Temperature on 3/14 : 40.0 ~C", 4, 0, true},
        {Keys("104.4\r"), "  Temperature on 3/14 : 104.4 ~F", 5, 0, true},
        {Keys("\r"), "  Temperature on 3/14 missing", 0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Reading() = 37.2;
        // 37.2 is offered as four characters, so four backspaces clear the field before the keys
        // of the case are typed.
        ASSERT_EQ(EnterReading(Keys("\b\b\b\b") + c.keys), Outcome::Returned);
        std::string expected = c.status;
        // The table writes ~ for the degree sign. The status for a missing reading has none, hence
        // the test for npos.
        if (auto at = expected.find('~'); at != std::string::npos) expected.replace(at, 1, Degree);
        EXPECT_EQ(Trimmed(Row(22)), expected);
        // The text up to and including the blank after the colon takes 24 columns, so the value
        // starts at 25. For 104.4 columns 25 to 29 are bright, and 24 and 30 must not be.
        for (int i = 0; i < c.valueColumns; ++i) EXPECT_TRUE(Screen().At(25 + i, 22).bright) << i;
        EXPECT_FALSE(Screen().At(25 + c.valueColumns, 22).bright);
        EXPECT_FALSE(Screen().At(24, 22).bright);
        EXPECT_EQ(DayCell().background, c.cellBackground);
        EXPECT_EQ(DayCell().bright, c.cellBright);
    }
    // No line at all on a day that expects no reading and on a start day.
    for (double value : {0.0, StartDayMark}) {
        Reading() = value;
        ASSERT_EQ(Run({},
                      [] {
                          // Text is put on row 22 beforehand so that an empty row proves
                          // ShowTemperature clears it even when it has nothing to say.
                          MoveCursor(3, 22);
                          WriteText("left over");
                          ShowTemperature(14, 3, 2024);
                          return 0;
                      }),
                  Outcome::Returned);
        EXPECT_EQ(Trimmed(Row(22)), "") << value;
    }
}

TEST_F(DayEntryTest, DayTypeFieldTakesOneToFive) {
    // The field holds two characters and an existing type is offered with a leading blank, so
    // clearing it takes two backspaces. In "123\b\r" the 3 finds the field full and is dropped,
    // the backspace removes the 2, and 1 is stored.
    struct Case {
        Int16 before;
        std::vector<int> keys;
        Int16 stored;
    } cases[] = {
        {TypeDue, Keys("3\r"), 3},
        {TypeDue, Keys("5\r"), 5},
        {TypeDue, Keys("06789a.\r"), TypeDue},  // nothing accepted: empty
        {TypeDue, Keys("\r"), TypeDue},
        {3, Keys("\r"), 3},  // offered as " 3"
        {1, Keys("\r"), 1},
        {3, Keys("\b\b4\r"), 4},
        {3, Keys("\b\r\r"), TypeDue},  // a lone blank is rejected
        {3, Keys("\b\r2\r"), 2},
        {TypeDue, Keys("12\r4\r"), 4},
        {TypeDue, Keys("123\b\r"), 1},  // two characters at most
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.before << ", typed " << ::testing::PrintToString(c.keys));
        Type() = c.before;
        ASSERT_EQ(EnterType(c.keys), Outcome::Returned);
        EXPECT_EQ(Type(), c.stored);
        EXPECT_FALSE(Screen().Bright());
    }
}

TEST_F(DayEntryTest, DayTypePromptFieldAndCell) {
    Type() = 3;
    ASSERT_EQ(EnterType({}), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(21)), std::string(34, ' ') + "Day type for 3/14/2024 is : 3");
    // The offered " 3" fills columns 62 and 63, its blank being the gap seen after the colon, so
    // the cursor waits at 64.
    EXPECT_EQ(Screen().CursorColumn(), 64);
    EXPECT_EQ(DayCell().background, 3);
    // A rejected blank holds 0 while the empty field is offered again.
    ASSERT_EQ(EnterType(Keys("\b\r")), Outcome::WaitingForKey);
    EXPECT_EQ(Type(), 0);
    EXPECT_EQ(Trimmed(Row(21)), std::string(34, ' ') + "Day type for 3/14/2024 is :");

    // Types 1 to 3 use their own number as background, but 4 and 5 are drawn as 5 and 6.
    // Background 4 is the one a start day has in the month grid tests.
    struct Case {
        std::vector<int> keys;
        int background;
        bool bright;
    } cases[] = {
        {Keys("\b\b5\r"), 6, false},  // cyan to brown at once
        {Keys("\b\b4\r"), 5, false},
        {Keys("\b\b1\r"), 1, false},
        {Keys("\b\b\r"), 0, true},  // no type yet: bright on black
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background);
        Type() = 3;
        ASSERT_EQ(EnterType(c.keys), Outcome::Returned);
        EXPECT_EQ(DayCell().background, c.background);
        EXPECT_EQ(DayCell().bright, c.bright);
    }
}

TEST_F(DayEntryTest, LegendAndStatusOfTheDayType) {
    const char* descriptions[] = {"PMS", "BLOATED", "FELT GOOD", "OVULATED", "HEADACHE"};
    // Descriptions are numbered from 1 like the day types, while the local array starts at 0.
    for (int i = 1; i <= 5; ++i) Data.Description[i].Assign(descriptions[i - 1]);
    Type() = 4;
    ASSERT_EQ(Run({},
                  [] {
                      MoveCursor(1, 21);
                      // Row 21 is filled to its full width so that any column the two calls below
                      // fail to overwrite or clear shows up as an x.
                      WriteText(std::string(80, 'x'));
                      ShowDescriptions();
                      ShowDayType(14, 3, 2024);
                      return 0;
                  }),
              Outcome::Returned);
    EXPECT_EQ(Trimmed(Row(21)), "DESCRIPTIONS:" + std::string(21, ' ') + "3/14/2024 is categorized as : OVULATED");
    EXPECT_EQ(Trimmed(Row(22)), Placed({{3, "<1> = PMS"}, {28, "<2> = BLOATED"}, {53, "<3> = FELT GOOD"}}));
    EXPECT_EQ(Trimmed(Row(23)), Placed({{3, "<4> = OVULATED"}, {28, "<5> = HEADACHE"}}));
    struct Place {
        int column, row, background;
    } places[] = {{3, 22, 1}, {28, 22, 2}, {53, 22, 3}, {3, 23, 5}, {28, 23, 6}};
    for (const auto& p : places) {
        // Packs the place into one number for the failure message: column 28 on row 22 reads 2822.
        SCOPED_TRACE(p.column * 100 + p.row);
        // Only the angle brackets carry the colour of the type; the digit between them and the
        // text after them stay on black.
        EXPECT_EQ(Screen().At(p.column, p.row).background, p.background);
        EXPECT_EQ(Screen().At(p.column + 2, p.row).background, p.background);
        EXPECT_EQ(Screen().At(p.column + 1, p.row).background, 0);  // the number, bright on black
        EXPECT_TRUE(Screen().At(p.column + 1, p.row).bright);
        EXPECT_EQ(Screen().At(p.column + 3, p.row).background, 0);
        EXPECT_FALSE(Screen().At(p.column + 4, p.row).bright);
    }
    // Nothing is shown for a day without a type.
    for (Int16 type : {Int16{0}, TypeDue}) {
        Type() = type;
        ASSERT_EQ(Run({},
                      [] {
                          ShowDayType(14, 3, 2024);
                          return 0;
                      }),
                  Outcome::Returned);
        EXPECT_EQ(Trimmed(Row(21)), "") << type;
    }
}

TEST_F(DayEntryTest, LongDescriptionsStayOnTheirRows) {
    // A description from a file may be longer than a row; the key help below must stay.
    Data.Description[3].Assign(std::string(100, 'C'));
    // From column 28 on row 23, the label and 200 characters would need 233 columns counted from
    // the row's start. Uncut, that would run through row 24 and into row 25, where the help lines
    // stand.
    Data.Description[5].Assign(std::string(200, 'E'));
    Type() = 5;
    ASSERT_EQ(Run({},
                  [] {
                      MoveCursor(1, 24);
                      WriteText("help line 24");
                      MoveCursor(1, 25);
                      WriteText("help line 25");
                      ShowDescriptions();
                      ShowDayType(14, 3, 2024);
                      return 0;
                  }),
              Outcome::Returned);
    // Each text is cut at column 80: 52 columns before the entry, 6 for "<3> = " and 22 letters.
    // Row 23 adds up as 27 + 6 + 47, and row 21 as 34 + 30 + 16.
    EXPECT_EQ(Trimmed(Row(22)).substr(52), "<3> = " + std::string(22, 'C'));
    EXPECT_EQ(Trimmed(Row(23)).substr(27), "<5> = " + std::string(47, 'E'));
    EXPECT_EQ(Trimmed(Row(24)), "help line 24");
    EXPECT_EQ(Trimmed(Row(25)), "help line 25");
    EXPECT_EQ(Row(21).substr(34), "3/14/2024 is categorized as : " + std::string(16, 'E'));
    // A type without a description keeps its number in the legend, with nothing after the equals
    // sign.
    EXPECT_EQ(Trimmed(Row(22)).substr(0, 9), "  <1> =  ");
}
}  // namespace
